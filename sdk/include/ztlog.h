/*
 * ztlog.h -- the log interfaces shared by the engine and plug-in modules:
 * the "logservice" interface of the "global" object, IZtLog on log
 * subsystems, IZtLogEntry on log entries, the "loginfoblock" interface of
 * info blocks, the script-query object of the log service; and the notifier
 * interfaces: the notifier service of "global" and the interface every
 * notifier implements.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Objects handed out through an out pointer carry one reference for the
 * caller unless said otherwise.
 */
#ifndef ZTLOG_H
#define ZTLOG_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_LOGSERVICE "93BAD22B-2543-5993-9BF6-F131671E6881"   /* "logservice" */
#define ZT_GUID_LOGSUBSYSTEM "0C06ECA2-BB8F-5E56-B181-12ECC07FED6C" /* "logsubsystem" */
#define ZT_GUID_LOGENTRY "21ED4ACE-B9EE-5FBF-8E1C-A29613FB3071"     /* "logentry" */
#define ZT_GUID_LOGINFOBLOCK "200D7BC7-F0C8-518B-9445-837C1F69B4EC" /* "loginfoblock" */

/* Entry classes. */
#define ZT_LOGENTRY_MESSAGE 0
#define ZT_LOGENTRY_INFOBLOCK 1
#define ZT_LOGENTRY_PAIRS 2

/* ---- logservice, on "global" -------------------------------------------- */

typedef struct IZtLogServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: a new script-query object ("scriptquery" interface) */
    ZTresult (*ScriptQuery)(void* self, void** out);
    ZTresult (*SubSystemCount)(void* self, int32_t* count);                /* 4 */
    ZTresult (*SubSystemByIndex)(void* self, int32_t index, void** out);   /* 5: ZTe_OUTOFBOUNDS */
    ZTresult (*SubSystemLookup)(void* self, const char* name, void** out); /* 6: ZTe_NOTFOUND */
    ZTresult (*Master)(void* self, void** out);                            /* 7 */
    ZTresult (*InfoBlockCount)(void* self, int32_t* count);                /* 8 */
    ZTresult (*InfoBlockByIndex)(void* self, int32_t index, void** out);   /* 9: ZTe_OUTOFBOUNDS */
    ZTresult (*InfoBlockLookup)(void* self, const char* name, void** out); /* 10: ZTe_NOTFOUND */
    /* 11: ZTe_OK when both field names are in the same group, ZTe_FALSE when
     *     not; ZTe_FAILED off the main thread */
    ZTresult (*FieldsSameGroup)(void* self, const char* a, const char* b);
    /* 12: splits a field name at its first '.' (main thread only); the group
     *     lives in a buffer of the engine until the next call */
    ZTresult (*FieldParts)(void* self, const char* name, const char** group, const char** sub);
    /* 13 to 15: new entries that belong to the caller, in no subsystem yet */
    ZTresult (*MakeMessage)(void* self, ZTresult type, const char* text, void** out);
    ZTresult (*MakeInfoBlockEntry)(void* self, ZTresult type, const char* block, void** out);
    ZTresult (*MakePairs)(void* self, ZTresult type, void** out);
    /* 16: stores the object's progress monitor (null clears it);
     *     ZTe_NOINTERFACE when the object has none */
    ZTresult (*SetMonitor)(void* self, void* object);
    /* 17: the monitor for the first caller after a set, null afterwards; no
     *     reference is added */
    void* (*AcquireMonitor)(void* self);
    ZTresult (*EnableLogging)(void* self, const char* name, int32_t enable); /* 18 */
    /* 19: ZTe_OK when enabled, ZTe_FALSE when not */
    ZTresult (*IsLoggingEnabled)(void* self, const char* name);
    /* 20: an entry whose type comes from slot 3 of the message object */
    ZTresult (*MakeFromMessageObject)(void* self, void* message, void** out);
    /* 21, 22: a debug line on "sdklog" or on a named channel */
    ZTresult (*DebugLine)(void* self, int32_t level, const char* text);
    ZTresult (*DebugChannelLine)(void* self, int32_t level, const char* channel, const char* text);
} IZtLogServiceTable;

/* ---- IZtLog: one log subsystem ------------------------------------------ */

/* Slots 6 to 13 answer ZTe_FAILED off the main thread. */
typedef struct IZtLogTable
{
    ZT_COMMON_SLOTS;
    /* 3: adds an entry (its reference stays the caller's); ZTe_DISABLED when
     *    the subsystem is disabled */
    ZTresult (*AddEntry)(void* self, void* entry);
    ZTresult (*SetRolling)(void* self, void* entry);                 /* 4 */
    ZTresult (*ClearRolling)(void* self);                            /* 5 */
    ZTresult (*EntryCount)(void* self, int32_t* count);              /* 6 */
    ZTresult (*EntryByIndex)(void* self, int32_t index, void** out); /* 7: ZTe_OUTOFBOUNDS */
    void* (*PeekEntry)(void* self, int32_t index);                   /* 8: no reference */
    ZTresult (*CurrentEntry)(void* self, void** out);                /* 9: ZTe_NOTFOUND */
    ZTresult (*SetMax)(void* self, int32_t max);                     /* 10: ZTe_OUTOFBOUNDS below 1 */
    ZTresult (*Max)(void* self, int32_t* max);                       /* 11 */
    ZTresult (*Rolling)(void* self, void** out);                     /* 12: ZTe_NOTFOUND */
    ZTresult (*ClearAll)(void* self);                                /* 13 */
    ZTresult (*Name)(void* self, const char** name);                 /* 14: any thread */
} IZtLogTable;

/* ---- IZtLogEntry: one log entry ----------------------------------------- */

/* A failed class test answers ZTe_NOTAVAILABLE. Slots 4 to 7 succeed off the
 * main thread only while the entry is in no subsystem; slots 12 to 16 are
 * main-thread only. */
typedef struct IZtLogEntryTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddChild)(void* self, void* child);                                   /* 3 */
    ZTresult (*SetSubtitle)(void* self, const char* text);                           /* 4: class 1 */
    ZTresult (*SetDesc)(void* self, const char* text);                               /* 5: classes 1, 2 */
    ZTresult (*SetValue)(void* self, const char* field, int32_t index, void* value); /* 6: class 1 */
    ZTresult (*AddPair)(void* self, const char* name, const char* value);            /* 7 */
    ZTresult (*Class)(void* self, int32_t* klass);                                   /* 8 */
    ZTresult (*Type)(void* self, ZTresult* type);                                    /* 9 */
    ZTresult (*Time)(void* self, int64_t* seconds);                                  /* 10 */
    ZTresult (*TimeString)(void* self, const char** text);                           /* 11 */
    ZTresult (*ChildCount)(void* self, int32_t* count);                              /* 12 */
    ZTresult (*ChildByIndex)(void* self, int32_t index, void** out);                 /* 13 */
    void* (*PeekChild)(void* self, int32_t index);                                   /* 14 */
    ZTresult (*SubSystemCount)(void* self, int32_t* count);                          /* 15 */
    ZTresult (*SubSystemByIndex)(void* self, int32_t index, void** out);             /* 16 */
    ZTresult (*Message)(void* self, const char** text);                              /* 17: class 0 */
    ZTresult (*Subtitle)(void* self, const char** text);                             /* 18: class 1 */
    ZTresult (*Desc)(void* self, const char** text);                                 /* 19: class 1 */
    ZTresult (*InfoBlock)(void* self, void** out);                                   /* 20: class 1 */
    ZTresult (*Value)(void* self, const char* field, int32_t index, void** out);     /* 21: class 1 */
    ZTresult (*PairCount)(void* self, int32_t* count);                               /* 22: class 2 */
    ZTresult (*PairName)(void* self, int32_t index, const char** text);              /* 23: class 2 */
    ZTresult (*PairValue)(void* self, int32_t index, const char** text);             /* 24: class 2 */
} IZtLogEntryTable;

/* ---- loginfoblock: the fields of an info block -------------------------- */

/* Offered by info blocks and by plug-in servers of class "loginfoblock". */
typedef struct IZtLogInfoBlockTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Name)(void* self, const char** name);                     /* 3 */
    ZTresult (*FieldCount)(void* self, int32_t* count);                  /* 4 */
    ZTresult (*FieldName)(void* self, int32_t index, const char** name); /* 5: ZTe_OUTOFBOUNDS */
    ZTresult (*FieldType)(void* self, int32_t index, const char** name); /* 6: value type name */
} IZtLogInfoBlockTable;

/* ---- the script-query object of the log service ("scriptquery") --------- */

typedef struct IZtLogQueryTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Select)(void* self, const char* selection);                           /* 3 */
    ZTresult (*Ask)(void* self, const char* attribute, void* value);                 /* 4 */
    ZTresult (*ValueType)(void* self, const char* attribute, int32_t* code);         /* 5 */
    ZTresult (*ValueTypeName)(void* self, const char* attribute, const char** name); /* 6 */
} IZtLogQueryTable;

/* ---- Notifiers ----------------------------------------------------------- */

#define ZT_GUID_NOTIFIER "AE76F3A7-0B0C-5f2B-8C43-750FF056BE63"      /* "notifier" */
#define ZT_GUID_NOTIFYSERVICE "0FB7383F-ADEA-5B31-B406-0E0ACD5D8CF5" /* no name */

/* Implemented by every notifier server. */
typedef struct IZtNotifierTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Name)(void* self, const char** name);    /* 3 */
    ZTresult (*SetArgs)(void* self, const char* args);  /* 4 */
    ZTresult (*Args)(void* self, const char** args);    /* 5 */
    ZTresult (*AddClient)(void* self, void* client);    /* 6: ZTe_INVALIDARG when present */
    ZTresult (*RemoveClient)(void* self, void* client); /* 7: ZTe_NOTFOUND when absent */
} IZtNotifierTable;

/* The notifier service, on "global". */
typedef struct IZtNotifyServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ScriptQuery)(void* self, void** out); /* 3: ZTe_NOTIMPL */
    /* 4: ZTe_NOTFOUND without such a server, ZTe_FAILED when none can be made */
    ZTresult (*Spawn)(void* self, const char* name, const char* args, void** out);
    ZTresult (*Count)(void* self, int32_t* count);                                  /* 5 */
    ZTresult (*ByIndex)(void* self, int32_t index, void** out);                     /* 6 */
    ZTresult (*NameByIndex)(void* self, int32_t index, const char** name);          /* 7 */
    ZTresult (*Lookup)(void* self, const char* name, const char* args, void** out); /* 8 */
} IZtNotifyServiceTable;

ZT_INTERFACE_POINTER(IZtLogService);
ZT_INTERFACE_POINTER(IZtLog);
ZT_INTERFACE_POINTER(IZtLogEntry);
ZT_INTERFACE_POINTER(IZtLogInfoBlock);
ZT_INTERFACE_POINTER(IZtNotifier);
ZT_INTERFACE_POINTER(IZtNotifyService);

ZT_CHECK_COMMON(IZtLogServiceTable);
ZT_CHECK_SLOT(IZtLogServiceTable, ScriptQuery, 3);
ZT_CHECK_SLOT(IZtLogServiceTable, SubSystemCount, 4);
ZT_CHECK_SLOT(IZtLogServiceTable, SubSystemByIndex, 5);
ZT_CHECK_SLOT(IZtLogServiceTable, SubSystemLookup, 6);
ZT_CHECK_SLOT(IZtLogServiceTable, Master, 7);
ZT_CHECK_SLOT(IZtLogServiceTable, InfoBlockCount, 8);
ZT_CHECK_SLOT(IZtLogServiceTable, InfoBlockByIndex, 9);
ZT_CHECK_SLOT(IZtLogServiceTable, InfoBlockLookup, 10);
ZT_CHECK_SLOT(IZtLogServiceTable, FieldsSameGroup, 11);
ZT_CHECK_SLOT(IZtLogServiceTable, FieldParts, 12);
ZT_CHECK_SLOT(IZtLogServiceTable, MakeMessage, 13);
ZT_CHECK_SLOT(IZtLogServiceTable, MakeInfoBlockEntry, 14);
ZT_CHECK_SLOT(IZtLogServiceTable, MakePairs, 15);
ZT_CHECK_SLOT(IZtLogServiceTable, SetMonitor, 16);
ZT_CHECK_SLOT(IZtLogServiceTable, AcquireMonitor, 17);
ZT_CHECK_SLOT(IZtLogServiceTable, EnableLogging, 18);
ZT_CHECK_SLOT(IZtLogServiceTable, IsLoggingEnabled, 19);
ZT_CHECK_SLOT(IZtLogServiceTable, MakeFromMessageObject, 20);
ZT_CHECK_SLOT(IZtLogServiceTable, DebugLine, 21);
ZT_CHECK_SLOT(IZtLogServiceTable, DebugChannelLine, 22);
ZT_STATIC_ASSERT(sizeof(IZtLogServiceTable) == ZT_SLOT_OFFSET(23), "logservice has 23 slots");

ZT_CHECK_COMMON(IZtLogTable);
ZT_CHECK_SLOT(IZtLogTable, AddEntry, 3);
ZT_CHECK_SLOT(IZtLogTable, SetRolling, 4);
ZT_CHECK_SLOT(IZtLogTable, ClearRolling, 5);
ZT_CHECK_SLOT(IZtLogTable, EntryCount, 6);
ZT_CHECK_SLOT(IZtLogTable, EntryByIndex, 7);
ZT_CHECK_SLOT(IZtLogTable, PeekEntry, 8);
ZT_CHECK_SLOT(IZtLogTable, CurrentEntry, 9);
ZT_CHECK_SLOT(IZtLogTable, SetMax, 10);
ZT_CHECK_SLOT(IZtLogTable, Max, 11);
ZT_CHECK_SLOT(IZtLogTable, Rolling, 12);
ZT_CHECK_SLOT(IZtLogTable, ClearAll, 13);
ZT_CHECK_SLOT(IZtLogTable, Name, 14);
ZT_STATIC_ASSERT(sizeof(IZtLogTable) == ZT_SLOT_OFFSET(15), "the log subsystem has 15 slots");

ZT_CHECK_COMMON(IZtLogEntryTable);
ZT_CHECK_SLOT(IZtLogEntryTable, AddChild, 3);
ZT_CHECK_SLOT(IZtLogEntryTable, SetSubtitle, 4);
ZT_CHECK_SLOT(IZtLogEntryTable, SetDesc, 5);
ZT_CHECK_SLOT(IZtLogEntryTable, SetValue, 6);
ZT_CHECK_SLOT(IZtLogEntryTable, AddPair, 7);
ZT_CHECK_SLOT(IZtLogEntryTable, Class, 8);
ZT_CHECK_SLOT(IZtLogEntryTable, Type, 9);
ZT_CHECK_SLOT(IZtLogEntryTable, Time, 10);
ZT_CHECK_SLOT(IZtLogEntryTable, TimeString, 11);
ZT_CHECK_SLOT(IZtLogEntryTable, ChildCount, 12);
ZT_CHECK_SLOT(IZtLogEntryTable, ChildByIndex, 13);
ZT_CHECK_SLOT(IZtLogEntryTable, PeekChild, 14);
ZT_CHECK_SLOT(IZtLogEntryTable, SubSystemCount, 15);
ZT_CHECK_SLOT(IZtLogEntryTable, SubSystemByIndex, 16);
ZT_CHECK_SLOT(IZtLogEntryTable, Message, 17);
ZT_CHECK_SLOT(IZtLogEntryTable, Subtitle, 18);
ZT_CHECK_SLOT(IZtLogEntryTable, Desc, 19);
ZT_CHECK_SLOT(IZtLogEntryTable, InfoBlock, 20);
ZT_CHECK_SLOT(IZtLogEntryTable, Value, 21);
ZT_CHECK_SLOT(IZtLogEntryTable, PairCount, 22);
ZT_CHECK_SLOT(IZtLogEntryTable, PairName, 23);
ZT_CHECK_SLOT(IZtLogEntryTable, PairValue, 24);
ZT_STATIC_ASSERT(sizeof(IZtLogEntryTable) == ZT_SLOT_OFFSET(25), "the log entry has 25 slots");

ZT_CHECK_COMMON(IZtLogInfoBlockTable);
ZT_CHECK_SLOT(IZtLogInfoBlockTable, Name, 3);
ZT_CHECK_SLOT(IZtLogInfoBlockTable, FieldCount, 4);
ZT_CHECK_SLOT(IZtLogInfoBlockTable, FieldName, 5);
ZT_CHECK_SLOT(IZtLogInfoBlockTable, FieldType, 6);
ZT_STATIC_ASSERT(sizeof(IZtLogInfoBlockTable) == ZT_SLOT_OFFSET(7), "loginfoblock has 7 slots");

ZT_CHECK_COMMON(IZtLogQueryTable);
ZT_CHECK_SLOT(IZtLogQueryTable, Select, 3);
ZT_CHECK_SLOT(IZtLogQueryTable, Ask, 4);
ZT_CHECK_SLOT(IZtLogQueryTable, ValueType, 5);
ZT_CHECK_SLOT(IZtLogQueryTable, ValueTypeName, 6);
ZT_STATIC_ASSERT(sizeof(IZtLogQueryTable) == ZT_SLOT_OFFSET(7), "the log query has 7 slots");

ZT_CHECK_COMMON(IZtNotifierTable);
ZT_CHECK_SLOT(IZtNotifierTable, Name, 3);
ZT_CHECK_SLOT(IZtNotifierTable, SetArgs, 4);
ZT_CHECK_SLOT(IZtNotifierTable, Args, 5);
ZT_CHECK_SLOT(IZtNotifierTable, AddClient, 6);
ZT_CHECK_SLOT(IZtNotifierTable, RemoveClient, 7);
ZT_STATIC_ASSERT(sizeof(IZtNotifierTable) == ZT_SLOT_OFFSET(8), "notifier has 8 slots");

ZT_CHECK_COMMON(IZtNotifyServiceTable);
ZT_CHECK_SLOT(IZtNotifyServiceTable, ScriptQuery, 3);
ZT_CHECK_SLOT(IZtNotifyServiceTable, Spawn, 4);
ZT_CHECK_SLOT(IZtNotifyServiceTable, Count, 5);
ZT_CHECK_SLOT(IZtNotifyServiceTable, ByIndex, 6);
ZT_CHECK_SLOT(IZtNotifyServiceTable, NameByIndex, 7);
ZT_CHECK_SLOT(IZtNotifyServiceTable, Lookup, 8);
ZT_STATIC_ASSERT(sizeof(IZtNotifyServiceTable) == ZT_SLOT_OFFSET(9), "the notifier service has 9 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTLOG_H */
