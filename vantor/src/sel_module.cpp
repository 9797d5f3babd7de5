// sel_module.cpp -- the selection module: its counted start and stop (one
// state record made by the first start and freed by the last stop), the
// clean-up of the selection, the selection time, key time and time ranges,
// and the debug dump.
#include <math.h>
#include <string.h>

#include <ztselect.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/xcom.h>

#include "sel_internal.h"

namespace {

ZtModuleCount s_module;
int s_ownerKey; // its address is the module's owner key

void FreeList(ListHeader* list, size_t size)
{
    while (ListNode* n = RemHead(list))
        FreeHeap(n, size);
}

void FreeHeaders(ListHeader* list)
{
    while (ListNode* n = RemHead(list))
        SelFreeHeader(reinterpret_cast<SelHeader*>(n));
}

void Teardown()
{
    SelModule* m = g_sel;
    if (!m)
        return;
    for (SelStack& s : m->stacks) {
        if (s.change) {
            SelChangeFree(s.change);
            s.change = nullptr;
        }
        FreeHeaders(&s.headers);
        FreeHeaders(&s.history);
        FreeList(&s.explicitList, sizeof(SelPriNode));
        FreeList(&s.implicitList, sizeof(SelPriNode));
        FreeList(&s.subQueue, sizeof(SelSubNode));
        OrdFree(&s.cache);
    }
    SelOrphanChanges();
    while (ListNode* n = RemHead(&m->keptElements)) {
        auto* e = reinterpret_cast<SelElement*>(n);
        FreeHeap(e, sizeof(SelElement) + e->size);
    }
    FreeHeaders(&m->keptHeaders);
    FreeList(&m->keptSubs, sizeof(SelSubNode));
    SelScanFreeAll();
    SelFreeTypes();
    FreeList(&m->ranges, sizeof(SelTimeRangeRecord));
    if (m->port)
        PortDestroy(m->port);
    g_sel = nullptr;
    FreeHeap(m, sizeof(SelModule));
}

void Notify(uint32_t code, void* data)
{
    if (g_sel)
        PortNotify(g_sel->port, SelOwnerKey(), code, data);
}

bool Differ(double a, double b)
{
    return !(a == b); // a NaN on either side differs
}

} // namespace

void* SelOwnerKey(void)
{
    return &s_ownerKey;
}

int SelectionStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(HostStartup, HostShutdown);
        ZtModuleRequire(MsgTableStartup, MsgTableShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);
        ZtModuleRequire(UndoSysStartup, UndoSysShutdown);
        const ZtGUID* listener = GUIDSetAlias("selectionListener", ZT_GUID_SELECTIONLISTENER);
        if (!listener)
            CkptRecover(ZTe_STARTUP);
        auto* m = static_cast<SelModule*>(StdAlloc(sizeof(SelModule)));
        g_sel = m;
        NewList(&m->types);
        NewList(&m->ranges);
        NewList(&m->keptElements);
        NewList(&m->keptHeaders);
        NewList(&m->keptSubs);
        for (int i = 0; i < 2; ++i) {
            SelStack& s = m->stacks[i];
            s.index = i;
            NewList(&s.explicitList);
            NewList(&s.implicitList);
            NewList(&s.subQueue);
            NewList(&s.headers);
            NewList(&s.history);
        }
        CkptArm0(0, Teardown);
        m->port = GlobalPortAcquire("selglobal", nullptr, SelOwnerKey(), nullptr);
        if (!m->port)
            CkptRecover(ZTe_OUTOFMEMORY);
        PortAddTranslator(m->port, listener, SelListenerTranslate);
        SelScanMakeModuleScans();
        if (!SelPacketStartup())
            CkptRecover(CkptLatchCode());
    });
}

void SelectionShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_module, [] {
        Teardown();
        UndoSysShutdown();
        PortsShutdown();
        MsgTableShutdown();
        HostShutdown();
    });
}

void SelectionCleanup(void)
{
    if (!g_sel)
        return;
    for (SelStack& s : g_sel->stacks) {
        FreeHeaders(&s.headers);
        FreeHeaders(&s.history);
        SelTouch(&s);
    }
}

// --- Time -------------------------------------------------------------------------------------------

void SelSetTime(double time)
{
    if (!g_sel)
        return;
    Notify(SELEV_TIMESET, nullptr);
    if (Differ(time, g_sel->time)) {
        g_sel->time = time;
        Notify(SELEV_TIME, nullptr);
    }
}

double SelTime(void)
{
    return g_sel ? g_sel->time : 0.0;
}

void SelSetKeyTime(double time)
{
    if (!g_sel)
        return;
    Notify(SELEV_TIMESET, nullptr);
    if (Differ(time, g_sel->keyTime)) {
        g_sel->keyTime = time;
        Notify(SELEV_KEYTIME, nullptr);
    }
}

double SelKeyTime(void)
{
    return g_sel ? g_sel->keyTime : 0.0;
}

int SelSetTimeRange(uint32_t key, double start, double end)
{
    if (!g_sel || start > end)
        return 1;
    if (end - start < 1.0)
        end = start + 1.0;
    SelTimeRangeRecord* r = nullptr;
    for (SelTimeRangeRecord* x : ListItems<SelTimeRangeRecord>(&g_sel->ranges))
        if (x->key == key)
            r = x;
    if (r && r->start == start && r->end == end)
        return 1;
    if (!r) {
        r = CkptInner<SelTimeRangeRecord*>(
            nullptr, [] { return static_cast<SelTimeRangeRecord*>(StdAlloc(sizeof(SelTimeRangeRecord))); });
        if (!r)
            return 1; // raised into the caller's frame when there is one
        r->key = key;
        AddTail(&g_sel->ranges, &r->link);
    }
    r->start = start;
    r->end = end;
    uint32_t words[2] = {key, 0};
    Notify(SELEV_TIMERANGE, words);
    return 1;
}

int SelTimeRange(uint32_t key, double* start, double* end)
{
    if (!g_sel)
        return 0;
    for (SelTimeRangeRecord* r : ListItems<SelTimeRangeRecord>(&g_sel->ranges)) {
        if (r->key != key)
            continue;
        if (start)
            *start = r->start;
        if (end)
            *end = r->end;
        return 1;
    }
    return 0;
}

int32_t SelNumTimeRanges(void)
{
    return g_sel ? EListCount(&g_sel->ranges) : 0;
}

// --- Dump --------------------------------------------------------------------------------------------

namespace {

const char kSeparator[] = "------------------------------\n";

const char* SubtypeText(SelectionType* t, uint32_t subtype)
{
    const char* text = t->subtypeName ? t->subtypeName(subtype) : nullptr;
    return text ? text : "-";
}

void DumpHeaders(ListHeader* list)
{
    for (SelHeader* h : ListItems<SelHeader>(list))
        DBprintf("%-15.15s (%d: \"%s\")\t%d\n", h->type->name, static_cast<int>(h->subtype),
                 SubtypeText(h->type, h->subtype), static_cast<int>(h->count));
}

void DumpPriority(const char* title, ListHeader* list)
{
    DBprintf("%s", title);
    for (SelPriNode* p : ListItems<SelPriNode>(list))
        DBprintf("%-15.15s\n", p->type->name);
}

} // namespace

void SelectDump(uint32_t flags)
{
    if (!g_sel)
        return;
    if (flags & 1) {
        DBprintf("Selection Types\n");
        DBprintf("%s", kSeparator);
        DBprintf("[Name]         [Type]  [Size]  [Selected]\n");
        for (SelectionType* t : ListItems<SelectionType>(&g_sel->types)) {
            DBprintf("%-15.15s %-5.5s    %2d     %-3d\n", t->name, t->stack ? "model" : "UI",
                     static_cast<int>(t->packetSize), static_cast<int>(t->count));
            int32_t sum = 0;
            for (SelHeader* h : ListItems<SelHeader>(&g_sel->stacks[t->stack ? 1 : 0].headers))
                if (h->type == t)
                    sum += h->count;
            if (sum != t->count)
                DBprintf("   actually %d selected!\n", static_cast<int>(sum));
        }
        DBprintf("%s", kSeparator);
    }
    if (!(flags & ~1u))
        return;
    for (int i = 0; i < 2; ++i) {
        if (flags & (i == 0 ? 0x10u : 0x20u))
            continue;
        SelStack& s = g_sel->stacks[i];
        DBprintf("\nStack %d\n", i);
        DBprintf("%s", kSeparator);
        if (flags & 4) {
            DumpPriority("+- Explicit Priority\n", &s.explicitList);
            DumpPriority("+- Implicit Priority\n", &s.implicitList);
            DBprintf("+- Subpriority Queue\n");
            for (SelSubNode* n : ListItems<SelSubNode>(&s.subQueue))
                DBprintf("%-15.15s (%d: \"%s\")\n", n->type->name, static_cast<int>(n->subtype),
                         SubtypeText(n->type, n->subtype));
        }
        if (flags & 2) {
            DBprintf("+- Stack Headers\n");
            DumpHeaders(&s.headers);
        }
        if (flags & 8) {
            DBprintf("+- History Headers\n");
            DumpHeaders(&s.history);
        }
    }
    DBprintf("%s", kSeparator);
}
