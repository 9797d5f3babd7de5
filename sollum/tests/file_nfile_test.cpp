// The file service: aliases and their clients, search paths, references,
// locating files through the alternate function, file types, and the
// "fileservice" interface of the object "global".
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <sollum/guid.h>
#include <sollum/nfile.h>
#include <sollum/path.h>
#include <sollum/xcom.h>

#include "file_test_util.h"

namespace {

std::string Str(const char* s)
{
    return s ? s : "(null)";
}

// The service runs for each test with the prefs and user folders in a
// temporary folder of its own.
class FileService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mkdir((dir / "home").c_str(), 0755);
        env.Set("HOME", dir / "home");
        mkdir(prefs.c_str(), 0755);
        FileSetSystemPath(ZEZE_SYSPATH_PREFS, prefs.c_str());
        ASSERT_EQ(NFileStartup(), 1);
    }
    void TearDown() override
    {
        NFileShutdown();
        FileSetSystemPath(ZEZE_SYSPATH_PREFS, nullptr);
    }
    std::string Alias(const char* path)
    {
        char out[NFILE_PATH_SIZE];
        return NFileToLocalAlias(out, path);
    }
    std::string Reference(const char* path)
    {
        char out[NFILE_PATH_SIZE];
        return NFileReference(out, path);
    }
    std::string MakeFile(const std::string& relative)
    {
        std::string path = dir / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, "x");
        return path;
    }

    TempFolder dir;
    EnvGuard env;
    std::string prefs = dir / "prefs";
};

TEST_F(FileService, AliasResolution)
{
    EXPECT_EQ(Alias("prefs:"), prefs);
    EXPECT_EQ(Alias("prefs:a/b"), prefs + "/a/b");
    EXPECT_EQ(Alias("PREFS:a"), prefs + "/a");
    EXPECT_EQ(Alias("prefs:/etc/x"), "/etc/x");
    EXPECT_EQ(Alias("temp:"), Str(FileSystemPath(ZEZE_SYSPATH_TEMP)));
    EXPECT_EQ(Alias("nosuch:a/b"), "nosuch:a/b");
    EXPECT_EQ(Alias("/a/b:c"), "/a/b:c");
    EXPECT_EQ(Alias("plain/name"), "plain/name");
    EXPECT_EQ(Str(NFileGetAlias("Prefs", 1)), prefs);
    EXPECT_EQ(NFileGetAlias("exename", 1), nullptr); // cannot be aliased
    EXPECT_NE(NFileGetAlias("exename", 0), nullptr);
    EXPECT_EQ(NFileGetAlias("nosuch", 0), nullptr);
}

int KitAliases(NFileAliasFn callback, void* data, int)
{
    return callback(data, "kit_demo", "/kits/demo");
}

int HiddenAliases(NFileAliasFn callback, void* data, int)
{
    return callback(data, "hidden", "/hidden");
}

TEST_F(FileService, UserAliasesAndClients)
{
    NFileAddAliasClient(KitAliases, NFILE_PRIORITY_KIT);
    NFileAddAliasClient(HiddenAliases, NFILE_PRIORITY_LIMIT);
    EXPECT_EQ(Alias("kit_demo:a"), "/kits/demo/a");
    EXPECT_EQ(NFileGetAlias("hidden", 0), nullptr);
    EXPECT_EQ(Alias("hidden:a"), "hidden:a");

    struct Case
    {
        const char* name;
        const char* folder;
        int result;
    } refused[] = {{"temp", "/x", 0},   {"Prefs", "/x", 0},     {"kit_demo", "/x", 0},
                   {"9lives", "/x", 0}, {"has space", "/x", 0}, {"", "/x", 0}};
    {
        DebugLevel quiet(0);
        for (const Case& c : refused)
            EXPECT_EQ(NFileSetUserAlias(c.name, c.folder), c.result) << c.name;
    }

    EXPECT_EQ(NFileSetUserAlias("my_lib", "/lib/one"), 1);
    EXPECT_EQ(Alias("my_lib:x"), "/lib/one/x");
    EXPECT_EQ(NFileSetUserAlias("my_lib", "/lib/two/"), 1);
    EXPECT_EQ(Alias("my_lib:x"), "/lib/two/x");
    EXPECT_EQ(NFileSetUserAlias("my_lib", ""), 1);
    EXPECT_EQ(NFileGetAlias("my_lib", 0), nullptr);
    EXPECT_EQ(NFileSetUserAlias("gone", nullptr), 1);
    EXPECT_EQ(NFileGetAlias("gone", 0), nullptr);
    EXPECT_EQ(NFileSetUserAlias("one", "/o"), 1);
    EXPECT_EQ(NFileSetUserAlias("two", "/t"), 1);
    NFileClearUserAliases();
    EXPECT_EQ(NFileGetAlias("one", 0), nullptr);
    EXPECT_EQ(NFileGetAlias("two", 0), nullptr);
}

TEST_F(FileService, References)
{
    ASSERT_EQ(NFileSetUserAlias("deep", (prefs + "/tex").c_str()), 1);
    ASSERT_EQ(NFileSetUserAlias("other", (dir / "pre").c_str()), 1);
    EXPECT_EQ(Reference((prefs + "/tex/a.png").c_str()), "deep:a.png");
    EXPECT_EQ(Reference((prefs + "/texture/a.png").c_str()), "prefs:texture/a.png");
    EXPECT_EQ(Reference((prefs + "/a").c_str()), "prefs:a");
    // A path equal to an alias folder is not that alias (it may lie under
    // another one, such as the temp folder).
    EXPECT_EQ(Reference(prefs.c_str()).rfind("prefs:", 0), std::string::npos);
    EXPECT_EQ(Reference("rel/a.png"), "rel/a.png");
    EXPECT_EQ(Reference("/nowhere/a.png"), "/nowhere/a.png");

    NFilePathAdd("/search/one", 1);
    EXPECT_EQ(Reference("/search/one//sub/a.png"), "sub/a.png");
    EXPECT_EQ(Reference("/search/oneself/a.png"), "/search/oneself/a.png");
    EXPECT_EQ(Reference("/search/one"), "/search/one");
}

TEST_F(FileService, SearchPaths)
{
    NFilePathAdd("/b", 1);
    NFilePathAdd("/c", 1);
    NFilePathAdd("/b", 1); // already there
    NFilePathAdd("/a", 0);
    std::vector<std::string> seen;
    for (const char* p = NFilePathNext(nullptr); p; p = NFilePathNext(p))
        seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(Str(NFilePathNext("/b")), "/c");
    NFilePathAdd("/B", 1); // another folder: letter case counts
    EXPECT_EQ(Str(NFilePathNext("/c")), "/B");
    NFilePathRemove("/B");
    EXPECT_EQ(NFilePathNext("/c"), nullptr);
    EXPECT_EQ(NFilePathNext("/zzz"), nullptr);

    NFilePathRemove("/b/sub"); // a search path that holds the folder
    NFilePathRemove("/");      // the first one under the folder
    seen.clear();
    for (const char* p = NFilePathNext(nullptr); p; p = NFilePathNext(p))
        seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<std::string>{"/c"}));
}

struct Alternate
{
    int answer = 1;
    std::string give;
    int calls = 0;
};

int AskAlternate(void* data, const char* name, char* result, const char* storedName)
{
    auto* a = static_cast<Alternate*>(data);
    a->calls++;
    EXPECT_NE(name, nullptr);
    EXPECT_NE(storedName, nullptr);
    strcpy(result, a->give.c_str());
    return a->answer;
}

TEST_F(FileService, Locate)
{
    char out[NFILE_PATH_SIZE];
    const std::string inPrefs = MakeFile("prefs/p.cfg");
    const std::string onPath = MakeFile("lib/sub/s.cfg");
    NFilePathAdd((dir / "nothing").c_str(), 1);
    NFilePathAdd((dir / "lib").c_str(), 1);

    EXPECT_EQ(NFileLocate(out, "prefs:p.cfg", nullptr), ZTe_OK);
    EXPECT_EQ(out, inPrefs);
    EXPECT_EQ(NFileLocate(out, "sub/s.cfg", nullptr), ZTe_OK);
    EXPECT_EQ(out, onPath);
    EXPECT_EQ(NFileLocate(out, onPath.c_str(), nullptr), ZTe_OK);
    EXPECT_EQ(NFileLocate(out, "prefs:none.cfg", "x"), ZTe_NOTFOUND);
    EXPECT_STREQ(out, "");

    // The alternate function is asked only with a stored name.
    Alternate alt;
    NFileSetAlternate(AskAlternate, &alt);
    const std::string oldA = dir / "old/tex/a.png", oldB = dir / "old/tex/b.png";
    const std::string newA = MakeFile("new/tex/a.png"), newB = MakeFile("new/tex/b.png");
    EXPECT_EQ(NFileLocate(out, oldA.c_str(), nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(alt.calls, 0);

    struct Case
    {
        int answer;
        std::string give;
        ZTresult result;
    } cases[] = {{0, newA, ZTe_ABORT},
                 {3, newA, ZTe_FILE_SKIPPED},
                 {1, dir / "new/missing.png", ZTe_NOTFOUND},
                 {1, newA, ZTe_OK}};
    for (const Case& c : cases) {
        alt.answer = c.answer;
        alt.give = c.give;
        EXPECT_EQ(NFileLocate(out, oldA.c_str(), "a"), c.result) << c.answer;
        EXPECT_EQ(out, c.result == ZTe_OK ? c.give : "") << c.answer;
    }
    // Answer 1 learned nothing: b is asked for.
    alt.calls = 0;
    alt.answer = 0;
    EXPECT_EQ(NFileLocate(out, oldB.c_str(), "b"), ZTe_ABORT);
    EXPECT_EQ(alt.calls, 1);

    // Answer 2 learns the folder move: b is then found without asking.
    alt.answer = 2;
    alt.give = newA;
    EXPECT_EQ(NFileLocate(out, oldA.c_str(), "a"), ZTe_OK);
    alt.calls = 0;
    EXPECT_EQ(NFileLocate(out, oldB.c_str(), "b"), ZTe_OK);
    EXPECT_EQ(out, newB);
    EXPECT_EQ(alt.calls, 0);
    // Only at a folder boundary: "old" does not stand for "older".
    EXPECT_EQ(NFileLocate(out, (dir / "older/tex/b.png").c_str(), nullptr), ZTe_NOTFOUND);

    // Skip all: the stored name is not asked for again until reset.
    alt.answer = 4;
    EXPECT_EQ(NFileLocate(out, (dir / "c.png").c_str(), "c"), ZTe_FILE_SKIPPED);
    alt.calls = 0;
    EXPECT_EQ(NFileLocate(out, (dir / "c2.png").c_str(), "c"), ZTe_FILE_SKIPPED);
    EXPECT_EQ(alt.calls, 0);
    NFileResetSkipAll();
    alt.answer = 0;
    EXPECT_EQ(NFileLocate(out, (dir / "c2.png").c_str(), "c"), ZTe_ABORT);
    EXPECT_EQ(alt.calls, 1);

    EXPECT_EQ(NFileLocateAny(out, inPrefs.c_str(), nullptr), ZTe_OK);
    EXPECT_EQ(out, inPrefs);
    EXPECT_EQ(NFileLocateAny(out, "sub/s.cfg", nullptr), ZTe_OK);
    EXPECT_EQ(out, onPath);
    NFileSetAlternate(nullptr, nullptr);
}

TEST_F(FileService, ResolveReferences)
{
    const std::string file = MakeFile("prefs/sub/f.cfg");
    const std::string base = MakeFile("base/doc.txt");
    struct Case
    {
        std::string reference;
        int flags;
        std::string base;
        std::string result;
    } cases[] = {
        {file, 0, "", file},
        {file, 2, "", "(null)"}, // not a folder
        {file, 8, "", "(null)"}, // no alias
        {"prefs:sub/f.cfg", 0, "", file},
        {"prefs:sub", 1, "", "(null)"},
        {"prefs:sub", 2, "", prefs + "/sub"},
        {"doc.txt", 0, dir / "base", base},
        {"doc.txt", 0x20, base, base},
        {"doc.txt", 0x10, base, "(null)"}, // base is a file, not a folder
        {"doc.txt", 4, dir / "base", "(null)"},
        {"nothing.txt", 0, dir / "base", "(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Str(NFileResolveRef(c.reference.c_str(), c.flags, c.base.empty() ? nullptr : c.base.c_str())),
            c.result)
            << c.reference << " " << c.flags;
}

struct Scanned
{
    std::vector<std::string> lines;
};

void Collect(void* data, const char* description, const char* value, const char* name)
{
    static_cast<Scanned*>(data)->lines.push_back(Str(name) + "|" + Str(description) + "|" + Str(value));
}

const char* ExtraLookup(const char* typeClass, const char* name, int field)
{
    if (strcmp(typeClass, "image") != 0)
        return nullptr;
    if (!name)
        return field == FILETYPE_PATTERN ? "*.xtr" : nullptr;
    return strcmp(name, "extra") == 0 && field == FILETYPE_EXTENSION ? "xtr" : nullptr;
}

void ExtraScan(const char* typeClass, int field, FileTypeScanFn function, void* data)
{
    if (strcmp(typeClass, "image") == 0 && field == FILETYPE_PATTERN)
        function(data, "Extra", "*.xtr", "extra");
}

TEST_F(FileService, FileTypes)
{
    FileTypeDefine("config", "cfg", "Configuration", "*.cfg", nullptr);
    FileTypeDefine("image", "png", "PNG image", "*.png", "png");
    FileTypeDefine("image", "targa", "Targa image", "*.tga", nullptr);
    FileTypeDefine("image", "odd", "No pattern", nullptr, nullptr);
    FileTypeDefine("image", "long", "Long extension", "*.jpeg;*.jpg", nullptr);

    EXPECT_EQ(Str(FileTypeLookup("config", "cfg", FILETYPE_EXTENSION)), "cfg");
    EXPECT_EQ(Str(FileTypeLookup("config", "cfg", FILETYPE_DESCRIPTION)), "Configuration");
    EXPECT_EQ(Str(FileTypeLookup("image", "long", FILETYPE_EXTENSION)), "jpe");
    EXPECT_EQ(FileTypeLookup("image", "odd", FILETYPE_EXTENSION), nullptr);
    EXPECT_EQ(FileTypeLookup("config", "png", FILETYPE_PATTERN), nullptr);
    EXPECT_EQ(Str(FileTypeLookup("image", nullptr, FILETYPE_PATTERN)), "*.jpeg;*.jpg;*.tga;*.png");
    EXPECT_EQ(FileTypeLookup("image", nullptr, FILETYPE_DESCRIPTION), nullptr);

    FileTypeSetAdditional(ExtraLookup, ExtraScan);
    EXPECT_EQ(Str(FileTypeLookup("image", "extra", FILETYPE_EXTENSION)), "xtr");
    EXPECT_EQ(Str(FileTypeLookup("image", nullptr, FILETYPE_PATTERN)), "*.jpeg;*.jpg;*.tga;*.png;*.xtr");

    Scanned s;
    FileTypeScan("image", FILETYPE_EXTENSION, Collect, &s);
    EXPECT_EQ(
        s.lines,
        (std::vector<std::string>{"long|Long extension|jpe", "targa|Targa image|tga", "png|PNG image|png"}));
    s.lines.clear();
    FileTypeScan("image", FILETYPE_PATTERN, Collect, &s);
    EXPECT_EQ(s.lines.size(), 4u);
    EXPECT_EQ(s.lines.back(), "extra|Extra|*.xtr");

    FileTypeTempAdd("scratch", "Scratch", "*.tmp", "tmp");
    FileTypeTempAdd("bare", "Bare", nullptr, nullptr);
    EXPECT_EQ(Str(FileTypeLookup("$temp", "scratch", FILETYPE_PATTERN)), "*.tmp");
    EXPECT_EQ(Str(FileTypeLookup("$temp", "bare", FILETYPE_DESCRIPTION)), "Bare");
    EXPECT_EQ(FileTypeLookup("image", "scratch", FILETYPE_PATTERN), nullptr);
    s.lines.clear();
    FileTypeScan("$temp", FILETYPE_EXTENSION, Collect, &s);
    EXPECT_EQ(s.lines, (std::vector<std::string>{"scratch|Scratch|tmp"}));
    s.lines.clear();
    FileTypeScan("$temp", FILETYPE_DESCRIPTION, Collect, &s);
    EXPECT_TRUE(s.lines.empty());
    FileTypeTempReset();
    EXPECT_EQ(FileTypeLookup("$temp", "scratch", FILETYPE_PATTERN), nullptr);
}

TEST_F(FileService, LaunchResolvesAliases)
{
    const std::string marker = dir / "ran";
    WriteFile(prefs + "/run.sh", "#!/bin/sh\ntouch \"$1\"\n");
    chmod((prefs + "/run.sh").c_str(), 0755);
    const char* words[] = {"prefs:run.sh", marker.c_str(), nullptr};
    ASSERT_EQ(FileExecute(words, 0), 1);
    EXPECT_TRUE(WaitForFile(marker));
}

TEST_F(FileService, GlobalInterface)
{
    // A second start only counts; the interface is offered once.
    ASSERT_EQ(NFileStartup(), 1);
    NFileShutdown();

    const ZtGUID* guid = GUIDLookup("fileservice");
    ASSERT_NE(guid, nullptr);
    EXPECT_STREQ(GUIDGetString(guid), ZT_GUID_FILESERVICE);
    auto* fs = static_cast<IZtFileService*>(XObjectAllocate("global", nullptr, guid));
    ASSERT_NE(fs, nullptr);
    const IZtFileServiceTable* t = fs->table;

    const char* folder = nullptr;
    EXPECT_EQ(t->SystemPath(fs, "prefs", &folder), ZTe_OK);
    EXPECT_EQ(Str(folder), prefs);
    EXPECT_EQ(t->SystemPath(fs, "nosuch", &folder), ZTe_NOTFOUND);
    EXPECT_EQ(t->IsRelative(fs, "a/b"), 1);
    EXPECT_EQ(t->IsRelative(fs, "/a"), 0);
    EXPECT_EQ(t->PathsDiffer(fs, "/a", "/a"), 0);
    EXPECT_EQ(t->PathsDiffer(fs, "/a", "/b"), 1);

    char buffer[NFILE_PATH_SIZE];
    EXPECT_EQ(t->MakeRelative(fs, buffer, "/x/y/z", "/x"), ZTe_OK);
    EXPECT_STREQ(buffer, "y/z");
    EXPECT_EQ(t->MakeRelative(fs, buffer, "/q/z", "/x"), ZTe_FAILED);
    const char* ext = nullptr;
    EXPECT_EQ(t->Extension(fs, "a.cfg", &ext), ZTe_OK);
    EXPECT_STREQ(ext, ".cfg");
    EXPECT_EQ(t->Extension(fs, "a", &ext), ZTe_NOTFOUND);
    strcpy(buffer, "a.cfg");
    EXPECT_EQ(t->SetExtension(fs, buffer, "cfg"), ZTe_FALSE);
    EXPECT_EQ(t->SetExtension(fs, buffer, "txt"), ZTe_OK);
    EXPECT_STREQ(buffer, "a.txt");
    int type = -1;
    EXPECT_EQ(t->TestType(fs, prefs.c_str(), &type), ZTe_OK);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(t->TestType(fs, (prefs + "/none").c_str(), &type), ZTe_FALSE);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(t->Delete(fs, (prefs + "/none").c_str()), ZTe_FAILED);
    EXPECT_EQ(t->ToURL(fs, "/a b", buffer, 4), ZTe_TRUNCATED);
    EXPECT_EQ(t->ResolveAlias(fs, buffer, "prefs:q"), buffer);
    EXPECT_EQ(buffer, prefs + "/q");
    XObjectRelease(fs);
}

} // namespace
