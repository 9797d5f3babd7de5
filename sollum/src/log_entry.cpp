// log_entry.cpp -- log entries: the "logentry" object and its IZtLogEntry
// interface, and the exported entry accessors.
#include <string.h>
#include <time.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/log.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include <ztcom.h>

#include "log_internal.h"

namespace {

// The time text of LogEntryTimeString, one per thread.
thread_local char t_timeText[32];

void FreePair(void* element)
{
    auto* p = static_cast<LogPairRec*>(element);
    StringFree(p->name);
    StringFree(p->value);
    FreeHeap(p, sizeof(LogPairRec));
}

void FreeEntry(LogEntryRec* e)
{
    for (uint32_t i = 0; i < e->children.count; ++i)
        XObjectRelease(e->children.items[i]);
    OrdFree(&e->children);
    OrdFree(&e->subsystems);
    StringFree(e->text);
    StringFree(e->desc);
    if (e->message)
        XObjectRelease(e->message);
    for (int32_t i = 0; i < e->valueCount; ++i)
        if (e->values[i])
            XObjectRelease(e->values[i]);
    if (e->values)
        FreeHeap(e->values, sizeof(void*) * static_cast<size_t>(e->valueCount));
    if (e->block)
        XObjectRelease(e->block);
    OrdFreeAll(&e->pairs, FreePair);
    FreeHeap(e, sizeof(LogEntryRec));
}

void EntryRef(void* data, int flag)
{
    if (!flag)
        FreeEntry(static_cast<LogEntryRec*>(data));
}

void FreeEntryArm(void* data)
{
    FreeEntry(static_cast<LogEntryRec*>(data));
}

LogEntryRec* Entry(void* self)
{
    LogEntryRec* e = LogEntryOf(self);
    if (!e)
        CkptRecover(ZTe_INVALIDARG);
    return e;
}

// Changing operations off the main thread: only while in no subsystem.
bool MayChange(LogEntryRec* e)
{
    return LogIsMain() || e->subsystems.count == 0;
}

#define CLASS_IS(e, k)                                                                                       \
    if ((e)->klass != (k))                                                                                   \
    return ZTe_NOTAVAILABLE

// Index of a field by name, or the index checked against the count.
ZTresult FieldIndex(LogEntryRec* e, const char* field, int32_t* index)
{
    if (!field) {
        return (*index >= 0 && *index < e->valueCount) ? ZTe_OK : ZTe_OUTOFBOUNDS;
    }
    const int32_t i = e->block ? LogBlockFieldIndex(e->block, field) : -1;
    if (i < 0 || i >= e->valueCount)
        return ZTe_NOTFOUND;
    *index = i;
    return ZTe_OK;
}

typedef ZTresult (*CloneFn)(void* self, void** out);

ZTresult E_AddChild(void* self, void* child) noexcept
{
    return CkptBoundary([&] {
        Entry(self);
        LogAddChild(self, child);
        return ZTe_OK;
    });
}

ZTresult E_SetSubtitle(void* self, const char* text) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_INFOBLOCK);
        if (!MayChange(e))
            return ZTe_FAILED;
        StringSwap(&e->text, text);
        return ZTe_OK;
    });
}

ZTresult E_SetDesc(void* self, const char* text) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        if (e->klass != ZT_LOGENTRY_INFOBLOCK && e->klass != ZT_LOGENTRY_PAIRS)
            return ZTe_NOTAVAILABLE;
        if (!MayChange(e))
            return ZTe_FAILED;
        StringSwap(&e->desc, text);
        return ZTe_OK;
    });
}

ZTresult E_SetValue(void* self, const char* field, int32_t index, void* value) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_INFOBLOCK);
        if (!MayChange(e))
            return ZTe_FAILED;
        const ZTresult found = FieldIndex(e, field, &index);
        if (found != ZTe_OK)
            return found;
        void* clone = nullptr;
        if (value)
            CkptMethod(reinterpret_cast<CloneFn>(ZT_SLOT(value, 3))(value, &clone));
        if (e->values[index])
            XObjectRelease(e->values[index]);
        e->values[index] = clone;
        return ZTe_OK;
    });
}

ZTresult E_AddPair(void* self, const char* name, const char* value) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        if (!MayChange(e))
            return ZTe_FAILED;
        OrdSetMax(&e->pairs, e->pairs.count + 1);
        auto* p = static_cast<LogPairRec*>(StdAlloc(sizeof(LogPairRec)));
        CkptArm1(0, FreePair, p);
        p->name = StringCopy(name ? name : "");
        p->value = StringCopy(value ? value : "");
        OrdAppend(&e->pairs, p);
        return ZTe_OK;
    });
}

ZTresult E_Class(void* self, int32_t* klass) noexcept
{
    return CkptBoundary([&] {
        *klass = Entry(self)->klass;
        return ZTe_OK;
    });
}

ZTresult E_Type(void* self, ZTresult* type) noexcept
{
    return CkptBoundary([&] {
        *type = Entry(self)->type;
        return ZTe_OK;
    });
}

ZTresult E_Time(void* self, int64_t* seconds) noexcept
{
    return CkptBoundary([&] {
        *seconds = Entry(self)->time;
        return ZTe_OK;
    });
}

ZTresult E_TimeString(void* self, const char** text) noexcept
{
    return CkptBoundary([&] {
        const time_t t = static_cast<time_t>(Entry(self)->time);
        struct tm local;
        localtime_r(&t, &local);
        // The fixed English form, whatever the user's locale.
        asctime_r(&local, t_timeText);
        *text = t_timeText;
        return ZTe_OK;
    });
}

#define MAIN_ONLY()                                                                                          \
    if (!LogIsMain())                                                                                        \
    return ZTe_FAILED

ZTresult E_ChildCount(void* self, int32_t* count) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_MESSAGE);
        *count = static_cast<int32_t>(e->children.count);
        return ZTe_OK;
    });
}

ZTresult E_ChildByIndex(void* self, int32_t index, void** out) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        *out = nullptr;
        CLASS_IS(e, ZT_LOGENTRY_MESSAGE);
        if (index < 0 || static_cast<uint32_t>(index) >= e->children.count)
            return ZTe_OUTOFBOUNDS;
        *out = XObjectAddRef(e->children.items[index]);
        return ZTe_OK;
    });
}

void* E_PeekChild(void* self, int32_t index) noexcept
{
    if (!LogIsMain())
        return nullptr;
    LogEntryRec* e = LogEntryOf(self);
    if (!e || e->klass != ZT_LOGENTRY_MESSAGE || index < 0
        || static_cast<uint32_t>(index) >= e->children.count)
        return nullptr;
    return e->children.items[index];
}

ZTresult E_SubSystemCount(void* self, int32_t* count) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_MESSAGE);
        *count = static_cast<int32_t>(e->subsystems.count);
        return ZTe_OK;
    });
}

ZTresult E_SubSystemByIndex(void* self, int32_t index, void** out) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        *out = nullptr;
        CLASS_IS(e, ZT_LOGENTRY_MESSAGE);
        if (index < 0 || static_cast<uint32_t>(index) >= e->subsystems.count)
            return ZTe_OUTOFBOUNDS;
        *out = XObjectAddRef(OrdAt<LogSubRec>(&e->subsystems, static_cast<uint32_t>(index))->self);
        return ZTe_OK;
    });
}

ZTresult E_Message(void* self, const char** text) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_MESSAGE);
        *text = LogEntryText(e);
        return ZTe_OK;
    });
}

ZTresult E_Subtitle(void* self, const char** text) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_INFOBLOCK);
        *text = e->text;
        return ZTe_OK;
    });
}

ZTresult E_Desc(void* self, const char** text) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_INFOBLOCK);
        *text = e->desc;
        return ZTe_OK;
    });
}

ZTresult E_InfoBlock(void* self, void** out) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        *out = nullptr;
        CLASS_IS(e, ZT_LOGENTRY_INFOBLOCK);
        *out = e->block ? XObjectAddRef(e->block) : nullptr;
        return ZTe_OK;
    });
}

ZTresult E_Value(void* self, const char* field, int32_t index, void** out) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        *out = nullptr;
        CLASS_IS(e, ZT_LOGENTRY_INFOBLOCK);
        const ZTresult found = FieldIndex(e, field, &index);
        if (found != ZTe_OK)
            return found;
        *out = e->values[index] ? XObjectAddRef(e->values[index]) : nullptr;
        return ZTe_OK;
    });
}

ZTresult E_PairCount(void* self, int32_t* count) noexcept
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        CLASS_IS(e, ZT_LOGENTRY_PAIRS);
        *count = static_cast<int32_t>(e->pairs.count);
        return ZTe_OK;
    });
}

ZTresult PairPart(void* self, int32_t index, const char** text, bool name)
{
    return CkptBoundary([&] {
        LogEntryRec* e = Entry(self);
        *text = nullptr;
        CLASS_IS(e, ZT_LOGENTRY_PAIRS);
        if (index < 0 || static_cast<uint32_t>(index) >= e->pairs.count)
            return ZTe_OUTOFBOUNDS;
        auto* p = OrdAt<LogPairRec>(&e->pairs, static_cast<uint32_t>(index));
        *text = name ? p->name : p->value;
        return ZTe_OK;
    });
}

ZTresult E_PairName(void* self, int32_t index, const char** text) noexcept
{
    return PairPart(self, index, text, true);
}

ZTresult E_PairValue(void* self, int32_t index, const char** text) noexcept
{
    return PairPart(self, index, text, false);
}

IZtLogEntryTable s_entryTable = {nullptr,
                                 nullptr,
                                 nullptr,
                                 E_AddChild,
                                 E_SetSubtitle,
                                 E_SetDesc,
                                 E_SetValue,
                                 E_AddPair,
                                 E_Class,
                                 E_Type,
                                 E_Time,
                                 E_TimeString,
                                 E_ChildCount,
                                 E_ChildByIndex,
                                 E_PeekChild,
                                 E_SubSystemCount,
                                 E_SubSystemByIndex,
                                 E_Message,
                                 E_Subtitle,
                                 E_Desc,
                                 E_InfoBlock,
                                 E_Value,
                                 E_PairCount,
                                 E_PairName,
                                 E_PairValue};

} // namespace

// --- Internal -------------------------------------------------------------------

LogEntryRec* LogEntryOf(void* entry)
{
    return entry ? static_cast<LogEntryRec*>(XObjectCast(entry, "logentry")) : nullptr;
}

void LogEntryDefineTypes()
{
    XCOMDefineObject("logentry", EntryRef);
    XCOMAddInterface("logentry", g_log.guidEntry, &s_entryTable);
}

void* LogNewEntry(int32_t klass, ZTresult type, const char* text)
{
    auto* e = static_cast<LogEntryRec*>(StdAlloc(sizeof(LogEntryRec)));
    return CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, FreeEntryArm, e);
        e->klass = klass;
        e->type = type;
        e->time = static_cast<int64_t>(time(nullptr));
        if (text)
            e->text = StringCopy(text);
        e->self = XObjectAllocate("logentry", e, g_log.guidEntry);
        return e->self;
    });
}

const char* LogEntryText(LogEntryRec* e)
{
    if (!e->message)
        return e->text;
    const char* text = nullptr;
    if (g_log.decoder && g_log.decoder(e->message, &text) >= 0 && text)
        return text;
    return "";
}

// --- Exported accessors ------------------------------------------------------------

int32_t LogEntryClass(LogEntry* entry)
{
    int32_t k = 0;
    return E_Class(entry, &k) == ZTe_OK ? k : 0;
}

ZTresult LogEntryType(LogEntry* entry)
{
    ZTresult t = 0;
    return E_Type(entry, &t) == ZTe_OK ? t : 0;
}

int64_t LogEntryTime(LogEntry* entry)
{
    int64_t t = 0;
    return E_Time(entry, &t) == ZTe_OK ? t : 0;
}

const char* LogEntryTimeString(LogEntry* entry)
{
    const char* text = nullptr;
    return E_TimeString(entry, &text) == ZTe_OK ? text : nullptr;
}

int32_t LogEntryChildCount(LogEntry* entry)
{
    int32_t n = 0;
    return E_ChildCount(entry, &n) == ZTe_OK ? n : 0;
}

LogEntry* LogEntryChildByIndex(LogEntry* entry, int32_t index)
{
    void* c = nullptr;
    E_ChildByIndex(entry, index, &c);
    return static_cast<LogEntry*>(c);
}

LogEntry* LogEntryPeekChildByIndex(LogEntry* entry, int32_t index)
{
    return static_cast<LogEntry*>(E_PeekChild(entry, index));
}

int32_t LogEntrySubSystemCount(LogEntry* entry)
{
    int32_t n = 0;
    return E_SubSystemCount(entry, &n) == ZTe_OK ? n : 0;
}

LogSubSystem* LogEntrySubSystemByIndex(LogEntry* entry, int32_t index)
{
    void* s = nullptr;
    E_SubSystemByIndex(entry, index, &s);
    return static_cast<LogSubSystem*>(s);
}

const char* LogEntryMessage(LogEntry* entry)
{
    const char* text = nullptr;
    return E_Message(entry, &text) == ZTe_OK ? text : nullptr;
}

const char* LogEntrySubtitle(LogEntry* entry)
{
    const char* text = nullptr;
    return E_Subtitle(entry, &text) == ZTe_OK ? text : nullptr;
}

const char* LogEntryDesc(LogEntry* entry)
{
    const char* text = nullptr;
    return E_Desc(entry, &text) == ZTe_OK ? text : nullptr;
}

LogInfoBlock* LogEntryInfoBlock(LogEntry* entry)
{
    void* b = nullptr;
    E_InfoBlock(entry, &b);
    return static_cast<LogInfoBlock*>(b);
}

void* LogEntryInfoBlockValue(LogEntry* entry, const char* name, int32_t index)
{
    void* v = nullptr;
    E_Value(entry, name, index, &v);
    return v;
}

int32_t LogEntryPairsCount(LogEntry* entry)
{
    int32_t n = 0;
    return E_PairCount(entry, &n) == ZTe_OK ? n : 0;
}

const char* LogEntryPairsName(LogEntry* entry, int32_t index)
{
    const char* t = nullptr;
    return E_PairName(entry, index, &t) == ZTe_OK ? t : nullptr;
}

const char* LogEntryPairsValue(LogEntry* entry, int32_t index)
{
    const char* t = nullptr;
    return E_PairValue(entry, index, &t) == ZTe_OK ? t : nullptr;
}
