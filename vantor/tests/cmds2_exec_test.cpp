// Executing commands: flags and their resolution, the events on
// "cmdsysglobal", admission (prototypes, missing arguments, sub-command
// rules, reports shown once per chain), undo round commands, the exec
// stack's limit and readers.
#include "cmds2_exec_test_util.h"

#include <string.h>

#include <vantor/awin.h>
#include <vantor/sel.h>

#include <sollum/ckpt.h>

namespace {

using exectest::DebugLines;
using exectest::Events;
using exectest::g_flags;
using exectest::g_runs;
using exectest::g_value;
using Exec = exectest::Fixture;
using cmdtest::Held;

TEST_F(Exec, FlagsResolveAgainstTheRunningCommand)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    DebugLines lines;
    DebugCapture capture;
    // -1 with nothing running is the root default.
    Held flags(CmdSysSpawn(0, "t.flags"));
    EXPECT_EQ(CmdSysExecute(flags, CMDEXEC_DEFAULT), ZTe_OK);
    EXPECT_EQ(g_flags, 0x8109);
    // A running command with 0x8905: its sub-command gets 0x8105.
    EXPECT_EQ(Run("t.run t.flags", 0x8905), ZTe_OK);
    EXPECT_EQ(g_flags, 0x8105);
    EXPECT_EQ(capture.str().find("didn't use its executed 'flags'"), std::string::npos);
    // Explicit flags without RESOLVED from a running command: the line, and
    // the flags are used as given.
    EXPECT_EQ(Run("t.run t.flags flags:257"), ZTe_OK);
    EXPECT_EQ(g_flags, 0x8101);
    EXPECT_NE(capture.str().find("Command \"t.run\" didn't use its executed 'flags' when calling the "
                                 "sub-command \"t.flags\"."),
              std::string::npos);
    capture.clear();
    EXPECT_EQ(Run("t.run t.flags flags:33025"), ZTe_OK); // 0x8101
    EXPECT_EQ(capture.str().find("didn't use"), std::string::npos);

    // Only a block on top: the named list resolves as at the root, a line
    // from the block's entry.
    ASSERT_EQ(CmdSysBlockBegin("b", 0), ZTe_OK);
    EXPECT_EQ(CmdSysExecuteNamedArgList(0, "t.flags", CMDEXEC_DEFAULT, nullptr), ZTe_OK);
    EXPECT_EQ(g_flags, 0x8109);
    EXPECT_EQ(Run("t.flags"), ZTe_OK);
    EXPECT_EQ(g_flags, 0x8100);
    EXPECT_EQ(CmdSysBlockEnd(), ZTe_OK);
}

TEST_F(Exec, FlagsAsPrefixText)
{
    const int32_t P = ZTfCMDEXEC_PREFIXED;
    const struct
    {
        int32_t flags;
        const char* text;
    } cases[] = {
        {0x8109, ""},
        {0x8109 | ZTfCMDEXEC_ARGDIALOG, "?"},
        {P | 0x8008, "!"},
        {P | 0x8008 | ZTfCMDEXEC_SILENT_DEEP | ZTfCMDEXEC_NODIALOGS_DEEP, "!!"},
        {P | 0x8109, "+"},
        {P | ZTfCMDEXEC_REPORT_DEEP | ZTfCMDEXEC_DIALOGS_DEEP | ZTfCMDEXEC_RESOLVED, "!++"},
    };
    for (const auto& c : cases) {
        char text[16] = "junk";
        EXPECT_EQ(CmdSysExecFlagsAsPrefixString(c.flags, text), 0);
        EXPECT_STREQ(text, c.text) << std::hex << c.flags;
    }
}

TEST_F(Exec, EventsOfRootSubQuietAndSandboxedCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct
    {
        const char* line;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"t.undoable", {0x30001, 0x30002, 4}},
        {"t.undoable fail:1", {0x30001, 0x30003, 4}},
        {"t.ui", {0x30001, 0x30002, 0}},
        {"t.quiet", {0x20001, 0x20002, 0}},
        {"t.special", {0x30001, 0x30002, 0}},
        // A UI command that ran an undoable one counts as a model change.
        {"t.run t.undoable", {0x30001, 0x40001, 0x40002, 4, 0x30002, 4}},
        // A quiet command under a non-quiet one counts as non-quiet.
        {"t.run t.quiet", {0x30001, 0x40001, 0x40002, 0, 0x30002, 0}},
    };
    for (const auto& c : cases) {
        Events events;
        Run(c.line, 0);
        EXPECT_EQ(events.codes, c.codes) << c.line;
    }

    // Inside a sandbox every event carries 0x10000000.
    ASSERT_EQ(CmdSysSandboxBegin(1), ZTe_OK);
    {
        Events events;
        EXPECT_EQ(Run("t.ui", 0), ZTe_OK);
        const std::vector<uint32_t> expect = {0x10030001, 0x10030002, 0x10000000};
        EXPECT_EQ(events.codes, expect);
    }
    EXPECT_EQ(CmdSysSandboxEnd(), ZTe_OK);

    // A prototype fails and sends nothing.
    Events events;
    Held proto(CmdSysProto(0, "t.undoable"));
    ASSERT_NE(proto.object, nullptr);
    EXPECT_EQ(CmdSysExecute(proto, CMDEXEC_DEFAULT), ZTe_CMD_INVALID_ON_PROTO);
    EXPECT_TRUE(events.codes.empty());
    EXPECT_EQ(g_runs, 3);
}

TEST_F(Exec, AdmissionOfMissingArgumentsAndSubCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Headless no dialog can open: a missing argument fails the command.
    EXPECT_EQ(Run("t.required"), ZTe_CMD_MISSING_ARGS);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->key, "MissingReqArg");
    EXPECT_STREQ(CompStandardAt(0)->text, "The argument name must be set");
    EXPECT_EQ(Run("t.required x"), ZTe_OK);
    // With the argument dialog asked for and nothing missing, it runs.
    EXPECT_EQ(Run("?t.required x"), ZTe_OK);

    // Flag 0x1000, every argument optional and none set: argument 0.
    CompStandardReset();
    EXPECT_EQ(Run("t.optional"), ZTe_CMD_MISSING_ARGS);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->text, "The argument a must be set");
    EXPECT_EQ(Run("t.optional 3"), ZTe_OK);
    // Without REPORT_SPAWN nothing is shown.
    CompStandardReset();
    EXPECT_EQ(Run("t.optional", 0x100), ZTe_CMD_MISSING_ARGS);
    EXPECT_EQ(CompStandardCount(), 0);

    // An UNDOSPECIAL command fired as a sub-command.
    DebugLines lines;
    DebugCapture capture;
    Events events;
    EXPECT_EQ(Run("t.run t.special propagate:1", 0), ZTe_FAILED);
    EXPECT_NE(capture.str().find("Command Execute:  UNDOSPECIAL commands cannot be fired as sub-commands.\n"),
              std::string::npos);
    const std::vector<uint32_t> expect = {0x30001, 0x30003, 0};
    EXPECT_EQ(events.codes, expect); // the sub-command never started
}

TEST_F(Exec, AFailureIsShownOncePerChain)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CompStandardReset();
    EXPECT_EQ(Run("t.run t.fail propagate:1"), ZTe_FAILED);
    int32_t messages = 0;
    for (int32_t i = 0; i < CompStandardCount(); ++i)
        messages += CompStandardAt(i)->kind == COMPREQ_MESSAGE ? 1 : 0;
    EXPECT_EQ(messages, 1);
    // The caller alone: shown.
    CompStandardReset();
    EXPECT_EQ(Run("t.fail"), ZTe_FAILED);
    EXPECT_EQ(CompStandardCount(), 1);
    // Silent below: nothing shown, the failure event still sent.
    CompStandardReset();
    Events events;
    EXPECT_EQ(Run("t.run t.fail flags:32772", ZTfCMDEXEC_SILENT_DEEP), ZTe_OK);
    EXPECT_EQ(CompStandardCount(), 0);
    EXPECT_EQ(events.codes[2], 0x40003u);
}

TEST_F(Exec, UndoRoundCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    UndoSysClear();
    // One undoable command, one step; undo and redo reverse and restore it.
    EXPECT_EQ(Run("t.undoable 5"), ZTe_OK);
    EXPECT_EQ(g_value, 5);
    EXPECT_EQ(UndoNumUndo(), 1);
    EXPECT_EQ(Run("app.undo"), ZTe_OK);
    EXPECT_EQ(g_value, 0);
    EXPECT_EQ(Run("app.redo"), ZTe_OK);
    EXPECT_EQ(g_value, 5);

    // A failing undoable command has its change reverted and leaves no step.
    EXPECT_EQ(Run("t.undoable 9 fail:1"), ZTe_FAILED);
    EXPECT_EQ(g_value, 5);
    EXPECT_EQ(UndoNumUndo(), 1);

    // A UI command that records undo actions: no step, the assertion line.
    {
        cmdtest::ErrorLines errors;
        DebugCapture capture;
        EXPECT_EQ(Run("t.ui"), ZTe_OK);
        EXPECT_EQ(UndoNumUndo(), 1);
        EXPECT_NE(capture.str().find("UI command performing undo actions: t.ui"), std::string::npos);
    }

    // A model command that cannot be undone, at root: the question, undo
    // suspended while it runs, the history cleared, the suspension ended.
    CompStandardReset();
    EXPECT_EQ(Run("t.model"), ZTe_OK);
    EXPECT_EQ(exectest::g_suspendedWhileRunning, 1);
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(UndoSysState() & UNDO_SUSPENDED, 0);
    ASSERT_GE(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->title, "@command.system@NonUndoableTitle@");
    EXPECT_STREQ(CompStandardAt(0)->key, "NonUndoableBody");
    // Declined: nothing runs.
    CompSetStandardAnswer(ZT_RESULT(0x85000047));
    g_runs = 0;
    EXPECT_EQ(Run("t.model"), ZTe_ABORT);
    EXPECT_EQ(g_runs, 0);
    CompSetStandardAnswer(ZTeMSGDIALOG_INVALID);
    // As a sub-command it asks nothing.
    CompStandardReset();
    EXPECT_EQ(Run("t.run t.model", 0), ZTe_OK);
    EXPECT_EQ(CompStandardCount(), 0);
    EXPECT_EQ(UndoSysState() & UNDO_SUSPENDED, 0);
}

TEST_F(Exec, TheStackHoldsThirtyTwoEntries)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int i = 0; i < CMD_EXEC_DEPTH - 1; ++i)
        ASSERT_EQ(CmdSysBlockBegin("b", 0), ZTe_OK) << i;
    EXPECT_EQ(CmdSysCurrentExecDepth(), CMD_EXEC_DEPTH - 2);
    // The 32nd entry is a command that fires one more: refused.
    cmdtest::ErrorLines errors;
    EXPECT_EQ(Run("t.run t.flags propagate:1", 0), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(CmdSysBlockBegin("b", 0), ZTe_OK);
    EXPECT_EQ(CmdSysBlockBegin("b", 0), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(CmdSysCurrentExecDepth(), CMD_EXEC_DEPTH - 1);
    while (CmdSysCurrentExecDepth() >= 0)
        ASSERT_EQ(CmdSysBlockEnd(), ZTe_OK);
    EXPECT_EQ(Run("t.flags"), ZTe_OK);
}

// Reads the stack from inside a running command.
int32_t g_seenDepth = -2;
int32_t g_seenTypes[3];
std::string g_seenNames;

void ReadStack(void*, int32_t)
{
    g_seenDepth = CmdSysCurrentExecDepth();
    for (int32_t i = 0; i < 3; ++i)
        g_seenTypes[i] = CmdSysExecEntryType(i - 1 + (i == 2 ? 1 : 0));
    char text[256];
    const char* line = CmdSysExecEntryAsArgString(1, text, sizeof text);
    g_seenNames = std::string(CmdSysExecEntryName(0)) + "," + CmdSysExecEntryName(1) + ","
        + CmdSysExecEntryUserName(1) + "," + (line ? line : "null") + ","
        + (CmdSysExecEntryAsArgString(0, text, sizeof text) ? "text" : "null");
}

TEST_F(Exec, StackReadersAndInteraction)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdDefine("t.stack", ReadStack);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    EXPECT_EQ(CmdSysCurrentExecDepth(), -1);
    EXPECT_EQ(CmdSysExecEntryType(-1), 0);
    EXPECT_EQ(CmdSysExecEntryType(0), 0);
    ASSERT_EQ(CmdSysBlockBegin("Outer", 0), ZTe_OK);
    EXPECT_EQ(Run("t.stack"), ZTe_OK);
    EXPECT_EQ(g_seenDepth, 1);
    EXPECT_EQ(g_seenTypes[0], 0); // depth -1
    EXPECT_EQ(g_seenTypes[1], 2); // the block
    EXPECT_EQ(g_seenTypes[2], 0); // depth 2, above the top
    EXPECT_EQ(g_seenNames, "Outer,t.stack,t.stack,t.stack,null");
    EXPECT_EQ(CmdSysExecStackCommand(0), nullptr);
    CmdSysBlockEnd();

    // Headless, never; windowed, by the top entry's flags.
    EXPECT_EQ(CmdSysIsGlobalInteractionOK(), 0);
    WManSetHeadless(0);
    EXPECT_EQ(CmdSysIsGlobalInteractionOK(), 1);
    ASSERT_EQ(CmdSysBlockBegin("Outer", 0), ZTe_OK);
    EXPECT_EQ(CmdSysIsGlobalInteractionOK(), 1); // a block's entry allows dialogs
    CmdSysBlockEnd();
}

void LegacyError(void* command, int32_t)
{
    CmdSysSetExecError(command, ZTe_FAILED, "first", nullptr);
}

TEST_F(Exec, LegacyErrorsAndCopies)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdDefine("t.legacy", LegacyError);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    DebugLines lines;
    DebugCapture capture;
    CompStandardReset();
    EXPECT_EQ(Run("t.legacy"), ZTe_FAILED);
    EXPECT_NE(capture.str().find("   ---  first\n   ---  (null)\n"), std::string::npos);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->table, "command.legacy");

    Held echo(Spawn("test.echo hello volume:loud"));
    Held copy(CmdSysSpawnFromCommand(echo));
    ASSERT_NE(copy.object, nullptr);
    EXPECT_EQ(CommandArgGetInt(copy, nullptr, 1, 0), 2);
    EXPECT_EQ(CmdSysSpawnFromCommand(nullptr), nullptr);
    EXPECT_EQ(CmdSysGroupSelCmds(), 1);
}

void LeaveBatchOpen(void*, int32_t)
{
    SelStartBatch();
}

TEST_F(Exec, SelectionBatchLeftOpenIsReported)
{
    Start();
    ASSERT_EQ(SelectionStartup(), 1);
    CmdDefine("t.openbatch", LeaveBatchOpen);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    DebugLines lines;
    DebugCapture capture;
    EXPECT_EQ(Run("t.openbatch"), ZTe_OK);
    EXPECT_NE(capture.str().find("ERROR:  Batch selection left active."), std::string::npos) << capture.str();
    // The main loop closes it.
    while (SelTestBatch() > 0)
        SelAbortBatch();
    capture.clear();
    EXPECT_EQ(Run("test.echo hello"), ZTe_OK);
    EXPECT_EQ(capture.str().find("Batch selection left active"), std::string::npos);
    SelectionShutdown();
}

TEST_F(Exec, UnknownCommandsAreReportedWithSpawnReports)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Run("no.such.command 1"), ZTe_CMD_UNKNOWN_COMMAND);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->title, "@chist.view@UnknownCommand@");
    CompStandardReset();
    EXPECT_EQ(Run("no.such.command", 0), ZTe_CMD_UNKNOWN_COMMAND);
    EXPECT_EQ(CompStandardCount(), 0);
    // By position, and a picker asked for by a plain query mark.
    EXPECT_EQ(CmdSysExecuteArgList(0, "t.undoable", 0, 7, 0), ZTe_OK);
    EXPECT_EQ(g_value, 7);
    EXPECT_EQ(Run("test.echo hi volume:?", 0), ZTe_CMD_REQUIRES_USER_INTERACTION);
}

} // namespace

namespace {

void RaiseOnStart(void*, void*, uint32_t code, void*)
{
    if (code == 0x30001)
        CkptRecover(ZTe_OUTOFMEMORY);
}

TEST_F(Exec, AFailureRaisedWhileStartingDropsTheEntry)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    GlobalPortAttach("cmdsysglobal", &g_value, RaiseOnStart);
    const ZTresult code = Run("t.undoable 3", 0);
    GlobalPortDetach("cmdsysglobal", &g_value);
    EXPECT_TRUE(ZT_FAILED(code));
    EXPECT_EQ(CmdSysCurrentExecDepth(), -1);
    EXPECT_EQ(Run("t.undoable 4", 0), ZTe_OK);
    EXPECT_EQ(g_value, 4);
}

} // namespace
