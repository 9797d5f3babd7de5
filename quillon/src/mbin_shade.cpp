// mbin_shade.cpp -- the shading action the mesh bins evaluate the shader
// tree against (ShadeSetAction, ShadeClearAction), the evaluation of the
// render item's stacks for a bin set, and the listeners that re-bin sets and
// drop bin data when the scene, its shader tree or its meshes change.
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hygraph.h>
#include <sollum/port.h>

#include <quillon/action.h>
#include <quillon/eval.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/mesh.h>
#include <quillon/meshinst.h>
#include <quillon/pvmathsample.h>
#include <quillon/shade.h>

#include "mbin_shade_internal.h"

namespace {

struct ShadeEvalState
{
    Cinema* scene;
    CineAction* action;
    double time;
    CineEval* evaluation;
    Cinema* lastScene;
};

ShadeEvalState s_state;
CineItem* s_binningItem;
int s_dbKey, s_meshKey, s_actionKey;

constexpr uint32_t kLockTag = 0x4c4f434bu; // 'LOCK'
constexpr uint32_t kMeshDestroyed = 0x110000;

void Fail(int line, const char* message)
{
    DBfail("quillon/mbin", line, "MeshBin_EvalValidate:", message);
}

bool OfType(CineItem* item, const char* name)
{
    const int32_t type = CineLookupType(name);
    return item && type > 0 && CineItemTestType(item, type);
}

bool IsLayer(CineItem* item)
{
    return OfType(item, "textureLayer");
}

bool IsGroup(CineItem* item)
{
    return OfType(item, "mask");
}

bool OnClipboard(CineItem* item)
{
    const char* lock = CineItemGetTag(item, kLockTag);
    return lock && strcmp(lock, "clipboard") == 0;
}

void DestroyEvaluation()
{
    if (s_state.evaluation)
        CineEvalDestroy(s_state.evaluation);
    s_state.evaluation = nullptr;
}

void RebinScene(Cinema* scene)
{
    for (MeshBinSet* set : MBinAllSets())
        if (set->item && set->groupsValid && scene) {
            Cinema* own = CineItemContext(set->item);
            if (own == scene || CineSubCinemaTest(scene, own))
                MBinRebin(set);
        }
}

bool ProperAncestor(Cinema* up, Cinema* scene)
{
    for (Cinema* s = scene ? CineSubCinemaParent(scene) : nullptr; s; s = CineSubCinemaParent(s))
        if (s == up)
            return true;
    return false;
}

void AfterActionChange(Cinema* scene)
{
    if (!scene)
        return;
    if (s_state.lastScene && (ProperAncestor(s_state.lastScene, scene) || ProperAncestor(scene, s_state.lastScene)))
        RebinScene(scene);
    s_state.lastScene = scene;
}

void ForEachBin(Cinema* scene, void (*fn)(MeshBin*))
{
    for (MeshBinSet* set : MBinAllSets())
        if (!scene || (set->item && CineItemContext(set->item) == scene))
            for (MeshBin* bin : set->order)
                fn(bin);
}

void SmoothingStale(Cinema* scene)
{
    ForEachBin(scene, [](MeshBin* bin) { bin->smoothValid = 0; });
}

void DropLayers()
{
    ForEachBin(nullptr, [](MeshBin* bin) {
        MBinNotify(MBIN_EVENT_CHANGED, bin);
        MBinFreeLayerCache(bin);
        bin->displaced = -1;
        bin->furry = -1;
    });
}

// The action port: value changes of layers and meshes of the current action.
void ActionListener(void*, void*, uint32_t code, void* data)
{
    if (code == CINEV_ACTION_REMOVE) {
        if (data == s_state.action)
            ShadeClearAction(s_state.action);
        return;
    }
    auto* e = static_cast<CineActionEvent*>(data);
    if (!e || !e->item || CkptRecovering())
        return;
    CineItem* item = e->item;
    if (!IsLayer(item) && !OfType(item, "mesh"))
        return;
    if (IsLayer(item) && OnClipboard(item))
        return;
    const int32_t c = e->channel;
    if (IsLayer(item) && (c == 0 || c == 1 || c == 48 || c == 49))
        SmoothingStale(CineItemContext(item));
}

void Detach()
{
    if (s_state.action)
        PortDetach(CineActionPort(s_state.action), &s_actionKey);
}

void Attach()
{
    if (s_state.action)
        PortAttach(CineActionPort(s_state.action), &s_actionKey, ActionListener);
}

void ItemForgotten(CineItem* item, bool asRoot)
{
    for (MeshBinSet* set : MBinAllSets())
        if ((asRoot && set->rootItem == item) || (!asRoot && set->item == item)) {
            set->item = nullptr;
            set->rootItem = nullptr;
        }
}

// Adds (add) or removes a mask object of every bin its group applies to.
void MaskObjectLink(CineItem* group, CineItem* object, bool add)
{
    for (MeshBinSet* set : MBinAllSets()) {
        if (!set->rootItem)
            set->rootItem = set->item ? CineItemByIndex(CineItemContext(set->item), CineLookupType("render"), 0)
                                      : nullptr;
        CineItem* parent = CineItemParent(group);
        for (MeshBin* bin : set->order) {
            const bool applies = parent && (parent == set->rootItem || MeshBinHasMaskItem(bin, parent) ||
                                            MeshBinHasMaskItem(bin, group));
            if (!applies)
                continue;
            auto& objects = bin->k.maskObjects;
            auto at = std::find(objects.begin(), objects.end(), object);
            if (add && at == objects.end())
                objects.push_back(object);
            else if (!add && at != objects.end())
                objects.erase(at);
        }
    }
}

void DatabaseListener(void*, void*, uint32_t code, void* data)
{
    if (!data)
        return;
    switch (code) {
    case CINEV_ACTION_VALUE: {
        auto* e = static_cast<CineActionEvent*>(data);
        CineItem* item = e->item;
        if (!item || !IsLayer(item) || CinemaInFlux(CineItemContext(item)) || OnClipboard(item))
            return;
        Cinema* scene = CineItemContext(item);
        const uint32_t flags = TLayerFlags(item);
        if (flags & 0x2000)
            ForEachBin(scene, [](MeshBin* bin) { bin->displaced = -1; });
        if (IsGroup(item) && e->channel > 5)
            RebinScene(scene);
        if ((flags & 0x100) && (e->channel == 48 || e->channel == 49))
            SmoothingStale(scene);
        return;
    }
    case CINEV_SCENE_REMOVE: {
        auto* scene = static_cast<Cinema*>(data);
        DestroyEvaluation();
        if (s_state.scene == scene)
            s_state.scene = nullptr;
        if (s_state.lastScene == scene)
            s_state.lastScene = nullptr;
        if (s_state.action)
            ShadeClearAction(s_state.action);
        for (MeshBinSet* set : MBinAllSets())
            if (set->item && set->rootItem && CineItemContext(set->item) == scene) {
                set->item = nullptr;
                set->rootItem = nullptr;
            }
        return;
    }
    case CINEV_ITEM_ADD:
    case CINEV_ITEM_REMOVE:
    case CINEV_ITEM_PARENT: {
        auto* item = static_cast<CineItem*>(data);
        if (IsLayer(item) && OnClipboard(item))
            return;
        Cinema* scene = CineItemContext(item);
        if (OfType(item, "render")) {
            RebinScene(scene);
            if (code == CINEV_ITEM_REMOVE)
                ItemForgotten(item, true);
        } else if (IsLayer(item)) {
            if (IsGroup(item))
                RebinScene(scene);
            DropLayers();
        } else if (code == CINEV_ITEM_REMOVE && CineItemTestTypes(item, CineMaskTypes())) {
            ItemForgotten(item, false);
            if (item == s_binningItem)
                s_binningItem = nullptr;
        }
        return;
    }
    case CINEV_LINK_ADD:
    case CINEV_LINK_REMOVE_BEFORE: {
        auto* e = static_cast<CineLinkEvent*>(data);
        if (!e->from || !e->to || !IsGroup(e->from) || !CineItemTestTypes(e->to, CineMaskTypes()))
            return;
        MaskObjectLink(e->from, e->to, code == CINEV_LINK_ADD);
        if (Cinema* scene = CineItemContext(e->to)) {
            DropLayers();
            ForEachBin(scene, [](MeshBin* bin) { bin->displaced = -1; });
            RebinScene(scene);
        }
        return;
    }
    default:
        return;
    }
}

void MeshListener(void*, void*, uint32_t code, void* data)
{
    auto* mesh = static_cast<Mesh*>(data);
    if (code != kMeshDestroyed || !mesh || MeshInstSource(mesh))
        return;
    for (MeshBinSet* set : MBinAllSets())
        if (set->mesh == mesh) {
            set->mesh = nullptr;
            set->item = nullptr;
        }
}

} // namespace

void MBinShadeStart(void)
{
    s_state = ShadeEvalState{};
    s_binningItem = nullptr;
    if (!GlobalPortAttach("cinema-db", &s_dbKey, DatabaseListener))
        CkptRecover(ZTe_FAILED);
    CkptArm0(0, [] { GlobalPortDetach("cinema-db", &s_dbKey); });
    GlobalPortSetFilter("cinema-db", &s_dbKey, 0x1b000, 0);
    if (!GlobalPortAttach("meshes", &s_meshKey, MeshListener))
        CkptRecover(ZTe_FAILED);
    CkptArm0(0, [] { GlobalPortDetach("meshes", &s_meshKey); });
}

void MBinShadeStop(void)
{
    Detach();
    DestroyEvaluation();
    s_state = ShadeEvalState{};
    GlobalPortDetach("meshes", &s_meshKey);
    GlobalPortDetach("cinema-db", &s_dbKey);
}

Cinema* MBinShadeScene(void)
{
    return s_state.scene;
}

void MBinSetBinningItem(CineItem* item)
{
    s_binningItem = item;
}

EvalStack* MBinEvalStack(MeshBinSet* set, int forKeys)
{
    return CkptInner<EvalStack*>(nullptr, [&]() -> EvalStack* {
        if (set->item) {
            Cinema* scene = CineItemContext(set->item);
            if (scene != s_state.scene || !s_state.action) {
                CineAction* setup = scene ? CineActionGetDefault(scene, 0) : nullptr;
                DestroyEvaluation();
                ShadeSetAction(scene, setup, s_state.time);
            }
        }
        if (!s_state.scene) {
            Fail(1644, "Can't find current cinema");
            return nullptr;
        }
        if (!s_state.evaluation) {
            s_state.evaluation = CineEvalCreate(s_state.scene);
            if (!s_state.evaluation)
                CkptRecover(ZTe_OUTOFMEMORY);
            CineEvalSetAction(s_state.evaluation, s_state.action);
            CineEvalSetTime(s_state.evaluation, s_state.time);
        }
        CinemaEvaluate(s_state.evaluation);
        if (!set->rootItem && set->item)
            set->rootItem = CineItemByIndex(CineItemContext(set->item), CineLookupType("render"), 0);
        if (!set->rootItem) {
            Fail(1655, "Can't find rootItem, this is bad for regular mesh items but it is valid for preview mesh "
                       "bins");
            return nullptr;
        }
        const int32_t channel = CineItemLookupChannel(set->rootItem, forKeys ? "binStack" : "shadeStack");
        if (channel < 0) {
            Fail(1662, "Can't find rootItem 'stack' channel");
            return nullptr;
        }
        return static_cast<EvalStack*>(CineEvalChannelVal(s_state.evaluation, set->rootItem, channel));
    });
}

extern "C" {

void ShadeSetAction(Cinema* scene, CineAction* action, double time)
{
    if (action == s_state.action)
        return;
    Detach();
    DestroyEvaluation();
    s_state.scene = scene;
    s_state.action = action;
    s_state.time = time;
    Attach();
    AfterActionChange(scene);
}

void ShadeClearAction(CineAction* action)
{
    if (!action || action != s_state.action)
        return;
    Detach();
    DestroyEvaluation();
    s_state.action = nullptr;
    AfterActionChange(s_state.scene);
}

} // extern "C"
