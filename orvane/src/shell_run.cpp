// shell_run.cpp -- the application run interface and the headless loop:
// the start line, the start-up commands, the standard-input loop or the
// loop that serves a telnet port or command pipe, the command executor with
// its answer lines, "app.quit" and the end.
//
// Sections: Output, Executor, Loop, Run interface.
#include <orvane/shell.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/ord.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2query.h>
#include <vantor/cmds2start.h>
#include <vantor/cmdsi.h>
#include <vantor/imsg.h>
#include <vantor/opalnt.h>

#include <tressel/telnet.h>

#include "shell_internal.h"

namespace {

int g_quit = 0;
int g_running = 0;

// Flags of the shell's own executions (no dialogs, no reports).
constexpr int32_t kExecFlags = 0x109;

// --- Output ---

// One answer line (to a client too while one of its lines runs).
void OutputLine(const char* text)
{
    ShellOutputLine(text, nullptr);
}

void ErrorLine(ZTresult code)
{
    const char* message = ZtResultMsg(code);
    char line[600];
    snprintf(line, sizeof line, "- error %x: %s", static_cast<unsigned>(code), message ? message : "");
    OutputLine(line);
}

// --- Executor ---

void PrintValues(void* values)
{
    int32_t count = QueryValCount(values);
    if (count <= 0) {
        OutputLine("#(no values)");
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        char text[512];
        char line[520];
        if (QueryValGetString(values, i, text, sizeof text))
            snprintf(line, sizeof line, ": %s", text);
        else
            snprintf(line, sizeof line, ": #(error retrieving value)");
        OutputLine(line);
    }
    OutputLine("+ ok");
}

void RunCommand(void* command, const char* text)
{
    void* values = nullptr;
    int32_t index = -1;
    ZTresult code = CmdSysQueryArgString(command, kExecFlags, text, &values, &index, 1);
    if (code == ZTe_CMD_NO_QUERY_MARKED) {
        if (const char* blank = strchr(text, ' ')) {
            code = CmdSysParseArgString(command, kExecFlags, blank + 1);
            if (ZT_FAILED(code)) {
                ErrorLine(code);
                return;
            }
        }
        code = CmdSysExecute(command, kExecFlags);
        if (ZT_FAILED(code))
            ErrorLine(code);
        else
            OutputLine("+ ok");
        return;
    }
    if (ZT_FAILED(code)) {
        if (values)
            XObjectRelease(values);
        ErrorLine(code);
        return;
    }
    PrintValues(values);
    if (values)
        XObjectRelease(values);
}

} // namespace

void ShellExecuteLine(char* text, int echo)
{
    size_t length = strlen(text);
    if (echo) {
        ShellEchoLine(text); // a client's line shown on the console
    } else if (length && text[length - 1] == '\n') {
        text[--length] = 0;
    }
    if (length && text[length - 1] == '\r')
        text[--length] = 0;
    DBLprintf(3, "[cmd: %s]", text);
    if (ShellConsoleToDebugLog())
        DBprintf("[execute command]    %s\n", text);
    if (text[0] == '#') {
        OutputLine(text);
        return;
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    CkptBoundary([&] {
        void* command = *text ? CmdSysSpawn(0, text) : nullptr;
        if (!command) {
            OutputLine("- error: unknown command");
            return;
        }
        RunCommand(command, text);
        XObjectRelease(command);
    });
}

namespace {

// --- Loop ---

void StartupCommands()
{
    UndoSysClear();
    const OrdArray* documents = CLineDataArguments();
    for (uint32_t i = 0; documents && i < documents->count; ++i)
        CmdSysExecuteNamedArgList(0, "app.load", kExecFlags, "filename", OrdAt<const char>(documents, i),
                                  static_cast<const char*>(nullptr));
    CmdSysExecuteUserStartupCommands();
    if (const char* cmd = ShellGetSettings()->cmd) {
        if (ShellConsoleToDebugLog())
            DBprintf("[execute startup command via -cmd:] %s\n", cmd);
        CmdSysExecuteArgString(kExecFlags, 0, cmd);
    }
    ShellTelnetListen();
}

// Reads one line of at most 2047 characters. A longer line is answered
// once as too long and skipped up to its line feed. 0 at the end of input.
int ReadLine(char* buffer, size_t size)
{
    for (;;) {
        if (!fgets(buffer, static_cast<int>(size), stdin))
            return 0;
        size_t length = strlen(buffer);
        if (length + 1 < size || buffer[length - 1] == '\n')
            return 1;
        int c;
        while ((c = fgetc(stdin)) != EOF && c != '\n') {
        }
        ErrorLine(ZTe_OUTOFBOUNDS);
        if (c == EOF)
            return 0;
        ShellPrompt();
    }
}

void TopOfCycle()
{
    CkptRebalance(nullptr);
}

void HeadlessLoop()
{
    if (ShellTelnetServes()) {
        // The client's lines arrive as events of the command port; the
        // standard input is left unread.
        while (g_running && !g_quit) {
            TopOfCycle();
            ConfigValidate();
            WManGetInput(nullptr, 1);
        }
        ShellTelnetCloseListener();
        return;
    }
    char line[2048];
    while (g_running && !g_quit && !ShellOutputFailed()) {
        TopOfCycle();
        ConfigValidate();
        ShellPrompt();
        if (ShellOutputFailed() || !ReadLine(line, sizeof line))
            break;
        ShellExecuteLine(line, 0);
    }
}

[[noreturn]] void ShutDown()
{
    UndoSuspendBegin();
    if (!DBtest("noconfig"))
        ConfigSave();
    fflush(stdout);
    fflush(stderr);
    _exit(0);
}

void QuitExecute(void*, int32_t)
{
    g_quit = 1;
}

// --- Run interface ---

ZTresult RunNotImpl(void*)
{
    return ZTe_NOTIMPL;
}

ZTresult RunHeadless(void*)
{
    signal(SIGPIPE, SIG_IGN);
    const ShellBinding& bind = ShellBind();
    ShellTelnetHook();
    g_running = 1;
    char start[300];
    snprintf(start, sizeof start, "@start  %s [%d]  Brightforge LLC", bind.name, SHELL_BUILD);
    OutputLine(start);
    StartupCommands();
    TelnetHeadlessMainLoopHasStarted();
    HeadlessLoop();
    ShellOutputToClient("@exit");
    ShellTelnetEnd();
    ShutDown();
}

ZTresult RunQuery(void* self, const ZtGUID* guid, void** out);
int32_t RunAddRef(void*)
{
    return 1;
}
int32_t RunRelease(void*)
{
    return 1;
}

const IZtApplicationRunTable kRunTable = {RunQuery, RunAddRef, RunRelease, RunNotImpl, RunHeadless};
IZtApplicationRun g_run = {&kRunTable, nullptr};

ZTresult RunQuery(void* self, const ZtGUID* guid, void** out)
{
    ZtGUID run;
    if (!guid || !GUIDDecode(&run, ZT_GUID_APPLICATIONRUN) || GUIDCompare(guid, &run) != 0) {
        *out = nullptr;
        return ZTe_NOINTERFACE;
    }
    *out = self;
    return ZTe_OK;
}

} // namespace

void* ShellGlobalObject()
{
    return &g_run;
}

void ShellDefineQuit()
{
    CmdDefine("app.quit", QuitExecute);
    CmdDefineFlags(0, nullptr);
}
