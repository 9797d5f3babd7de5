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

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/ord.h>
#include <sollum/texthint.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2query.h>
#include <vantor/cmds2start.h>
#include <vantor/cmdsi.h>
#include <vantor/imsg.h>
#include <vantor/opalnt.h>
#include <vantor/sel.h>

#include <tressel/seltools.h>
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

// The text of a queried value: an integer of an argument with text hints
// by its hint name, any other value by its text form. Null when the value
// cannot be read.
const char* ValueText(void* values, int32_t i, const TextHint* hints, char* text, size_t size)
{
    if (hints) {
        ZTresult status = ZTe_OK;
        char hint[TEXTHINT_BUFSIZE];
        const char* name = TextHintEncode2(QueryValGetInt(values, i, 0), hints, hint, &status);
        if (status == ZTe_OK && name) {
            snprintf(text, size, "%s", name);
            return text;
        }
    }
    return QueryValGetString(values, i, text, static_cast<int32_t>(size));
}

void PrintValues(void* command, int32_t index, void* values)
{
    int32_t count = QueryValCount(values);
    if (count <= 0) {
        OutputLine("#(no values)");
        return;
    }
    const TextHint* hints = AttribType(command, index) == 1 ? AttribHints(command, index) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        char text[512];
        char line[520];
        if (ValueText(values, i, hints, text, sizeof text))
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
    PrintValues(command, index, values);
    if (values)
        XObjectRelease(values);
}

} // namespace

// Runs a script command: its answer as a command's, without a query.
static void RunScript(void* script)
{
    const ZTresult code = CmdSysExecute(script, kExecFlags);
    if (ZT_FAILED(code))
        ErrorLine(code);
    else
        OutputLine("+ ok");
}

void ShellRunLine(char* text, int echo)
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
        const bool script = *text && ZT_SUCCEEDED(CmdSysIsImplicitScript(text));
        void* command = !*text ? nullptr : script ? CmdSysSpawnImplicitScript(text) : CmdSysSpawn(0, text);
        if (!command) {
            OutputLine("- error: unknown command");
            return;
        }
        if (script)
            RunScript(command);
        else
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

// The debug switch "pauseOnStart": waits for a key before the loop.
void PauseOnStart()
{
    if (!DBtest("pauseOnStart"))
        return;
    fputs("--- Press enter to continue running tulo_cl ---", stdout);
    fflush(stdout);
    (void)fgetc(stdin);
}

void HeadlessLoop()
{
    if (ShellTelnetServes()) {
        // The client's lines arrive as events of the command port; the
        // standard input is left unread.
        while (g_running && !g_quit) {
            ShellTopOfCycle();
            ConfigValidate();
            WManGetInput(nullptr, 1);
        }
        ShellTelnetCloseListener();
        return;
    }
    PauseOnStart();
    char line[2048];
    while (g_running && !g_quit && !ShellOutputFailed()) {
        ShellTopOfCycle();
        ConfigValidate();
        ShellPrompt();
        if (ShellOutputFailed() || !ReadLine(line, sizeof line))
            break;
        ShellRunLine(line, 0);
    }
}

[[noreturn]] void ShutDown()
{
    UndoSuspendBegin();
    if (!DBtest("noconfig"))
        ConfigSave();
    // No session file is kept headless (autosave is not started).
    HostFastShutdown();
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

// Before either mode: the switches of the run, an empty scene and the
// start-up selection type (failures unseen).
void RunPrepare()
{
    CmdSysExecuteNamedArgList(0, "scene.new", kExecFlags, static_cast<const char*>(nullptr));
    if (const char* type = SelTypeLookupName(SelInitialType()))
        CmdSysExecuteNamedArgList(0, "select.type", kExecFlags, "type", type, static_cast<const char*>(nullptr));
}

ZTresult RunHeadless(void*)
{
    RunPrepare();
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

// Slots 0 to 2 are the object model's, written when the table is added.
IZtApplicationRunTable g_runTable = {nullptr, nullptr, nullptr, RunNotImpl, RunHeadless};

} // namespace

int ShellAddRunInterface()
{
    ZtGUID value;
    GUIDDecode(&value, ZT_GUID_APPLICATIONRUN);
    const char* known = GUIDGetName(&value);
    if (known && strcmp(known, "applicationrun") == 0)
        return 1; // added once per life of the object model
    const ZtGUID* guid = GUIDSetAlias("applicationrun", ZT_GUID_APPLICATIONRUN);
    return guid && XCOMAddInterface("global", guid, &g_runTable);
}

void ShellExecuteLine(const char* text)
{
    char line[2048];
    snprintf(line, sizeof line, "%s", text ? text : "");
    ShellRunLine(line, 0);
}

void ShellDefineQuit()
{
    CmdDefine("app.quit", QuitExecute);
    CmdDefineFlags(0, nullptr);
}
