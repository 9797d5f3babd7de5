// log_info.cpp -- info blocks and their registry, info-block and pairs
// entries and their message functions and console lines, the "logservice"
// interface of "global", its script-query object, and the progress monitor
// hand-over.
//
// Sections: info block objects; the registry; info-block and pairs entries;
// logservice; the script-query object; console lines; internal; info blocks;
// structured messages; progress monitor.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/log.h>
#include <sollum/math.h>
#include <sollum/ord.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include <ztcom.h>

#include "log_internal.h"
#include "host_internal.h"

namespace {

// Field names built as "name.sub", and the split of LogInfoBlockFieldGetParts:
// one buffer each per thread.
thread_local char t_fieldName[LOG_FIELDNAME_BUFSIZE];
thread_local char t_parts[LOG_FIELDNAME_BUFSIZE];

char s_queryData; // the data of every "logservice.sq" object

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void UnlockArm()
{
    LogUnlock();
}

inline const IZtLogInfoBlockTable* BlockTable(void* block)
{
    return static_cast<const IZtLogInfoBlockTable*>(static_cast<ZtEntry*>(block)->table);
}

// --- Info block objects ---------------------------------------------------------

void FreeBlockRec(LogInfoBlockRec* b)
{
    StringFree(b->name);
    FreeHeap(b, sizeof(LogInfoBlockRec));
}

void BlockRef(void* data, int flag)
{
    if (!flag)
        FreeBlockRec(static_cast<LogInfoBlockRec*>(data));
}

void FreeBlockArm(void* data)
{
    FreeBlockRec(static_cast<LogInfoBlockRec*>(data));
}

const char* RowName(const LogInfoBlockRow& row)
{
    if (!row.subName)
        return row.name;
    snprintf(t_fieldName, sizeof(t_fieldName), "%s.%s", row.name, row.subName);
    return t_fieldName;
}

LogInfoBlockRec* Block(void* self)
{
    LogInfoBlockRec* b = LogBlockOf(self);
    if (!b)
        CkptRecover(ZTe_INVALIDARG);
    return b;
}

ZTresult B_Name(void* self, const char** name) noexcept
{
    return CkptBoundary([&] {
        *name = Block(self)->name;
        return ZTe_OK;
    });
}

ZTresult B_FieldCount(void* self, int32_t* count) noexcept
{
    return CkptBoundary([&] {
        *count = Block(self)->count;
        return ZTe_OK;
    });
}

ZTresult B_FieldName(void* self, int32_t index, const char** name) noexcept
{
    return CkptBoundary([&] {
        LogInfoBlockRec* b = Block(self);
        *name = nullptr;
        if (index < 0 || index >= b->count)
            return ZTe_OUTOFBOUNDS;
        *name = RowName(b->rows[index]);
        return ZTe_OK;
    });
}

ZTresult B_FieldType(void* self, int32_t index, const char** name) noexcept
{
    return CkptBoundary([&] {
        LogInfoBlockRec* b = Block(self);
        *name = nullptr;
        if (index < 0 || index >= b->count)
            return ZTe_OUTOFBOUNDS;
        *name = b->rows[index].type;
        return ZTe_OK;
    });
}

IZtLogInfoBlockTable s_blockTable = {nullptr,      nullptr,     nullptr,    B_Name,
                                     B_FieldCount, B_FieldName, B_FieldType};

// Reads through the block's interface, so that blocks of plug-in servers
// answer too.
const char* BlockName(void* block)
{
    const char* name = nullptr;
    return CkptMethod(BlockTable(block)->Name(block, &name)) == 0 ? name : nullptr;
}

int32_t BlockCount(void* block)
{
    int32_t n = 0;
    return CkptMethod(BlockTable(block)->FieldCount(block, &n)) == 0 ? n : 0;
}

const char* BlockField(void* block, int32_t index, bool type)
{
    const char* text = nullptr;
    auto fn = type ? BlockTable(block)->FieldType : BlockTable(block)->FieldName;
    return CkptMethod(fn(block, index, &text)) == 0 ? text : nullptr;
}

// --- The registry --------------------------------------------------------------------

LogInfoBlockReg* FindReg(const char* name)
{
    for (uint32_t i = 0; i < g_log.infoBlocks.count; ++i) {
        auto* r = OrdAt<LogInfoBlockReg>(&g_log.infoBlocks, i);
        if (name && strcmp(r->name, name) == 0)
            return r;
    }
    return nullptr;
}

void FreeReg(void* element)
{
    auto* r = static_cast<LogInfoBlockReg*>(element);
    StringFree(r->name);
    if (r->block)
        XObjectRelease(r->block);
    if (r->server)
        PlugServerRelease(static_cast<ServerRecord*>(r->server));
    FreeHeap(r, sizeof(LogInfoBlockReg));
}

// Appends a record under the list lock; raises ZTe_ALREADYEXISTS for a
// registered name.
void AddReg(const char* name, void* server, void* block)
{
    CkptInnerVoid([&] {
        LogLock();
        CkptArm0(1, UnlockArm);
        if (FindReg(name)) {
            DBSprintf("logsys", "LogSrv_RegisterInfoBlock():  Block already registered -- %s\n", name);
            CkptRecover(ZTe_ALREADYEXISTS);
        }
        OrdSetMax(&g_log.infoBlocks, g_log.infoBlocks.count + 1);
        auto* r = static_cast<LogInfoBlockReg*>(StdAlloc(sizeof(LogInfoBlockReg)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(LogInfoBlockReg));
        r->name = StringCopy(name);
        r->server = server;
        r->block = block;
        OrdAppend(&g_log.infoBlocks, r);
        if (server)
            PlugServerAddRef(static_cast<ServerRecord*>(server));
    });
}

// A registration copied out under the list lock keeps what it refers to
// alive: a reference on the block, or on the server record.
void Hold(const LogInfoBlockReg& r)
{
    if (r.block)
        XObjectAddRef(r.block);
    else if (r.server)
        PlugServerAddRef(static_cast<ServerRecord*>(r.server));
}

// Releases the server reference taken by Hold at the end of a scope.
struct ServerHold
{
    void* server;
    explicit ServerHold(void* s)
        : server(s)
    {}
    ~ServerHold()
    {
        if (server)
            PlugServerRelease(static_cast<ServerRecord*>(server));
    }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;
};

void* LookupBlock(const char* name)
{
    if (!g_log.lock)
        return nullptr;
    LogInfoBlockReg found{};
    LogLock();
    if (LogInfoBlockReg* r = FindReg(name)) {
        found = *r;
        Hold(found);
    }
    LogUnlock();
    if (found.block)
        return found.block;
    ServerHold held(found.server);
    return found.server ? LogServerBlock(found.server) : nullptr;
}

// --- Info-block and pairs entries -------------------------------------------------------

void* MakeInfoEntry(ZTresult type, const char* blockName)
{
    void* block = LookupBlock(blockName);
    if (!block)
        CkptRecover(ZTe_NOTFOUND);
    return CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, ReleaseArm, block);
        const int32_t n = BlockCount(block);
        void* entry = LogNewEntry(ZT_LOGENTRY_INFOBLOCK, type, nullptr);
        LogEntryRec* e = LogEntryOf(entry);
        CkptArm1(0, ReleaseArm, entry);
        if (n > 0) {
            e->values = static_cast<void**>(StdAlloc(sizeof(void*) * static_cast<size_t>(n)));
            e->valueCount = n;
        }
        // The entry takes the block's reference last: until here a failure
        // releases it once, through the block's own arm.
        e->block = block;
        return entry;
    });
}

typedef ZTresult (*SetValueFn)(void*, const char*, int32_t, void*);

void SetField(void* entry, void* block, int32_t index, void* raw)
{
    const char* typeName = BlockField(block, index, true);
    ExoType* type = typeName ? ExoTypeLookup(0, typeName) : nullptr;
    if (!type) {
        DBfail("sollum/log", __LINE__,
               "LogInfoBlockMessage():  Unknown datatype: ", typeName ? typeName : "");
        return;
    }
    void* wrapper = ExoValueToExport(type, raw, 0);
    if (!wrapper)
        return;
    CkptInnerVoid([&] {
        CkptArm1(1, ReleaseArm, wrapper);
        auto* table = static_cast<const IZtLogEntryTable*>(static_cast<ZtEntry*>(entry)->table);
        CkptMethod(table->SetValue(entry, nullptr, index, wrapper));
    });
}

LogEntry* InfoMessage(LogSubSystem* subsystem, ZTresult type, const char* blockName, const char* subtitle,
                      const char* description, const std::vector<void*>& raws, bool roll)
{
    void* entry = nullptr;
    LogEntry* done = CkptGuard<LogEntry*>(nullptr, [&] {
        LogSubRec* s = LogSubOf(subsystem);
        if (!s)
            CkptRecover(ZTe_INVALIDARG);
        entry = MakeInfoEntry(type, blockName);
        LogEntryRec* e = LogEntryOf(entry);
        for (int32_t i = 0; i < e->valueCount && static_cast<size_t>(i) < raws.size(); ++i)
            if (raws[static_cast<size_t>(i)])
                SetField(entry, e->block, i, raws[static_cast<size_t>(i)]);
        if (subtitle)
            StringSwap(&e->text, subtitle);
        if (description)
            StringSwap(&e->desc, description);
        if (roll)
            LogSetRolling(s, entry);
        else
            LogAdd(s, entry);
        return static_cast<LogEntry*>(entry);
    });
    if (entry)
        XObjectRelease(entry);
    return done;
}

// The raw value pointers of a call, one per field of the block.
std::vector<void*> TakeRaws(const char* blockName, va_list args)
{
    std::vector<void*> raws;
    void* block = LookupBlock(blockName);
    if (!block)
        return raws;
    const int32_t n = CkptGuard<int32_t>(0, [&] { return BlockCount(block); });
    XObjectRelease(block);
    for (int32_t i = 0; i < n; ++i)
        raws.push_back(va_arg(args, void*));
    return raws;
}

LogEntry* PairsMessage(LogSubSystem* subsystem, ZTresult type, const char* description,
                       const char* const* pairs, bool roll)
{
    void* entry = nullptr;
    LogEntry* done = CkptGuard<LogEntry*>(nullptr, [&] {
        LogSubRec* s = LogSubOf(subsystem);
        if (!s)
            CkptRecover(ZTe_INVALIDARG);
        entry = LogNewEntry(ZT_LOGENTRY_PAIRS, type, nullptr);
        auto* table = static_cast<const IZtLogEntryTable*>(static_cast<ZtEntry*>(entry)->table);
        for (size_t i = 0; pairs && pairs[i] && pairs[i + 1]; i += 2)
            CkptMethod(table->AddPair(entry, pairs[i], pairs[i + 1]));
        if (description)
            StringSwap(&LogEntryOf(entry)->desc, description);
        if (roll)
            LogSetRolling(s, entry);
        else
            LogAdd(s, entry);
        return static_cast<LogEntry*>(entry);
    });
    if (entry)
        XObjectRelease(entry);
    return done;
}

// --- logservice ----------------------------------------------------------------------------

ZTresult S_ScriptQuery(void*, void** out) noexcept
{
    return CkptBoundary([&] {
        *out = XObjectAllocate("logservice.sq", &s_queryData, GUIDLookup("scriptquery"));
        return ZTe_OK;
    });
}

ZTresult S_SubSystemCount(void*, int32_t* count) noexcept
{
    *count = LogSubSystemCount();
    return ZTe_OK;
}

ZTresult S_SubSystemByIndex(void*, int32_t index, void** out) noexcept
{
    *out = LogSubSystemByIndex(index);
    return *out ? ZTe_OK : ZTe_OUTOFBOUNDS;
}

ZTresult S_SubSystemLookup(void*, const char* name, void** out) noexcept
{
    *out = LogSubSystemLookup(name);
    return *out ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_Master(void*, void** out) noexcept
{
    *out = LogSubSystemMaster();
    return *out ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_InfoBlockCount(void*, int32_t* count) noexcept
{
    *count = LogInfoBlockCount();
    return ZTe_OK;
}

ZTresult S_InfoBlockByIndex(void*, int32_t index, void** out) noexcept
{
    *out = LogInfoBlockByIndex(index);
    return *out ? ZTe_OK : ZTe_OUTOFBOUNDS;
}

ZTresult S_InfoBlockLookup(void*, const char* name, void** out) noexcept
{
    *out = LogInfoBlockLookup(name);
    return *out ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_SameGroup(void*, const char* a, const char* b) noexcept
{
    if (!LogIsMain())
        return ZTe_FAILED;
    return LogInfoBlockFieldsAreSameGroup(a, b) ? ZTe_OK : ZTe_FALSE;
}

ZTresult S_FieldParts(void*, const char* name, const char** group, const char** sub) noexcept
{
    return LogInfoBlockFieldGetParts(name, group, sub);
}

ZTresult S_MakeMessage(void*, ZTresult type, const char* text, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        *out = LogNewEntry(ZT_LOGENTRY_MESSAGE, type, text);
        return ZTe_OK;
    });
}

ZTresult S_MakeInfoBlockEntry(void*, ZTresult type, const char* block, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        *out = MakeInfoEntry(type, block);
        return ZTe_OK;
    });
}

ZTresult S_MakePairs(void*, ZTresult type, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        *out = LogNewEntry(ZT_LOGENTRY_PAIRS, type, nullptr);
        return ZTe_OK;
    });
}

ZTresult S_SetMonitor(void*, void* object) noexcept
{
    return CkptBoundary([&] {
        LogSysSetMonitor(object);
        return (object && !g_log.monitor) ? ZTe_NOINTERFACE : ZTe_OK;
    });
}

void* S_AcquireMonitor(void*) noexcept
{
    return LogSysAcquireMonitor();
}

ZTresult S_EnableLogging(void*, const char* name, int32_t enable) noexcept
{
    LogSysEnableLogging(name, enable);
    return ZTe_OK;
}

ZTresult S_IsLoggingEnabled(void*, const char* name) noexcept
{
    return LogSysIsLoggingEnabled(name) ? ZTe_OK : ZTe_FALSE;
}

ZTresult S_MakeFromMessage(void*, void* message, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        *out = LogNewMessageFromObject(message);
        return ZTe_OK;
    });
}

ZTresult S_DebugLine(void*, int32_t level, const char* text) noexcept
{
    DBLSprintf(level, "sdklog", "%s", text ? text : "");
    return ZTe_OK;
}

ZTresult S_DebugChannelLine(void*, int32_t level, const char* channel, const char* text) noexcept
{
    DBLSprintf(level, channel ? channel : "sdklog", "%s", text ? text : "");
    return ZTe_OK;
}

IZtLogServiceTable s_serviceTable = {nullptr,
                                     nullptr,
                                     nullptr,
                                     S_ScriptQuery,
                                     S_SubSystemCount,
                                     S_SubSystemByIndex,
                                     S_SubSystemLookup,
                                     S_Master,
                                     S_InfoBlockCount,
                                     S_InfoBlockByIndex,
                                     S_InfoBlockLookup,
                                     S_SameGroup,
                                     S_FieldParts,
                                     S_MakeMessage,
                                     S_MakeInfoBlockEntry,
                                     S_MakePairs,
                                     S_SetMonitor,
                                     S_AcquireMonitor,
                                     S_EnableLogging,
                                     S_IsLoggingEnabled,
                                     S_MakeFromMessage,
                                     S_DebugLine,
                                     S_DebugChannelLine};

// --- The script-query object -----------------------------------------------------------------

// The leading words of an "exo" value object's data: its type and raw value.
struct ExoPacketView
{
    ExoType* type;
    void* value;
};

typedef ZTresult (*SetStringFn)(void*, const char*);

ZTresult Q_Select(void*, const char*) noexcept
{
    return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
}

ZTresult Q_Query(void*, const char* attribute, void* value) noexcept
{
    if (attribute && *attribute)
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    return CkptBoundary([&] {
        auto* packet = value ? static_cast<ExoPacketView*>(XObjectCast(value, "exo")) : nullptr;
        if (!packet || !packet->type || !packet->type->name || strcmp(packet->type->name, "string") != 0)
            return ZTe_QUERY_MISMATCHED_TYPE;
        void* v = XObjectMorph(value, GUIDLookup(ZT_GUID_VALUE));
        CkptArm1(1, ReleaseArm, v);
        return reinterpret_cast<SetStringFn>(ZT_SLOT(v, 12))(v, "dummy");
    });
}

ZTresult Q_ValueType(void*, const char*, int32_t* code) noexcept
{
    *code = 3;
    return ZTe_OK;
}

ZTresult Q_ValueTypeName(void*, const char*, const char** name) noexcept
{
    *name = "string";
    return ZTe_OK;
}

IZtLogQueryTable s_queryTable = {nullptr, nullptr, nullptr, Q_Select, Q_Query, Q_ValueType, Q_ValueTypeName};

// --- Console lines ------------------------------------------------------------------------------

void Line(bool debug, const char* label, const char* debugForm, const char* printForm, const char* text)
{
    if (debug)
        DBprintf(debugForm, label, text);
    else
        LogPrint(label, printForm, label, text);
}

} // namespace

// --- Internal -----------------------------------------------------------------------------------

LogInfoBlockRec* LogBlockOf(void* block)
{
    return block ? static_cast<LogInfoBlockRec*>(XObjectCast(block, "loginfoblock.internal")) : nullptr;
}

int32_t LogBlockFieldIndex(void* block, const char* field)
{
    const int32_t n = BlockCount(block);
    for (int32_t i = 0; i < n; ++i) {
        const char* name = BlockField(block, i, false);
        if (name && strcmp(name, field) == 0)
            return i;
    }
    return -1;
}

void LogInfoDefineTypes()
{
    XCOMDefineObject("loginfoblock.internal", BlockRef);
    XCOMAddInterface("loginfoblock.internal", g_log.guidBlock, &s_blockTable);
    XCOMDefineObject("logservice.sq", nullptr);
    const ZtGUID* query = GUIDLookup("scriptquery");
    if (!query)
        CkptRecover(ZTe_STARTUP);
    XCOMAddInterface("logservice.sq", query, &s_queryTable);
    XCOMAddInterface("global", g_log.guidService, &s_serviceTable);
}

void LogInfoFreeAll()
{
    OrdFreeAll(&g_log.infoBlocks, FreeReg);
}

void LogRegisterServerBlock(const char* name, void* server)
{
    CkptGuard(0, [&] {
        AddReg(name, server, nullptr);
        return 0;
    });
}

void LogEchoStructured(LogEntryRec* e, const char* label)
{
    const bool debug = e->type == ZTe_LOG_DEBUG;
    CkptGuard(0, [&] {
        if (e->klass == ZT_LOGENTRY_INFOBLOCK && e->block) {
            Line(debug, label, "! (%s) Debug Log -- %s\n", "! (%s) %s", LogStripText(BlockName(e->block)));
            if (e->text)
                Line(debug, label, "! (%s)   (%s)\n", "! (%s)   (%s)", LogStripText(e->text));
            for (int32_t i = 0; i < e->valueCount; ++i) {
                char value[LOG_LINE_BUFSIZE];
                value[0] = 0;
                if (!LogInfoBlockEncodeValue(reinterpret_cast<LogEntry*>(e->self), i, value, sizeof(value)))
                    value[0] = 0;
                Line(debug, label, "! (%s) Debug Log -- %s", "! (%s)  %s",
                     LogStripText(BlockField(e->block, i, false)));
                Line(debug, label, "! (%s) :  %s\n", "! (%s) :  %s", LogStripText(value));
            }
        } else if (e->klass == ZT_LOGENTRY_PAIRS) {
            for (uint32_t i = 0; i < e->pairs.count; ++i) {
                auto* p = OrdAt<LogPairRec>(&e->pairs, i);
                const char* name = RollBufCopy(LogStripText(p->name));
                const char* value = LogStripText(p->value);
                if (debug)
                    DBprintf("! (%s) Debug Log -- %s = %s\n", label, name, value);
                else
                    LogPrint(label, "! (%s)  %s = %s", label, name, value);
            }
        }
        if (e->desc)
            Line(debug, label, "! (%s) Debug Log -- %s", "! (%s) %s", LogStripText(e->desc));
        return 0;
    });
}

// --- Info blocks -----------------------------------------------------------------------------------

int LogInfoBlockDefine(const char* name, const LogInfoBlockRow* rows)
{
    if (!g_log.lock || !name)
        return 0;
    return CkptGuard(0, [&] {
        // The record belongs to the object once it exists.
        void* block = CkptInner<void*>(nullptr, [&] {
            auto* b = static_cast<LogInfoBlockRec*>(StdAlloc(sizeof(LogInfoBlockRec)));
            CkptArm1(0, FreeBlockArm, b);
            b->name = StringCopy(name);
            b->rows = rows;
            while (rows && rows[b->count].name)
                ++b->count;
            b->self = XObjectAllocate("loginfoblock.internal", b, g_log.guidBlock);
            return b->self;
        });
        CkptArm1(0, ReleaseArm, block);
        AddReg(name, nullptr, block);
        return 1;
    });
}

LogInfoBlock* LogInfoBlockLookup(const char* name)
{
    return static_cast<LogInfoBlock*>(CkptGuard<void*>(nullptr, [&] { return LookupBlock(name); }));
}

int32_t LogInfoBlockCount(void)
{
    if (!g_log.lock)
        return 0;
    LogLock();
    const auto n = static_cast<int32_t>(g_log.infoBlocks.count);
    LogUnlock();
    return n;
}

LogInfoBlock* LogInfoBlockByIndex(int32_t index)
{
    if (!g_log.lock)
        return nullptr;
    LogInfoBlockReg found{};
    LogLock();
    if (index >= 0 && static_cast<uint32_t>(index) < g_log.infoBlocks.count) {
        found = *OrdAt<LogInfoBlockReg>(&g_log.infoBlocks, static_cast<uint32_t>(index));
        Hold(found);
    }
    LogUnlock();
    if (found.block)
        return static_cast<LogInfoBlock*>(found.block);
    ServerHold held(found.server);
    return static_cast<LogInfoBlock*>(
        found.server ? CkptGuard<void*>(nullptr, [&] { return LogServerBlock(found.server); }) : nullptr);
}

const char* LogInfoBlockName(LogInfoBlock* block)
{
    return block ? CkptGuard<const char*>(nullptr, [&] { return BlockName(block); }) : nullptr;
}

int32_t LogInfoBlockFieldCount(LogInfoBlock* block)
{
    return block ? CkptGuard<int32_t>(0, [&] { return BlockCount(block); }) : 0;
}

const char* LogInfoBlockFieldName(LogInfoBlock* block, int32_t index)
{
    return block ? CkptGuard<const char*>(nullptr, [&] { return BlockField(block, index, false); }) : nullptr;
}

const char* LogInfoBlockFieldType(LogInfoBlock* block, int32_t index)
{
    return block ? CkptGuard<const char*>(nullptr, [&] { return BlockField(block, index, true); }) : nullptr;
}

int LogInfoBlockFieldsAreSameGroup(const char* a, const char* b)
{
    if (!LogIsMain() || !a || !b)
        return 0;
    const char* da = strchr(a, '.');
    const char* db = strchr(b, '.');
    if (!da || !db || da - a != db - b)
        return 0;
    return memcmp(a, b, static_cast<size_t>(da - a)) == 0;
}

ZTresult LogInfoBlockFieldGetParts(const char* name, const char** group, const char** sub)
{
    if (!LogIsMain() || !name)
        return ZTe_FAILED;
    snprintf(t_parts, sizeof(t_parts), "%s", name);
    char* dot = strchr(t_parts, '.');
    if (dot)
        *dot = 0;
    const char* after = strchr(name, '.');
    if (group)
        *group = t_parts;
    if (sub)
        *sub = after ? after + 1 : nullptr;
    return ZTe_OK;
}

int LogInfoBlockEncodeValue(LogEntry* entry, int32_t index, char* buffer, int32_t size)
{
    LogEntryRec* e = LogEntryOf(entry);
    if (!e || e->klass != ZT_LOGENTRY_INFOBLOCK || index < 0 || index >= e->valueCount || !e->values[index])
        return 0;
    return CkptGuard(0, [&] {
        void* text = XObjectMorph(e->values[index], GUIDLookup(ZT_GUID_VALUETEXT));
        CkptArm1(1, ReleaseArm, text);
        auto* table = static_cast<const IZtValueTextTable*>(static_cast<ZtEntry*>(text)->table);
        CkptMethod(table->Encode(text, buffer, size));
        return 1;
    });
}

// --- Structured messages -----------------------------------------------------------------------------

LogEntry* LogInfoBlockMessage(LogSubSystem* subsystem, ZTresult type, const char* block, ...)
{
    va_list args;
    va_start(args, block);
    std::vector<void*> raws = TakeRaws(block, args);
    va_end(args);
    return InfoMessage(subsystem, type, block, nullptr, nullptr, raws, false);
}

LogEntry* LogInfoBlockMessageDetailed(LogSubSystem* subsystem, ZTresult type, const char* block,
                                      const char* subtitle, const char* description, ...)
{
    va_list args;
    va_start(args, description);
    std::vector<void*> raws = TakeRaws(block, args);
    va_end(args);
    return InfoMessage(subsystem, type, block, subtitle, description, raws, false);
}

LogEntry* LogRollInfoBlockMessage(LogSubSystem* subsystem, ZTresult type, const char* block, ...)
{
    va_list args;
    va_start(args, block);
    std::vector<void*> raws = TakeRaws(block, args);
    va_end(args);
    return InfoMessage(subsystem, type, block, nullptr, nullptr, raws, true);
}

LogEntry* LogRollInfoBlockMessageDetailed(LogSubSystem* subsystem, ZTresult type, const char* block,
                                          const char* subtitle, const char* description, ...)
{
    va_list args;
    va_start(args, description);
    std::vector<void*> raws = TakeRaws(block, args);
    va_end(args);
    return InfoMessage(subsystem, type, block, subtitle, description, raws, true);
}

LogEntry* LogPairsMessage(LogSubSystem* subsystem, ZTresult type, const char* description,
                          const char* const* pairs)
{
    return PairsMessage(subsystem, type, description, pairs, false);
}

LogEntry* LogRollPairsMessage(LogSubSystem* subsystem, ZTresult type, const char* description,
                              const char* const* pairs)
{
    return PairsMessage(subsystem, type, description, pairs, true);
}

// --- Progress monitor -----------------------------------------------------------------------------------

void LogSysSetMonitor(void* object)
{
    if (g_log.monitor)
        XObjectRelease(g_log.monitor);
    g_log.monitor = nullptr;
    g_log.monitorCount = 0;
    if (object)
        g_log.monitor =
            CkptGuard<void*>(nullptr, [&] { return XObjectQuery(object, GUIDLookup(ZT_GUID_MONITOR)); });
}

void* LogSysAcquireMonitor(void)
{
    void* monitor = g_log.monitorCount == 0 ? g_log.monitor : nullptr;
    ++g_log.monitorCount;
    return monitor;
}
