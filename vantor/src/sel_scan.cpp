// sel_scan.cpp -- walks of the selection: scans (cursors over both stacks'
// header caches with a test on type and subtype), the per-type walks and
// loops, and selection clients (typed slots with a subtype filter, their
// questions, enumerations, drops and change callbacks).
//
// A walk keeps positions in headers and elements that a change may park
// and a batch end may free: a walk whose stack changed since its last step
// ends there (0) with an assertion line.
//
// Sections: scans; per-type walks; clients; delivery.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "sel_internal.h"

namespace {

// --- Scans ----------------------------------------------------------------------------------------

void EndScan(SelScan* scan)
{
    scan->stack = -1;
    scan->position = -1;
    scan->header = nullptr;
    scan->element = nullptr;
}

bool Changed(SelScan* scan)
{
    return scan->changes[0] != g_sel->stacks[0].changes || scan->changes[1] != g_sel->stacks[1].changes;
}

void Mark(SelScan* scan)
{
    scan->changes[0] = g_sel->stacks[0].changes;
    scan->changes[1] = g_sel->stacks[1].changes;
}

SelElement* Following(SelElement* e, bool reverse)
{
    return reverse ? ListPrev(e) : ListNext(e);
}

void* Step(SelScan* scan, bool reverse, uint32_t* type, uint32_t* subtype)
{
    if (!g_sel)
        return nullptr;
    if (scan->stack >= 0 && Changed(scan)) {
        SelFail(__LINE__, "selection scan:", "the selection changed during the walk");
        EndScan(scan);
        return nullptr;
    }
    if (scan->stack < 0 || scan->reverse != (reverse ? 1 : 0)) {
        EndScan(scan);
        scan->stack = 0;
        scan->reverse = reverse ? 1 : 0;
        scan->position = reverse ? static_cast<int32_t>(SelCache(&g_sel->stacks[0])->count) : -1;
    }
    SelElement* e = scan->element ? Following(scan->element, reverse) : nullptr;
    while (!e) {
        OrdArray* cache = SelCache(&g_sel->stacks[scan->stack]);
        scan->position += reverse ? -1 : 1;
        if (scan->position < 0 || scan->position >= static_cast<int32_t>(cache->count)) {
            if (scan->stack == 0) {
                scan->stack = 1;
                scan->position = reverse ? static_cast<int32_t>(SelCache(&g_sel->stacks[1])->count) : -1;
                continue;
            }
            EndScan(scan);
            return nullptr;
        }
        auto* h = static_cast<SelHeader*>(cache->items[scan->position]);
        if (scan->test && !scan->test(scan->data, h->type->code, h->subtype))
            continue;
        scan->header = h;
        e = reverse ? ListLast<SelElement>(&h->elements) : ListFirst<SelElement>(&h->elements);
    }
    scan->element = e;
    Mark(scan);
    if (type)
        *type = scan->header->type->code;
    if (subtype)
        *subtype = scan->header->subtype;
    return e->packet;
}

int TestType(void* data, uint32_t type, uint32_t)
{
    return type == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) ? 1 : 0;
}

int TestLoopType(void*, uint32_t type, uint32_t)
{
    return g_sel && type == g_sel->loopType ? 1 : 0;
}

ListHeader s_scans; // every scan, so that the module can free its own
bool s_scansMade = false;

ListHeader* Scans()
{
    if (!s_scansMade) {
        NewList(&s_scans);
        s_scansMade = true;
    }
    return &s_scans;
}

} // namespace

SelScan* SelScanCreate(SelScanTestFn test, void* data)
{
    return CkptInner<SelScan*>(nullptr, [&] {
        auto* scan = static_cast<SelScan*>(StdAlloc(sizeof(SelScan)));
        scan->test = test;
        scan->data = data;
        EndScan(scan);
        AddTail(Scans(), &scan->link);
        return scan;
    });
}

SelScan* SelScanCreateForType(uint32_t code)
{
    return SelScanCreate(TestType, reinterpret_cast<void*>(static_cast<uintptr_t>(code)));
}

void SelScanDestroy(SelScan* scan)
{
    if (!scan)
        return;
    Remove(&scan->link);
    FreeHeap(scan, sizeof(SelScan));
}

void SelScanSetData(SelScan* scan, void* data)
{
    scan->data = data;
}

void SelScanReset(SelScan* scan)
{
    EndScan(scan);
}

void* SelScanNextPacket(SelScan* scan, uint32_t* type, uint32_t* subtype)
{
    return scan ? Step(scan, false, type, subtype) : nullptr;
}

void* SelScanPrevPacket(SelScan* scan, uint32_t* type, uint32_t* subtype)
{
    return scan ? Step(scan, true, type, subtype) : nullptr;
}

// --- Per-type walks ---------------------------------------------------------------------------------

int SelScanElements(uint32_t code, SelElementFn fn, void* data, int reverse)
{
    SelectionType* t = SelFindType(code);
    if (!t || !fn)
        return 0;
    SelStack* s = SelStackOf(t);
    OrdArray* cache = SelCache(s);
    const int32_t n = static_cast<int32_t>(cache->count);
    const uint32_t changes = s->changes;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = reverse ? n - 1 - k : k;
        if (s->changes != changes) {
            SelFail(__LINE__, "SelScanElements:", "the selection changed during the walk");
            return 0;
        }
        auto* h = static_cast<SelHeader*>(s->cache.items[i]);
        if (h->type != t)
            continue;
        SelElement* e = reverse ? ListLast<SelElement>(&h->elements) : ListFirst<SelElement>(&h->elements);
        while (e) {
            SelElement* next = reverse ? ListPrev(e) : ListNext(e);
            if (const int answer = fn(data, e->packet, code))
                return answer;
            if (s->changes != changes) {
                SelFail(__LINE__, "SelScanElements:", "the selection changed during the walk");
                return 0;
            }
            e = next;
        }
    }
    return 0;
}

namespace {

void* Loop(void* previous, uint32_t code, void** packet, bool reverse)
{
    if (packet)
        *packet = nullptr;
    if (!g_sel)
        return nullptr;
    SelScan* scan = g_sel->loopScan;
    if (!previous) {
        g_sel->loopType = code;
        EndScan(scan);
    }
    void* p = Step(scan, reverse, nullptr, nullptr);
    if (packet)
        *packet = p;
    return p ? scan : nullptr;
}

} // namespace

void* SelScanElementsLoop(void* previous, uint32_t code, void** packet)
{
    return Loop(previous, code, packet, false);
}

void* SelScanElementsLoopR(void* previous, uint32_t code, void** packet)
{
    return Loop(previous, code, packet, true);
}

namespace {

int TestQueued(void*, uint32_t type, uint32_t subtype)
{
    if (!g_sel || type != g_sel->queuedType)
        return 0;
    for (int32_t i = 0; i < g_sel->queuedCount; ++i)
        if (g_sel->queuedSubtypes[i] == subtype)
            return 1;
    return 0;
}

} // namespace

void SelScanMakeModuleScans()
{
    g_sel->loopScan = SelScanCreate(TestLoopType, nullptr);
    g_sel->queuedScan = SelScanCreate(TestQueued, nullptr);
}

void* SelQueuedLoop(void* previous, uint32_t code, void** packet)
{
    if (packet)
        *packet = nullptr;
    if (!g_sel)
        return nullptr;
    SelScan* scan = g_sel->queuedScan;
    if (!previous) {
        EndScan(scan);
        g_sel->queuedType = code;
        g_sel->queuedCount = 0;
        SelectionType* t = SelFindType(code);
        if (!t)
            return nullptr;
        for (SelSubNode* n : ListItems<SelSubNode>(&SelStackOf(t)->subQueue))
            if (n->type == t && g_sel->queuedCount < 128)
                g_sel->queuedSubtypes[g_sel->queuedCount++] = n->subtype;
    }
    void* p = Step(scan, false, nullptr, nullptr);
    if (packet)
        *packet = p;
    return p ? scan : nullptr;
}

// --- Clients ----------------------------------------------------------------------------------------

namespace {

ListHeader s_clients;
bool s_clientsMade = false;

ListHeader* Clients()
{
    if (!s_clientsMade) {
        NewList(&s_clients);
        s_clientsMade = true;
    }
    return &s_clients;
}

SelectionType* SlotType(SelClient* c, int32_t slot)
{
    if (!c || !g_sel || slot < 0 || slot >= c->slotCount)
        return nullptr;
    return c->slots[slot];
}

bool Accepts(SelClient* c, int32_t slot, SelHeader* h)
{
    return h->type == c->slots[slot] && (!c->filter || c->filter(c->data, slot, h->subtype));
}

struct ClientTest
{
    SelClient* client;
    int32_t slot;
};

int ClientAccepts(void* data, uint32_t subtype)
{
    auto* ct = static_cast<ClientTest*>(data);
    return !ct->client->filter || ct->client->filter(ct->client->data, ct->slot, subtype) ? 1 : 0;
}

void FreeClient(SelClient* c)
{
    if (c->slots)
        FreeHeap(c->slots, sizeof(SelectionType*) * static_cast<size_t>(c->slotCount));
    OrdFree(&c->historySnapshot);
    FreeHeap(c, sizeof(SelClient));
}

void EndEnum(SelClient* c)
{
    c->source = -1;
    c->header = nullptr;
    c->element = nullptr;
}

OrdArray* Source(SelClient* c, SelStack* s)
{
    return c->source == 0 ? SelCache(s) : &c->historySnapshot;
}

int StartEnum(SelClient* c, int32_t slot, bool history)
{
    EndEnum(c);
    SelectionType* t = SlotType(c, slot);
    if (!t)
        return 0;
    SelStack* s = SelStackOf(t);
    c->enumSlot = slot;
    c->sources = history ? 2 : 1;
    if (history) {
        c->historySnapshot.count = 0;
        for (SelHeader* h : ListItems<SelHeader>(&s->history))
            if (!OrdAppend(&c->historySnapshot, h))
                return 0; // no room for the snapshot: no enumeration
    }
    c->source = 0;
    c->position = -1;
    c->changes = s->changes;
    return c->sources;
}

// The first or last accepted header of a slot in a list.
SelHeader* Edge(SelClient* c, int32_t slot, ListHeader* list, bool last)
{
    SelHeader* h = last ? ListLast<SelHeader>(list) : ListFirst<SelHeader>(list);
    for (; h; h = last ? ListPrev(h) : ListNext(h))
        if (Accepts(c, slot, h))
            return h;
    return nullptr;
}

int32_t IndexWalk(SelClient* c, bool last)
{
    if (!c || !g_sel)
        return -1;
    for (int stack = 0; stack < 2; ++stack) {
        if (!(c->stackMask & (1u << stack)))
            continue;
        OrdArray* cache = SelCache(&g_sel->stacks[stack]);
        const int32_t n = static_cast<int32_t>(cache->count);
        for (int32_t k = 0; k < n; ++k) {
            auto* h = static_cast<SelHeader*>(cache->items[last ? n - 1 - k : k]);
            for (int32_t slot = 0; slot < c->slotCount; ++slot)
                if (c->slots[slot] && Accepts(c, slot, h))
                    return slot;
        }
    }
    return -1;
}

void DropSlot(SelClient* c, int32_t slot, int makeCurrent)
{
    SelectionType* t = SlotType(c, slot);
    if (!t)
        return;
    EndEnum(c);
    ClientTest ct{c, slot};
    SelInBatch([&] { SelDropWith(t, makeCurrent, ClientAccepts, &ct); });
}

} // namespace

SelClient* SelClientCreate(void* data)
{
    return CkptInner<SelClient*>(nullptr, [&] {
        auto* c = static_cast<SelClient*>(StdAlloc(sizeof(SelClient)));
        c->data = data;
        EndEnum(c);
        AddTail(Clients(), &c->link);
        return c;
    });
}

void SelClientDestroy(SelClient* client)
{
    if (!client || client->dead)
        return;
    if (g_sel && g_sel->delivering > 0) {
        // Delivery may be standing on it: it hears nothing more and goes
        // when the delivery is over.
        client->dead = 1;
        return;
    }
    Remove(&client->link);
    FreeClient(client);
}

void SelFreeDeadClients()
{
    for (SelClient* c : ListItems<SelClient>(Clients())) {
        if (!c->dead)
            continue;
        Remove(&c->link);
        FreeClient(c);
    }
}

void* SelClientData(SelClient* client)
{
    return client ? client->data : nullptr;
}

int SelClientSetType(SelClient* client, int32_t slot, uint32_t code)
{
    if (!client || slot < 0) {
        SelFail(__LINE__, "SelClientSetType:", "negative slot");
        return 0;
    }
    SelectionType* t = SelFindType(code);
    if (!t)
        return 0;
    if (slot > 98)
        SelFail(__LINE__, "Stupidity Warning", "Very large index value");
    if (slot >= client->slotCount) {
        const size_t old = sizeof(SelectionType*) * static_cast<size_t>(client->slotCount);
        const size_t size = sizeof(SelectionType*) * static_cast<size_t>(slot + 1);
        auto* slots = CkptInner<SelectionType**>(nullptr, [&] {
            return static_cast<SelectionType**>(client->slots ? StdRealloc(client->slots, old, size)
                                                              : StdAlloc(size));
        });
        if (!slots)
            return 0; // the slots stay as they were
        client->slots = slots;
        client->slotCount = slot + 1;
    }
    client->slots[slot] = t;
    const int bit = 1 << (t->stack ? 1 : 0);
    client->stackMask |= static_cast<uint32_t>(bit);
    return bit;
}

void SelClientSetFilter(SelClient* client, SelClientFilterFn filter)
{
    if (client)
        client->filter = filter;
}

void SelClientSetEvent(SelClient* client, SelClientEventFn callback)
{
    if (client)
        client->callback = callback;
}

int32_t SelClientTestType(SelClient* client, uint32_t code)
{
    if (!client)
        return -1;
    for (int32_t slot = 0; slot < client->slotCount; ++slot)
        if (client->slots[slot] && client->slots[slot]->code == code)
            return slot;
    return -1;
}

int32_t SelClientTopmostIndex(SelClient* client)
{
    return IndexWalk(client, false);
}

int32_t SelClientRecentIndex(SelClient* client)
{
    return IndexWalk(client, true);
}

void* SelClientPrimary(SelClient* client, int32_t slot)
{
    SelectionType* t = SlotType(client, slot);
    SelHeader* h = t ? Edge(client, slot, &SelStackOf(t)->headers, false) : nullptr;
    SelElement* e = h ? ListFirst<SelElement>(&h->elements) : nullptr;
    return e ? e->packet : nullptr;
}

void* SelClientMostRecent(SelClient* client, int32_t slot)
{
    SelectionType* t = SlotType(client, slot);
    SelHeader* h = t ? Edge(client, slot, &SelStackOf(t)->headers, true) : nullptr;
    SelElement* e = h ? ListLast<SelElement>(&h->elements) : nullptr;
    return e ? e->packet : nullptr;
}

void* SelClientRetained(SelClient* client, int32_t slot)
{
    if (void* primary = SelClientPrimary(client, slot))
        return primary;
    SelectionType* t = SlotType(client, slot);
    SelHeader* h = t ? Edge(client, slot, &SelStackOf(t)->history, false) : nullptr;
    SelElement* e = h ? ListFirst<SelElement>(&h->elements) : nullptr;
    return e ? e->packet : nullptr;
}

int SelClientEnumCurrent(SelClient* client, int32_t slot)
{
    return client ? StartEnum(client, slot, false) : 0;
}

int SelClientEnumHistory(SelClient* client, int32_t slot)
{
    return client ? StartEnum(client, slot, true) : 0;
}

void* SelClientNextPacket(SelClient* client)
{
    if (!client || client->source < 0)
        return nullptr;
    SelectionType* t = SlotType(client, client->enumSlot);
    if (!t) {
        EndEnum(client);
        return nullptr;
    }
    SelStack* s = SelStackOf(t);
    if (s->changes != client->changes) {
        SelFail(__LINE__, "SelClientNextPacket:", "the selection changed during the enumeration");
        EndEnum(client);
        return nullptr;
    }
    SelElement* e = client->element ? ListNext(client->element) : nullptr;
    while (!e) {
        OrdArray* source = Source(client, s);
        if (++client->position >= static_cast<int32_t>(source->count)) {
            if (++client->source >= client->sources) {
                EndEnum(client);
                return nullptr;
            }
            client->position = -1;
            continue;
        }
        auto* h = static_cast<SelHeader*>(source->items[client->position]);
        if (!Accepts(client, client->enumSlot, h))
            continue;
        client->header = h;
        e = ListFirst<SelElement>(&h->elements);
    }
    client->element = e;
    return e->packet;
}

int32_t SelClientNumElements(SelClient* client, int32_t slot)
{
    SelectionType* t = SlotType(client, slot);
    if (!t)
        return 0;
    EndEnum(client);
    int32_t n = 0;
    for (SelHeader* h : ListItems<SelHeader>(&SelStackOf(t)->headers))
        if (Accepts(client, slot, h))
            n += h->count;
    return n;
}

int SelClientCheckElement(SelClient* client, int32_t slot, void* packet)
{
    SelectionType* t = SlotType(client, slot);
    if (!t)
        return 0;
    EndEnum(client);
    for (SelHeader* h : ListItems<SelHeader>(&SelStackOf(t)->headers))
        if (Accepts(client, slot, h))
            for (SelElement* e : ListItems<SelElement>(&h->elements))
                if (e->packet == packet)
                    return 1;
    return 0;
}

void SelClientDrop(SelClient* client, int32_t slot)
{
    DropSlot(client, slot, 1);
}

void SelClientClear(SelClient* client, int32_t slot)
{
    DropSlot(client, slot, 0);
}

void SelClientSetTopmost(SelClient* client, int32_t slot)
{
    SelectionType* t = SlotType(client, slot);
    if (!t)
        return;
    ClientTest ct{client, slot};
    SelInBatch([&] {
        SelMakeCurrent(t);
        SelPruneSubs(t, ClientAccepts, &ct);
    });
}

// --- Delivery -----------------------------------------------------------------------------------------

void SelDeliverToClients(uint32_t code, uint32_t type, uint32_t key)
{
    for (SelClient* c : ListItems<SelClient>(Clients())) {
        if (c->dead || !c->callback || c->slotCount == 0)
            continue;
        for (int32_t slot = 0; slot < c->slotCount && !c->dead; ++slot) {
            SelectionType* t = c->slots[slot];
            if (!t || t->code != type)
                continue;
            if (c->filter && !c->filter(c->data, slot, key))
                continue;
            c->callback(c->data, slot, code);
        }
    }
}

void SelScanFreeAll()
{
    // Scans the callers made are theirs; the module frees its own.
    if (g_sel) {
        SelScanDestroy(g_sel->loopScan);
        SelScanDestroy(g_sel->queuedScan);
        g_sel->loopScan = g_sel->queuedScan = nullptr;
    }
}
