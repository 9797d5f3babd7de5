// log_internal.h -- shared inside the log system: the records behind
// subsystem, entry and info-block objects, and the module state.
#pragma once

#include <stdint.h>

#include <sollum/log.h>
#include <sollum/ord.h>
#include <sollum/port.h>

// The record of a "logentry" object.
struct LogEntryRec
{
    void* self;    // the object's IZtLogEntry interface (no reference)
    int32_t klass; // ZT_LOGENTRY_*
    int64_t time;  // calendar seconds at creation
    ZTresult type;
    OrdArray children;   // child entries, each referenced
    char* text;          // message (class 0) or subtitle (class 1)
    char* desc;          // description (classes 1, 2)
    void* message;       // message object, referenced, or null
    OrdArray subsystems; // LogSubRec* the entry is in (no references)
    void* block;         // info block interface, referenced (class 1)
    void** values;       // one value object or null per field (class 1)
    int32_t valueCount;
    OrdArray pairs; // LogPairRec* (class 2)
};

struct LogPairRec
{
    char* name;
    char* value;
};

// The record of a "logsubsystem" object.
struct LogSubRec
{
    void* self; // IZtLog interface (no reference)
    char* name;
    OrdArray entries; // entry interfaces, oldest first, each referenced
    int32_t max;
    int32_t enabled;
    void* rolling; // entry interface, referenced, or null
};

// The record of a "loginfoblock.internal" object.
struct LogInfoBlockRec
{
    void* self;
    char* name;
    int32_t count;
    const LogInfoBlockRow* rows;
};

// An entry of the info block list.
struct LogInfoBlockReg
{
    char* name;
    void* server; // a plug-in server record (one reference held), or null
    void* block;  // referenced block object, or null
};

struct LogState
{
    OrdArray subsystems; // LogSubRec*, registration order, master excluded
    LogSubRec* master;
    void* masterIfc;
    OrdArray infoBlocks; // LogInfoBlockReg*
    OrdArray disabled;   // pre-disabled names (strings)
    void* lock;          // semaphore of count 1 guarding the three lists
    int masterEnabled;
    int console;
    LogPrintLineFn printLine;
    LogMessageDecodeFn decoder;
    Port* port;
    Port* deferral;
    void* monitor;
    int32_t monitorCount;
    const ZtGUID* guidService;
    const ZtGUID* guidSub;
    const ZtGUID* guidEntry;
    const ZtGUID* guidBlock;
};

extern LogState g_log;
extern char g_logPortKey;

void LogLock();
void LogUnlock();
bool LogIsMain();

LogEntryRec* LogEntryOf(void* entry);
LogSubRec* LogSubOf(void* subsystem);
LogInfoBlockRec* LogBlockOf(void* block);

// A new entry with one reference for the caller (raises on failure).
void* LogNewEntry(int32_t klass, ZTresult type, const char* text);
// The operations of IZtLog and IZtLogEntry for engine callers (raise).
void LogAdd(LogSubRec* sub, void* entry);
void LogAddChild(void* parent, void* child);
void LogSetRolling(LogSubRec* sub, void* entry);
// The entry operation slot 17 yields.
const char* LogEntryText(LogEntryRec* e);

// Console echo.
void LogEcho(void* entry);
void LogPrint(const char* label, const char* format, ...) ZT_PRINTF(2, 3);
// The text without its rich-text control sequences, in a rolling buffer.
const char* LogStripText(const char* text);
// Echo lines of info-block and pairs entries.
void LogEchoStructured(LogEntryRec* e, const char* label);

// Start and stop steps of the entry and info-block files.
void LogEntryDefineTypes();
void LogInfoDefineTypes();
void LogInfoFreeAll();
void LogRegisterServerBlock(const char* name, void* server);
// A class 0 entry made from a message object, one reference for the caller.
void* LogNewMessageFromObject(void* message);
// Index of the field named so in a block, or -1.
int32_t LogBlockFieldIndex(void* block, const char* field);
// A new instance of an info-block server, with one reference; null when it
// cannot be made.
void* LogServerBlock(void* server);
