// Command blocks (events, undo steps named after the block, nesting,
// nesting errors, blocks a command left open) and the repair at the top of
// a main-loop cycle.
#include "cmds2_exec_test_util.h"

#include "../src/cmds2_internal.h"

namespace {

using exectest::DebugLines;
using exectest::Events;
using exectest::g_value;
using Blocks = exectest::Fixture;

TEST_F(Blocks, EventsAndUndoSteps)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    DebugLines lines;
    DebugCapture capture;
    EXPECT_EQ(CmdSysBlockBegin(nullptr, 0), ZTe_FAILED);
    EXPECT_NE(capture.str().find("BlockBegin():  NULL block names are illegal.\n"), std::string::npos);
    EXPECT_EQ(CmdSysCurrentExecDepth(), -1);

    // An empty block: no undo step.
    {
        Events events;
        ASSERT_EQ(CmdSysBlockBegin("Empty", 0), ZTe_OK);
        EXPECT_EQ(CommandBlockName(CmdSysBlockCurrent()), std::string("Empty"));
        EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
        const std::vector<uint32_t> expect = {0x10, 0x30, 0x40};
        EXPECT_EQ(events.codes, expect);
        EXPECT_EQ(UndoNumUndo(), 0);
    }
    // Two undoable commands in a block: one step named after the block.
    {
        Events events;
        ASSERT_EQ(CmdSysBlockBegin("Move", 0), ZTe_OK);
        EXPECT_EQ(Run("t.undoable 1", 0), ZTe_OK);
        EXPECT_EQ(Run("t.undoable 2", 0), ZTe_OK);
        EXPECT_EQ(CommandBlockSubExecs(CmdSysBlockCurrent()), 2);
        EXPECT_EQ(Run("t.fail", 0), ZTe_FAILED); // a failed command is not counted
        EXPECT_EQ(CommandBlockSubExecs(CmdSysBlockCurrent()), 2);
        EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
        EXPECT_EQ(events.codes.front(), 0x10u);
        EXPECT_EQ(events.codes[events.codes.size() - 2], 0x20u);
        EXPECT_EQ(events.codes.back(), 0x40u);
        ASSERT_EQ(UndoNumUndo(), 1);
        ASSERT_NE(CmdUndoTop(), nullptr);
        EXPECT_STREQ(CmdUndoTop()->name, "Move");
        EXPECT_EQ(Run("app.undo"), ZTe_OK);
        EXPECT_EQ(g_value, 0);
    }
    // Flags that leave out the done event: UI blocks.
    {
        Events events;
        ASSERT_EQ(CmdSysBlockBegin("Look", ZTfBLOCK_UI), ZTe_OK);
        EXPECT_EQ(CommandBlockPostExecFlags(CmdSysBlockCurrent()), ZTfCMD_UI);
        EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
        const std::vector<uint32_t> expect = {0x10, 0x30, 0x40};
        EXPECT_EQ(events.codes, expect); // the block flags never carry the command bits
    }
}

TEST_F(Blocks, NestingAndErrors)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    DebugLines lines;
    DebugCapture capture;
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_FAILED);
    EXPECT_NE(capture.str().find("BlockEnd(): No blocks on stack; check caller.\n"), std::string::npos);

    // A nested block that ran one command raises the outer count by 1.
    ASSERT_EQ(CmdSysBlockBegin("Outer", 0), ZTe_OK);
    void* outer = CmdSysBlockCurrent();
    ASSERT_EQ(CmdSysBlockBegin("Inner", 0), ZTe_OK);
    EXPECT_EQ(Run("t.undoable 3", 0), ZTe_OK);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(CommandBlockSubExecs(outer), 1);
    // An empty nested block leaves the count alone.
    ASSERT_EQ(CmdSysBlockBegin("Inner", 0), ZTe_OK);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(CommandBlockSubExecs(outer), 1);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(UndoNumUndo(), 1);

    // A command that opens a block and returns: rebalanced for it; a block
    // end from inside a command leaves the stack alone.
    cmdtest::ErrorLines errors;
    capture.clear();
    Events events;
    EXPECT_EQ(Run("t.run t.undoable block:1", 0), ZTe_OK);
    EXPECT_NE(capture.str().find("WCmd_Execute() ERROR:  Command block created during command execution not "
                                 "closed.  Automatically rebalanced. t.run"),
              std::string::npos);
    EXPECT_EQ(CmdSysCurrentExecDepth(), -1);
    EXPECT_EQ(UndoNumUndo(), 2); // the block's step (a UI command with a model sub-command)
}

void EndFromInside(void*, int32_t)
{
    exectest::g_flags = CmdSysBlockEnd();
}

TEST_F(Blocks, ACommandCannotCloseABlockItDidNotOpen)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdDefine("t.end", EndFromInside);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    DebugLines lines;
    DebugCapture capture;
    ASSERT_EQ(CmdSysBlockBegin("Mine", 0), ZTe_OK);
    EXPECT_EQ(Run("t.end", 0), ZTe_OK);
    EXPECT_EQ(exectest::g_flags, ZTe_FAILED);
    EXPECT_NE(
        capture.str().find("BlockEnd(): Block nesting error; command attempting to close block it didn't "
                           "create.\n"),
        std::string::npos);
    EXPECT_EQ(CmdSysCurrentExecDepth(), 0);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
}

std::vector<std::string> g_reports;

void Report(const char* title, const char* text, const char* detail)
{
    g_reports.push_back(std::string(title) + "|" + text + "|" + (detail ? detail : "(none)"));
}

TEST_F(Blocks, TopOfCycleRepairsWhatWasLeft)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    g_reports.clear();
    CmdSysTopOfCycle(Report);
    EXPECT_TRUE(g_reports.empty());

    // Two nested blocks: both ended, one report naming the inner one.
    ASSERT_EQ(CmdSysBlockBegin("Outer", 0), ZTe_OK);
    ASSERT_EQ(CmdSysBlockBegin("Inner", 0), ZTe_OK);
    CmdSysTopOfCycle(Report);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "DEBUG INFO|Command Block Left Opened!|Inner");
    EXPECT_EQ(CmdSysCurrentExecDepth(), -1);

    // One command left on the stack: reported as 1, released, and later
    // commands run at root again.
    g_reports.clear();
    {
        cmdtest::Held left(CmdSysSpawn(0, "t.model"));
        ASSERT_EQ(CmdPushCommandEntry(left), ZTe_OK); // as a failure past the stack leaves it
    }
    CmdSysTopOfCycle(Report);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0],
              "DEBUG INFO|Exec stack is not empty at top of cycle! (1 commands on stack)|(none)");
    EXPECT_EQ(CmdSysCurrentExecDepth(), -1);
    Events events;
    EXPECT_EQ(Run("t.undoable 4", 0), ZTe_OK);
    ASSERT_FALSE(events.codes.empty());
    EXPECT_EQ(events.codes[0], 0x30001u); // a root command, not a sub-command
}

} // namespace
