// poly_type.cpp -- the polygon type registry: registration of the built-in
// types with their container groups and metadata kinds, lookups by code and
// name, the visible-type list of a mesh and the per-root levels record.
//
// Sections: registry state; the visible-type list; start and stop; lookups.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/xcon.h>
#include <sollum/xtra.h>

#include "mesh_internal.h"
#include "poly_internal.h"

namespace {

// --- Registry state ---------------------------------------------------------------------

constexpr uint32_t kContainerCode = ZT_ID4('P', 'T', 'Y', 'P');
constexpr int kUnknownTypeLine = 2167;

struct Registry
{
    ZtModuleCount module;
    ListHeader types; // registration order
    int32_t nextIndex;
    XConKind* container;
    XtraSlot* levels; // PolyTypeLevels on every mesh
    MeshMetaKind* visibleKind;
} s_registry;

bool Started()
{
    return s_registry.module.count > 0 && s_registry.types.head;
}

template <class Fn>
PolyType* FindType(Fn&& test)
{
    if (!Started())
        return nullptr;
    for (ListNode* n = s_registry.types.head; n->succ; n = n->succ)
        if (test(reinterpret_cast<PolyType*>(n)))
            return reinterpret_cast<PolyType*>(n);
    return nullptr;
}

void EnumerateTypes(void* key, XConVisitFn visit)
{
    auto* type = static_cast<PolyType*>(key);
    visit(type->group, type);
}

void RemoveGroupArm(void* group)
{
    XConRemoveGroup(static_cast<XConGroup*>(group), 0);
}

void FreeSlotArm(void* slot)
{
    XtraFree(static_cast<XtraSlot*>(slot));
}

void Register(PolyType* type)
{
    type->group = XConAddGroup(s_registry.container, type);
    CkptArm1(0, RemoveGroupArm, type->group);
    XConAddItem(type->group, type);
    type->meta = nullptr;
    if (type->metaHandlers)
        type->meta =
            MeshMetaDefine(type->name, type->metaHandlers, type->metaChangeMask, type->metaDeleteMask);
    AddTail(&s_registry.types, &type->links);
    type->index = s_registry.nextIndex++;
}

// --- The visible-type list ---------------------------------------------------------------

void* VisibleCreate(Mesh*)
{
    return StdAlloc(sizeof(OrdArray));
}

void VisibleDestroy(void* data)
{
    OrdFree(static_cast<OrdArray*>(data));
    FreeHeap(data, sizeof(OrdArray));
}

int MarkType(MeshPolygon* polygon, void*, void*)
{
    if (polygon->type)
        polygon->type->flags |= POLYTYPE_SCRATCH;
    return 0;
}

int VisibleValidate(void* data, Mesh* mesh, uint32_t)
{
    auto* list = static_cast<OrdArray*>(data);
    list->count = 0;
    for (ListNode* n = s_registry.types.head; n->succ; n = n->succ)
        reinterpret_cast<PolyType*>(n)->flags &= ~static_cast<uint32_t>(POLYTYPE_SCRATCH);
    MeshEnumeratePols(mesh, static_cast<uint32_t>(MESH_MARK_HIDE) << 16, nullptr, MarkType, nullptr, nullptr,
                      nullptr);
    for (ListNode* n = s_registry.types.head; n->succ; n = n->succ) {
        auto* type = reinterpret_cast<PolyType*>(n);
        if (type->flags & POLYTYPE_SCRATCH)
            OrdAppend(list, type);
        type->flags &= ~static_cast<uint32_t>(POLYTYPE_SCRATCH);
    }
    return 1;
}

const MeshMetaHandlers kVisibleHandlers = {VisibleCreate, VisibleDestroy, VisibleValidate, nullptr, 0};

// --- Start and stop ---------------------------------------------------------------------

void Start()
{
    ZtModuleRequire(MeshStartup, MeshShutdown);
    NewList(&s_registry.types);
    s_registry.nextIndex = 0;
    s_registry.container = XConLookup(kContainerCode);
    if (!s_registry.container)
        s_registry.container = XConCreateR(kContainerCode, EnumerateTypes, nullptr);
    int count = 0;
    PolyType** types = PolyBuiltInTypes(&count);
    for (int i = 0; i < count; ++i)
        Register(types[i]);
    s_registry.levels =
        XtraAlloc(ZT_ID4('M', 'E', 'S', 'H'), nullptr, sizeof(PolyTypeLevels), nullptr, nullptr);
    CkptArm1(0, FreeSlotArm, s_registry.levels);
    s_registry.visibleKind = MeshMetaDefine("polyTypeList", &kVisibleHandlers, 0x42, 0);
}

void Stop()
{
    XtraFree(s_registry.levels);
    s_registry.levels = nullptr;
    PolyVBufFreeScratch();
    while (ListNode* n = RemHead(&s_registry.types)) {
        auto* type = reinterpret_cast<PolyType*>(n);
        XConRemoveItem(type->group, type);
        XConRemoveGroup(type->group, 0);
        type->group = nullptr;
    }
    s_registry.types = ListHeader{};
    MeshShutdown();
}

} // namespace

extern "C" {

int PolyTypeStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_registry.module, Start);
}

int PolyTypeShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_registry.module, Stop);
    return s_registry.module.count;
}

// --- Lookups -------------------------------------------------------------------------

PolyType* PolyTypeCodeLookup(uint32_t code)
{
    if (code == POLY_PATCH)
        code = POLY_SUBDIV;
    return FindType([&](PolyType* type) { return type->code == code; });
}

PolyType* PolyTypeLookup(const char* name)
{
    const char* wanted = name && strcmp(name, "patch") == 0 ? "subdiv" : name;
    if (PolyType* type = FindType([&](PolyType* t) { return wanted && strcmp(t->name, wanted) == 0; }))
        return type;
    if (wanted != name)
        return nullptr; // "patch" without a subdivision type
    DBfail(POLY_SOURCE, kUnknownTypeLine, "Unknown Poly Type", name ? name : "");
    return nullptr;
}

} // extern "C"

PolyType* PolyTypeByIndex(int index)
{
    return FindType([&](PolyType* type) { return type->index == index; });
}

extern "C" {

uint32_t PolyTypeGetID(const PolyType* type)
{
    return type ? type->code : 0;
}

int PolyTypeList(uint32_t* out, const uint32_t* filter)
{
    int count = 0;
    FindType([&](PolyType* type) {
        bool listed = !filter;
        for (const uint32_t* f = filter; f && *f && !listed; ++f)
            listed = *f == type->code;
        if (listed) {
            if (out)
                out[count] = type->code;
            ++count;
        }
        return false;
    });
    if (out)
        out[count] = 0;
    return count;
}

OrdArray* PolyTypeVisibleList(Mesh* mesh)
{
    if (!Started())
        return nullptr;
    return static_cast<OrdArray*>(MeshMetaValidate(s_registry.visibleKind, mesh));
}

void PolyTypeValidate(Mesh* mesh)
{
    OrdArray* list = PolyTypeVisibleList(mesh);
    for (uint32_t i = 0; list && i < list->count; ++i) {
        auto* type = OrdAt<PolyType>(list, i);
        if (type->meta)
            MeshMetaValidate(type->meta, mesh);
    }
}

void PolyTypeMeshInitialize(Mesh* mesh)
{
    FindType([&](PolyType* type) {
        if (type->meshInit)
            type->meshInit(mesh);
        return false;
    });
}

PolyTypeLevels* PolyTypeGetLevels(Mesh* mesh)
{
    if (!Started())
        return nullptr;
    Mesh* root = MeshRootOf(mesh);
    if (XtraTest(s_registry.levels, root))
        return static_cast<PolyTypeLevels*>(XtraGet(s_registry.levels, root));
    return CkptInner<PolyTypeLevels*>(nullptr, [&] {
        auto* levels = static_cast<PolyTypeLevels*>(XtraGet(s_registry.levels, root));
        for (int setting = 0; setting < 2; ++setting) {
            levels->patchLevel[setting] = PolyDefaultPatchLevel(setting);
            levels->subdivLevel[setting] = PolyDefaultSubdivLevel(setting);
            levels->spatchLevel[setting] = PolyDefaultSpatchLevel(setting);
            levels->curveAngle[setting] = PolyDefaultCurveAngle(setting);
            levels->bezierAngle[setting] = PolyDefaultBezierAngle(setting);
        }
        levels->linearUV = 0;
        levels->boundRule = 1;
        levels->currentLevel = levels->subdivLevel[0];
        levels->multiReso = 0;
        levels->normalCache = 0;
        return levels;
    });
}

} // extern "C"
