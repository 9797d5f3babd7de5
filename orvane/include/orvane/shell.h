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
// Gives an entry another error code (-1: its own again), from the next
// ShellBootReset on.
ORVANE_API void ShellBootSetCode(int entry, int64_t code);
// Forgets the filter and the client binding (tests start the shell again).
ORVANE_API void ShellBootReset(void);

// The lock-down switches of the boot flags whose modules are not built yet;
// the shell keeps them (1 allowed or on, 0 not) until their modules land.
typedef struct ShellSwitches
{
    int32_t monitorsAllowed;  // progress monitor windows (0x80000 clears)
    int32_t dropFallThrough;  // frames accept dropped files (0x2000 clears)
    int32_t valuePresets;     // attribute views offer value presets (0x20000 clears)
    int32_t exposureControls; // the render window's exposure controls (0x40000 clears)
    int32_t inAppList;        // listed among the system's applications (0x200000 clears)
    int32_t framesLocked;     // layouts and viewports locked (0x4000 sets)
    int32_t dirBrowserEdits;  // folder browser panes allow edits (0x8000 clears)
    int32_t newDirControl;    // folder panes offer a new-folder control (0x10000 clears)
} ShellSwitches;
ORVANE_API const ShellSwitches* ShellGetSwitches(void);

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

// --- Platform data ---

// The application's data other modules read (a stand-in of the platform
// service until it lands): the binding hands it over at start-up.
typedef struct ShellPlatformData
{
    int32_t headless; // 1 when the graphical interface flag is clear
    const char* name;
    int32_t version;
    int32_t build;
} ShellPlatformData;
ORVANE_API void PlatformServiceSetGlobalData(const ShellPlatformData* data);
ORVANE_API int32_t PDIsHeadless(void);
ORVANE_API const char* PDAppName(void);
ORVANE_API int32_t PDAppVersion(void);
ORVANE_API int32_t PDAppBuild(void);

// --- The headless loop, in process ---

// Runs one line as the standard-input loop does (without echo), answering
// on standard output.
ORVANE_API void ShellExecuteLine(const char* text);
// The checks before each line: checkpoint balance, the scenes' walk
// stacks, selection batches left open (rolled back), the command system's
// top of cycle and the low-memory caches.
ORVANE_API void ShellTopOfCycle(void);

ORVANE_EXTERN_C_END
