// Configuration saving: the written XML, saving through a temporary file,
// revert and reset, export, marks, direct files, the scrambling debug mode
// and the application's save event.
#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/port.h>
#include <sollum/zezecall.h>

#include "capture.h"
#include "config_test_util.h"

namespace {

class ConfSave : public ConfFolders
{
protected:
    void Fixture()
    {
        ASSERT_NO_FATAL_FAILURE(StartFixture());
        DeclareFixture();
        ConfigMasterEnable();
    }
    std::string Text(ConfigValue* v)
    {
        const char* t = ConfigRawGet(v);
        return t ? t : "(null)";
    }
    std::string Database() { return ConfigGetDatabase(); }
};

// The names of the files (not folders) in the folder of path.
std::vector<std::string> FilesBeside(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        if (e.is_regular_file())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char kGolden[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<configuration>
  <import>resource:</import>
  <import>module:Scripts</import>
  <import>user:Configs</import>
  <import>user:Scripts</import>
  <atom type="prefs">
    <atom type="name">a&lt;b &amp; &quot;c&quot;</atom>
    <atom type="size">5</atom>
  </atom>
  <list type="menu">x</list>
  <list type="menu">y</list>
  <hash type="colour" key="red">1 0 0</hash>
  <hash type="group" key="g1" val="group text">
    <atom type="note">n</atom>
  </hash>
</configuration>
)";

TEST_F(ConfSave, SaveMatchesGoldenXml)
{
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    DeclareFixture();
    ConfigParm* group = ConfigAddParm(nullptr, "group", CONFIG_HASH, "ss");
    ConfigParm* note = ConfigAddParm(group, "note", CONFIG_ATOM, "s");
    ConfigMasterEnable();
    ConfigValue* p = ConfigFindAtom(nullptr, prefs, 1);
    ConfigSet(ConfigFindAtom(p, name, 1), "a<b & \"c\"");
    ConfigSet(ConfigFindAtom(p, size, 1), 5);
    ConfigSet(ConfigListAppend(nullptr, menu), "x");
    ConfigSet(ConfigListAppend(nullptr, menu), "y");
    ConfigSet(ConfigAddHash(nullptr, colour, "red"), 1.0, 0.0, 0.0);
    ConfigValue* g = ConfigAddHash(nullptr, group, "g1");
    ConfigSet(g, "group text");
    ConfigSet(ConfigFindAtom(g, note, 1), "n");
    ConfigFindAtom(nullptr, kitval, 1); // no text, no children: not written
    ASSERT_EQ(ConfigSave(), 1);
    EXPECT_EQ(ReadAll(Database()), kGolden);
    EXPECT_EQ(FilesBeside(Database()), std::vector<std::string>{std::filesystem::path(Database()).filename()})
        << "no temporary file left";

    // Read back, the file gives the same values.
    ConfigShutdown();
    started = false;
    ASSERT_NO_FATAL_FAILURE(StartFixture());
}

TEST_F(ConfSave, FailedSaveLeavesTheOldFile)
{
    ASSERT_NO_FATAL_FAILURE(Fixture());
    ConfigValue* s = ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), size, 0);
    ConfigSet(s, 11);
    ASSERT_EQ(ConfigSave(), 1);
    const std::string saved = ReadAll(Database());
    EXPECT_NE(saved.find(">11<"), std::string::npos);
    // The new file cannot be put in place: nothing changes on disk.
    zezeCalls.renameat2 = [](int, const char*, int, const char*, unsigned) {
        errno = EACCES;
        return -1;
    };
    ConfigSet(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), size, 0), 12);
    EXPECT_EQ(ConfigSave(), 0);
    zezeCalls = *ZEZE_CallDefaults();
    EXPECT_EQ(ReadAll(Database()), saved);
    EXPECT_EQ(FilesBeside(Database()), std::vector<std::string>{"user.cfg"}) << "no temporary file left";
    EXPECT_EQ(ConfigSave(), 1);
    EXPECT_NE(ReadAll(Database()).find(">12<"), std::string::npos);
}

// A text set to "" stays "" through saves and starts; it does not fall
// back to the shipped default.
TEST_F(ConfSave, EmptyTextSurvivesRestarts)
{
    WriteAll(tmp / "res/shipped.cfg", "<configuration><atom type=\"label\">shipped</atom></configuration>\n");
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        ASSERT_NO_FATAL_FAILURE(StartFresh());
        ConfigParm* label = ConfigAddParm(nullptr, "label", CONFIG_ATOM, "s");
        ConfigMasterEnable();
        if (start == 0) {
            EXPECT_EQ(Text(ConfigFindAtom(nullptr, label, 0)), "shipped");
            ConfigSet(ConfigFindAtom(nullptr, label, 1), "");
        }
        EXPECT_EQ(Text(ConfigFindAtom(nullptr, label, 0)), "");
        ASSERT_EQ(ConfigSave(), 1);
        ConfigShutdown();
        started = false;
    }
}

TEST_F(ConfSave, RevertAndReset)
{
    ASSERT_NO_FATAL_FAILURE(Fixture());
    int32_t n = 0;
    ConfigSet(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), size, 0), 9);
    ConfigSet(ConfigListAppend(nullptr, menu), "added");
    EXPECT_EQ(ConfigRevert(), 1);
    ConfigGet(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), size, 0), &n);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, kitval, 0)), "alpha"); // the kit's file is still read
    EXPECT_EQ(ListTexts(nullptr, menu),
              (std::vector<std::string>{"first", "second", "third", "wide", "mine"}));
    ConfigReset();
    ConfigGet(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), size, 0), &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ListTexts(nullptr, menu), (std::vector<std::string>{"first", "second", "third", "wide"}));
    EXPECT_EQ(ConfigImport("x.cfg"), 1);
    EXPECT_EQ(ConfigBasisRemove(0), 0);
    EXPECT_EQ(ConfigBasisCount(), 8);
}

TEST_F(ConfSave, ExportMovesValuesIntoTheirOwnFile)
{
    ASSERT_NO_FATAL_FAILURE(Fixture());
    ConfigSet(ConfigAddHash(nullptr, colour, "blue"), 0.0, 0.0, 1.0);
    ConfigSet(ConfigFindAtom(nullptr, extra, 1), "mine");
    const std::string colours = tmp / "colours.cfg";
    ASSERT_EQ(ConfigExport(colours.c_str(), colour, nullptr, nullptr, CONFIG_EXPORT_IMPORT), 1);
    ConfigValue* blue = ConfigFindHash(nullptr, colour, "blue");
    ASSERT_NE(blue, nullptr); // back through the new import
    EXPECT_EQ(ConfigTestValue(blue) & CONFIG_TEST_OWNED, 0);
    EXPECT_EQ(ConfigValueFilepath(blue), colours);
    EXPECT_NE(ReadAll(colours).find("key=\"blue\""), std::string::npos);

    // Without the import flag the values leave the user configuration.
    const std::string extras = tmp / "extras.cfg";
    auto mark = [](void* data) {
        ConfigExportValue(ConfigFindAtom(nullptr, static_cast<ConfigParm*>(data), 0), 1);
    };
    ASSERT_EQ(ConfigExport(extras.c_str(), nullptr, mark, extra, 0), 1);
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, extra, 0)), "from the environment");
    EXPECT_NE(ReadAll(extras).find(">mine<"), std::string::npos);

    // An export that cannot be written keeps the values where they were.
    ConfigSet(ConfigFindAtom(nullptr, extra, 1), "again");
    const std::string nowhere = tmp / "no/such/folder/x.cfg";
    EXPECT_EQ(ConfigExport(nowhere.c_str(), extra, nullptr, nullptr, 0), 0);
    ConfigValue* again = ConfigFindAtom(nullptr, extra, 0);
    EXPECT_EQ(Text(again), "again");
    EXPECT_NE(ConfigTestValue(again) & CONFIG_TEST_OWNED, 0);
    ASSERT_EQ(ConfigSave(), 1);
    EXPECT_NE(ReadAll(Database()).find(">again<"), std::string::npos);
    EXPECT_NE(ReadAll(Database()).find("<import>" + colours + "</import>"), std::string::npos);
}

TEST_F(ConfSave, FailedExportPutsEveryListValueBackInItsOrder)
{
    ASSERT_NO_FATAL_FAILURE(Fixture());
    ConfigSet(ConfigListAppend(nullptr, menu), "one");
    ConfigSet(ConfigListAppend(nullptr, menu), "two");
    const std::vector<std::string> before = ListTexts(nullptr, menu);
    const std::string nowhere = tmp / "no/such/folder/x.cfg";
    EXPECT_EQ(ConfigExport(nowhere.c_str(), menu, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ListTexts(nullptr, menu), before);
    ASSERT_EQ(ConfigSave(), 1);
    const std::string saved = ReadAll(Database());
    const size_t one = saved.find(">one<"), two = saved.find(">two<");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, two);
}

TEST_F(ConfSave, Marks)
{
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    DeclareFixture();
    ConfigMasterEnable();
    for (const char* t : {"a", "b", "c", "d"})
        ConfigSet(ConfigListAppend(nullptr, menu), t);
    ConfigValue* p = ConfigFindAtom(nullptr, prefs, 1);
    ConfigSet(ConfigFindAtom(p, name, 1), "n");
    ConfigMarkParm(nullptr, prefs, 0, 1);
    EXPECT_EQ(ConfigValueIsMarked(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), name, 0)), 1);
    EXPECT_EQ(ConfigValueIsMarked(ConfigListByIndex(nullptr, menu, 0)), 0);
    ConfigMarkValue(nullptr, 0);
    EXPECT_EQ(ConfigValueIsMarked(ConfigFindAtom(nullptr, prefs, 0)), 0);

    struct Walk
    {
        int seen = 0;
    } walk;
    auto third = [](void* data, ConfigValue*) { return ++static_cast<Walk*>(data)->seen == 3 ? 42 : 0; };
    EXPECT_EQ(ConfigMarkEnumerate(menu, third, &walk), 42);
    EXPECT_EQ(walk.seen, 3);
    walk.seen = 0;
    auto none = [](void* data, ConfigValue*) {
        ++static_cast<Walk*>(data)->seen;
        return 0;
    };
    EXPECT_EQ(ConfigMarkEnumerate(nullptr, none, &walk), 0);
    EXPECT_EQ(walk.seen, 7); // the root, four items, prefs and its name
}

TEST_F(ConfSave, DirectFiles)
{
    ASSERT_NO_FATAL_FAILURE(Fixture());
    const std::string direct = tmp / "direct.cfg";
    ConfigPushDirect(direct.c_str());
    EXPECT_EQ(ConfigFindAtom(nullptr, extra, 0), nullptr); // the pushed file is empty
    ConfigSet(ConfigFindAtom(nullptr, extra, 1), "direct");
    EXPECT_EQ(ConfigPopDirect(), 1);
    EXPECT_NE(ReadAll(direct).find(">direct<"), std::string::npos);
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, extra, 0)), "from the environment"); // level 0 again

    ConfigPushDirect(direct.c_str());
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, extra, 0)), "direct");
    ConfigPushDirect((tmp / "d2.cfg").c_str());
    ConfigPushDirect((tmp / "d3.cfg").c_str());
    // A fifth level is refused.
    EXPECT_EQ(CkptBoundary([&] {
                  ConfigPushDirect((tmp / "d4.cfg").c_str());
                  return ZTe_OK;
              }),
              ZTe_OUTOFBOUNDS);
    EXPECT_EQ(ConfigPopDirect(), 1);
    EXPECT_EQ(ConfigPopDirect(), 1);
    EXPECT_EQ(ConfigPopDirect(), 1);
    EXPECT_EQ(ConfigPopDirect(), 0);

    // A file that is also an import is not opened for direct writing.
    DebugCapture capture;
    const std::string shared = ConfData() + "/res/10_base.cfg";
    EXPECT_EQ(CkptBoundary([&] {
                  ConfigPushDirect(shared.c_str());
                  return ZTe_OK;
              }),
              ZTe_NOACCESS);
    EXPECT_NE(capture.str().find("attempt to access basis config for direct I/O"), std::string::npos);
    EXPECT_EQ(ConfigPopDirect(), 0);
    EXPECT_EQ(Text(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), name, 0)), "over");
}

// Files in the resource folder or in a folder the database imports are
// basis files: never written, even when the database does not know them as
// imports (added after start-up, or their read failed).
TEST_F(ConfSave, BasisFilesAreNeverWritten)
{
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    DeclareFixture();
    ConfigMasterEnable();
    const std::string shipped = "<configuration><atom type=\"extra\">shipped</atom></configuration>\n";
    const std::string late = tmp / "res/late.cfg";
    const std::string mine = tmp / "user/Configs/late.cfg";
    ASSERT_TRUE(std::filesystem::is_directory(tmp / "user/Configs"));
    WriteAll(late, shipped);
    WriteAll(mine, shipped);
    DebugCapture capture;
    for (const std::string& file :
         {late, mine, std::string(tmp / "res/new.cfg"), std::string(tmp / "res/sub/../new.cfg")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(CkptBoundary([&] {
                      ConfigPushDirect(file.c_str());
                      return ZTe_OK;
                  }),
                  ZTe_NOACCESS);
        EXPECT_EQ(ConfigPopDirect(), 0);
    }
    EXPECT_NE(capture.str().find("attempt to access basis config for direct I/O"), std::string::npos);
    EXPECT_EQ(ReadAll(late), shipped);
    EXPECT_EQ(ReadAll(mine), shipped);
    EXPECT_FALSE(std::filesystem::exists(tmp / "res/new.cfg"));

    // No export lands in the resource folder either.
    ConfigSet(ConfigFindAtom(nullptr, extra, 1), "mine");
    EXPECT_EQ(ConfigExport(late.c_str(), extra, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ReadAll(late), shipped);
    EXPECT_NE(capture.str().find("attempt to write a shipped config"), std::string::npos);
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, extra, 0)), "mine");
}

TEST_F(ConfSave, ScramblingLeavesTheUserFileAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    ConfigParm* msg = ConfigAddParm(nullptr, "msg", CONFIG_ATOM, "s");
    ConfigParmSetUserName(msg);
    ConfigSet(ConfigFindAtom(nullptr, msg, 1), "Hello");
    DBselect("babel", 1);
    ConfigMasterEnable();
    DBselect("babel", -1);
    EXPECT_EQ(Text(ConfigFindAtom(nullptr, msg, 0)), "Mmmmm");
    ASSERT_EQ(ConfigSave(), 1);
    EXPECT_NE(ReadAll(Database()).find(">Hello<"), std::string::npos);
}

TEST_F(ConfSave, ApplicationEventSaves)
{
    ASSERT_NO_FATAL_FAILURE(Fixture());
    ConfigSet(ConfigFindAtom(ConfigFindAtom(nullptr, prefs, 0), size, 0), 21);
    int owner = 0;
    Port* port = GlobalPortAcquire("application-events", nullptr, &owner, nullptr);
    ASSERT_NE(port, nullptr);
    PortNotify(port, &owner, 5, nullptr);
    EXPECT_NE(ReadAll(Database()).find(">21<"), std::string::npos);
}

} // namespace
