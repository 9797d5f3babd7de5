// Refire (the first root command or block remembered, later runs undo the
// previous one) and post mode (a post command re-fired after each round,
// its state kept in the undo history).
#include "cmds2_exec_test_util.h"

namespace {

using exectest::DebugLines;
using exectest::Events;
using exectest::g_flags;
using exectest::g_value;
using Refire = exectest::Fixture;

void BeginRefire(void*, int32_t)
{
    g_flags = CmdSysRefireBegin();
}

void EndRefire(void*, int32_t)
{
    g_flags = CmdSysRefireEnd();
}

void EndPostMode(void*, int32_t)
{
    g_flags = CmdSysPostModeEnd();
}

int g_ended = 0;

void PostEnded(void* data)
{
    *static_cast<int*>(data) += 1;
}

class RefireFixture : public Refire
{
protected:
    void Start()
    {
        Refire::Start();
        CmdDefine("t.refireBegin", BeginRefire);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefine("t.refireEnd", EndRefire);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefine("t.post", exectest::UndoableExecute);
        CmdDefineArgs(exectest::kUndoableArgs, 0, nullptr);
        CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO | ZTfCMD_POSTCMD, nullptr);
        CmdDefine("t.edit", exectest::UndoableExecute);
        CmdDefineArgs(exectest::kUndoableArgs, 0, nullptr);
        CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO | ZTfCMD_POSTCMD, nullptr);
        CmdDefine("t.endPost", EndPostMode);
        CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO | ZTfCMD_POSTCMD, nullptr);
        g_ended = 0;
    }
};

TEST_F(RefireFixture, BeginAndEndRules)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    DebugLines lines;
    EXPECT_EQ(Run("t.refireBegin"), ZTe_OK);
    EXPECT_EQ(g_flags, ZTe_CMD_ILLEGAL_REFIRE_BEGIN);
    EXPECT_EQ(CmdSysRefireEnd(), ZTe_CMD_ILLEGAL_REFIRE_END);
    Events events;
    EXPECT_EQ(CmdSysRefireBegin(), ZTe_OK);
    EXPECT_EQ(CmdSysRefireBegin(), ZTe_CMD_ALREADY_REFIRING);
    EXPECT_EQ(CmdSysRefireState(), CMDREFIRE_BEGUN);
    EXPECT_EQ(CmdSysRefireTest(), 1);
    // Ended by a running command: takes effect when the root ends.
    EXPECT_EQ(Run("t.refireEnd"), ZTe_OK);
    EXPECT_EQ(g_flags, ZTe_OK);
    EXPECT_EQ(CmdSysRefireState(), CMDREFIRE_NONE);
    const std::vector<uint32_t> expect = {0x200, 0x30001, 0x30002, 0x300, 0};
    EXPECT_EQ(events.codes, expect);
}

TEST_F(RefireFixture, TheSameCommandTwiceLeavesOneStep)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    ASSERT_EQ(CmdSysRefireBegin(), ZTe_OK);
    EXPECT_EQ(Run("t.undoable 1"), ZTe_OK);
    EXPECT_EQ(CmdSysRefireState(), CMDREFIRE_COMMAND);
    EXPECT_STREQ(CommandName(CmdSysRefireCmd()), "t.undoable");
    Events events;
    EXPECT_EQ(Run("t.undoable 2"), ZTe_OK);
    EXPECT_EQ(events.codes.front(), 0x100u);
    EXPECT_EQ(UndoNumUndo(), 1);
    EXPECT_EQ(g_value, 2);
    // Another command runs without undoing anything.
    EXPECT_EQ(Run("t.ui"), ZTe_OK);
    EXPECT_EQ(UndoNumUndo(), 1);
    EXPECT_EQ(CmdSysRefireEnd(), ZTe_OK);
    EXPECT_EQ(Run("t.undoable 3"), ZTe_OK);
    EXPECT_EQ(UndoNumUndo(), 2);
}

TEST_F(RefireFixture, BlocksMatchByNameIgnoringCase)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    ASSERT_EQ(CmdSysRefireBegin(), ZTe_OK);
    for (const char* name : {"Drag", "DRAG", "drag"}) {
        ASSERT_EQ(CmdSysBlockBegin(name, 0), ZTe_OK);
        EXPECT_EQ(Run("t.undoable"), ZTe_OK);
        EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    }
    EXPECT_STREQ(CmdSysRefireBlock(), "Drag");
    EXPECT_EQ(UndoNumUndo(), 1);
    EXPECT_EQ(g_value, 1); // each round undid the one before
    // Another name does not match.
    ASSERT_EQ(CmdSysBlockBegin("Other", 0), ZTe_OK);
    EXPECT_EQ(Run("t.undoable"), ZTe_OK);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(UndoNumUndo(), 2);
    EXPECT_EQ(CmdSysRefireEnd(), ZTe_OK);
}

TEST_F(RefireFixture, RefusalsAreFailures)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    DebugLines lines;
    DebugCapture capture;
    // A block that the refire test refuses answers a failure and leaves the
    // enclosing block open for its own end.
    ASSERT_EQ(CmdSysRefireBegin(), ZTe_OK);
    ASSERT_EQ(CmdSysBlockBegin("View", ZTfBLOCK_UI), ZTe_OK); // no model class: nothing captured
    EXPECT_EQ(CmdSysBlockBegin("Edit", 0), ZTe_FAILED);
    EXPECT_NE(capture.str().find("CmdSys_RefireTest():  Sub-commands cannot create refiring blocks\n"),
              std::string::npos);
    EXPECT_EQ(CmdSysCurrentExecDepth(), 0);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(CmdSysRefireEnd(), ZTe_OK);

    // While a post block is refired in post mode only post commands run in
    // it; the refused one carries a failure.
    ASSERT_EQ(CmdSysPostModeBegin("t.post", 0, nullptr, nullptr, nullptr), ZTe_OK);
    ASSERT_EQ(CmdSysRefireBegin(), ZTe_OK);
    ASSERT_EQ(CmdSysBlockBegin("Drag", ZTfBLOCK_POSTCMD), ZTe_OK);
    EXPECT_EQ(CmdSysRefireState(), CMDREFIRE_BLOCK);
    exectest::g_runs = 0;
    EXPECT_EQ(Run("t.undoable"), ZTe_FAILED);
    EXPECT_EQ(exectest::g_runs, 0);
    EXPECT_NE(capture.str().find("Command Execute:  Cannot execute non-postcmd commands during refiring.\n"),
              std::string::npos);
    EXPECT_EQ(Run("t.edit 3"), ZTe_OK);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(CmdSysRefireEnd(), ZTe_OK);
}

TEST_F(RefireFixture, PostModeRoundsAndUndoAcrossItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    EXPECT_EQ(CmdSysPostModeRestart(), ZTe_FAILED);
    EXPECT_EQ(CmdSysPostModeState(), 0);
    ASSERT_EQ(CmdSysPostModeBegin("t.post", 0, nullptr, PostEnded, &g_ended), ZTe_OK);
    EXPECT_EQ(CmdSysPostModeState(), 1);
    // Each edit is followed by the post command; the one fired last is
    // undone before the next round.
    Events events;
    EXPECT_EQ(Run("t.edit 10"), ZTe_OK);
    EXPECT_EQ(g_value, 11); // the post command ran after the edit
    EXPECT_EQ(CmdSysPostModeCmdNum(), 1);
    EXPECT_EQ(CmdSysPostModeUndoable(), 1);
    EXPECT_EQ(Run("t.edit 20"), ZTe_OK);
    EXPECT_EQ(g_value, 21);
    EXPECT_EQ(CmdSysPostModeCmdNum(), 2);
    EXPECT_EQ(UndoNumUndo(), 3); // edit, edit, post command
    bool postFired = false;
    bool postUndone = false;
    for (uint32_t code : events.codes) {
        postFired = postFired || code == 0x31001;
        postUndone = postUndone || code == 0x5000;
    }
    EXPECT_TRUE(postFired);
    EXPECT_TRUE(postUndone);

    // A round is recorded; one undo removes its three steps (and, being a
    // post command itself, fires the post command again).
    EXPECT_EQ(CmdSysPostModeRestart(), ZTe_OK);
    EXPECT_EQ(CmdSysPostModeCmdNum(), 0);
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(UndoNumUndo(), 1);
    EXPECT_EQ(g_value, 1);
    EXPECT_EQ(CmdSysPostModeState(), 1);
    EXPECT_EQ(CmdSysPostModeCmdNum(), 1);

    // A model command outside post mode's commands ends it; undo gives post
    // mode back, redo ends it again.
    EXPECT_EQ(Run("t.edit 1"), ZTe_OK);
    EXPECT_EQ(Run("t.undoable 5"), ZTe_OK);
    EXPECT_EQ(g_ended, 1);
    EXPECT_EQ(CmdSysPostModeState(), 0);
    Events restored;
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(CmdSysPostModeState(), 1);
    EXPECT_NE(std::find(restored.codes.begin(), restored.codes.end(), 0x2000u), restored.codes.end());
    EXPECT_EQ(Run("app.redo"), ZTe_OK);
    EXPECT_EQ(CmdSysPostModeState(), 0);
    EXPECT_EQ(g_value, 5);
}

TEST_F(RefireFixture, PostModeEndsThroughTheUndoSystem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    ASSERT_EQ(CmdSysPostModeBegin("t.post", 0, nullptr, nullptr, nullptr), ZTe_OK);
    EXPECT_EQ(Run("t.endPost"), ZTe_OK);
    EXPECT_EQ(CmdSysPostModeState(), 0);
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(CmdSysPostModeState(), 1);
    // Outside an undo block: the warning, and post mode stays.
    cmdtest::ErrorLines errors;
    DebugCapture capture;
    EXPECT_EQ(CmdSysPostModeEnd(), ZTe_OK);
    EXPECT_NE(capture.str().find("WARN: CmdPostModeEnd called outside of undo block"), std::string::npos);
    EXPECT_EQ(CmdSysPostModeState(), 1);
    // Not at root: refused.
    ASSERT_EQ(CmdSysBlockBegin("b", 0), ZTe_OK);
    EXPECT_EQ(CmdSysPostModeBegin("t.post", 0, nullptr, nullptr, nullptr), ZTe_FAILED);
    CmdSysBlockEnd();
}

} // namespace
