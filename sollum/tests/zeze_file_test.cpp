// The platform file layer: attributes, listings, path forms and file
// operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <sollum/debug.h>
#include <sollum/zezefile.h>

#include "capture.h"
#include "file_test_util.h"

namespace {

uint32_t Code(const char* four)
{
    return (uint32_t(uint8_t(four[0])) << 24) | (uint32_t(uint8_t(four[1])) << 16)
        | (uint32_t(uint8_t(four[2])) << 8) | uint32_t(uint8_t(four[3]));
}

TEST(ZezeFile, NameComparisonsAndAbsolutePaths)
{
    // Names are bytes: letter case makes two files.
    EXPECT_EQ(ZEZE_FileNCmp("/home/a", "/home/a/b", 7), 0);
    EXPECT_NE(ZEZE_FileNCmp("/Home/A", "/home/a/b", 7), 0);
    EXPECT_LT(ZEZE_FileNCmp("abc", "abd", 3), 0);
    EXPECT_LT(ZEZE_FileNCmp("B", "a", 1), 0);
    EXPECT_EQ(ZEZE_FileNCmp("ab", "ab", 10), 0); // stops at the terminator
    EXPECT_EQ(FilePathsEqual("/Tmp/X.cfg", "/tmp/x.CFG"), 0);
    EXPECT_EQ(FilePathsEqual("/tmp/x.cfg", "/tmp/x.cfg"), 1);
    EXPECT_EQ(FilePathsEqual("/tmp/x", "/tmp/x/"), 0);
    EXPECT_EQ(FilePathsEqual(nullptr, "/"), 0);

    const std::pair<const char*, int> cases[] = {
        {"/", 1}, {"/usr/lib", 1}, {"usr/lib", 0}, {"C:/a", 0}, {"C:\\a", 0}, {"\\\\srv\\share", 0}, {"", 0},
    };
    for (auto& [path, absolute] : cases)
        EXPECT_EQ(FileIsAbsolute(path), absolute) << path;
}

TEST(ZezeFile, TypeModeAndAttributes)
{
    TempFolder dir;
    WriteFile(dir / "name.txt", "12345");
    WriteFile(dir / "README", "");
    WriteFile(dir / "x.jpeg", "");
    WriteFile(dir / "a.c", "");
    mkdir((dir / "d.x").c_str(), 0755);
    WriteFile(dir / "d.x/plain", "");
    WriteFile(dir / "locked", "");
    chmod((dir / "locked").c_str(), 0444);

    EXPECT_EQ(FileTestType((dir / "missing").c_str()), 0);
    EXPECT_EQ(FileTestType((dir / "name.txt").c_str()), 1);
    EXPECT_EQ(FileTestType(dir.c_str()), 2);
    EXPECT_EQ(FileTestType("/"), 2);
    EXPECT_EQ(FileTestMode((dir / "missing").c_str()), 0);
    EXPECT_EQ(FileTestMode((dir / "name.txt").c_str()), 3);
    EXPECT_EQ(FileTestMode((dir / "locked").c_str()), 1);

    const std::pair<const char*, uint32_t> types[] = {
        {"name.txt", Code(".txt")}, {"README", 0x20202020u},    {"x.jpeg", Code(".jpe")},
        {"a.c", Code(".c  ")},      {"d.x/plain", 0x20202020u}, // a dot in the folder is no extension
    };
    for (auto& [name, type] : types) {
        ZezeFileAttr a{};
        ASSERT_EQ(ZEZE_FileGetAttr((dir / name).c_str(), &a), 1) << name;
        EXPECT_EQ(a.type, type) << name;
    }

    // Size and last-write time in 100-ns units since 1601.
    struct timespec times[2] = {{981173106, 123456700}, {981173106, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "name.txt").c_str(), times, 0), 0);
    ZezeFileAttr a{};
    ASSERT_EQ(ZEZE_FileGetAttr((dir / "name.txt").c_str(), &a), 1);
    EXPECT_EQ(a.size, 5.0);
    uint64_t ft = (uint64_t(a.timeHigh) << 32) | a.timeLow;
    EXPECT_EQ(ft, (981173106ull + 11644473600ull) * 10000000ull + 1234567);

    ASSERT_EQ(ZEZE_FileGetAttr(dir.c_str(), &a), 1);
    EXPECT_EQ(a.type, 0u);
    EXPECT_EQ(a.size, -1.0);
    a = ZezeFileAttr{1, 2, 3, 4};
    ASSERT_EQ(ZEZE_FileGetAttr("/", &a), 1);
    EXPECT_EQ(a.type, 0u);
    EXPECT_EQ(a.timeHigh | a.timeLow, 0u);
    EXPECT_EQ(a.size, -1.0);
    EXPECT_EQ(ZEZE_FileGetAttr((dir / "missing").c_str(), &a), 0);
    EXPECT_EQ(ZEZE_FileGetAttr("", &a), 0);
}

TEST(ZezeFile, DisplayNameAndTimeText)
{
    char text[ZEZE_FILE_TEXT_SIZE];
    const std::pair<const char*, const char*> names[] = {
        {"/data/readme.txt", "Readme.txt"},
        {"/data/README", "Readme"},
        {"/data/MixedCase.TXT", "MixedCase.TXT"},
        {"/data/folder/", "Folder"},
        {"/", "/"},
        {"plain", "Plain"},
    };
    for (auto& [path, shown] : names) {
        EXPECT_EQ(ZEZE_FileStringAttr(path, nullptr, text, 0), 1) << path;
        EXPECT_STREQ(text, shown);
    }

    EnvGuard env;
    env.Set("TZ", "UTC");
    tzset();
    uint64_t ft = (981173106ull + 11644473600ull) * 10000000ull;
    ZezeFileAttr a{0, uint32_t(ft >> 32), uint32_t(ft), 0};
    EXPECT_EQ(ZEZE_FileStringAttr("/x", &a, text, 1), 1);
    EXPECT_STREQ(text, "2001.02.03 04:05:06");
    strcpy(text, "kept");
    EXPECT_EQ(ZEZE_FileStringAttr("/x", &a, text, 2), 0);
    EXPECT_STREQ(text, "kept");
}

struct Listed
{
    std::vector<std::pair<std::string, ZezeFileAttr>> entries;
    static void Add(void* self, const char* path, ZezeFileAttr* record)
    {
        static_cast<Listed*>(self)->entries.emplace_back(path, *record);
    }
};

TEST(ZezeFile, ScanDir)
{
    TempFolder dir;
    WriteFile(dir / "b.txt", "xy");
    WriteFile(dir / "a", "");
    mkdir((dir / "sub").c_str(), 0755);

    Listed l;
    ZEZE_FileScanDir(dir.c_str(), &Listed::Add, &l);
    std::sort(l.entries.begin(), l.entries.end(), [](auto& x, auto& y) { return x.first < y.first; });
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].first, dir / "a");
    EXPECT_EQ(l.entries[1].first, dir / "b.txt");
    EXPECT_EQ(l.entries[1].second.type, Code(".txt"));
    EXPECT_EQ(l.entries[1].second.size, 2.0);
    EXPECT_EQ(l.entries[2].first, dir / "sub");
    EXPECT_EQ(l.entries[2].second.size, -1.0);

    // A folder given with its trailing "/" composes single separators.
    Listed l2;
    ZEZE_FileScanDir((dir.str() + "/sub/").c_str(), &Listed::Add, &l2);
    EXPECT_TRUE(l2.entries.empty());
    ZEZE_FileScanDir((dir / "missing").c_str(), &Listed::Add, &l2);
    EXPECT_TRUE(l2.entries.empty());

    // No folder: the one root.
    ZEZE_FileScanDir(nullptr, &Listed::Add, &l2);
    ASSERT_EQ(l2.entries.size(), 1u);
    EXPECT_EQ(l2.entries[0].first, "/");
    EXPECT_EQ(l2.entries[0].second.size, -1.0);
}

TEST(ZezeFile, PathForms)
{
    // The neutral form of a Linux path is the path itself: "\" and bytes of
    // multibyte characters pass unchanged.
    const char* paths[] = {"/home/a/b.txt",       "rel/x", "res:tex/a.png", "/odd\\name",
                           "/\x82\x60\x82\x5c/f", ""};
    for (const char* p : paths) {
        char buf[64];
        EXPECT_STREQ(NFileFromLocal(buf, p), p);
        EXPECT_STREQ(NFileToLocal(buf, p), p);
        strcpy(buf, p);
        EXPECT_EQ(NFileToLocal(buf, buf), buf); // in place
        EXPECT_STREQ(buf, p);
    }
    char small[5];
    EXPECT_STREQ(FileStringToLocal("/abcdef", small, sizeof small), "/abc");
    EXPECT_STREQ(FileStringFromLocal("/ab", small, sizeof small), "/ab");
}

TEST(ZezeFile, MakeDir)
{
    TempFolder dir;
    std::string deep = dir / "a/b/c";
    EXPECT_EQ(FileMakeDir(deep.c_str()), ZTe_OK);
    EXPECT_EQ(FileTestType(deep.c_str()), 2);
    EXPECT_EQ(FileMakeDir(deep.c_str()), ZTe_ALREADYEXISTS);
    EXPECT_EQ(FileMakeDir((dir / "t/u/").c_str()), ZTe_OK); // a trailing "/" makes no difference
    EXPECT_EQ(FileTestType((dir / "t/u").c_str()), 2);
    WriteFile(dir / "file", "");
    EXPECT_EQ(FileMakeDir((dir / "file/x").c_str()), ZTe_INVALIDARG);
    EXPECT_EQ(FileMakeDir((dir / "file/x/y").c_str()), ZTe_INVALIDARG);
    EXPECT_EQ(FileMakeDir((dir / "file").c_str()), ZTe_ALREADYEXISTS);
    EXPECT_EQ(FileMakeDir("/"), ZTe_ALREADYEXISTS);
    EXPECT_EQ(FileMakeDir(""), ZTe_INVALIDARG);
    // Other failures are failures, not success.
    std::string tooLong = dir / std::string(300, 'n');
    EXPECT_TRUE(ZT_FAILED(FileMakeDir(tooLong.c_str())));
}

TEST(ZezeFile, DeleteRenameCopy)
{
    TempFolder dir;
    WriteFile(dir / "f", "data");
    mkdir((dir / "empty").c_str(), 0755);
    mkdir((dir / "full").c_str(), 0755);
    WriteFile(dir / "full/x", "");
    symlink((dir / "full").c_str(), (dir / "link").c_str());

    EXPECT_NE(FileDelete((dir / "f").c_str()), 0);
    EXPECT_EQ(FileTestType((dir / "f").c_str()), 0);
    EXPECT_EQ(FileDelete((dir / "f").c_str()), 0);
    EXPECT_NE(FileDelete((dir / "empty").c_str()), 0);
    EXPECT_EQ(FileDelete((dir / "full").c_str()), 0);
    EXPECT_NE(FileDelete((dir / "link").c_str()), 0); // the link goes, not the folder it names
    EXPECT_EQ(FileTestType((dir / "full/x").c_str()), 1);

    // Rename moves, never over an existing target.
    WriteFile(dir / "a", "A");
    WriteFile(dir / "b", "B");
    EXPECT_EQ(FileRename((dir / "a").c_str(), (dir / "b").c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "a"), "A");
    EXPECT_EQ(ReadFile(dir / "b"), "B");
    EXPECT_NE(FileRename((dir / "a").c_str(), (dir / "full/a2").c_str()), 0);
    EXPECT_EQ(FileTestType((dir / "a").c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "full/a2"), "A");
    EXPECT_NE(FileRename((dir / "full").c_str(), (dir / "moved").c_str()), 0);
    EXPECT_EQ(FileTestType((dir / "moved/a2").c_str()), 1);
    EXPECT_EQ(FileRename((dir / "missing").c_str(), (dir / "x").c_str()), 0);

    // Across file systems the file is copied and the original removed.
    struct stat tmpSt, shmSt;
    if (stat("/dev/shm", &shmSt) == 0 && stat(dir.c_str(), &tmpSt) == 0 && shmSt.st_dev != tmpSt.st_dev
        && access("/dev/shm", W_OK) == 0) {
        std::string other = "/dev/shm/zfile_move_" + std::to_string(getpid());
        EXPECT_NE(FileRename((dir / "b").c_str(), other.c_str()), 0);
        EXPECT_EQ(FileTestType((dir / "b").c_str()), 0);
        EXPECT_EQ(ReadFile(other), "B");
        EXPECT_NE(FileRename(other.c_str(), (dir / "b").c_str()), 0);
        EXPECT_EQ(FileTestType(other.c_str()), 0);
    }

    // Copy: contents, permissions and last-write time; overwrite only when asked.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    WriteFile(dir / "src", big);
    chmod((dir / "src").c_str(), 0640);
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 500}};
    utimensat(AT_FDCWD, (dir / "src").c_str(), times, 0);
    EXPECT_NE(FileMakeCopy((dir / "src").c_str(), (dir / "dst").c_str(), 0), 0);
    EXPECT_EQ(ReadFile(dir / "dst"), big);
    struct stat st;
    ASSERT_EQ(stat((dir / "dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    WriteFile(dir / "small", "s");
    EXPECT_EQ(FileMakeCopy((dir / "small").c_str(), (dir / "dst").c_str(), 0), 0);
    EXPECT_EQ(ReadFile(dir / "dst"), big);
    EXPECT_NE(FileMakeCopy((dir / "small").c_str(), (dir / "dst").c_str(), 1), 0);
    EXPECT_EQ(ReadFile(dir / "dst"), "s");
    // Onto itself (also through another name) the file stays whole.
    EXPECT_EQ(FileMakeCopy((dir / "src").c_str(), (dir / "src").c_str(), 1), 0);
    EXPECT_EQ(FileMakeCopy((dir / "src").c_str(), (dir / "./src").c_str(), 1), 0);
    EXPECT_EQ(ReadFile(dir / "src"), big);
    EXPECT_EQ(FileMakeCopy(dir.c_str(), (dir / "dircopy").c_str(), 0), 0);
    EXPECT_EQ(FileMakeCopy((dir / "missing").c_str(), (dir / "x").c_str(), 0), 0);
    EXPECT_EQ(FileTestType((dir / "x").c_str()), 0);
}

} // namespace
