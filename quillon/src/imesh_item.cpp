// imesh_item.cpp -- the item types "mesh" and "meshInst": their packages,
// channels and package functions (the "mesh" channel's value constructor,
// the duplicate type, the event functions, the post-load purge), the
// getters of an item's mesh, the item of a mesh, and the hooks through
// which lower families reach them.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/eval.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/itemiface.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/meshinst.h>
#include <quillon/meshstack.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathot.h>
#include <quillon/tblx.h>
#include <quillon/tsurf.h>

#include "imesh_internal.h"

namespace {

constexpr int32_t kSetup = 0;
constexpr int32_t kEdit = 9;
// The "mesh" package's answer to the duplicate-type query: duplicates of a
// mesh are instances of it.
constexpr int32_t kDuplicateAsInstance = IMESH_TYPE_INSTANCE;

// --- Channels ---------------------------------------------------------------------------

// The "mesh" channel's value in an evaluation: a mesh stack whose base is
// the stored mesh of the evaluation's action.
void* MeshStackValue(CineItem* item, int32_t, CineEval* eval)
{
    return IMeshNewStackValue(static_cast<Mesh*>(CineEvalRawChannelVal(eval, item, IMESH_CHAN_MESH)));
}

void AddMeshChannels()
{
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "curves", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "radius", 0, 0.0, "distance"},
        {CINECHAN_DEFAULT, nullptr, 0, 0.05, nullptr},
        {CINECHAN_BEGIN, "mesh", 0, 0.0, "evalstack"},
        {CINECHAN_STORAGE, "mesh", 0, 0.0, nullptr},
        {CINECHAN_EVAL, nullptr, 0, 0.0, reinterpret_cast<const void*>(MeshStackValue)},
        {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
    };
    if (!CinePackageAddChannelTags(nullptr, tags, static_cast<int>(sizeof(tags) / sizeof(tags[0]))))
        CkptRecover(ZTe_FAILED);
}

// --- Package functions ----------------------------------------------------------------------

// The item's own stored mesh in the action, made writable.
Mesh* WritableMesh(CineAction* action, CineItem* item)
{
    auto* mesh = static_cast<Mesh*>(CineActionWriteCustom(action, item, IMESH_CHAN_MESH));
    if (!mesh)
        CkptRecover(ZTe_FAILED);
    return mesh;
}

int32_t MeshQuery(CineItem*, void*, int32_t event, void*)
{
    return event == CINEPKG_DUPLICATE_TYPE ? kDuplicateAsInstance : 0;
}

// A mesh item made from a template: an instance of a mesh copies the
// source's stored mesh, a triangle-surface item (or an instance of one)
// converts its group, any other item's surface is frozen into the stored mesh.
void MeshEvent(CineItem* item, void*, int32_t event, void* from)
{
    auto* from_ = static_cast<CineItem*>(from);
    if (event != CINEPKG_ADDED || !from_)
        return;
    InstSourceNewborn(item, from_);
    if (CineItemTestType(from_, IMESH_TYPE_MESH))
        return;
    CineAction* setup = CineActionGetDefault(CineItemContext(item), kSetup);
    if (!setup)
        return;
    CineItem* source = from_;
    if (CineItemTestType(from_, IMESH_TYPE_INSTANCE)) {
        CineItem* shown = IInstGetSource(from_);
        if (shown && CineItemTestType(shown, IMESH_TYPE_MESH)) {
            CineAction* from = CineActionGetDefault(CineItemContext(shown), kSetup);
            if (from)
                CineActionCopyChannel(setup, from, item, shown, "mesh", 1);
            return;
        }
        if (shown)
            source = shown;
    }
    const int32_t triSurf = TriGroupItemType();
    if (triSurf > 0 && CineItemTestType(source, triSurf)) {
        TriGroup* group = TriGroupFromItem(source, CineActionGetDefault(CineItemContext(source), kSetup));
        if (group && !TriGroupToMesh(group, WritableMesh(setup, item)))
            CkptRecover(CkptLatchCode());
        return;
    }
    CineAction* edit = CineActionGetDefault(CineItemContext(from_), kEdit);
    void* surface = edit ? CineItemGetActionSurface(from_, edit, 0) : nullptr;
    if (!surface)
        return;
    CkptInnerVoid([&] {
        CkptArm1(1, [](void* s) { XObjectRelease(s); }, surface);
        IMeshFreezeSurface(from_, surface, WritableMesh(setup, item));
    });
}

template <class Visit>
void ForLoadedMeshes(Cinema* scene, Visit&& visit)
{
    for (CineAction* action = CineActionFirst(scene); action; action = CineActionNext(action)) {
        const int count = CineItemCount(scene, IMESH_TYPE_MESH);
        for (int i = 0; i < count; ++i) {
            CineItem* item = CineItemByIndex(scene, IMESH_TYPE_MESH, i);
            if (!item || !CineItemWasLoaded(item))
                continue;
            const int state = CineActionState(action, item, IMESH_CHAN_MESH);
            if (state == ACTSTATE_NONE || state == ACTSTATE_DEAD)
                continue;
            if (auto* mesh = static_cast<Mesh*>(CineActionValueCust(action, item, IMESH_CHAN_MESH)))
                visit(mesh);
        }
    }
}

// After a load: the loaded meshes lose every metadata (built against what
// the reading did on the way), then report a change of their vertices and
// polygons.
void MeshPostLoad(Cinema* scene)
{
    ForLoadedMeshes(scene, [](Mesh* mesh) { MeshPurgeMetaData(mesh); });
    ForLoadedMeshes(scene, [](Mesh* mesh) { MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS); });
}

void Define(const char* name)
{
    if (!CinePackageDefine(name))
        CkptRecover(ZTe_FAILED);
}

void MakeType(int32_t code, int32_t super, const char* package)
{
    if (CineDefineType(code, super, package) != code)
        CkptRecover(ZTe_FAILED);
}

// --- Hooks ------------------------------------------------------------------------------

CineItem* ItemOfMesh(Mesh* mesh)
{
    return IMeshGetItem(mesh, nullptr);
}

CineItem* InstanceSource(CineItem* item)
{
    return item && CineItemTestType(item, IMESH_TYPE_INSTANCE) ? IInstGetSource(item) : nullptr;
}

const CineMeshInstFuncs kInstFuncs = {InstanceSource, IMeshInstCount, IMeshInstByIndex};

Mesh* StoredMesh(CineItem* item, CineAction* action)
{
    return item && CineItemTestType(item, IMESH_TYPE_MESH) ? IMeshGetMesh(item, action) : nullptr;
}

const TriSurfMeshItemFuncs kTriSurfFuncs = {InstSourceNewborn, InstanceSource, StoredMesh};

// True when the value is the mesh or a mesh up its instance chain.
bool Holds(Mesh* value, Mesh* mesh)
{
    for (Mesh* m = mesh; m; m = MeshInstSource(m))
        if (m == value)
            return true;
    return false;
}

CineItem* FindInScene(Cinema* scene, Mesh* mesh)
{
    const int count = CineItemCount(scene, IMESH_TYPE_MESH);
    for (CineAction* action = CineActionFirst(scene); action; action = CineActionNext(action))
        for (int i = 0; i < count; ++i) {
            CineItem* item = CineItemByIndex(scene, IMESH_TYPE_MESH, i);
            const int state = item ? CineActionState(action, item, IMESH_CHAN_MESH) : ACTSTATE_NONE;
            if (state == ACTSTATE_NONE || state == ACTSTATE_DEAD)
                continue;
            if (Holds(static_cast<Mesh*>(CineActionValueCust(action, item, IMESH_CHAN_MESH)), mesh))
                return item;
        }
    return nullptr;
}

} // namespace

void IMeshDefineTypes()
{
    Define("mesh");
    CkptMethod(CinePackageSetLocal(nullptr, MeshQuery, MeshEvent, 0));
    CkptMethod(CinePackagePostLoadFunc(nullptr, MeshPostLoad));
    AddMeshChannels();
    MakeType(IMESH_TYPE_MESH, ILOC_TYPE_LOCATOR, "mesh");
    CineTypeAddTag(IMESH_TYPE_MESH, "isMaskItem", ".");
    Define("meshInst");
    CkptMethod(CinePackageSetLocal(nullptr, nullptr, IMeshInstEvent, 0));
    MakeType(IMESH_TYPE_INSTANCE, ILOC_TYPE_LOCATOR, "meshInst");
    CineTypeAddTag(IMESH_TYPE_INSTANCE, "isMaskItem", ".");
    CineTypeAddTag(IMESH_TYPE_INSTANCE, "pkg.createCmd", "-");
    IMeshAttachSurfaceItems();
    IMeshDefineTableauSources();
    if (!CinemaIOClient("mesh", "mesh", 0, IMeshFileWrite, IMeshFileRead))
        CkptRecover(ZTe_FAILED);
}

void IMeshInstallHooks(bool on)
{
    MeshOTSetItemHook(on ? ItemOfMesh : nullptr);
    IZtItemSetMeshInstFuncs(on ? &kInstFuncs : nullptr);
    TriSurfSetMeshItemFuncs(on ? &kTriSurfFuncs : nullptr);
}

extern "C" {

// --- Meshes of items ----------------------------------------------------------------------

Mesh* IMeshGetMesh(CineItem* item, CineAction* action)
{
    if (!item || !action)
        return nullptr;
    return static_cast<Mesh*>(CineActionValueCust(action, item, IMESH_CHAN_MESH));
}

Mesh* IMeshAutoMesh(CineItem* item)
{
    return item ? IMeshGetMesh(item, CineActionGetDefault(CineItemContext(item), kEdit)) : nullptr;
}

Mesh* IMeshGetEvalMesh(CineItem* item, CineEval* eval)
{
    if (!item || !eval)
        return nullptr;
    auto* stack = static_cast<EvalStack*>(CineEvalChannelVal(eval, item, IMESH_CHAN_MESH));
    return stack ? MeshStackEvaluate(stack) : nullptr;
}

CineItem* IMeshGetItem(Mesh* mesh, Cinema* scene)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!mesh)
        return nullptr;
    const int scenes = CinemaCount();
    for (int s = 0; s < scenes; ++s) {
        CineItem* item = FindInScene(CinemaByIndex(s), mesh);
        if (!item)
            continue;
        if (scene)
            return CineItemLocalize(scene, item);
        for (Cinema* parent = CineSubCinemaParent(CineItemContext(item)); parent;
             parent = CineSubCinemaParent(parent))
            if (CineItem* twin = CineItemLookupEgo(parent, item))
                item = twin;
        return item;
    }
    return nullptr;
}

void* IMeshNewStackValue(Mesh* base)
{
    ExoType* type = ExoTypeLookup(0, "evalstack");
    if (!type)
        return nullptr;
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto** holder = static_cast<EvalStack**>(ExoAlloc(type));
        if (!holder || !*holder)
            return holder;
        // The value record owns the stack once it has it; a failed fill frees it here.
        CkptArm2(
            0, [](void* t, void* v) { ExoFree(static_cast<ExoType*>(t), v); }, type, holder);
        EvalStackSetType(*holder, "meshStack");
        if (base)
            MeshStackApplyMesh(*holder, base, MESHAPPLY_BASE);
        return holder;
    });
}

} // extern "C"
