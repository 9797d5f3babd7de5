// ptch_internal.h -- shared by the subdivision polygon type sources
// (ptch_*.cpp): the subdivision surface records (layers, vertex, edge and
// polygon records), level tables, corner-quad patches and the vertex-buffer
// state.
#pragma once

#include <stdint.h>

#include <sollum/xtra.h>
#include <sollum/zone.h>

#include <quillon/export.h>
#include <quillon/meshvmap.h>

// Entries marked QUILLON_API are exported for the tests.
#include <quillon/poly.h>
#include <quillon/polyvbuf.h>
#include <quillon/ptch.h>
#include <quillon/pvmathgeom.h>

// The source name of the family's assertion lines.
#define PTCH_SOURCE "quillon/ptch"

#define SUBD_MAX_LEVEL 24
#define SUBD_TABLES 256

// Change events of the level setters
enum {
    PTCH_EVENT_BEFORE = 0x140000,
    PTCH_EVENT_AFTER = 0x100,
    PTCH_EVENT_AFTER_PSUB = 0x103,
};

struct SUBDMeta;
struct SUBDEdge;

// Vertex record flags (top byte of the uses word)
enum {
    SUBDV_FIXED = 0x1,
    SUBDV_SEAM = 0x2,
};

struct SUBDVertex
{
    SUBDVertex* next;
    SUBDEdge* edges; // on the first record of the chain only
    MeshVertex* vertex;
    MeshPolygon* polygon; // whose own UV this record carries; null on the first
    float vertexPoint[3];
    float limit[3];
    MeshVertex* crease[2];
    float sharpness;
    uint32_t uses; // low 24 bits: corners using it; top byte SUBDV_*
};

inline int SUBDUses(const SUBDVertex* v)
{
    return static_cast<int>(v->uses & 0xFFFFFFu);
}
inline uint32_t SUBDFlags(const SUBDVertex* v)
{
    return v->uses >> 24;
}

struct SUBDEdge
{
    SUBDEdge* next;
    SUBDVertex* start;
    SUBDVertex* end;
    MeshPolygon* polygon[2];
    float edgePoint[3];
    float midpoint[3];
    float startControl[3];
    float endControl[3];
    float weight;
    uint8_t corner[4]; // start in polygon 0, start in polygon 1, end in 0, end in 1
};

struct SUBDCorner
{
    SUBDEdge* edge; // to the next corner
    SUBDVertex* record;
    float midpoint[3];
    float inner[3];
};

struct SUBDPoly
{
    SUBDCorner* corners;
    float face[3];
    float centre[3];
    uint8_t count;
};

struct SUBDLayer
{
    SUBDLayer* next; // the layer list
    SUBDMeta* owner;
    XtraSlot* polygons; // SUBDPoly blocks
    XtraSlot* vertices; // first SUBDVertex
    VMap* weights;
    VMap* uv; // null for the position layer
    BZZone* edgeZone;
    BZZone* vertexZone;
    MeshIC* ic;
    MeshPPCache* points;
    char* name;
    int32_t polygonCount;
    int32_t valid;
};

struct SUBDLevelTable
{
    float* params;    // u, v, corner quad (as float) per record
    int32_t* quads;   // 4 per quad
    int32_t* corners; // n per point
    int32_t* outline;
    float* weights; // n per point
    int32_t pointCount;
    int32_t quadCount;
    int32_t weightsPerPoint;
    int32_t outlineCount;
    int32_t paramCount;
    int32_t cornerCount;
    int32_t level;
};

struct SUBDScratch
{
    float* positions;
    float* normals;
    int32_t capacity;
};

struct SUBDMeta
{
    Mesh* mesh;
    SUBDLayer* layers; // the position layer first
    void* semaphore;
    SUBDLevelTable* tables[SUBD_TABLES];
    int32_t tableLevel;
};

struct SUBDPatch
{
    float net[3][3][3];
    float row[3][3];    // at the cached u: rows v = 1, 1/2, 0
    float column[3][3]; // at the cached v: columns u = 1, 1/2, 0
    float crease;
    float crease2;
    float step;
    float tolerance;
    float u, v;
    int32_t creaseType;
};

// --- Records and construction (ptch_subd.cpp) ---------------------------------------

PolyType* SUBDTypeRecord(void);
SUBDMeta* SUBDMetaOf(Mesh* mesh);
QUILLON_API SUBDLayer* SUBDBaseLayer(Mesh* mesh);
// A layer, appended to the list when link is non-zero.
SUBDLayer* SUBDLayerCreate(SUBDMeta* meta, VMap* map, int link);
void SUBDLayerLink(SUBDMeta* meta, SUBDLayer* layer);
void SUBDLayerFree(SUBDLayer* layer);
const MeshMetaHandlers* SUBDMetaHandlers(void);
int SUBDLayerBuild(SUBDLayer* layer, uint32_t bits);
// The existing UV layer of a map (null map: the position layer).
SUBDLayer* SUBDFindLayer(SUBDMeta* meta, VMap* map);
SUBDLayer* SUBDUVLayer(Mesh* mesh, VMap* map);
QUILLON_API SUBDPoly* SUBDPolyOf(SUBDLayer* layer, MeshPolygon* polygon);
QUILLON_API SUBDVertex* SUBDVertexOf(SUBDLayer* layer, MeshVertex* vertex);
// Frees the level tables (under the semaphore).
void SUBDFreeTables(SUBDMeta* meta);
// The subdiv draw level of a mesh clamped to 1..24.
int SUBDTableLevel(Mesh* mesh);

// --- Level tables and patches (ptch_table.cpp) --------------------------------------

QUILLON_API SUBDLevelTable* SUBDLevelTableCreate(int n, int level);
QUILLON_API void SUBDLevelTableFree(SUBDLevelTable* table);
// The shared table for n corners at the metadata's level, made on demand.
SUBDLevelTable* SUBDSharedTable(SUBDMeta* meta, int n);
void SUBDScratchReserve(SUBDScratch* scratch, int points);
void SUBDScratchFree(SUBDScratch* scratch);
// The calling thread's scratch, valid until its next use on the thread.
SUBDScratch* SUBDThreadScratch(int points);
QUILLON_API void SUBDPatchSetup(SUBDLayer* layer, MeshPolygon* polygon, SUBDPatch* patch, int corner,
                                int creases, int level);
QUILLON_API void SUBDPatchEval(SUBDPatch* patch, float* position, float* normal, float u, float v);
void SUBDPatchPosition(SUBDPatch* patch, float* position, float u, float v);
void SUBDQuadSpan(const float* p1, const float* pm, const float* p0, float t, float* position,
                  float* derivative);
// Evaluates the table's points (all, or those listed) into positions (and
// normals when given) for the polygon in the layer.
void SUBDGridEval(SUBDLayer* layer, MeshPolygon* polygon, SUBDLevelTable* table, const int32_t* list,
                  int count, float* positions, float* normals);

// The index kinds (0 to 3) of a vertex-buffer request for a polygon over a
// table, elements of them from the request's running counts; and the
// table-weighted corner values of kinds 7 and 8 (false when a corner, or
// the map, gave none). The multiresolution type writes its buffers with
// them too.
void SUBDVBWriteIndices(PolyVBDesc& d, MeshPolygon* polygon, const SUBDLevelTable* t, int elements);
bool SUBDVBCornerValues(const PolyVBDesc& d, MeshPolygon* polygon, const SUBDLevelTable* t, const int32_t* list,
                        int count, int dim, float* out);
// Whether a request's map takes smooth UVs from a UV layer or net: a
// texture map while the mesh does not ask for linear UVs.
bool SUBDVBSmoothUV(const PolyVBDesc& d, bool linearUV);

// The tessellation answers of the subdivision and multiresolution types:
// none; the counts of a level table; the table with its evaluated points
// (normals null when not asked for).
void SUBDTessNone(PolyTess* t);
void SUBDTessCounts(PolyTess* t, const SUBDLevelTable* table);
void SUBDTessTable(PolyTess* t, const SUBDLevelTable* table, float* positions, float* normals);
// The unnormalised normal of a table quad's first triangle over its
// evaluated points: (p0 - p2) x (p1 - p2).
void SUBDQuadCross(const float* positions, const int32_t* quad, float* out);

// --- Type records (ptch_level.cpp, ptch_subdop.cpp, ptch_spatch.cpp, ptch_patch.cpp) ---

void SUBDFillOperations(PolyType* type);
int SUBDRegisterInterface(void);
// The 2L + 1 points of an edge's limit curve; 0 outside the polygon.
int SUBDEdgeCurve(SUBDLayer* layer, MeshPolygon* polygon, int edge, int level, float* out);
// The records as last filled, null before.
PolyType* SPCHTypeRecord(void);
PolyType* PTCHTypeRecord(void);

// --- Legacy patches (ptch_patch.cpp) --------------------------------------------------------

struct PTCHVertex;
struct PTCHEdge;

struct PTCHMeta
{
    Mesh* mesh;
    XtraSlot* polygons; // PTCHPoly blocks
    XtraSlot* vertices; // PTCHVertex blocks
    VMap* weights;
    BZZone* edgeZone;
    int32_t valid;
    int32_t level;
    int32_t quadCount;
    int32_t triPoints;
    int32_t quadPoints;
    int32_t* triangles; // 3 per triangle
    int32_t* quads;     // 4 per quad
    int32_t* weightIndices;
    float* triParams;   // 3 per point
    float* quadWeights; // 4 per point
    float* positions;
    float* normals;
};

// Builds the tables of a level (clamped to 1..4095) when it differs.
QUILLON_API void PTCHMetaSetLevel(PTCHMeta* meta, int level);
QUILLON_API const MeshMetaHandlers* PTCHMetaHandlers(void);
// The handle scale of a vertex weight.
QUILLON_API float PTCHHandleScale(float weight);
