// shell.h -- the application shell: engine start-up and shut-down over the
// bootstrap table, the application's command line, and the headless run loop.
//
// A host program creates its application client (an object offering the
// IZtApplicationClient interface of <ztapp.h>), starts the engine, asks the
// answer for the application run interface and runs it:
//
//   void* global = orvane_Startup(client, flags); // null on any failure
//   IZtApplicationRun* run = ...;                 // Query(global, ZT_GUID_APPLICATIONRUN)
//   run->table->Run(run);                         // never returns
//
// The run method prints the start line, reads command lines from standard
// input, answers each on standard output ("+ ok", "- error %lx: %s",
// "- error: unknown command", ": value") and ends the process with status 0
// after "@exit". With -telnet:PORT (or raw@PORT, pipe@NAME) it serves a
// telnet client or the command pipe instead of standard input, and the
// answers go to the client too. orvane_Shutdown is for a host whose run
// never started.
//
// Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <vantor/bootstrap.h>

#include <orvane/export.h>

// The build number of the application, printed in its start line.
#define SHELL_BUILD 50200
// The number of entries of the bootstrap table (without its ending record).
#define SHELL_BOOT_ENTRIES 73

ORVANE_EXTERN_C_BEGIN

// Starts the engine for a client object with the boot flags; the global
// object's interface, or null when any step failed.
ORVANE_API void* orvane_Startup(void* client, uint32_t flags);
// Stops the enabled entries in reverse order (filtering the table first
// when start-up never did).
ORVANE_API void orvane_Shutdown(void);

// --- Seams for tests ---

// The bootstrap table as it stands (masks before filtering, enabled flags
// after), ended by a record with neither function.
ORVANE_API const BootstrapEntry* ShellBootTable(void);
// Filters the table once for the boot flags; later calls change nothing.
ORVANE_API void ShellBootFilter(uint32_t flags);
// Makes the start of one entry answer 0 (-1: none), for tests of the
// unwinding; the ordinal of every start and stop run goes to a log read by
// ShellBootTrace (starts as N, stops as -N-1), cleared by this call.
ORVANE_API void ShellBootFailAt(int entry);
ORVANE_API int ShellBootTrace(int* out, int capacity);
// Forgets the filter and the client binding (tests start the shell again).
ORVANE_API void ShellBootReset(void);

// The settings of the command line.
typedef struct ShellSettings
{
    const char* config; // null: none
    const char* prompt; // null: "> "
    const char* cmd;    // null: none
    int32_t telnetPort; // -1: none
    int32_t raw;
    int32_t pipe;
    char pipeName[256];
    const char* telnetBind; // the telnet port's address; null: loopback
} ShellSettings;

// Parses the program's argument list with the application's option table.
ORVANE_API void ShellParseArguments(void);
ORVANE_API const ShellSettings* ShellGetSettings(void);
// Clears the settings (the state at client binding).
ORVANE_API void ShellClearSettings(void);

ORVANE_EXTERN_C_END
