// The command system's start from the bootstrap table, the master enable,
// the user's start-up commands, the last-fired record with fire-again, and
// the dialog check.
#include "cmds2_exec_test_util.h"

#include <vantor/bootstrap.h>
#include <vantor/cmds2start.h>

#include <sollum/config.h>

namespace {

using cmdtest::Held;

struct Ran
{
    std::string text;
    int32_t status;
    int32_t flags;
};
std::vector<Ran> g_ran;

const CmdArgDef kStatusArgs[] = {{"text", "string", ZTfCMDARG_OPTIONAL, nullptr},
                                 {nullptr, nullptr, 0, nullptr}};

void StatusExecute(void* command, int32_t flags)
{
    std::string text(2048, '\0');
    CommandArgGetString(command, nullptr, 0, text.data(), static_cast<int32_t>(text.size()));
    text.resize(strlen(text.c_str()));
    g_ran.push_back({text, CmdSysMasterStatus(), flags});
}

void DialogExecute(void*, int32_t)
{
    CmdSysTestDialogsOKFromCommands();
}

int EnableEntry()
{
    CmdSysMasterEnable();
    return 1;
}

class Starts : public exectest::Fixture
{
protected:
    // The fixture's configuration with more user values, and the command
    // system started the way the shell starts it.
    void StartWith(const std::string& user)
    {
        MsgFixture::Start("en_US", "  <import>" + MsgTestData() + "/commands.cfg</import>\n" + user);
        ASSERT_EQ(CmdSysStartup(), 1);
        systemStarted = true;
        WManSetHeadless(1);
        Define();
    }

    void Start()
    {
        exectest::Fixture::Start();
        Define();
    }

    void Define()
    {
        g_ran.clear();
        CmdDefine("t.status", StatusExecute);
        CmdDefineArgs(kStatusArgs, 0, nullptr);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefine("t.dialog", DialogExecute);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefine("attr.formPopover", DialogExecute);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefine("select.element", cmdtest::Nothing);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
    }

    void TearDown() override
    {
        if (systemStarted)
            CmdSysShutdown();
        DBselect("consoleToDebugLog", 0);
        DBselect("bugme", 0);
        exectest::Fixture::TearDown();
    }

    bool systemStarted = false;
};

TEST_F(Starts, FromTheBootstrapTable)
{
    MsgFixture::Start("en_US", "");
    BootstrapEntry table[] = {
        {CmdSysStartup, CmdSysShutdown, 0x0b, 1},
        {EnableEntry, nullptr, 0x0c, 1},
        {nullptr, nullptr, 0, 0},
    };
    ASSERT_EQ(BootstrapStart(table), ZTe_OK);
    EXPECT_EQ(CmdSysMasterStatus(), 1);
    for (const char* name : {"app.undo", "app.redo", "cmds.fireAgain", "app.undoSuspend", "noop"})
        EXPECT_NE(CmdSysLookup(name), 0) << name;
    for (const char* parm : {"CmdSysOptions/NameSeparator", "CmdSysAliases/Alias/Name",
                             "CmdSysAliases/Alias/Args", "CmdSysAliases/Alias/Target", "CommandCategories/C",
                             "StartupCommands/Command", "CommandHelp/Command"})
        EXPECT_NE(ConfigFindParm(nullptr, parm), nullptr) << parm;
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "noop"), ZTe_OK);
    BootstrapStop(table);
    EXPECT_EQ(CmdSysMasterStatus(), 0);
    EXPECT_EQ(CmdSysLookup("noop"), 0);
}

TEST_F(Starts, UserStartupCommandsRunInOrder)
{
    const std::string longText(1200, 'x'); // over the old 1023-byte line buffer
    StartWith("  <atom type=\"StartupCommands\">\n"
              "    <list type=\"Command\">t.status first</list>\n"
              "    <list type=\"Command\"></list>\n"
              "    <list type=\"Command\">t.status "
              + longText
              + "</list>\n"
                "  </atom>\n");
    EXPECT_EQ(CmdSysMasterStatus(), 0);
    CmdSysMasterEnable();
    EXPECT_EQ(CmdSysMasterStatus(), 1);
    DBselect("consoleToDebugLog", 1);
    DebugCapture capture;
    EXPECT_EQ(CmdSysExecuteUserStartupCommands(), 0);
    EXPECT_EQ(CmdSysMasterStatus(), 1);
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[0].text, "first");
    EXPECT_EQ(g_ran[1].text.size(), longText.size()); // a line longer than 1023 runs whole
    for (const Ran& r : g_ran) {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.flags & 0x109, 0x109);
    }
    const std::string& out = capture.str();
    const size_t first = out.find("[execute startup command via config] 0  t.status first\n");
    const size_t third = out.find("[execute startup command via config] 2  t.status x");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(third, std::string::npos) << out;
    EXPECT_LT(first, third);
    EXPECT_EQ(out.find("] 1 "), std::string::npos);
}

TEST_F(Starts, LastFiredRecord)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdSysMasterEnable();
    Held fireAgain(Spawn("cmds.fireAgain"));
    Held select(Spawn("select.element"));
    Held model(Spawn("t.model"));
    Held ui(Spawn("t.ui"));
    auto at = [](int32_t source, int32_t cls) {
        const char* t = CmdSysLastFiredCmd(source, cls);
        return std::string(t ? t : "-");
    };
    CmdSysSetLastFiredCmd(CMDSRC_KEY_RAW, fireAgain, "cmds.fireAgain", 5);
    EXPECT_EQ(at(1, 0), "-");
    // A selection command of type UI: classes 0 and 3.
    CmdSysSetLastFiredCmd(CMDSRC_KEY_RAW, select, "select.element", 1);
    EXPECT_EQ(at(1, 0), "select.element");
    EXPECT_EQ(at(1, 1), "-");
    EXPECT_EQ(at(1, 2), "-");
    EXPECT_EQ(at(1, 3), "select.element");
    // A model command: every class.
    CmdSysSetLastFiredCmd(CMDSRC_KEY_RAW, model, "t.model", 2);
    for (int32_t cls = 0; cls < 4; ++cls)
        EXPECT_EQ(at(1, cls), "t.model") << cls;
    // Same stamp in one cycle: the first stays.
    CmdSysSetLastFiredCmd(CMDSRC_KEY_RAW, ui, "t.ui", 2);
    EXPECT_EQ(at(1, 0), "t.model");
    // The top of the cycle starts the stamps again.
    CmdSysTopOfCycle(nullptr);
    CmdSysSetLastFiredCmd(CMDSRC_KEY_RAW, ui, "t.ui", 1);
    EXPECT_EQ(at(1, 0), "t.ui");
    EXPECT_EQ(at(1, 1), "t.ui");
    EXPECT_EQ(CmdSysLastFiredSource(1), 1);

    // Fire again: the raw string once more, its toggle flipped.
    exectest::g_live = 7;
    CmdSysTopOfCycle(nullptr);
    Held toggle(Spawn("t.toggle on:1"));
    CmdSysSetLastFiredCmd(CMDSRC_KEY_RAW, toggle, "t.toggle on:1", 1);
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "cmds.fireAgain mode:key"), ZTe_OK);
    EXPECT_EQ(exectest::g_live, 0);
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "cmds.fireAgain mode:9"), ZTe_CMD_DISABLED);
}

TEST_F(Starts, DialogCheck)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    cmdtest::ErrorLines lines;
    {
        DebugCapture capture;
        CompStandardReset();
        EXPECT_EQ(CmdSysExecuteArgString(0, 0, "t.dialog"), ZTe_OK);
        EXPECT_NE(
            capture.str().find("ERROR: Command attempted to open dialog when interaction is not allowed.  "
                               "Please bug this command: t.dialog"),
            std::string::npos)
            << capture.str();
        EXPECT_EQ(CompStandardCount(), 0);
    }
    {
        DBselect("bugme", 1);
        DebugCapture capture;
        CompStandardReset();
        EXPECT_EQ(CmdSysExecuteArgString(0, 0, "t.dialog"), ZTe_OK);
        ASSERT_EQ(CompStandardCount(), 1);
        EXPECT_STREQ(CompStandardAt(0)->title, "Bug This!");
        CompStandardReset();
        EXPECT_EQ(CmdSysExecuteArgString(0, 0, "attr.formPopover"), ZTe_OK);
        EXPECT_EQ(CompStandardCount(), 0);
        EXPECT_EQ(capture.str().find("attr.formPopover"), std::string::npos);
        // Nothing runs: nothing to check.
        CmdSysTestDialogsOKFromCommands();
        EXPECT_EQ(CompStandardCount(), 0);
    }
}

} // namespace
