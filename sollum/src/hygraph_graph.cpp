// Hyper graphs: node records, lookups through subgraphs with copy on write,
// undoable link changes with their events, and the "hyper.graph" object.
//
// Sections: the "hyper.graph" interface; start and stop; graphs.
#include <sollum/hygraph.h>

#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

struct HyNode
{
    HyNode* next; // hash chain
    uint32_t hash;
    int32_t flags; // HYN_FORWARD, HYN_REVERSE, HYN_SHADOW
    HyGraph* graph;
    void* node;   // the pointer, or the packet copy after the record
    OrdArray fwd; // records of this record's graph
    OrdArray rev;
};

struct HyGraph
{
    const HyGraphClass* cls;
    void* owner;
    HashTable* nodes;
    HyNode* cache;
    OrdArray subgraphs;
    HyGraph* parent;
    void* exported;
    Port* port;
    void* scratch;
};

namespace {

enum {
    HYN_FORWARD = 1,
    HYN_REVERSE = 2,
    HYN_SHADOW = 4,
};

ZtModuleCount s_hygraph;
const ZtGUID* s_guid;

size_t RecordSize(const HyGraph* g)
{
    return sizeof(HyNode) + static_cast<size_t>(g->cls->packetSize > 0 ? g->cls->packetSize : 0);
}

uint32_t RecordHash(const void* element)
{
    return static_cast<const HyNode*>(element)->hash;
}

void FreeRecord(HyNode* r)
{
    OrdFree(&r->fwd);
    OrdFree(&r->rev);
    FreeHeap(r, RecordSize(r->graph));
}

OrdArray* List(HyNode* r, int side)
{
    return side == HYN_FORWARD ? &r->fwd : &r->rev;
}

inline bool SideOk(const HyNode* r, int side)
{
    return side == 0 || (r->flags & side);
}

// A record of this graph itself.
HyNode* FindOwn(HyGraph* g, const void* node, int side)
{
    const HyGraphClass* c = g->cls;
    HyNode* cache = g->cache;
    if (cache && SideOk(cache, side) && c->compare(g->owner, node, cache->node) == 0)
        return cache;
    const uint32_t h = c->hash(g->owner, node);
    for (auto* r = static_cast<HyNode*>(HashLookup(g->nodes, h)); r; r = r->next)
        if (r->hash == h && SideOk(r, side) && c->compare(g->owner, node, r->node) == 0) {
            g->cache = r;
            return r;
        }
    return nullptr;
}

HyNode* FindInSubgraphs(HyGraph* g, const void* node, int side)
{
    for (uint32_t i = 0; i < g->subgraphs.count; ++i) {
        auto* sub = static_cast<HyGraph*>(g->subgraphs.items[i]);
        if (HyNode* r = FindOwn(sub, node, side))
            return r;
        if (HyNode* r = FindInSubgraphs(sub, node, side))
            return r;
    }
    return nullptr;
}

// A record's node as graph g sees it, or null.
void* MapOut(HyGraph* g, const HyNode* r)
{
    if (r->graph == g || !g->cls->map)
        return r->node;
    return g->cls->map(g->owner, r->node, g->scratch);
}

// Adds (code 0) or removes (code 1) a record from its graph's hash.
void RecordAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<HyNode*>(data);
    HyGraph* g = r->graph;
    if (code == 0) {
        HashAdd(g->nodes, r);
        g->cache = r;
        UndoNewCode(1);
    } else {
        HashRemove(g->nodes, r);
        if (g->cache == r)
            g->cache = nullptr;
        UndoNewCode(0);
    }
}

// Frees the record once it is out of the graph.
void RecordFree(void* data, int32_t code)
{
    if (code == 0)
        FreeRecord(static_cast<HyNode*>(data));
}

HyNode* NewRecord(HyGraph* g, const void* node, int32_t flags)
{
    return CkptInner<HyNode*>(nullptr, [&] {
        auto* r = static_cast<HyNode*>(StdAlloc(RecordSize(g)));
        r->graph = g;
        r->flags = flags;
        if (g->cls->packetSize > 0) {
            r->node = r + 1;
            memcpy(r->node, node, static_cast<size_t>(g->cls->packetSize));
        } else {
            r->node = const_cast<void*>(node);
        }
        r->hash = g->cls->hash(g->owner, r->node);
        UndoApplyPending(0, RecordAction, r, RecordFree);
        return r;
    });
}

HyNode* Lookup(HyGraph* g, const void* node, int side, bool create);

// Copies a subgraph record's list of one side into the graph's own record.
void CopyList(HyGraph* g, HyNode* own, HyNode* from, int side)
{
    const int opposite = side == HYN_FORWARD ? HYN_REVERSE : HYN_FORWARD;
    // The source list may grow while we copy (a record of the same subgraph
    // can gain entries only through its own graph), so walk by index.
    for (uint32_t i = 0; i < List(from, side)->count; ++i) {
        auto* linked = static_cast<HyNode*>(List(from, side)->items[i]);
        void* mapped = MapOut(g, linked);
        if (!mapped)
            continue;
        HyNode* other = Lookup(g, mapped, opposite, true);
        UndoableOrdInsert(List(own, side), other, nullptr, -1, nullptr);
    }
}

// The record of node for side (0: any) in this graph or a subgraph; with
// create, a record of this graph that holds its own list of that side.
HyNode* Lookup(HyGraph* g, const void* node, int side, bool create)
{
    if (HyNode* r = FindOwn(g, node, side))
        return r;
    HyNode* sub = FindInSubgraphs(g, node, side);
    if (!create)
        return sub;
    return CkptInner<HyNode*>(nullptr, [&] {
        HyNode* own = FindOwn(g, node, 0);
        if (own)
            UndoableSetInt(&own->flags, own->flags | side);
        else
            own = NewRecord(g, node, side | (sub ? HYN_SHADOW : 0));
        if (sub && side)
            CopyList(g, own, sub, side);
        return own;
    });
}

// Index of the link to other in r's list of side (compared as g sees it).
int32_t IndexIn(HyGraph* g, HyNode* r, int side, const void* other)
{
    OrdArray* list = List(r, side);
    for (uint32_t i = 0; i < list->count; ++i) {
        void* n = MapOut(g, static_cast<HyNode*>(list->items[i]));
        if (n && g->cls->compare(g->owner, n, other) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t IndexOfRecord(OrdArray* list, HyNode* r)
{
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->items[i] == r)
            return static_cast<int32_t>(i);
    return -1;
}

void EventAction(void* data, int32_t code, void*)
{
    auto* e = static_cast<HyGraphEvent*>(data);
    if (code != 0)
        PortNotify(e->graph->port, &e->graph->port, static_cast<uint32_t>(code), e);
    UndoNewCode(static_cast<int32_t>(e->undoCode));
    e->undoCode = static_cast<uint32_t>(code);
}

void EventFree(void* data, int32_t)
{
    FreeHeap(data, sizeof(HyGraphEvent));
}

void Event(HyGraph* g, uint32_t code, uint32_t undoCode, HyNode* from, HyNode* to)
{
    CkptInnerVoid([&] {
        auto* e = static_cast<HyGraphEvent*>(StdAlloc(sizeof(HyGraphEvent)));
        e->graph = g;
        e->from = from->node;
        e->to = to->node;
        e->undoCode = undoCode;
        UndoApplyPending(static_cast<int32_t>(code), EventAction, e, EventFree);
    });
}

void InsertLink(HyGraph* g, HyNode* fr, uint32_t fi, HyNode* tr, uint32_t ri)
{
    Event(g, HYGRAPH_BEFORE_ADD, HYGRAPH_AFTER_REMOVE, fr, tr);
    UndoableOrdInsert(&fr->fwd, tr, nullptr, static_cast<int32_t>(fi), nullptr);
    UndoableOrdInsert(&tr->rev, fr, nullptr, static_cast<int32_t>(ri), nullptr);
    Event(g, HYGRAPH_AFTER_ADD, HYGRAPH_BEFORE_REMOVE, fr, tr);
}

void RemoveLink(HyGraph* g, HyNode* fr, int32_t i, HyNode* tr, int32_t j)
{
    Event(g, HYGRAPH_BEFORE_REMOVE, HYGRAPH_AFTER_ADD, fr, tr);
    if (i >= 0)
        UndoableOrdRemove(&fr->fwd, i, nullptr);
    if (j >= 0)
        UndoableOrdRemove(&tr->rev, j, nullptr);
    Event(g, HYGRAPH_AFTER_REMOVE, HYGRAPH_BEFORE_ADD, fr, tr);
}

int32_t Clamp(int32_t v, int32_t high)
{
    return v < 0 ? 0 : (v > high ? high : v);
}

// Removes every link of node; answers without change when it has none.
// forDelete: a node without links gets no empty records of this graph.
void ClearNode(HyGraph* g, const void* node, bool forDelete)
{
    HyNode* f = Lookup(g, node, HYN_FORWARD, false);
    HyNode* r = Lookup(g, node, HYN_REVERSE, false);
    if (!f && !r)
        return;
    const bool links = (f && f->fwd.count) || (r && r->rev.count);
    if (!links) {
        HyNode* found = f ? f : r;
        if (forDelete || found->graph == g)
            return;
    }
    HyNode* own = Lookup(g, node, HYN_FORWARD, true);
    Lookup(g, node, HYN_REVERSE, true);
    for (int32_t k = static_cast<int32_t>(own->fwd.count) - 1; k >= 0; --k) {
        auto* other = static_cast<HyNode*>(own->fwd.items[k]);
        RemoveLink(g, own, k, other, IndexOfRecord(&other->rev, own));
    }
    for (int32_t k = static_cast<int32_t>(own->rev.count) - 1; k >= 0; --k) {
        auto* other = static_cast<HyNode*>(own->rev.items[k]);
        RemoveLink(g, other, IndexOfRecord(&other->fwd, own), own, k);
    }
}

void FreeRecordVisit(void* element)
{
    FreeRecord(static_cast<HyNode*>(element));
}

void EnumerateRecords(HyGraph* g, void (*visit)(void* user, void* record), void* user)
{
    HashEnumerate(g->nodes, visit, user);
}

struct CleanupVisit
{
    HyGraph* graph;
};

void CheckRecord(void* user, void* element)
{
    HyGraph* g = static_cast<CleanupVisit*>(user)->graph;
    auto* r = static_cast<HyNode*>(element);
    void* mapped = MapOut(g, r);
    if (!mapped)
        return;
    for (int side : {HYN_FORWARD, HYN_REVERSE}) {
        OrdArray* list = List(r, side);
        bool missing = false;
        for (uint32_t i = 0; i < list->count && !missing; ++i)
            missing = MapOut(g, static_cast<HyNode*>(list->items[i])) == nullptr;
        if (missing) {
            mapped = MapOut(g, r); // the scratch packet may have been reused
            Lookup(g, mapped, side, true);
        }
    }
}

void CleanupAgainst(HyGraph* g, HyGraph* sub)
{
    if (sub->cls->map)
        HyGraphCleanupSublinks(sub);
    for (uint32_t i = 0; i < sub->subgraphs.count; ++i)
        CleanupAgainst(g, static_cast<HyGraph*>(sub->subgraphs.items[i]));
    CleanupVisit visit{g};
    EnumerateRecords(sub, CheckRecord, &visit);
}

// --- The "hyper.graph" interface ---------------------------------------------------

HyGraph* GraphOf(void* self)
{
    return static_cast<HyGraph*>(XObjectPtr(self));
}

ZTresult IfcAddLink(void* self, void* from, void* to) noexcept
{
    return CkptBoundary([&] { return HyGraphAddLink(GraphOf(self), from, to); });
}
ZTresult IfcSetLink(void* self, void* from, int32_t fi, void* to, int32_t ri) noexcept
{
    return CkptBoundary([&] { return HyGraphSetLink(GraphOf(self), from, fi, to, ri); });
}
ZTresult IfcDeleteLink(void* self, void* from, void* to) noexcept
{
    return CkptBoundary([&] { return static_cast<ZTresult>(HyGraphDeleteLink(GraphOf(self), from, to)); });
}
ZTresult IfcDeleteNode(void* self, void* node) noexcept
{
    return CkptBoundary([&] { HyGraphDeleteNode(GraphOf(self), node); });
}
int32_t IfcFwdCount(void* self, void* node) noexcept
{
    return CkptGuard(0, [&] { return HyGraphFwdCount(GraphOf(self), node); });
}
void* IfcFwdByIndex(void* self, void* node, int32_t index) noexcept
{
    return CkptGuard<void*>(nullptr, [&] { return HyGraphFwdByIndex(GraphOf(self), node, index); });
}
int32_t IfcRevCount(void* self, void* node) noexcept
{
    return CkptGuard(0, [&] { return HyGraphRevCount(GraphOf(self), node); });
}
void* IfcRevByIndex(void* self, void* node, int32_t index) noexcept
{
    return CkptGuard<void*>(nullptr, [&] { return HyGraphRevByIndex(GraphOf(self), node, index); });
}

IZtHyGraphTable s_table = {nullptr,       nullptr,       nullptr,       IfcAddLink,
                           IfcSetLink,    IfcDeleteLink, IfcDeleteNode, IfcFwdCount,
                           IfcFwdByIndex, IfcRevCount,   IfcRevByIndex};

} // namespace

// --- Start and stop ------------------------------------------------------------------

int HyGraphStartup(void)
{
    const int ok = ZtModuleStart(s_hygraph, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);
        s_guid = GUIDLookup(HYGRAPH_GUID);
        if (!s_guid)
            CkptRecover(ZTe_STARTUP);
        XCOMDefineObject("hyper.graph", nullptr);
        XCOMAddInterface("hyper.graph", s_guid, &s_table);
    });
    if (!ok)
        CkptRecover(CkptLatchCode());
    return ok;
}

void HyGraphShutdown(void)
{
    ZtModuleStop(s_hygraph, [] {
        PortsShutdown();
        XCOMShutdown();
    });
}

// --- Graphs -----------------------------------------------------------------------------

HyGraph* HyGraphCreate(const HyGraphClass* graphClass, void* owner)
{
    return CkptInner<HyGraph*>(nullptr, [&] {
        auto* g = static_cast<HyGraph*>(StdAlloc(sizeof(HyGraph)));
        CkptArm2PS(0, StdFreeArm, g, sizeof(HyGraph));
        g->cls = graphClass;
        g->owner = owner;
        g->nodes = HashCreate(RecordHash);
        CkptArm1(
            0, [](void* t) { HashDestroy(static_cast<HashTable*>(t)); }, g->nodes);
        if (graphClass->packetSize > 0) {
            g->scratch = StdAlloc(static_cast<size_t>(graphClass->packetSize));
            CkptArm2PS(0, StdFreeArm, g->scratch, static_cast<size_t>(graphClass->packetSize));
        }
        g->port = PortCreate(g, &g->port, nullptr);
        return g;
    });
}

void HyGraphDestroy(HyGraph* g)
{
    if (!g)
        return;
    PortDestroy(g->port);
    if (g->exported)
        XObjectRelease(g->exported);
    HashFlush(g->nodes, FreeRecordVisit);
    if (g->scratch)
        FreeHeap(g->scratch, static_cast<size_t>(g->cls->packetSize));
    OrdFree(&g->subgraphs);
    HashDestroy(g->nodes);
    FreeHeap(g, sizeof(HyGraph));
}

ZTresult HyGraphAddLink(HyGraph* g, const void* from, const void* to)
{
    HyNode* f = Lookup(g, from, HYN_FORWARD, false);
    if (f && Lookup(g, to, HYN_REVERSE, false) && IndexIn(g, f, HYN_FORWARD, to) >= 0)
        return ZTe_OK;
    if (g->cls->allowLink) {
        const ZTresult code = g->cls->allowLink(g->owner, from, to);
        if (ZT_FAILED(code))
            return code;
    }
    return CkptInner<ZTresult>(1, [&] {
        HyNode* fr = Lookup(g, from, HYN_FORWARD, true);
        HyNode* tr = Lookup(g, to, HYN_REVERSE, true);
        InsertLink(g, fr, fr->fwd.count, tr, tr->rev.count);
        return ZTe_OK;
    });
}

ZTresult HyGraphSetLink(HyGraph* g, const void* from, int32_t forward, const void* to, int32_t reverse)
{
    HyNode* f = Lookup(g, from, HYN_FORWARD, false);
    HyNode* t = Lookup(g, to, HYN_REVERSE, false);
    const int32_t i = f && t ? IndexIn(g, f, HYN_FORWARD, to) : -1;
    const int32_t j = f && t ? IndexIn(g, t, HYN_REVERSE, from) : -1;
    const bool exists = i >= 0 && j >= 0;
    if (exists) {
        if (forward == -1)
            forward = i;
        if (reverse == -1)
            reverse = j;
        if (forward == i && reverse == j)
            return ZTe_OK;
    } else if (g->cls->allowLink) {
        const ZTresult code = g->cls->allowLink(g->owner, from, to);
        if (ZT_FAILED(code))
            return code;
    }
    return CkptInner<ZTresult>(1, [&] {
        HyNode* fr = Lookup(g, from, HYN_FORWARD, true);
        HyNode* tr = Lookup(g, to, HYN_REVERSE, true);
        if (exists) {
            const int32_t oi = IndexOfRecord(&fr->fwd, tr);
            const int32_t oj = IndexOfRecord(&tr->rev, fr);
            const int32_t ni = Clamp(forward, static_cast<int32_t>(fr->fwd.count) - 1);
            const int32_t nj = Clamp(reverse, static_cast<int32_t>(tr->rev.count) - 1);
            Event(g, HYGRAPH_BEFORE_MOVE, HYGRAPH_AFTER_MOVE, fr, tr);
            UndoableOrdExchange(&fr->fwd, static_cast<uint32_t>(oi), static_cast<uint32_t>(ni));
            UndoableOrdExchange(&tr->rev, static_cast<uint32_t>(oj), static_cast<uint32_t>(nj));
            Event(g, HYGRAPH_AFTER_MOVE, HYGRAPH_BEFORE_MOVE, fr, tr);
        } else {
            const int32_t fc = static_cast<int32_t>(fr->fwd.count), rc = static_cast<int32_t>(tr->rev.count);
            const int32_t ni = Clamp(forward == -1 ? fc : forward, fc);
            const int32_t nj = Clamp(reverse == -1 ? rc : reverse, rc);
            InsertLink(g, fr, static_cast<uint32_t>(ni), tr, static_cast<uint32_t>(nj));
        }
        return ZTe_OK;
    });
}

int HyGraphDeleteLink(HyGraph* g, const void* from, const void* to)
{
    if (g->cls->allowUnlink && g->cls->allowUnlink(g->owner, from, to) == 1)
        return 1;
    HyNode* f = Lookup(g, from, HYN_FORWARD, false);
    HyNode* t = Lookup(g, to, HYN_REVERSE, false);
    if (!f || !t)
        return 1;
    if (IndexIn(g, f, HYN_FORWARD, to) < 0 && IndexIn(g, t, HYN_REVERSE, from) < 0)
        return 1;
    return CkptInner(1, [&] {
        HyNode* fr = Lookup(g, from, HYN_FORWARD, true);
        HyNode* tr = Lookup(g, to, HYN_REVERSE, true);
        RemoveLink(g, fr, IndexOfRecord(&fr->fwd, tr), tr, IndexOfRecord(&tr->rev, fr));
        return 0;
    });
}

void HyGraphClearNode(HyGraph* g, const void* node)
{
    CkptInnerVoid([&] { ClearNode(g, node, false); });
}

void HyGraphDeleteNode(HyGraph* g, const void* node)
{
    CkptInnerVoid([&] {
        for (HyGraph* up = g; up; up = up->parent)
            ClearNode(up, node, true);
        if (HyNode* own = FindOwn(g, node, 0))
            UndoApplyPending(1, RecordAction, own, RecordFree);
    });
}

int32_t HyGraphFwdCount(HyGraph* g, const void* node)
{
    HyNode* r = Lookup(g, node, HYN_FORWARD, false);
    return r ? static_cast<int32_t>(r->fwd.count) : 0;
}

int32_t HyGraphRevCount(HyGraph* g, const void* node)
{
    HyNode* r = Lookup(g, node, HYN_REVERSE, false);
    return r ? static_cast<int32_t>(r->rev.count) : 0;
}

namespace {

void* ByIndex(HyGraph* g, HyNode* r, int side, int32_t index)
{
    if (!r || index < 0 || static_cast<uint32_t>(index) >= List(r, side)->count)
        return nullptr;
    return MapOut(g, static_cast<HyNode*>(List(r, side)->items[index]));
}

HyNode* LocalRecord(HyGraph* g, const void* node, int forward)
{
    return FindOwn(g, node, forward ? HYN_FORWARD : HYN_REVERSE);
}

} // namespace

void* HyGraphFwdByIndex(HyGraph* g, const void* node, int32_t index)
{
    return ByIndex(g, Lookup(g, node, HYN_FORWARD, false), HYN_FORWARD, index);
}

void* HyGraphRevByIndex(HyGraph* g, const void* node, int32_t index)
{
    return ByIndex(g, Lookup(g, node, HYN_REVERSE, false), HYN_REVERSE, index);
}

int32_t HyGraphFwdTest(HyGraph* g, const void* node, const void* other)
{
    HyNode* r = Lookup(g, node, HYN_FORWARD, false);
    return r ? IndexIn(g, r, HYN_FORWARD, other) : -1;
}

int32_t HyGraphRevTest(HyGraph* g, const void* node, const void* other)
{
    HyNode* r = Lookup(g, node, HYN_REVERSE, false);
    return r ? IndexIn(g, r, HYN_REVERSE, other) : -1;
}

int32_t HyGraphLocalCount(HyGraph* g, const void* node, int forward)
{
    HyNode* r = LocalRecord(g, node, forward);
    return r ? static_cast<int32_t>(List(r, forward ? HYN_FORWARD : HYN_REVERSE)->count) : -1;
}

void* HyGraphLocalByIndex(HyGraph* g, const void* node, int forward, int32_t index)
{
    const int side = forward ? HYN_FORWARD : HYN_REVERSE;
    return ByIndex(g, LocalRecord(g, node, forward), side, index);
}

int32_t HyGraphLocalTest(HyGraph* g, const void* node, const void* other, int forward)
{
    HyNode* r = LocalRecord(g, node, forward);
    return r ? IndexIn(g, r, forward ? HYN_FORWARD : HYN_REVERSE, other) : -1;
}

void HyGraphLocalClear(HyGraph* g, const void* node, int forward)
{
    const int side = forward ? HYN_FORWARD : HYN_REVERSE;
    CkptInnerVoid([&] {
        if (FindOwn(g, node, side))
            return;
        if (HyNode* own = FindOwn(g, node, 0)) {
            UndoableSetInt(&own->flags, own->flags | side);
            return;
        }
        NewRecord(g, node, side | (FindInSubgraphs(g, node, 0) ? HYN_SHADOW : 0));
    });
}

int HyGraphIsEmpty(HyGraph* g)
{
    if (HashNumEntries(g->nodes) != 0)
        return 0;
    for (uint32_t i = 0; i < g->subgraphs.count; ++i)
        if (!HyGraphIsEmpty(static_cast<HyGraph*>(g->subgraphs.items[i])))
            return 0;
    return 1;
}

void HyGraphPacketsToList(HyGraph* g, OrdArray* array)
{
    array->count = 0;
    EnumerateRecords(
        g,
        [](void* user, void* element) {
            OrdAppend(static_cast<OrdArray*>(user), static_cast<HyNode*>(element)->node);
        },
        array);
}

void HyGraphAddSubgraph(HyGraph* g, HyGraph* sub)
{
    if (!sub || sub == g || sub->parent || IndexOfRecord(&g->subgraphs, reinterpret_cast<HyNode*>(sub)) >= 0)
        return;
    CkptInnerVoid([&] {
        UndoableOrdInsert(&g->subgraphs, sub, nullptr, -1, nullptr);
        UndoableSetPointer(reinterpret_cast<void**>(&sub->parent), g);
    });
}

void HyGraphRemSubgraph(HyGraph* g, HyGraph* sub)
{
    const int32_t i = IndexOfRecord(&g->subgraphs, reinterpret_cast<HyNode*>(sub));
    if (i < 0)
        return;
    CkptInnerVoid([&] {
        UndoableOrdRemove(&g->subgraphs, i, nullptr);
        UndoableSetPointer(reinterpret_cast<void**>(&sub->parent), nullptr);
    });
}

HyGraph* HyGraphParentGraph(HyGraph* g)
{
    return g->parent;
}

void HyGraphCleanupSublinks(HyGraph* g)
{
    if (!g->cls->map)
        return;
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < g->subgraphs.count; ++i)
            CleanupAgainst(g, static_cast<HyGraph*>(g->subgraphs.items[i]));
    });
}

Port* HyGraphPort(HyGraph* g)
{
    return g->port;
}

void* HyGraphToExport(HyGraph* g)
{
    return CkptInner<void*>(nullptr, [&] {
        if (!g->exported)
            g->exported = XObjectAllocate("hyper.graph", g, s_guid);
        return XObjectAddRef(g->exported);
    });
}
