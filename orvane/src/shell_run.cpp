// shell_run.cpp -- the application run interface and the headless loop:
// the start line, the start-up commands, the standard-input loop, the
// command executor with its answer lines, "app.quit" and the end.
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
#include <vantor/sel.h>

#include <tressel/seltools.h>

#include "shell_internal.h"

namespace {

int g_quit = 0;
int g_running = 0;
int g_outputFailed = 0;
// The debug switch "consoleToDebugLog", read when the run starts: every
// printed and executed line is copied to the debug output too.
int g_consoleToDebug = 0;

// Flags of the shell's own executions (no dialogs, no reports).
constexpr int32_t kExecFlags = 0x109;

// --- Output ---

void Flush()
{
    if (fflush(stdout) != 0 || ferror(stdout))
        g_outputFailed = 1;
}

void ConsoleDebugCopy(const char* text)
{
    if (g_consoleToDebug)
        DBprintf("[console output]:    %s\n", text);
}

// One answer line: the text and a line feed on standard output.
void OutputLine(const char* text)
{
    fputs(text, stdout);
    fputc('\n', stdout);
    Flush();
    ConsoleDebugCopy(text);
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

// Runs a script command: its answer as a command's, without a query.
void RunScript(void* script)
{
    const ZTresult code = CmdSysExecute(script, kExecFlags);
    if (ZT_FAILED(code))
        ErrorLine(code);
    else
        OutputLine("+ ok");
}

void ExecuteLine(char* text)
{
    size_t length = strlen(text);
    if (length && text[length - 1] == '\n')
        text[--length] = 0;
    if (length && text[length - 1] == '\r')
        text[--length] = 0;
    DBLprintf(3, "[cmd: %s]", text);
    if (g_consoleToDebug)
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
        if (g_consoleToDebug)
            DBprintf("[execute startup command via -cmd:] %s\n", cmd);
        CmdSysExecuteArgString(kExecFlags, 0, cmd);
    }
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
        const char* prompt = ShellGetSettings()->prompt;
        fputs(prompt ? prompt : "> ", stdout);
        Flush();
    }
}

// The debug switch "pauseOnStart": waits for a key before the loop.
void PauseOnStart()
{
    if (!DBtest("pauseOnStart"))
        return;
    fputs("--- Press enter to continue running tulo_cl ---", stdout);
    Flush();
    (void)fgetc(stdin);
}

void HeadlessLoop()
{
    PauseOnStart();
    char line[2048];
    while (g_running && !g_quit && !g_outputFailed) {
        ShellTopOfCycle();
        ConfigValidate();
        const char* prompt = ShellGetSettings()->prompt;
        fputs(prompt ? prompt : "> ", stdout);
        Flush();
        if (g_outputFailed || !ReadLine(line, sizeof line))
            break;
        ExecuteLine(line);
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
    g_consoleToDebug = DBtest("consoleToDebugLog");
    CmdSysExecuteNamedArgList(0, "scene.new", kExecFlags, static_cast<const char*>(nullptr));
    if (const char* type = SelTypeLookupName(SelInitialType()))
        CmdSysExecuteNamedArgList(0, "select.type", kExecFlags, "type", type, static_cast<const char*>(nullptr));
}

ZTresult RunHeadless(void*)
{
    RunPrepare();
    signal(SIGPIPE, SIG_IGN);
    const ShellBinding& bind = ShellBind();
    g_running = 1;
    printf("@start  %s [%d]  Brightforge LLC\n", bind.name, SHELL_BUILD);
    Flush();
    StartupCommands();
    HeadlessLoop();
    OutputLine("@exit");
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
    ExecuteLine(line);
}

void ShellDefineQuit()
{
    CmdDefine("app.quit", QuitExecute);
    CmdDefineFlags(0, nullptr);
}
