// log_system.cpp -- the log system: start and stop, the subsystem registry,
// subsystems and their bounded lists, the master, adding entries, children
// and rolling entries (queued from other threads), the message functions and
// the console echo.
//
// Sections: deferral from other threads; the main-thread operations; IZtLog;
// console echo; message helpers; internal; start and stop; subsystems;
// messages; console and hooks; servers naming subsystems.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/heap.h>
#include <sollum/log.h>
#include <sollum/math.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "log_internal.h"

LogState g_log;
char g_logPortKey;

namespace {

ZtModuleCount s_module;
char s_deferKey;
char s_pluginKey;

// Deferral events carrying work from other threads.
enum {
    DEFER_ADD = 1,
    DEFER_CHILD = 2,
    DEFER_ROLL = 3,
    DEFER_UNROLL = 4,
};

// The formatting buffers of the message functions, one set per thread.
thread_local char t_messageBuf[LOG_MESSAGE_BUFSIZE];
thread_local char t_subMessageBuf[LOG_MESSAGE_BUFSIZE];
thread_local char t_rollBuf[LOG_ROLL_BUFSIZE];

void DefaultPrintLine(const char* line, const char*)
{
    fputs(line, stdout);
    fflush(stdout);
}

void UnlockArm()
{
    LogUnlock();
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void Notify(uint32_t code, void* first, void* second)
{
    LogEventPair pair = {first, second};
    PortNotify(g_log.port, &g_logPortKey, code, &pair);
}

// Drops the oldest entries of a list until it holds at most keep; with
// events, each drop is announced with {who, entry}.
void Trim(LogSubRec* list, uint32_t keep, bool events, LogSubRec* owner)
{
    while (list->entries.count > keep) {
        void* oldest = list->entries.items[0];
        if (events)
            Notify(LOGEV_ENTRY_REMOVED, list->self, oldest);
        OrdShift(&list->entries);
        if (owner)
            OrdRemoveElt(&LogEntryOf(oldest)->subsystems, owner);
        XObjectRelease(oldest);
    }
}

void AppendBounded(LogSubRec* list, void* entry, LogSubRec* owner)
{
    if (list->max > 0 && list->entries.count >= static_cast<uint32_t>(list->max))
        Trim(list, static_cast<uint32_t>(list->max - 1), true, owner);
    OrdSetMax(&list->entries, list->entries.count + 1);
    XObjectAddRef(entry);
    OrdAppend(&list->entries, entry);
}

void SubRef(void* data, int flag)
{
    if (flag)
        return;
    auto* s = static_cast<LogSubRec*>(data);
    for (uint32_t i = 0; i < s->entries.count; ++i) {
        void* e = s->entries.items[i];
        if (LogEntryRec* r = LogEntryOf(e))
            OrdRemoveElt(&r->subsystems, s);
        XObjectRelease(e);
    }
    OrdFree(&s->entries);
    if (s->rolling) {
        if (LogEntryRec* r = LogEntryOf(s->rolling))
            OrdRemoveElt(&r->subsystems, s);
        XObjectRelease(s->rolling);
    }
    StringFree(s->name);
    FreeHeap(s, sizeof(LogSubRec));
}

void FreeSubArm(void* rec)
{
    auto* s = static_cast<LogSubRec*>(rec);
    StringFree(s->name);
    FreeHeap(s, sizeof(LogSubRec));
}

LogSubRec* FindSub(const char* name)
{
    for (uint32_t i = 0; i < g_log.subsystems.count; ++i) {
        auto* s = OrdAt<LogSubRec>(&g_log.subsystems, i);
        if (name && s->name && strcmp(s->name, name) == 0)
            return s;
    }
    return nullptr;
}

// Registers a subsystem; raises ZTe_ALREADYEXISTS for a registered name.
LogSubRec* Register(const char* name)
{
    LogSubRec* made = CkptInner<LogSubRec*>(nullptr, [&] {
        LogLock();
        CkptArm0(1, UnlockArm);
        if (FindSub(name)) {
            DBSprintf("logsys", "LogSubSystem_Create():  Subsystem already registered -- %s\n", name);
            CkptRecover(ZTe_ALREADYEXISTS);
        }
        OrdSetMax(&g_log.subsystems, g_log.subsystems.count + 1);
        auto* s = static_cast<LogSubRec*>(StdAlloc(sizeof(LogSubRec)));
        CkptArm1(0, FreeSubArm, s);
        s->name = StringCopy(name);
        s->max = LOG_DEFAULT_MAX;
        s->enabled = 1;
        const int at = name ? OrdLookupRawString(&g_log.disabled, name) : -1;
        s->self = XObjectAllocate("logsubsystem", s, g_log.guidSub);
        // The object owns the record now; nothing below can fail.
        if (at >= 0) {
            StringFree(static_cast<char*>(OrdRemove(&g_log.disabled, nullptr, static_cast<uint32_t>(at))));
            s->enabled = 0;
        }
        OrdAppend(&g_log.subsystems, s);
        return s;
    });
    if (made)
        PortNotify(g_log.port, &g_logPortKey, LOGEV_SUBSYSTEM_ADDED, made->self);
    return made;
}

// --- Deferral from other threads ------------------------------------------------------

void Defer(uint32_t code, void* first, void* second)
{
    CkptInnerVoid([&] {
        XObjectAddRef(first);
        CkptArm1(0, ReleaseArm, first);
        if (code == DEFER_UNROLL) {
            PortNotify(g_log.deferral, &s_deferKey, code, first);
            return;
        }
        XObjectAddRef(second);
        CkptArm1(0, ReleaseArm, second);
        auto* pair = static_cast<LogEventPair*>(StdAlloc(sizeof(LogEventPair)));
        CkptArm2PS(0, StdFreeArm, pair, sizeof(LogEventPair));
        pair->first = first;
        pair->second = second;
        PortNotify(g_log.deferral, &s_deferKey, code, pair);
    });
}

void DeferRelease(void* data, uint32_t code)
{
    if (code == DEFER_UNROLL) {
        XObjectRelease(data);
        return;
    }
    auto* pair = static_cast<LogEventPair*>(data);
    XObjectRelease(pair->second);
    XObjectRelease(pair->first);
    FreeHeap(pair, sizeof(LogEventPair));
}

void DoAdd(LogSubRec* s, void* entry);
void DoChild(void* parent, void* child);
void DoRoll(LogSubRec* s, void* entry);
void DoUnroll(LogSubRec* s);

void DeferHandler(void*, void*, uint32_t code, void* data)
{
    CkptGuard(0, [&] {
        if (code == DEFER_UNROLL) {
            if (LogSubRec* s = LogSubOf(data))
                DoUnroll(s);
            return 0;
        }
        auto* pair = static_cast<LogEventPair*>(data);
        if (code == DEFER_CHILD) {
            DoChild(pair->first, pair->second);
        } else if (LogSubRec* s = LogSubOf(pair->first)) {
            if (code == DEFER_ADD)
                DoAdd(s, pair->second);
            else if (code == DEFER_ROLL)
                DoRoll(s, pair->second);
        }
        return 0;
    });
}

// --- The main-thread operations ------------------------------------------------------

void DoAdd(LogSubRec* s, void* entry)
{
    LogEntryRec* e = LogEntryOf(entry);
    if (!e)
        CkptRecover(ZTe_INVALIDARG);
    OrdAppend(&e->subsystems, s);
    AppendBounded(s, entry, s);
    if (g_log.master && s != g_log.master)
        AppendBounded(g_log.master, entry, nullptr);
    LogEcho(entry);
    Notify(LOGEV_ENTRY_ADDED, s->self, entry);
}

void DoChild(void* parent, void* child)
{
    LogEntryRec* p = LogEntryOf(parent);
    if (!p || !LogEntryOf(child))
        CkptRecover(ZTe_INVALIDARG);
    OrdSetMax(&p->children, p->children.count + 1);
    XObjectAddRef(child);
    OrdAppend(&p->children, child);
    Notify(LOGEV_CHILD_ADDED, parent, child);
    LogEcho(child);
}

void DoRoll(LogSubRec* s, void* entry)
{
    LogEntryRec* e = LogEntryOf(entry);
    if (!e)
        CkptRecover(ZTe_INVALIDARG);
    OrdSetMax(&e->subsystems, e->subsystems.count + 1);
    if (s->rolling) {
        if (LogEntryRec* old = LogEntryOf(s->rolling))
            OrdRemoveElt(&old->subsystems, s);
        XObjectRelease(s->rolling);
    }
    XObjectAddRef(entry);
    s->rolling = entry;
    OrdAppend(&e->subsystems, s);
    Notify(LOGEV_ROLLING_SET, s->self, entry);
}

void DoUnroll(LogSubRec* s)
{
    void* old = s->rolling;
    if (!old)
        return;
    Notify(LOGEV_ROLLING_CLEARED, s->self, old);
    if (LogEntryRec* e = LogEntryOf(old))
        OrdRemoveElt(&e->subsystems, s);
    s->rolling = nullptr;
    XObjectRelease(old);
}

// Empties the list with an event per entry; the entries go to taken, each
// still referenced.
void ClearOne(LogSubRec* s, OrdArray* taken)
{
    OrdSetMax(taken, taken->count + s->entries.count);
    while (s->entries.count) {
        void* e = s->entries.items[0];
        Notify(LOGEV_ENTRY_REMOVED, s->self, e);
        OrdShift(&s->entries);
        OrdAppend(taken, e);
    }
}

// Removes from the master the entries of a subsystem named as s.
void ClearFromMaster(LogSubRec* s, OrdArray* taken)
{
    LogSubRec* m = g_log.master;
    for (uint32_t i = 0; i < m->entries.count;) {
        void* e = m->entries.items[i];
        LogEntryRec* r = LogEntryOf(e);
        bool match = false;
        for (uint32_t k = 0; r && k < r->subsystems.count && !match; ++k) {
            auto* owner = OrdAt<LogSubRec>(&r->subsystems, k);
            match = owner->name && s->name && strcmp(owner->name, s->name) == 0;
        }
        if (!match) {
            ++i;
            continue;
        }
        OrdSetMax(taken, taken->count + 1);
        Notify(LOGEV_ENTRY_REMOVED, m->self, e);
        OrdRemove(&m->entries, nullptr, i);
        OrdAppend(taken, e);
    }
}

void ReleaseTaken(void* array)
{
    auto* taken = static_cast<OrdArray*>(array);
    for (uint32_t i = 0; i < taken->count; ++i)
        XObjectRelease(taken->items[i]);
    OrdFree(taken);
}

void ClearSub(LogSubRec* s)
{
    OrdArray taken;
    OrdInit(&taken);
    CkptInnerVoid([&] {
        CkptArm1(1, ReleaseTaken, &taken);
        const uint32_t own = s->entries.count;
        ClearOne(s, &taken);
        ClearFromMaster(s, &taken);
        // The entries leave the subsystem's own list last, so the master
        // walk above still finds them by their subsystem.
        for (uint32_t i = 0; i < own; ++i)
            if (LogEntryRec* r = LogEntryOf(taken.items[i]))
                OrdRemoveElt(&r->subsystems, s);
    });
}

void ClearAll(LogSubRec* s)
{
    if (s != g_log.master) {
        ClearSub(s);
        return;
    }
    OrdArray taken;
    OrdInit(&taken);
    CkptInnerVoid([&] {
        CkptArm1(1, ReleaseTaken, &taken);
        ClearOne(s, &taken);
    });
    for (uint32_t i = 0; i < g_log.subsystems.count; ++i)
        ClearSub(OrdAt<LogSubRec>(&g_log.subsystems, i));
}

// --- IZtLog ------------------------------------------------------------------------

inline LogSubRec* Sub(void* self)
{
    LogSubRec* s = LogSubOf(self);
    if (!s)
        CkptRecover(ZTe_INVALIDARG);
    return s;
}

ZTresult Sub_AddEntry(void* self, void* entry) noexcept
{
    return CkptBoundary([&] {
        LogAdd(Sub(self), entry);
        return ZTe_OK;
    });
}

ZTresult Sub_SetRolling(void* self, void* entry) noexcept
{
    return CkptBoundary([&] {
        LogSetRolling(Sub(self), entry);
        return ZTe_OK;
    });
}

ZTresult Sub_ClearRolling(void* self) noexcept
{
    return CkptBoundary([&] {
        LogSubRec* s = Sub(self);
        if (!LogIsMain())
            Defer(DEFER_UNROLL, s->self, nullptr);
        else
            DoUnroll(s);
        return ZTe_OK;
    });
}

#define MAIN_ONLY()                                                                                          \
    if (!LogIsMain())                                                                                        \
    return ZTe_FAILED

ZTresult Sub_EntryCount(void* self, int32_t* count) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        *count = static_cast<int32_t>(Sub(self)->entries.count);
        return ZTe_OK;
    });
}

ZTresult Sub_EntryByIndex(void* self, int32_t index, void** out) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogSubRec* s = Sub(self);
        *out = nullptr;
        if (index < 0 || static_cast<uint32_t>(index) >= s->entries.count)
            return ZTe_OUTOFBOUNDS;
        *out = XObjectAddRef(s->entries.items[index]);
        return ZTe_OK;
    });
}

void* Sub_PeekEntry(void* self, int32_t index) noexcept
{
    if (!LogIsMain())
        return nullptr;
    LogSubRec* s = LogSubOf(self);
    if (!s || index < 0 || static_cast<uint32_t>(index) >= s->entries.count)
        return nullptr;
    return s->entries.items[index];
}

ZTresult Sub_CurrentEntry(void* self, void** out) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogSubRec* s = Sub(self);
        *out = nullptr;
        if (!s->entries.count)
            return ZTe_NOTFOUND;
        *out = XObjectAddRef(s->entries.items[s->entries.count - 1]);
        return ZTe_OK;
    });
}

ZTresult Sub_SetMax(void* self, int32_t max) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogSubRec* s = Sub(self);
        if (max < 1)
            return ZTe_OUTOFBOUNDS;
        s->max = max;
        Trim(s, static_cast<uint32_t>(max), false, s == g_log.master ? nullptr : s);
        return ZTe_OK;
    });
}

ZTresult Sub_Max(void* self, int32_t* max) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        *max = Sub(self)->max;
        return ZTe_OK;
    });
}

ZTresult Sub_Rolling(void* self, void** out) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        LogSubRec* s = Sub(self);
        *out = nullptr;
        if (!s->rolling)
            return ZTe_NOTFOUND;
        *out = XObjectAddRef(s->rolling);
        return ZTe_OK;
    });
}

ZTresult Sub_ClearAll(void* self) noexcept
{
    MAIN_ONLY();
    return CkptBoundary([&] {
        ClearAll(Sub(self));
        return ZTe_OK;
    });
}

ZTresult Sub_Name(void* self, const char** name) noexcept
{
    return CkptBoundary([&] {
        *name = Sub(self)->name;
        return ZTe_OK;
    });
}

IZtLogTable s_subTable = {nullptr,          nullptr,        nullptr,          Sub_AddEntry,  Sub_SetRolling,
                          Sub_ClearRolling, Sub_EntryCount, Sub_EntryByIndex, Sub_PeekEntry, Sub_CurrentEntry,
                          Sub_SetMax,       Sub_Max,        Sub_Rolling,      Sub_ClearAll,  Sub_Name};

// --- Console echo ------------------------------------------------------------------

// Depth of target below entry's children (a direct child is 0), or -1.
int FindBelow(LogEntryRec* entry, void* target, int depth)
{
    for (uint32_t i = entry->children.count; i-- > 0;) {
        void* child = entry->children.items[i];
        if (child == target)
            return depth;
        if (LogEntryRec* c = LogEntryOf(child)) {
            const int d = FindBelow(c, target, depth + 1);
            if (d >= 0)
                return d;
        }
    }
    return -1;
}

const char* Label(void* entry)
{
    LogEntryRec* e = LogEntryOf(entry);
    if (e && e->klass == ZT_LOGENTRY_MESSAGE && e->subsystems.count) {
        auto* s = OrdAt<LogSubRec>(&e->subsystems, 0);
        return RollBufCopy(s->name ? s->name : "(unnamed)");
    }
    // The subsystems are taken under the list lock, then searched without it.
    OrdArray subs;
    OrdInit(&subs);
    LogLock();
    const bool copied = CkptGuard(false, [&] {
        OrdCopy(&subs, &g_log.subsystems);
        return true;
    });
    if (copied)
        for (uint32_t i = 0; i < subs.count; ++i)
            XObjectAddRef(OrdAt<LogSubRec>(&subs, i)->self);
    LogUnlock();
    const char* label = nullptr;
    for (uint32_t i = 0; copied && i < subs.count && !label; ++i) {
        auto* s = OrdAt<LogSubRec>(&subs, i);
        for (uint32_t k = s->entries.count; k-- > 0 && !label;) {
            LogEntryRec* root = LogEntryOf(s->entries.items[k]);
            const int depth = root ? FindBelow(root, entry, 0) : -1;
            if (depth < 0)
                continue;
            const char* name;
            if (!root->subsystems.count) {
                DBfail("sollum/log", __LINE__,
                       "LogEntry_FindRootOfEntry(): Root-level entry has a NULL subsystem!", "");
                name = "(unknown)";
            } else {
                auto* owner = OrdAt<LogSubRec>(&root->subsystems, 0);
                name = owner->name ? owner->name : "(unnamed)";
            }
            const int width = 3 * depth + 3;
            const int n = snprintf(nullptr, 0, "(%s) %*s", name, width, "");
            auto* buf = static_cast<char*>(RollBuf(static_cast<uint32_t>(n) + 1));
            snprintf(buf, static_cast<size_t>(n) + 1, "(%s) %*s", name, width, "");
            label = buf;
        }
    }
    for (uint32_t i = 0; copied && i < subs.count; ++i)
        XObjectRelease(OrdAt<LogSubRec>(&subs, i)->self);
    OrdFree(&subs);
    return label ? label : "(unknown)";
}

// --- Message helpers -----------------------------------------------------------------

LogEntry* FinishAdd(LogSubRec* s, void* entry)
{
    LogAdd(s, entry);
    return static_cast<LogEntry*>(entry);
}

// Makes a message entry of the text and lets place attach it (place returns
// what the caller answers); the maker's reference goes either way, so the
// entry lives on only where it was attached.
template <class Place>
LogEntry* AddTextMessage(ZTresult type, const char* text, Place place)
{
    void* entry = nullptr;
    LogEntry* done = CkptGuard<LogEntry*>(nullptr, [&] {
        entry = LogNewEntry(ZT_LOGENTRY_MESSAGE, type, text);
        return place(entry);
    });
    if (entry)
        XObjectRelease(entry);
    return done;
}

} // namespace

// --- Internal --------------------------------------------------------------------------

void LogLock()
{
    MTSemaphoreWait(g_log.lock);
}

void LogUnlock()
{
    MTSemaphoreSignal(g_log.lock);
}

bool LogIsMain()
{
    return MTSysMainThread() != 0;
}

LogSubRec* LogSubOf(void* subsystem)
{
    return subsystem ? static_cast<LogSubRec*>(XObjectCast(subsystem, "logsubsystem")) : nullptr;
}

void LogAdd(LogSubRec* s, void* entry)
{
    if (!s->enabled)
        CkptRecover(ZTe_DISABLED);
    if (!LogEntryOf(entry))
        CkptRecover(ZTe_INVALIDARG);
    if (!LogIsMain()) {
        Defer(DEFER_ADD, s->self, entry);
        return;
    }
    DoAdd(s, entry);
}

void LogAddChild(void* parent, void* child)
{
    if (!LogEntryOf(parent) || !LogEntryOf(child))
        CkptRecover(ZTe_INVALIDARG);
    if (!LogIsMain()) {
        Defer(DEFER_CHILD, parent, child);
        return;
    }
    DoChild(parent, child);
}

void LogSetRolling(LogSubRec* s, void* entry)
{
    if (!LogEntryOf(entry))
        CkptRecover(ZTe_INVALIDARG);
    if (!LogIsMain()) {
        Defer(DEFER_ROLL, s->self, entry);
        return;
    }
    DoRoll(s, entry);
}

const char* LogStripText(const char* text)
{
    if (!text || !*text)
        return "";
    const size_t n = strlen(text);
    auto* out = static_cast<char*>(RollBuf(static_cast<uint32_t>(n + 1)));
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        if (text[i] != 3) {
            out[o++] = text[i++];
            continue;
        }
        if (i + 1 < n && text[i + 1] == '(') {
            const char* close = strchr(text + i + 2, ')');
            if (!close)
                break; // an incomplete sequence at the end is dropped
            i = static_cast<size_t>(close - text) + 1;
        } else {
            if (i + 3 > n)
                break;
            i += 3;
        }
    }
    out[o] = 0;
    return out;
}

void LogPrint(const char* label, const char* format, ...)
{
    char line[LOG_LINE_BUFSIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    LogPrintLineFn fn = g_log.printLine ? g_log.printLine : DefaultPrintLine;
    fn(line, label);
}

void LogEcho(void* entry)
{
    if (!g_log.console)
        return;
    LogEntryRec* e = LogEntryOf(entry);
    if (!e)
        return;
    const char* label = Label(entry);
    if (e->klass != ZT_LOGENTRY_MESSAGE) {
        LogEchoStructured(e, label);
        return;
    }
    const char* text = LogStripText(LogEntryText(e));
    if (e->type == ZTe_LOG_DEBUG)
        DBprintf("! (%s) Debug Log -- %s\n", label, text);
    else
        LogPrint(label, "! (%s) %s", label, text);
}

// --- Start and stop ----------------------------------------------------------------------

namespace {

void PluginDatabase(void*, void*, uint32_t code, void* data);
void ScanServer(void*, ServerRecord* server);

void DestroyLock()
{
    if (g_log.lock)
        MTDestroySemaphore(g_log.lock);
    g_log.lock = nullptr;
}

void ReleaseSubsystems()
{
    // Copied out first: the releases must not run under the list.
    while (g_log.subsystems.count) {
        auto* s = static_cast<LogSubRec*>(OrdPop(&g_log.subsystems));
        XObjectRelease(s->self);
    }
    OrdFree(&g_log.subsystems);
    if (g_log.master) {
        void* m = g_log.masterIfc;
        g_log.master = nullptr;
        g_log.masterIfc = nullptr;
        XObjectRelease(m);
    }
}

void DestroyPorts()
{
    if (g_log.deferral)
        PortDestroy(g_log.deferral);
    g_log.deferral = nullptr;
    GlobalPortDetach("plugin-database", &s_pluginKey);
}

void Teardown()
{
    DestroyPorts();
    ReleaseSubsystems();
    LogInfoFreeAll();
    OrdFreeAllStrings(&g_log.disabled);
    if (g_log.monitor)
        XObjectRelease(g_log.monitor);
    g_log.monitor = nullptr;
    if (g_log.port)
        PortDestroy(g_log.port);
    g_log.port = nullptr;
    DestroyLock();
    g_log.masterEnabled = 0;
    g_log.console = 0;
}

const ZtGUID* Alias(const char* name, const char* text)
{
    const ZtGUID* guid = GUIDSetAlias(name, text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

void DefineTypes()
{
    g_log.guidService = Alias("logservice", ZT_GUID_LOGSERVICE);
    g_log.guidSub = Alias("logsubsystem", ZT_GUID_LOGSUBSYSTEM);
    g_log.guidEntry = Alias("logentry", ZT_GUID_LOGENTRY);
    g_log.guidBlock = Alias("loginfoblock", ZT_GUID_LOGINFOBLOCK);
    // The object model outlived an earlier stop of the log: its types and
    // the service on "global" are still defined.
    if (XCOMSetPacket("logsubsystem", 0, nullptr, nullptr))
        return;
    XCOMDefineObject("logsubsystem", SubRef);
    XCOMAddInterface("logsubsystem", g_log.guidSub, &s_subTable);
    LogEntryDefineTypes();
    LogInfoDefineTypes();
}

void StartWork()
{
    DBsystem("sdklog", 1);
    ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
    OrdInit(&g_log.subsystems);
    OrdInit(&g_log.infoBlocks);
    OrdInit(&g_log.disabled);
    g_log.console = 0;
    g_log.printLine = nullptr;
    g_log.decoder = nullptr;
    g_log.masterEnabled = 0;
    CkptArm0(0, Teardown);
    g_log.lock = MTCreateSemaphore(1, 1);
    if (!g_log.lock)
        CkptRecover(ZTe_STARTUP);
    DefineTypes();
    g_log.port = GlobalPortAcquire("logglobal", &g_log.masterIfc, &g_logPortKey, nullptr);
    if (!g_log.port)
        CkptRecover(ZTe_STARTUP);

    LogSubRec* master = Register("master");
    g_log.master = master;
    g_log.masterIfc = master->self;
    OrdShift(&g_log.subsystems); // the master is never listed

    LogSubRec* logsys = Register("logsys");
    LogMessage(reinterpret_cast<LogSubSystem*>(logsys->self), ZTe_INFO, "Log system started");

    GlobalPortAttach("plugin-database", &s_pluginKey, PluginDatabase);
    g_log.deferral = PortCreate(nullptr, &s_deferKey, nullptr);
    if (!g_log.deferral)
        CkptRecover(ZTe_STARTUP);
    PortSetAsync(g_log.deferral, DeferRelease);
    PortAttach(g_log.deferral, &s_deferKey, DeferHandler);

    LogSysEnableLogging("io-status", 0);
    LogSysEnableLogging("HSV", 0);
    if (DBtest("enableConsoleLogging"))
        g_log.console = 1;
}

} // namespace

int LogStartup(void)
{
    return ZtModuleStart(s_module, [] { StartWork(); });
}

void LogShutdown(void)
{
    ZtModuleStop(s_module, [] {
        Teardown();
        ExoTypeShutdown();
    });
}

// --- Subsystems ------------------------------------------------------------------------------

LogSubSystem* LogRegisterSubSystem(const char* name)
{
    if (!s_module.count)
        return nullptr;
    LogSubRec* s = CkptGuard<LogSubRec*>(nullptr, [&] { return Register(name); });
    return s ? static_cast<LogSubSystem*>(s->self) : nullptr;
}

int32_t LogSubSystemCount(void)
{
    if (!g_log.lock)
        return 0;
    LogLock();
    const auto n = static_cast<int32_t>(g_log.subsystems.count);
    LogUnlock();
    return n;
}

LogSubSystem* LogSubSystemByIndex(int32_t index)
{
    if (!g_log.lock)
        return nullptr;
    LogLock();
    void* s = nullptr;
    if (index >= 0 && static_cast<uint32_t>(index) < g_log.subsystems.count)
        s = XObjectAddRef(OrdAt<LogSubRec>(&g_log.subsystems, static_cast<uint32_t>(index))->self);
    LogUnlock();
    return static_cast<LogSubSystem*>(s);
}

LogSubSystem* LogSubSystemLookup(const char* name)
{
    if (!g_log.lock)
        return nullptr;
    LogLock();
    LogSubRec* s = FindSub(name);
    void* ifc = s ? XObjectAddRef(s->self) : nullptr;
    LogUnlock();
    return static_cast<LogSubSystem*>(ifc);
}

LogSubSystem* LogSubSystemMaster(void)
{
    return static_cast<LogSubSystem*>(g_log.masterIfc ? XObjectAddRef(g_log.masterIfc) : nullptr);
}

const char* LogSubSystemName(LogSubSystem* subsystem)
{
    const char* name = nullptr;
    return Sub_Name(subsystem, &name) == ZTe_OK ? name : nullptr;
}

int32_t LogSubSystemMax(LogSubSystem* subsystem)
{
    int32_t n = 0;
    return Sub_Max(subsystem, &n) == ZTe_OK ? n : 0;
}

int LogSubSystemSetMax(LogSubSystem* subsystem, int32_t max)
{
    return Sub_SetMax(subsystem, max) == ZTe_OK;
}

int32_t LogSubSystemEntryCount(LogSubSystem* subsystem)
{
    int32_t n = 0;
    return Sub_EntryCount(subsystem, &n) == ZTe_OK ? n : 0;
}

LogEntry* LogSubSystemEntryByIndex(LogSubSystem* subsystem, int32_t index)
{
    void* e = nullptr;
    Sub_EntryByIndex(subsystem, index, &e);
    return static_cast<LogEntry*>(e);
}

LogEntry* LogSubSystemPeekEntryByIndex(LogSubSystem* subsystem, int32_t index)
{
    return static_cast<LogEntry*>(Sub_PeekEntry(subsystem, index));
}

LogEntry* LogSubSystemCurrentEntry(LogSubSystem* subsystem)
{
    void* e = nullptr;
    Sub_CurrentEntry(subsystem, &e);
    return static_cast<LogEntry*>(e);
}

LogEntry* LogSubSystemRolling(LogSubSystem* subsystem)
{
    void* e = nullptr;
    Sub_Rolling(subsystem, &e);
    return static_cast<LogEntry*>(e);
}

int LogSubSystemClearAll(LogSubSystem* subsystem)
{
    return Sub_ClearAll(subsystem) == ZTe_OK;
}

int LogRollClear(LogSubSystem* subsystem)
{
    return subsystem && Sub_ClearRolling(subsystem) == ZTe_OK;
}

int LogSysEnableLogging(const char* name, int enable)
{
    if (!g_log.lock || !name)
        return 0;
    LogLock();
    CkptGuard(0, [&] {
        if (LogSubRec* s = FindSub(name))
            s->enabled = enable ? 1 : 0;
        else if (!enable)
            OrdInsertRawString(&g_log.disabled, name, 1);
        else {
            const int at = OrdLookupRawString(&g_log.disabled, name);
            if (at >= 0)
                StringFree(
                    static_cast<char*>(OrdRemove(&g_log.disabled, nullptr, static_cast<uint32_t>(at))));
        }
        return 0;
    });
    LogUnlock();
    return 0;
}

int LogSysIsLoggingEnabled(const char* name)
{
    if (!g_log.lock || !name)
        return 1;
    LogLock();
    int on;
    if (LogSubRec* s = FindSub(name))
        on = s->enabled ? 1 : 0;
    else
        on = OrdLookupRawString(&g_log.disabled, name) >= 0 ? 0 : 1;
    LogUnlock();
    return on;
}

// --- Messages ---------------------------------------------------------------------------------

LogEntry* LogMessage(LogSubSystem* subsystem, ZTresult type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(t_messageBuf, sizeof(t_messageBuf), format ? format : "", args);
    va_end(args);
    return AddTextMessage(type, t_messageBuf, [&](void* entry) { return FinishAdd(Sub(subsystem), entry); });
}

LogEntry* LogSubMessage(LogEntry* parent, ZTresult type, const char* format, ...)
{
    if (!parent)
        return nullptr;
    va_list args;
    va_start(args, format);
    vsnprintf(t_subMessageBuf, sizeof(t_subMessageBuf), format ? format : "", args);
    va_end(args);
    return AddTextMessage(type, t_subMessageBuf, [&](void* entry) {
        LogAddChild(parent, entry);
        return static_cast<LogEntry*>(entry);
    });
}

LogEntry* LogRollMessage(LogSubSystem* subsystem, ZTresult type, const char* format, ...)
{
    if (!subsystem)
        return nullptr;
    va_list args;
    va_start(args, format);
    vsnprintf(t_rollBuf, sizeof(t_rollBuf), format ? format : "", args);
    va_end(args);
    return AddTextMessage(type, t_rollBuf, [&](void* entry) {
        LogSetRolling(Sub(subsystem), entry);
        return static_cast<LogEntry*>(entry);
    });
}

namespace {

typedef ZTresult (*MessageTypeFn)(void* self);

void* EntryFromMessage(void* message)
{
    if (!message)
        CkptRecover(ZTe_INVALIDARG);
    const ZTresult type = reinterpret_cast<MessageTypeFn>(ZT_SLOT(message, 3))(message);
    void* entry = LogNewEntry(ZT_LOGENTRY_MESSAGE, type, nullptr);
    LogEntryOf(entry)->message = XObjectAddRef(message);
    return entry;
}

int FromMessage(void* message, LogEntry** out, void (*attach)(void* target, void* entry), void* target)
{
    if (out)
        *out = nullptr;
    void* entry = nullptr;
    const int ok = CkptGuard(0, [&] {
        entry = EntryFromMessage(message);
        attach(target, entry);
        return 1;
    });
    if (!entry)
        return 0;
    if (ok && out)
        *out = static_cast<LogEntry*>(entry);
    else
        XObjectRelease(entry);
    return ok;
}

} // namespace

int LogMessageFromMsgObj(LogSubSystem* subsystem, void* message, LogEntry** out)
{
    return FromMessage(
        message, out, [](void* target, void* entry) { LogAdd(Sub(target), entry); }, subsystem);
}

int LogSubMessageFromMsgObj(LogEntry* parent, void* message, LogEntry** out)
{
    if (!parent) {
        if (out)
            *out = nullptr;
        return 0;
    }
    return FromMessage(
        message, out, [](void* target, void* entry) { LogAddChild(target, entry); }, parent);
}

void* LogNewMessageFromObject(void* message)
{
    return EntryFromMessage(message);
}

// --- Console and hooks ---------------------------------------------------------------------------

void LogToConsoleSet(int flag)
{
    g_log.console = flag ? 1 : 0;
}

int LogToConsole(void)
{
    return g_log.console;
}

void LogSetPrintLineFunc(LogPrintLineFn fn)
{
    g_log.printLine = fn;
}

void LogSetMessageObjDecoderFunc(LogMessageDecodeFn fn)
{
    g_log.decoder = fn;
}

int LogSubToConsole(void)
{
    return 1;
}

void LogSubToConsoleSet(const char*, int) {}
void LogSubToConsoleSetOnly(const char*) {}
void LogToConsoleReset(void) {}

// --- Servers naming subsystems ------------------------------------------------------------

namespace {

// Registers the subsystems a server names and, for an info-block server,
// the block.
void ScanServer(void*, ServerRecord* server)
{
    if (!server)
        return;
    if (const char* tag = ServerGetInfoTag(server, "server.logsubsystem")) {
        char words[1024];
        snprintf(words, sizeof(words), "%s", tag);
        char* save = nullptr;
        for (char* w = strtok_r(words, " ", &save); w; w = strtok_r(nullptr, " ", &save))
            LogRegisterSubSystem(w);
    }
    const char* klass = ServerClass(server);
    if (klass && strcmp(klass, "loginfoblock") == 0)
        LogRegisterServerBlock(ServerName(server), server);
}

void PluginDatabase(void*, void*, uint32_t code, void* data)
{
    if (code != 0x20001 || !g_log.masterEnabled || !data)
        return;
    const char* klass = static_cast<const char*>(data);
    const char* name = klass + strlen(klass) + 1;
    ScanServer(nullptr, HostLookupServer(klass, name, 0));
}

} // namespace

void* LogServerBlock(void* server)
{
    void* instance = ServerAllocate(static_cast<ServerRecord*>(server));
    if (!instance)
        return nullptr;
    void* block = nullptr;
    const ZTresult code =
        reinterpret_cast<ZtQueryFn>(ZT_SLOT(instance, 0))(instance, g_log.guidBlock, &block);
    if (code == ZTe_OK && block) {
        reinterpret_cast<ZtReleaseFn>(ZT_SLOT(instance, 2))(instance);
        return block;
    }
    return instance;
}

void LogMasterEnable(void)
{
    g_log.masterEnabled = 1;
    HostScanServers(nullptr, ScanServer, nullptr);
}
