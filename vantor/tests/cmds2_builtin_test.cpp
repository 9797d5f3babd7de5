// The command system's own commands: undo and redo with their limits and
// the grouping of selection commands, suspending undo, fire-again while
// nothing was fired, and the test commands.
#include "cmds2_exec_test_util.h"

namespace {

using exectest::g_value;
using Builtins = exectest::Fixture;
using cmdtest::Held;

void Select(void* command, int32_t)
{
    UndoableSetInt(&exectest::g_live, CommandArgGetInt(command, nullptr, 0, 0));
}

const CmdArgDef kSelectArgs[] = {{"n", "integer", ZTfCMDARG_OPTIONAL, nullptr},
                                 {nullptr, nullptr, 0, nullptr}};

TEST_F(Builtins, UndoAndRedoSteps)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    // Inside another command: disabled.
    CompStandardReset();
    EXPECT_EQ(Run("t.run app.undo propagate:1"), ZTe_FAILED);
    bool invalid = false;
    for (const std::string& key : ShownKeys())
        invalid = invalid || key == "InvalidSubcommand";
    EXPECT_TRUE(invalid);
    // Nothing to undo.
    EXPECT_EQ(Run("app.undo", 0), ZTe_CMD_DISABLED);
    EXPECT_EQ(Run("app.redo", 0), ZTe_CMD_DISABLED);

    // Three steps asked, two available: two undone.
    EXPECT_EQ(Run("t.undoable 1"), ZTe_OK);
    EXPECT_EQ(Run("t.undoable 2"), ZTe_OK);
    EXPECT_EQ(Run("app.undo 3"), ZTe_OK);
    EXPECT_EQ(g_value, 0);
    EXPECT_EQ(UndoNumRedo(), 2);
    EXPECT_EQ(Run("app.redo 5"), ZTe_OK);
    EXPECT_EQ(g_value, 2);
}

TEST_F(Builtins, SelectionCommandsUndoAsAGroup)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    CmdDefine("t.select", Select);
    CmdDefineArgs(kSelectArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO | 0x80, nullptr);
    // An edit, then two selection changes.
    EXPECT_EQ(Run("t.undoable 5"), ZTe_OK);
    EXPECT_EQ(Run("t.select 1"), ZTe_OK);
    EXPECT_EQ(Run("t.select 2"), ZTe_OK);
    // The first undo removes the last selection change only; the second the
    // remaining selection change and the edit.
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(exectest::g_live, 1);
    EXPECT_EQ(g_value, 5);
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(exectest::g_live, 0);
    EXPECT_EQ(g_value, 0);
    EXPECT_EQ(UndoNumUndo(), 0);
    // Not grouped: one step each.
    EXPECT_EQ(Run("app.redo 3"), ZTe_OK);
    CmdSysSetGroupSelCmds(0);
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(g_value, 5);
    CmdSysSetGroupSelCmds(1);
}

TEST_F(Builtins, UndoSuspendFireAgainAndTestCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    EXPECT_EQ(Run("t.undoable 1"), ZTe_OK);
    ASSERT_EQ(UndoNumUndo(), 1);
    CompStandardReset();
    EXPECT_EQ(Run("app.undoSuspend"), ZTe_OK);
    EXPECT_EQ(UndoNumUndo(), 0);
    bool asked = false;
    for (int32_t i = 0; i < CompStandardCount(); ++i)
        asked = asked
            || std::string(CompStandardAt(i)->title ? CompStandardAt(i)->title : "")
                == "@command.system@UndoSuspendTitle@";
    EXPECT_TRUE(asked);
    // Cancelled: aborted.
    CompSetStandardAnswer(ZT_RESULT(0x85000049));
    EXPECT_EQ(Run("app.undoSuspend"), ZTe_ABORT);
    CompSetStandardAnswer(ZTeMSGDIALOG_INVALID);

    EXPECT_EQ(Run("cmds.fireAgain", 0), ZTe_CMD_DISABLED);
    EXPECT_EQ(Run("noop", 0), ZTe_OK);
    EXPECT_EQ(Run("debug.crash", 0), ZTe_OK);

    // The long popup offers 300 entries unless told otherwise.
    Held popup(CmdSysSpawn(0, "debug.longPopup"));
    void* hints = CmdSysUIHintsAllocate(popup, 1);
    ASSERT_NE(hints, nullptr);
    const CmdUIHints* record = CmdUIHintsRecord(hints);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->valueHints, nullptr);
    EXPECT_EQ(static_cast<const IZtValueHintsTable*>(static_cast<ZtEntry*>(record->valueHints)->table)
                  ->Count(record->valueHints),
              300);
    XObjectRelease(hints);

    // The string test answers its fixed texts.
    void* values = nullptr;
    int32_t index = -1;
    Held strings(CmdSysSpawn(0, "debug.stringTest"));
    EXPECT_EQ(CmdSysQueryArgString(strings, 0, "? x", &values, &index, 0), ZTe_OK);
    ASSERT_NE(values, nullptr);
    char text[32];
    EXPECT_STREQ(QueryValGetString(values, 0, text, sizeof text), "First String");
    XObjectRelease(values);

    // The message test sets the legacy failure.
    EXPECT_EQ(Run("debug.msgObj fail", 0), ZTe_FAILED);
    EXPECT_EQ(Run("debug.msgObj info", 0), ZT_RESULT(1));
}

} // namespace
