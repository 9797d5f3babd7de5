// item_cinema_sub.cpp -- sub-scenes: every scene but the root hangs under a
// parent scene, which shows its items through reference items and sees its
// graphs as sub-graphs of its own.
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/path.h>
#include <sollum/undo.h>

#include "item_internal.h"

namespace {

Cinema* OrRoot(Cinema* scene)
{
    return scene ? scene : CinemaRoot();
}

int32_t RefIndex(Cinema* parent, Cinema* sub)
{
    for (uint32_t i = 0; i < parent->subScenes.count; ++i)
        if (OrdAt<SubSceneRef>(&parent->subScenes, i)->scene == sub)
            return static_cast<int32_t>(i);
    return -1;
}

bool IdentTaken(Cinema* parent, const std::string& ident)
{
    for (uint32_t i = 0; i < parent->subScenes.count; ++i)
        if (ident == OrdAt<SubSceneRef>(&parent->subScenes, i)->ident)
            return true;
    return false;
}

// The ident of a new entry: the primed one, "sub", or the file's name,
// numbered while another entry has it.
std::string ChooseIdent(Cinema* parent, Cinema* sub)
{
    std::string chosen;
    if (parent->primedIdent) {
        chosen = parent->primedIdent;
        parent->primedIdent = nullptr;
    } else if (!sub->fileName || !sub->fileName[0]) {
        chosen = "sub";
    } else {
        std::string name(strlen(sub->fileName) + 1, '\0');
        FileParseName(sub->fileName, name.data(), nullptr);
        chosen = name.c_str();
    }
    std::string ident = chosen;
    for (int n = 1; IdentTaken(parent, ident); ++n)
        ident = chosen + std::to_string(n);
    return ident;
}

void FreeRef(void* element)
{
    auto* ref = static_cast<SubSceneRef*>(element);
    StringFree(ref->ident);
    FreeHeap(ref, sizeof(SubSceneRef));
}

void AttachGraphs(Cinema* parent, Cinema* sub, bool attach)
{
    for (uint32_t i = 0; i < sub->graphs.count; ++i) {
        auto* graph = OrdAt<CinemaGraph>(&sub->graphs, i);
        CinemaGraph* mine = CinemaGraphLookup(parent, graph->name);
        if (!mine)
            continue;
        if (attach)
            HyGraphAddSubgraph(mine->links, graph->links);
        else
            HyGraphRemSubgraph(mine->links, graph->links);
    }
}

// The parent's items that stand for items of the sub-scene hear that their
// targets are complete.
void CompleteReferences(Cinema* parent, Cinema* sub)
{
    OrdArray refs = {};
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &refs);
        CineForEachItem(parent, [&](CineItem* item) {
            if (item->reference && CineItemContext(item->reference) == sub)
                OrdAppend(&refs, item);
        });
        for (uint32_t i = 0; i < refs.count; ++i) {
            auto* item = OrdAt<CineItem>(&refs, i);
            for (ListNode* n = item->packages.slots.head; n->succ; n = n->succ)
                CineInstanceNotify(reinterpret_cast<PackageSlot*>(n), PKGI_DEFERRED_COMPLETE, nullptr);
        }
    });
}

// Destroys the reference items that stand for the sub-scene's items in the
// parent and in the parent's ancestors below the root.
void DestroyReferences(Cinema* parent, Cinema* sub)
{
    for (Cinema* up = parent; up; up = up->parent) {
        if (up != parent && up == g_cine.root)
            break;
        OrdArray refs = {};
        CkptInnerVoid([&] {
            CkptArm1(
                1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &refs);
            for (CineItem* item = CineFirstItem(sub, -1); item; item = CineNextItem(sub))
                if (CineItem* ref = CineItemLookupEgo(up, CineEgo(item)))
                    OrdAppend(&refs, ref);
            for (uint32_t i = 0; i < refs.count; ++i)
                CineItemDestroy(OrdAt<CineItem>(&refs, i));
        });
    }
}

// The sub-scene's "edit" action inherits from the parent's "setup" action.
// Linking them is bookkeeping of the scene tree: the sub-scene's changed
// state stays as it was.
void LinkActions(Cinema* parent, Cinema* sub, bool link)
{
    const int32_t changed = sub->changed, changedLast = sub->changedLast;
    CineAction* edit = CineActionGetDefault(sub, 9);
    CineAction* setup = CineActionGetDefault(parent, 0);
    if (link)
        CineActionAddParent(edit, setup, 0);
    else
        CineActionRemoveParent(edit, setup);
    sub->changed = changed;
    sub->changedLast = changedLast;
}

} // namespace

void CinemaDetachFromParent(Cinema* sub)
{
    Cinema* parent = sub->parent;
    if (!parent)
        return;
    CkptInnerVoid([&] {
        AttachGraphs(parent, sub, false);
        DestroyReferences(parent, sub);
        LinkActions(parent, sub, false);
        const int32_t at = RefIndex(parent, sub);
        if (at >= 0)
            UndoableOrdRemove(&parent->subScenes, at, FreeRef);
    });
}

extern "C" {

int CineSubCinemaAdd(Cinema* parent, Cinema* sub, int localize)
{
    ZT_ASSERT_MAIN_THREAD();
    parent = OrRoot(parent);
    if (!parent || !sub)
        return 0;
    if (sub == parent || sub == g_cine.root || CineSubCinemaTest(sub, parent)) {
        CkptRecover(ZTe_INVALIDARG);
        return 0;
    }
    if (RefIndex(parent, sub) >= 0)
        return 0;
    const std::string ident = ChooseIdent(parent, sub);
    return CkptInner(0, [&] {
        if (Cinema* old = sub->parent) {
            Cinema_UndoableEvent(1, old, CINEV_SUBSCENE_REMOVE, sub);
            Cinema_UndoableEvent(0, old, CINEV_SUBSCENE_ADD, sub);
            CinemaDetachFromParent(sub);
        }
        SubSceneRef* ref = CkptInner<SubSceneRef*>(nullptr, [&] {
            auto* r = static_cast<SubSceneRef*>(StdAlloc(sizeof(SubSceneRef)));
            CkptArm2PS(0, StdFreeArm, r, sizeof(SubSceneRef));
            r->scene = sub;
            r->ident = StringCopy(ident.c_str());
            return r;
        });
        UndoableOrdInsert(&parent->subScenes, ref, nullptr, -1, FreeRef);
        UndoableSetPointer(reinterpret_cast<void**>(&sub->parent), parent);
        LinkActions(parent, sub, true);
        if (localize)
            CinemaLocalizeItems(parent, sub);
        if (!parent->loading && parent != g_cine.root)
            AttachGraphs(parent, sub, true);
        CompleteReferences(parent, sub);
        Cinema_UndoableEvent(1, parent, CINEV_SUBSCENE_ADD, sub);
        Cinema_UndoableEvent(0, parent, CINEV_SUBSCENE_REMOVE, sub);
        return 1;
    });
}

int CineSubCinemaRemove(Cinema* parent, Cinema* sub)
{
    parent = OrRoot(parent);
    if (!sub || sub->parent != parent)
        return 1;
    return CineSubCinemaAdd(g_cine.root, sub, 0);
}

Cinema* CineSubCinemaParent(Cinema* scene)
{
    if (!scene || scene->parent == g_cine.root)
        return nullptr;
    return scene->parent;
}

int CineSubCinemaCount(Cinema* scene, int32_t rootType)
{
    scene = OrRoot(scene);
    if (!scene)
        return 0;
    if (rootType == -1)
        return static_cast<int>(scene->subScenes.count);
    int n = 0;
    for (uint32_t i = 0; i < scene->subScenes.count; ++i)
        if (OrdAt<SubSceneRef>(&scene->subScenes, i)->scene->rootType == rootType)
            ++n;
    return n;
}

Cinema* CineSubCinemaByIndex(Cinema* scene, int32_t rootType, int index)
{
    scene = OrRoot(scene);
    if (!scene || index < 0)
        return nullptr;
    int n = 0;
    for (uint32_t i = 0; i < scene->subScenes.count; ++i) {
        Cinema* sub = OrdAt<SubSceneRef>(&scene->subScenes, i)->scene;
        if (rootType != -1 && sub->rootType != rootType)
            continue;
        if (n++ == index)
            return sub;
    }
    return nullptr;
}

int CineSubCinemaIndex(Cinema* scene, Cinema* sub, int32_t rootType)
{
    scene = OrRoot(scene);
    if (!scene)
        return -1;
    int n = 0;
    for (uint32_t i = 0; i < scene->subScenes.count; ++i) {
        Cinema* s = OrdAt<SubSceneRef>(&scene->subScenes, i)->scene;
        if (s == sub)
            return n;
        if (rootType == -1 || s->rootType == rootType)
            ++n;
    }
    return -1;
}

int CineSubCinemaSetIndex(Cinema* scene, Cinema* sub, int index)
{
    scene = OrRoot(scene);
    if (!scene)
        return 0;
    const int32_t at = RefIndex(scene, sub);
    if (at < 0)
        return 0;
    if (index < 0 || static_cast<uint32_t>(index) >= scene->subScenes.count) {
        CkptRecover(ZTe_OUTOFBOUNDS);
        return 0;
    }
    return CkptInner(0, [&] {
        UndoableOrdExchange(&scene->subScenes, static_cast<uint32_t>(at), static_cast<uint32_t>(index));
        return 1;
    });
}

const char* CineSubCinemaIdent(Cinema* parent, Cinema* sub)
{
    parent = OrRoot(parent);
    if (!parent)
        return nullptr;
    const int32_t at = RefIndex(parent, sub);
    return at < 0 ? nullptr : OrdAt<SubSceneRef>(&parent->subScenes, static_cast<uint32_t>(at))->ident;
}

void CinemaPrimeSubIdent(Cinema* parent, const char* ident)
{
    parent = OrRoot(parent);
    if (parent)
        parent->primedIdent = ident;
}

int CineSubCinemaTest(Cinema* scene, Cinema* other)
{
    if (!scene || !other)
        return 0;
    for (Cinema* up = other->parent; up; up = up->parent)
        if (up == scene)
            return 1;
    return 0;
}

} // extern "C"
