// log.h -- the engine's structured in-memory logs: named subsystems holding
// bounded lists of entries, the master that receives every entry, message
// entries with child entries, rolling entries, info-block and pairs entries,
// and the console echo.
//
// Subsystems, entries and info blocks are objects of the object model; the
// handles below are their interface pointers (IZtLog, IZtLogEntry and
// "loginfoblock" of <ztlog.h>). Functions that say "reference added" hand
// the caller a reference to release with XObjectRelease.
//
// Entries may be made on any thread; the lists change only on the main
// thread. Work from other threads is queued and carried out when the main
// loop calls PortProcessQueued. Changes are announced on the global port
// "logglobal" (LOGEV_* codes; data a LogEventPair unless said otherwise).
//
//   if (!LogStartup()) ...;
//   LogSubSystem* s = LogRegisterSubSystem("mesh");
//   LogEntry* e = LogMessage(s, ZTe_INFO, "%d meshes", n);
//   LogSubMessage(e, ZTe_INFO, "first %s", name);
//   LogShutdown();
#pragma once

#include <stdint.h>

#include <ztlog.h>
#include <ztresult.h>

#include <sollum/export.h>

typedef struct LogSubSystem LogSubSystem; // an IZtLog interface pointer
typedef struct LogEntry LogEntry;         // an IZtLogEntry interface pointer
typedef struct LogInfoBlock LogInfoBlock; // a "loginfoblock" interface pointer

// One field of an info block table; a table ends with a null name.
typedef struct LogInfoBlockRow
{
    const char* name;
    const char* subName; // null: the field is named by name alone
    const char* type;    // the value type name
} LogInfoBlockRow;

// Events of "logglobal".
enum {
    LOGEV_SUBSYSTEM_ADDED = 0x1000, // data: the subsystem
    LOGEV_ENTRY_ADDED = 0x2010,     // {subsystem, entry}
    LOGEV_CHILD_ADDED = 0x2020,     // {parent, child}
    LOGEV_ENTRY_REMOVED = 0x2030,   // {subsystem or master, entry}
    LOGEV_ROLLING_SET = 0x2110,     // {subsystem, entry}
    LOGEV_ROLLING_CLEARED = 0x2130, // {subsystem, entry}
};

typedef struct LogEventPair
{
    void* first;
    void* second;
} LogEventPair;

#define LOG_DEFAULT_MAX 128
// Sizes of the message formatting buffers (each thread has its own) and of
// a console line; longer texts are cut.
#define LOG_MESSAGE_BUFSIZE 4608
#define LOG_ROLL_BUFSIZE 1024
#define LOG_LINE_BUFSIZE 1024
#define LOG_FIELDNAME_BUFSIZE 512

// Called for each console line with the line and the subsystem label.
typedef void (*LogPrintLineFn)(const char* line, const char* label);
// The text of an entry made from a message object; the text stays the
// decoder's.
typedef ZTresult (*LogMessageDecodeFn)(void* message, const char** text);

SOLLUM_EXTERN_C_BEGIN

// ---- Start and stop ------------------------------------------------------
SOLLUM_API int LogStartup(void);
SOLLUM_API void LogShutdown(void);
// Registers the subsystems and info blocks that plug-in servers name, now and
// as they are announced later.
SOLLUM_API void LogMasterEnable(void);

// ---- Subsystems ------------------------------------------------------------
// Null when the name is registered (the registry keeps the only reference).
SOLLUM_API LogSubSystem* LogRegisterSubSystem(const char* name);
SOLLUM_API int32_t LogSubSystemCount(void);
SOLLUM_API LogSubSystem* LogSubSystemByIndex(int32_t index);   // reference added
SOLLUM_API LogSubSystem* LogSubSystemLookup(const char* name); // reference added
SOLLUM_API LogSubSystem* LogSubSystemMaster(void);             // reference added
SOLLUM_API const char* LogSubSystemName(LogSubSystem* subsystem);
SOLLUM_API int32_t LogSubSystemMax(LogSubSystem* subsystem);
SOLLUM_API int LogSubSystemSetMax(LogSubSystem* subsystem, int32_t max);
SOLLUM_API int32_t LogSubSystemEntryCount(LogSubSystem* subsystem);
SOLLUM_API LogEntry* LogSubSystemEntryByIndex(LogSubSystem* subsystem, int32_t index); // reference added
SOLLUM_API LogEntry* LogSubSystemPeekEntryByIndex(LogSubSystem* subsystem, int32_t index);
SOLLUM_API LogEntry* LogSubSystemCurrentEntry(LogSubSystem* subsystem); // reference added
SOLLUM_API LogEntry* LogSubSystemRolling(LogSubSystem* subsystem);      // reference added
SOLLUM_API int LogSubSystemClearAll(LogSubSystem* subsystem);
SOLLUM_API int LogRollClear(LogSubSystem* subsystem);
SOLLUM_API int LogSysEnableLogging(const char* name, int enable);
SOLLUM_API int LogSysIsLoggingEnabled(const char* name);

// ---- Messages: the entry (borrowed), or null ----------------------------------
SOLLUM_API LogEntry* LogMessage(LogSubSystem* subsystem, ZTresult type, const char* format, ...)
    ZT_PRINTF(3, 4);
SOLLUM_API LogEntry* LogSubMessage(LogEntry* parent, ZTresult type, const char* format, ...) ZT_PRINTF(3, 4);
SOLLUM_API LogEntry* LogRollMessage(LogSubSystem* subsystem, ZTresult type, const char* format, ...)
    ZT_PRINTF(3, 4);
// 1 or 0; the entry goes to *out with a reference when out is given.
SOLLUM_API int LogMessageFromMsgObj(LogSubSystem* subsystem, void* message, LogEntry** out);
SOLLUM_API int LogSubMessageFromMsgObj(LogEntry* parent, void* message, LogEntry** out);

// ---- Entries ---------------------------------------------------------------------
SOLLUM_API int32_t LogEntryClass(LogEntry* entry);
SOLLUM_API ZTresult LogEntryType(LogEntry* entry);
SOLLUM_API int64_t LogEntryTime(LogEntry* entry);
// "Www Mmm dd hh:mm:ss yyyy\n" in local time; valid until the thread's next call.
SOLLUM_API const char* LogEntryTimeString(LogEntry* entry);
SOLLUM_API int32_t LogEntryChildCount(LogEntry* entry);
SOLLUM_API LogEntry* LogEntryChildByIndex(LogEntry* entry, int32_t index); // reference added
SOLLUM_API LogEntry* LogEntryPeekChildByIndex(LogEntry* entry, int32_t index);
SOLLUM_API int32_t LogEntrySubSystemCount(LogEntry* entry);
SOLLUM_API LogSubSystem* LogEntrySubSystemByIndex(LogEntry* entry, int32_t index); // reference added
SOLLUM_API const char* LogEntryMessage(LogEntry* entry);
SOLLUM_API const char* LogEntrySubtitle(LogEntry* entry);
SOLLUM_API const char* LogEntryDesc(LogEntry* entry);
SOLLUM_API LogInfoBlock* LogEntryInfoBlock(LogEntry* entry); // reference added
SOLLUM_API int32_t LogEntryPairsCount(LogEntry* entry);
SOLLUM_API const char* LogEntryPairsName(LogEntry* entry, int32_t index);
SOLLUM_API const char* LogEntryPairsValue(LogEntry* entry, int32_t index);

// ---- Console and hooks -------------------------------------------------------------
SOLLUM_API void LogToConsoleSet(int flag);
SOLLUM_API int LogToConsole(void);
SOLLUM_API void LogSetPrintLineFunc(LogPrintLineFn fn);
SOLLUM_API void LogSetMessageObjDecoderFunc(LogMessageDecodeFn fn);
SOLLUM_API int LogSubToConsole(void);
SOLLUM_API void LogSubToConsoleSet(const char* name, int flag);
SOLLUM_API void LogSubToConsoleSetOnly(const char* name);
SOLLUM_API void LogToConsoleReset(void);

// ---- Progress monitor hand-over ------------------------------------------------------
SOLLUM_API void LogSysSetMonitor(void* object);
SOLLUM_API void* LogSysAcquireMonitor(void);

// ---- Info blocks --------------------------------------------------------------------
// The rows are kept, not copied: they must outlive the block.
SOLLUM_API int LogInfoBlockDefine(const char* name, const LogInfoBlockRow* rows);
SOLLUM_API LogInfoBlock* LogInfoBlockLookup(const char* name); // reference added
SOLLUM_API int32_t LogInfoBlockCount(void);
SOLLUM_API LogInfoBlock* LogInfoBlockByIndex(int32_t index); // reference added
SOLLUM_API const char* LogInfoBlockName(LogInfoBlock* block);
SOLLUM_API int32_t LogInfoBlockFieldCount(LogInfoBlock* block);
// "name.sub" or "name"; valid until the thread's next call.
SOLLUM_API const char* LogInfoBlockFieldName(LogInfoBlock* block, int32_t index);
SOLLUM_API const char* LogInfoBlockFieldType(LogInfoBlock* block, int32_t index);
SOLLUM_API int LogInfoBlockFieldsAreSameGroup(const char* a, const char* b);
SOLLUM_API ZTresult LogInfoBlockFieldGetParts(const char* name, const char** group, const char** sub);
SOLLUM_API void* LogEntryInfoBlockValue(LogEntry* entry, const char* name, int32_t index); // reference added
SOLLUM_API int LogInfoBlockEncodeValue(LogEntry* entry, int32_t index, char* buffer, int32_t size);

// One pointer to a raw value of each field's type, in field order (null
// leaves the field empty).
SOLLUM_API LogEntry* LogInfoBlockMessage(LogSubSystem* subsystem, ZTresult type, const char* block, ...);
SOLLUM_API LogEntry* LogInfoBlockMessageDetailed(LogSubSystem* subsystem, ZTresult type, const char* block,
                                                 const char* subtitle, const char* description, ...);
SOLLUM_API LogEntry* LogRollInfoBlockMessage(LogSubSystem* subsystem, ZTresult type, const char* block, ...);
SOLLUM_API LogEntry* LogRollInfoBlockMessageDetailed(LogSubSystem* subsystem, ZTresult type,
                                                     const char* block, const char* subtitle,
                                                     const char* description, ...);
// pairs: name, value, name, value, ... up to the first null name or value.
SOLLUM_API LogEntry* LogPairsMessage(LogSubSystem* subsystem, ZTresult type, const char* description,
                                     const char* const* pairs);
SOLLUM_API LogEntry* LogRollPairsMessage(LogSubSystem* subsystem, ZTresult type, const char* description,
                                         const char* const* pairs);

SOLLUM_EXTERN_C_END
