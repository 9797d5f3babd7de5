// shell_internal.h -- state the shell's sources share: the client binding
// and the application record.
#pragma once

#include <stdint.h>

#include <ztsdk.h>

struct ShellBinding
{
    IZtApplicationClient* client; // the client's interface, borrowed
    void* clientObject;
    uint32_t flags;
    int32_t headless;
    int32_t version;
    const char* name;
    int32_t filtered;
    int32_t started; // the global object exists
};

ShellBinding& ShellBind();
// Adds the application run interface to the type "global" (once per life
// of the object model); 0 when it cannot.
int ShellAddRunInterface();
// Defines the command "app.quit" (end of start-up).
void ShellDefineQuit();

// --- Output, the telnet port and the command pipe (shell_telnet.cpp) ---

// The shell's one way to print a line: to the connected client while the
// echo flag is set (unless source names the log subsystem "telnet"), then
// the text and a line feed on standard output, flushed.
void ShellOutputLine(const char* text, const char* source);
// A line with the echo flag set for it ("@exit").
void ShellOutputToClient(const char* text);
// The prompt, with the echo flag set for it: to the client, and on
// standard output without a line feed.
void ShellPrompt();
// A client's line shown on standard output.
void ShellEchoLine(const char* text);
// 1 once a write to standard output failed.
int ShellOutputFailed();
// The debug switch "consoleToDebugLog" as the run read it.
int ShellConsoleToDebugLog();
// Attaches the handler of the port "telnet", installs the log print hook
// and creates the command port (the run method's preparation).
void ShellTelnetHook();
// Opens the port or the pipe the command line asked for; prints its
// started text on success, nothing on failure.
void ShellTelnetListen();
// 1 when a port or a pipe is served (the loop waits for events, not stdin).
int ShellTelnetServes();
// Stops listening on the port (the end of the serving loop).
void ShellTelnetCloseListener();
// After "@exit": waits, bounded, until the client has its replies or has
// gone, then closes the pipe.
void ShellTelnetEnd();
// Executes one line (shell_run.cpp); with echo, the line came from a client.
void ShellRunLine(char* text, int echo);
