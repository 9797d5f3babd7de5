// sel_state.cpp -- the selection state: the element operations (select,
// deselect, remove, toggle, current type, drop, clear, purge) over the two
// stacks' priority lists, subpriority queues, headers and histories, and
// the queries (counts, primary, most recent and retained packets, tests,
// subtypes, topmost types).
//
// Sections: search; header cache; changes; drop; queries.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "sel_internal.h"

namespace {

// --- Search ---------------------------------------------------------------------------------------

int CompareElements(void* type, const void* key, const void* element)
{
    auto* t = static_cast<SelectionType*>(type);
    const SelElement* a = *static_cast<SelElement* const*>(key);
    const SelElement* b = *static_cast<SelElement* const*>(element);
    return SelCompare(t, a->packet, b->packet);
}

// The element of the packet in a header, or null.
SelElement* InHeader(SelHeader* h, void* packet)
{
    SelElement key{};
    key.packet = packet;
    SelElement* keyPtr = &key;
    void* slot = BTSearch(h->tree, &keyPtr, nullptr);
    return slot ? *static_cast<SelElement**>(slot) : nullptr;
}

// The first header of a list holding the packet (subtype given), with its element.
SelHeader* Find(ListHeader* list, SelectionType* t, uint32_t subtype, void* packet, SelElement** out)
{
    for (SelHeader* h : ListItems<SelHeader>(list)) {
        if (h->type != t || h->subtype != subtype)
            continue;
        if (SelElement* e = InHeader(h, packet)) {
            if (out)
                *out = e;
            return h;
        }
    }
    return nullptr;
}

SelHeader* FirstOf(ListHeader* list, SelectionType* t)
{
    for (SelHeader* h : ListItems<SelHeader>(list))
        if (h->type == t)
            return h;
    return nullptr;
}

SelHeader* LastOf(ListHeader* list, SelectionType* t)
{
    for (SelHeader* h = ListLast<SelHeader>(list); h; h = ListPrev(h))
        if (h->type == t)
            return h;
    return nullptr;
}

SelHeader* NewHeader(SelStack* s, SelectionType* t, uint32_t subtype)
{
    auto* h = static_cast<SelHeader*>(StdAlloc(sizeof(SelHeader)));
    h->type = t;
    h->subtype = subtype;
    NewList(&h->elements);
    // Held by the record first, so that its first move is logged.
    AddTail(&s->change->newHeaders, &h->link);
    h->tree = BTCreate(8, sizeof(SelElement*), CompareElements, t);
    return h;
}

SelElement* NewElement(SelStack* s, SelectionType* t, void* packet)
{
    const uint32_t size = t->packetSize;
    auto* e = static_cast<SelElement*>(StdAlloc(sizeof(SelElement) + size));
    e->size = size;
    if (size) {
        e->packet = e + 1;
        memcpy(e->packet, packet, size);
    } else {
        e->packet = packet;
    }
    AddTail(&s->change->newElements, &e->link);
    return e;
}

ListNode* Tail(ListHeader* l)
{
    return l->tailpred;
}

// --- Changes --------------------------------------------------------------------------------------

// Priority step of a change: the implicit list to the head; the explicit
// only when missing.
void Touch(SelStack* s, SelectionType* t, bool makeCurrent)
{
    SelPriNode* i = t->implicitNode;
    if (i && s->implicitList.head != &i->link) {
        SelLogMove(s, &i->link, &s->implicitList, nullptr);
        SelQueueEvent(s, SELEV_IMPLICIT, t->code, 0);
    }
    SelPriNode* e = t->explicitNode;
    if (e && s->explicitList.head != &e->link && makeCurrent) {
        SelLogMove(s, &e->link, &s->explicitList, nullptr);
        SelQueueEvent(s, SELEV_CURRENT, t->code, 0);
    }
}

// Takes the history headers of a pair out of the history.
void DropHistoryOf(SelStack* s, SelectionType* t, uint32_t subtype)
{
    for (SelHeader* h : ListItems<SelHeader>(&s->history))
        if (h->type == t && h->subtype == subtype)
            SelLogMove(s, &h->link, &s->change->removedHeaders, nullptr);
}

void Select(SelectionType* t, void* packet)
{
    SelStack* s = SelStackOf(t);
    const uint32_t subtype = SelSubtypeOf(t, packet);
    Touch(s, t, false);
    SelHeader* last = ListLast<SelHeader>(&s->headers);
    if (!last || last->type != t || last->subtype != subtype) {
        last = NewHeader(s, t, subtype);
        SelLogMove(s, &last->link, &s->headers, Tail(&s->headers));
    }
    SelElement* e = NewElement(s, t, packet);
    SelLogMove(s, &e->link, &last->elements, Tail(&last->elements));
    SelLogTreeInsert(s, last, e, 1);
    DropHistoryOf(s, t, subtype);
    bool queued = false;
    for (SelSubNode* n : ListItems<SelSubNode>(&s->subQueue))
        if (n->type == t && n->subtype == subtype)
            queued = true;
    if (!queued) {
        auto* n = static_cast<SelSubNode*>(StdAlloc(sizeof(SelSubNode)));
        n->type = t;
        n->subtype = subtype;
        AddTail(&s->change->newSubs, &n->link);
        SelLogMove(s, &n->link, &s->subQueue, nullptr);
    }
    SelQueueEvent(s, SELEV_SELECT, t->code, subtype);
}

// Deselects an element of a header of the current selection.
void Deselect(SelStack* s, SelHeader* h, SelElement* e)
{
    SelectionType* t = h->type;
    Touch(s, t, false);
    if (h->count > 1) {
        SelLogTreeRemove(s, h, e, 1);
        SelLogMove(s, &e->link, &s->change->removedElements, nullptr);
    } else {
        int32_t sum = 0;
        for (SelHeader* o : ListItems<SelHeader>(&s->headers))
            if (o->type == t && o->subtype == h->subtype)
                sum += o->count;
        if (sum == 1) {
            DropHistoryOf(s, t, h->subtype);
            SelLogMove(s, &h->link, &s->history, nullptr);
        } else {
            SelLogMove(s, &h->link, &s->change->removedHeaders, nullptr);
        }
        SelLogCount(s, t, -1);
    }
    SelQueueEvent(s, SELEV_DESELECT, t->code, h->subtype);
}

// Removes a packet from the history; true when something went.
bool RemoveFromHistory(SelStack* s, SelectionType* t, uint32_t subtype, void* packet)
{
    SelElement* e = nullptr;
    SelHeader* h = Find(&s->history, t, subtype, packet, &e);
    if (!h)
        return false;
    if (h->count > 1) {
        SelLogTreeRemove(s, h, e, 0);
        SelLogMove(s, &e->link, &s->change->removedElements, nullptr);
    } else {
        SelLogMove(s, &h->link, &s->change->removedHeaders, nullptr);
    }
    return true;
}

int AcceptAll(void*, uint32_t)
{
    return 1;
}

} // namespace

// --- Drop ----------------------------------------------------------------------------------------

void SelMakeCurrent(SelectionType* t)
{
    Touch(SelStackOf(t), t, true);
}

void SelPruneSubs(SelectionType* t, SelSubtypeTest test, void* data)
{
    SelStack* s = SelStackOf(t);
    for (SelSubNode* n : ListItems<SelSubNode>(&s->subQueue))
        if (n->type == t && !test(data, n->subtype))
            SelLogMove(s, &n->link, &s->change->removedSubs, nullptr);
}

void SelDropWith(SelectionType* t, int makeCurrent, SelSubtypeTest test, void* data)
{
    SelStack* s = SelStackOf(t);
    Touch(s, t, makeCurrent != 0);
    if (!test)
        test = AcceptAll;
    for (SelHeader* h : ListItems<SelHeader>(&s->headers))
        if (h->type == t && test(data, h->subtype))
            DropHistoryOf(s, t, h->subtype);
    ListNode* after = nullptr; // the last header moved so far
    for (SelHeader* h : ListItems<SelHeader>(&s->headers)) {
        if (h->type != t || !test(data, h->subtype))
            continue;
        SelLogMove(s, &h->link, &s->history, after);
        after = &h->link;
        SelLogCount(s, t, -h->count);
        SelQueueEvent(s, SELEV_DESELECT, t->code, h->subtype);
    }
    if (test != AcceptAll)
        SelPruneSubs(t, test, data);
}

// --- Header cache ---------------------------------------------------------------------------------

void SelTouch(SelStack* s)
{
    s->valid = 0;
    s->changes++;
}

OrdArray* SelCache(SelStack* s)
{
    if (s->valid)
        return &s->cache;
    s->cache.count = 0;
    g_sel->cacheBuilds++;
    for (SelPriNode* p : ListItems<SelPriNode>(&s->explicitList))
        for (SelHeader* h : ListItems<SelHeader>(&s->headers))
            if (h->type == p->type && !OrdAppend(&s->cache, h)) {
                // No room: the walks see nothing rather than a part.
                s->cache.count = 0;
                return &s->cache;
            }
    s->valid = 1;
    return &s->cache;
}

uint32_t SelCacheBuilds(void)
{
    return g_sel ? g_sel->cacheBuilds : 0;
}

void SelFreeHeader(SelHeader* h)
{
    while (ListNode* n = RemHead(&h->elements)) {
        auto* e = reinterpret_cast<SelElement*>(n);
        FreeHeap(e, sizeof(SelElement) + e->size);
    }
    if (h->tree)
        BTDestroy(h->tree);
    FreeHeap(h, sizeof(SelHeader));
}

// --- Changes ----------------------------------------------------------------------------------------

void SelSelectElement(uint32_t code, void* packet)
{
    SelectionType* t = SelFindType(code);
    if (!t)
        return;
    if (!t->packetSize && !packet)
        SelFail(__LINE__, "selecting null pointer!");
    if (t->packetSize && !packet)
        return; // nothing to copy
    SelStack* s = SelStackOf(t);
    if (Find(&s->headers, t, SelSubtypeOf(t, packet), packet, nullptr))
        return;
    SelInBatch([&] { Select(t, packet); });
}

void SelDeselectElement(uint32_t code, void* packet)
{
    SelectionType* t = SelFindType(code);
    if (!t || (t->packetSize && !packet))
        return;
    SelStack* s = SelStackOf(t);
    SelElement* e = nullptr;
    SelHeader* h = Find(&s->headers, t, SelSubtypeOf(t, packet), packet, &e);
    if (!h)
        return;
    SelInBatch([&] { Deselect(s, h, e); });
}

void SelRemoveElement(uint32_t code, void* packet)
{
    SelectionType* t = SelFindType(code);
    if (!t || (t->packetSize && !packet))
        return;
    SelStack* s = SelStackOf(t);
    const uint32_t subtype = SelSubtypeOf(t, packet);
    SelInBatch([&] {
        SelElement* e = nullptr;
        if (SelHeader* h = Find(&s->headers, t, subtype, packet, &e))
            Deselect(s, h, e);
        if (RemoveFromHistory(s, t, subtype, packet))
            SelQueueEvent(s, SELEV_DESELECT, t->code, subtype);
    });
}

void SelToggleElement(uint32_t code, void* packet)
{
    if (SelCheckElement(code, packet))
        SelDeselectElement(code, packet);
    else
        SelSelectElement(code, packet);
}

void SelSetCurrentType(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    if (!t)
        return;
    SelInBatch([&] { SelMakeCurrent(t); });
}

void SelDrop(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    if (!t)
        return;
    SelInBatch([&] { SelDropWith(t, 1, nullptr, nullptr); });
}

void SelClear(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    if (!t)
        return;
    SelInBatch([&] { SelDropWith(t, 0, nullptr, nullptr); });
}

void SelPurge(uint32_t code, SelPurgeFn test, void* data)
{
    SelectionType* t = SelFindType(code);
    if (!t || !test)
        return;
    SelStack* s = SelStackOf(t);
    SelInBatch([&] {
        for (int list = 0; list < 2; ++list) {
            const bool current = list == 0;
            for (SelHeader* h : ListItems<SelHeader>(current ? &s->headers : &s->history)) {
                if (h->type != t)
                    continue;
                bool lost = false;
                for (SelElement* e : ListItems<SelElement>(&h->elements)) {
                    if (!test(data, e->packet))
                        continue;
                    lost = true;
                    if (h->count > 1) {
                        SelLogTreeRemove(s, h, e, current ? 1 : 0);
                        SelLogMove(s, &e->link, &s->change->removedElements, nullptr);
                    } else {
                        SelLogMove(s, &h->link, &s->change->removedHeaders, nullptr);
                        if (current)
                            SelLogCount(s, t, -1);
                        break;
                    }
                }
                if (lost)
                    SelQueueEvent(s, SELEV_DESELECT, t->code, h->subtype);
            }
        }
    });
}

// --- Queries ----------------------------------------------------------------------------------------

int32_t SelNumElements(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    return t ? t->count : 0;
}

void* SelGetPrimary(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    SelHeader* h = t ? FirstOf(&SelStackOf(t)->headers, t) : nullptr;
    SelElement* e = h ? ListFirst<SelElement>(&h->elements) : nullptr;
    return e ? e->packet : nullptr;
}

void* SelGetMostRecent(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    SelHeader* h = t ? LastOf(&SelStackOf(t)->headers, t) : nullptr;
    SelElement* e = h ? ListLast<SelElement>(&h->elements) : nullptr;
    return e ? e->packet : nullptr;
}

void* SelGetRetained(uint32_t code)
{
    if (void* primary = SelGetPrimary(code))
        return primary;
    SelectionType* t = SelFindType(code);
    SelHeader* h = t ? FirstOf(&SelStackOf(t)->history, t) : nullptr;
    SelElement* e = h ? ListFirst<SelElement>(&h->elements) : nullptr;
    return e ? e->packet : nullptr;
}

int SelCheckElement(uint32_t code, void* packet)
{
    SelectionType* t = SelFindType(code);
    if (!t || (t->packetSize && !packet))
        return 0;
    return Find(&SelStackOf(t)->headers, t, SelSubtypeOf(t, packet), packet, nullptr) ? 1 : 0;
}

int32_t SelTestElement(uint32_t code, void* packet)
{
    SelectionType* t = SelFindType(code);
    if (!t || (t->packetSize && !packet))
        return 0;
    SelStack* s = SelStackOf(t);
    const uint32_t subtype = SelSubtypeOf(t, packet);
    SelElement* e = nullptr;
    if (Find(&s->headers, t, subtype, packet, &e)) {
        SelHeader* first = FirstOf(&s->headers, t);
        if (ListFirst<SelElement>(&first->elements) == e)
            return SELTEST_SELECTED | SELTEST_PRIMARY;
        SelHeader* last = LastOf(&s->headers, t);
        if (ListLast<SelElement>(&last->elements) == e)
            return SELTEST_SELECTED | SELTEST_RECENT | SELTEST_NOTPRIMARY;
        return SELTEST_SELECTED | SELTEST_NOTPRIMARY;
    }
    return Find(&s->history, t, subtype, packet, nullptr) ? SELTEST_HISTORY : 0;
}

uint32_t SelElementSubtype(uint32_t code, void* packet)
{
    SelectionType* t = SelFindType(code);
    return t ? SelSubtypeOf(t, packet) : 0;
}

int32_t SelGetSubtypeList(uint32_t code, uint32_t* subtypes, int32_t max)
{
    SelectionType* t = SelFindType(code);
    if (!t || !subtypes)
        return 0;
    int32_t n = 0;
    for (SelSubNode* q : ListItems<SelSubNode>(&SelStackOf(t)->subQueue))
        if (q->type == t && n < max)
            subtypes[n++] = q->subtype;
    return n;
}

namespace {

uint32_t Topmost(const uint32_t* codes, bool implicit)
{
    if (!g_sel || !codes)
        return SEL_TYPE_NULL;
    // The stack of the list's first registered code.
    SelStack* s = nullptr;
    for (const uint32_t* c = codes; *c && *c != SEL_TYPE_NULL && !s; ++c)
        if (SelectionType* t = SelFindType(*c))
            s = SelStackOf(t);
    if (!s)
        return SEL_TYPE_NULL;
    for (SelPriNode* p : ListItems<SelPriNode>(implicit ? &s->implicitList : &s->explicitList))
        for (const uint32_t* c = codes; *c && *c != SEL_TYPE_NULL; ++c)
            if (p->type->code == *c)
                return *c;
    return SEL_TYPE_NULL;
}

} // namespace

uint32_t SelTopmostType(const uint32_t* codes)
{
    return Topmost(codes, false);
}

uint32_t SelTopmostImplicit(const uint32_t* codes)
{
    return Topmost(codes, true);
}

uint32_t SelGetPriorType(int32_t index)
{
    if (!g_sel || index < 0)
        return 0;
    for (int stack : {1, 0})
        for (SelPriNode* p : ListItems<SelPriNode>(&g_sel->stacks[stack].explicitList))
            if (index-- == 0)
                return p->type->code;
    return 0;
}
