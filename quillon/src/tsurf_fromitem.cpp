// tsurf_fromitem.cpp -- "triSurf" items made from other items: the
// package's event function (a mesh is converted, an instance of a
// "triSurf" shares its group, any other item's surface is sampled), the
// "soup.triSurf" triangle soup that samples a surface's bins into triangle
// builders, and the vertex layout and shader that freezing a surface
// samples with (shared with the mesh item module).
//
// Sections: Layout, The soup, Sampling a surface, The event.
#include <string.h>

#include <ztscene.h>
#include <ztsurface.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/meshvmap.h>
#include <quillon/tblx.h>

#include "tsurf_fromitem_internal.h"
#include "tsurf_internal.h"

namespace {

constexpr const char* kSoupObject = "soup.triSurf";
constexpr uint32_t kTXUV = 0x54585556u;
constexpr uint32_t kNORM = 0x4e4f524du;
constexpr uint32_t kSurfaceSegment = 3;
constexpr int32_t kSetup = 0;
constexpr int32_t kEdit = 9;
constexpr uint32_t kCopiedTags[] = {0x4d415452u /* MATR */, 0x50415254u /* PART */, 0x5049434bu /* PICK */,
                                    0x534d4750u /* SMGP */};

const TriSurfMeshItemFuncs* s_meshItems;

template <class Table>
const Table* TableOf(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

void ReleaseArm(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

// --- Layout -------------------------------------------------------------------------------

void AddFeature(void* vertex, uint32_t type, const char* name)
{
    uint32_t index = 0;
    CkptMethod(TableOf<IZtTableauVertexTable>(vertex)->AddFeature(vertex, type, name, &index));
}

// True when the element lists a feature of the type with that name.
bool Lists(void* element, uint32_t type, const char* name)
{
    const auto* t = TableOf<IZtTableauSurfaceTable>(element);
    const uint32_t count = t->CountFeatures(element, type);
    for (uint32_t i = 0; i < count; ++i) {
        const char* other = nullptr;
        if (t->FeatureName(element, type, i, &other) == ZTe_OK && other && strcmp(other, name) == 0)
            return true;
    }
    return false;
}

const char* Tag(void* tags, uint32_t type)
{
    const char* text = nullptr;
    if (!tags || TableOf<IZtStringTagTable>(tags)->Get(tags, type, &text) != ZTe_OK)
        return nullptr;
    return text;
}

// --- The soup -----------------------------------------------------------------------------

// A vector the builder is fed from the sampled vertex.
struct Feed
{
    uint32_t offset;
    int32_t slot;
};

struct SoupContext
{
    TriGen* gen = nullptr;
    std::vector<Feed> feeds;
    std::vector<int32_t> received; // builder vertex per vertex received
    size_t segmentStart = 0;
    int32_t triangles = 0;
};

SoupContext* ContextOf(void* self)
{
    return static_cast<SoupContext*>(XObjectPtr(self));
}

ZTresult S_BoxVisible(void*, const float*) noexcept
{
    return 1;
}

ZTresult S_BeginSegment(void* self, uint32_t, uint32_t kind) noexcept
{
    SoupContext* c = ContextOf(self);
    c->segmentStart = c->received.size();
    return kind == kSurfaceSegment ? ZTe_OK : ZTe_FALSE;
}

ZTresult S_EmitVertex(void* self, const float* vertex, uint32_t* index) noexcept
{
    return CkptBoundary([&] {
        SoupContext* c = ContextOf(self);
        for (const Feed& feed : c->feeds)
            TriGenSetVector(c->gen, feed.slot, vertex + feed.offset);
        const int32_t made = TriGenAddVert(c->gen, vertex);
        *index = static_cast<uint32_t>(c->received.size() - c->segmentStart);
        c->received.push_back(made);
    });
}

ZTresult S_EmitTriangle(void* self, uint32_t a, uint32_t b, uint32_t c) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        SoupContext* s = ContextOf(self);
        const size_t base = s->segmentStart, count = s->received.size();
        if (base + a >= count || base + b >= count || base + c >= count)
            return ZTe_OUTOFBOUNDS;
        TriGenAddTriangle(s->gen, s->received[base + a], s->received[base + b], s->received[base + c]);
        ++s->triangles;
        return ZTe_OK;
    });
}

ZTresult S_Connect(void*, uint32_t) noexcept
{
    return ZTe_OK;
}

IZtTriangleSoupTable s_soup = {nullptr,        nullptr,      nullptr,        S_BoxVisible,
                               S_BeginSegment, S_EmitVertex, S_EmitTriangle, S_Connect};

// --- Sampling a surface -------------------------------------------------------------------

struct BinWork
{
    TriFreezeBin bin;
    SoupContext* context = nullptr;
};

void EndBin(void* p)
{
    auto* w = static_cast<BinWork*>(p);
    if (w->context->gen)
        TriGenDestroy(w->context->gen);
    w->context->gen = nullptr;
    w->context->feeds.clear();
    TriFreezeBinClose(&w->bin);
}

void SampleBin(const IZtSurfaceTable* t, void* surface, uint32_t index, CineItem* item, void* stack, void* soup,
               SoupContext* c, TriGroup* group)
{
    BinWork w;
    w.context = c;
    CkptInnerVoid([&] {
        CkptArm1(1, EndBin, &w);
        if (!TriFreezeBinOpen(&w.bin, t, surface, index))
            return;
        c->gen = TriGenCreate();
        c->feeds.push_back({6, TriGenAddVector(c->gen, kNORM, "normals")});
        TriFreezeLayoutMake(&w.bin.layout, w.bin.element, stack, item);
        for (const TriFreezeUV& uv : w.bin.layout.uvs)
            c->feeds.push_back({uv.offset, TriGenAddVector(c->gen, kTXUV, uv.name.c_str())});
        c->received.clear();
        c->segmentStart = 0;
        c->triangles = 0;
        TriFreezeBinSample(&w.bin, soup);
        if (c->triangles == 0)
            return;
        TriSurf* made = TriGroupAddSurf(group);
        for (uint32_t type : kCopiedTags)
            if (const char* text = Tag(w.bin.tags, type))
                TriSurfSetTag(made, type, text);
        TriGenMakeSurf(c->gen, made);
    });
}

void FreeContext(void* data)
{
    auto* c = static_cast<SoupContext*>(data);
    if (c->gen)
        TriGenDestroy(c->gen);
    delete c;
}

void FreeContextArm(void* data)
{
    FreeContext(data);
}

void StackFreeArm(void* stack)
{
    TriFreezeStackFree(stack);
}

// The item's surface sampled bin by bin into surfaces of the group; the
// first failure ends the conversion and is raised.
void FromSurface(CineItem* item, void* surface, TriGroup* group)
{
    CkptInnerVoid([&] {
        const auto* t = TableOf<IZtSurfaceTable>(surface);
        void* stack = TriFreezeStackCreate();
        CkptArm1(1, StackFreeArm, stack);
        auto* c = new SoupContext();
        void* soup = CkptInner<void*>(nullptr, [&] {
            CkptArm1(0, FreeContextArm, c);
            return XObjectAllocate(kSoupObject, c, GUIDLookup(ZT_GUID_TRIANGLESOUP));
        });
        CkptArm1(1, ReleaseArm, soup); // the object frees the context
        int32_t bins = 0;
        CkptMethod(t->BinCount(surface, &bins));
        for (int32_t i = 0; i < bins; ++i)
            SampleBin(t, surface, static_cast<uint32_t>(i), item, stack, soup, c, group);
    });
}

// --- The event ------------------------------------------------------------------------------

TriGroup* WritableGroup(CineAction* setup, CineItem* item)
{
    auto* group = static_cast<TriGroup*>(CineActionWriteCustom2(setup, item, TRISURF_CHAN_SURF));
    if (!group)
        CkptRecover(ZTe_FAILED);
    return group;
}

} // namespace

// --- Layout (shared) ------------------------------------------------------------------------

void* TriFreezeStackCreate()
{
    return CkptInner<void*>(nullptr, [&] {
        ExoType* type = ExoTypeLookup(0, "evalstack");
        if (!type)
            CkptRecover(ZTe_NOTFOUND);
        auto** holder = static_cast<EvalStack**>(ExoAlloc(type));
        if (!holder)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(0, StackFreeArm, holder);
        if (*holder)
            EvalStackSetType(*holder, "shaderStack");
        return static_cast<void*>(holder);
    });
}

void TriFreezeStackFree(void* stack)
{
    if (!stack)
        return;
    if (ExoType* type = ExoTypeLookup(0, "evalstack"))
        ExoFree(type, stack);
}

void TriFreezeLayoutMake(TriFreezeLayout* layout, void* element, void* stack, CineItem* item)
{
    layout->vertex = TableauVertexAllocate();
    void* v = layout->vertex;
    for (const char* name : {"pos", "opos", "norm", "vel"})
        AddFeature(v, TABLEAU_FEATURE_VRT, name);
    const auto* e = TableOf<IZtTableauSurfaceTable>(element);
    const uint32_t maps = e->CountFeatures(element, kTXUV);
    for (uint32_t i = 0; i < maps; ++i) {
        const char* name = nullptr;
        if (e->FeatureName(element, kTXUV, i, &name) != ZTe_OK || !name)
            continue;
        AddFeature(v, kTXUV, name);
        if (Lists(element, TABLEAU_FEATURE_DPDU, name))
            AddFeature(v, TABLEAU_FEATURE_DPDU, name);
        uint32_t offset = 0;
        CkptMethod(TableOf<IZtTableauVertexTable>(v)->LookupFeature(v, kTXUV, name, &offset));
        layout->uvs.push_back({name, offset});
    }
    layout->shader = TLStackEvalTblx(*static_cast<EvalStack**>(stack), nullptr, item, 0, 0, nullptr, nullptr,
                                     nullptr, item ? CineItemContext(item) : nullptr, nullptr, nullptr);
    if (!layout->shader)
        CkptRecover(ZTe_FAILED);
    const uint8_t type[8] = {};
    LShaderAddStatic(layout->shader, 0, "shaderType", type, sizeof(type));
    CkptMethod(TableOf<IZtTableauShaderTable>(layout->shader)->DeclareFeatures(layout->shader, element, v));
    layout->size = TableOf<IZtTableauVertexTable>(v)->Size(v);
}

void TriFreezeLayoutFree(TriFreezeLayout* layout)
{
    ReleaseArm(layout->shader);
    ReleaseArm(layout->vertex);
    layout->shader = nullptr;
    layout->vertex = nullptr;
    layout->uvs.clear();
    layout->size = 0;
}

bool TriFreezeBinOpen(TriFreezeBin* b, const IZtSurfaceTable* surfaceTable, void* surface, uint32_t index)
{
    CkptMethod(surfaceTable->BinByIndex(surface, index, &b->bin));
    b->element = XObjectQuery(b->bin, GUIDLookup(ZT_GUID_TABLEAUSURFACE));
    if (!b->element)
        return false;
    b->tags = XObjectQuery(b->bin, GUIDLookup(ZT_GUID_STRINGTAG));
    return true;
}

void TriFreezeBinSample(TriFreezeBin* b, void* soup)
{
    const auto* e = TableOf<IZtTableauSurfaceTable>(b->element);
    CkptMethod(e->SetVertexLayout(b->element, b->layout.vertex));
    float box[6] = {};
    CkptMethod(e->SurfaceBounds(b->element, box));
    CkptMethod(e->SampleElement(b->element, box, -1.0f, soup));
}

void TriFreezeBinClose(TriFreezeBin* b)
{
    TriFreezeLayoutFree(&b->layout);
    for (void** ifc : {&b->tags, &b->element, &b->bin}) {
        ReleaseArm(*ifc);
        *ifc = nullptr;
    }
}

void TriSurfDefineFromItem(void)
{
    if (!XCOMSetPacket(kSoupObject, 0, nullptr, FreeContext)) {
        XCOMDefineObject(kSoupObject, nullptr);
        XCOMSetPacket(kSoupObject, 0, nullptr, FreeContext);
        XCOMAddInterface(kSoupObject, GUIDLookup(ZT_GUID_TRIANGLESOUP), &s_soup);
    }
}

// An item made from another: a mesh (or an instance of one) is converted,
// an instance of a "triSurf" shares its group, any other item's surface is
// sampled.
void TriSurfItemEvent(CineItem* item, void*, int32_t event, void* from)
{
    auto* source = static_cast<CineItem*>(from);
    if (event != CINEPKG_ADDED || !source)
        return;
    const TriSurfMeshItemFuncs* funcs = s_meshItems;
    if (funcs && funcs->newborn)
        funcs->newborn(item, source);
    CineAction* setup = CineActionGetDefault(CineItemContext(item), kSetup);
    if (!setup)
        return;
    if (CineItem* shown = funcs && funcs->instanceSource ? funcs->instanceSource(source) : nullptr) {
        if (CineItemTestType(shown, TriGroupItemType())) {
            CineAction* from = CineActionGetDefault(CineItemContext(shown), kSetup);
            if (from)
                CineActionCopyChannel(setup, from, item, shown, "surf", 1);
            return;
        }
        source = shown;
    }
    if (Mesh* mesh = funcs && funcs->mesh ? funcs->mesh(source, setup) : nullptr) {
        if (!TriGroupFromMesh(WritableGroup(setup, item), mesh))
            CkptRecover(CkptLatchCode());
        return;
    }
    CineAction* edit = CineActionGetDefault(CineItemContext(source), kEdit);
    void* surface = edit ? CineItemGetActionSurface(source, edit, 0) : nullptr;
    if (!surface)
        return;
    CkptInnerVoid([&] {
        CkptArm1(1, ReleaseArm, surface);
        FromSurface(source, surface, WritableGroup(setup, item));
    });
}


extern "C" void TriSurfSetMeshItemFuncs(const TriSurfMeshItemFuncs* funcs)
{
    s_meshItems = funcs;
}
