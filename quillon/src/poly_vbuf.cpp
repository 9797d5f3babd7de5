// poly_vbuf.cpp -- polygon vertex buffers: the build record with one state
// per polygon type of the mesh, counting and allocating, the generic build
// slots of tessellating types, and the lines of one polygon edge.
//
// Sections: helpers; the build; the generic slots; edge buffers.
#include <stdlib.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "poly_internal.h"

namespace {

// --- Helpers ----------------------------------------------------------------------------------

void ZeroFloats(float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = 0.0f;
}

void DestroyArm(void* buffer)
{
    PolyVBufDestroy(static_cast<PolyVBuf*>(buffer));
}

// --- The generic slots -----------------------------------------------------------------------

// What a tessellation must supply for the descriptors.
enum {
    REQUEST_NOTHING = -1,
    REQUEST_NORMALS = 0x1,
    REQUEST_WEIGHTS = 0x2,
};

struct GenericState
{
    Mesh* mesh;
    PolyVBDesc* descriptors;
    int32_t request;
    int32_t count;
};

bool SurfaceKind(int kind)
{
    return kind == POLYVB_TRIANGLES || (kind >= POLYVB_POSITIONS && kind <= POLYVB_VALUES);
}

bool WireKind(int kind)
{
    return kind != POLYVB_TRIANGLES && kind != POLYVB_NORMALS && kind != POLYVB_POLYNORMAL;
}

int32_t RequestOf(const PolyVBDesc* descriptors, int count)
{
    int32_t request = REQUEST_NOTHING;
    for (int i = 0; i < count; ++i) {
        const PolyVBDesc& d = descriptors[i];
        if (d.pass != POLYVB_SURFACE || !SurfaceKind(d.kind))
            continue;
        if (request == REQUEST_NOTHING)
            request = 0;
        if (d.kind == POLYVB_NORMALS || d.kind == POLYVB_POLYNORMAL)
            request |= REQUEST_NORMALS;
        if (d.kind == POLYVB_MAP || d.kind == POLYVB_VALUES)
            request |= REQUEST_WEIGHTS;
    }
    return request;
}

// Elements a tessellation adds to a descriptor: quads become two triangles.
int TessElements(const PolyTess& tess)
{
    return tess.kind == 4 ? 2 * tess.elementCount : tess.elementCount;
}

bool Tessellated(const PolyTess& tess)
{
    return tess.kind == 3 || tess.kind == 4;
}

void StoreSurface(PolyVBDesc* d, MeshPolygon* polygon, const PolyTess& tess)
{
    const int n = tess.vertexCount;
    const uint32_t base = static_cast<uint32_t>(d->vertexCount);
    switch (d->kind) {
    case POLYVB_TRIANGLES: {
        const int triangles = TessElements(tess);
        if (auto* out = PolyVBGrab<uint32_t>(d, triangles)) {
            for (int e = 0; e < tess.elementCount; ++e) {
                const uint32_t* in = tess.elements + e * tess.kind;
                if (tess.kind == 3) {
                    for (int k = 0; k < 3; ++k)
                        *out++ = base + in[k];
                } else {
                    const uint32_t quad[6] = {in[0], in[1], in[2], in[2], in[3], in[0]};
                    for (uint32_t k : quad)
                        *out++ = base + k;
                }
            }
            AVBDrop(d->buffer);
        }
        break;
    }
    case POLYVB_POSITIONS:
    case POLYVB_NORMALS:
    case POLYVB_POLYNORMAL:
        if (auto* out = PolyVBGrab<float>(d, n)) {
            const float* in = d->kind == POLYVB_POSITIONS ? tess.positions : tess.normals;
            if (in)
                memcpy(out, in, sizeof(float) * 3 * static_cast<size_t>(n));
            else
                ZeroFloats(out, 3 * n);
            AVBDrop(d->buffer);
        }
        break;
    case POLYVB_MAP:
    case POLYVB_VALUES: {
        const int dim = PolyVBComponents(d);
        if (auto* out = PolyVBGrab<float>(d, n)) {
            for (int j = 0; j < n; ++j, out += dim) {
                const int source = tess.sourceIndices ? tess.sourceIndices[j] : j;
                const float weight = tess.weighted && tess.sourceWeights ? tess.sourceWeights[j] : 1.0f;
                const float* value = source >= 0 && source < polygon->vertexCount
                    ? PolyVBValue(d, polygon->vertexList[source], polygon)
                    : nullptr;
                for (int k = 0; k < dim; ++k)
                    out[k] = value ? weight * value[k] : 0.0f;
            }
            AVBDrop(d->buffer);
        }
        break;
    }
    default:
        return;
    }
    d->vertexCount += n;
    d->elementCount += TessElements(tess);
}

// One edge of k sampled points from vertex `edge` to the next.
void StoreWireEdge(PolyVBDesc* d, MeshPolygon* polygon, int edge, const PolyEdgeGeom& geometry)
{
    const int k = geometry.pointCount;
    const uint32_t base = static_cast<uint32_t>(d->vertexCount);
    const bool selected = edge == d->width;
    switch (d->kind) {
    case POLYVB_LINES:
    case POLYVB_EDGE:
        if (d->kind == POLYVB_LINES || selected) {
            if (auto* out = PolyVBGrab<uint32_t>(d, k - 1)) {
                for (int i = 0; i + 1 < k; ++i) {
                    *out++ = base + static_cast<uint32_t>(i);
                    *out++ = base + static_cast<uint32_t>(i) + 1;
                }
                AVBDrop(d->buffer);
            }
            d->elementCount += k - 1;
        }
        break;
    case POLYVB_VERTEX:
        if (selected) {
            if (auto* out = PolyVBGrab<uint32_t>(d, 1)) {
                *out = base;
                AVBDrop(d->buffer);
            }
            d->elementCount += 1;
        }
        break;
    case POLYVB_POSITIONS:
        if (auto* out = PolyVBGrab<float>(d, k)) {
            memcpy(out, geometry.points, sizeof(float) * 3 * static_cast<size_t>(k));
            AVBDrop(d->buffer);
        }
        break;
    case POLYVB_MAP:
    case POLYVB_VALUES:
        if (auto* out = PolyVBGrab<float>(d, k)) {
            const int n = polygon->vertexCount;
            const float* start = PolyVBValue(d, polygon->vertexList[edge], polygon);
            const float* end = PolyVBValue(d, polygon->vertexList[(edge + 1) % n], polygon);
            PolyVBInterpolate(out, PolyVBComponents(d), start, end, k);
            AVBDrop(d->buffer);
        }
        break;
    default:
        break;
    }
    d->vertexCount += k;
}

// --- Edge buffers ---------------------------------------------------------------------------

// The growing arrays of the edge buffers, one set per thread.
struct EdgeScratch
{
    float* positions = nullptr;
    uint32_t* lines = nullptr;
    size_t positionRoom = 0; // floats
    size_t lineRoom = 0;     // integers
    ~EdgeScratch() { Release(); }
    void Release()
    {
        free(positions);
        free(lines);
        positions = nullptr;
        lines = nullptr;
        positionRoom = lineRoom = 0;
    }
};

thread_local EdgeScratch t_edgeScratch;

template <class T>
T* Grow(T*& array, size_t& room, size_t needed)
{
    if (needed <= room)
        return array;
    auto* grown = static_cast<T*>(realloc(array, sizeof(T) * needed));
    if (!grown)
        CkptRecover(ZTe_OUTOFMEMORY);
    array = grown;
    room = needed;
    return array;
}

void FreeBuffersArm(void* buffer)
{
    PolyVBufFree(static_cast<PolyVBuf*>(buffer));
}

} // namespace

// --- Helpers ----------------------------------------------------------------------------------

int PolyVBComponents(const PolyVBDesc* d)
{
    switch (d->kind) {
    case POLYVB_TRIANGLES:
        return 3;
    case POLYVB_LINES:
    case POLYVB_EDGE:
        return 2;
    case POLYVB_VERTEX:
        return 1;
    case POLYVB_MAP:
        return VMapDimension(d->map);
    case POLYVB_VALUES:
        return d->width > 0 ? d->width : 0;
    default:
        return 3;
    }
}

const float* PolyVBValue(const PolyVBDesc* d, MeshVertex* vertex, MeshPolygon* polygon)
{
    if (d->kind == POLYVB_MAP)
        return d->map ? VMapEval(d->map, vertex, polygon) : nullptr;
    return d->value ? d->value(d->userData, vertex, polygon) : nullptr;
}

void PolyVBInterpolate(float* out, int dimension, const float* start, const float* end, int count)
{
    for (int i = 0; i < count; ++i, out += dimension) {
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        for (int k = 0; k < dimension; ++k)
            out[k] = start && end ? end[k] * t + start[k] * (1.0f - t) : 0.0f;
    }
}

void* PolyVBStateCreate(void* meta, Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    if (!meta)
        return nullptr;
    auto* state = static_cast<PolyVBState*>(StdAlloc(sizeof(PolyVBState)));
    *state = {meta, mesh, descriptors, count};
    return state;
}

void PolyVBStateFree(void* state)
{
    FreeHeap(state, sizeof(PolyVBState));
}

void PolyVBufFreeScratch(void)
{
    t_edgeScratch.Release();
}

extern "C" {

// --- The build --------------------------------------------------------------------------------

PolyVBuf* PolyVBufCreate(Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    return CkptInner<PolyVBuf*>(nullptr, [&] {
        auto* buffer = static_cast<PolyVBuf*>(StdAlloc(sizeof(PolyVBuf)));
        buffer->descriptors = descriptors;
        buffer->mesh = mesh;
        buffer->count = count;
        CkptArm1(0, DestroyArm, buffer);
        buffer->stateCount = PolyTypeList(nullptr, nullptr);
        buffer->states =
            static_cast<void**>(StdAlloc(sizeof(void*) * static_cast<size_t>(buffer->stateCount)));
        OrdArray* visible = PolyTypeVisibleList(mesh);
        for (uint32_t i = 0; visible && i < visible->count; ++i) {
            auto* type = OrdAt<PolyType>(visible, i);
            if (type->vbCreate && type->index >= 0 && type->index < buffer->stateCount)
                buffer->states[type->index] = type->vbCreate(mesh, descriptors, count);
        }
        buffer->points = MeshPPValidate(mesh);
        return buffer;
    });
}

void PolyVBufDestroy(PolyVBuf* buffer)
{
    if (!buffer)
        return;
    if (buffer->states) {
        for (int i = 0; i < buffer->stateCount; ++i)
            if (buffer->states[i])
                if (PolyType* type = PolyTypeByIndex(i); type && type->vbDestroy)
                    type->vbDestroy(buffer->states[i]);
        FreeHeap(buffer->states, sizeof(void*) * static_cast<size_t>(buffer->stateCount));
    }
    FreeHeap(buffer, sizeof(PolyVBuf));
}

void PolyVBufFree(PolyVBuf* buffer)
{
    for (int i = 0; i < buffer->count; ++i) {
        if (buffer->descriptors[i].buffer)
            AVBDestroy(buffer->descriptors[i].buffer);
        buffer->descriptors[i].buffer = nullptr;
    }
}

void PolyVBufResetCount(PolyVBuf* buffer)
{
    PolyVBufSetCount(buffer, 0, 0);
}

void PolyVBufSetCount(PolyVBuf* buffer, int elementCount, int vertexCount)
{
    for (int i = 0; i < buffer->count; ++i) {
        buffer->descriptors[i].elementCount = elementCount;
        buffer->descriptors[i].vertexCount = vertexCount;
    }
}

void* PolyVBufGetData(PolyVBuf* buffer, PolyType* type)
{
    if (!type || type->index < 0 || type->index >= buffer->stateCount)
        return nullptr;
    return buffer->states[type->index];
}

int PolyVBufCountPoly(MeshPolygon* polygon, PolyVBuf* buffer)
{
    void* state = PolyVBufGetData(buffer, polygon->type);
    if (state && polygon->type->vbCount)
        polygon->type->vbCount(state, polygon);
    return 0;
}

int PolyVBufGenPoly(MeshPolygon* polygon, PolyVBuf* buffer)
{
    void* state = PolyVBufGetData(buffer, polygon->type);
    if (state && polygon->type->vbGenerate)
        polygon->type->vbGenerate(state, polygon, buffer->points);
    return 0;
}

int PolyVBufAllocate(PolyVBuf* buffer, int definition)
{
    return CkptInner(0, [&] {
        for (int i = 0; i < buffer->count; ++i) {
            PolyVBDesc& d = buffer->descriptors[i];
            if (d.buffer || d.kind < 0 || d.kind >= POLYVB_KINDS)
                continue;
            const int components = PolyVBComponents(&d);
            if (PolyVBCountsElements(d.kind))
                d.buffer = AVBCreateI(definition, d.elementCount, components, nullptr);
            else
                d.buffer = AVBCreateV(definition, d.vertexCount, components, nullptr);
        }
        return 1;
    });
}

// --- The generic slots --------------------------------------------------------------------------

void* PolygonVBAlloc(Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    auto* state = static_cast<GenericState*>(StdAlloc(sizeof(GenericState)));
    state->mesh = mesh;
    state->descriptors = descriptors;
    state->count = count;
    state->request = RequestOf(descriptors, count);
    return state;
}

void PolygonVBFree(void* state)
{
    FreeHeap(state, sizeof(GenericState));
}

void PolygonVBCount(void* data, MeshPolygon* polygon)
{
    auto* state = static_cast<GenericState*>(data);
    PolyType* type = polygon->type;
    PolyTess tess = {};
    bool counted = false;
    for (int i = 0; i < state->count; ++i) {
        PolyVBDesc& d = state->descriptors[i];
        if (d.pass == POLYVB_SURFACE && SurfaceKind(d.kind) && (type->flags & POLYTYPE_SURFACE)) {
            if (!counted) {
                type->count(polygon, state->mesh, &tess);
                counted = true;
            }
            if (Tessellated(tess)) {
                d.vertexCount += tess.vertexCount;
                d.elementCount += TessElements(tess);
            }
        } else if (d.pass == POLYVB_WIRE && WireKind(d.kind)) {
            for (int e = 0; e < polygon->vertexCount; ++e) {
                PolyEdgeGeom geometry = {e, 0, nullptr};
                type->edge(polygon, state->mesh, &geometry);
                const int k = geometry.pointCount;
                if (k <= 0)
                    continue;
                d.vertexCount += k;
                if (d.kind == POLYVB_LINES || (d.kind == POLYVB_EDGE && e == d.width))
                    d.elementCount += k - 1;
                else if (d.kind == POLYVB_VERTEX && e == d.width)
                    d.elementCount += 1;
            }
        }
    }
}

void PolygonVBStore(void* data, MeshPolygon* polygon, void*)
{
    auto* state = static_cast<GenericState*>(data);
    PolyType* type = polygon->type;
    PolyTess tess = {};
    if (state->request != REQUEST_NOTHING && (type->flags & POLYTYPE_SURFACE)) {
        tess.flags = static_cast<uint32_t>(state->request);
        type->tessellate(polygon, state->mesh, &tess);
    }
    for (int i = 0; i < state->count; ++i) {
        PolyVBDesc* d = &state->descriptors[i];
        if (d->pass == POLYVB_SURFACE && SurfaceKind(d->kind) && Tessellated(tess)) {
            StoreSurface(d, polygon, tess);
        } else if (d->pass == POLYVB_WIRE && WireKind(d->kind)) {
            for (int e = 0; e < polygon->vertexCount; ++e) {
                PolyEdgeGeom geometry = {e, 0, nullptr};
                type->edge(polygon, state->mesh, &geometry);
                if (geometry.pointCount > 0)
                    StoreWireEdge(d, polygon, e, geometry);
            }
        }
    }
}

// --- Edge buffers --------------------------------------------------------------------------------

int PolygonVBGenEdge(MeshPolygon* polygon, Mesh* mesh, void* bin, PolyEdgeRequest* request)
{
    // A polygon drawn from a bin's surface buffers: the edge's lines over
    // the positions the bin holds for it (displaced ones when the bin is
    // displaced). Otherwise the lines and positions of the wire pass (the
    // surface pass has no lines for curves).
    int start = 0;
    AVBuffer* drawn = bin && !(polygon->head.marks & MESHVB_CURVE_MARK)
        ? MeshVBGetPolyAVB(polygon, static_cast<MeshOT*>(bin), &start, nullptr, nullptr)
        : nullptr;
    PolyVBDesc descriptors[2] = {};
    const int count = drawn ? 1 : 2;
    descriptors[0].pass = descriptors[1].pass = drawn ? POLYVB_SURFACE : POLYVB_WIRE;
    descriptors[0].kind = POLYVB_EDGE;
    descriptors[0].width = request->edge;
    descriptors[1].kind = POLYVB_POSITIONS;
    return CkptInner(0, [&] {
        PolyVBuf* buffer = PolyVBufCreate(mesh, descriptors, count);
        CkptArm1(1, DestroyArm, buffer);
        CkptArm1(1, FreeBuffersArm, buffer);
        PolyVBufResetCount(buffer);
        PolyVBufCountPoly(polygon, buffer);
        PolyVBufAllocate(buffer, 0);
        PolyVBufResetCount(buffer);
        for (int i = 0; i < count; ++i)
            AVBUpdateBegin(descriptors[i].buffer, 0);
        PolyVBufGenPoly(polygon, buffer);
        for (int i = 0; i < count; ++i)
            AVBUpdateEnd(descriptors[i].buffer);

        EdgeScratch& scratch = t_edgeScratch;
        const int vertices = descriptors[count - 1].vertexCount;
        const int lines = descriptors[0].elementCount;
        Grow(scratch.positions, scratch.positionRoom, 3 * static_cast<size_t>(vertices));
        Grow(scratch.lines, scratch.lineRoom, 2 * static_cast<size_t>(lines));
        if (vertices > 0 && drawn) {
            AVBUpdateBegin(drawn, 2);
            if (const void* in = AVBGrab(drawn, start, vertices)) {
                memcpy(scratch.positions, in, sizeof(float) * 3 * static_cast<size_t>(vertices));
                AVBDrop(drawn);
            }
            AVBUpdateEnd(drawn);
        } else if (vertices > 0) {
            memcpy(scratch.positions,
                   AVBGetSystemData(descriptors[1].buffer, nullptr, nullptr, nullptr, nullptr),
                   sizeof(float) * 3 * static_cast<size_t>(vertices));
        }
        if (lines > 0)
            memcpy(scratch.lines, AVBGetSystemData(descriptors[0].buffer, nullptr, nullptr, nullptr, nullptr),
                   sizeof(uint32_t) * 2 * static_cast<size_t>(lines));
        request->vertexCount = vertices;
        request->positions = scratch.positions;
        request->lineCount = lines;
        request->lines = scratch.lines;
        return lines;
    });
}

} // extern "C"
