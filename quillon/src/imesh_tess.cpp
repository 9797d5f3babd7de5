// imesh_tess.cpp -- tessellation of mesh item elements into a triangle
// soup: the feature entries a vertex description asks for, the subdivision
// level chosen from the scale, the counting pass that sizes the vertex
// buffers once, and the output pass that builds one vertex vector per
// generated vertex (position, object position, normal or strand tangent,
// velocity, then the requested values) and sends triangles, or segments
// for strands.
//
// Sections: entries; the sampler; level; passes; polygon output; sample.
#include <math.h>
#include <string.h>

#include <ztcom.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geombox.h>
#include <sollum/zone.h>

#include <quillon/meshinst.h>
#include <quillon/meshstack.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/polyvbuf.h>
#include <quillon/ptch.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathot.h>

#include "imesh_internal.h"

namespace {

// --- Entries ---------------------------------------------------------------------------------

constexpr uint32_t kVertexFeature = ZT_TABLEAU_VERTEX_FEATURE; // ' vrt'
constexpr uint32_t kDerivative = ZT_ID4('d', 'p', 'd', 'u');
constexpr uint32_t kObjectMap = ZT_ID4('r', 'O', 'B', 'J');
constexpr ZTresult kFeatureBufferOverflow = ZT_RESULT(0x85200015);
constexpr ZTresult kFeatureVectorOverflow = ZT_RESULT(0x85200016);
constexpr int kMaxEntries = 24;
constexpr int kVectorFloats = 128;
constexpr int kVisiblePolygons = 14;
constexpr int kMaxLevel = 8;

enum EntryType {
    ENTRY_TRIANGLES = 0,
    ENTRY_SEGMENTS = 1,
    ENTRY_POSITIONS = 4,
    ENTRY_NORMALS = 5,
    ENTRY_MAP = 7,
    ENTRY_FUNCTION = 8,
};

// The buffers an entry is generated into.
enum {
    BUFFER_FULL = 0,
    BUFFER_END = 1,
    BUFFER_BASIS = 2,
};

struct Entry
{
    int type = ENTRY_POSITIONS;
    VMap* map = nullptr;
    int offset = 0;
    int width = 0;
    int buffer = BUFFER_FULL;
    bool written = true; // copied into the vector
    // Function entries: the UV derivatives of a polygon corner.
    MeshUVDerivData* derivatives = nullptr;
    float scratch[6] = {};
};

const float* DerivativeValue(void* data, MeshVertex* vertex, MeshPolygon* polygon)
{
    auto* e = static_cast<Entry*>(data);
    MeshUVDerivGet(e->derivatives, vertex, polygon, e->map, e->scratch, e->scratch + 3);
    return e->scratch;
}

// --- The sampler -----------------------------------------------------------------------------

// One polygon-type vertex buffer over a mesh with its descriptors.
struct Buffer
{
    Mesh* mesh = nullptr;
    PolyVBDesc desc[kMaxEntries + 1] = {};
    int entry[kMaxEntries + 1] = {}; // the entry of each descriptor
    int count = 0;
    PolyVBuf* build = nullptr;
};

struct Sampler
{
    IMeshElement* element = nullptr;
    void* soup = nullptr;
    const IZtTriangleSoupTable* soupTable = nullptr;
    Mesh* mesh = nullptr;
    MeshPPCache* points = nullptr;
    Mesh* binning = nullptr;
    MeshOT* ot = nullptr;
    Mesh* endMesh = nullptr;
    Mesh* basisMesh = nullptr;
    double subdExtent[3] = {0, 0, 0};
    int subdCount = 0;
    Entry entries[kMaxEntries];
    int entryCount = 0;
    int width = 0;
    Buffer counting;
    Buffer full;
    Buffer end;
    Buffer basis;
    int maxVertices = 0;
    int maxTriangles = 0;
    uint32_t running = 0;
    bool copy = true;
    bool smooth = false;
    bool strands = false;
    int radOffset = 0;
    int plenOffset = 0;
    int endEntry = -1;
    int normalEntry = 2;
    bool counting_ = false; // the pass: counting, else output
    float vector[kVectorFloats] = {};
    float previous[3] = {};
    float tangent[3] = {};
};

Entry& AddEntry(Sampler& s)
{
    if (s.entryCount >= kMaxEntries) {
        DBfail(IMESH_SOURCE, __LINE__, "feature buffer overflow", "");
        CkptRecover(kFeatureBufferOverflow);
    }
    return s.entries[s.entryCount++];
}

Mesh* Evaluated(EvalStack* stack)
{
    return stack ? MeshStackEvaluate(stack) : nullptr;
}

// Entries 0 to 2, the object map, the requested features, the end and
// basis positions.
void BuildEntries(Sampler& s)
{
    IMeshElement* e = s.element;
    Entry& index = AddEntry(s);
    index.type = s.strands ? ENTRY_SEGMENTS : ENTRY_TRIANGLES;
    index.written = false;
    Entry& positions = AddEntry(s);
    positions.type = ENTRY_POSITIONS;
    positions.offset = 3;
    positions.width = 3;
    Entry& normals = AddEntry(s);
    normals.type = ENTRY_NORMALS;
    normals.offset = 6;
    normals.width = 3;
    s.width = 12;

    if (VMap* object = VMapByIndex(s.mesh, kObjectMap, 0)) {
        Entry& entry = AddEntry(s);
        entry.type = ENTRY_MAP;
        entry.map = object;
        entry.offset = 3;
        entry.width = 3;
        s.entries[1].offset = 0;
        s.copy = false;
    }

    if (void* vertex = e->vertex) {
        const auto* t = *static_cast<const IZtTableauVertexTable* const*>(vertex);
        const uint32_t count = t->Count(vertex);
        for (uint32_t i = 4; i < count; ++i) {
            uint32_t type = 0, offset = 0;
            const char* name = nullptr;
            if (ZT_FAILED(t->ByIndex(vertex, i, &type, &name, &offset)) || !name)
                continue;
            if (type == kVertexFeature) {
                if (strcmp(name, "rad") == 0)
                    s.radOffset = static_cast<int>(offset);
                else if (strcmp(name, "plen") == 0)
                    s.plenOffset = static_cast<int>(offset);
                continue;
            }
            // UV derivatives of a 'TXUV' map, or the values of any map.
            const bool derivative = type == kDerivative;
            VMap* map = VMapFindPublic(s.mesh, derivative ? VMAP_TEXTURE : type, name, 0);
            if (!map)
                continue;
            Entry& entry = AddEntry(s);
            entry.type = derivative ? ENTRY_FUNCTION : ENTRY_MAP;
            entry.map = map;
            entry.derivatives = derivative ? MeshUVDerivValidate(s.mesh) : nullptr;
            entry.offset = static_cast<int>(offset);
            entry.width = derivative ? 6 : VMapDimension(map);
            s.width += entry.width;
        }
    }

    if (s.endMesh) {
        Entry& entry = AddEntry(s);
        entry.type = ENTRY_POSITIONS;
        entry.width = 3;
        entry.buffer = BUFFER_END;
        entry.written = false;
        s.endEntry = s.entryCount - 1;
    }
    if (s.binning != s.mesh) {
        s.basisMesh = s.binning;
        Entry& entry = AddEntry(s);
        entry.type = ENTRY_POSITIONS;
        entry.offset = 3;
        entry.width = 3;
        entry.buffer = BUFFER_BASIS;
        s.entries[1].offset = 0;
        s.copy = false;
    }
}

// The vector holds 128 floats: no entry, nor "rad" or "plen", may reach past it.
void CheckWidth(Sampler& s)
{
    bool over = s.width > kVectorFloats || s.radOffset >= kVectorFloats || s.plenOffset >= kVectorFloats;
    for (int i = 0; i < s.entryCount; ++i) {
        const Entry& e = s.entries[i];
        if (e.written && (e.offset < 0 || e.offset + e.width > kVectorFloats))
            over = true;
    }
    if (over) {
        DBfail(IMESH_SOURCE, __LINE__, "feature vector overflow", "");
        CkptRecover(kFeatureVectorOverflow);
    }
}

// --- Level -----------------------------------------------------------------------------------

bool IsSubd(MeshPolygon* polygon)
{
    return polygon->type && PolyTypeGetID(polygon->type) == POLY_SUBDIV;
}

int LevelFromScale(Sampler& s, double scale)
{
    if (s.subdCount == 0)
        return SUBDGetLevel(s.mesh);
    BBox box = {};
    const double origin[3] = {0, 0, 0};
    BBoxInit(&box, origin);
    BBoxExpand(&box, s.subdExtent);
    BBoxTransform(&box, s.element->proxy->startMatrix);
    BBoxSetExtent(&box);
    const double largest = BBoxMaxExtent(&box);
    int level = static_cast<int>(largest / (2.0 * scale));
    if (level > kMaxLevel)
        level = kMaxLevel;
    return level < 1 ? 1 : level;
}

// --- Passes ----------------------------------------------------------------------------------

int DescriptorKind(int type)
{
    switch (type) {
    case ENTRY_TRIANGLES:
        return POLYVB_TRIANGLES;
    case ENTRY_SEGMENTS:
        return POLYVB_LINES;
    case ENTRY_NORMALS:
        return POLYVB_NORMALS;
    case ENTRY_MAP:
        return POLYVB_MAP;
    case ENTRY_FUNCTION:
        return POLYVB_VALUES;
    default:
        return POLYVB_POSITIONS;
    }
}

void AddDescriptor(Sampler& s, Buffer& b, int entry)
{
    Entry& e = s.entries[entry];
    PolyVBDesc& d = b.desc[b.count];
    d.pass = s.strands ? POLYVB_WIRE : POLYVB_SURFACE;
    d.kind = DescriptorKind(e.type);
    d.map = e.map;
    if (e.type == ENTRY_FUNCTION) {
        d.value = DerivativeValue;
        d.userData = &e;
        d.width = e.width;
    }
    b.entry[b.count++] = entry;
}

void CreateBuffer(Buffer& b, Mesh* mesh, int level)
{
    b.mesh = mesh;
    b.build = PolyVBufCreate(mesh, b.desc, b.count);
    SUBDVBufSetLevel(b.build, level);
}

void FreeBuffer(Buffer& b)
{
    if (b.build) {
        PolyVBufDestroy(b.build);
        b.build = nullptr;
    }
    for (int i = 0; i < b.count; ++i)
        if (b.desc[i].buffer) {
            AVBUpdateEnd(b.desc[i].buffer);
            AVBDestroy(b.desc[i].buffer);
            b.desc[i].buffer = nullptr;
        }
}

void FreeSamplerArm(void* data)
{
    auto* s = static_cast<Sampler*>(data);
    for (Buffer* b : {&s->counting, &s->full, &s->end, &s->basis})
        FreeBuffer(*b);
}

const float* Floats(PolyVBDesc& d)
{
    int size = 0, components = 0, count = 0, kind = 0;
    return static_cast<const float*>(AVBGetSystemData(d.buffer, &size, &components, &count, &kind));
}

const uint32_t* Indices(PolyVBDesc& d)
{
    int size = 0, components = 0, count = 0, kind = 0;
    return static_cast<const uint32_t*>(AVBGetSystemData(d.buffer, &size, &components, &count, &kind));
}

// Counts the polygon alone: its vertices and elements (triangles or segments).
void CountPolygon(Sampler& s, MeshPolygon* polygon, int* vertices, int* elements)
{
    PolyVBufResetCount(s.counting.build);
    PolyVBufCountPoly(polygon, s.counting.build);
    *vertices = s.counting.desc[0].vertexCount;
    *elements = s.counting.desc[0].elementCount;
}

// --- Polygon output --------------------------------------------------------------------------

void Raise(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
}

void Normalize(float* v)
{
    const double length = sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (length > 0.0)
        for (int k = 0; k < 3; ++k)
            v[k] = static_cast<float>(v[k] / length);
}

void Generate(Buffer& b, MeshPolygon* polygon)
{
    if (!b.build)
        return;
    PolyVBufResetCount(b.build);
    PolyVBufGenPoly(polygon, b.build);
}

// The first float of every entry's values for the polygon just generated.
void EntryStarts(Sampler& s, const float** starts)
{
    for (int i = 0; i < s.entryCount; ++i)
        starts[i] = nullptr;
    for (Buffer* b : {&s.full, &s.end, &s.basis})
        for (int k = 0; b->build && k < b->count; ++k)
            if (b->entry[k] > 0 && b->desc[k].buffer)
                starts[b->entry[k]] = Floats(b->desc[k]);
}

void OutputPolygon(Sampler& s, MeshPolygon* polygon)
{
    if (s.strands && !(polygon->type && (polygon->type->flags & POLYTYPE_CURVE)))
        return;
    int n = 0, elements = 0;
    CountPolygon(s, polygon, &n, &elements);
    if (n == 0 || elements == 0)
        return;
    if (n > s.maxVertices || elements > s.maxTriangles) {
        // The buffers hold the largest polygon counted: this one is left out.
        DBfail(IMESH_SOURCE, __LINE__, "poly too large", "");
        return;
    }
    Generate(s.full, polygon);
    if (s.smooth && IsSubd(polygon))
        for (int k = 0; k < s.full.count; ++k)
            if (s.full.entry[k] == s.normalEntry)
                SUBDVBufSmoothEdge(s.full.build, polygon, s.full.desc[k].buffer, 0);
    Generate(s.end, polygon);
    Generate(s.basis, polygon);

    const float* starts[kMaxEntries];
    EntryStarts(s, starts);
    float* v = s.vector;
    for (int j = 0; j < n; ++j) {
        memset(v, 0, sizeof s.vector);
        for (int i = 1; i < s.entryCount; ++i) {
            const Entry& e = s.entries[i];
            if (e.written && starts[i])
                memcpy(v + e.offset, starts[i] + static_cast<size_t>(j) * e.width,
                       sizeof(float) * static_cast<size_t>(e.width));
        }
        float* position = v;
        float* object = v + 3;
        float* normal = v + 6;
        float* velocity = v + 9;
        // With the copy flag the object position is the position, also
        // under motion (the velocity is measured from it).
        if (s.copy)
            memcpy(position, object, 3 * sizeof(float));
        if (s.strands) {
            const float* at = position;
            if (j == 0 || j == n - 1) {
                normal[0] = normal[1] = normal[2] = 0.0f;
                if (j == 0)
                    DBprintf(" Curve root position:  %5.3f %5.3f %5.3f\n", object[0], object[1], object[2]);
            } else {
                float d[3] = {at[0] - s.previous[0], at[1] - s.previous[1], at[2] - s.previous[2]};
                if (d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f) {
                    Normalize(d);
                    memcpy(s.tangent, d, sizeof d);
                }
                memcpy(normal, s.tangent, sizeof s.tangent);
            }
            memcpy(s.previous, at, sizeof s.previous);
        } else {
            if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f)
                normal[2] = 1.0f;
            const double squared = double(normal[0]) * normal[0] + double(normal[1]) * normal[1]
                + double(normal[2]) * normal[2];
            if (squared < 0.999 || squared > 1.001)
                Normalize(normal);
        }
        if (s.end.build && s.endEntry > 0 && starts[s.endEntry]) {
            const float* later = starts[s.endEntry] + static_cast<size_t>(j) * 3;
            for (int k = 0; k < 3; ++k)
                velocity[k] = later[k] - position[k];
        } else {
            velocity[0] = velocity[1] = velocity[2] = 0.0f;
        }
        if (s.radOffset)
            v[s.radOffset] = s.element->proxy->radius;
        if (s.plenOffset)
            v[s.plenOffset] = j == n - 1 ? 1.0f : static_cast<float>(j) / static_cast<float>(n);
        uint32_t index = 0;
        Raise(s.soupTable->EmitVertex(s.soup, v, &index));
    }

    const uint32_t base = s.running;
    const uint32_t* list = Indices(s.full.desc[0]);
    if (list && s.strands) {
        Raise(s.soupTable->Connect(s.soup, 1));
        for (int k = 0; k < elements; ++k) {
            const uint32_t a = base + list[2 * k], b = base + list[2 * k + 1];
            Raise(s.soupTable->EmitTriangle(s.soup, a, b, a));
        }
        Raise(s.soupTable->Connect(s.soup, 2));
    } else if (list) {
        for (int k = 0; k < elements; ++k)
            Raise(s.soupTable->EmitTriangle(s.soup, base + list[3 * k], base + list[3 * k + 1],
                                            base + list[3 * k + 2]));
    }
    s.running += static_cast<uint32_t>(n);
}

// --- Enumeration ---------------------------------------------------------------------------

void Visit(Sampler& s, MeshPolygon* polygon)
{
    if (!s.counting_) {
        OutputPolygon(s, polygon);
        return;
    }
    if (s.strands && !(polygon->type && (polygon->type->flags & POLYTYPE_CURVE)))
        return;
    int n = 0, elements = 0;
    CountPolygon(s, polygon, &n, &elements);
    if (n > s.maxVertices)
        s.maxVertices = n;
    if (elements > s.maxTriangles)
        s.maxTriangles = elements;
}

int VisitFn(void* data, MeshPolygon* polygon)
{
    Visit(*static_cast<Sampler*>(data), polygon);
    return 1;
}

int CellTest(void* data, const float* min, const float* max)
{
    auto* s = static_cast<Sampler*>(data);
    if (s->counting_)
        return 1;
    const float box[6] = {min[0], min[1], min[2], max[0], max[1], max[2]};
    return s->soupTable->BoxVisible(s->soup, box) != 0;
}

uint32_t SegmentKind(const Sampler& s)
{
    const IMeshElement* e = s.element;
    const bool lines = e->kind == IMESH_KIND_STRANDS || (e->kind == IMESH_KIND_FUR && (e->flags & IMESH_ELT_FUR_STRIPS));
    return lines ? 2u : 3u;
}

int SegmentTest(void* data, uint32_t number)
{
    auto* s = static_cast<Sampler*>(data);
    if (s->counting_)
        return 1;
    if (s->soupTable->BeginSegment(s->soup, number, SegmentKind(*s)) != ZTe_OK)
        return 0;
    s->running = 0;
    return 1;
}

// The counting pass asks the soup nothing: it only sizes the buffers.
void Pass(Sampler& s, bool counting)
{
    s.counting_ = counting;
    IMeshElement* e = s.element;
    if (e->bin) {
        if (s.ot)
            MeshOTEnumerateMBinCull(s.ot, kVisiblePolygons, e->bin, CellTest, SegmentTest, VisitFn, &s);
        return;
    }
    if (!counting) {
        if (s.soupTable->BeginSegment(s.soup, 1, SegmentKind(s)) != ZTe_OK)
            return;
        s.running = 0;
    }
    for (MeshPolygon* polygon : e->polygons)
        Visit(s, polygon);
}

// --- Sample ----------------------------------------------------------------------------------

void Sample(Sampler& s, double scale)
{
    IMeshElement* e = s.element;
    IMeshProxy* p = e->proxy;
    const bool byScale = !p->draft && e->kind != IMESH_KIND_FUR;
    s.smooth = byScale;
    s.strands = e->kind == IMESH_KIND_STRANDS;
    s.mesh = IMeshElementMesh(e);
    if (!s.mesh)
        return;
    s.points = MeshPPValidate(s.mesh);
    s.binning = p->deformRoot ? p->deformRoot : p->basisStack ? Evaluated(p->basisStack) : s.mesh;
    if (!s.binning)
        s.binning = s.mesh;
    s.endMesh = p->endStack ? Evaluated(p->endStack) : nullptr;
    if (e->bin)
        s.ot = MeshOTValidatePCount(s.binning, nullptr);

    BuildEntries(s);

    int level = SUBDGetLevel(s.mesh);
    if (byScale && scale > 0.0) {
        s.counting_ = true;
        auto extents = [](void* data, MeshPolygon* polygon) {
            auto* self = static_cast<Sampler*>(data);
            if (!IsSubd(polygon) || !polygon->type->bound)
                return 1;
            float corners[6];
            polygon->type->bound(polygon, self->mesh, self->points, corners);
            for (int k = 0; k < 3; ++k)
                self->subdExtent[k] = fmax(self->subdExtent[k], fabs(double(corners[k + 3]) - corners[k]));
            self->subdCount++;
            return 1;
        };
        if (e->bin) {
            if (s.ot)
                MeshOTEnumerateMBinCull(s.ot, kVisiblePolygons, e->bin, nullptr, nullptr, extents, &s);
        } else {
            for (MeshPolygon* polygon : e->polygons)
                extents(&s, polygon);
        }
        level = LevelFromScale(s, scale);
    }
    CheckWidth(s);

    CkptArm1(1, FreeSamplerArm, &s);
    AddDescriptor(s, s.counting, 0);
    for (int i = 0; i < s.entryCount; ++i)
        if (s.entries[i].buffer == BUFFER_FULL)
            AddDescriptor(s, s.full, i);
        else if (s.entries[i].buffer == BUFFER_END)
            AddDescriptor(s, s.end, i);
        else
            AddDescriptor(s, s.basis, i);
    CreateBuffer(s.counting, s.mesh, level);
    CreateBuffer(s.full, s.mesh, level);
    if (s.end.count)
        CreateBuffer(s.end, s.endMesh, level);
    if (s.basis.count)
        CreateBuffer(s.basis, s.basisMesh, level);

    Pass(s, true);
    if (s.maxVertices == 0 || s.maxTriangles == 0)
        return;
    for (Buffer* b : {&s.full, &s.end, &s.basis}) {
        if (!b->build)
            continue;
        PolyVBufSetCount(b->build, s.maxTriangles, s.maxVertices);
        PolyVBufAllocate(b->build, 0);
        for (int k = 0; k < b->count; ++k)
            if (b->desc[k].buffer)
                AVBUpdateBegin(b->desc[k].buffer, 0);
    }
    Pass(s, false);
}

} // namespace

ZTresult IMeshElementSample(IMeshElement* element, const float*, float scale, void* soup)
{
    if (!element || !soup)
        return ZTe_INVALIDARG;
    Sampler* s = new (std::nothrow) Sampler();
    if (!s)
        return ZTe_OUTOFMEMORY;
    s->element = element;
    s->soup = soup;
    s->soupTable = *static_cast<const IZtTriangleSoupTable* const*>(soup);
    const ZTresult code = CkptBoundary([&] { Sample(*s, scale); });
    delete s;
    return code;
}
