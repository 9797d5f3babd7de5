// seam.h -- UV seam maps: for one texture layer item and one UV map name,
// every seam segment of the meshes the layer applies to (a mesh edge whose
// two polygons give it different UVs), paired with its twin across the
// seam, indexed by a quadtree over UV space. Texture lookups and bakes use
// them to find the seam at a UV position, to map a position across the seam
// and to blend a pixel with its counterpart on the other side.
//
// A map is built on its first query and again after any change on the
// "meshes" port (which only marks it invalid). Queries may run on render
// threads: they hold the map's shared lock while they search, and a build
// holds its exclusive lock (and the module's build semaphore), so a map is
// never rebuilt under a search.
//
// UVSMapStartup is counted; maps live until its last stop. A map whose
// item or scene is destroyed forgets them and its records, and answers
// nothing from then on.
//
//   UVSMap* map = UVSMapGet(layer, "Texture");
//   float u2, v2, angle;
//   if (UVSMapOppositePixel(map, nullptr, u, v, 0.01f, nullptr, &u2, &v2, &angle)) ...
#pragma once

#include <stdint.h>

#include <quillon/cinema.h>
#include <quillon/export.h>
#include <quillon/mbin.h>
#include <quillon/mesh.h>
#include <quillon/pvmathedge.h>

typedef struct UVSMap UVSMap;

// One side of a seam segment. Fields are for reading.
typedef struct UVSRecord
{
    struct UVSRecord* opposite; // the twin on the other side, or null
    MeshPolygon* polygon;       // the polygon on this side
    MeshEdge* edge;             // the mesh edge
    float tangentA[3], tangentB[3];     // dP/du made orthonormal to the normal, at the two ends
    float bitangentA[3], bitangentB[3]; // dP/dv of the same frames
    float uvA[2], uvB[2];               // the segment's ends in UV space
    float inward[2];                    // unit normal of the segment towards the polygon's UV centroid
    float length;                       // UV length
    float angleA, angleB;               // rotation from this side's frame to the twin's (0 unpaired)
    int32_t segment;                    // index of the segment along its edge
    int32_t segmentCount;               // segments of the edge
    int32_t reversed;                   // 1 when the segment runs against the edge's vertex order in UV
} UVSRecord;

// A node of the quadtree. Fields are for reading.
typedef struct UVSNode
{
    float box[4]; // x0, y0, x1, y1
    struct UVSNode* children[4];
    struct UVSNode* parent;
    int32_t* indexes; // records in a leaf (null in an inner node)
    int32_t indexCount;
    int32_t childCount;
    int32_t depth; // the root is 0
} UVSNode;

// Blend callbacks: weight, position and angle of one contribution; the
// finish callback once after them.
typedef void (*UVSBlendFn)(void* data, float weight, float u, float v, float angle);
typedef void (*UVSFinishFn)(void* data);

QUILLON_EXTERN_C_BEGIN

// Counted start and stop: the first start starts the mesh item module and
// the mesh bins, creates the build semaphore and listens to "meshes"
// (events 0xE0B) and to "cinema-db"; the last stop frees every map.
QUILLON_API int UVSMapStartup(void);
QUILLON_API void UVSMapShutdown(void);

// The map of the layer item and the UV map name (exact comparison), made
// empty and invalid when missing; null when either is null. Main thread.
QUILLON_API UVSMap* UVSMapGet(CineItem* item, const char* name);
// Builds the map when it is not valid.
QUILLON_API void UVSMapValidate(UVSMap* map);

// The seam record within 1e-7 of (u, v) (of the bin's mesh when a bin is
// given), or null.
QUILLON_API UVSRecord* UVSMapEdgeLookup(UVSMap* map, float u, float v, MeshBin* bin);
// 1 with the position across the nearest seam within radius and the angle
// between the two sides there, else 0. The second argument is not read.
QUILLON_API int UVSMapOppositePixel(UVSMap* map, void* unused, float u, float v, float radius, MeshBin* bin,
                                    float* uOut, float* vOut, float* angleOut);
// The records that share an end with the record, at its end A and at its
// end B: 2 when both were found, else 0.
QUILLON_API int UVSMapEdgeNeighbors(UVSMap* map, UVSRecord* record, UVSRecord** a, UVSRecord** b);
// Blends the pixel at (u, v) of an image whose larger side is size pixels:
// the blend callback once with weight 1 away from seams, or twice (this
// side and the position across) within half a pixel of one; then the
// finish callback when given. Answers 1. The float argument is not read.
QUILLON_API int UVSMapBlendPixel(UVSMap* map, UVSBlendFn blend, UVSFinishFn finish, void* data, float u, float v,
                                 float size, float unused, MeshBin* bin);

// For inspection: the records (valid until the next build) and the root of
// the quadtree (null before a build or without records).
QUILLON_API int UVSMapRecordCount(UVSMap* map);
QUILLON_API UVSRecord* UVSMapRecordByIndex(UVSMap* map, int index);
QUILLON_API const UVSNode* UVSMapRoot(UVSMap* map);
QUILLON_API int UVSMapIsValid(UVSMap* map);

QUILLON_EXTERN_C_END
