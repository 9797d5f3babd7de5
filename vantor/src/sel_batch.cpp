// sel_batch.cpp -- selection batches: change records (the log of node
// moves, tree and count changes, the queued events and the nodes the batch
// holds), their replay in either direction, delivery of the events on
// "selglobal" and to the clients, the outermost close with its undo step,
// aborts, and virtual batches.
//
// Sections: records; recording; replay; delivery; batches; undo.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "sel_internal.h"

namespace {

// --- Records --------------------------------------------------------------------------------------

void InitLists(SelectionChange* c)
{
    NewList(&c->events);
    NewList(&c->newElements);
    NewList(&c->removedElements);
    NewList(&c->newHeaders);
    NewList(&c->removedHeaders);
    NewList(&c->newSubs);
    NewList(&c->removedSubs);
}

ListHeader s_records;
bool s_recordsMade = false;

ListHeader* Records()
{
    if (!s_recordsMade) {
        NewList(&s_records);
        s_recordsMade = true;
    }
    return &s_records;
}

SelectionChange* NewChange(SelStack* s)
{
    auto* c = static_cast<SelectionChange*>(StdAlloc(sizeof(SelectionChange)));
    c->stack = s;
    InitLists(c);
    AddTail(Records(), &c->link);
    return c;
}

void FreeElement(ListNode* n)
{
    auto* e = reinterpret_cast<SelElement*>(n);
    FreeHeap(e, sizeof(SelElement) + e->size);
}

void FreeChange(SelectionChange* c)
{
    if (c->keep && c->stack && g_sel) {
        // Taken out by changes the undo history does not hold: the steps
        // before them may still move these nodes back.
        AppendList(&g_sel->keptElements, &c->removedElements);
        AppendList(&g_sel->keptHeaders, &c->removedHeaders);
        AppendList(&g_sel->keptSubs, &c->removedSubs);
    }
    while (SelLogEntry* e = c->log) {
        c->log = e->next;
        FreeHeap(e, sizeof(SelLogEntry));
    }
    while (ListNode* n = RemHead(&c->events))
        FreeHeap(n, sizeof(SelEvent));
    for (ListHeader* l : {&c->newElements, &c->removedElements})
        while (ListNode* n = RemHead(l))
            FreeElement(n);
    for (ListHeader* l : {&c->newHeaders, &c->removedHeaders})
        while (ListNode* n = RemHead(l))
            SelFreeHeader(reinterpret_cast<SelHeader*>(n));
    for (ListHeader* l : {&c->newSubs, &c->removedSubs})
        while (ListNode* n = RemHead(l))
            FreeHeap(n, sizeof(SelSubNode));
    if (c->stack)
        SelTouch(c->stack);
    Remove(&c->link);
    FreeHeap(c, sizeof(SelectionChange));
}

SelLogEntry* Push(SelStack* s, int32_t kind)
{
    SelectionChange* c = s->change;
    ZT_ASSERT(c != nullptr, "selection changes run inside a batch");
    auto* e = static_cast<SelLogEntry*>(StdAlloc(sizeof(SelLogEntry)));
    e->kind = kind;
    e->next = c->log;
    c->log = e;
    SelTouch(s);
    return e;
}

void LinkAfter(ListNode* node, ListNode* pred)
{
    Insert(nullptr, node, pred);
}

bool TreeHas(SelHeader* h, SelElement* e, BTCursor* cursor)
{
    return BTSearch(h->tree, &e, cursor) != nullptr;
}

// A tree change that happened only when the tree agrees: a replay of an
// entry whose change failed half way changes nothing.
void TreeIn(SelHeader* h, SelElement* e, int32_t amount)
{
    BTCursor cursor{};
    if (TreeHas(h, e, &cursor))
        return;
    BTInsert(h->tree, &e, &cursor);
    h->count++;
    h->type->count += amount;
}

void TreeOut(SelHeader* h, SelElement* e, int32_t amount)
{
    BTCursor cursor{};
    if (!TreeHas(h, e, &cursor))
        return;
    BTDelete(h->tree, &cursor);
    h->count--;
    h->type->count -= amount;
}

} // namespace

// --- Recording ------------------------------------------------------------------------------------

void SelLogMove(SelStack* s, ListNode* node, ListHeader* list, ListNode* pred)
{
    SelLogEntry* e = Push(s, SEL_LOG_MOVE);
    e->node = node;
    e->pred = node->pred;
    Remove(node);
    LinkAfter(node, pred ? pred : reinterpret_cast<ListNode*>(list));
}

void SelLogTreeInsert(SelStack* s, SelHeader* h, SelElement* el, int32_t amount)
{
    SelLogEntry* e = Push(s, SEL_LOG_TREEIN);
    e->header = h;
    e->element = el;
    e->amount = amount;
    TreeIn(h, el, amount);
}

void SelLogTreeRemove(SelStack* s, SelHeader* h, SelElement* el, int32_t amount)
{
    SelLogEntry* e = Push(s, SEL_LOG_TREEOUT);
    e->header = h;
    e->element = el;
    e->amount = amount;
    TreeOut(h, el, amount);
}

void SelLogCount(SelStack* s, SelectionType* t, int32_t delta)
{
    SelLogEntry* e = Push(s, SEL_LOG_COUNT);
    t->count += delta;
    e->type = t;
    e->amount = -delta;
}

void SelQueueEvent(SelStack* s, uint32_t code, uint32_t type, uint32_t key)
{
    SelectionChange* c = s->change;
    ZT_ASSERT(c != nullptr, "selection events are queued inside a batch");
    for (SelEvent* ev : ListItems<SelEvent>(&c->events))
        if (ev->first == code && ev->type == type && ev->key == key)
            return;
    auto* ev = static_cast<SelEvent*>(StdAlloc(sizeof(SelEvent)));
    ev->type = type;
    ev->key = key;
    ev->code = code;
    ev->first = code;
    AddTail(&c->events, &ev->link);
    SelTouch(s);
}

// --- Replay ---------------------------------------------------------------------------------------

namespace {

void Deliver(SelEvent* ev)
{
    ev->sent = 1;
    uint32_t words[2] = {ev->type, ev->key};
    g_sel->delivering++;
    PortNotify(g_sel->port, SelOwnerKey(), ev->code, words);
    SelDeliverToClients(ev->code, ev->type, ev->key);
    g_sel->delivering--;
    if (ev->code == SELEV_SELECT)
        ev->code = SELEV_DESELECT;
    else if (ev->code == SELEV_DESELECT)
        ev->code = SELEV_SELECT;
    if (g_sel->delivering == 0)
        SelFreeDeadClients();
}

} // namespace

void SelChangeReplay(SelectionChange* c, int events)
{
    if (!c || !c->stack || !g_sel)
        return;
    SelLogEntry* reversed = nullptr;
    while (SelLogEntry* e = c->log) {
        c->log = e->next;
        switch (e->kind) {
        case SEL_LOG_MOVE: {
            ListNode* before = e->node->pred;
            Remove(e->node);
            LinkAfter(e->node, e->pred);
            e->pred = before;
            break;
        }
        case SEL_LOG_TREEOUT:
            TreeIn(e->header, e->element, e->amount);
            e->kind = SEL_LOG_TREEIN;
            break;
        case SEL_LOG_TREEIN:
            TreeOut(e->header, e->element, e->amount);
            e->kind = SEL_LOG_TREEOUT;
            break;
        default:
            e->type->count += e->amount;
            e->amount = -e->amount;
            break;
        }
        e->next = reversed;
        reversed = e;
    }
    c->log = reversed;
    SelTouch(c->stack);
    if (!events)
        return;
    for (SelEvent* ev : ListItems<SelEvent>(&c->events))
        Deliver(ev);
}

void SelOrphanChanges()
{
    for (SelectionChange* c : ListItems<SelectionChange>(Records()))
        c->stack = nullptr;
}

// --- Batches --------------------------------------------------------------------------------------

namespace {

void* VirtualKind()
{
    return reinterpret_cast<void*>(uintptr_t{SEL_VIRTUAL_KIND});
}

UndoVirtual* ActiveVirtual()
{
    return UndoVirtualActive(SelOwnerKey(), VirtualKind());
}

void ReleaseChange(SelectionChange* c)
{
    if (c->virtualUndo)
        UndoVirtualDestroy(c->virtualUndo); // frees the record at its last reference
    else
        FreeChange(c);
}

void UndoAction(void* data, int32_t code, void*)
{
    auto* c = static_cast<SelectionChange*>(data);
    UndoNewCode(code == 0 ? 1 : 0);
    if (c->virtualUndo) {
        if (code == 0) {
            UndoVirtualAdd(c->virtualUndo); // reverted when the virtual entries run
            return;
        }
        if (UndoVirtual* active = ActiveVirtual()) {
            UndoVirtualClear(active); // never reverted: the selection stays
            return;
        }
    }
    SelChangeReplay(c, 1);
}

void UndoFree(void* data, int32_t)
{
    ReleaseChange(static_cast<SelectionChange*>(data));
}

} // namespace

void SelChangeFree(SelectionChange* c)
{
    if (c)
        ReleaseChange(c);
}

namespace {

void VirtualFree(void* data)
{
    auto* c = static_cast<SelectionChange*>(data);
    c->virtualUndo = nullptr;
    FreeChange(c);
}

void VirtualRun(void* data)
{
    SelChangeReplay(static_cast<SelectionChange*>(data), 1);
}

// One pass over both queues; answers whether it delivered anything.
bool DeliverPass()
{
    bool any = false;
    for (SelStack& s : g_sel->stacks) {
        // Listeners may queue more while they are called: each event is
        // read from the list as it stands.
        for (ListNode* n = s.change ? s.change->events.head : nullptr; n && n->succ; n = n->succ) {
            auto* ev = reinterpret_cast<SelEvent*>(n);
            if (ev->sent)
                continue;
            Deliver(ev);
            any = true;
        }
    }
    return any;
}

} // namespace

void SelStartBatch(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_sel)
        return;
    if (g_sel->depth > 0) {
        g_sel->depth++;
        return;
    }
    if (ActiveVirtual())
        UndoVirtualUnsafe(); // reverts a pending virtual selection change
    CkptInnerVoid([&] {
        SelectionChange* c0 = NewChange(&g_sel->stacks[0]);
        CkptArm1(
            0, [](void* c) { FreeChange(static_cast<SelectionChange*>(c)); }, c0);
        // Stack 1 always has its record: a change of an undoable type
        // while undo neither records nor is suspended is kept but not
        // recorded (the record is freed at the close).
        SelectionChange* c1 = NewChange(&g_sel->stacks[1]);
        g_sel->stacks[0].change = c0;
        g_sel->stacks[1].change = c1;
        g_sel->depth = 1;
    });
}

void SelEndBatch(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_sel || g_sel->depth <= 0) {
        SelFail(__LINE__, "SelEndBatch() called with no open selection block; ignored.");
        return;
    }
    if (g_sel->depth > 1) {
        g_sel->depth--;
        return;
    }
    while (DeliverPass()) {}
    g_sel->depth = 0;
    SelectionChange* c1 = g_sel->stacks[1].change;
    SelectionChange* c0 = g_sel->stacks[0].change;
    g_sel->stacks[0].change = nullptr;
    g_sel->stacks[1].change = nullptr;
    if (c1) {
        const int32_t state = UndoSysState();
        if (state & UNDO_UNDOING)
            SelFail(__LINE__, "Attempting selection during undo/redo!");
        if ((state & 0x110) == UNDO_COMPLETE && (c1->log || c1->virtualUndo)) {
            if (c1->virtualUndo)
                UndoVirtualSafe();
            // The undo system owns the record now, and frees it on failure.
            c1->keep = 1;
            if (CkptGuard(0, [&] { return UndoAddComplete(0, UndoAction, c1, UndoFree); }))
                c1->keep = 0;
            else
                CkptLatchCode();
            SelTouch(&g_sel->stacks[1]);
        } else {
            c1->keep = 1;
            ReleaseChange(c1);
        }
    }
    if (c0)
        FreeChange(c0);
    SelTouch(&g_sel->stacks[0]);
    SelTouch(&g_sel->stacks[1]);
}

void SelAbortBatch(void)
{
    if (!g_sel || g_sel->depth <= 0)
        return;
    if (--g_sel->depth > 0)
        return;
    for (SelStack& s : g_sel->stacks) {
        SelectionChange* c = s.change;
        s.change = nullptr;
        if (!c)
            continue;
        SelChangeReplay(c, 0);
        ReleaseChange(c);
    }
    if (g_sel->delivering == 0)
        SelFreeDeadClients();
}

int32_t SelTestBatch(void)
{
    return g_sel ? g_sel->depth : 0;
}

void SelVirtualBatch(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_sel || g_sel->depth <= 0 || !g_sel->stacks[1].change)
        return;
    SelectionChange* c = g_sel->stacks[1].change;
    if (c->virtualUndo)
        return;
    c->virtualUndo = UndoVirtualCreate(SelOwnerKey(), VirtualKind(), c, VirtualFree, VirtualRun);
}

void SelReapplyVirtual(void)
{
    ZT_ASSERT_MAIN_THREAD();
    UndoVirtual* v = g_sel ? ActiveVirtual() : nullptr;
    if (!v) {
        SelFail(__LINE__, "reapply virtual:", "no virtual active!");
        return;
    }
    UndoVirtualRemove(v);
    UndoVirtualSafe();
    auto* c = static_cast<SelectionChange*>(UndoVirtualGetData(v));
    if (!CkptGuard(0, [&] { return UndoAddComplete(0, UndoAction, c, UndoFree); }))
        CkptLatchCode();
}
