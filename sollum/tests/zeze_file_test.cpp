// The platform file layer: attributes, listings, path forms, file operations,
// program launching and the system folders.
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

TEST(ZezeFile, PathFormsAndUrls)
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

    EXPECT_STREQ(FileToURL("/home/a"), "file:///home/a");
    EXPECT_STREQ(FileFromURL("open file:///home/a/b"), "/home/a/b");
    EXPECT_STREQ(FileFromURL("file:///C:/a/b"), "/C:/a/b");
    EXPECT_EQ(FileFromURL("http://x/y"), nullptr);
    EXPECT_EQ(FileFromURL(nullptr), nullptr);
    // Long paths are not cut at the usual 512 bytes.
    std::string longPath = "/" + std::string(700, 'q');
    EXPECT_EQ(FileFromURL(FileToURL(longPath.c_str())), longPath);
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

// A program that writes its arguments, one per line, into a file.
std::string ArgsScript(const TempFolder& dir, const std::string& name, const std::string& out)
{
    std::string path = dir / name;
    WriteFile(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                  + out
                  + ".part'\n"
                    "mv '"
                  + out + ".part' '" + out + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST(ZezeFile, ExecuteWithoutShell)
{
    TempFolder dir;
    std::string out = dir / "args";
    std::string program = ArgsScript(dir, "prog", out);

    // Words reach the program as they are: quotes, blanks and shell
    // characters are not interpreted.
    const char* words[] = {program.c_str(), "plain", "with \"quote\" and blank",
                           "$(touch x); *", "",      nullptr};
    ASSERT_EQ(FileExecute(words, 0), 1);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadFile(out), "plain\nwith \"quote\" and blank\n$(touch x); *\n\n");
    EXPECT_EQ(FileTestType((dir / "x").c_str()), 0);

    const char* none[] = {nullptr};
    EXPECT_EQ(FileExecute(none, 1), 0);
    EXPECT_EQ(FileExecute(nullptr, 1), 0);

    // More than 128 words start nothing.
    std::string out2 = dir / "args2";
    std::string program2 = ArgsScript(dir, "prog2", out2);
    std::vector<const char*> many(130, "w");
    many[0] = program2.c_str();
    many[129] = nullptr;
    EXPECT_EQ(FileExecute(many.data(), 0), 0);
    many[128] = nullptr; // 128 words are fine
    EXPECT_EQ(FileExecute(many.data(), 0), 1);
    ASSERT_TRUE(WaitForFile(out2));
    std::string expected;
    for (int i = 1; i < 128; ++i)
        expected += "w\n";
    EXPECT_EQ(ReadFile(out2), expected);

    DebugLevel level(2);
    DebugCapture cap;
    std::string missing = dir / "no-such-program";
    const char* bad[] = {missing.c_str(), nullptr};
    EXPECT_EQ(FileExecute(bad, 1), 0);
    EXPECT_NE(cap.str().find("FileExecute() call to CreateProcess() failed with error code 2\n"),
              std::string::npos)
        << cap.str();
}

TEST(ZezeFile, OpenAndRevealThroughXdgOpen)
{
    TempFolder dir;
    EnvGuard env;
    // No desktop opener on the search path: nothing is started.
    mkdir((dir / "empty-bin").c_str(), 0755);
    env.Set("PATH", dir / "empty-bin");
    EXPECT_EQ(FileOpenWithDefaultApp("/tmp/doc.txt"), 0);
    EXPECT_EQ(FileRevealInFileViewer("/tmp/doc.txt"), 0);

    mkdir((dir / "bin").c_str(), 0755);
    std::string out = dir / "opened";
    ArgsScript(dir, "bin/xdg-open", out);
    env.Set("PATH", (dir / "bin") + ":/usr/bin:/bin");
    std::string doc = dir / "my doc.txt";
    EXPECT_EQ(FileOpenWithDefaultApp(doc.c_str()), 1);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadFile(out), doc + "\n");
    unlink(out.c_str());
    EXPECT_EQ(FileRevealInFileViewer(doc.c_str()), 1);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadFile(out), dir.str() + "\n");
    EXPECT_EQ(FileOpenWithDefaultApp(""), 0);
    MacSetFileType(doc.c_str(), 0x54455854);
}

TEST(ZezeFile, TempProgramAndFixedFolders)
{
    EnvGuard env;
    EXPECT_EQ(ZEZE_FileSysPath(17), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(-1), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(4), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(ZEZE_SYSPATH_PROJECT), nullptr);

    env.Set("TMPDIR", "/t/dir/");
    env.Set("TEMP", "/t/temp");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/t/dir"); // one trailing "/" goes
    env.Unset("TMPDIR");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/t/temp");
    env.Unset("TEMP");
    env.Set("TMP", "/");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/"); // the root keeps its "/"
    env.Unset("TMP");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/tmp");

    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    EXPECT_STREQ(ZEZE_FileSysPath(0), exe);
    std::string program(exe, strrchr(exe, '/'));
    EXPECT_EQ(std::string(ZEZE_FileSysPath(1)), program);
    EXPECT_EQ(ZEZE_EnvVar("ZFILE_SURELY_UNSET"), nullptr);
    env.Set("ZFILE_SET", "v");
    EXPECT_STREQ(ZEZE_EnvVar("ZFILE_SET"), "v");

    // The test program's folder holds no console program, help, extra or
    // resource folder.
    EXPECT_EQ(ZEZE_FileSysPath(5), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(6), nullptr);
    DebugLevel level(1);
    DBselect("registry", 1);
    {
        DebugCapture cap;
        EXPECT_EQ(std::string(ZEZE_FileSysPath(7)), program);
        EXPECT_EQ(cap.str(),
                  "[registry] Looking for base registry key \"SOFTWARE\\Brightforge\\Tulo\\5\" in default "
                  "registry\n"
                  "[registry] Key not found:\n"
                  "[registry] Looking for base registry key \"SOFTWARE\\Brightforge\\Tulo\\5\" in alternate "
                  "64-bit registry\n"
                  "[registry] Key not found:\n"
                  "[registry] Not found; failing.\n"
                  "Help/docs directory not found!\n");
    }
    DBselect("registry", 0);
    {
        DebugCapture cap;
        env.Unset("ORVANE_EXTRA");
        env.Unset("ORVANE_RESRC");
        EXPECT_EQ(std::string(ZEZE_FileSysPath(8)), program);
        EXPECT_EQ(std::string(ZEZE_FileSysPath(9)), program);
        EXPECT_EQ(cap.str(), "Module directory not found!\nResource directory not found!\n");
    }
    env.Set("ORVANE_EXTRA", "/opt/extra");
    env.Set("ORVANE_RESRC", "/opt/resrc/");
    EXPECT_STREQ(ZEZE_FileSysPath(8), "/opt/extra");
    EXPECT_STREQ(ZEZE_FileSysPath(9), "/opt/resrc");
}

TEST(ZezeFile, UserFolders)
{
    TempFolder dir;
    EnvGuard env;
    std::string home = dir / "home";
    mkdir(home.c_str(), 0755);
    env.Set("HOME", home);
    env.Unset("XDG_CONFIG_HOME");
    env.Unset("XDG_DATA_HOME");

    // The maker's folder under the configuration folder, made when missing.
    EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), home + "/.config/Brightforge");
    EXPECT_EQ(FileTestType((home + "/.config/Brightforge").c_str()), 2);
    EXPECT_EQ(std::string(ZEZE_FileSysPath(11)), home + "/.config/Brightforge");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(14)), home + "/.config/Brightforge/Configs");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(15)), home + "/.config/Brightforge/Scripts");
    EXPECT_EQ(FileTestType((home + "/.config/Brightforge/Scripts").c_str()), 2);
    env.Set("XDG_CONFIG_HOME", dir / "cfg");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), dir / "cfg/Brightforge");
    env.Set("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), home + "/.config/Brightforge");

    // Content and assets under the data folder.
    DebugLevel level(1);
    {
        DebugCapture cap;
        EXPECT_EQ(std::string(ZEZE_FileSysPath(12)), home + "/.local/share/Brightforge");
        EXPECT_EQ(FileTestType((home + "/.local/share/Brightforge").c_str()), 2);
        EXPECT_EQ(std::string(ZEZE_FileSysPath(13)), home + "/.local/share/Brightforge/Assets");
        EXPECT_EQ(cap.str(), "Asset directory not found!\n");
    }
    env.Set("XDG_DATA_HOME", dir / "data");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(12)), dir / "data/Brightforge");
    mkdir((dir / "data/Brightforge/Assets").c_str(), 0755);
    {
        DebugCapture cap;
        EXPECT_EQ(std::string(ZEZE_FileSysPath(13)), dir / "data/Brightforge/Assets");
        EXPECT_EQ(cap.str(), "");
    }

    // Documents: the user folder of the XDG list, else ~/Documents, made when
    // missing.
    env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(16)), home + "/Documents");
    EXPECT_EQ(FileTestType((home + "/Documents").c_str()), 2);
    WriteFile(home + "/.config/user-dirs.dirs",
              "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(16)), home + "/Papers");
    EXPECT_EQ(FileTestType((home + "/Papers").c_str()), 2);

    // Without any home: the program folder for the maker's folder (with a
    // line), the content folder for documents.
    env.Unset("HOME");
    {
        DebugCapture cap;
        std::string program = ZEZE_FileSysPath(1);
        EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), program);
        EXPECT_EQ(cap.str(), "User profile directory not found!\n");
    }
    EXPECT_EQ(std::string(ZEZE_FileSysPath(16)), dir / "data/Brightforge");
    env.Unset("XDG_DATA_HOME");
    EXPECT_STREQ(ZEZE_FileSysPath(12), "/");
}

} // namespace
