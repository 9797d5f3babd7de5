// bootstrap.h -- the bootstrap runner, the program's arguments and the
// application icon hook.
//
// Bootstrap. The application shell owns an ordered table of module start
// and stop functions and hands it to BootstrapStart once at start-up and to
// BootstrapStop once at shut-down. The table ends with the first entry whose
// start and stop are both null (an entry with only a stop is not the end).
// The shell declares each entry's `enabled` word as the boot-flag mask the
// entry needs and replaces it, before the first use, by 1 (mask 0, or every
// mask bit set in the boot flags) or 0; the runner reads it as a flag.
//
//   static BootstrapEntry table[] = {
//       {FileStartup, FileShutdown, 0x01, 0},
//       {WindowsStartup, WindowsShutdown, 0x02, 0x1},  // graphical only
//       {nullptr, nullptr, 0, 0},
//   };
//   ZTresult code = BootstrapStart(table);   // 0, or 0x85300000 + 0x02 ...
//
// Program arguments. One set per process:
//
//   CLineInitialize();
//   CLineInsert(argv[0]);  CLineInsert(argv[1]); ...
//   CLineValidate();                 // classifies, applies -debug, -dblog, -dbon, -dboff
//   CLineParseOptions(shellOptions); // the shell's own options
//   const OrdArray* documents = CLineDataArguments();
//
// Element 0 is the program name and never an option. An option is written
// "-name" or "-name:value"; names are matched without regard to the case of
// the argument. The lists are freed by the process's global clean-up
// (GlobalListCleanup).
//
// Everything here runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <sollum/ord.h>

#include <vantor/export.h>

typedef int (*BootstrapStartFn)(void);
typedef void (*BootstrapStopFn)(void);

typedef struct BootstrapEntry
{
    BootstrapStartFn start; // non-zero for success; may also raise a failure
    BootstrapStopFn stop;   // may be null
    uint32_t code;          // the entry's error code: only the low 16 bits count
    uint32_t enabled;       // non-zero: the entry takes part
} BootstrapEntry;

// An option handler: handler(userValue, value text or null).
typedef void (*CLineHandlerFn)(uintptr_t userValue, const char* value);

typedef struct CLineOption
{
    // Lower case, without the "-". A leading ":" marks an option that needs a
    // value (it is not part of the name). Null ends the table.
    const char* name;
    uintptr_t userValue;
    CLineHandlerFn handler;
} CLineOption;

// Bits of CLineFlags.
enum {
    CLINE_OPTION = 0x1000,  // begins with "-"
    CLINE_DATA = 0x2000,    // any other text: a data argument
    CLINE_MATCHED = 0x4000, // an option table entry took it
    CLINE_NOVALUE = 0x8000, // taken by an entry that needs a value, and it holds none
};

// The number of characters of a name that decide a match.
#define CLINE_NAME_LIMIT 32

typedef int (*PCAppIconFn)(int resource);

VANTOR_EXTERN_C_BEGIN

// Starts the enabled entries in table order. Answers 0 when all started;
// otherwise the failure's code (0x85300000 + the entry's code when a start
// answers 0, ZTe_STARTUP when that code is 0, or the code a start raised),
// after stopping the enabled entries before the failing one, newest first.
// A failure never passes through to the caller's frame.
VANTOR_API ZTresult BootstrapStart(const BootstrapEntry* table);
// Stops every enabled entry that has a stop function, in reverse table order.
VANTOR_API void BootstrapStop(const BootstrapEntry* table);

VANTOR_API void CLineInitialize(void);
// Appends a copy of text to the full argument list.
VANTOR_API void CLineInsert(const char* text);
// CLineInitialize, CLineInsert of each text, then CLineValidate.
VANTOR_API void CLineStripArgs(int count, const char* const* texts);
// Classifies every argument from index 1 (option or data argument) and
// applies the built-in debug options. Failures pass on to the caller's frame.
VANTOR_API void CLineValidate(void);
// Matches the options no entry has taken yet against a table, entry by
// entry, and calls the handlers.
VANTOR_API void CLineParseOptions(const CLineOption* table);
// The full list (engine strings) and the data arguments (pointers into the
// full list), in command-line order. Read only.
VANTOR_API const OrdArray* CLineFullArguments(void);
VANTOR_API const OrdArray* CLineDataArguments(void);
// The CLINE_* bits of the argument at index; 0 for arguments inserted after
// the last validation and for indexes outside the list.
VANTOR_API uint32_t CLineFlags(int index);

// The host's function that sets the application icon (null removes it).
VANTOR_API void PCAppSetIconFunc(PCAppIconFn function);
// Calls the icon function with the resource; 0 when there is none.
VANTOR_API int PCAppSetIconResource(int resource);

VANTOR_EXTERN_C_END
