// item_sdk.cpp -- the plug-in interfaces of scenes (itemiface.h): the
// "sceneservice3" and "sceneservice2" services of "global" with their script
// query objects, IZtScene, IZtStringTag on scenes and items, IZtItem, the
// graph objects "scene.itemgraph" (IZtSceneGraph, IZtItemGraph) and
// "scene.changraph" (IZtSceneGraph, channelgraph), the older scene interface
// of "scene" objects, and their start and stop.
//
// Every method is a thin adapter over the engine's functions: it unwraps its
// object arguments, calls the engine inside a checkpoint edge, wraps results
// as objects with a reference for the caller and answers a result code.
// Out objects are null whenever a method fails.
//
// Sections: helpers; services; IZtScene; IZtStringTag; IZtItem; graphs; the
// older scene interface; start and stop.
#include <string.h>

#include <string>
#include <vector>

#include <ztcom.h>
#include <zthost.h>
#include <ztlocator.h>
#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/hygraph.h>
#include <sollum/module.h>
#include <sollum/nfile.h>
#include <sollum/port.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include <quillon/action.h>
#include <quillon/eval.h>
#include <quillon/evalmod.h>
#include <quillon/itemiface.h>

#include "item_internal.h"

namespace {

// --- Helpers ------------------------------------------------------------------------------

// The source name of this file's failure lines.
constexpr const char* kSource = "quillon/iztitem";

ZtModuleCount s_module;

Cinema* SceneOf(void* object)
{
    return object ? static_cast<Cinema*>(XObjectPtr(object)) : nullptr;
}

CineItem* ItemOf(void* object)
{
    return object ? static_cast<CineItem*>(XObjectPtr(object)) : nullptr;
}

CinemaGraph* GraphOf(void* object)
{
    return static_cast<CinemaGraph*>(XObjectPtr(object));
}

// An out object: the method's result code, the object (with the caller's
// reference) or null. make() runs inside the edge and answers the object;
// a null answer gives `none`.
template <class Make>
ZTresult MakeOut(void** out, ZTresult none, Make&& make) noexcept
{
    *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        void* object = make();
        if (!object)
            return none;
        *out = object;
        return ZTe_OK;
    });
}

void* ItemOut(CineItem* item)
{
    return item ? CineItemToExport(item) : nullptr;
}

void* SceneOut(Cinema* scene)
{
    return scene ? CinemaToExport(scene) : nullptr;
}

// Engine truths as yes/no answers.
ZTresult YesNo(bool yes)
{
    return yes ? ZTe_OK : ZTe_FALSE;
}

bool ValidChannel(CineItem* item, int32_t channel)
{
    return channel >= 0 && channel < CineChannelCount(item);
}

const char* ValueTypeName(void* type)
{
    return type ? static_cast<ExoType*>(type)->name : nullptr;
}

// The methods of functions that arrive with their subsystem.
ZTresult NotImplemented() noexcept
{
    return ZTe_NOTIMPL;
}

// --- Services ------------------------------------------------------------------------------
//
// sceneservice3 and sceneservice2 share every method of the same meaning.

ZTresult S_ScriptQuery(void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult S_Root(void*, void** root) noexcept
{
    return MakeOut(root, ZTe_FAILED, [] { return SceneOut(CinemaRoot()); });
}

int32_t S_ItemTypeCount(void*) noexcept
{
    return CkptGuard<int32_t>(0, [] { return CineTypeCount(); });
}

ZTresult S_ItemTypeByIndex(void*, int32_t index, int32_t* type) noexcept
{
    return CkptBoundary([&] {
        *type = CineTypeByIndex(index);
        return *type == -1 ? ZTe_NOTFOUND : ZTe_OK;
    });
}

ZTresult S_ItemTypeLookup(void*, const char* name, int32_t* type) noexcept
{
    return CkptBoundary([&] {
        *type = CineLookupType(name);
        return *type == -1 ? ZTe_NOTFOUND : ZTe_OK;
    });
}

ZTresult S_ItemTypeName(void*, int32_t type, const char** name) noexcept
{
    *name = nullptr;
    return CkptBoundary([&] { *name = CineTypeName(type); });
}

ZTresult S_ItemTypeTest(void*, int32_t type, int32_t superType) noexcept
{
    return CkptBoundary([&] { return YesNo(CineTypeTest(type, superType)); });
}

ZTresult S_ItemTypeSuper(void*, int32_t type, int32_t* superType) noexcept
{
    return CkptBoundary([&] {
        *superType = CineLookupSuper(type);
        return YesNo(*superType != 0);
    });
}

ZTresult S_ItemCommonChannels(void*, void* item, void* other, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        *count = CineItemCommonChannels(ItemOf(item), ItemOf(other));
        return YesNo(*count != 0);
    });
}

ZTresult S_ItemSubTypeCount(void*, int32_t type, int32_t* count) noexcept
{
    return CkptBoundary([&] { *count = CineSubTypeCount(type); });
}

ZTresult S_ItemSubTypeByIndex(void*, int32_t type, int32_t index, const char** name) noexcept
{
    return CkptBoundary([&] {
        *name = CineSubTypeName(type, index);
        return *name ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult S_ChannelVectorSize(void*, int32_t mode, int32_t* size) noexcept
{
    *size = CineChannelVectorSize(mode);
    return ZTe_OK;
}

ZTresult S_ChannelVectorTextHints(void*, const void** hints) noexcept
{
    *hints = CineChannelVectorTextHints();
    return ZTe_OK;
}

ZTresult S_CreateScene(void*, void** scene) noexcept
{
    return MakeOut(scene, ZTe_FAILED, [] { return SceneOut(CinemaCreate(9)); });
}

ZTresult S_DestroyScene(void*, void* scene) noexcept
{
    return CkptBoundary([&] {
        if (Cinema* s = SceneOf(scene))
            CinemaDestroy(s);
    });
}

ZTresult S_SubSceneAdd(void*, void* scene, void* sub, int32_t flags) noexcept
{
    Cinema* parent = SceneOf(scene);
    Cinema* child = SceneOf(sub);
    if (!parent || !child)
        return ZTe_FAILED;
    return CkptBoundary([&] { CineSubCinemaAdd(parent, child, flags); });
}

// Only flag 0 (a load into a new scene) is offered.
ZTresult S_LoadScene(void*, int32_t flag, const char* path, uint32_t options, void** scene) noexcept
{
    *scene = nullptr;
    if (flag)
        return ZTe_NOTIMPL;
    return MakeOut(scene, ZTe_NOTFOUND, [&] { return SceneOut(CinemaLoad(path, options)); });
}

ZTresult ImportInto(Cinema* scene, const char* path, uint32_t options) noexcept
{
    if (!scene || !path)
        return ZTe_FAILED;
    return CkptBoundary(
        [&]() -> ZTresult { return CinemaImport(path, scene, options) ? ZTe_OK : ZTe_FAILED; });
}

ZTresult S_ImportScene(void*, void* scene, const char* path, uint32_t options) noexcept
{
    return ImportInto(SceneOf(scene), path, options);
}

// Mesh instances: through the queries the mesh item module installs.
const CineMeshInstFuncs* s_meshInst;

ZTresult S_MeshInstanceSource(void*, void* item, void** source) noexcept
{
    *source = nullptr;
    const CineMeshInstFuncs* funcs = s_meshInst;
    if (!funcs)
        return NotImplemented();
    return MakeOut(source, ZTe_NOTFOUND, [&] { return ItemOut(funcs->source(ItemOf(item))); });
}

int32_t S_MeshInstanceCount(void*, void* item) noexcept
{
    const CineMeshInstFuncs* funcs = s_meshInst;
    return funcs ? CkptGuard<int32_t>(0, [&] { return funcs->count(ItemOf(item)); }) : 0;
}

ZTresult S_MeshInstanceByIndex(void*, void* item, int32_t index, void** instance) noexcept
{
    *instance = nullptr;
    const CineMeshInstFuncs* funcs = s_meshInst;
    if (!funcs)
        return NotImplemented();
    return MakeOut(instance, ZTe_NOTFOUND, [&] { return ItemOut(funcs->byIndex(ItemOf(item), index)); });
}

ZTresult S_Nothing(void*) noexcept
{
    return ZTe_OK;
}

// Transforms: through the locator interface of the item (a positioned item
// answers it; others give ZTe_FAILED). Kinds: 0 scale, 1 rotation, 2 and 3
// translation.
bool TransformKind(int32_t kind)
{
    return kind >= 0 && kind <= 3;
}

void ReleaseArm(void* object)
{
    if (object)
        XObjectRelease(object);
}

// Calls call with the item's locator interface, released at the end also
// when the call fails.
template <class Call>
ZTresult WithLocator(void* itemObject, int32_t kind, Call&& call) noexcept
{
    if (!TransformKind(kind))
        return ZTe_INVALIDARG;
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        auto* locator =
            item ? static_cast<IZtLocator*>(CineItemInterface(item, GUIDLookup(ZT_GUID_LOCATOR))) : nullptr;
        if (!locator)
            return ZTe_FAILED;
        CkptArm1(1, ReleaseArm, locator);
        return call(locator);
    });
}

void EvalDestroyArm(void* context)
{
    CineEvalDestroy(static_cast<CineEval*>(context));
}

// The world transform at the time in the scene's "scene" action.
ZTresult S_WorldTransform(void*, void* item, double time, double* matrix, double* position) noexcept
{
    return WithLocator(item, 0, [&](IZtLocator* locator) -> ZTresult {
        Cinema* scene = CineItemContext(ItemOf(item));
        CineEval* context = CineEvalCreate(scene);
        if (!context)
            return ZTe_FAILED;
        CkptArm1(1, EvalDestroyArm, context);
        CineEvalSetAction(context, CineActionGetDefault(scene, 1));
        CineEvalSetTime(context, time);
        CinemaEvaluate(context);
        void* evaluation = CineEvalToExport(context, 0);
        CkptArm1(1, ReleaseArm, evaluation);
        return locator->table->WorldTransform(locator, evaluation, matrix, position);
    });
}

ZTresult S_StdTransform(void*, void* item, int32_t kind, void** transform) noexcept
{
    *transform = nullptr;
    return WithLocator(item, kind, [&](IZtLocator* locator) {
        return locator->table->GetTransformItem(locator, kind, transform);
    });
}

ZTresult S_StdTransformMake(void*, void* item, int32_t kind, void** transform, int32_t* channel) noexcept
{
    *transform = nullptr;
    return WithLocator(item, kind, [&](IZtLocator* locator) {
        return locator->table->AddTransformItem(locator, kind, transform, channel);
    });
}

ZTresult S_SetStdTransform(void*, void* item, void* action, int32_t kind, const double* values) noexcept
{
    return WithLocator(item, kind, [&](IZtLocator* locator) {
        return locator->table->SetTransformVector(locator, action, kind, values);
    });
}

// Slots 24, 25, 30 and 31 are the locator interface's slots 8, 9, 11, 12.
template <size_t Slot>
ZTresult S_AddTransform(void*, void* item, void* action, int32_t kind, const double* values, void** transform,
                        int32_t* channel) noexcept
{
    *transform = nullptr;
    return WithLocator(item, kind, [&](IZtLocator* locator) {
        ZtLocatorAddXfrmFn add = Slot == 8 ? locator->table->AddPreTransformItem
            : Slot == 9                    ? locator->table->AddPostTransformItem
            : Slot == 11                   ? locator->table->PrependTransformItem
                                           : locator->table->AppendTransformItem;
        return add(locator, action, kind, values, transform, channel);
    });
}

// The script query objects: their interface answers nothing.
ZTresult Q_Select(void*, const char*, const char*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Q_Values(void*, const char*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Q_Type(void*, const char*, int32_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Q_TypeName(void*, const char*, const char**) noexcept
{
    return ZTe_NOTIMPL;
}

// --- IZtScene ------------------------------------------------------------------------------

int32_t Sc_ItemRootType(void* self) noexcept
{
    return CinemaItemRootType(SceneOf(self));
}

ZTresult Sc_Filename(void* self, const char** name) noexcept
{
    *name = CinemaFilename(SceneOf(self));
    return YesNo(*name != nullptr);
}

ZTresult Sc_FriendlyFilename(void* self, int32_t flags, const char** name) noexcept
{
    *name = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        *name = CinemaFriendlyFilename(SceneOf(self), flags);
        return YesNo(*name != nullptr);
    });
}

ZTresult Sc_FileFormat(void* self, const char** format) noexcept
{
    *format = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        *format = CinemaFileFormat(SceneOf(self));
        return YesNo(*format != nullptr);
    });
}

ZTresult Sc_Changed(void* self, int32_t flag) noexcept
{
    return CkptBoundary([&] { CinemaChanged(SceneOf(self), flag); });
}

ZTresult Sc_HasChanged(void* self, int32_t* state) noexcept
{
    const int32_t changed = CinemaHasChanged(SceneOf(self));
    if (state)
        *state = changed;
    return YesNo(changed != 0);
}

ZTresult Sc_SubSceneParent(void* self, void** scene) noexcept
{
    return MakeOut(scene, ZTe_NOTFOUND, [&] { return SceneOut(CineSubCinemaParent(SceneOf(self))); });
}

ZTresult Sc_SubSceneCount(void* self, int32_t kind, int32_t* count) noexcept
{
    return CkptBoundary([&] { *count = CineSubCinemaCount(SceneOf(self), kind); });
}

ZTresult Sc_SubSceneByIndex(void* self, int32_t kind, int32_t index, void** scene) noexcept
{
    return MakeOut(scene, ZTe_OUTOFBOUNDS,
                   [&] { return SceneOut(CineSubCinemaByIndex(SceneOf(self), kind, index)); });
}

int32_t Sc_LoadFlags(void* self) noexcept
{
    return CinemaLoadFlags(SceneOf(self));
}

// "setup", "edit" and "anim" give the action's channels at the time; no
// name gives an evaluation of the edit action that owns its context.
ZTresult Sc_GetChannels(void* self, const char* action, double time, void** channels) noexcept
{
    *channels = nullptr;
    Cinema* scene = SceneOf(self);
    if (action) {
        int32_t type;
        if (!strcmp(action, "setup"))
            type = 0;
        else if (!strcmp(action, "edit"))
            type = 9;
        else if (!strcmp(action, "anim"))
            type = 1;
        else
            return ZTe_NOTFOUND;
        return MakeOut(channels, ZTe_FAILED,
                       [&] { return CineActionToExport(CineActionGetDefault(scene, type), time); });
    }
    return MakeOut(channels, ZTe_FAILED, [&] {
        CineEval* context = CineEvalCreate(scene);
        if (!context)
            return static_cast<void*>(nullptr);
        CkptArm1(
            0, [](void* c) { CineEvalDestroy(static_cast<CineEval*>(c)); }, context);
        CineEvalSetAction(context, CineActionGetDefault(scene, 9));
        CineEvalSetTime(context, time);
        CinemaEvaluate(context);
        return CineEvalToExport(context, 1);
    });
}

ZTresult Sc_ItemCount(void* self, int32_t type, int32_t* count) noexcept
{
    return CkptBoundary([&] { *count = CineItemCount(SceneOf(self), type); });
}

ZTresult Sc_ItemByIndex(void* self, int32_t type, int32_t index, void** item) noexcept
{
    return MakeOut(item, ZTe_OUTOFBOUNDS,
                   [&] { return ItemOut(CineItemByIndex(SceneOf(self), type, index)); });
}

ZTresult Sc_ItemLookup(void* self, const char* text, void** item) noexcept
{
    return MakeOut(item, ZTe_NOTFOUND, [&] { return ItemOut(CineLookupItem(SceneOf(self), text)); });
}

ZTresult Sc_ItemCountByTypes(void* self, const int32_t* types, int32_t* count) noexcept
{
    return CkptBoundary([&] { *count = CineItemCountByTypes(SceneOf(self), types); });
}

ZTresult Sc_ItemByIndexByTypes(void* self, const int32_t* types, int32_t index, void** item) noexcept
{
    return MakeOut(item, ZTe_NOTFOUND,
                   [&] { return ItemOut(CineItemByIndexByTypes(SceneOf(self), types, index)); });
}

ZTresult Sc_AnyItem(void* self, int32_t type, void** item) noexcept
{
    return MakeOut(item, ZTe_NOTFOUND, [&] { return ItemOut(CinemaAnyItem(SceneOf(self), type)); });
}

ZTresult Sc_ItemLocalize(void* self, void* item, void** local) noexcept
{
    return MakeOut(local, ZTe_NOTFOUND,
                   [&] { return ItemOut(CineItemLocalize(SceneOf(self), ItemOf(item))); });
}

ZTresult Sc_ItemAdd(void* self, int32_t type, void** item) noexcept
{
    return MakeOut(item, ZTe_FAILED, [&] { return ItemOut(CineItemCreate(SceneOf(self), type)); });
}

ZTresult Sc_ItemDuplicate(void*, void* item, void** copy) noexcept
{
    return MakeOut(copy, ZTe_FAILED, [&] { return ItemOut(CineItemDuplicate(ItemOf(item), 1)); });
}

ZTresult Sc_ItemAddReference(void* self, void* item, void** reference) noexcept
{
    return MakeOut(reference, ZTe_FAILED,
                   [&] { return ItemOut(CineItemCreateReference(SceneOf(self), ItemOf(item))); });
}

void* GraphOut(CinemaGraph* graph);

ZTresult Sc_GraphLookup(void* self, const char* name, void** graph) noexcept
{
    return MakeOut(graph, ZTe_OUTOFBOUNDS, [&] { return GraphOut(CinemaGraphLookup(SceneOf(self), name)); });
}

ZTresult Sc_GraphCount(void* self, int32_t* count) noexcept
{
    *count = CinemaGraphCount(SceneOf(self));
    return ZTe_OK;
}

ZTresult Sc_GraphByIndex(void* self, int32_t index, void** graph) noexcept
{
    return MakeOut(graph, ZTe_OUTOFBOUNDS,
                   [&] { return GraphOut(CinemaGraphByIndex(SceneOf(self), index)); });
}

ZTresult Sc_ItemRemove(void*, void* item) noexcept
{
    return CkptBoundary([&] {
        if (CineItem* i = ItemOf(item))
            CineItemDestroy(i);
    });
}

ZTresult Sc_Import(void* self, const char* path, uint32_t options) noexcept
{
    return ImportInto(SceneOf(self), path, options);
}

ZTresult Sc_EvalModInvalidate(void* self, const char* server) noexcept
{
    return CkptBoundary([&] { CineMod2Invalidate(SceneOf(self), server); });
}

ZTresult Sc_EvalModReset(void* self, const char* server) noexcept
{
    return CkptBoundary([&] { CineMod2Reset(SceneOf(self), server); });
}

// --- IZtStringTag -------------------------------------------------------------------------------

// The tag methods of scenes and items: one set over the owner's tag
// functions. An index past the tags answers ZTe_OUTOFBOUNDS (tag 0, no text).
template <class Owner, Owner* (*Of)(void*), const char* (*Get)(Owner*, uint32_t),
          int (*Set)(Owner*, uint32_t, const char*), int (*Num)(Owner*),
          uint32_t (*ByIndex)(Owner*, int, const char**)>
struct TagMethods
{
    static ZTresult GetTag(void* self, uint32_t tag, const char** text) noexcept
    {
        *text = Get(Of(self), tag);
        return *text ? ZTe_OK : ZTe_NOTFOUND;
    }
    static ZTresult SetTag(void* self, uint32_t tag, const char* text) noexcept
    {
        return CkptBoundary([&] { Set(Of(self), tag, text); });
    }
    static ZTresult Count(void* self, int32_t* count) noexcept
    {
        *count = Num(Of(self));
        return ZTe_OK;
    }
    static ZTresult TagByIndex(void* self, int32_t index, uint32_t* tag, const char** text) noexcept
    {
        Owner* owner = Of(self);
        *tag = 0;
        *text = nullptr;
        if (index < 0 || index >= Num(owner))
            return ZTe_OUTOFBOUNDS;
        *tag = ByIndex(owner, index, text);
        return ZTe_OK;
    }
};

using SceneTags = TagMethods<Cinema, SceneOf, CinemaGetTag, CinemaSetTag, CinemaNumTags, CinemaTagByIndex>;
using ItemTags =
    TagMethods<CineItem, ItemOf, CineItemGetTag, CineItemSetTag, CineItemNumTags, CineItemTagByIndex>;

// --- IZtItem -------------------------------------------------------------------------------

int32_t It_Type(void* self) noexcept
{
    return CineItemType(ItemOf(self));
}

ZTresult It_TestType(void* self, int32_t type) noexcept
{
    return CkptBoundary([&] { return YesNo(CineItemTestType(ItemOf(self), type)); });
}

ZTresult It_TestTypes(void* self, const int32_t* types) noexcept
{
    return CkptBoundary([&] { return YesNo(CineItemTestTypes(ItemOf(self), types)); });
}

ZTresult It_Ident(void* self, const char** ident) noexcept
{
    *ident = CineItemIdentString(ItemOf(self));
    return ZTe_OK;
}

ZTresult It_SetIdent(void* self, const char* ident) noexcept
{
    return CkptBoundary([&] { CineItemSetIdentString(ItemOf(self), ident); });
}

ZTresult It_Name(void* self, const char** name) noexcept
{
    *name = CineItemName(ItemOf(self));
    return ZTe_OK;
}

ZTresult It_SetName(void* self, const char* name) noexcept
{
    return CkptBoundary([&] { CineItemSetName(ItemOf(self), name); });
}

ZTresult It_UniqueName(void* self, const char** name) noexcept
{
    *name = nullptr;
    return CkptBoundary([&] { *name = CineItemUniqueName(ItemOf(self)); });
}

ZTresult It_UniqueIndex(void* self, int32_t* index) noexcept
{
    *index = 0;
    return CkptBoundary([&] { *index = CineItemUniqueIndex(ItemOf(self)); });
}

ZTresult It_SetUniqueIndex(void* self, int32_t index) noexcept
{
    return CkptBoundary([&] { CineItemSetUniqueIndex(ItemOf(self), index); });
}

ZTresult It_Parent(void* self, void** parent) noexcept
{
    return MakeOut(parent, ZTe_FALSE, [&] { return ItemOut(CineItemParent(ItemOf(self))); });
}

// A refusal of the item type's package leaves the hierarchy as it was and
// answers 0; a failure of the graph is answered.
ZTresult It_SetParent(void* self, void* parent) noexcept
{
    return CkptBoundary([&] {
        const int result = CineItemSetParent(ItemOf(self), ItemOf(parent), -1);
        return ZT_FAILED(result) ? static_cast<ZTresult>(result) : ZTe_OK;
    });
}

ZTresult It_SubCount(void* self, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] { *count = CineSubItemCount(nullptr, ItemOf(self)); });
}

ZTresult It_SubByIndex(void* self, int32_t index, void** child) noexcept
{
    return MakeOut(child, ZTe_OUTOFBOUNDS,
                   [&] { return ItemOut(CineSubItemByIndex(nullptr, ItemOf(self), index)); });
}

ZTresult It_Root(void* self, void** root) noexcept
{
    return MakeOut(root, ZTe_NOTFOUND, [&] { return ItemOut(CineItemRoot(ItemOf(self))); });
}

ZTresult It_Context(void* self, void** scene) noexcept
{
    return MakeOut(scene, ZTe_FAILED, [&] { return SceneOut(CineItemContext(ItemOf(self))); });
}

ZTresult It_Reference(void* self, void** item) noexcept
{
    return MakeOut(item, ZTe_NOTFOUND, [&] { return ItemOut(CineItemReference(ItemOf(self))); });
}

ZTresult It_IsReferenced(void* self) noexcept
{
    return CkptBoundary([&] { return YesNo(CineItemIsRefed(ItemOf(self))); });
}

ZTresult It_Source(void* self, void** item) noexcept
{
    return MakeOut(item, ZTe_NOTFOUND, [&] { return ItemOut(CineItemSource(ItemOf(self))); });
}

ZTresult It_SetSource(void* self, void* source) noexcept
{
    return CkptBoundary([&] { CineItemSetSource(ItemOf(self), ItemOf(source)); });
}

ZTresult It_ChannelCount(void* self, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] { *count = CineChannelCount(ItemOf(self)); });
}

ZTresult It_ChannelLookup(void* self, const char* name, int32_t* channel) noexcept
{
    *channel = -1;
    return CkptBoundary([&] {
        *channel = name ? CineItemLookupChannel(ItemOf(self), name) : -1;
        return *channel == -1 ? ZTe_NOTFOUND : ZTe_OK;
    });
}

// The channel methods answer their "none" code for an index the item does
// not have.
template <class Body>
ZTresult OnChannel(void* self, int32_t channel, ZTresult none, Body&& body) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(self);
        if (!ValidChannel(item, channel))
            return none;
        return body(item);
    });
}

ZTresult It_ChannelName(void* self, int32_t channel, const char** name) noexcept
{
    *name = nullptr;
    return OnChannel(self, channel, ZTe_NOTFOUND, [&](CineItem* item) {
        *name = CineChannelName(item, channel);
        return *name ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult It_ChannelType(void* self, int32_t channel, int32_t* type) noexcept
{
    *type = 0;
    return OnChannel(self, channel, ZTe_OUTOFBOUNDS, [&](CineItem* item) {
        *type = CineChannelType(item, channel);
        return *type == 0 ? ZTe_OUTOFBOUNDS : ZTe_OK;
    });
}

ZTresult It_ChannelVectorMode(void* self, int32_t channel, int32_t* mode, int32_t* component) noexcept
{
    *mode = -1;
    return OnChannel(self, channel, ZTe_OUTOFBOUNDS, [&](CineItem* item) {
        *mode = CineChannelVectorMode(item, channel, component);
        return *mode == -1 ? ZTe_OUTOFBOUNDS : ZTe_OK;
    });
}

ZTresult It_ChannelStorageType(void* self, int32_t channel, const char** valueType) noexcept
{
    *valueType = nullptr;
    return OnChannel(self, channel, ZTe_OUTOFBOUNDS, [&](CineItem* item) {
        *valueType = ValueTypeName(CineChannelStorageType(item, channel));
        return *valueType ? ZTe_OK : ZTe_OUTOFBOUNDS;
    });
}

ZTresult It_ChannelEvalType(void* self, int32_t channel, const char** valueType) noexcept
{
    *valueType = nullptr;
    return OnChannel(self, channel, ZTe_OUTOFBOUNDS, [&](CineItem* item) {
        *valueType = ValueTypeName(CineChannelEvalType(item, channel));
        return *valueType ? ZTe_OK : ZTe_OUTOFBOUNDS;
    });
}

ZTresult It_ChannelGradient(void* self, int32_t channel, const char** inputType,
                            const char** valueType) noexcept
{
    *inputType = nullptr;
    *valueType = nullptr;
    return OnChannel(self, channel, ZTe_FALSE, [&](CineItem* item) {
        int32_t input = 0;
        int32_t output = 0;
        if (!CineChannelGradient(item, channel, &input, &output))
            return ZTe_FALSE;
        *inputType = ValueTypeName(ExoTypeLookup(input, nullptr));
        *valueType = ValueTypeName(ExoTypeLookup(output, nullptr));
        return ZTe_OK;
    });
}

ZTresult It_ChannelIntHint(void* self, int32_t channel, const void** hints) noexcept
{
    *hints = nullptr;
    return OnChannel(self, channel, ZTe_NOTAVAILABLE, [&](CineItem* item) {
        *hints = CineChannelIntHint(item, channel);
        return *hints ? ZTe_OK : ZTe_NOTAVAILABLE;
    });
}

ZTresult It_ChannelPackage(void* self, int32_t channel, const char** package) noexcept
{
    *package = nullptr;
    return OnChannel(self, channel, ZTe_NOTFOUND, [&](CineItem* item) {
        CinePackage* owner = CineChannelPackage(item, channel);
        *package = owner ? CinePackageName(owner) : nullptr;
        return *package ? ZTe_OK : ZTe_NOTFOUND;
    });
}

// The package methods find the package by name; a name that names none is
// logged with the method's failure line.
template <class Body>
ZTresult OnPackage(void* self, const char* name, int line, Body&& body) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CinePackage* package = name ? CinePackageFind(name) : nullptr;
        if (!package) {
            DBfail(kSource, line, "", "");
            return ZTe_INVALIDARG;
        }
        return body(ItemOf(self), package);
    });
}

ZTresult It_PackageAdd(void* self, const char* name) noexcept
{
    return OnPackage(self, name, 3650, [](CineItem* item, CinePackage* package) {
        return CineItemAddPackage(item, package) ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult It_PackageTest(void* self, const char* name) noexcept
{
    return OnPackage(self, name, 3690, [](CineItem* item, CinePackage* package) {
        return YesNo(CineItemTestPackage(item, package));
    });
}

ZTresult It_PackageStartIndex(void* self, const char* name, int32_t* channel) noexcept
{
    *channel = 0;
    return OnPackage(self, name, 3707, [&](CineItem* item, CinePackage* package) {
        *channel = CineItemPackageStartIndex(item, package);
        return ZTe_OK;
    });
}

ZTresult It_PackageRemove(void* self, const char* name) noexcept
{
    return OnPackage(self, name, 3668, [](CineItem* item, CinePackage* package) {
        return CineItemRemPackage(item, package) ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult It_Reserved(void*) noexcept
{
    return ZTe_NOTIMPL;
}

// --- Graphs ----------------------------------------------------------------------------------
//
// A graph object holds its graph record: bit 0 of the graph's kind makes it
// an item graph, else a channel graph.

constexpr const char* kItemGraphType = "scene.itemgraph";
constexpr const char* kChanGraphType = "scene.changraph";

void* GraphOut(CinemaGraph* graph)
{
    if (!graph)
        return nullptr;
    return XObjectAllocate((CinemaGraphType(graph) & CINEGRAPH_ITEM) ? kItemGraphType : kChanGraphType, graph,
                           nullptr);
}

HyGraph* LinksOf(void* self)
{
    return CinemaGraphHyGraph(GraphOf(self));
}

ZTresult G_Name(void* self, const char** name) noexcept
{
    *name = CinemaGraphName(GraphOf(self));
    return *name ? ZTe_OK : ZTe_FAILED;
}

ZTresult G_Context(void* self, void** scene) noexcept
{
    return MakeOut(scene, ZTe_FAILED, [&] { return SceneOut(CinemaGraphContext(GraphOf(self))); });
}

ZTresult G_RootCount(void* self, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] { *count = CinemaGraphRootCount(GraphOf(self)); });
}

ZTresult G_RootByIndex(void* self, int32_t index, void** item) noexcept
{
    return MakeOut(item, ZTe_OUTOFBOUNDS,
                   [&] { return ItemOut(CinemaGraphRootByIndex(GraphOf(self), index)); });
}

ZTresult G_RootFirst(void* self, void** item) noexcept
{
    return MakeOut(item, ZTe_NOTFOUND, [&] { return ItemOut(CinemaGraphFirstRoot(GraphOf(self))); });
}

ZTresult G_RootNext(void* self, void** item) noexcept
{
    return MakeOut(item, ZTe_NOTFOUND, [&] { return ItemOut(CinemaGraphNextRoot(GraphOf(self))); });
}

ZTresult G_RootSetPos(void* self, void* item, int32_t position) noexcept
{
    return CkptBoundary([&] { CinemaGraphRootSetPos(GraphOf(self), ItemOf(item), position); });
}

ZTresult G_RootRemove(void* self, void* item) noexcept
{
    return CkptBoundary([&] { CinemaGraphRootRemove(GraphOf(self), ItemOf(item)); });
}

ZTresult IG_AddLink(void* self, void* from, void* to) noexcept
{
    return CkptBoundary([&] { return HyGraphAddLink(LinksOf(self), ItemOf(from), ItemOf(to)); });
}

ZTresult IG_SetLink(void* self, void* from, int32_t fromIndex, void* to, int32_t toIndex) noexcept
{
    return CkptBoundary(
        [&] { return HyGraphSetLink(LinksOf(self), ItemOf(from), fromIndex, ItemOf(to), toIndex); });
}

ZTresult IG_DeleteLink(void* self, void* from, void* to) noexcept
{
    return CkptBoundary(
        [&] { return static_cast<ZTresult>(HyGraphDeleteLink(LinksOf(self), ItemOf(from), ItemOf(to))); });
}

ZTresult IG_FwdCount(void* self, void* item, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] { *count = HyGraphFwdCount(LinksOf(self), ItemOf(item)); });
}

ZTresult IG_FwdByIndex(void* self, void* item, int32_t index, void** to) noexcept
{
    return MakeOut(to, ZTe_NOTFOUND, [&] {
        return ItemOut(static_cast<CineItem*>(HyGraphFwdByIndex(LinksOf(self), ItemOf(item), index)));
    });
}

ZTresult IG_RevCount(void* self, void* item, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] { *count = HyGraphRevCount(LinksOf(self), ItemOf(item)); });
}

ZTresult IG_RevByIndex(void* self, void* item, int32_t index, void** from) noexcept
{
    return MakeOut(from, ZTe_NOTFOUND, [&] {
        return ItemOut(static_cast<CineItem*>(HyGraphRevByIndex(LinksOf(self), ItemOf(item), index)));
    });
}

CineChanNode NodeOf(void* item, int32_t channel)
{
    return CineChanNode{ItemOf(item), channel};
}

ZTresult CG_AddLink(void* self, void* from, int32_t fromChannel, void* to, int32_t toChannel) noexcept
{
    return CkptBoundary([&] {
        const CineChanNode a = NodeOf(from, fromChannel);
        const CineChanNode b = NodeOf(to, toChannel);
        return HyGraphAddLink(LinksOf(self), &a, &b);
    });
}

ZTresult CG_SetLink(void* self, void* from, int32_t fromChannel, int32_t fromIndex, void* to,
                    int32_t toChannel, int32_t toIndex) noexcept
{
    return CkptBoundary([&] {
        const CineChanNode a = NodeOf(from, fromChannel);
        const CineChanNode b = NodeOf(to, toChannel);
        return HyGraphSetLink(LinksOf(self), &a, fromIndex, &b, toIndex);
    });
}

ZTresult CG_DeleteLink(void* self, void* from, int32_t fromChannel, void* to, int32_t toChannel) noexcept
{
    return CkptBoundary([&] {
        const CineChanNode a = NodeOf(from, fromChannel);
        const CineChanNode b = NodeOf(to, toChannel);
        return static_cast<ZTresult>(HyGraphDeleteLink(LinksOf(self), &a, &b));
    });
}

ZTresult CG_FwdCount(void* self, void* item, int32_t channel, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        const CineChanNode node = NodeOf(item, channel);
        *count = HyGraphFwdCount(LinksOf(self), &node);
    });
}

ZTresult CG_RevCount(void* self, void* item, int32_t channel, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        const CineChanNode node = NodeOf(item, channel);
        *count = HyGraphRevCount(LinksOf(self), &node);
    });
}

// The linked node at the index: ZTe_NOTFOUND past the end, ZTe_FAILED with
// a null item for a node without an item.
ZTresult ChanLinked(void* self, void* item, int32_t channel, int32_t index, bool forward, void** other,
                    int32_t* otherChannel) noexcept
{
    *other = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        const CineChanNode node = NodeOf(item, channel);
        HyGraph* links = LinksOf(self);
        auto* linked = static_cast<const CineChanNode*>(forward ? HyGraphFwdByIndex(links, &node, index)
                                                                : HyGraphRevByIndex(links, &node, index));
        if (!linked)
            return ZTe_NOTFOUND;
        if (otherChannel)
            *otherChannel = linked->channel;
        if (!linked->item)
            return ZTe_FAILED;
        *other = CineItemToExport(linked->item);
        return ZTe_OK;
    });
}

ZTresult CG_FwdByIndex(void* self, void* item, int32_t channel, int32_t index, void** to,
                       int32_t* toChannel) noexcept
{
    return ChanLinked(self, item, channel, index, true, to, toChannel);
}

ZTresult CG_RevByIndex(void* self, void* item, int32_t channel, int32_t index, void** from,
                       int32_t* fromChannel) noexcept
{
    return ChanLinked(self, item, channel, index, false, from, fromChannel);
}

// --- The older scene interface -----------------------------------------------------------------

ZTresult O_ItemLookup(void* self, const char* ident, void** item) noexcept
{
    return Sc_ItemLookup(self, ident, item);
}

// The type code of a type name: 0 for null (every item), -1 for a name
// that is no item type.
int32_t TypeOfName(const char* name)
{
    if (!name)
        return 0;
    const int32_t type = CineLookupType(name);
    return type > 0 ? type : -1;
}

int32_t O_ItemCount(void* self, const char* typeName) noexcept
{
    return CkptGuard<int32_t>(0, [&] {
        const int32_t type = TypeOfName(typeName);
        if (type < 0)
            return 0;
        return CineItemCount(SceneOf(self), type ? type : -1);
    });
}

ZTresult O_ItemByIndex(void* self, const char* typeName, int32_t index, void** item) noexcept
{
    *item = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        const int32_t type = TypeOfName(typeName);
        if (type < 0)
            return ZTe_INVALIDARG;
        CineItem* found = CineItemByIndex(SceneOf(self), type ? type : -1, index);
        if (!found)
            return ZTe_NOTFOUND;
        *item = CineItemToExport(found);
        return ZTe_OK;
    });
}

ZTresult O_ItemLookup2(void* self, void*, const char* ident, void** item) noexcept
{
    return Sc_ItemLookup(self, ident, item);
}

ZTresult O_ItemCreate(void* self, const char* typeName, void** item) noexcept
{
    *item = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        const int32_t type = typeName ? TypeOfName(typeName) : -1;
        if (type <= 0)
            return ZTe_NOTFOUND;
        *item = ItemOut(CineItemCreate(SceneOf(self), type));
        return ZTe_OK;
    });
}

void* O_ClientObject(void* self, void** object) noexcept
{
    void* stored = SceneOf(self)->stored;
    if (object)
        *object = stored;
    return stored;
}

ZTresult O_SetClientObject(void* self, void* object) noexcept
{
    Cinema* scene = SceneOf(self);
    void* old = scene->stored;
    scene->stored = XObjectAddRef(object);
    if (old)
        XObjectRelease(old);
    return ZTe_OK;
}

const char* O_GetTag(void* self, uint32_t tag) noexcept
{
    return CinemaGetTag(SceneOf(self), tag);
}

int32_t O_SetTag(void* self, uint32_t tag, const char* text) noexcept
{
    return CkptGuard<int32_t>(0, [&] { return CinemaSetTag(SceneOf(self), tag, text); });
}

ZTresult ActionOut(void* self, int32_t type, double time, void** action) noexcept
{
    return MakeOut(action, ZTe_FAILED,
                   [&] { return CineActionToExport(CineActionGetDefault(SceneOf(self), type), time); });
}

ZTresult O_SetupAction(void* self, void** action) noexcept
{
    return ActionOut(self, 0, 0.0, action);
}

ZTresult O_EditAction(void* self, void** action) noexcept
{
    return ActionOut(self, 9, 0.0, action);
}

ZTresult O_SceneAction(void* self, double time, void** action) noexcept
{
    return ActionOut(self, 1, time, action);
}

int32_t O_AttachSetupListener(void* self, void* listener) noexcept
{
    return CkptGuard<int32_t>(0, [&] {
        return PortAttachObject(CineActionPort(CineActionGetDefault(SceneOf(self), 0)), listener);
    });
}

CineImageLoadFn s_imageLoad;

// The load of an image file as a still clip of the scene, through the clip
// module's load: ZTe_NOTFOUND when nothing was loaded, ZTe_NOTIMPL without
// the clip module.
ZTresult ClipLoad(Cinema* scene, const std::string& path, int32_t option, void** clip)
{
    if (clip)
        *clip = nullptr;
    if (!s_imageLoad)
        return ZTe_NOTIMPL;
    CineItem* item = s_imageLoad(scene, path.c_str(), 1, option);
    if (!item)
        return ZTe_NOTFOUND;
    if (clip)
        *clip = ItemOut(item);
    return ZTe_OK;
}

// Loads an image file as a clip item: the name as it is when it names a
// file (or when no search is asked), else found through the search paths,
// then under the "image" location when flag 0x2 asks for it. The flags tell
// the caller how the file was found.
ZTresult O_LoadImage(void* self, const char* path, int32_t* flags, void* option, void** clip) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        const int32_t asked = flags ? *flags : 0;
        std::string found;
        if ((path && FileTestType(path) == 1) || asked == 0) {
            if (flags)
                *flags = 0;
            if (!path)
                return ZTe_OK; // nothing to load
            found = path;
        } else {
            std::vector<char> located(NFILE_PATH_SIZE);
            ZTresult code = ZTe_NOTFOUND;
            if (path) {
                std::string neutral(strlen(path) + 1, '\0');
                NFileFromLocal(neutral.data(), path);
                code = NFileLocate(located.data(), neutral.c_str(), nullptr);
                if (code == ZTe_OK) {
                    *flags = 1;
                } else if (asked & 0x2) {
                    code = NFileLocate(located.data(), neutral.c_str(), "image");
                    if (code == ZTe_OK)
                        *flags = 2;
                }
            } else if (asked & 0x2) {
                code = NFileLocate(located.data(), "", "image");
                if (code == ZTe_OK)
                    *flags = 2;
            }
            if (code != ZTe_OK)
                return code;
            found = located.data();
        }
        return ClipLoad(SceneOf(self), found, static_cast<int32_t>(reinterpret_cast<intptr_t>(option)), clip);
    });
}

// --- Start and stop --------------------------------------------------------------------------

IZtSceneServiceTable s_service3;
IZtSceneService2Table s_service2;
IZtScriptQueryTable s_query;
IZtSceneTable s_scene;
IZtStringTagTable s_sceneTags;
IZtStringTagTable s_itemTags;
IZtItemTable s_item;
IZtSceneGraphTable s_graph;
IZtItemGraphTable s_itemGraph;
IZtChannelGraphTable s_chanGraph;
IZtScene1Table s_scene1;

void FillTables()
{
    s_service3 = {nullptr,
                  nullptr,
                  nullptr,
                  S_ScriptQuery,
                  S_Root,
                  S_ItemTypeCount,
                  S_ItemTypeByIndex,
                  S_ItemTypeLookup,
                  S_ItemTypeName,
                  S_ItemTypeTest,
                  S_ItemTypeSuper,
                  S_ItemCommonChannels,
                  S_ItemSubTypeCount,
                  S_ItemSubTypeByIndex,
                  S_ChannelVectorSize,
                  S_ChannelVectorTextHints,
                  S_CreateScene,
                  S_DestroyScene,
                  S_SubSceneAdd,
                  S_LoadScene,
                  S_MeshInstanceSource,
                  S_MeshInstanceCount,
                  S_MeshInstanceByIndex,
                  S_ScriptQuery};
    s_service2 = {nullptr,
                  nullptr,
                  nullptr,
                  S_ScriptQuery,
                  S_Root,
                  S_ScriptQuery,
                  S_ItemTypeCount,
                  S_ItemTypeByIndex,
                  S_ItemTypeLookup,
                  S_ItemTypeName,
                  S_ItemTypeTest,
                  S_ItemTypeSuper,
                  S_ItemCommonChannels,
                  S_ItemSubTypeCount,
                  S_ItemSubTypeByIndex,
                  S_ChannelVectorSize,
                  S_ChannelVectorTextHints,
                  S_SubSceneAdd,
                  S_LoadScene,
                  S_ImportScene,
                  S_WorldTransform,
                  S_StdTransform,
                  S_StdTransformMake,
                  S_SetStdTransform,
                  S_AddTransform<8>,
                  S_AddTransform<9>,
                  S_MeshInstanceSource,
                  S_MeshInstanceCount,
                  S_MeshInstanceByIndex,
                  S_Nothing,
                  S_AddTransform<11>,
                  S_AddTransform<12>};
    s_query = {nullptr, nullptr, nullptr, Q_Select, Q_Values, Q_Type, Q_TypeName};
    s_scene = {nullptr,
               nullptr,
               nullptr,
               Sc_ItemRootType,
               Sc_Filename,
               Sc_FriendlyFilename,
               Sc_FileFormat,
               Sc_Changed,
               Sc_HasChanged,
               Sc_SubSceneParent,
               Sc_SubSceneCount,
               Sc_SubSceneByIndex,
               Sc_LoadFlags,
               Sc_GetChannels,
               Sc_ItemCount,
               Sc_ItemByIndex,
               Sc_ItemLookup,
               Sc_ItemCountByTypes,
               Sc_ItemByIndexByTypes,
               Sc_AnyItem,
               Sc_ItemLocalize,
               Sc_ItemAdd,
               Sc_ItemDuplicate,
               Sc_ItemAddReference,
               Sc_GraphLookup,
               Sc_GraphCount,
               Sc_GraphByIndex,
               Sc_ItemRemove,
               Sc_Import,
               Sc_EvalModInvalidate,
               Sc_EvalModReset};
    s_sceneTags = {nullptr,
                   nullptr,
                   nullptr,
                   SceneTags::GetTag,
                   SceneTags::SetTag,
                   SceneTags::Count,
                   SceneTags::TagByIndex};
    s_itemTags = {
        nullptr, nullptr, nullptr, ItemTags::GetTag, ItemTags::SetTag, ItemTags::Count, ItemTags::TagByIndex};
    s_item = {nullptr,
              nullptr,
              nullptr,
              It_Type,
              It_TestType,
              It_TestTypes,
              It_Ident,
              It_SetIdent,
              It_Name,
              It_SetName,
              It_UniqueName,
              It_UniqueIndex,
              It_SetUniqueIndex,
              It_Parent,
              It_SetParent,
              It_SubCount,
              It_SubByIndex,
              It_Root,
              It_Context,
              It_Reference,
              It_IsReferenced,
              It_Source,
              It_SetSource,
              It_ChannelCount,
              It_ChannelLookup,
              It_ChannelName,
              It_ChannelType,
              It_ChannelVectorMode,
              It_ChannelStorageType,
              It_ChannelEvalType,
              It_ChannelGradient,
              It_ChannelIntHint,
              It_ChannelPackage,
              It_PackageAdd,
              It_PackageTest,
              It_PackageStartIndex,
              It_PackageRemove,
              It_Reserved};
    s_graph = {nullptr,       nullptr,     nullptr,    G_Name,       G_Context,   G_RootCount,
               G_RootByIndex, G_RootFirst, G_RootNext, G_RootSetPos, G_RootRemove};
    s_itemGraph = {nullptr,       nullptr,     nullptr,       IG_AddLink,  IG_SetLink,
                   IG_DeleteLink, IG_FwdCount, IG_FwdByIndex, IG_RevCount, IG_RevByIndex};
    s_chanGraph = {nullptr,       nullptr,     nullptr,       CG_AddLink,  CG_SetLink,
                   CG_DeleteLink, CG_FwdCount, CG_FwdByIndex, CG_RevCount, CG_RevByIndex};
}

const ZtGUID* Named(const char* name, const char* text)
{
    const ZtGUID* guid = name ? GUIDSetAlias(name, text) : GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

// The one-word records of the script query objects.
void QueryRefs(void* data, int flag)
{
    if (!flag)
        FreeHeap(data, sizeof(uintptr_t));
}

void Start()
{
    ZtModuleRequire(CinemaStartup, [] { CinemaShutdown(); });
    FillTables();
    const ZtGUID* service3 = Named(nullptr, ZT_GUID_SCENESERVICE);
    const ZtGUID* service2 = Named(nullptr, ZT_GUID_SCENESERVICE2);
    const ZtGUID* query = Named(nullptr, ZT_GUID_SCRIPTQUERY);
    const ZtGUID* scene = Named("scene2", ZT_GUID_SCENE);
    const ZtGUID* tags = Named(nullptr, ZT_GUID_STRINGTAG);
    const ZtGUID* item = Named("item", ZT_GUID_ITEM);
    const ZtGUID* itemGraph = Named("itemgraph", ZT_GUID_ITEMGRAPH);
    const ZtGUID* sceneGraph = Named("scenegraph", ZT_GUID_SCENEGRAPH);
    const ZtGUID* chanGraph = Named("channelgraph", ZT_GUID_CHANNELGRAPH);
    Named("scene1", ZT_GUID_SCENE1);
    GUIDSetClass("scene2", "scene2");
    GUIDSetClass("scene1", "scene2");
    if (XCOMSetPacket("sceneservice3.sq", 0, nullptr, nullptr))
        return; // an earlier life of this module defined everything below
    XCOMAddInterface("global", service3, &s_service3);
    XCOMAddInterface("global", service2, &s_service2);
    XCOMDefineObject("sceneservice3.sq", QueryRefs);
    XCOMAddInterface("sceneservice3.sq", query, &s_query);
    XCOMDefineObject("sceneservice2.sq", QueryRefs);
    XCOMAddInterface("sceneservice2.sq", query, &s_query);
    XCOMAddInterface("scene", scene, &s_scene);
    XCOMAddInterface("scene", tags, &s_sceneTags);
    XCOMAddInterface("item", item, &s_item);
    XCOMAddInterface("item", tags, &s_itemTags);
    XCOMDefineObject(kItemGraphType, nullptr);
    XCOMAddInterface(kItemGraphType, itemGraph, &s_itemGraph);
    XCOMAddInterface(kItemGraphType, sceneGraph, &s_graph);
    XCOMDefineObject(kChanGraphType, nullptr);
    XCOMAddInterface(kChanGraphType, sceneGraph, &s_graph);
    XCOMAddInterface(kChanGraphType, chanGraph, &s_chanGraph);
}

} // namespace

void* CinemaSceneIfcTable(void)
{
    s_scene1 = {
        nullptr,       nullptr,      nullptr,        O_ItemLookup,          O_ItemCount, O_ItemByIndex,
        O_ItemLookup2, O_ItemCreate, O_ClientObject, O_SetClientObject,     O_GetTag,    O_SetTag,
        O_SetupAction, O_EditAction, O_SceneAction,  O_AttachSetupListener, O_LoadImage};
    return &s_scene1;
}

extern "C" {

int IZtItemStartup(void)
{
    return ZtModuleStart(s_module, Start);
}

void IZtItemShutdown(void)
{
    ZtModuleStop(s_module, [] { CinemaShutdown(); });
}

void IZtItemSetMeshInstFuncs(const CineMeshInstFuncs* funcs)
{
    s_meshInst = funcs;
}

void IZtItemSetImageLoadHook(CineImageLoadFn load)
{
    s_imageLoad = load;
}

} // extern "C"
