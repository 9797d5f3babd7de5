// item_cinema_graph.cpp -- scene graphs: the node rules of item and channel
// graphs, graph creation and removal with their events, default graph
// declarations (also from "pkg.graphs"), the translation of link changes into
// scene events, the root order, and the graph work of removed items and of
// channels that move.
//
// Sections: node rules; graph records; declarations; link events; root
// order; items and channels.
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>
#include <sollum/undo.h>

#include "item_internal.h"

namespace {

// --- Node rules ------------------------------------------------------------------------
//
// A node stands for the item at the end of its reference chain; a node of
// another scene maps to this scene's item of the same ego item.

CinemaGraph* GraphOf(void* owner)
{
    return static_cast<CinemaGraph*>(owner);
}

CineItem* ItemHere(CinemaGraph* graph, CineItem* item)
{
    if (!item || CineItemContext(item) == graph->scene)
        return item;
    return CineItemLookupEgo(graph->scene, CineEgo(item));
}

uint32_t ItemHash(void*, const void* node)
{
    return HashPointerIndex(CineEgo(static_cast<CineItem*>(const_cast<void*>(node))));
}

int ItemCompare(void*, const void* a, const void* b)
{
    return CineEgo(static_cast<CineItem*>(const_cast<void*>(a)))
            == CineEgo(static_cast<CineItem*>(const_cast<void*>(b)))
        ? 0
        : 1;
}

void* ItemMap(void* owner, const void* node, void*)
{
    return ItemHere(GraphOf(owner), static_cast<CineItem*>(const_cast<void*>(node)));
}

// Refuses a link that closes a cycle; in a tree the node's old parent goes first.
ZTresult ItemAllowLink(void* owner, const void* from, const void* to)
{
    CinemaGraph* graph = GraphOf(owner);
    if (!(graph->kind & (CINEGRAPH_TREE | CINEGRAPH_ACYCLIC)))
        return ZTe_OK;
    CineItem* target = CineEgo(static_cast<CineItem*>(const_cast<void*>(from)));
    std::vector<void*> pending{const_cast<void*>(to)};
    while (!pending.empty()) {
        void* node = pending.back();
        pending.pop_back();
        if (CineEgo(static_cast<CineItem*>(node)) == target)
            return ZTe_GRAPH_CYCLE;
        const int32_t n = HyGraphFwdCount(graph->links, node);
        for (int32_t i = 0; i < n; ++i)
            if (void* up = HyGraphFwdByIndex(graph->links, node, i))
                pending.push_back(up);
    }
    if (graph->kind & CINEGRAPH_TREE)
        while (void* old = HyGraphFwdByIndex(graph->links, from, 0))
            if (HyGraphDeleteLink(graph->links, from, old) != 0)
                break;
    return ZTe_OK;
}

uint32_t ChanHash(void*, const void* node)
{
    auto* c = static_cast<const CineChanNode*>(node);
    return HashPointerIndex(CineEgo(c->item)) + static_cast<uint32_t>(c->channel);
}

int ChanCompare(void*, const void* a, const void* b)
{
    auto* x = static_cast<const CineChanNode*>(a);
    auto* y = static_cast<const CineChanNode*>(b);
    return CineEgo(x->item) == CineEgo(y->item) && x->channel == y->channel ? 0 : 1;
}

void* ChanMap(void* owner, const void* node, void* scratch)
{
    auto* c = static_cast<const CineChanNode*>(node);
    CineItem* here = ItemHere(GraphOf(owner), c->item);
    if (!here)
        return nullptr;
    auto* out = static_cast<CineChanNode*>(scratch);
    out->item = here;
    out->channel = c->channel;
    return out;
}

const HyGraphClass kItemRules = {0, ItemHash, ItemCompare, ItemAllowLink, nullptr, ItemMap};
const HyGraphClass kChanRules = {
    static_cast<int32_t>(sizeof(CineChanNode)), ChanHash, ChanCompare, nullptr, nullptr, ChanMap};

// --- Link events --------------------------------------------------------------------------

void GraphListener(void* user, void*, uint32_t code, void* data)
{
    CinemaGraph* graph = GraphOf(user);
    Cinema* scene = graph->scene;
    auto* e = static_cast<HyGraphEvent*>(data);
    CineLinkEvent link = {graph, nullptr, nullptr, -1, -1};
    if (graph->kind & CINEGRAPH_ITEM) {
        link.from = static_cast<CineItem*>(e->from);
        link.to = static_cast<CineItem*>(e->to);
    } else {
        auto* from = static_cast<CineChanNode*>(e->from);
        auto* to = static_cast<CineChanNode*>(e->to);
        link.from = from->item;
        link.fromChannel = from->channel;
        link.to = to->item;
        link.toChannel = to->channel;
    }
    if (code & 0x100)
        Cinema_OutEvent(scene, CINEV_BEGIN, scene);
    switch (code) {
    case HYGRAPH_AFTER_ADD:
        if ((graph->kind & CINEGRAPH_TREE) && !(UndoSysState() & UNDO_UNDOING)
            && CinemaGraphHasForward(graph, link.from) && LTabTest(graph->rootSet, link.from))
            CinemaGraphRootRemove(graph, link.from);
        Cinema_OutEvent(scene, CINEV_LINK_ADD, &link);
        break;
    case HYGRAPH_AFTER_REMOVE:
        Cinema_OutEvent(scene, CINEV_LINK_REMOVE, &link);
        break;
    case HYGRAPH_BEFORE_REMOVE:
        Cinema_OutEvent(scene, CINEV_LINK_REMOVE_BEFORE, &link);
        break;
    case HYGRAPH_AFTER_MOVE:
        Cinema_OutEvent(scene, CINEV_LINK_REORDER, &link);
        break;
    default:
        break;
    }
    if (graph == scene->parentGraph
        && (code == HYGRAPH_AFTER_ADD || code == HYGRAPH_AFTER_REMOVE || code == HYGRAPH_AFTER_MOVE)) {
        Cinema_OutEvent(scene, CINEV_ITEM_CHILD, link.to);
        Cinema_OutEvent(scene, CINEV_ITEM_PARENT, link.from);
    }
    if (code & 0x200)
        Cinema_OutEvent(scene, CINEV_END, scene);
}

// --- Graph records -------------------------------------------------------------------------

CinemaGraph* MakeGraph(Cinema* scene, const char* name, uint32_t kind)
{
    return CkptInner<CinemaGraph*>(nullptr, [&] {
        auto* graph = static_cast<CinemaGraph*>(StdAlloc(sizeof(CinemaGraph)));
        CkptArm1(
            0, [](void* g) { CinemaGraphFree(static_cast<CinemaGraph*>(g)); }, graph);
        graph->scene = scene;
        graph->kind = kind;
        graph->rootPosition = -1;
        graph->name = StringCopy(name);
        graph->links = HyGraphCreate((kind & CINEGRAPH_ITEM) ? &kItemRules : &kChanRules, graph);
        if (!graph->links)
            CkptRecover(ZTe_OUTOFMEMORY);
        graph->rootSet = LTabCreate();
        if (!graph->rootSet)
            CkptRecover(ZTe_OUTOFMEMORY);
        CineEnumReset(&graph->rootEnum, scene, nullptr, -1);
        PortAttach(HyGraphPort(graph->links), graph, GraphListener);
        return graph;
    });
}

// One undoable step puts a graph in its scene (code 1) or takes it out (0);
// a graph out of its scene when the step is discarded is freed, if the step
// holds it: a step that takes a graph out holds it from the start, a step
// that puts a new graph in only once it is recorded (until then the graph
// is CinemaGraphCreate's).
struct GraphStep
{
    CinemaGraph* graph;
    int32_t index;
    int32_t held;
};

void GraphStepAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<GraphStep*>(data);
    CinemaGraph* graph = step->graph;
    Cinema* scene = graph->scene;
    UndoNewCode(code ? 0 : 1);
    if (code) {
        Cinema_OutEvent(scene, CINEV_GRAPH_ADD, graph);
        OrdInsertX(&scene->graphs, graph, static_cast<uint32_t>(step->index));
        graph->inScene = 1;
    } else {
        Cinema_OutEvent(scene, CINEV_GRAPH_REMOVE, graph);
        step->index = 0;
        while (OrdAt<CinemaGraph>(&scene->graphs, static_cast<uint32_t>(step->index)) != graph)
            ++step->index;
        OrdRemove(&scene->graphs, nullptr, static_cast<uint32_t>(step->index));
        graph->inScene = 0;
    }
}

void GraphStepFree(void* data, int32_t code)
{
    auto* step = static_cast<GraphStep*>(data);
    if (code == 1 && step->held)
        CinemaGraphFree(step->graph);
    FreeHeap(step, sizeof(GraphStep));
}

// Answers true when the step is recorded (and so holds the graph).
bool RecordGraphStep(CinemaGraph* graph, bool add)
{
    return CkptInner(0,
                     [&] {
                         // Room first, so that putting the graph back never fails.
                         OrdSetMax(&graph->scene->graphs, graph->scene->graphs.count + 1);
                         auto* step = static_cast<GraphStep*>(StdAlloc(sizeof(GraphStep)));
                         step->graph = graph;
                         step->index = static_cast<int32_t>(graph->scene->graphs.count);
                         step->held = add ? 0 : 1;
                         if (UndoApplyPending(add ? 1 : 0, GraphStepAction, step, GraphStepFree) != 1)
                             return 0;
                         step->held = 1;
                         return 1;
                     })
        == 1;
}

// The failure action of CinemaGraphCreate: frees a graph that neither its
// scene nor a recorded step holds.
void DropGraph(void* slot)
{
    CinemaGraph* graph = *static_cast<CinemaGraph**>(slot);
    if (graph && !graph->inScene)
        CinemaGraphFree(graph);
}

// --- Declarations ----------------------------------------------------------------------------

const TextHint kGraphFlags[] = {
    {CINEGRAPH_ITEM, "+i"},
    {CINEGRAPH_CHANNEL, "+c"},
    {CINEGRAPH_TREE, "+t"},
    {CINEGRAPH_ACYCLIC, "+a"},
    {CINEGRAPH_NOCOPY, "+N"},
    {CINEGRAPH_NODUPLICATE, "+X"},
    {0, nullptr},
};

// --- Root order --------------------------------------------------------------------------------

void RootsStart(CinemaGraph* graph)
{
    if (graph->rootOrder.count) {
        graph->rootPosition = 0;
    } else {
        CineEnumStart(&graph->rootEnum);
        graph->rootPosition = 1;
    }
}

CineItem* RootsNext(CinemaGraph* graph)
{
    if (graph->rootPosition < 0)
        return nullptr;
    const auto count = static_cast<int32_t>(graph->rootOrder.count);
    if (graph->rootPosition < count)
        return OrdAt<CineItem>(&graph->rootOrder, static_cast<uint32_t>(graph->rootPosition++));
    if (graph->rootPosition == count) {
        CineEnumStart(&graph->rootEnum);
        graph->rootPosition = count + 1;
    }
    while (CineItem* item = CineEnumAdvance(&graph->rootEnum))
        if (!CinemaGraphHasForward(graph, item) && !LTabTest(graph->rootSet, item))
            return item;
    graph->rootPosition = -1;
    return nullptr;
}

void RootsAbort(CinemaGraph* graph)
{
    if (graph->rootPosition > static_cast<int32_t>(graph->rootOrder.count))
        graph->rootEnum.position = -2;
    graph->rootPosition = -1;
}

// Every root in order, kept until the module's root stamp moves on (walking
// the roots once instead of once per index); null when it cannot be made.
const OrdArray* RootsCached(CinemaGraph* graph)
{
    if (graph->rootStamp == g_cine.rootStamp && g_cine.rootStamp != 0)
        return &graph->rootCache;
    const int ok = CkptGuard(0, [&] {
        graph->rootCache.count = 0;
        RootsStart(graph);
        for (CineItem* item = RootsNext(graph); item; item = RootsNext(graph))
            OrdAppend(&graph->rootCache, item);
        return 1;
    });
    if (!ok) {
        CkptLatchCode();
        RootsAbort(graph);
        graph->rootStamp = 0;
        return nullptr;
    }
    if (g_cine.rootStamp == 0)
        g_cine.rootStamp = 1;
    graph->rootStamp = g_cine.rootStamp;
    return &graph->rootCache;
}

// The undoable membership of a set of items in the root set.
struct RootSetStep
{
    CinemaGraph* graph;
    OrdArray items;
};

void RootSetAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<RootSetStep*>(data);
    CinemaRootsChanged();
    for (uint32_t i = 0; i < step->items.count; ++i) {
        if (code)
            LTabAdd(step->graph->rootSet, step->items.items[i]);
        else
            LTabRem(step->graph->rootSet, step->items.items[i]);
    }
    UndoNewCode(code ? 0 : 1);
}

void RootSetFree(void* data, int32_t)
{
    auto* step = static_cast<RootSetStep*>(data);
    OrdFree(&step->items);
    FreeHeap(step, sizeof(RootSetStep));
}

void RecordRootSet(CinemaGraph* graph, const OrdArray& items, bool add)
{
    CkptInnerVoid([&] {
        RootSetStep* step = CkptInner<RootSetStep*>(nullptr, [&] {
            auto* s = static_cast<RootSetStep*>(StdAlloc(sizeof(RootSetStep)));
            CkptArm2PS(0, StdFreeArm, s, sizeof(RootSetStep));
            s->graph = graph;
            OrdCopy(&s->items, &items);
            return s;
        });
        UndoApplyPending(add ? 1 : 0, RootSetAction, step, RootSetFree);
    });
}

int32_t IndexIn(OrdArray* array, void* element)
{
    for (uint32_t i = 0; i < array->count; ++i)
        if (array->items[i] == element)
            return static_cast<int32_t>(i);
    return -1;
}

// --- Items and channels -------------------------------------------------------------------------

// Relinks the channels first to last (inclusive) of the item by shift in one
// channel graph; the new links are collected into added.
void RelinkRange(CinemaGraph* graph, CineItem* item, int32_t first, int32_t last, int32_t shift,
                 std::vector<std::pair<CineChanNode, CineChanNode>>* added)
{
    for (int32_t k = first; k <= last; ++k) {
        const CineChanNode node = {item, k};
        const CineChanNode moved = {item, k + shift};
        std::vector<CineChanNode> into, out;
        for (int32_t i = 0, n = HyGraphRevCount(graph->links, &node); i < n; ++i)
            into.push_back(*static_cast<CineChanNode*>(HyGraphRevByIndex(graph->links, &node, i)));
        for (int32_t i = 0, n = HyGraphFwdCount(graph->links, &node); i < n; ++i)
            out.push_back(*static_cast<CineChanNode*>(HyGraphFwdByIndex(graph->links, &node, i)));
        for (const CineChanNode& from : into) {
            HyGraphDeleteLink(graph->links, &from, &node);
            added->push_back({from, moved});
        }
        for (const CineChanNode& to : out) {
            HyGraphDeleteLink(graph->links, &node, &to);
            added->push_back({moved, to});
        }
    }
}

void AddLinks(CinemaGraph* graph, const std::vector<std::pair<CineChanNode, CineChanNode>>& links)
{
    for (const auto& link : links)
        CkptRecover(HyGraphAddLink(graph->links, &link.first, &link.second));
}

} // namespace

void CinemaGraphFree(CinemaGraph* graph)
{
    if (!graph)
        return;
    if (graph->links) {
        PortDetach(HyGraphPort(graph->links), graph);
        HyGraphDestroy(graph->links);
    }
    if (graph->rootSet)
        LTabDestroy(graph->rootSet);
    OrdFree(&graph->rootOrder);
    OrdFree(&graph->rootCache);
    StringFree(graph->name);
    FreeHeap(graph, sizeof(CinemaGraph));
}

void CinemaGraphsCreateDefaults(Cinema* scene)
{
    for (ListNode* n = g_cine.graphDecls.head; n->succ; n = n->succ) {
        auto* decl = reinterpret_cast<CinemaGraphDecl*>(n);
        CinemaGraphCreate(scene, decl->name, decl->kind);
    }
}

void CinemaGraphDeclsFree(void)
{
    while (ListNode* n = RemHead(&g_cine.graphDecls)) {
        auto* decl = reinterpret_cast<CinemaGraphDecl*>(n);
        StringFree(decl->name);
        FreeHeap(decl, sizeof(CinemaGraphDecl));
    }
}

void CinemaGraphsFromTag(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        p = PullWhite(p);
        const char* end = p + strcspn(p, ";");
        const size_t nameLength = strcspn(p, ";+");
        const std::string name(
            p, nameLength < static_cast<size_t>(end - p) ? nameLength : static_cast<size_t>(end - p));
        if (name.empty() || !InternalIdentOK(name.c_str(), 1, "._", nullptr))
            return;
        const std::string rest(p + name.size(), end);
        uint32_t kind = rest.empty() ? static_cast<uint32_t>(CINEGRAPH_ITEM)
                                     : static_cast<uint32_t>(TextHintDecode(rest.c_str(), kGraphFlags));
        if (!(kind & CINEGRAPH_CHANNEL))
            kind |= CINEGRAPH_ITEM;
        CinemaGraphDefault(name.c_str(), kind);
        p = *end ? end + 1 : end;
    }
}

bool CinemaGraphHasForward(CinemaGraph* graph, CineItem* item)
{
    return HyGraphFwdCount(graph->links, item) > 0;
}

void CinemaGraphsRemoveItem(Cinema* scene, CineItem* item)
{
    for (uint32_t g = 0; g < scene->graphs.count; ++g) {
        auto* graph = OrdAt<CinemaGraph>(&scene->graphs, g);
        if (!(graph->kind & CINEGRAPH_ITEM)) {
            const int32_t channels = CineItemChannelCount(item);
            for (int32_t k = -1; k < channels; ++k) {
                const CineChanNode node = {item, k};
                HyGraphDeleteNode(graph->links, &node);
            }
            continue;
        }
        if (graph->kind & CINEGRAPH_TREE) {
            if (LTabTest(graph->rootSet, item))
                CinemaGraphRootRemove(graph, item);
            if (void* parent = HyGraphFwdByIndex(graph->links, item, 0))
                for (int32_t i = HyGraphRevCount(graph->links, item) - 1; i >= 0; --i)
                    if (void* child = HyGraphRevByIndex(graph->links, item, i))
                        CkptRecover(HyGraphAddLink(graph->links, child, parent));
        }
        HyGraphDeleteNode(graph->links, item);
    }
}

void CinemaGraphShiftChannels(Cinema* scene, const CineShiftEvent* shift)
{
    if (shift->end <= shift->first)
        return;
    for (uint32_t g = 0; g < scene->graphs.count; ++g) {
        auto* graph = OrdAt<CinemaGraph>(&scene->graphs, g);
        if (!(graph->kind & CINEGRAPH_CHANNEL))
            continue;
        std::vector<std::pair<CineChanNode, CineChanNode>> added;
        RelinkRange(graph, shift->item, shift->first, shift->end - 1, shift->delta, &added);
        AddLinks(graph, added);
    }
}

void CinemaGraphMoveChannels(Cinema* scene, const CineMoveEvent* move)
{
    for (uint32_t g = 0; g < scene->graphs.count; ++g) {
        auto* graph = OrdAt<CinemaGraph>(&scene->graphs, g);
        if (!(graph->kind & CINEGRAPH_CHANNEL))
            continue;
        std::vector<std::pair<CineChanNode, CineChanNode>> added;
        RelinkRange(graph, move->item, move->firstA, move->lastA, move->shiftA, &added);
        RelinkRange(graph, move->item, move->firstB, move->lastB, move->shiftB, &added);
        AddLinks(graph, added);
    }
}

extern "C" {

// --- Graph records -----------------------------------------------------------------------------

void CinemaGraphDefault(const char* name, uint32_t kind)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name)
        return;
    CkptInnerVoid([&] {
        CinemaGraphDecl* decl = CkptInner<CinemaGraphDecl*>(nullptr, [&] {
            auto* d = static_cast<CinemaGraphDecl*>(StdAlloc(sizeof(CinemaGraphDecl)));
            CkptArm2PS(0, StdFreeArm, d, sizeof(CinemaGraphDecl));
            d->name = StringCopy(name);
            d->kind = kind;
            return d;
        });
        AddTail(&g_cine.graphDecls, &decl->link);
        for (ListNode* n = g_cine.scenes.head; n->succ; n = n->succ) {
            auto* scene = reinterpret_cast<Cinema*>(n);
            if (!CinemaGraphLookup(scene, name))
                CinemaGraphCreate(scene, name, kind);
        }
    });
}

CinemaGraph* CinemaGraphCreate(Cinema* scene, const char* name, uint32_t kind)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!scene || !name || CinemaGraphLookup(scene, name))
        return nullptr;
    CinemaGraph* building = nullptr;
    return CkptInner<CinemaGraph*>(nullptr, [&] {
        CinemaGraph* graph = MakeGraph(scene, name, kind);
        building = graph;
        CkptArm1(0, DropGraph, &building);
        RecordGraphStep(graph, true);
        building = nullptr; // in the scene, or held by its recorded step
        return graph;
    });
}

int CinemaGraphDestroy(Cinema* scene, CinemaGraph* graph)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!graph || graph->scene != scene || !graph->inScene)
        return 1;
    return CkptInner(0, [&] {
        RecordGraphStep(graph, false);
        return 1;
    });
}

CinemaGraph* CinemaGraphLookup(Cinema* scene, const char* name)
{
    for (uint32_t i = 0; i < scene->graphs.count; ++i)
        if (strcmp(OrdAt<CinemaGraph>(&scene->graphs, i)->name, name) == 0)
            return OrdAt<CinemaGraph>(&scene->graphs, i);
    return nullptr;
}

int CinemaGraphCount(Cinema* scene)
{
    return static_cast<int>(scene->graphs.count);
}

CinemaGraph* CinemaGraphByIndex(Cinema* scene, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= scene->graphs.count)
        return nullptr;
    return OrdAt<CinemaGraph>(&scene->graphs, static_cast<uint32_t>(index));
}

const char* CinemaGraphName(CinemaGraph* graph)
{
    return graph->name;
}

Cinema* CinemaGraphContext(CinemaGraph* graph)
{
    return graph->scene;
}

uint32_t CinemaGraphType(CinemaGraph* graph)
{
    return graph->kind;
}

HyGraph* CinemaGraphHyGraph(CinemaGraph* graph)
{
    return graph->links;
}

CinemaGraph* CinemaParentGraph(Cinema* scene)
{
    return scene->parentGraph;
}

void CinemaSubgraphCleanup(Cinema* scene)
{
    for (uint32_t i = 0; i < scene->graphs.count; ++i)
        HyGraphCleanupSublinks(OrdAt<CinemaGraph>(&scene->graphs, i)->links);
}

// --- Root order ------------------------------------------------------------------------------------

int CinemaGraphRootCount(CinemaGraph* graph)
{
    const OrdArray* roots = RootsCached(graph);
    if (roots)
        return static_cast<int>(roots->count);
    int n = 0;
    RootsStart(graph);
    while (RootsNext(graph))
        ++n;
    return n;
}

CineItem* CinemaGraphRootByIndex(CinemaGraph* graph, int index)
{
    if (index < 0)
        return nullptr;
    if (static_cast<uint32_t>(index) < graph->rootOrder.count)
        return OrdAt<CineItem>(&graph->rootOrder, static_cast<uint32_t>(index));
    if (const OrdArray* roots = RootsCached(graph))
        return static_cast<uint32_t>(index) < roots->count
            ? OrdAt<CineItem>(roots, static_cast<uint32_t>(index))
            : nullptr;
    RootsStart(graph);
    int i = 0;
    for (CineItem* item = RootsNext(graph); item; item = RootsNext(graph), ++i) {
        if (i == index) {
            RootsAbort(graph);
            return item;
        }
    }
    return nullptr;
}

CineItem* CinemaGraphFirstRoot(CinemaGraph* graph)
{
    RootsStart(graph);
    return RootsNext(graph);
}

CineItem* CinemaGraphNextRoot(CinemaGraph* graph)
{
    return RootsNext(graph);
}

void CinemaGraphAbortEnum(CinemaGraph* graph)
{
    RootsAbort(graph);
}

int CinemaGraphRootSetPos(CinemaGraph* graph, CineItem* item, int position)
{
    ZT_ASSERT_MAIN_THREAD();
    if (CinemaGraphHasForward(graph, item))
        return -2;
    if (position < 0)
        position = 0;
    OrdArray explicitNow = {};
    return CkptInner(-1, [&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &explicitNow);
        Cinema_UndoableEvent(0, graph->scene, CINEV_GRAPH_ROOTS, graph);
        const bool placed = LTabTest(graph->rootSet, item) != 0;
        if (placed)
            UndoableOrdRemove(&graph->rootOrder, IndexIn(&graph->rootOrder, item), nullptr);
        const auto order = static_cast<int>(graph->rootOrder.count);
        if (position > order) {
            RootsStart(graph);
            int k = 0;
            for (CineItem* root = RootsNext(graph); root && k < position; root = RootsNext(graph)) {
                if (root == item)
                    continue;
                if (k >= order)
                    OrdAppend(&explicitNow, root);
                ++k;
            }
            RootsAbort(graph);
            for (uint32_t i = 0; i < explicitNow.count; ++i)
                UndoableOrdInsert(&graph->rootOrder, explicitNow.items[i], nullptr, -1, nullptr);
        }
        const auto at = position > static_cast<int>(graph->rootOrder.count) ? -1 : position;
        UndoableOrdInsert(&graph->rootOrder, item, nullptr, at, nullptr);
        if (!placed)
            OrdAppend(&explicitNow, item);
        if (explicitNow.count)
            RecordRootSet(graph, explicitNow, true);
        Cinema_UndoableEvent(1, graph->scene, CINEV_GRAPH_ROOTS, graph);
        return 0;
    });
}

int CinemaGraphRootRemove(CinemaGraph* graph, CineItem* item)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!LTabTest(graph->rootSet, item))
        return -2;
    OrdArray one = {};
    return CkptInner(-1, [&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &one);
        OrdAppend(&one, item);
        Cinema_UndoableEvent(0, graph->scene, CINEV_GRAPH_ROOTS, graph);
        UndoableOrdRemove(&graph->rootOrder, IndexIn(&graph->rootOrder, item), nullptr);
        RecordRootSet(graph, one, false);
        Cinema_UndoableEvent(1, graph->scene, CINEV_GRAPH_ROOTS, graph);
        return 0;
    });
}

} // extern "C"
