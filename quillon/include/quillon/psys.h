// psys.h -- the particle module: particle sources and the objects that
// hand their particles out, particle vectors and their filter stacks,
// particle buffers over time, particle events and event stacks, and the
// particle shape filter.
//
// Particle sources. An item is a particle source when its type answers the
// particle item interface (ztparticle.h): mesh items (one particle per
// vertex or per polygon) and mesh instances (their source's particles).
// ParticleItemSample evaluates a source and hands every particle to a
// callback in the source's own order:
//
//   void Visit(void* data, const float* position, const double* matrix, float id);
//   ParticleItemSample(item, eval, 0, 137, Visit, &data);
//
// The matrix is 3x3, row-major, acting on column vectors (mathmatrix.h).
//
// Particle vectors hold particles as parallel arrays, one per packet of the
// vector category "sample particle": the state, dynamics, shape and colour
// packets this module declares at its start (PSYS_PACKET_*). A vector stack
// is a chain of filters shared between copies; evaluating its top gives a
// vector cached per entry. Buffers keep one vector per frame; events are
// timed records in lists, chained by event stacks as vectors are.
//
// PSysStartup is counted and runs on the main thread, as does everything
// that touches scenes. Vectors, buffers and events are plain data owned by
// their creator; nothing here locks.
#pragma once

#include <stdint.h>

#include <sollum/geomprim.h>
#include <sollum/list.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>
#include <quillon/item.h>
#include <quillon/mesh.h>

typedef struct PVector PVector;
typedef struct PVStack PVStack;
typedef struct PBuffer PBuffer;
typedef struct CineEvent CineEvent;
typedef struct EventStack EventStack;
typedef struct GenVector GenVector;

// A particle as a consumer receives it: position in the source item's
// space, 3x3 matrix (row-major doubles), identifier in [0, 1).
typedef void (*ParticleFn)(void* data, const float* position, const double* matrix, float id);
// A replica: position (3 doubles), matrix (3x3 row-major doubles), id,
// dissolve and the item shown there.
typedef void (*ReplicaFn)(void* data, const double* position, const double* matrix, float id, float dissolve,
                          CineItem* item);

// The scene graph of replicators: particle source -> replicator (the
// replicator's reverse link) and replicator -> source items (forward links).
#define PSYS_GRAPH_PARTICLE "particle"

// The vector category of particle vectors and the names of its packets, in
// the order the module declares them. The packets are declared for the
// categories "sample" and "particle" (the declaration "sample particle"), so
// sample vectors carry them too.
#define PSYS_CATEGORY "particle"
#define PSYS_DECLARATION "sample particle"
#define PSYS_PACKET_STATE "particle.state"
#define PSYS_PACKET_DYNA "particle.dynamics"
#define PSYS_PACKET_SHAPE "particle.shape"
#define PSYS_PACKET_COLOR "particle.color"

// The state packet. value: the generator's tag (or 1.0 as float bits).
typedef struct PSysState
{
    uint32_t value;
    uint32_t reserved; // never touched
    int32_t id;
    uint8_t state; // PSYS_ALIVE, PSYS_KILLED
    uint8_t pad[3];
} PSysState;

enum {
    PSYS_ALIVE = 1,
    PSYS_KILLED = 4,
};

// The dynamics packet; weight is set to 1.0 by the generators.
typedef struct PSysDynamics
{
    float position[3];
    float velocity[3];
    float spare[3];
    float weight;
} PSysDynamics;

// The shape packet; extent is written by the shape filter.
typedef struct PSysShape
{
    float baseSize[3];
    float size[3];
    float extent[3];
} PSysShape;

// The colour packet (read by no function of the module).
typedef struct PSysColor
{
    float rgba[4];
} PSysColor;

// The "particleSample" packet of sample vectors: what a surface generator's
// layer writes into a sample and its density shader reads (92 bytes; the
// other fields belong to strands and fur).
#define PSYS_PACKET_PARTICLESAMPLE "particleSample"

typedef struct PSysParticleSample
{
    float random;
    float hairLength;
    float spacing;
    float density;
    float scale;
    float strand0;
    int32_t hairRead;
    float strand1;
    float strand2;
    uint32_t reserved[2];
    float along[3];
    float across[3];
    float normal[3];
    float extra[3];
} PSysParticleSample;

// The filter of a vector stack entry: free its data; apply it to the
// working vector (null when the entry below could give none).
typedef struct PVStackFilter
{
    void (*free)(void* data);
    void (*apply)(void* data, PVector* vector);
} PVStackFilter;

// The filter of an event stack entry, on the working event list.
typedef struct EventStackFilter
{
    void (*free)(void* data);
    void (*apply)(void* data, ListHeader* events);
} EventStackFilter;

// The functions of an event type: make an event's data, free it.
typedef struct CineEventFuncs
{
    void* (*create)(void);
    void (*free)(void* data);
} CineEventFuncs;

QUILLON_EXTERN_C_BEGIN

// --- The module --------------------------------------------------------------------

// Starts the mesh item module, declares the "replicator" item type, the
// "particle" graph, the 'XFRM' vertex map type ("transform", 9 floats) and
// the particle packets, and registers the particle objects. 1, or 0 when a
// step failed (nothing stays started then).
QUILLON_API int PSysStartup(void);
QUILLON_API void PSysShutdown(void);

// --- Particle sources --------------------------------------------------------------

// A "mesh.particles" object (IZtTableauSurface) over the mesh, which it does
// not own. With polygonsAllowed 0 its "usePol" attribute is ignored. The
// caller owns the object; null on failure.
QUILLON_API void* MeshAsParticleObject(Mesh* mesh, int polygonsAllowed);
// Evaluates the item's particles in the evaluation and calls fn for each.
// An item without the particle item interface gives none; failures of the
// item's interface are raised into the caller's frame.
QUILLON_API void ParticleItemSample(CineItem* item, CineEval* eval, int usePolygons, int32_t seed, ParticleFn fn,
                                    void* data);
// Nonzero when items of the type are particle sources.
QUILLON_API int ReplicatorTestParticle(int32_t type);

// --- Replicators -------------------------------------------------------------------

// The type code of "replicator" (assigned at the module's first start).
QUILLON_API int32_t ReplicatorItemType(void);

// Links in the "particle" graph. Links to an item of another scene, and a
// replicator's link to itself, are refused (nothing changes).
// Replaces the particle source (null only clears); a source whose type is
// no particle source is refused after the old link went.
QUILLON_API void ReplicatorSetParticle(CineItem* replicator, CineItem* particleSource);
QUILLON_API CineItem* ReplicatorParticle(CineItem* replicator);
// The replicator the item is the particle source of, or null.
QUILLON_API CineItem* ParticleReplicator(CineItem* item);
QUILLON_API void ReplicatorAddSource(CineItem* replicator, CineItem* item);
QUILLON_API void ReplicatorClearSource(CineItem* replicator);
QUILLON_API int ReplicatorSourceCount(CineItem* replicator);
QUILLON_API CineItem* ReplicatorSourceByIndex(CineItem* replicator, int index);
// The index-th replicator that uses the item as a source.
QUILLON_API CineItem* ReplicatorFromSource(CineItem* item, int index);
// Whether item may be a source of replicator: 0 valid; 1 its children
// reach the replicator; 2 it is, or reaches through groups or replicator
// sources, the replicator; 3 no valid source (a null replicator tests only
// the kind: 0 or 3).
QUILLON_API int ReplicatorTestSource(CineItem* replicator, CineItem* item);

// Enumeration: fn gets every replica with its position (3 doubles), 3x3
// matrix (row-major doubles, rotation and scale), id, dissolve and the item
// to show there. The same channels give the same replicas. A replicator
// being enumerated already (a replicator among its own sources, directly or
// not) gives nothing the second time. Failures end the enumeration quietly.
QUILLON_API void ReplicatorEnumerateLocal(CineItem* replicator, CineEval* eval, int display, const double* matrix,
                                          ReplicaFn fn, void* data);
QUILLON_API void ReplicatorEnumerate(CineItem* replicator, CineEval* eval, int display, ReplicaFn fn, void* data);
// The item of the nearest replica a ray hits (null for none), with its
// distance and normal when the pointers are not null. boxOnly tests each
// replica's bounding box.
QUILLON_API CineItem* ReplicatorHitTestByRay(CineItem* replicator, CineEval* eval, int testA, int testB,
                                             int boxOnly, const double* origin, const double* direction,
                                             double* distance, double* normal);

// --- Surface generators ------------------------------------------------------------

// The type code of "surfGen", a texture layer whose "mesh" channel holds the
// points it scattered over the scene's surfaces (a 'NORM' map "normals"
// gives each point its normal times its scale).
QUILLON_API int32_t SurfGenItemType(void);

// --- Particle vectors --------------------------------------------------------------

QUILLON_API PVector* PVCreate(void);
QUILLON_API void PVDestroy(PVector* pv);
// Frees the packet arrays: no particles, capacity 0, not dirty.
QUILLON_API void PVClear(PVector* pv);
// Copies src's particles into dst (nothing when src never made an array);
// dst's arrays of packets src lacks stay. On failure dst is left as it was.
QUILLON_API void PVCopy(PVector* dst, PVector* src);
QUILLON_API void PVInvalidate(PVector* pv);
QUILLON_API int PVDirty(PVector* pv);
// Appends a particle (arrays grow by 200 when full); its index, or -1 when
// growing failed.
QUILLON_API int PVAddParticle(PVector* pv);
QUILLON_API void PVKillParticle(PVector* pv, int index);
// Removes the particle (the later ones move down); the new count. An index
// outside the particles changes nothing.
QUILLON_API int PVDelParticle(PVector* pv, int index);
QUILLON_API int PVParticleCount(PVector* pv);
// The particle's record of packet (its index in the category), making the
// packet's array on first use. Null for an index outside 0 to capacity-1
// (once the array exists) or on failure.
QUILLON_API void* PVPacket(PVector* pv, int index, int packet);
// The record without making anything; null when the index is not below the
// count or the array does not exist.
QUILLON_API void* PVGetPacket(PVector* pv, int index, int packet);
QUILLON_API PSysState* PVStatePacket(PVector* pv, int index);
QUILLON_API PSysDynamics* PVDynaPacket(PVector* pv, int index);
QUILLON_API PSysShape* PVShapePacket(PVector* pv, int index);
QUILLON_API PSysColor* PVColorPacket(PVector* pv, int index);
// 100 particles in the cube of half-width 2.5 x scale, sizes up to 100 x
// size, the same on every call (a private generator seeded with 0).
QUILLON_API PVector* RandomParticles(float scale, float size, uint32_t tag);
// A grid on the plane y = 0: x from -halfWidth and z from -halfDepth, both
// below their half extent, in steps.
QUILLON_API PVector* PlaneParticles(float halfWidth, float halfDepth, float step);
// Copies the particle's records into the sample vector's packets of the
// same names (a new untyped "sample" vector when vector is null) and
// answers the vector; an index outside the particles copies nothing.
QUILLON_API GenVector* ParticleToSampleVector(PVector* pv, int index, GenVector* vector);
// The particle packets of a sample vector (null when it has none).
QUILLON_API PSysState* SVPStatePacket(GenVector* vector);
QUILLON_API PSysDynamics* SVPDynaPacket(GenVector* vector);
QUILLON_API PSysShape* SVPShapePacket(GenVector* vector);
QUILLON_API PSysColor* SVPColorPacket(GenVector* vector);
// Places a sphere primitive at the particle with the particle's size.
QUILLON_API void ParticleToPrimObj(const PSysDynamics* dyna, const PSysShape* shape, PrimObj* prim);

// --- Particle vector stacks --------------------------------------------------------

QUILLON_API PVStack* PVStackCreate(void);
QUILLON_API PVStack* PVStackCopy(PVStack* stack);
QUILLON_API void PVStackDestroy(PVStack* stack);
// Pushes an entry with the filter (the table is kept); 1, or 0 on failure
// (the data is not freed then).
QUILLON_API int PVStackAddFilter(PVStack* stack, const PVStackFilter* filter, void* data);
// Pushes an entry that replaces the working vector by a copy of pv and
// owns pv; 1, or 0 on failure (pv is destroyed then).
QUILLON_API int PVStackApplyPVec(PVStack* stack, PVector* pv);
// The vector of the top entry (cached; owned by the stack), null when empty.
QUILLON_API PVector* PVStackEvaluate(PVStack* stack);

// --- Particle buffers --------------------------------------------------------------

QUILLON_API PBuffer* PBufferCreate(void);
// The set-up of PBufferCreate on an empty buffer record.
QUILLON_API void PBufferInit(PBuffer* buffer);
QUILLON_API void PBufferDestroy(PBuffer* buffer);
QUILLON_API void PBufferClear(PBuffer* buffer);
QUILLON_API void PBufferFlush(PBuffer* buffer);
// Copies src's stored vectors into dst, frame by frame; empty slots of src
// are skipped, and dst gets a vector where it had none.
QUILLON_API void PBufferCopy(PBuffer* dst, PBuffer* src);
// Stores a copy of pv as the vector of time's frame (frames before 0 use 0).
QUILLON_API void PBufferSetVector(PBuffer* buffer, PVector* pv, double time);
QUILLON_API PVector* PBufferGetVector(PBuffer* buffer, double time);
// Marks every vector dirty, then empties frame 0's.
QUILLON_API void PBufferInvalidate(PBuffer* buffer);
QUILLON_API int PBufferCapacity(PBuffer* buffer);
QUILLON_API int PBufferStoredCount(PBuffer* buffer);
// The marker block of scene files; the buffer's content is not written or
// changed.
QUILLON_API void PBufferWrite(PBuffer* buffer, void* writer);
QUILLON_API void PBufferRead(PBuffer* buffer, void* reader);
// Particle system and shape items: the types are looked up by name and are
// not registered by this module; null without them.
QUILLON_API PBuffer* PSysGetBuffer(CineItem* item);
QUILLON_API CineItem* PSysCreate(Cinema* scene);
QUILLON_API CineItem* PShapeCreate(Cinema* scene);

// --- Particle events ---------------------------------------------------------------

// Registers an event type (funcs kept, may be null); its ID, -1 on failure.
QUILLON_API int CineEventDefine(uint32_t value, const CineEventFuncs* funcs);
QUILLON_API CineEvent* CineEventCreate(int type, double time);
QUILLON_API void CineEventDestroy(CineEvent* event);
QUILLON_API float CineEventTime(CineEvent* event);
QUILLON_API void* CineEventData(CineEvent* event);
QUILLON_API int CineEventType(CineEvent* event);
QUILLON_API void CineEventAdd(ListHeader* list, CineEvent* event);
QUILLON_API void CineEventRemove(CineEvent* event);
// The first (next) event of the type, any type for -1; null at the end.
QUILLON_API CineEvent* CineEventFirst(ListHeader* list, int type);
QUILLON_API CineEvent* CineEventNext(ListHeader* list, CineEvent* event, int type);
QUILLON_API void* CineEventPackage(void);
// Event lists: a new empty list; destroying every event of one; the list too.
QUILLON_API ListHeader* CineEventListCreate(void);
QUILLON_API void CineEventListClear(ListHeader* list);
QUILLON_API void CineEventListDestroy(ListHeader* list);
// The type registry: set up by the module's start (and on first need),
// emptied by its last stop.
QUILLON_API void CineEventSetup(void);
QUILLON_API void CineEventCleanup(void);

// --- Event stacks ------------------------------------------------------------------

QUILLON_API EventStack* EventStackCreate(void);
QUILLON_API EventStack* EventStackCopy(EventStack* stack);
QUILLON_API void EventStackDestroy(EventStack* stack);
QUILLON_API int EventStackAddFilter(EventStack* stack, const EventStackFilter* filter, void* data);
// Pushes an entry that owns list: applying it clears the working list and
// moves copies of the list's events into it (list is destroyed when the
// entry goes; on failure at once). 1, or 0 on failure.
QUILLON_API int EventStackApplyEList(EventStack* stack, ListHeader* list);
QUILLON_API ListHeader* EventStackEvaluate(EventStack* stack);

// --- The particle shape filter -----------------------------------------------------

// Reads the shape item at the evaluation and pushes the shape filter onto
// the stack.
QUILLON_API void PShapeModEvaluate(CineEval* eval, CineItem* item, PVStack* stack);
QUILLON_API int PShapeObjType(CineEval* eval, CineItem* item);
QUILLON_API void* PShapePackage(void);

QUILLON_EXTERN_C_END
