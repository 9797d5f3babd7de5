// psys_surfgen.cpp -- the surface generator ("surfGen"): a texture layer
// that scatters evenly spaced points over the surfaces of its scene into a
// point mesh held in its "mesh" channel, which replicators read as a
// particle source (each point oriented along its normal, scaled by the
// normal's length).
//
// The "$surfGen" modifier declares the channels and the surfaces' inputs
// and puts a mesh-stack filter on the "mesh" output; the points are made
// only when that mesh is asked for. Until the shader tree exists every
// layer applies to every bin and shaders neither modulate density and scale
// nor displace, so the points depend on spacing, minimum distance, seed and
// maximum count alone.
//
// Sections: Packet and type, Modifier, Generation, Registration.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <vector>

#include <ztparticle.h>
#include <ztscene.h>
#include <ztsurface.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/log.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathsample.h>
#include <sollum/mathvec.h>
#include <sollum/pointcloud.h>
#include <sollum/port.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/evalmod.h>
#include <quillon/imesh.h>
#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/mbin.h>
#include <quillon/mesh.h>
#include <quillon/meshstack.h>
#include <quillon/meshvmap.h>
#include <quillon/psys.h>
#include <quillon/svec.h>
#include <quillon/tblx.h>
#include <quillon/xfrm.h>

#include "psys_internal.h"

namespace {

constexpr const char* kModifier = "$surfGen";
constexpr const char* kSoupObject = "surfGen.trisoup";
constexpr const char* kItemObject = "surfGen.pItem";

struct SurfGenState
{
    void* vectorType = nullptr; // "sample" with "particleSample"
    LogSubSystem* log = nullptr;
    int32_t type = 0;
    int listenerKey = 0;
    bool listening = false;
};

SurfGenState s_gen;

// --- Packet and type ---

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

int InitParticleSample(void* packet)
{
    auto* p = static_cast<PSysParticleSample*>(packet);
    memset(p, 0, sizeof(*p));
    p->density = 1.0f;
    p->scale = 1.0f;
    return 1;
}

const VPacketHandlers kParticleSample = {InitParticleSample, nullptr, nullptr, nullptr, {}, nullptr, nullptr};

// The "mesh" channel's value: a new, empty mesh evaluation stack.
void* MeshStackValue(CineItem*, int32_t, CineEval*)
{
    return IMeshNewStackValue(nullptr);
}

void AddChannels()
{
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "mesh", 0, 0.0, "evalstack"},
        {CINECHAN_STORAGE, "mesh", 0, 0.0, nullptr},
        {CINECHAN_EVAL, nullptr, 0, 0.0, reinterpret_cast<const void*>(MeshStackValue)},
        {CINECHAN_BEGIN, "spacing", 0, 0.0, "distance"},
        {CINECHAN_DEFAULT, nullptr, 0, 0.1, nullptr},
        {CINECHAN_BEGIN, "density", 0, 0.0, "percent"},
        {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
        {CINECHAN_BEGIN, "scale", 0, 0.0, "percent"},
        {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
        {CINECHAN_BEGIN, "maxCount", 0, 0.0, "integer"},
        {CINECHAN_INTEGER, nullptr, 10000, 0.0, nullptr},
        {CINECHAN_BEGIN, "minDist", 0, 0.0, "distance"},
        {CINECHAN_BEGIN, "seed", 0, 0.0, "integer"},
        {CINECHAN_INTEGER, nullptr, 151, 0.0, nullptr},
        {CINECHAN_BEGIN, "useBase", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
    };
    if (!CinePackageAddChannelTags(nullptr, tags, static_cast<int>(sizeof(tags) / sizeof(tags[0]))))
        CkptRecover(ZTe_FAILED);
}

// Layer function block entry 2: the layer applies.
int LayerApplies(CineItem*)
{
    return 1;
}

// Entry 3: the channels a layer evaluation reads (the layer type's
// link-channels function: wrapper, evaluation, item).
ZTresult LayerChannels(void*, void* evaluation, CineItem* item)
{
    for (const char* name : {"enable", "opacity", "invert", "blend", "effect", "spacing", "density", "scale"})
        CineEval2AddChannelName(evaluation, item, name, CINEMOD_READ);
    return ZTe_OK;
}

TextureLayerFuncs s_layerFuncs = {{nullptr, nullptr, reinterpret_cast<void*>(LayerApplies),
                                   reinterpret_cast<void*>(LayerChannels), nullptr, nullptr, nullptr, nullptr}};

// --- Modifier ---

struct Generation;

struct SurfaceEntry
{
    CineItem* item;
    int32_t hVisible; // the world matrix follows at hVisible + 1
    int32_t prepared;
};

struct Modifier
{
    CineItem* item;
    void* evaluation; // held
    std::vector<SurfaceEntry> entries;
    std::vector<Generation*> generations;
    std::set<CineItem*> used; // the surfaces the last evaluation used
    int32_t meshOut;
    int32_t inputs[6]; // spacing, maxCount, minDist, seed, useBase, enable
    int32_t shadeStack;
};

struct GenSurface
{
    CineItem* item;
    void* surface; // IZtSurface, held
    double matrix[9];
    double offset[3];
    double normalMatrix[9]; // the inverse transpose
};

struct Generation
{
    Modifier* owner; // null once detached
    CineItem* layer;
    std::vector<GenSurface> surfaces;
    void* shadeStack;
    double spacing;
    double pointDensity;
    double minDist;
    int32_t seed;
    int32_t maxCount;
    int32_t useBase;
    int32_t enable;
};

void ReleaseSurfaces(Generation* g)
{
    for (GenSurface& s : g->surfaces)
        Release(s.surface);
    g->surfaces.clear();
}

void FreeGeneration(void* data)
{
    auto* g = static_cast<Generation*>(data);
    if (g->owner) {
        auto& list = g->owner->generations;
        list.erase(std::remove(list.begin(), list.end(), g), list.end());
    }
    ReleaseSurfaces(g);
    delete g;
}

template <class Visit>
void ForSurfaceItems(Cinema* scene, Visit&& visit)
{
    const ZtGUID* surfaceItem = GUIDLookup(ZT_GUID_SURFACEITEM);
    const int n = CineItemCount(scene, ILOC_TYPE_LOCATOR);
    for (int i = 0; i < n; ++i) {
        CineItem* item = CineItemByIndex(scene, ILOC_TYPE_LOCATOR, i);
        if (item && CineItemSupportIfc(item, surfaceItem))
            visit(item);
    }
}

int ModTest(void*, CineItem*)
{
    return 1;
}

void* ModAllocate(void*, void* evaluation, CineItem* item)
{
    auto* m = new Modifier();
    CkptArm1(0, [](void* p) { delete static_cast<Modifier*>(p); }, m);
    m->item = item;
    Cinema* scene = CineItemContext(item);
    m->shadeStack = -1;
    const int32_t render = CineLookupType("polyRender");
    if (CineItem* renderItem = render > 0 ? CinemaAnyItem(scene, render) : nullptr)
        if (CineItemLookupChannel(renderItem, "shadeStack") >= 0)
            m->shadeStack = CineEval2AddChannelName(evaluation, renderItem, "shadeStack", CINEMOD_READ);
    m->meshOut = CineEval2AddChannelName(evaluation, item, "mesh", CINEMOD_WRITE);
    const char* names[6] = {"spacing", "maxCount", "minDist", "seed", "useBase", "enable"};
    for (int i = 0; i < 6; ++i)
        m->inputs[i] = CineEval2AddChannelName(evaluation, item, names[i], CINEMOD_READ);
    const ZtGUID* surfaceItem = GUIDLookup(ZT_GUID_SURFACEITEM);
    ForSurfaceItems(scene, [&](CineItem* surface) {
        SurfaceEntry e{surface, -1, -1};
        e.hVisible = CineEval2AddChannel(evaluation, surface, ILOC_CHAN_HVISIBLE, CINEMOD_READ);
        CineEval2AddChannel(evaluation, surface, XFRMCORE_WORLD, CINEMOD_READ);
        auto* ifc = static_cast<IZtSurfaceItem*>(CineItemInterface(surface, surfaceItem));
        if (!ifc)
            return;
        const ZTresult code = ifc->table->Prepare(ifc, evaluation, &e.prepared);
        XObjectRelease(ifc);
        CkptMethod(code);
        m->entries.push_back(e);
    });
    m->evaluation = XObjectAddRef(evaluation);
    return m;
}

// Still valid while the scene's surface items are the entries, in order.
int ModTestNode(void*, void* node, CineItem*)
{
    auto* m = static_cast<Modifier*>(node);
    size_t at = 0;
    bool same = true;
    ForSurfaceItems(CineItemContext(m->item), [&](CineItem* surface) {
        if (at >= m->entries.size() || m->entries[at].item != surface)
            same = false;
        ++at;
    });
    return same && at == m->entries.size();
}

// The change test. Among surface items only the entries matter, and a
// change of their channel 7 (the world matrix) only when the last
// generation used the surface. Changes of other items (the generator's own
// channels, the shader tree) always matter.
int ModAffected(void*, void* node, CineItem* item, int32_t channel)
{
    auto* m = static_cast<Modifier*>(node);
    if (!item || !CineItemSupportIfc(item, GUIDLookup(ZT_GUID_SURFACEITEM)))
        return 1;
    const bool known = std::any_of(m->entries.begin(), m->entries.end(),
                                   [&](const SurfaceEntry& e) { return e.item == item; });
    if (!known)
        return 0;
    return channel != XFRMCORE_WORLD || m->used.count(item) != 0;
}

void ModFree(void*, void* node)
{
    auto* m = static_cast<Modifier*>(node);
    for (Generation* g : m->generations) {
        g->owner = nullptr;
        ReleaseSurfaces(g);
    }
    Release(m->evaluation);
    delete m;
}

Mesh* Generate(void* data);

const MeshFilterOps kFilter = {FreeGeneration, nullptr, nullptr, nullptr, nullptr, nullptr, Generate, nullptr};

void ModEvaluate(void*, void* node, void* attributes)
{
    auto* m = static_cast<Modifier*>(node);
    m->used.clear();
    auto* g = new Generation();
    CkptArm1(0, FreeGeneration, g);
    g->layer = m->item;
    g->shadeStack = m->shadeStack >= 0 ? CineEval2AttrReadVal(attributes, m->shadeStack) : nullptr;
    g->spacing = CineEval2AttrGetFloat(attributes, m->inputs[0]);
    g->maxCount = CineEval2AttrGetInt(attributes, m->inputs[1]);
    const double minDist = CineEval2AttrGetFloat(attributes, m->inputs[2]);
    g->seed = CineEval2AttrGetInt(attributes, m->inputs[3]);
    g->useBase = CineEval2AttrGetInt(attributes, m->inputs[4]);
    g->enable = CineEval2AttrGetInt(attributes, m->inputs[5]);
    g->pointDensity = SpacingToDensity(g->spacing);
    g->minDist = std::min(minDist, g->spacing);
    const ZtGUID* surfaceItem = GUIDLookup(ZT_GUID_SURFACEITEM);
    for (const SurfaceEntry& e : m->entries) {
        if (CineEval2AttrGetInt(attributes, e.hVisible) & 4)
            continue; // hidden
        // A surface that cannot be had, or whose bins the layer does not
        // apply to, is left out.
        CkptFrame(
            [&] {
                auto* ifc = static_cast<IZtSurfaceItem*>(CineItemInterface(e.item, surfaceItem));
                if (!ifc)
                    CkptRecover(ZTe_NOTFOUND);
                CkptArm1(1, Release, ifc);
                void* surface = nullptr;
                CkptMethod(ifc->table->Evaluate(ifc, attributes, e.prepared, &surface));
                if (!surface)
                    CkptRecover(ZTe_NOTFOUND);
                CkptArm1(0, Release, surface);
                auto* sf = static_cast<IZtSurface*>(surface);
                int32_t bins = 0;
                CkptMethod(sf->table->BinCount(sf, &bins));
                bool applies = false;
                for (int32_t b = 0; b < bins && !applies; ++b) {
                    void* bin = nullptr;
                    if (ZT_FAILED(sf->table->BinByIndex(sf, static_cast<uint32_t>(b), &bin)) || !bin)
                        continue;
                    applies = TextureLayerTestBinItem(m->item, MeshBinLookupObj(e.item, bin), e.item) != 0;
                    XObjectRelease(bin);
                }
                if (!applies)
                    CkptRecover(ZTe_NOTFOUND);
                GenSurface s{};
                s.item = e.item;
                s.surface = surface;
                XfrmWorldTransform3Off_Attr(attributes, e.hVisible + 1, s.matrix, s.offset);
                if (!MatrixInvert(s.normalMatrix, s.matrix))
                    MatrixIdent(s.normalMatrix);
                MatrixTranspose(s.normalMatrix);
                g->surfaces.push_back(s);
                m->used.insert(e.item);
            },
            [] { CkptSuckCode(nullptr); });
    }
    auto* stack = static_cast<EvalStack*>(CineEval2AttrWriteVal(attributes, m->meshOut));
    if (!stack)
        CkptRecover(ZTe_NOTFOUND);
    EvalStackSetType(stack, "meshStack");
    if (!MeshStackAddFilter(stack, &kFilter, g, 0))
        CkptRecover(ZTe_FAILED);
    g->owner = m;
    m->generations.push_back(g);
}

const ModifierFuncs kModifierFuncs = {ModTest, ModAllocate, ModEvaluate, ModTestNode, ModFree,
                                      ModAffected, nullptr, nullptr, nullptr};

// --- Generation ---

// The offsets of the vertex layout the bins sample into.
struct Layout
{
    int pos = 0;
    int norm = 6;
    int size = 12;
};

struct Run
{
    Generation* g;
    const GenSurface* surface;
    Mesh* mesh;
    VMap* normals;
    GenVector* sample;
    int particleSample;
    int32_t random;
    int count;
    Layout layout;
    std::vector<float> vertices;
    std::vector<uint32_t> triangles;
    uint32_t base;
};

// The density shader's packet for a candidate point (no shader yet: density
// and scale 1).
PSysParticleSample* Shade(Run& r, const double* normal)
{
    auto* p = static_cast<PSysParticleSample*>(GVPacket(r.sample, r.particleSample, GV_WRITE));
    if (!p)
        CkptRecover(ZTe_OUTOFMEMORY);
    InitParticleSample(p);
    p->random = NextRandom(&r.random);
    for (int i = 0; i < 3; ++i)
        p->normal[i] = static_cast<float>(normal[i]);
    return p;
}

float Density(void* data, const float* values)
{
    Run& r = *static_cast<Run*>(data);

    const double normal[3] = {values[r.layout.norm], values[r.layout.norm + 1], values[r.layout.norm + 2]};
    return static_cast<float>(Shade(r, normal)->density * r.g->pointDensity);
}

int Point(void* data, const double* values)
{
    Run& r = *static_cast<Run*>(data);
    if (r.count >= r.g->maxCount)
        return 0;
    double normal[3] = {values[r.layout.norm], values[r.layout.norm + 1], values[r.layout.norm + 2]};
    VNormalize(normal);
    const PSysParticleSample* p = Shade(r, normal);
    const GenSurface& s = *r.surface;
    double world[3];
    MatrixMultiply(world, s.matrix, values + r.layout.pos);
    for (int i = 0; i < 3; ++i)
        world[i] += s.offset[i];
    const double shaded[3] = {p->normal[0], p->normal[1], p->normal[2]};
    double n[3];
    MatrixMultiply(n, s.normalMatrix, shaded);
    VNormalize(n);
    const float value[3] = {static_cast<float>(n[0] * p->scale), static_cast<float>(n[1] * p->scale),
                            static_cast<float>(n[2] * p->scale)};
    MeshVertex* v = MeshNewVertex(r.mesh, world);
    if (!v)
        CkptRecover(ZTe_OUTOFMEMORY);
    VMapSet(r.normals, v, value);
    ++r.count;
    return 0;
}

Run* RunOf(void* self)
{
    return *static_cast<Run**>(XObjectPtr(self));
}

ZTresult So_Box(void*, const float*) noexcept
{
    return 1;
}

ZTresult So_Segment(void* self, uint32_t, uint32_t kind) noexcept
{
    Run* r = RunOf(self);
    r->base = static_cast<uint32_t>(r->vertices.size() / static_cast<size_t>(r->layout.size));
    return kind == 3 ? ZTe_OK : ZTe_FALSE;
}

ZTresult So_Vertex(void* self, const float* v, uint32_t* index) noexcept
{
    return CkptBoundary([&] {
        Run* r = RunOf(self);
        const uint32_t at = static_cast<uint32_t>(r->vertices.size() / static_cast<size_t>(r->layout.size));
        r->vertices.insert(r->vertices.end(), v, v + r->layout.size);
        if (index)
            *index = at - r->base;
    });
}

ZTresult So_Polygon(void* self, uint32_t a, uint32_t b, uint32_t c) noexcept
{
    return CkptBoundary([&] {
        Run* r = RunOf(self);
        const uint32_t count = static_cast<uint32_t>(r->vertices.size() / static_cast<size_t>(r->layout.size));
        if (r->base + a >= count || r->base + b >= count || r->base + c >= count)
            return ZTe_OUTOFBOUNDS; // indices outside the segment's vertices
        r->triangles.insert(r->triangles.end(), {r->base + a, r->base + b, r->base + c});
        return ZTe_OK;
    });
}

ZTresult So_Connect(void*, uint32_t) noexcept
{
    return ZTe_OK;
}

IZtTriangleSoupTable s_soup = {nullptr, nullptr, nullptr, So_Box, So_Segment, So_Vertex, So_Polygon, So_Connect};

void Scatter(Run& r)
{
    SurfaceCloud* cloud = SurfaceCloudCreate(r.layout.size, r.layout.pos, static_cast<float>(r.g->spacing),
                                             r.g->spacing * 0.25, Density, Point, &r);
    if (!cloud)
        CkptRecover(ZTe_FAILED);
    CkptArm1(1, [](void* c) { SurfaceCloudDestroy(static_cast<SurfaceCloud*>(c)); }, cloud);
    NextRandom(&r.random);
    SurfaceCloudSetSeed(cloud, r.random);
    if (r.g->minDist > 0.0)
        SurfaceCloudSetCollision(cloud, r.g->minDist);
    const float* v = r.vertices.data();
    for (size_t t = 0; t + 2 < r.triangles.size() && r.count < r.g->maxCount; t += 3)
        SurfaceCloudTriangle(cloud, v + r.triangles[t] * static_cast<size_t>(r.layout.size),
                             v + r.triangles[t + 1] * static_cast<size_t>(r.layout.size),
                             v + r.triangles[t + 2] * static_cast<size_t>(r.layout.size));
}

void SampleBin(Run& r, void* bin, void* soup, void* layout)
{
    auto* element = static_cast<IZtTableauSurface*>(XObjectQuery(bin, g_psysGuids.tableauSurface));
    if (!element)
        return;
    CkptArm1(1, Release, element);
    MeshBin* meshBin = MeshBinLookupObj(r.surface->item, bin);
    if (!TextureLayerTestBinItem(r.g->layer, meshBin, r.surface->item))
        return;
    // The bin's layered shader (no sub-shaders without the shader tree).
    void* shader = TLStackEvalTblx(r.g->shadeStack, meshBin, r.surface->item, 1, 0, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    CkptArm1(1, Release, shader);
    if (shader) {
        const uint8_t zero[8] = {};
        LShaderAddStatic(shader, 0, "shaderType", zero, sizeof(zero));
    }
    r.vertices.clear();
    r.triangles.clear();
    r.base = 0;
    CkptMethod(element->table->SetVertexLayout(element, layout));
    float box[6];
    const ZTresult bound = element->table->SurfaceBounds(element, box);
    if (ZT_FAILED(bound) && bound != ZT_TABLEAU_UNBOUNDED)
        CkptMethod(bound);
    CkptMethod(element->table->SampleElement(element, box, -1.0f, soup));
    Scatter(r);
}

void GenerateInto(Generation* g, Mesh* mesh)
{
    if (g->surfaces.empty())
        return;
    Run r{};
    r.g = g;
    r.mesh = mesh;
    r.random = g->seed;
    r.normals = VMapFindPublic(mesh, VMAP_NORMAL, "normals", 1);
    if (!r.normals)
        CkptRecover(ZTe_OUTOFMEMORY);
    r.particleSample = VPacketOffset("sample", PSYS_PACKET_PARTICLESAMPLE);
    r.sample = GVCreate("sample", RenderSampleVType(), 0);
    if (!r.sample || r.particleSample < 0)
        CkptRecover(ZTe_NOTFOUND);
    CkptArm1(1, [](void* v) { GVDestroy(static_cast<GenVector*>(v)); }, r.sample);
    Run* self = &r;
    void* soup = XObjectAllocate(kSoupObject, &self, g_psysGuids.triangleSoup);
    CkptArm1(1, Release, soup);
    auto* layout = static_cast<IZtTableauVertex*>(TableauVertexAllocate());
    CkptArm1(1, Release, layout);
    for (const char* name : {"pos", "opos", "norm", "vel"})
        CkptMethod(layout->table->AddFeature(layout, ZT_TABLEAU_VERTEX_FEATURE, name, nullptr));
    uint32_t offset = 0;
    CkptMethod(layout->table->LookupFeature(layout, ZT_TABLEAU_VERTEX_FEATURE, "pos", &offset));
    r.layout.pos = static_cast<int>(offset);
    CkptMethod(layout->table->LookupFeature(layout, ZT_TABLEAU_VERTEX_FEATURE, "norm", &offset));
    r.layout.norm = static_cast<int>(offset);
    r.layout.size = static_cast<int>(layout->table->Size(layout));
    for (const GenSurface& s : g->surfaces) {
        if (r.count >= g->maxCount)
            break;
        r.surface = &s;
        auto* sf = static_cast<IZtSurface*>(s.surface);
        int32_t bins = 0;
        if (ZT_FAILED(sf->table->BinCount(sf, &bins)))
            continue;
        for (int32_t b = 0; b < bins && r.count < g->maxCount; ++b) {
            void* bin = nullptr;
            if (ZT_FAILED(sf->table->BinByIndex(sf, static_cast<uint32_t>(b), &bin)) || !bin)
                continue;
            // A failure in one bin ends that bin only.
            CkptFrame(
                [&] {
                    CkptArm1(1, Release, bin);
                    SampleBin(r, bin, soup, layout);
                },
                [] { CkptSuckCode(nullptr); });
        }
    }
    const char* name = CineItemUniqueName(g->layer);
    if (r.count >= g->maxCount)
        LogMessage(s_gen.log, 2, "Generator '%s': particle ceiling exceeded\n", name ? name : "");
    else
        LogMessage(s_gen.log, 1, "Generator '%s': %d particles created\n", name ? name : "", r.count);
}

Mesh* Generate(void* data)
{
    auto* g = static_cast<Generation*>(data);
    Mesh* mesh = MeshCreate();
    if (!mesh)
        CkptRecover(ZTe_OUTOFMEMORY);
    if (!g->enable)
        return mesh;
    CkptArm1(0, [](void* m) { MeshDestroy(static_cast<Mesh*>(m)); }, mesh);
    GenerateInto(g, mesh);
    return mesh;
}

// --- Registration ---

// Edits of surface items make the scene's generators check again.
void DbListener(void*, void*, uint32_t code, void* data)
{
    if (code != CINEV_ITEM_ADD && code != CINEV_ITEM_REMOVE)
        return;
    auto* item = static_cast<CineItem*>(data);
    if (item && CineItemSupportIfc(item, GUIDLookup(ZT_GUID_SURFACEITEM)))
        CkptGuard(0, [&] {
            CineMod2Invalidate(CineItemContext(item), kModifier);
            return 0;
        });
}

ZTresult Gi_Prepare(void* self, void* evaluation, int32_t* index) noexcept
{
    *index = -1;
    return CkptBoundary([&] {
        auto* item = static_cast<CineItem*>(XObjectPtr(self));
        auto* e = static_cast<IZtEvaluation*>(XObjectMorph(evaluation, g_psysGuids.evaluation));
        CkptArm1(1, Release, e);
        CkptMethod(e->table->AddChannelName(e, CineItemAsXObject(item), "mesh", 1, index));
    });
}

IZtParticleItemTable s_item = {nullptr, nullptr, nullptr, Gi_Prepare, nullptr};

void* QueryItem(CineItem* item, void*, const ZtGUID*)
{
    return XObjectAllocate(kItemObject, item, g_psysGuids.particleItem);
}

} // namespace

void PSysSurfGenStart()
{
    if (VPacketOffset("sample", PSYS_PACKET_PARTICLESAMPLE) < 0)
        VPacketDefine("sample", PSYS_PACKET_PARTICLESAMPLE, &kParticleSample, sizeof(PSysParticleSample));
    s_gen.vectorType = VTypeAllocate("sample");
    if (!s_gen.vectorType || !VTypeAddPacket(s_gen.vectorType, PSYS_PACKET_PARTICLESAMPLE, 3))
        CkptRecover(ZTe_FAILED);
    CkptArm0(0, [] {
        Release(s_gen.vectorType);
        s_gen.vectorType = nullptr;
    });
    // The package, type and modifier last as long as the scene database's run.
    if (TextureLayerBaseType() <= 0)
        CkptRecover(ZTe_FAILED);
    if (!CinePackageFind("surfGen")) {
        if (!CinePackageDefine("surfGen"))
            CkptRecover(ZTe_FAILED);
        AddChannels();
        if (TextureLayerDefine("surface", "surfGen", s_gen.vectorType, 32, &s_layerFuncs) <= 0)
            CkptRecover(ZTe_FAILED);
        if (!CineMod2Define(kModifier, "surfGen", "parent shadeLoc", &kModifierFuncs, nullptr))
            CkptRecover(ZTe_FAILED);
    }
    s_gen.type = TextureLayerDefine("surface", "surfGen", s_gen.vectorType, 32, &s_layerFuncs);
    if (s_gen.type <= 0)
        CkptRecover(ZTe_FAILED);
    if (!GlobalPortAttach("cinema-db", &s_gen.listenerKey, DbListener))
        CkptRecover(ZTe_FAILED);
    s_gen.listening = true;
    CkptArm0(0, [] {
        GlobalPortDetach("cinema-db", &s_gen.listenerKey);
        s_gen.listening = false;
    });
    GlobalPortSetFilter("cinema-db", &s_gen.listenerKey, 0x12000, 0);
    s_gen.log = LogRegisterSubSystem("surfGen");
}

void PSysSurfGenStop()
{
    if (s_gen.listening)
        GlobalPortDetach("cinema-db", &s_gen.listenerKey);
    s_gen.listening = false;
    Release(s_gen.vectorType);
    s_gen.vectorType = nullptr;
}

void PSysDefineSurfGenObjects()
{
    if (!XCOMSetPacket(kSoupObject, sizeof(Run*), nullptr, nullptr)) {
        s_item.Evaluate = PSysMeshItemEvaluate();
        if (!XCOMDefineObject(kItemObject, nullptr) ||
            !XCOMAddInterface(kItemObject, g_psysGuids.particleItem, &s_item) ||
            !XCOMDefineObject(kSoupObject, nullptr) ||
            !XCOMAddInterface(kSoupObject, g_psysGuids.triangleSoup, &s_soup))
            CkptRecover(ZTe_FAILED);
        XCOMSetPacket(kSoupObject, sizeof(Run*), nullptr, nullptr);
    }
    if (!CineTypeSupportIfc(s_gen.type, g_psysGuids.particleItem))
        CkptMethod(CinePackageAddQueryFunc("surfGen", QueryItem, nullptr, g_psysGuids.particleItem));
}

extern "C" int32_t SurfGenItemType(void)
{
    return s_gen.type;
}
