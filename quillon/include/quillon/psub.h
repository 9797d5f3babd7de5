// psub.h -- multiresolution subdivision polygons ("psubdiv", 'PSUB'): the
// node interface and the level and mode settings.
//
// Every subdivision step of a psubdiv polygon (3 to 255 vertices) is kept as
// a grid of quads over shared points, the nodes: level 1 has one quad per
// polygon corner, each further level splits every quad into four (all of
// them with multiresolution on, only the irregular ones otherwise). A mesh
// keeps one net of nodes for its positions and one per UV map asked for.
// Nodes are reached by walks over a polygon's quads at the current level
// (or the finest with option PSUB_OPT_FINEST), by index, or through a node
// list. A node's 16-bit flags word is also its mark word: bits 12 to 15 are
// free marks for callers. A 32-bit mark value sets its low 16 bits and
// clears its high 16 bits (setting wins).
//
// Walks change node flags and must not overlap on one mesh (main thread).
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct VMap VMap;
typedef struct PSNet PSNet;
typedef struct PSNode PSNode;
typedef struct PSQuad PSQuad;

// Options of the walks and lists
enum {
    PSUB_OPT_DISP = 0x1,   // fetch position and displacement before the pre-visit
    PSUB_OPT_NORMAL = 0x2, // compute the normal for the post-visit
    PSUB_OPT_CACHED = 0x4, // take normals through the long record also while editing
    PSUB_OPT_FINEST = 0x8  // the finest level instead of the current one
};

// 0 skips the node (not processed, not counted, no visit mask); weight starts at 1.
typedef int (*PSPreVisitFn)(void* user, MeshPolygon* polygon, PSNode* node, PSQuad* quad, int corner,
                            float* pos, float* disp, float* weight);
// 1 stops the walk at once; 0 goes on; another value finishes the quad and stops.
typedef int (*PSPostVisitFn)(void* user, MeshPolygon* polygon, PSNode* node, PSQuad* quad, int corner,
                             float* pos, float* disp, float* normal, float weight);

// The block that drives a node walk.
typedef struct PSVisit
{
    intptr_t reserved;
    PSPreVisitFn preVisit;
    PSPostVisitFn postVisit;
    void* user;
    MeshPolygon* polygon;
    uint32_t visitMask;
    uint32_t markWord;
    int32_t wantNormal;
    int32_t wantDisp;
    int32_t count;
    int32_t cachedNormal;
    uint32_t options;
    int32_t levelLimit;
} PSVisit;

QUILLON_EXTERN_C_BEGIN

// --- Nets ---------------------------------------------------------------------------

// The position net to use for a mesh (a stroke's source while it is being
// sculpted); raises ZTe_FAILED when the mesh has no multiresolution data.
QUILLON_API PSNet* PSUBMeshNet(Mesh* mesh);
// The same choice for a polygon: the position net (map null) or the UV net
// of the map, null when that has not been made.
QUILLON_API PSNet* PSUBFindNet(Mesh* mesh, MeshPolygon* polygon, VMap* map);

// --- Walks and marks ----------------------------------------------------------------

QUILLON_API int PSUBEnumerateNodes(Mesh* mesh, uint32_t markMode, PSPostVisitFn postVisit, uint32_t options,
                                   void* user);
QUILLON_API int PSUBEnumeratePolyNodes(Mesh* mesh, MeshPolygon* polygon, uint32_t visitMask,
                                       PSPreVisitFn preVisit, PSPostVisitFn postVisit, uint32_t options,
                                       int* count, void* user, int levelLimit);
QUILLON_API int PSUBMarkPolyNodes(Mesh* mesh, MeshPolygon* polygon, uint32_t options, uint32_t mark);
QUILLON_API void PSUBSetNodeMark(PSNode* node, uint32_t mark);
QUILLON_API uint32_t PSUBGetNodeMark(PSNode* node);
QUILLON_API void PSUBMarkNodes(Mesh* mesh, uint32_t mark);
QUILLON_API void PSUBMarkCurrNodes(Mesh* mesh, uint32_t mark);

// --- Node lists ---------------------------------------------------------------------

// The distinct nodes of a polygon at the walk level. maxCount > 0: into the
// caller's buffer (quads and corners out get null), null when the polygon
// has more candidate corners than maxCount. maxCount 0: allocated arrays the
// caller frees (count pointers; quads count pointers; corners count 16-bit).
QUILLON_API PSNode** PSUBPolyNodeList(Mesh* mesh, MeshPolygon* polygon, uint32_t options, int maxCount,
                                      int* count, PSNode** buffer, PSQuad*** quadsOut, uint16_t** cornersOut);
// The node list (allocated) and, into indices, one 16-bit index into it per
// corner of every quad of the level: four per quad. The buffer must hold 4
// entries per quad of the level.
QUILLON_API PSNode** PSUBPolyNodeTraceList(Mesh* mesh, MeshPolygon* polygon, uint32_t options, int* count,
                                           void* reserved, int* indexCount, uint16_t* indices);
// The same with the index buffer's capacity: when it is too small, nothing
// is written and the call raises ZTe_OUTOFBOUNDS.
QUILLON_API PSNode** PSUBPolyNodeTraceListN(Mesh* mesh, MeshPolygon* polygon, uint32_t options, int* count,
                                            int* indexCount, uint16_t* indices, int capacity);

// --- Nodes --------------------------------------------------------------------------

QUILLON_API int PSUBNodeIndex(PSNode* node);
QUILLON_API int PSUBNodeLevel(PSNode* node);
QUILLON_API int PSUBQuadLevel(PSQuad* quad);
QUILLON_API int PSUBNodeNum(Mesh* mesh);
QUILLON_API PSNode* PSUBNodeByIndex(Mesh* mesh, int index);
// 1 when the node has a short displacement record (disp gets it, else zeros).
QUILLON_API int PSUBGetNodePos(Mesh* mesh, PSNode* node, float* pos, float* disp);
QUILLON_API void PSUBGetNodeBasePos(Mesh* mesh, PSNode* node, float* pos);
// The bit length of n for n >= 1 (1 -> 1, 4 -> 3), n itself below.
QUILLON_API int PSUBConvertLevel(int n);

// --- Level and mode settings ----------------------------------------------------------
//
// Kept in the mesh's levels record and in its multiresolution data; each
// setter sends 0x140000 first, the mode setters 3 last.

QUILLON_API int PSUBGetCurrentLevel(Mesh* mesh);
// Answers the level as passed.
QUILLON_API int PSUBSetCurrentLevel(Mesh* mesh, int level);
QUILLON_API int PSUBGetBoundRule(Mesh* mesh);
QUILLON_API void PSUBSetBoundRule(Mesh* mesh, int rule);
QUILLON_API int PSUBGetMultiReso(Mesh* mesh);
QUILLON_API void PSUBSetMultiReso(Mesh* mesh, int on);
QUILLON_API int PSUBGetNormCache(Mesh* mesh);
QUILLON_API void PSUBSetNormCache(Mesh* mesh, int on);
// Rebuilds the position net after polygon changes.
QUILLON_API void PSUBUpdateTopology(Mesh* mesh);

// --- Displacements, sculpt sessions, displacement undo and tables --------------------
//
// A node's displacement is kept in its local frame (tangent, bitangent,
// normal) relative to where its parents predict it, so that sculpted detail
// follows the cage. In object mode (an edit session, PSUBDispToObject or
// PSUBEditSet) each edited node also carries an object-space delta from its
// working position to its shown one. Main thread only.

// objectSpace: the node's object delta; else its local displacement (zeros
// when that record is missing).
QUILLON_API void PSUBGetNodeDisp(Mesh* mesh, PSNode* node, int objectSpace, float* out);
// Moves the node's shown position to pos: in object mode as its object
// delta, otherwise folded into its local displacement.
QUILLON_API void PSUBSetNodePos(Mesh* mesh, PSNode* node, const float* pos);
// Enters or leaves object mode without converting anything.
QUILLON_API void PSUBEditSet(Mesh* mesh, int value);
// Every displacement into object deltas (answers 1); every delta back into
// local displacements (0); every delta dropped (0).
QUILLON_API int PSUBDispToObject(Mesh* mesh);
QUILLON_API int PSUBDispToLocal(Mesh* mesh);
QUILLON_API int PSUBDispToBase(Mesh* mesh);
// Removes the displacements of the polygons of a mark mode (0: all), as
// one undoable step.
QUILLON_API void PSUBClearDisp(Mesh* mesh, uint32_t markMode);
// Copies the multiresolution settings and local displacements of source
// to target when both have as many polygons.
QUILLON_API void PSUBCopyMesh(Mesh* target, Mesh* source);

// --- Surface evaluation and corner and UV queries --------------------------------------
//
// The surface of a polygon at the current level; safe on render threads
// (PSUBCornerNormal too); the UV queries and the UV node walk stay on the
// main thread.

// Called for each quad of a polygon: a regular quad's refined grid (isGrid
// 1: (2^(current level - quad level) + 1)^2 points, row by row) or a leaf's
// four corners (isGrid 0), with four corner normals. Non-zero stops the walk.
typedef int (*PSQuadVisitFn)(void* user, const float* positions, const float* normals, int isGrid,
                             int quadLevel, int levelLimit);
// Called for each node of a polygon with its UV (the polygon's corner UVs
// interpolated over the grid) and its displacement; non-zero stores disp.
typedef int (*PSUVNodeFn)(void* user, MeshPolygon* polygon, PSNode* node, float* uv, float* disp);

// Visits the quads of a polygon down to the current level (PSUB_OPT_FINEST:
// the level); answers the first non-zero visit, else 0.
QUILLON_API int PSUBEnumeratePolyQuads(Mesh* mesh, MeshPolygon* polygon, PSQuadVisitFn visit,
                                       uint32_t flags, void* user);
// The unit surface normal at a polygon corner; 0 without data.
QUILLON_API int PSUBCornerNormal(Mesh* mesh, MeshPolygon* polygon, int corner, float* normal);
// The subdivided UV of a corner (third component 0); 0 without a UV net.
QUILLON_API int PSUBGetUVCorner(Mesh* mesh, VMap* map, MeshPolygon* polygon, int corner, float* uv);
// The box (min x, y, z, max x, y, z) of the polygon's UV net points; 1 when
// it was written, 0 without a UV net.
QUILLON_API int PSUBGetUVBBox(Mesh* mesh, VMap* map, MeshPolygon* polygon, float* box);
// Calls visit for every node of the polygon at the current level
// (PSUB_OPT_FINEST: the level) when its UVs pass PSUBUVRangeOK.
QUILLON_API void PSUBEnumeratePolyUVNodes(Mesh* mesh, VMap* map, MeshPolygon* polygon, PSUVNodeFn visit,
                                          uint32_t options, void* user);
// 1 when every corner has a UV, the UVs span less than 1 in u and in v and
// u does not cross a half-unit boundary.
QUILLON_API int PSUBUVRangeOK(VMap* map, MeshPolygon* polygon);
// Sessions. Begin answers 0 when multiresolution is off or a session is
// open. The functions accept a stroke instance of the mesh.
QUILLON_API int PSUBEditBegin(Mesh* mesh);
QUILLON_API void PSUBEditEnd(Mesh* mesh);
// Spreads the current level's deltas to the finer levels of the polygons
// of a mark mode: by midpoints, or with smooth by the subdivision rules.
QUILLON_API void PSUBEditStroke(Mesh* mesh, uint32_t markMode, int smooth);
QUILLON_API void PSUBStrokeMergeBegin(uint32_t strokeId, uint32_t nodeMask);
QUILLON_API void PSUBStrokeMergeEnd(void);
// The shown position of the vertex's node; 0 without one.
QUILLON_API int PSUBGetCorner(Mesh* mesh, MeshVertex* vertex, float* pos);

typedef struct PSICNode
{
    PSNode* node;
    float pos[3];
    float normal[3];
} PSICNode;

// The nodes joined by a quad side to the node at the quad's corner, in a
// rolling buffer (valid until the thread's ring comes round; not freed).
QUILLON_API PSICNode* PSUBICNodeList(Mesh* mesh, PSQuad* quad, int corner, int* count);
// The mirror of a node across the plane coordinate[axis] = plane among the
// nodes of search, or null; pairs found are remembered for the session.
QUILLON_API PSNode* PSUBSymmetricNode(Mesh* mesh, MeshPolygon* polygon, MeshPolygon* search, PSNode* node,
                                      int axis, float plane, PSQuad* quad, int corner, PSQuad** outQuad,
                                      int* outCorner);

// Undo: nothing is recorded unless undo records on the main thread. mask 0
// records every node of the polygon's finest level, else those whose flags
// share a bit with it.
QUILLON_API void PSUBPolyAddUndoAction(Mesh* mesh, MeshPolygon* polygon, uint32_t mask);
QUILLON_API void PSUBMeshAddUndoAction(Mesh* mesh);

// A polygon's displacements on one grid per corner (side 2^(level - 1) + 1
// points, x + y * side), in object space.
typedef struct PSUBDispRow
{
    float* disp;     // side * side * 3, or null
    float* base;     // side * side * 3, or null
    PSNode** nodes;  // side * side, or null
    MeshVertex* vertex;
} PSUBDispRow;

typedef struct PSUBDispTable
{
    PSUBDispRow* rows;
    int32_t count;
    int32_t side;
    int32_t level;
} PSUBDispTable;

enum {
    PSUB_TABLE_DISP = 0x1,
    PSUB_TABLE_BASE = 0x2,
    PSUB_TABLE_NODES = 0x4,
};

// The caller owns the table; null for a polygon of fewer than 3 or more
// than 255 vertices, nothing asked for, or multiresolution off.
QUILLON_API PSUBDispTable* PSUBDispTableCreate(Mesh* mesh, MeshPolygon* polygon, uint32_t what);
// Writes the table's disp grids onto a polygon of as many vertices as
// object deltas; needs object mode.
QUILLON_API void PSUBDispTablePaste(Mesh* mesh, MeshPolygon* polygon, const PSUBDispTable* table);
QUILLON_API void PSUBDispTableDestroy(PSUBDispTable* table);

QUILLON_EXTERN_C_END
