// File names and system paths: the table of system paths, their cache and
// overrides, composing and splitting names, extensions, unique names and the
// staged-files list.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include <sollum/debug.h>
#include <sollum/path.h>

#include "capture.h"
#include "file_test_util.h"

namespace {

// Every test runs with a home folder of its own, so that the system paths
// never reach the user's real folders.
class Path : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mkdir((home / "home").c_str(), 0755);
        env.Set("HOME", home / "home");
        env.Unset("XDG_CONFIG_HOME");
        env.Unset("XDG_DATA_HOME");
    }
    TempFolder home;
    EnvGuard env;
};

TEST_F(Path, Table)
{
    const int order[] = {1, 0, 2, 3, 9, 8, 10, 7, 11, 12, 13, 14, 15, 16, 5, 6};
    ASSERT_EQ(FileSystemPathCount(), 16);
    for (int n = 0; n < 16; ++n) {
        int index = FileSystemPathByIndex(n);
        EXPECT_EQ(index, order[n]);
        EXPECT_EQ(FileSystemPathIndex(FileSystemPathName(index)), index);
    }
    EXPECT_EQ(FileSystemPathByIndex(16), -1);
    EXPECT_EQ(FileSystemPathByIndex(-1), -1);
    EXPECT_STREQ(FileSystemPathName(3), "temp");
    EXPECT_STREQ(FileSystemPathName(6), "headless32");
    EXPECT_EQ(FileSystemPathName(4), nullptr);
    EXPECT_EQ(FileSystemPathIndex("TEMP"), 3);
    EXPECT_EQ(FileSystemPathIndex("Documents"), 16);
    EXPECT_EQ(FileSystemPathIndex(" 9"), 9);
    EXPECT_EQ(FileSystemPathIndex("tempo"), -1);
    EXPECT_EQ(FileSystemPathIndex(nullptr), -1);

    struct Columns
    {
        int index, reset, alias;
    };
    const Columns cols[] = {{1, 0, 1}, {0, 0, 0}, {2, 0, 0}, {3, 1, 1}, {16, 1, 1},
                            {5, 1, 0}, {6, 1, 0}, {4, 0, 0}, {17, 0, 0}};
    for (const Columns& c : cols) {
        EXPECT_EQ(FileSystemPathCanBeReset(c.index), c.reset) << c.index;
        EXPECT_EQ(FileSystemPathCanBeAliased(c.index), c.alias) << c.index;
    }
}

TEST_F(Path, CachedPathsAndOverrides)
{
    EXPECT_EQ(FileSystemPath(4), nullptr);
    EXPECT_EQ(FileSystemPath(17), nullptr);

    // The temp folder: the override wins over the platform's variables; the
    // value is kept until the path is reset.
    TempFolder a, b;
    env.Set("TMPDIR", a.str());
    env.Set("ORVANE_TEMP", b.str());
    FileSetSystemPath(3, "");
    const char* first = FileSystemPath(3);
    EXPECT_EQ(std::string(first), b.str());
    env.Unset("ORVANE_TEMP");
    EXPECT_EQ(FileSystemPath(3), first);
    FileSetSystemPath(3, nullptr);
    EXPECT_EQ(std::string(FileSystemPath(3)), a.str());
    EXPECT_EQ(std::string(first), b.str()); // a string handed out stays readable

    // Setting: absolute existing folders only.
    DebugLevel level(2);
    {
        DebugCapture cap;
        FileSetSystemPath(3, "relative");
        FileSetSystemPath(3, (a / "missing").c_str());
        EXPECT_EQ(cap.str(),
                  "Unable to set system path 3 to {relative}Unable to set system path 3 to {"
                      + (a / "missing") + "}");
        EXPECT_EQ(std::string(FileSystemPath(3)), a.str());
    }
    FileSetSystemPath(3, b.c_str());
    EXPECT_EQ(std::string(FileSystemPath(3)), b.str());
    FileSetSystemPath(3, "");
    env.Unset("TMPDIR");
    env.Unset("TEMP");
    env.Unset("TMP");
    EXPECT_STREQ(FileSystemPath(3), "/tmp");
    FileSetSystemPath(3, "");

    // The program folders and the project cannot be set this way.
    std::string program = FileSystemPath(1);
    FileSetSystemPath(1, a.c_str());
    FileSetSystemPath(0, a.c_str());
    FileSetSystemPath(2, a.c_str());
    EXPECT_EQ(std::string(FileSystemPath(1)), program);
    EXPECT_EQ(FileSystemPath(2), nullptr);
    env.Set("ORVANE_PROGRAM", a.str()); // no override for the program folder
    EXPECT_EQ(std::string(FileSystemPath(1)), program);

    // Override of a folder the platform computes.
    env.Set("ORVANE_PREFS", "/prefs/from/env");
    FileSetSystemPath(10, "");
    EXPECT_STREQ(FileSystemPath(10), "/prefs/from/env");
    env.Unset("ORVANE_PREFS");
    FileSetSystemPath(10, "");
    EXPECT_EQ(std::string(FileSystemPath(10)), home / "home/.config/Brightforge");
    FileSetSystemPath(10, "");
}

TEST_F(Path, ConcurrentFirstUse)
{
    // Threads asking for a folder at once all get the one cached string.
    TempFolder t;
    env.Set("ORVANE_TEMP", t.str());
    FileSetSystemPath(3, "");
    const char* seen[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = FileSystemPath(3); });
    for (auto& th : threads)
        th.join();
    for (const char* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(std::string(seen[0]), t.str());
    FileSetSystemPath(3, "");
}

TEST_F(Path, ProjectAndDefaultFolder)
{
    TempFolder assets, docs;
    FileSetSystemPath(13, assets.c_str());
    FileSetSystemPath(16, docs.c_str());
    EXPECT_EQ(std::string(FileSystemDefaultIO(1)), assets.str());
    EXPECT_EQ(std::string(FileSystemDefaultIO(0)), docs.str());

    const char* stored = FileSetProjectDir("any/thing");
    EXPECT_STREQ(stored, "any/thing");
    EXPECT_EQ(FileSystemPath(2), stored);
    EXPECT_STREQ(FileSystemDefaultIO(0), "any/thing");
    EXPECT_STREQ(FileSystemDefaultIO(1), "any/thing");
    FileSetProjectDir("");
    EXPECT_EQ(std::string(FileSystemDefaultIO(0)), docs.str());
    EXPECT_EQ(FileSetProjectDir(nullptr), nullptr);
    EXPECT_EQ(FileSystemPath(2), nullptr);

    // Empty folders are passed over.
    env.Set("ORVANE_ASSET", "");
    FileSetSystemPath(13, "");
    TempFolder content;
    FileSetSystemPath(12, content.c_str());
    EXPECT_EQ(std::string(FileSystemDefaultIO(1)), content.str());
    FileSetSystemPath(12, "");
    FileSetSystemPath(13, "");
    FileSetSystemPath(16, "");
}

TEST_F(Path, ComposeParseAbsoluteRelative)
{
    struct Compose
    {
        const char *name, *folder, *result;
        int r;
    };
    const Compose compose[] = {
        {"b", "/a", "/a/b", 0},     {"b", "/a/", "/a/b", 0},   {"b", "res:", "res:b", 0},
        {"b", "C:/a", "C:/a/b", 0}, {"/x/y", "/a", "/x/y", 1}, {"", "/a", "/a", 1},
        {"b", "", "b", 0},          {"b/c", "/", "/b/c", 0},
    };
    for (const Compose& c : compose) {
        char out[64];
        EXPECT_EQ(FilePathCompose(out, c.name, c.folder), c.r) << c.name << " in " << c.folder;
        EXPECT_STREQ(out, c.result);
    }
    char buf[64] = "/a";
    FilePathCompose(buf, "b", buf); // the result may be the folder
    EXPECT_STREQ(buf, "/a/b");

    struct Parse
    {
        const char *path, *name, *folder;
        int withFolder, withoutFolder;
    };
    const Parse parse[] = {
        {"/a/b.txt", "b.txt", "/a", 1, 0},
        {"res:x", "x", "res:", 1, 1},
        {"plain", "plain", "", 0, 0},
        {"/x", "x", "/", 1, 0},
        {"a/", "", "a", 1, 0},
        {"res:d/f", "f", "res:d", 1, 0},
    };
    for (const Parse& p : parse) {
        char name[64], folder[64];
        EXPECT_EQ(FileParseName(p.path, name, folder), p.withFolder) << p.path;
        EXPECT_STREQ(name, p.name);
        EXPECT_STREQ(folder, p.folder);
        EXPECT_EQ(FileParseName(p.path, name, nullptr), p.withoutFolder) << p.path;
        EXPECT_EQ(FileParseName(p.path, nullptr, nullptr), p.withoutFolder) << p.path;
    }

    std::string program = FileSystemPath(1);
    char out[4096];
    EXPECT_EQ(FileMakeAbsolute(out, "/abs"), 1);
    EXPECT_STREQ(out, "/abs");
    FileMakeAbsolute(out, "");
    EXPECT_EQ(std::string(out), program);
    FileMakeAbsolute(out, "rel/x");
    EXPECT_EQ(std::string(out), program + "/rel/x");

    struct Relative
    {
        const char *path, *base, *result;
        int r;
    };
    const Relative relative[] = {
        {"/a/b/c", "/a/b", "c", 1},  {"/a/bc", "/a/b", "/a/bc", 0}, {"/A/B/c.txt", "/a/b", "/A/B/c.txt", 0},
        {"/a/b", "/a/b", "", 1},     {"/a/b//c", "/a/b", "c", 1},   {"/x/y", "/", "x/y", 1},
        {"/a/b/c", "/a/b/", "c", 1}, {"res:f", "res:", "f", 1},     {"/a", "", "/a", 0},
    };
    for (const Relative& r : relative) {
        EXPECT_EQ(FileMakeRelative(out, r.path, r.base), r.r) << r.path << " from " << r.base;
        EXPECT_STREQ(out, r.result);
    }
}

TEST_F(Path, Extensions)
{
    struct Ext
    {
        const char* name;
        int at; // -1 for none
    };
    const Ext ext[] = {
        {"a.b/c", -1},     {"c.txt", 1},  {"a.tar.gz", 5}, {"/d.x/file", -1}, {"res.x:file", -1},
        {"/d/a:b.txt", 6}, {"x\\y.z", 3}, {".bashrc", 0},  {"", -1},
    };
    for (const Ext& e : ext) {
        const char* dot = FileExtension(e.name);
        EXPECT_EQ(dot ? dot - e.name : -1, e.at) << e.name;
    }
    EXPECT_EQ(FileExtension(nullptr), nullptr);

    struct SetExt
    {
        const char *name, *ext, *result;
        int r;
    };
    const SetExt set[] = {
        {"a.txt", "txt", "a.txt", 0}, {"a.txt", "TXT", "a.TXT", 1},     {"a.txt", "cfg", "a.cfg", 1},
        {"a", "cfg", "a.cfg", 1},     {"d.x/a", "cfg", "d.x/a.cfg", 1},
    };
    for (const SetExt& s : set) {
        char buf[64];
        strcpy(buf, s.name);
        EXPECT_EQ(FileSetExtension(buf, s.ext), s.r) << s.name;
        EXPECT_STREQ(buf, s.result);
    }
}

TEST_F(Path, MakeUnique)
{
    TempFolder dir;
    WriteFile(dir / "x.cfg", "");
    WriteFile(dir / "x_1.cfg", "");
    WriteFile(dir / "plain", "");

    char path[512];
    strcpy(path, (dir / "x.cfg").c_str());
    EXPECT_EQ(FileMakeUnique(path), ZTe_OK);
    EXPECT_EQ(std::string(path), dir / "x_2.cfg");
    strcpy(path, (dir / "free.cfg").c_str());
    EXPECT_EQ(FileMakeUnique(path), ZTe_OK);
    EXPECT_EQ(std::string(path), dir / "free.cfg");
    strcpy(path, (dir / "plain").c_str());
    EXPECT_EQ(FileMakeUnique(path), ZTe_OK);
    EXPECT_EQ(std::string(path), dir / "plain_1");
    // A dot in the folder is not the extension.
    mkdir((dir / "d.v").c_str(), 0755);
    WriteFile(dir / "d.v/f", "");
    strcpy(path, (dir / "d.v/f").c_str());
    EXPECT_EQ(FileMakeUnique(path), ZTe_OK);
    EXPECT_EQ(std::string(path), dir / "d.v/f_1");

    strcpy(path, (dir / "missing/x.cfg").c_str());
    EXPECT_EQ(FileMakeUnique(path), ZTe_NOTFOUND);
    EXPECT_EQ(std::string(path), dir / "missing/x.cfg");
    strcpy(path, (dir / "plain/x.cfg").c_str()); // the folder is a file
    EXPECT_EQ(FileMakeUnique(path), ZTe_NOTFOUND);
}

TEST_F(Path, StagedFilesList)
{
    TempFolder temp;
    FileSetSystemPath(3, temp.c_str());
    EXPECT_EQ(StagedFileStartup(), 1); // no list
    // Pairs of lines, a line far longer than a line buffer, an odd line at
    // the end and no final newline.
    WriteFile(temp / "ZtStagedFiles.txt", "/from/a\n/to/a\n" + std::string(3000, 'L') + "\n/to/b\n/odd/one");
    EXPECT_EQ(StagedFileStartup(), 1);
    WriteFile(temp / "ZtStagedFiles.txt", "");
    EXPECT_EQ(StagedFileStartup(), 1);
    FileSetSystemPath(3, "");
}

TEST(FilePath, Urls)
{
    EXPECT_STREQ(FileToURL("/home/a"), "file:///home/a");
    EXPECT_STREQ(FileFromURL("open file:///home/a/b"), "/home/a/b");
    EXPECT_STREQ(FileFromURL("file:///C:/a/b"), "/C:/a/b");
    EXPECT_EQ(FileFromURL("http://x/y"), nullptr);
    EXPECT_EQ(FileFromURL(nullptr), nullptr);
    // Long paths are not cut at the usual 512 bytes.
    std::string longPath = "/" + std::string(700, 'q');
    const char* url = FileToURL(longPath.c_str());
    ASSERT_NE(url, nullptr);
    const char* back = FileFromURL(url);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back), longPath);
}

} // namespace
