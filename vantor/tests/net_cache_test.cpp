// net_cache_test.cpp -- the machine folder name, the shared folder's
// identity (also agreed by two processes), and the network file cache:
// entry names, copies refreshed when their file changes, preparing a cache
// folder, and changes of the shared folder.
#include "net_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <vantor/netcache.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Machine()
{
    char machine[512];
    NetMachineFolderName(NetServiceGetComputerName(), machine, sizeof machine);
    return machine;
}

class Cache : public awintest::Headless
{
protected:
    void SetUp() override
    {
        awintest::Headless::SetUp();
        root_ = nettest::FreshFolder("netcache");
        ASSERT_FALSE(root_.empty());
        shared_ = root_ + "/shared";
        fs::create_directories(shared_);
        NetSetSharedPath(shared_.c_str());
    }
    void TearDown() override
    {
        NetSetSharedPath("");
        nettest::RemoveTree(root_);
        awintest::Headless::TearDown();
    }
    std::string root_, shared_;
};

TEST(MachineFolderName, LettersAndDigitsStayOthersAreCoded)
{
    struct Case
    {
        std::string computer, folder;
    };
    const Case cases[] = {
        {"render-01", "render_2D01"},
        {"a.b_c", "a_2Eb_5Fc"},
        {"\xC3\xA9t\xC3\xA9", "_C3_A9t_C3_A9"},
        {std::string(600, 'a'), std::string(507, 'a')},
        {std::string(506, 'a') + "--", std::string(506, 'a') + "_2D"}, // one more after 506
    };
    for (const Case& c : cases) {
        char out[512];
        NetMachineFolderName(c.computer.c_str(), out, sizeof out);
        EXPECT_EQ(out, c.folder) << c.computer.substr(0, 20);
    }
}

TEST_F(Cache, CopiesAreMadeOnceAndAgainWhenTheirFileChanges)
{
    fs::create_directories(root_ + "/scenes");
    const std::string wood = root_ + "/scenes/wood.png";
    WriteAll(wood, "grain");
    NetCache* cache = NetCacheCreate("textures");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(NetCacheCreate("textures"), nullptr); // one cache per name
    EXPECT_EQ(NetCacheCreate("9lives"), nullptr);   // not an identifier
    EXPECT_EQ(NetCacheCreate("../up"), nullptr);

    EXPECT_EQ(NetCacheLookup(cache, wood.c_str(), NETCACHE_COPY), nullptr); // no entry, none made
    const std::string folder = shared_ + "/" + Machine() + "/textures";
    nettest::LineCapture capture;
    const char* answer = NetCacheLookup(cache, wood.c_str(), NETCACHE_CREATE | NETCACHE_COPY);
    ASSERT_NE(answer, nullptr);
    const std::string path = answer; // valid until the next call
    EXPECT_EQ(path, folder + "/c0000.png");
    EXPECT_EQ(ReadAll(folder + "/c0000.png"), "grain");
    EXPECT_EQ(capture.str(), "  > copy " + wood + " to " + folder + "/c0000.png\n");

    capture.clear();
    EXPECT_STREQ(NetCacheLookup(cache, wood.c_str(), NETCACHE_COPY | NETCACHE_RELATIVE),
                 (Machine() + "/textures/c0000.png").c_str());
    EXPECT_STREQ(NetCacheLookup(cache, wood.c_str(), NETCACHE_COPY | NETCACHE_FILENAME), "c0000.png");
    EXPECT_EQ(capture.str(), ""); // unchanged: not copied again

    // The file changes (a later time): the next lookup with 0x8 copies it.
    WriteAll(wood, "knots");
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    utimensat(AT_FDCWD, wood.c_str(), later, 0);
    EXPECT_EQ(NetCacheLookup(cache, wood.c_str(), 0), path); // without 0x8: no copy
    EXPECT_EQ(ReadAll(folder + "/c0000.png"), "grain");
    NetCacheLookup(cache, wood.c_str(), NETCACHE_COPY);
    EXPECT_EQ(ReadAll(folder + "/c0000.png"), "knots");

    // A second entry for the client to fill, its key without extension.
    EXPECT_STREQ(NetCacheLookup(cache, "frame", NETCACHE_CREATE | NETCACHE_FILENAME), "g0001.tmp");
    EXPECT_STREQ(NetCachePath(cache, 1), (Machine() + "/textures").c_str());
    EXPECT_STREQ(NetCachePath(cache, 0), folder.c_str());

    NetCacheSetVersion(cache, wood.c_str(), 3);
    EXPECT_EQ(NetCacheVersion(cache, wood.c_str()), 3);
    EXPECT_EQ(NetCacheVersion(cache, "missing"), -1);
    EXPECT_EQ(NetCacheRemove(cache, wood.c_str()), 1);
    EXPECT_FALSE(fs::exists(folder + "/c0000.png"));
    EXPECT_EQ(NetCacheRemove(cache, "missing"), 0);

    // The same shared folder again changes nothing; another one (a change of
    // letter case counts) forgets the entries.
    NetSetSharedPath(shared_.c_str());
    EXPECT_EQ(NetCacheVersion(cache, wood.c_str()), 3);
    std::string other = shared_;
    other.back() = 'D';
    NetSetSharedPath(other.c_str());
    EXPECT_EQ(NetCacheVersion(cache, wood.c_str()), -1);
    EXPECT_EQ(NetCacheRemove(cache, wood.c_str()), 0); // dirty
    NetCacheDestroy(cache);
}

TEST_F(Cache, PreparingEmptiesTheFolderWithoutFollowingLinks)
{
    const std::string folder = shared_ + "/" + Machine() + "/scenes";
    fs::create_directories(folder + "/sub");
    fs::create_directories(root_ + "/precious");
    WriteAll(folder + "/old.txt", "old");
    WriteAll(folder + "/sub/deep.txt", "deep");
    WriteAll(root_ + "/precious/keep.txt", "keep");
    fs::create_directory_symlink(root_ + "/precious", folder + "/link");
    fs::create_symlink(root_ + "/precious/keep.txt", folder + "/file-link");

    NetCache* cache = NetCacheCreate("scenes");
    ASSERT_STREQ(NetCachePath(cache, 0), folder.c_str());
    EXPECT_FALSE(fs::exists(folder + "/old.txt"));
    EXPECT_TRUE(fs::is_directory(folder + "/sub"));
    EXPECT_FALSE(fs::exists(folder + "/sub/deep.txt"));
    EXPECT_FALSE(fs::is_symlink(folder + "/link"));
    EXPECT_FALSE(fs::is_symlink(folder + "/file-link"));
    EXPECT_EQ(ReadAll(root_ + "/precious/keep.txt"), "keep");

    // Cleared: the next use empties the folder again.
    WriteAll(folder + "/again.txt", "x");
    NetCacheClear(cache);
    NetCachePath(cache, 0);
    EXPECT_FALSE(fs::exists(folder + "/again.txt"));
    NetCacheDestroy(cache);
}

TEST_F(Cache, FoldersThatCannotBePrepared)
{
    struct Case
    {
        std::string shared;
        std::string plant; // a file where the cache folder would be
        ZTresult code;
    };
    const std::string relative = "relative/shared";
    const Case cases[] = {
        {relative, "", ZTe_NOTAVAILABLE},
        {shared_, shared_ + "/" + Machine() + "/renders", ZTe_NOTAVAILABLE},
        {root_ + "/file/below", "", ZTe_INVALIDARG}, // a parent is a file
    };
    WriteAll(root_ + "/file", "");
    for (const Case& c : cases) {
        NetSetSharedPath(c.shared.c_str());
        if (!c.plant.empty()) {
            fs::create_directories(fs::path(c.plant).parent_path());
            WriteAll(c.plant, "");
        }
        NetCache* cache = NetCacheCreate("renders");
        EXPECT_EQ(CkptBoundary([&] {
                      NetCacheLookup(cache, "frame.exr", NETCACHE_CREATE);
                      return ZTe_OK;
                  }),
                  c.code)
            << c.shared;
        EXPECT_EQ(NetCacheVersion(cache, "frame.exr"), -1); // not added
        NetCacheDestroy(cache);
    }
    EXPECT_FALSE(fs::exists(relative));
}

TEST_F(Cache, TheIdentityIsReadProposedOrReplaced)
{
    const std::string ident = shared_ + "/nodesync.txt";
    nettest::LineCapture capture;
    const std::string first = NetSharedPathIdent();
    EXPECT_GT(first.size(), 16u);
    EXPECT_EQ(ReadAll(ident), first);
    EXPECT_EQ(capture.str(), "Ident_Read can't open file: " + ident + "\n");
    EXPECT_EQ(NetSharedPathIdent(), first);

    // Another folder holding a full identity: it is taken as it stands.
    const std::string other = root_ + "/other";
    fs::create_directories(other);
    WriteAll(other + "/nodesync.txt", "0123456789abcdefXYZ");
    NetSetSharedPath(other.c_str());
    EXPECT_STREQ(NetSharedPathIdent(), "0123456789abcdefXYZ");

    // 16 bytes or less: replaced by this machine's proposal.
    WriteAll(ident, "0123456789abcdef");
    NetSetSharedPath(shared_.c_str());
    const std::string replaced = NetSharedPathIdent();
    EXPECT_NE(replaced, "0123456789abcdef");
    EXPECT_GT(replaced.size(), 16u);
    EXPECT_EQ(ReadAll(ident), replaced);
    for (const auto& e : fs::directory_iterator(shared_)) // no temporary file stays
        EXPECT_EQ(e.path().filename().string().rfind("nodesync.txt.", 0), std::string::npos) << e.path();
}

TEST_F(Cache, TwoProcessesAgreeOnOneIdentity)
{
    int go[2], answers[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(answers), 0);
    // The second process knows the folder by another spelling, as a machine
    // that mounts it elsewhere would: its proposal differs.
    const std::string spellings[2] = {shared_, shared_ + "/."};
    pid_t children[2];
    for (int i = 0; i < 2; i++) {
        pid_t& child = children[i];
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            NetSetSharedPath(spellings[i].c_str());
            char byte;
            (void)!read(go[0], &byte, 1);
            char line[512] = {};
            snprintf(line, sizeof line, "%s", NetSharedPathIdent());
            (void)!write(answers[1], line, sizeof line);
            _exit(0);
        }
    }
    close(go[0]);
    close(answers[1]);
    (void)!write(go[1], "xx", 2); // both at once
    std::string seen[2];
    for (std::string& s : seen) {
        char line[512] = {};
        size_t got = 0;
        while (got < sizeof line) {
            const ssize_t n = read(answers[0], line + got, sizeof line - got);
            ASSERT_GT(n, 0);
            got += size_t(n);
        }
        s = line;
    }
    for (pid_t child : children)
        waitpid(child, nullptr, 0);
    close(go[1]);
    close(answers[0]);
    EXPECT_GT(seen[0].size(), 16u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(ReadAll(shared_ + "/nodesync.txt"), seen[0]);
}

} // namespace
