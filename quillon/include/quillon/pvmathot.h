// pvmathot.h -- the polygon octree of a mesh ("octtree"), the walks over it
// and the intersection of a ray with polygons.
//
// Every polygon is put in a display bin by the mesh-bin function table that
// the shading model installs (MeshSetBinFunctions; without one, every
// polygon goes into one bin), and each bin keeps its polygons in an octree
// of float boxes. Hidden polygons (MESH_MARK_HIDE) and visible ones stand
// in two bin tables (0 hidden, 1 visible).
//
// The octree is lazy: validation bins the polygons and computes their
// boxes, and every bin holds all its polygons in its root cell. The first
// walk of a table computes the table's bounds and sorts each bin into
// cells; a later change of positions flattens the cells again and the next
// walk sorts anew. Sorting takes the metadata lock; validation belongs to
// the main thread.
//
// Walks take a table selection: bit 0x1 the hidden table, bit 0x2 the
// visible one, walked in that order. A cell test (data, min, max) answering
// 0 skips a cell with its subtree; a visit (data, polygon) answering 0 ends
// the visit of the current cell (its remaining polygons and its children).
#pragma once

#include <stdint.h>

#include <sollum/ord.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmathgeom.h>

typedef struct HashTable HashTable;
typedef struct XtraSlot XtraSlot;
typedef struct MeshOTBin MeshOTBin;
typedef struct MeshOTCell MeshOTCell;
typedef struct MeshOTEntry MeshOTEntry;

#define MESHVB_MAIN_SLOTS 20

// The mesh-bin function table of the shading model.
typedef struct MeshBinFunctions
{
    void* (*contextCreate)(Mesh* mesh);                  // the mesh's bin context
    void (*contextRelease)(Mesh* mesh, void* context);   // when the octree goes
    void* (*binOf)(void* context, MeshPolygon* polygon); // a polygon's bin key
    void (*binningDone)(void* context);                  // after a complete binning
    // Optional: before a complete binning; binOf outside one only looks up.
    void (*binningStart)(void* context);
    // Optional: the bin's vertex-buffer signature test (null: valid) and its
    // reset before a complete binning.
    int (*avbIsValid)(void* binKey);
    uint32_t (*avbReset)(void* binKey);
    // Optional: before the octree of a mesh is validated, outside the
    // metadata lock. Work that evaluates the scene (the groups a bin key is
    // made of) belongs here: evaluation takes the cache's lock and then the
    // metadata lock, so it must never run under the metadata lock.
    void (*prepare)(Mesh* mesh);
} MeshBinFunctions;

// Table states
enum {
    MESHOT_BOUNDS = 0x1, // the root boxes hold their bins
    MESHOT_SORTED = 0x2, // the bins are split into cells
};

typedef struct MeshOT
{
    HashTable* tables[2]; // MeshOTBin by key: 0 hidden, 1 visible polygons
    Mesh* mesh;
    void* binContext;
    XtraSlot* entrySlot; // MeshOTEntry on every polygon of the family
    MeshPPCache* points;
    uint32_t cellCounter;   // the number of the last cell made
    uint32_t binnedCount;   // polygons placed by the last binning
    uint32_t tableState[2]; // MESHOT_*, read and written atomically
    int32_t displayWanted;  // display buffers asked for
    int32_t curveSet;       // curve polygons in the display
    int32_t walking;        // 1 while a walk or a sort runs (atomic)
    uint32_t binsChanged;   // counted by the bin check

    // Buffer variants and UV display clients (pvmathvb.h).
    VMap* colorMap;           // the map whose colours the bins hold
    XtraSlot* lineSlot;       // per polygon: its cage start, then its guide start
    XtraSlot* pointSlot;      // per vertex: its number in the point buffers
    AVBuffer* pointPositions; // 3 floats per visible vertex
    AVBuffer* pointIndices;   // 1 integer per visible vertex
    int32_t pointCounter;
    int32_t updateMode; // 1 while marked points or UV vertices are rewritten in place
    OrdArray uvClients; // MeshVBUVClient, in order of creation
    AVBuffer* uvLines;  // shared by every UV client: polygon outlines
    AVBuffer* uvTriangles;
} MeshOT;

struct MeshOTBin
{
    MeshOTBin* next; // the table's chain
    MeshOT* owner;
    void* key;
    MeshOTCell* root;
    int32_t polygonCount;

    // Display buffers (pvmathvb.h). The main descriptors in use come first;
    // the refresh builds rewrite one descriptor's buffer in place.
    PolyVBDesc mainDesc[MESHVB_MAIN_SLOTS];
    PolyVBuf* mainRefresh[MESHVB_MAIN_SLOTS];
    PolyVBDesc curveDesc[2]; // {1, lines}, {1, positions}: polygons without surface vertices
    PolyVBuf* curveRefresh;
    uint32_t mainCount;
    uint32_t largestVertices; // display vertices of the busiest polygon
    int32_t vertexCount;
    int32_t elementCount;    // triangles while shaded clients exist
    AVBuffer* basePositions; // undisplaced copies of a displaced bin (system memory)
    AVBuffer* baseNormals;
    AVBuffer* shadingNormals; // copy of the set-0 normals in the display buffer type
    PolyVBDesc baseDesc[2];   // {0, positions}, {0, normals} over the base copies
    PolyVBuf* baseRefresh;
    double maxDisplacement;

    // Buffer variants, laid out vertex for vertex like the main buffers.
    PolyVBDesc colorDesc;    // {0, map}: vertex colours
    PolyVBDesc guideDesc[2]; // {2, lines}, {2, positions}
    PolyVBDesc cageDesc[2];  // {3, lines}, {3, positions}
    AVBuffer* flipNormals;
    PolyVBDesc flatDesc; // {0, polygon normals}
    PolyVBuf* flatRefresh;

    // Texture section: coordinates, tangents and displacement.
    uint32_t textureValue;     // handed to the displacement function
    uint32_t textureValue2;    // handed to the projection function
    AVBuffer* tangentFrame[3]; // unit dP/du, unit dP/dv, the shading normals once handed out
    PolyVBuf* texGenerator;    // while coordinates are refreshed
    uint32_t texFlags;         // 0x1 tangent frame wanted, 0x2 and 0x4 displaced
    int32_t tangentSamples;
    float tangentLength[2]; // average |dP/du|, |dP/dv|
    AVBuffer* texCoords;    // 2 floats per vertex
    char* uvName;           // the UV map's name, owned by the bin
    uint32_t uvData;        // handed to both UV functions
    uint32_t keys[2];       // compared when no map name is given
};

struct MeshOTEntry
{
    MeshOTEntry* next; // in its cell's list
    MeshPolygon* polygon;
    MeshOTBin* bin;
    float box[6]; // min x, y, z, max x, y, z
    int32_t indexCount;
    int32_t indexStart;
    int32_t vertexStart;
    int32_t uvVertexStart;
};

struct MeshOTCell
{
    float box[6]; // union of the boxes of its subtree when sorted
    MeshOTEntry* list;
    MeshOTCell* children[8]; // bit 0x1: above the centre on x, 0x2 on y, 0x4 on z
    uint32_t number;
};

typedef int (*MeshOTBinTestFn)(void* data, void* binKey);
typedef int (*MeshOTCellTestFn)(void* data, const float* min, const float* max);
typedef int (*MeshOTNumberTestFn)(void* data, uint32_t number);
typedef int (*MeshOTVisitFn)(void* data, MeshPolygon* polygon);
// The item that owns a mesh, or null (for the debug lines of the
// invalidations).
typedef struct CineItem CineItem;
typedef CineItem* (*MeshItemOfFn)(Mesh* mesh);

// The query of the geometric walks; their visits get it as data, with the
// caller's data in its last field.
typedef struct MeshOTQuery
{
    double origin[3];
    double direction[3];
    double scale[3];
    double coneAngle;
    double coneSine;
    double radius;
    double start;
    double end;
    void* data;
} MeshOTQuery;

// The data of the box walk's visits.
typedef struct MeshOTBoxQuery
{
    const double* box; // min x, y, z, max x, y, z
    void* data;
} MeshOTBoxQuery;

QUILLON_EXTERN_C_BEGIN

// --- The octree -----------------------------------------------------------------------

// The valid octree; count (optional) receives the binned polygon count.
QUILLON_API MeshOT* MeshOTValidatePCount(Mesh* mesh, int* count);
// The same, with the tables of the selection (0x1 hidden, 0x2 visible) sorted.
QUILLON_API MeshOT* MeshOTValidateSubdivision(Mesh* mesh, int tables);
// The bin key of a polygon.
QUILLON_API void* MeshOTPolyBin(Mesh* mesh, MeshPolygon* polygon);
// Mark the octree stale on the mesh and its instances (All: from the root
// of the instance chain); the Bin forms only for a bin check.
QUILLON_API void MeshOTInvalidate(Mesh* mesh);
QUILLON_API void MeshOTInvalidateAll(Mesh* mesh);
QUILLON_API void MeshOTBinInvalidate(Mesh* mesh);
QUILLON_API void MeshOTBinInvalidateAll(Mesh* mesh);
// Sets the lookup of a mesh's item that the All forms print (the mesh item
// module installs it; null removes it).
QUILLON_API void MeshOTSetItemHook(MeshItemOfFn fn);
// The mesh's item through that lookup; null without it.
QUILLON_API CineItem* MeshOTItemOf(Mesh* mesh);
// The root boxes of a table (0 hidden, 1 visible), and its cells.
QUILLON_API void MeshOTTableBounds(MeshOT* ot, int table);
QUILLON_API void MeshOTTableSort(MeshOT* ot, int table);

// --- Walks -------------------------------------------------------------------------------

QUILLON_API int MeshOTEnumerate(MeshOT* ot, int tables, MeshOTBinTestFn binTest, MeshOTCellTestFn cellTest,
                                MeshOTVisitFn visit, void* data);
// Without sorting or cell tests: each bin's polygons as they stand.
QUILLON_API void MeshOTEnumerateFlat(MeshOT* ot, int tables, MeshOTBinTestFn binTest, MeshOTVisitFn visit,
                                     void* data);
// One bin; the cell test sees cells only, the number test each cell with
// polygons (refusing it skips its polygons, not its children).
QUILLON_API int MeshOTEnumerateMBin(MeshOT* ot, int tables, void* binKey, MeshOTVisitFn visit, void* data);
QUILLON_API int MeshOTEnumerateMBinCull(MeshOT* ot, int tables, void* binKey, MeshOTCellTestFn cellTest,
                                        MeshOTNumberTestFn numberTest, MeshOTVisitFn visit, void* data);
// Geometric walks; scale (null: 1, 1, 1) enlarges the tested boxes.
QUILLON_API void MeshOTEnumerateRay(MeshOT* ot, int tables, const double* origin, const double* direction,
                                    const double* scale, MeshOTVisitFn visit, void* data);
QUILLON_API void MeshOTEnumerateLine(MeshOT* ot, int tables, const double* origin, const double* direction,
                                     const double* scale, MeshOTVisitFn visit, void* data);
QUILLON_API void MeshOTEnumerateRaySegment(MeshOT* ot, int tables, const double* origin,
                                           const double* direction, const double* scale, double start,
                                           double end, MeshOTVisitFn visit, void* data);
QUILLON_API void MeshOTEnumerateCone(MeshOT* ot, int tables, const double* apex, const double* axis,
                                     const double* scale, double halfAngle, MeshOTVisitFn visit, void* data);
QUILLON_API void MeshOTEnumerateCyl(MeshOT* ot, int tables, const double* origin, const double* axis,
                                    const double* scale, double radius, MeshOTVisitFn visit, void* data);
QUILLON_API void MeshOTEnumerateBBox(MeshOT* ot, int tables, const double* box, MeshOTVisitFn visit,
                                     void* data);

// --- Ray intersection ------------------------------------------------------------------

// The nearest visible polygon hit in front of the ray's origin, or null;
// distance receives its distance, normal (optional) its interpolated normal.
QUILLON_API MeshPolygon* MeshOTPolygonIntersect(MeshOT* ot, const double* origin, const double* direction,
                                                double* normal, double* distance);
// The distance of the nearest hit of the ray with the polygon's
// tessellation (negative behind the origin), or -1; normal and uv optional.
QUILLON_API double PolygonRayIntersect(Mesh* mesh, MeshPolygon* polygon, const double* origin,
                                       const double* direction, double* normal, VMap* uvMap, float* uv);

QUILLON_EXTERN_C_END
