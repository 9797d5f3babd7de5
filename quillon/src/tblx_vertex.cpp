// tblx_vertex.cpp -- vertex descriptions ("tableau.vertex"), the vertex
// description of a surface element, triangle soups ("triangle.soup") over a
// caller's callbacks, and the sampling of surface elements into them.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

#include "tblx_internal.h"

namespace {

constexpr const char* kVertexObject = "tableau.vertex";
constexpr const char* kSoupObject = "triangle.soup";

typedef struct VertexFeature
{
    uint32_t type;
    char* name;
    uint32_t offset;
} VertexFeature;

typedef struct VertexDesc
{
    VertexFeature* features;
    uint32_t count;
    uint32_t capacity;
    uint32_t size; // floats
} VertexDesc;

constexpr uint32_t kWGHT = 0x57474854u;
constexpr uint32_t kMORF = 0x4d4f5246u;
constexpr uint32_t kSPOT = 0x53504f54u;
constexpr uint32_t kTXUV = 0x54585556u;
constexpr uint32_t kPRTI = 0x70727469u;

int SameName(const char* a, const char* b)
{
    return strcmp(a ? a : "", b ? b : "") == 0;
}

// Floats of a feature, 0 for a type outside the table.
uint32_t FeatureSize(uint32_t type, const char* name)
{
    switch (type) {
    case TABLEAU_FEATURE_VRT:
        return (SameName(name, "rad") || SameName(name, "plen")) ? 1 : 3;
    case kWGHT:
        return 1;
    case kMORF:
    case kSPOT:
    case kTXUV:
        return 2;
    case TABLEAU_FEATURE_DPDU:
        return 6;
    case kPRTI:
        return SameName(name, "xfrm") ? 9 : SameName(name, "pos") ? 3 : 1;
    default:
        return 0;
    }
}

void VertexDescFree(void* data)
{
    auto* desc = static_cast<VertexDesc*>(data);
    for (uint32_t i = 0; i < desc->count; ++i)
        StringFree(desc->features[i].name);
    if (desc->features)
        FreeHeap(desc->features, desc->capacity * sizeof(VertexFeature));
}

VertexDesc* DescOf(void* self)
{
    return static_cast<VertexDesc*>(XObjectPtr(self));
}

int Find(const VertexDesc* desc, uint32_t type, const char* name)
{
    for (uint32_t i = 0; i < desc->count; ++i)
        if (desc->features[i].type == type && SameName(desc->features[i].name, name))
            return static_cast<int>(i);
    return -1;
}

ZTresult Vtx_Add(void* self, uint32_t type, const char* name, uint32_t* index) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        VertexDesc* desc = DescOf(self);
        if (Find(desc, type, name) >= 0)
            return ZTe_OK;
        const uint32_t size = FeatureSize(type, name);
        if (!size)
            return ZTe_NOTFOUND;
        if (desc->count == desc->capacity) {
            const uint32_t capacity = desc->capacity ? 2 * desc->capacity : 8;
            auto* grown = static_cast<VertexFeature*>(StdAlloc(capacity * sizeof(VertexFeature)));
            if (desc->features) {
                memcpy(grown, desc->features, desc->count * sizeof(VertexFeature));
                FreeHeap(desc->features, desc->capacity * sizeof(VertexFeature));
            }
            desc->features = grown;
            desc->capacity = capacity;
        }
        VertexFeature& f = desc->features[desc->count];
        f.name = StringCopy(name ? name : "");
        f.type = type;
        f.offset = desc->size;
        desc->size += size;
        if (index)
            *index = desc->count;
        ++desc->count;
        return ZTe_OK;
    });
}

ZTresult Vtx_Lookup(void* self, uint32_t type, const char* name, uint32_t* offset) noexcept
{
    const VertexDesc* desc = DescOf(self);
    const int i = Find(desc, type, name);
    if (i < 0)
        return ZTe_NOTFOUND;
    if (offset)
        *offset = desc->features[i].offset;
    return ZTe_OK;
}

uint32_t Vtx_Size(void* self) noexcept
{
    return DescOf(self)->size;
}

uint32_t Vtx_Count(void* self) noexcept
{
    return DescOf(self)->count;
}

ZTresult Vtx_ByIndex(void* self, uint32_t index, uint32_t* type, const char** name, uint32_t* offset) noexcept
{
    const VertexDesc* desc = DescOf(self);
    if (index >= desc->count)
        return ZTe_OUTOFBOUNDS;
    if (type)
        *type = desc->features[index].type;
    if (name)
        *name = desc->features[index].name;
    if (offset)
        *offset = desc->features[index].offset;
    return ZTe_OK;
}

IZtTableauVertexTable s_vertexTable = {nullptr,   nullptr,  nullptr,  Vtx_Add,    Vtx_Lookup,
                                       Vtx_Size, Vtx_Count, Vtx_ByIndex};

// --- "triangle.soup" ------------------------------------------------------------------

typedef struct SoupRecord
{
    const TriangleSoupOps* ops;
    void* data;
    void* object; // the "triangle.soup" object over this record
    float box[6];
    float scale;
    int32_t ownBound;   // 1: the box is the element's own bound
    int32_t skipFilter; // 1: the element filter is not asked
    uint32_t counter;
} SoupRecord;

SoupRecord* SoupOf(void* self)
{
    return static_cast<SoupRecord*>(XObjectPtr(self));
}

ZTresult Soup_Box(void* self, const float* box) noexcept
{
    SoupRecord* soup = SoupOf(self);
    return soup->ops->boxTest ? soup->ops->boxTest(soup->data, box) : 1;
}

ZTresult Soup_Segment(void* self, uint32_t segment, uint32_t kind) noexcept
{
    return CkptBoundary([&] {
        SoupRecord* soup = SoupOf(self);
        soup->counter = 0;
        return soup->ops->segment(soup->data, segment, kind) ? ZTe_OK : ZTe_FALSE;
    });
}

ZTresult Soup_Vertex(void* self, const float* vector, uint32_t* index) noexcept
{
    return CkptBoundary([&] {
        SoupRecord* soup = SoupOf(self);
        soup->ops->vertex(soup->data, vector);
        if (index)
            *index = soup->counter;
        ++soup->counter;
    });
}

ZTresult Soup_Triangle(void* self, uint32_t a, uint32_t b, uint32_t c) noexcept
{
    return CkptBoundary([&] {
        SoupRecord* soup = SoupOf(self);
        soup->ops->triangle(soup->data, a, b, c);
    });
}

ZTresult Soup_Connect(void* self, uint32_t mode) noexcept
{
    return CkptBoundary([&] {
        SoupRecord* soup = SoupOf(self);
        if (soup->ops->connect)
            soup->ops->connect(soup->data, mode);
    });
}

IZtTriangleSoupTable s_soupTable = {nullptr,      nullptr,     nullptr,       Soup_Box,
                                    Soup_Segment, Soup_Vertex, Soup_Triangle, Soup_Connect};

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

IZtTableauSurface* SurfaceOf(TableauElt* elt)
{
    return static_cast<IZtTableauSurface*>(elt->kindIfc);
}

IZtTableauVertex* VertexOf(TableauElt* elt)
{
    return static_cast<IZtTableauVertex*>(elt->vertex);
}

void Declare(void* shader, TableauElt* elt, void* vertex)
{
    if (!shader)
        return;
    auto* ifc = static_cast<IZtTableauShader*>(shader);
    CkptMethod(ifc->table->DeclareFeatures(ifc, elt->kindIfc, vertex));
}

void AddFeature(IZtTableauVertex* v, uint32_t type, const char* name)
{
    CkptMethod(v->table->AddFeature(v, type, name, nullptr));
}

// The surface's 'TXUV' feature named like the bake map: its 'TXUV' and
// 'dpdu' features are added and the element is marked.
void AddBakeFeatures(TableauElt* elt, IZtTableauSurface* surface, IZtTableauVertex* v)
{
    const char* bake = elt->tableau->bakeUV;
    elt->bakeOK = 0;
    if (!bake)
        return;
    const uint32_t count = surface->table->CountFeatures(surface, kTXUV);
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (ZT_FAILED(surface->table->FeatureName(surface, kTXUV, i, &name)) || !SameName(name, bake))
            continue;
        AddFeature(v, kTXUV, name);
        AddFeature(v, TABLEAU_FEATURE_DPDU, name);
        elt->bakeOK = 1;
        return;
    }
}

int VrtOffset(TableauElt* elt, const char* name)
{
    uint32_t offset = 0;
    IZtTableauVertex* v = VertexOf(elt);
    if (!v || ZT_FAILED(v->table->LookupFeature(v, TABLEAU_FEATURE_VRT, name, &offset)))
        return -1;
    return static_cast<int>(offset);
}

// Nonzero when the shader's vector type holds "sample.xfrm".
int HoldsTransforms(void* shader)
{
    if (!shader)
        return 0;
    const int index = VPacketOffset("sample", "sample.xfrm");
    if (index < 0)
        return 0;
    auto* type = static_cast<IZtVectorType*>(XObjectQuery(shader, TblxVectorTypeGuid()));
    if (!type)
        return 0;
    const int flags = type->table->Test(type, index);
    XObjectRelease(type);
    return flags != 0;
}

int NeedsGradients(TableauElt* elt)
{
    if (elt->bakeOK || HoldsTransforms(elt->shader))
        return 1;
    for (uint32_t i = 0; i < elt->instances.count; ++i)
        if (HoldsTransforms(static_cast<TableauInst*>(elt->instances.items[i])->shader))
            return 1;
    return 0;
}

// Samples one element into a soup record that is ready but for its box.
void SampleInto(TableauElt* elt, SoupRecord* soup, const float* box)
{
    if (!soup->skipFilter && !soup->ops->elementFilter(soup->data, elt))
        return;
    IZtTableauSurface* surface = SurfaceOf(elt);
    if (box) {
        memcpy(soup->box, box, sizeof(soup->box));
    } else {
        const ZTresult code = surface->table->SurfaceBounds(surface, soup->box);
        if (code == ZT_TABLEAU_UNBOUNDED) {
            for (int i = 0; i < 3; ++i) {
                soup->box[i] = -1e10f;
                soup->box[i + 3] = 1e10f;
            }
        } else if (ZT_FAILED(code)) {
            return;
        }
    }
    TableauEltVertex(elt);
    CkptMethod(surface->table->SampleElement(surface, soup->box, soup->scale, soup->object));
}

struct AllSurfaces
{
    SoupRecord* soup;
    const float* box;
};

void SampleVisited(void* data, TableauElt* elt)
{
    auto* all = static_cast<AllSurfaces*>(data);
    SampleInto(elt, all->soup, all->box);
}

} // namespace

void TblxDefineVertexTypes(void)
{
    if (!XCOMSetPacket(kVertexObject, sizeof(VertexDesc), nullptr, VertexDescFree)) {
        XCOMDefineObject(kVertexObject, nullptr);
        XCOMSetPacket(kVertexObject, sizeof(VertexDesc), nullptr, VertexDescFree);
        XCOMAddInterface(kVertexObject, GUIDLookup(ZT_GUID_TABLEAUVERTEX), &s_vertexTable);
    }
    if (!XCOMSetPacket(kSoupObject, 0, nullptr, nullptr)) {
        XCOMDefineObject(kSoupObject, nullptr);
        XCOMAddInterface(kSoupObject, GUIDLookup(ZT_GUID_TRIANGLESOUP), &s_soupTable);
    }
}

extern "C" {

void* TableauVertexAllocate(void)
{
    VertexDesc empty{};
    return XObjectAllocate(kVertexObject, &empty, nullptr);
}

void* TableauEltVertex(TableauElt* elt)
{
    if (elt->vertex || elt->kind != TABLEAU_SURFACE)
        return elt->vertex;
    return CkptInner<void*>(nullptr, [&] {
        void* vertex = TableauVertexAllocate();
        CkptArm1(0, Release, vertex);
        auto* v = static_cast<IZtTableauVertex*>(vertex);
        static const char* const kStandard[4] = {"pos", "opos", "norm", "vel"};
        for (const char* name : kStandard)
            AddFeature(v, TABLEAU_FEATURE_VRT, name);
        IZtTableauSurface* surface = SurfaceOf(elt);
        const uint32_t count = surface->table->CountFeatures(surface, TABLEAU_FEATURE_VRT);
        for (uint32_t i = 4; i < count; ++i) {
            const char* name = nullptr;
            if (ZT_FAILED(surface->table->FeatureName(surface, TABLEAU_FEATURE_VRT, i, &name)))
                continue;
            if (SameName(name, "rad") || SameName(name, "plen"))
                AddFeature(v, TABLEAU_FEATURE_VRT, name);
        }
        AddBakeFeatures(elt, surface, v);
        Declare(elt->shader, elt, vertex);
        for (uint32_t i = 0; i < elt->instances.count; ++i)
            Declare(static_cast<TableauInst*>(elt->instances.items[i])->shader, elt, vertex);
        CkptMethod(surface->table->SetVertexLayout(surface, vertex));
        elt->vertex = vertex;
        return vertex;
    });
}

int TableauEltRadiusOffset(TableauElt* elt)
{
    return VrtOffset(elt, "rad");
}

int TableauEltParamLengthOffset(TableauElt* elt)
{
    return VrtOffset(elt, "plen");
}

const int32_t* TableauEltUVGradient(TableauElt* elt, int* count)
{
    if (!elt->uvGradientDone) {
        CkptInnerVoid([&] {
            IZtTableauVertex* v = VertexOf(elt);
            uint32_t n = 0;
            if (v && NeedsGradients(elt)) {
                const uint32_t features = v->table->Count(v);
                for (uint32_t i = 0; i < features; ++i) {
                    uint32_t type = 0;
                    if (v->table->ByIndex(v, i, &type, nullptr, nullptr) == ZTe_OK && type == kTXUV)
                        ++n;
                }
                if (n) {
                    auto* offsets = static_cast<int32_t*>(StdAlloc(n * sizeof(int32_t)));
                    uint32_t at = 0;
                    for (uint32_t i = 0; i < features; ++i) {
                        uint32_t type = 0, offset = 0;
                        if (v->table->ByIndex(v, i, &type, nullptr, &offset) == ZTe_OK && type == kTXUV)
                            offsets[at++] = static_cast<int32_t>(offset) - 12;
                    }
                    elt->uvGradient = offsets;
                }
            }
            elt->uvGradientCount = static_cast<int32_t>(n);
            elt->uvGradientDone = 1;
        });
    }
    if (count)
        *count = elt->uvGradientCount;
    return elt->uvGradient;
}

void TableauSampleSurface(TableauElt* elt, const float* box, float scale, const TriangleSoupOps* ops, void* data)
{
    if (elt->kind != TABLEAU_SURFACE)
        return;
    SoupRecord soup{ops, data, nullptr, {}, scale, box ? 0 : 1, 1, 0};
    CkptInnerVoid([&] {
        soup.object = XObjectAllocate(kSoupObject, &soup, nullptr);
        CkptArm1(1, Release, soup.object);
        SampleInto(elt, &soup, box);
    });
}

void TableauAllSurfaces(Tableau* tableau, const float* box, const TriangleSoupOps* ops, void* data)
{
    SoupRecord soup{ops, data, nullptr, {}, 1.0f, box ? 0 : 1, ops->elementFilter ? 0 : 1, 0};
    CkptInnerVoid([&] {
        soup.object = XObjectAllocate(kSoupObject, &soup, nullptr);
        CkptArm1(1, Release, soup.object);
        AllSurfaces all{&soup, box};
        if (!box) {
            TableauScanBox(tableau, TABLEAU_SURFACE, nullptr, SampleVisited, &all);
            return;
        }
        BBox scan;
        for (int i = 0; i < 3; ++i) {
            scan.min[i] = box[i];
            scan.max[i] = box[i + 3];
        }
        BBoxSetExtent(&scan);
        TableauScanBox(tableau, TABLEAU_SURFACE, &scan, SampleVisited, &all);
    });
}

} // extern "C"
