// Configuration files: the fixture's resource folder merged in import order,
// platform conditions on this system and in the Windows profile, kits and
// their aliases, environment imports, the reader's rules for odd elements,
// and copy on write over values of read-only files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sollum/config.h>
#include <sollum/nfile.h>

#include "capture.h"
#include "config_test_util.h"

namespace {

TEST(ConfTags, PlatformTags)
{
    struct Case
    {
        const char* tag;
        int system, windows;
    };
    const Case cases[] = {
        {"all", 1, 1},       {"app64", 1, 0},      {"x64", 1, 0},       {"linux", 1, -1},
        {"app32", 0, 1},     {"x86", 0, 1},        {"win", 0, 1},       {"nt", 0, 1},
        {"mac", 0, 0},       {"osx", 0, 0},        {"db", 0, 0},        {"!win", 1, 0},
        {"!mac", 1, 1},      {"Win", -1, -1},      {"ver<50201", 1, 1}, {"ver<50200", 0, 0},
        {"ver=50200", 1, 1}, {"!ver=50200", 0, 0}, {"ver>50199", 1, 1}, {"ver~1", -1, -1},
        {"ver<", -1, -1},    {"ver<5x", -1, -1},   {"solaris", -1, -1}, {"!solaris", -1, -1},
    };
    for (const Case& c : cases) {
        ConfigSetPlatformProfile(0);
        EXPECT_EQ(ConfigPlatformTag(c.tag), c.system) << c.tag;
        ConfigSetPlatformProfile(1);
        EXPECT_EQ(ConfigPlatformTag(c.tag), c.windows) << c.tag << " (windows)";
    }
    ConfigSetPlatformProfile(0);
}

class ConfFiles : public ConfFolders
{
protected:
    void Load(int profile)
    {
        ConfigSetPlatformProfile(profile);
        ASSERT_NO_FATAL_FAILURE(StartFixture());
        DeclareFixture();
        ConfigMasterEnable();
    }
    // The file a value comes from ("(null)" for none).
    static std::string FileOf(ConfigValue* v)
    {
        const char* path = ConfigValueFilepath(v);
        return path ? path : "(null)";
    }
    std::string Text(ConfigValue* v)
    {
        const char* t = ConfigRawGet(v);
        return t ? t : "(null)";
    }
};

TEST_F(ConfFiles, FixtureFolderMergesInImportOrder)
{
    ASSERT_NO_FATAL_FAILURE(Load(0));
    EXPECT_EQ(ConfigHasUserConfig(), 1);
    ConfigValue* p = ConfigFindAtom(nullptr, prefs, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(ConfigFindAtom(p, name, 0)), "over"); // a later import wins
    int32_t n = 0;
    EXPECT_EQ(ConfigGet(ConfigFindAtom(p, size, 0), &n), 1);
    EXPECT_EQ(n, 7); // the user file wins over all
    // Lists gather every file's values; files of false platform conditions,
    // sub-folders without an index file and index files without a kit are
    // not read.
    EXPECT_EQ(ListTexts(nullptr, menu),
              (std::vector<std::string>{"first", "second", "third", "wide", "mine"}));
    EXPECT_EQ(ConfigHashCount(nullptr, colour), 2);
    double rgb[3] = {};
    EXPECT_EQ(ConfigGet(ConfigFindHash(nullptr, colour, "green"), &rgb[0], &rgb[1], &rgb[2]), 1);
    EXPECT_EQ(rgb[1], 1.0);
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, kitval, 0)), "alpha"); // the duplicate kit is not read
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, extra, 0)), "from the environment");
    EXPECT_EQ(FileOf(ConfigFindAtom(p, name, 0)), ConfData() + "/res/20_over.cfg");
    EXPECT_EQ(FileOf(ConfigFindAtom(p, size, 0)), tmp / "user.cfg");
    // The folder, then the files found in it: four files and three index files.
    ASSERT_EQ(ConfigBasisCount(), 8);
    EXPECT_EQ(std::string(ConfigBasisByIndex(0)), ConfData() + "/res");
    EXPECT_EQ(std::string(ConfigBasisByIndex(1)), ConfData() + "/res/10_base.cfg");
    EXPECT_EQ(std::string(ConfigBasisByIndex(7)), ConfData() + "/res/zz_dupkit/index.cfg");
    const OrdArray* folders = ConfigBasisPath();
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->count, 1u);
    EXPECT_EQ(std::string(static_cast<const char*>(folders->items[0])), ConfData() + "/res");
}

TEST_F(ConfFiles, WindowsProfileReadsOtherFiles)
{
    ASSERT_NO_FATAL_FAILURE(Load(1));
    EXPECT_EQ(Text(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), name, 0)), "windows");
    EXPECT_EQ(ListTexts(nullptr, menu), (std::vector<std::string>{"first", "second", "third", "mine"}));
}

TEST_F(ConfFiles, KitAliasResolvesIntoTheKitFolder)
{
    ASSERT_NO_FATAL_FAILURE(Load(0));
    char path[NFILE_PATH_SIZE];
    NFileToLocalAlias(path, "kit_alpha:data.txt");
    EXPECT_EQ(std::string(path), ConfData() + "/res/kit_alpha/data.txt");
}

TEST_F(ConfFiles, CopyOnWriteOverReadOnlyValues)
{
    ASSERT_NO_FATAL_FAILURE(Load(0));
    ConfigValue* p = ConfigFindAtom(nullptr, prefs, 0);
    ConfigValue* nm = ConfigFindAtom(p, name, 0);
    EXPECT_EQ(ConfigTestValue(nm) & CONFIG_TEST_OWNED, 0);
    EXPECT_EQ(ConfigRemValue(nm), 0); // not owned
    EXPECT_EQ(ConfigSet(nm, "mine"), 1);
    EXPECT_EQ(Text(nm), "mine");
    EXPECT_EQ(ConfigTestValue(nm) & (CONFIG_TEST_OWNED | CONFIG_TEST_OVERRIDE),
              CONFIG_TEST_OWNED | CONFIG_TEST_OVERRIDE);
    EXPECT_EQ(FileOf(nm), tmp / "user.cfg");
    EXPECT_EQ(ConfigRemValue(nm), 0); // it overrides
    ConfigValue* item = ConfigListAppend(nullptr, menu);
    ConfigSet(item, "appended");
    EXPECT_EQ(ConfigRemValue(item), 1); // new and overriding nothing
    // List values of read-only files cannot be changed or cleared.
    ConfigValue* first = ConfigListByIndex(nullptr, menu, 0);
    EXPECT_EQ(ConfigRawSet(first, "changed"), 0);
    EXPECT_EQ(ConfigClear(nullptr, menu), 0);
    EXPECT_EQ(ConfigListCount(nullptr, menu), 5);
    // A hash entry made owned keeps its key.
    ConfigValue* red = ConfigFindHash(nullptr, colour, "red");
    EXPECT_EQ(ConfigSet(red, 0.5, 0.0, 0.0), 1);
    EXPECT_EQ(Text(ConfigFindHash(nullptr, colour, "red")), "0.5 0 0");
    // The merged tree rebuilt from the files shows the same.
    ConfigAddParm(nullptr, "rebuild", CONFIG_ATOM, nullptr);
    EXPECT_EQ(Text(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), name, 0)), "mine");
    EXPECT_EQ(Text(ConfigFindHash(nullptr, colour, "red")), "0.5 0 0");
}

TEST_F(ConfFiles, ReaderRules)
{
    const std::string odd = tmp / "odd.cfg";
    WriteAll(odd,
             "<?xml version=\"1.0\"?>\n"
             "<configuration>\n"
             "  <atom type=\"holder\" val=\"kept\">\n"
             "    <atom type=\"inner\">x</atom>\n"
             "  </atom>\n"
             "  <atom type=\"spaced\">\n"
             "    <atom type=\"inner\">y</atom>\n"
             "  </atom>\n"
             "  <hash type=\"table\" key=\"k\">\n"
             "    <atom type=\"table\">hash text</atom>\n"
             "  </hash>\n"
             "  <hash type=\"table\">no key</hash>\n"
             "  <list type=\"holder\">wrong kind</list>\n"
             "  <mystery><atom type=\"lost\">z</atom></mystery>\n"
             "  <atom>no type</atom>\n"
             "</configuration>\n");
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    ConfigParm* holder = ConfigAddParm(nullptr, "holder", CONFIG_ATOM, nullptr);
    ConfigParm* inner = ConfigAddParm(holder, "inner", CONFIG_ATOM, "s");
    ConfigParm* spaced = ConfigAddParm(nullptr, "spaced", CONFIG_ATOM, nullptr);
    ConfigAddParm(spaced, "inner", CONFIG_ATOM, "s");
    ConfigParm* table = ConfigAddParm(nullptr, "table", CONFIG_HASH, "ss");
    ConfigParm* lost = ConfigAddParm(nullptr, "lost", CONFIG_ATOM, "s");
    ConfigMasterEnable();
    DebugCapture capture;
    ASSERT_EQ(ConfigBasisAdd(odd.c_str()), 1);
    EXPECT_NE(capture.str().find("expected LIST parm: holder"), std::string::npos);
    EXPECT_NE(capture.str().find("error parsing " + odd), std::string::npos);
    ConfigValue* h = ConfigFindAtom(nullptr, holder, 0);
    EXPECT_EQ(Text(h), "kept");
    EXPECT_EQ(Text(ConfigFindAtom(h, inner, 0)), "x");
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, spaced, 0)), "(null)"); // white space between children
    EXPECT_EQ(ConfigHashCount(nullptr, table), 1);
    EXPECT_EQ(Text(ConfigFindHash(nullptr, table, "k")), "hash text");
    EXPECT_EQ(ConfigFindAtom(nullptr, lost, 0), nullptr);
}

TEST_F(ConfFiles, RootAttributesThatStopAFile)
{
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    ConfigParm* flag = ConfigAddParm(nullptr, "flag", CONFIG_LIST, "s");
    ConfigMasterEnable();
    struct Case
    {
        const char* attributes;
        bool read;
    };
    const Case cases[] = {
        {"", true},
        {" and=\"win\" or=\"x64\"", true},
        {" and=\"mac\"", false},
        {" or=\"!linux\"", false},
        {" and=\"unknown\"", true},
        {" and=\"all\" and=\"mac\" or=\"all\"", true},
        {" atom=\"x\"", false},
        {" kit=\"nope\"", false}, // this file may not declare a kit
        {" colour=\"blue\"", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = tmp / ("f" + std::to_string(n++) + ".cfg");
        WriteAll(file,
                 std::string("<configuration") + c.attributes + "><list type=\"flag\">" + c.attributes
                     + "</list></configuration>\n");
        const int before = ConfigListCount(nullptr, flag);
        ConfigBasisAdd(file.c_str());
        EXPECT_EQ(ConfigListCount(nullptr, flag), before + (c.read ? 1 : 0)) << c.attributes;
    }
}

// A file nested deeper than the reader allows fails as a whole, and the
// parms it had made stay whole: the next file and the next start use them.
TEST_F(ConfFiles, TooDeepAFileFailsAloneAndStartUpGoesOn)
{
    std::string deep = "<configuration>";
    for (int i = 0; i < 60; ++i)
        deep += "<atom type=\"d" + std::to_string(i) + "\">";
    for (int i = 0; i < 60; ++i)
        deep += "</atom>";
    deep += "</configuration>\n";
    WriteAll(tmp / "res/10_deep.cfg", deep);
    WriteAll(tmp / "res/20_fine.cfg", "<configuration><atom type=\"fine\">yes</atom></configuration>\n");
    DebugCapture capture;
    for (int start = 0; start < 2; ++start) {
        ASSERT_NO_FATAL_FAILURE(StartFresh());
        ConfigParm* fine = ConfigAddParm(nullptr, "fine", CONFIG_ATOM, "s");
        ConfigMasterEnable();
        EXPECT_EQ(Text(ConfigFindAtom(nullptr, fine, 0)), "yes");
        EXPECT_NE(capture.str().find("error parsing " + (tmp / "res/10_deep.cfg")), std::string::npos);
        ConfigShutdown();
        started = false;
    }
}

// A file that imports itself, and two that import each other, are each
// read once; the cycle is logged.
TEST_F(ConfFiles, ImportCyclesAreReadOnce)
{
    WriteAll(tmp / "res/self.cfg",
             "<configuration><import>self.cfg</import><list type=\"seen\">self</list></configuration>\n");
    WriteAll(
        tmp / "res/ping.cfg",
        "<configuration><import>../res/pong.cfg</import><list type=\"seen\">ping</list></configuration>\n");
    WriteAll(tmp / "res/pong.cfg",
             "<configuration><import>ping.cfg</import><list type=\"seen\">pong</list></configuration>\n");
    DebugCapture capture;
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    ConfigParm* seen = ConfigAddParm(nullptr, "seen", CONFIG_LIST, "s");
    ConfigMasterEnable();
    std::vector<std::string> texts = ListTexts(nullptr, seen);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"ping", "pong", "self"}));
    EXPECT_NE(capture.str().find("CONF: import cycle"), std::string::npos);
}

TEST_F(ConfFiles, UnreadableFileKeepsItsValues)
{
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    DebugCapture capture;
    DBenable(2);
    const std::string missing = tmp / "missing.cfg";
    EXPECT_EQ(ConfigBasisAdd(missing.c_str()), 1);
    EXPECT_NE(capture.str().find("CONF: can't open file <"), std::string::npos);
}

} // namespace
