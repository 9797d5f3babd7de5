// shell_telnet.cpp -- the shell's side of the telnet port and the command
// pipe: the output line that every printed line goes through (standard
// output, and the connected client while the echo flag is set), the log
// print hook, the handler of the port "telnet", the asynchronous command
// port whose listener runs one client line per delivery, the listen asked
// for on the command line, and the bounded wait at exit for the client's
// replies.
//
// Everything runs on the main thread but the output line, which the log
// print hook may call from any thread that logs.
//
// Sections: Output, Events and the line runner, Start and end.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/log.h>
#include <sollum/port.h>

#include <vantor/awin.h>
#include <vantor/cmds2exec.h>
#include <vantor/imsg.h>

#include <tressel/telnet.h>

#include <orvane/shell.h>

#include "shell_internal.h"

namespace {

std::atomic<int> g_connected{0};    // a client or pipe host is connected
std::atomic<int> g_echo{0};         // printed lines also go to the client
std::atomic<int> g_outputFailed{0}; // a write to standard output failed
int g_consoleToDebug = 0;           // "consoleToDebugLog" at the start of the run
Port* g_commandPort = nullptr;
int g_commandKey = 0; // the command port's owner key

constexpr int32_t kExecFlags = 0x109;
// How long the end waits for the client's replies to leave.
constexpr long kDrainMilliseconds = 3000;

// --- Output ---

void Flush()
{
    if (fflush(stdout) != 0 || ferror(stdout))
        g_outputFailed.store(1);
}

// Writes text (and a line feed when asked) on standard output, whole.
void WriteStdout(const char* text, bool lineFeed)
{
    flockfile(stdout);
    fputs(text, stdout);
    if (lineFeed)
        fputc('\n', stdout);
    Flush();
    funlockfile(stdout);
}

// To the client while it is connected and the echo flag is set (or the line
// sets it for itself).
void SendToClient(const char* text, const char* source, bool echo)
{
    if (!g_connected.load() || !(echo || g_echo.load()))
        return;
    // The port's own log never goes back to its client: every line it sent
    // would be logged and sent again.
    if (source && strcmp(source, "telnet") == 0)
        return;
    TelnetSendLine(text);
}

void Output(const char* text, const char* source, bool lineFeed, bool echo)
{
    if (!text)
        text = "";
    SendToClient(text, source, echo);
    WriteStdout(text, lineFeed);
    if (g_consoleToDebug)
        DBprintf("[console output]:    %s\n", text);
}

// The log's lines: their subsystem's name is the source.
void PrintHook(const char* line, const char* label)
{
    char text[4096];
    snprintf(text, sizeof text, "%s", line ? line : "");
    size_t length = strlen(text);
    while (length && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        text[--length] = 0;
    ShellOutputLine(text, label);
}

// --- Events and the line runner ---

char YesNo(uint32_t flag)
{
    return flag ? 'Y' : 'N';
}

void RunClientLine(void*);

void LineRunner(void*, void*, uint32_t, void*)
{
    RunClientLine(nullptr);
}

void NoCleanup(void*) {}

// Runs the oldest line a client sent, then asks for another delivery: one
// line per delivery, and only while the user is idle.
void RunClientLine(void*)
{
    if (!WManIsUserIdle(0)) {
        WManDoWhenUserIsIdle(0, RunClientLine, NoCleanup, nullptr, 0);
        return;
    }
    if (g_echo.load())
        return; // a client line runs
    char* line = TelnetGetCommand();
    if (!line)
        return;
    char text[4096];
    snprintf(text, sizeof text, "%s", line);
    StringFree(line);
    g_echo.store(1);
    ShellRunLine(text, 1);
    ShellPrompt();
    g_echo.store(0);
    if (g_commandPort)
        PortNotify(g_commandPort, &g_commandKey, 1, nullptr);
}

void TelnetEvent(void*, void*, uint32_t code, void* data)
{
    const uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
    switch (code) {
    case TELNETEV_LISTENING: // (raw << 16) | port, or the pipe bit
        if (g_consoleToDebug)
            DBprintf("[telnet server now listening on port %d, raw: %c pipe: %c]\n", int(word & 0xFFFF),
                     YesNo(word & 0x10000), YesNo(word & TELNET_PIPE_PORT));
        break;
    case TELNETEV_STOPPED:
        if (g_consoleToDebug)
            DBprintf("[telnet server stopped listening]\n");
        break;
    case TELNETEV_CONNECTED: {
        if (g_consoleToDebug)
            DBprintf("[telnet client connected]\n");
        g_connected.store(1);
        ShellPrompt();
        break;
    }
    case TELNETEV_DISCONNECTED: {
        if (g_consoleToDebug) {
            const ShellSettings* s = ShellGetSettings();
            DBprintf("[telnet client disconnected, port %d, raw: %c pipe: %c]\n", int(s->telnetPort), YesNo(uint32_t(s->raw)),
                     YesNo(uint32_t(s->pipe)));
        }
        g_connected.store(0);
        break;
    }
    case TELNETEV_COMMAND:
        DBLprintf(2, "[telnet command ready for execution]\n");
        if (g_commandPort)
            PortNotify(g_commandPort, &g_commandKey, 1, nullptr);
        break;
    default:
        break;
    }
}

void ReleaseNothing(void*, uint32_t) {}

// Prints a message of "network.telnet" with one argument and a line feed.
void PrintStarted(const char* key, const MsgArg& argument)
{
    char text[1024];
    MsgComposeTyped(text, sizeof text, MessageDictLookup("network.telnet", key), &argument, 1);
    ShellOutputLine(text, nullptr);
}

long ElapsedMilliseconds(const timespec& since)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

} // namespace

// --- Output (shared) ---

void ShellOutputLine(const char* text, const char* source)
{
    Output(text, source, true, false);
}

void ShellOutputToClient(const char* text)
{
    Output(text, nullptr, true, true);
}

void ShellPrompt()
{
    const char* prompt = ShellGetSettings()->prompt;
    Output(prompt ? prompt : "> ", nullptr, false, true);
}

void ShellEchoLine(const char* text)
{
    WriteStdout(text, true);
    if (g_consoleToDebug)
        DBprintf("[console output]:    %s\n", text);
}

int ShellOutputFailed()
{
    return g_outputFailed.load();
}

int ShellConsoleToDebugLog()
{
    return g_consoleToDebug;
}

// --- Start and end ---

void ShellTelnetHook()
{
    g_consoleToDebug = DBtest("consoleToDebugLog") ? 1 : 0;
    GlobalPortAttach("telnet", &g_connected, TelnetEvent);
    LogSetPrintLineFunc(PrintHook);
    g_commandPort = PortCreate(nullptr, &g_commandKey, nullptr);
    if (g_commandPort) {
        PortSetAsync(g_commandPort, ReleaseNothing);
        PortAttach(g_commandPort, &g_commandKey, LineRunner);
    }
}

void ShellTelnetListen()
{
    const ShellSettings* s = ShellGetSettings();
    if (s->telnetPort >= 0) {
        const ZTresult code =
            s->telnetBind ? CmdSysExecuteNamedArgList(0, "telnet.listen", kExecFlags, "port", s->telnetPort, "raw",
                                                      s->raw, "bind", s->telnetBind, static_cast<const char*>(nullptr))
                          : CmdSysExecuteNamedArgList(0, "telnet.listen", kExecFlags, "port", s->telnetPort, "raw",
                                                      s->raw, static_cast<const char*>(nullptr));
        if (ZT_FAILED(code))
            return;
        PrintStarted("TelnetListenStartedOnPort", MsgArgInt(s->telnetPort));
    }
    if (s->pipe && s->pipeName[0]) {
        const ZTresult code = CmdSysExecuteNamedArgList(0, "cmdpipe.listen", kExecFlags, "pipe", s->pipeName,
                                                        static_cast<const char*>(nullptr));
        if (ZT_FAILED(code))
            return;
        PrintStarted("PipeListenStartedOnPipe", MsgArgText(s->pipeName));
    }
}

int ShellTelnetServes()
{
    return TelnetListeningOnPort() != -1;
}

void ShellTelnetCloseListener()
{
    if (ShellGetSettings()->telnetPort >= 0)
        CmdSysExecuteNamedArgList(0, "telnet.listen", kExecFlags, "open", 0, static_cast<const char*>(nullptr));
}

void ShellTelnetEnd()
{
    // Until the client has every queued reply, or has gone (bounded).
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (TelnetIsConnected() && TelnetRepliesPending() && ElapsedMilliseconds(start) < kDrainMilliseconds) {
        const timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    // The pipes go last: closing them drops the replies still queued.
    if (ShellGetSettings()->pipe && ShellGetSettings()->pipeName[0])
        CmdSysExecuteNamedArgList(0, "cmdpipe.listen", kExecFlags, "open", 0, static_cast<const char*>(nullptr));
}
