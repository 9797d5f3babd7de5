// iloc_xfrm_upkeep.cpp -- keeping transform lists whole: the "xfrmcore"
// package function (lists of copies, instances and replacements, the
// automatic standard transforms, pivots of older files moved into the core
// graph), the "rotation" package function (the default rotation order), and
// the transform listener on "cinema-db" that destroys a positioned item's
// transforms with it.
#include <string.h>

#include <zteval.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/port.h>
#include <sollum/undo.h>

#include <quillon/itempackage.h>
#include <quillon/iloc.h>
#include <quillon/itemtype.h>

#include "iloc_internal.h"
#include "iloc_xfrm_internal.h"

namespace {

constexpr int32_t kTextureLocator = 8;

void Link(HyGraph* graph, CineItem* from, CineItem* to)
{
    if (graph)
        CkptRecover(HyGraphAddLink(graph, from, to));
}

void AddTrio(CineItem* item)
{
    for (int32_t kind : {XFRM_SCALE, XFRM_ROTATION, XFRM_TRANSLATION})
        XfrmAddStdTransform(item, kind);
}

bool WantsTrio(CineItem* item)
{
    return (CineItemType(item) == kTextureLocator || XfrmAutoTransforms()) && XfrmList(item).empty();
}

// The transforms of `from` handed over to the item that replaces it.
void HandOver(CineItem* item, CineItem* from)
{
    HyGraph* core = XfrmGraphOf(item, ILOC_GRAPH_CORE);
    for (CineItem* t : XfrmList(from)) {
        if (HyGraphDeleteLink(core, t, from) != 0)
            CkptRecover(ZTe_FAILED);
        Link(core, t, item);
    }
}

void CopyEndArm(void* scene)
{
    CinemaCopyEnd(static_cast<Cinema*>(scene));
}

// Copies of the transforms of `from` for its copy or instance `item`.
void CopyList(CineItem* item, CineItem* from)
{
    const std::vector<CineItem*> list = XfrmList(from);
    if (list.empty())
        return;
    Cinema* scene = CineItemContext(from);
    Cinema* target = CineItemContext(item);
    const bool instance = CineItemSource(item) != nullptr;
    std::vector<CineItem*> copies(list.size(), nullptr);
    CkptInnerVoid([&] {
        CinemaCopyBegin(scene, target != scene ? target : nullptr);
        CkptArm1(1, CopyEndArm, scene);
        for (size_t i = 0; i < list.size(); ++i)
            copies[i] = instance ? CineItemDuplicate(list[i], 0) : CineItemCopy(list[i], 0);
    });
    HyGraph* core = XfrmGraphOf(item, ILOC_GRAPH_CORE);
    for (CineItem* copy : copies)
        if (copy) {
            Link(core, copy, item);
            // A copied rotation starts from the default order, not the one
            // its values were copied with.
            if (!instance && CineItemType(copy) == ILOC_TYPE_ROTATION)
                CineActionSetConstantInt(XfrmSetupAction(copy), copy, XFRM_CHAN_ORDER,
                                         XfrmDefaultRotationOrder());
        }
    HyGraph* localFrom = XfrmGraphOf(from, ILOC_GRAPH_LOCAL);
    HyGraph* local = XfrmGraphOf(item, ILOC_GRAPH_LOCAL);
    for (size_t i = 0; i < list.size(); ++i) {
        const int32_t value = XfrmTypeValue(list[i]);
        if (!copies[i] || (value != XFRM_VALUE_PIVOT && value != XFRM_VALUE_PIVOT_ROTATION))
            continue;
        auto* inverse =
            localFrom ? static_cast<CineItem*>(HyGraphFwdByIndex(localFrom, list[i], 0)) : nullptr;
        for (size_t j = 0; inverse && j < list.size(); ++j)
            if (list[j] == inverse && copies[j])
                Link(local, copies[i], copies[j]);
    }
}

// Pivots of older files: P and Q forward links, V the reverse link of the
// item in "xfrmLocal", all moved into the list.
void MovePivots(CineItem* item)
{
    DBprintf("Moving pivots to core graph\n");
    HyGraph* local = XfrmGraphOf(item, ILOC_GRAPH_LOCAL);
    HyGraph* core = XfrmGraphOf(item, ILOC_GRAPH_CORE);
    CineItem* p = nullptr;
    CineItem* q = nullptr;
    for (int32_t i = 0; i < HyGraphFwdCount(local, item); ++i) {
        auto* t = static_cast<CineItem*>(HyGraphFwdByIndex(local, item, i));
        const int32_t value = XfrmTypeValue(t);
        if (value == XFRM_VALUE_PIVOT)
            p = t;
        else if (value == XFRM_VALUE_PIVOT_COMP)
            q = t;
    }
    auto* v = static_cast<CineItem*>(HyGraphRevByIndex(local, item, 0));
    if (!p)
        return;
    auto intoList = [&](CineItem* t, CineItem* after) {
        if (HyGraphDeleteLink(local, item, t) != 0)
            CkptRecover(ZTe_FAILED);
        Link(core, t, item);
        if (after)
            XfrmMoveRelative(t, after, 1);
    };
    const std::vector<CineItem*> before = XfrmList(item);
    intoList(p, before.empty() ? nullptr : before.back());
    if (q)
        intoList(q, p);
    if (v) {
        if (HyGraphDeleteLink(local, v, item) != 0)
            CkptRecover(ZTe_FAILED);
        Link(core, v, item);
        if (CineItem* first = XfrmGetFirstTransform(item))
            XfrmMoveRelative(v, first, 0);
        Link(local, p, v);
    }
}

void CoreEvent(CineItem* item, void*, int32_t event, void* arg)
{
    if (event == CINEPKG_ADDED) {
        auto* from = static_cast<CineItem*>(arg);
        if (from && CinemaEventIsReplace())
            HandOver(item, from);
        else if (from)
            CopyList(item, from);
        else if (WantsTrio(item))
            AddTrio(item);
    } else if (event == CINEPKG_DEFERRED_COMPLETE) {
        HyGraph* local = XfrmGraphOf(item, ILOC_GRAPH_LOCAL);
        if (WantsTrio(item))
            AddTrio(item);
        else if (local && HyGraphRevCount(local, item) > 0)
            MovePivots(item);
    }
}

void RotationEvent(CineItem* item, void*, int32_t event, void*)
{
    if (event == CINEPKG_ADDED && !CineItemSource(item))
        CineActionSetConstantInt(XfrmSetupAction(item), item, XFRM_CHAN_ORDER, XfrmDefaultRotationOrder());
}

// --- The listener ---------------------------------------------------------------------------

void EnableArm()
{
    GlobalPortEnable("cinema-db", &g_ilocListener);
}

void Clear(CineItem* t)
{
    for (const char* name : {ILOC_GRAPH_CORE, ILOC_GRAPH_LOCAL})
        if (HyGraph* graph = XfrmGraphOf(t, name))
            HyGraphClearNode(graph, t);
}

void DestroyTransform(CineItem* t)
{
    Clear(t);
    CineItemDestroy(t);
}

// A positioned item's transforms go with it; one shared with another item
// is only unlinked from this one. The listener is off meanwhile and on again
// on every way out.
void DestroyList(CineItem* item)
{
    const std::vector<CineItem*> list = XfrmList(item);
    if (list.empty())
        return;
    HyGraph* core = XfrmGraphOf(item, ILOC_GRAPH_CORE);
    std::vector<CineItem*> shared;
    CkptInnerVoid([&] {
        GlobalPortDisable("cinema-db", &g_ilocListener);
        CkptArm0(1, EnableArm);
        for (CineItem* t : list) {
            if (HyGraphFwdCount(core, t) > 1)
                shared.push_back(t);
            else
                DestroyTransform(t);
        }
        for (CineItem* t : shared)
            HyGraphDeleteLink(core, t, item);
    });
}

bool Replaying()
{
    return (UndoSysState() & UNDO_UNDOING) == UNDO_UNDOING;
}

} // namespace

void XfrmDefineCoreFunctions(void)
{
    CkptRecover(CinePackageSetLocal("xfrmcore", nullptr, CoreEvent, 0));
    CkptRecover(CinePackageSetLocal("rotation", nullptr, RotationEvent, 0));
    XfrmDefineCoreModifier();
}

void ILocTransformsStop(void)
{
    CineItemSetLegacyChannelHook(nullptr);
}

// The transform listener on "cinema-db": undo and redo replay what it did.
void ILocTransformListener(void*, void*, uint32_t code, void* data)
{
    if (Replaying() || !data)
        return;
    if (code == CINEV_ITEM_REMOVE) {
        auto* item = static_cast<CineItem*>(data);
        if (CineItemTestType(item, ILOC_TYPE_XFRMCORE)) {
            DestroyList(item);
        } else if (CineItemTestType(item, ILOC_TYPE_TRANSFORM)) {
            if (CineItem* inverse = XfrmGetInverseTransformItem(item))
                DestroyTransform(inverse);
        }
    } else if (code == CINEV_LINK_REORDER) {
        auto* e = static_cast<CineLinkEvent*>(data);
        const char* name = e->graph ? CinemaGraphName(e->graph) : nullptr;
        if (name && strcmp(name, ILOC_GRAPH_CORE) == 0 && e->from && e->to)
            DBprintf("Transform Link: SET %s to %s\n", CineItemUniqueName(e->from),
                     CineItemUniqueName(e->to));
    }
}
