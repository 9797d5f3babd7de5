// psub_internal.h -- shared by the multiresolution sources (psub_*.cpp):
// the records of a mesh's multiresolution data (metadata, nets, polygon,
// vertex, edge, quad and node records), the topology builder, the position
// passes and the node normals.
//
// Pointers that the records' 32-bit forms kept in int fields (node links,
// the link in front of a displacement record) are pointer-sized here; a
// node's flags word stays 16 bits and doubles as its mark word.
#pragma once

#include <stdint.h>

#include <type_traits>

#include <sollum/ord.h>
#include <sollum/xtra.h>
#include <sollum/zone.h>

#include <quillon/export.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/psub.h>
#include <quillon/pvmathgeom.h>

#define PSUB_MAX_LEVEL 8
#define PSUB_TABLES 256
#define PSUB_MAX_EDGE_RECORDS 256

struct PSUBMeta;
struct PSNet;
struct PSPoly;
struct PSVert;
struct PSEdge;
struct PSQuad;
struct PSNode;

// Node flags (the low 12 bits of the mark word)
enum : uint16_t {
    PSN_LEVEL = 0x000F,
    PSN_CLAIMED = 0x0010,
    PSN_UPDATED = 0x0020,
    PSN_DISP_LONG = 0x0040,
    PSN_DISP = 0x0080,
    PSN_VERTEX = 0x0100,
    PSN_EDGE = 0x0200,
    PSN_CENTRE = 0x0400,
    PSN_SHARP = 0x0800,
};

// Quad flags
enum : uint16_t {
    PSQ_LEVEL = 0x00FF,
    PSQ_PATCH = 0x0100,
    PSQ_OWNS0 = 0x1000, // << corner
};

// Polygon record flags
enum : uint16_t {
    PSP_FRAME = 0x01,
    PSP_DISPLACED = 0x02,
    PSP_BOUND = 0x04,
    PSP_RELEASED = 0x08,
    PSP_LINKED = 0x10,
};

// Vertex record flags
enum : uint16_t {
    PSV_FRAME = 0x01,
    PSV_CORNER = 0x02,
    PSV_SEAM = 0x04,
};

// Net flags
enum : uint8_t {
    PSNET_BUILT = 0x01,
    PSNET_COUNTED = 0x02,
    PSNET_REFRESH = 0x04,
};

// Mesh marks used by the refresh pass
enum : uint16_t {
    PSUB_MARK_AROUND = 0x80,
    PSUB_MARK_RING2 = 0x40,
};

struct PSNode
{
    float pos[3];
    float sharp;
    void* link; // the maker, or with PSN_DISP the PSDisp whose first word holds it
    uint16_t flags;
    uint32_t index;
};

// Displacement records: the short form, and the long form of an open edit.
struct PSDisp
{
    void* link;
    float disp[3];
};

struct PSDispLong
{
    void* link;
    float disp[3];
    float normal[3];
    float delta[3];
};

struct PSQuad
{
    PSEdge* edge;
    PSVert* vert;
    PSNode* centre;
    PSNode* corner[4];
    PSNode* edgeNode[4];
    PSQuad* parent;
    PSQuad* children; // a group of 4, null until split
    PSQuad* nbr[4];
    PSQuad* next;
    uint16_t flags;
    uint8_t patchSets; // control-point sets held by patch (1, or 2 while saved)
    float* patch;      // 16 x 3 floats per set for a regular quad
};

struct PSPoly
{
    PSQuad* quads; // n level-1 quads
    PSQuad* levelList;
    PSNode* centre;
    MeshPolygon* polygon;
    float bound[6];
    float* frame;
    uint8_t n;
    uint16_t flags;
};

struct PSVert
{
    PSVert* next;
    PSEdge* edges; // on the first record of the chain only
    PSNode* node;
    MeshVertex* vertex;
    MeshPolygon* poly; // whose own value it carries; null on the first record
    uint32_t uses;     // low 24 bits
    uint16_t flags;
    float* frame;
};

inline int PSVertUses(const PSVert* v)
{
    return static_cast<int>(v->uses & 0xFFFFFFu);
}

struct PSEdge
{
    PSEdge* next;
    PSVert* fromVert;
    PSVert* toVert;
    MeshPolygon* polyA;
    MeshPolygon* polyB;
    PSNode* node;
    float sharp;
    uint8_t corner[4]; // from in A, from in B, to in A, to in B
};

// A level table of the surface evaluation; this family only frees it.
struct PSLevelTable
{
    void* params;
    int32_t* quads;
    int32_t* cornerIndex;
    int32_t* outline;
    float* cornerWeight;
    int32_t pointCount;
    int32_t quadCount;
    int32_t weightsPerPoint;
    int32_t outlineCount;
    int32_t paramCapacity;
    int32_t corners;
    int32_t c;
    int32_t paramSize; // bytes per parameter record
};

struct PSPair
{
    float* a;
    float* b;
    int32_t count;
};

struct PSThreadPair
{
    PSQuad* quad;
    float* vectors;
    int32_t count;
};

struct PSLevelEntry
{
    PSNode* node;
    float x, y, z;
};

typedef int (*PSIsSplitFn)(PSNet* net, MeshVertex* vertex, MeshPolygon* polygon);
typedef const float* (*PSValueFn)(PSNet* net, MeshVertex* vertex, MeshPolygon* polygon);
typedef float (*PSSharpFn)(PSNet* net, MeshVertex* a, MeshVertex* b);

struct PSNet
{
    PSNet* next;
    PSNet* prev;
    PSUBMeta* meta;
    XtraSlot* polySlot;
    XtraSlot* vertSlot;
    XtraSlot* frameSlot;
    VMap* weightMap;
    VMap* uvMap;
    BZZone* edgeZone;
    BZZone* vertZone;
    BZZone* polyZone;
    BZZone* nodeZone;
    BZZone* quadZone; // the groups of four children
    MeshIC* ic;
    MeshPPCache* pp;
    void* octree;
    PSIsSplitFn isSplit;
    PSValueFn value;
    PSSharpFn sharpness;
    char* name;
    float uvScratch[3];
    int32_t edgePolys;
    int32_t updatedPolys;
    int32_t quadCount;
    OrdArray nodes;
    int32_t curCount;
    int32_t buildLevel;
    uint8_t netFlags;
};

struct PSUBMeta
{
    Mesh* mesh;
    PSNet* posNet;
    PSUBMeta* srcMeta;
    PSNet* nets; // list head; the position net first
    void* sem;
    PSLevelTable* levelTables[PSUB_TABLES];
    PSPair* pairCache;
    int32_t level;
    int32_t curLevel;
    int32_t builtLevel;
    int32_t builtCurLevel;
    int32_t multiRes;
    int32_t multiResGrid;
    int32_t boundRule;
    PSQuad** ringBuf; // the main thread's ring buffer; other threads have their own
    int32_t ringBufSize;
    float* basePos;
    int32_t basePosCount;
    PSLevelEntry* levelBuf;
    int32_t levelBufCount;
    int32_t levelBufCapacity;
    int32_t editActive;
    int32_t polyCount;
    int32_t strokeMorph;
    PSQuad* scratchQuad;
    PSPoly* scratchPoly;
    BZZone* frameZone;
    float* normCache;
    int32_t normCacheCount;
    int32_t normCacheOn;
    PSThreadPair* threadPair;
    int32_t threadPairCount;
};

// --- Flags read through the source record ------------------------------------------

inline const PSUBMeta* PSUBFlagSource(const PSUBMeta* meta)
{
    return meta->srcMeta ? meta->srcMeta : meta;
}
inline bool PSUBMultiRes(const PSUBMeta* meta)
{
    return PSUBFlagSource(meta)->multiRes != 0;
}
inline bool PSUBMultiResGrid(const PSUBMeta* meta)
{
    return PSUBFlagSource(meta)->multiResGrid != 0;
}
inline bool PSUBEditActive(const PSUBMeta* meta)
{
    return PSUBFlagSource(meta)->editActive != 0;
}

inline int PSNodeLevelOf(const PSNode* node)
{
    return node->flags & PSN_LEVEL;
}
inline int PSQuadLevelOf(const PSQuad* quad)
{
    return quad->flags & PSQ_LEVEL;
}
// The record that made a node (read through its displacement record).
inline void* PSNodeMakerLink(const PSNode* node)
{
    return (node->flags & PSN_DISP) ? static_cast<PSDisp*>(node->link)->link : node->link;
}
inline uint32_t PSNodeCount(const PSNet* net)
{
    return net->nodes.count;
}
inline PSNode* PSNodeAt(const PSNet* net, uint32_t index)
{
    return static_cast<PSNode*>(net->nodes.items[index]);
}
inline bool PSUBPolygonUsable(const MeshPolygon* polygon)
{
    return polygon && polygon->type && polygon->type->code == POLY_PSUBDIV && polygon->vertexCount >= 3
        && polygon->vertexCount <= 255;
}

// --- Metadata and nets (psub_meta.cpp) ---------------------------------------------------

PolyType* PSUBTypeRecord(void);
QUILLON_API const MeshMetaHandlers* PSUBMetaHandlers(void);
// The mesh's own record (made when missing), null without one.
QUILLON_API PSUBMeta* PSUBMetaOf(Mesh* mesh);
PSUBMeta* PSUBMetaSource(Mesh* mesh);
QUILLON_API PSNet* PSUBNetCreate(PSUBMeta* meta, VMap* uvMap);
void PSUBNetDestroy(PSUBMeta* meta, PSNet* net);
PSNode* PSNodeCreate(PSNet* net, void* maker);
void PSUBResetNodeArray(PSNet* net);
void PSUBNodesReserve(PSNet* net);
void PSUBNodesFree(PSNet* net);
void PSUBNodesCompact(PSNet* net);
void PSUBNodesClearFlags(PSNet* net, uint16_t mask);
void PSUBNetCountCurrent(PSNet* net);
// Takes the levels from a SUBD level and a stored current level (clamped
// to 1..8 and 0..level); when they move, keeps the old pair as the built
// pair, marks the current count stale and frees the level tables. True
// when they moved.
bool PSUBMetaSetLevels(PSUBMeta* meta, int subdLevel, int currentLevel);
// Frees the level tables under the record's semaphore (on every thread).
void PSUBFreeLevelTables(PSUBMeta* meta);
// The calling thread's PSPoly of a polygon in a net, null without one.
QUILLON_API PSPoly* PSUBPolyOf(PSNet* net, MeshPolygon* polygon);
QUILLON_API PSVert* PSUBVertOf(PSNet* net, MeshVertex* vertex);
// Calls fn (polygon) for the live PSUB polygons of a mark mode.
template <class Fn>
void PSUBForPolygons(Mesh* mesh, uint32_t mode, Fn&& fn);

// --- Topology (psub_build.cpp) ------------------------------------------------------------

QUILLON_API int PSUBNetBuild(PSNet* net, uint32_t bits);
QUILLON_API int PSUBNetChangeKind(uint32_t bits, PSNet* net, Mesh* mesh);
QUILLON_API PSQuad** PSQuad_QuadIC(PSNet* net, PSQuad* quad, int corner, int* count);
QUILLON_API int PSQuadCornerValence(PSNet* net, PSQuad* quad, int corner);
// The remaining crease sharpness of side 0 (corner 0) or 3 (corner 3).
QUILLON_API float PSQuadCornerSharpness(PSNet* net, PSQuad* quad, int corner);
// The remaining crease sharpness of any side (0 for the inner sides).
QUILLON_API float PSQuadSideSharpness(PSNet* net, PSQuad* quad, int side);
// The cage edge a side runs along, null for an inner side.
QUILLON_API PSEdge* PSQuadSideEdge(PSQuad* quad, int side);
int PSQuadCornerTouchesForeign(PSNet* net, PSQuad* quad, int corner);
PSVert* PSQuadCornerVert(PSNet* net, PSQuad* quad, PSNode* node);
bool PSQuadSideNeighbours(int corner, PSQuad* quad, PSQuad** qa, int* ja, PSQuad** qb, int* jb);
int PSQuadInRegularRegion(PSQuad* quad);
QUILLON_API int PSQuadIndexOf(const PSQuad* quad, const PSNode* node);
// The side of q joining nodes a and b (either direction), -1 when none.
int PSQuadSideJoining(const PSQuad* q, const PSNode* a, const PSNode* b);
void PSQuadCornerMean(const PSQuad* quad, float* out);
// The level-1 quad a quad descends from, and its PSPoly.
PSQuad* PSQuadAncestor(PSQuad* quad);
PSPoly* PSQuadPoly(PSQuad* quad);
// The quad diagonally across corner k, null when missing.
PSQuad* PSQuadDiagonal(PSQuad* quad, int k);
// The first quad of a level, by child 0 from quads[0]; null when none.
QUILLON_API PSQuad* PSQuadFirstAtLevel(PSPoly* poly, int level);
// Calls fn (quad) for each quad of a level of the polygon: the circular
// list with full grids, else the tree walk (leaves above the level are left).
template <class Fn>
void PSUBForQuadsAtLevel(PSNet* net, PSPoly* poly, int level, Fn&& fn);
// Calls fn (node) for each corner node of the level's quads that its quad owns.
template <class Fn>
void PSUBForOwnedCorners(PSNet* net, PSPoly* poly, int level, Fn&& fn);

// --- Positions (psub_pos.cpp) ------------------------------------------------------------

void PSUBPositionsFull(PSNet* net);
void PSUBPositionsRefresh(PSNet* net);
// The face point of a quad: centre, patch middle or corner mean.
void PSQuadFacePoint(PSQuad* quad, float* out);
QUILLON_API int PSQuadGatherPatch(float* patch, PSQuad* quad);
void PSUBZeroNormal(PSNet* net, PSNode* node);

// --- Normals (psub_normal.cpp) -----------------------------------------------------------

QUILLON_API int PSNodeNormal(PSNet* net, PSQuad* quad, int corner, int objectSpace, float* out);
QUILLON_API int PSNodeCreaseSide(PSNet* net, PSQuad* quad, int corner, PSQuad* target);
int PSUBNormCacheStore(PSNet* net, PSNode* node, const float* normal);
void PSUBNormCacheFree(PSUBMeta* meta);

// --- Surface evaluation, polygon operations and vertex buffers (psub_eval.cpp,
// psub_vbuf.cpp, psub_uv.cpp) ----------------------------------------------------------

// A level table's parameter record: table coordinates and the corner quad.
struct PSTableParam
{
    float v;
    float x;
    int32_t quad;
};

// Segments per corner-quad side at the current level: 2^(max(curLevel, 1) - 1).
inline int PSUBSegments(const PSUBMeta* meta)
{
    return 1 << ((meta->curLevel > 1 ? meta->curLevel : 1) - 1);
}
inline const PSTableParam* PSTableParams(const PSLevelTable* table)
{
    return static_cast<const PSTableParam*>(table->params);
}

QUILLON_API PSLevelTable* PSLevelTableCreate(int n, int c);
QUILLON_API void PSLevelTableFree(PSLevelTable* table);
// The record's table of n corners, made on first use under its semaphore;
// null for sizes outside 3..255 or when it cannot be made.
QUILLON_API PSLevelTable* PSUBLevelTable(PSUBMeta* meta, int n);
QUILLON_API PSPair* PSUBPairAlloc(void);
QUILLON_API void PSUBPairFree(PSPair* pair);
// Grows the pair to at least count entries (new zeroed arrays).
QUILLON_API void PSUBPairReserve(PSPair* pair, int count);
// The calling thread's pair of the polygon operations, reserved for count.
PSPair* PSUBThreadPair(int count);
// The shown position of a node (with the open session's object delta).
QUILLON_API void PSUBShownPos(PSNet* net, PSNode* node, float* out);
// The leaf quad holding (s, t) of a quad, with its own coordinates.
QUILLON_API PSQuad* PSQuadDescend(PSNet* net, PSQuad* quad, double* s, double* t);
QUILLON_API void PSQuadPointAt(PSNet* net, PSQuad* quad, double s, double t, float* out);
// The calling thread's refined grid of a regular quad ((2^k + 1)^2 points,
// k = curLevel - quad level >= 1), null when none can be had. With compute
// 0 only a grid already held is answered.
QUILLON_API const float* PSQuadPatchGrid(PSNet* net, PSQuad* quad, int compute);
QUILLON_API void PSQuadPatchNormal(PSNet* net, PSQuad* quad, double s, double t, float* out);
QUILLON_API void PSUBTablePoint(PSNet* net, PSQuad* quad, double v, double x, float* pos);
QUILLON_API void PSUBTablePointNormal(PSNet* net, PSQuad* quad, double v, double x, float* pos,
                                      float* normal);
// Table points k (or list[k]) for k < count into pair A (and B).
QUILLON_API void PSUBTableEvalPos(PSNet* net, const PSLevelTable* table, PSPair* pair, MeshPolygon* polygon,
                                  const int32_t* list, int count);
QUILLON_API void PSUBTableEvalPosNormal(PSNet* net, const PSLevelTable* table, PSPair* pair,
                                        MeshPolygon* polygon, const int32_t* list, int count);
// u and v of table points on a UV net, two floats each.
QUILLON_API void PSUBTableEvalUV(PSNet* net, const PSLevelTable* table, float* out, MeshPolygon* polygon,
                                 const int32_t* list, int count);
// Grows box (min xyz, max xyz) by a quad's surface; first is set while empty.
QUILLON_API void PSQuadBound(PSNet* net, PSQuad* quad, float* box, bool* first);
void PSUBFillOperations(PolyType* type);
// The UV net of a map; a missing one is built apart and linked in when
// complete on the main thread, and answered null on other threads.
QUILLON_API PSNet* PSUBUVNet(Mesh* mesh, VMap* map);
// Unlinked nets, for building apart from the list that readers walk.
PSNet* PSUBNetCreateApart(PSUBMeta* meta, VMap* uvMap);
void PSUBNetLink(PSUBMeta* meta, PSNet* net);
// --- Displacements: records, frames, sessions, undo (psub_disp.cpp, psub_frame.cpp, psub_edit.cpp) ---
//
// A node's displacement record sits in front of its link (PSN_DISP; the
// long form also PSN_DISP_LONG). The short form holds d in the node's
// local frame (tangent, bitangent, normal); the long form, made only in
// object mode (editActive), also holds an object-space delta o.

// The short record, null for a long one; without a record null, or with
// create a new zeroed one.
QUILLON_API PSDisp* PSDispShort(PSNode* node, int create);
// The long record; a short one is lengthened when create is set.
QUILLON_API PSDispLong* PSDispLongRecord(PSNode* node, int create);
// A short record replaced by a long one with the same d; null without a record.
QUILLON_API PSDispLong* PSDispLengthen(PSNode* node);
// A long record replaced by a short one with the same d; null otherwise.
QUILLON_API PSDisp* PSDispShorten(PSNode* node);
// Drops the record (link restored); nothing without one.
QUILLON_API void PSDispRemove(PSNode* node);
// d of the node's record (short or long), null without one.
QUILLON_API float* PSDispVector(PSNode* node);
// 1 with a prediction from the node's parents (working positions, or base positions).
QUILLON_API int PSNodePredict(PSNet* net, PSNode* node, float* out);
QUILLON_API int PSNodePredictBase(PSNet* net, PSNode* node, float* out);
// The undisplaced position P: prediction moved by the base offset, else the base position.
QUILLON_API void PSNodeUndisplaced(PSNet* net, PSNode* node, float* out);
// The node of the same index in the source's position net, else the node.
QUILLON_API PSNode* PSNodeSource(PSNet* net, PSNode* node);
QUILLON_API PSNet* PSNodeSourceNet(PSNet* net, PSNode* node);
QUILLON_API int PSPolyUpdateDispFlag(MeshPolygon* polygon, PSNet* net);
QUILLON_API void PSUBNormCacheClear(PSNet* net, PSNode* node);

// Frames: 1 with a frame, else 0 and the unit axes.
QUILLON_API int PSNodeFrame(PSNet* net, PSNode* node, float* T, float* B, float* N);
QUILLON_API void PSNodeToObject(PSNet* net, PSNode* node, const float* d, float* out);
QUILLON_API void PSNodeToLocal(PSNet* net, PSNode* node, const float* v, float* out);
QUILLON_API PSPoly* PSNodeFramePoly(PSNode* node);
QUILLON_API PSQuad* PSNodeMaker(PSNode* node);
QUILLON_API PSPoly* PSQuadFramePoly(PSNet* net, PSQuad* quad);
QUILLON_API PSVert* PSNodeFrameVert(PSNode* node);
QUILLON_API int PSUBFramesSave(PSNet* net);
QUILLON_API void PSUBFramesRestore(PSNet* net);
QUILLON_API int PSUBNetCopySource(PSNet* net);
QUILLON_API void PSUBDispApply(PSNet* net, int refresh);
QUILLON_API void PSUBBasePosStore(PSNet* net, int updatedOnly);
QUILLON_API int PSNodeHasDisp(PSNet* net, PSNode* node);
QUILLON_API void PSNodeApplyDisp(PSNet* net, PSNode* node);
QUILLON_API void PSNodeStoreDisp(PSNet* net, PSNode* node);
QUILLON_API void PSUBPolysUpdateDispFlag(PSNet* net, uint32_t markMode);
QUILLON_API void PSUBNetRaiseLevel(PSNet* net, int prevLevel);

// Position passes the displacement steps reuse (psub_pos.cpp).
QUILLON_API void PSUBLevelZeroPass(PSNet* net);
// Level passes buildLevel = from .. to - 1 over the polygons of a mark mode.
QUILLON_API void PSUBLevelPasses(PSNet* net, uint32_t markMode, int from, int to);
QUILLON_API void PSUBLevelBufFree(PSNet* net);

// Sessions: the session octree goes before any rebuild or trim of its net.
QUILLON_API void PSUBSessionOctreeDestroy(PSNet* net);
// The shown position of a node; stroke: the net's mesh is a stroke instance.
QUILLON_API void PSNodeShowPos(PSNet* net, PSNode* node, int stroke, float* pos);
// The node mark mask of the stroke merge running (0 outside one).
QUILLON_API uint32_t PSUBStrokeMergeMask(void);
// The undo record of a clear: it swaps the displacements it holds with the
// mesh's on every undo and redo.
QUILLON_API void PSUBClearDispRecord(Mesh* mesh);

// The 'PSUB' record's merge hooks (psub_undo.cpp): the undo-record hook of
// a polygon an edit copy replaces, and the hook of a polygon a merge adds
// (its displacements come off and go back on when the merge's step runs
// forward).
QUILLON_API void* PSUBMergeEdited(MeshPolygon* target, Mesh* mesh, void* step);
QUILLON_API void PSUBMergeNew(MeshPolygon* polygon, Mesh* other, Mesh* mesh, void* step);

// --- Template bodies ---------------------------------------------------------------------

template <class Fn>
void PSUBForPolygons(Mesh* mesh, uint32_t mode, Fn&& fn)
{
    const uint32_t types[2] = {POLY_PSUBDIV, 0};
    MeshEnumeratePols(
        mesh, mode, types,
        [](MeshPolygon* polygon, void* data, void*) {
            if (!(polygon->head.sysFlags & MESH_SYS_DEAD))
                (*static_cast<std::remove_reference_t<Fn>*>(data))(polygon);
            return 0;
        },
        &fn, nullptr, nullptr);
}

template <class Fn>
void PSQuadTreeAtLevel(PSQuad* quad, int level, Fn& fn)
{
    const int l = PSQuadLevelOf(quad);
    if (l == level) {
        fn(quad);
        return;
    }
    if (l < level && quad->children)
        for (int c = 0; c < 4; ++c)
            PSQuadTreeAtLevel(&quad->children[c], level, fn);
}

template <class Fn>
void PSUBForQuadsAtLevel(PSNet* net, PSPoly* poly, int level, Fn&& fn)
{
    if (!poly || !poly->quads)
        return;
    if (PSUBMultiResGrid(net->meta)) {
        PSQuad* first = PSQuadFirstAtLevel(poly, level);
        if (!first)
            return;
        poly->levelList = first;
        PSQuad* q = first;
        do {
            PSQuad* next = q->next;
            fn(q);
            q = next;
        } while (q && q != first);
        return;
    }
    for (int i = 0; i < poly->n; ++i)
        PSQuadTreeAtLevel(&poly->quads[i], level, fn);
}

template <class Fn>
void PSUBForOwnedCorners(PSNet* net, PSPoly* poly, int level, Fn&& fn)
{
    PSUBForQuadsAtLevel(net, poly, level, [&](PSQuad* q) {
        for (int k = 0; k < 4; ++k)
            if (q->flags & (PSQ_OWNS0 << k))
                fn(q->corner[k]);
    });
}
