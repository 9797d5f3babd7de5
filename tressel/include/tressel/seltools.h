// seltools.h -- the engine's own selection types: scenes, items, vertices,
// edges, polygons, channels, actions, modifiers, particles, envelopes and
// their keys, gradient keys, polygon tags and file paths; their packets,
// compares and texts; the "&item", "&clip" and "&channel" value types; the
// listeners that drop packets of destroyed elements; the per-type selection
// notifiers, the notifier servers "select.event", "meshes.event" and
// "graphs.event" and the interaction-mode contexts; the selection geometry
// functions; "app.load" with its loader-class registry, and the help
// commands.
//
// Packets hold pointers, so their words are pointer-sized: every layout is a
// struct below, registered with its sizeof. A vertex or edge packet whose
// polygon is set names the element as a corner or side of that polygon (a
// discontinuous, "disco", element). Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <zthost.h>
#include <ztresult.h>

#include <sollum/ord.h>

#include <quillon/cinema.h>
#include <quillon/mesh.h>
#include <quillon/pvmathedge.h>

#include <vantor/sel.h>

#include <tressel/export.h>

// Selection type codes, in registration order.
#define SELTYPE_CINE 0x43494E45u /* 'CINE' "cinema" */
#define SELTYPE_ITEM 0x4954454Du /* 'ITEM' "item" */
#define SELTYPE_EDGE 0x45444745u /* 'EDGE' "edge" */
#define SELTYPE_POLY 0x504F4C59u /* 'POLY' "polygon" */
#define SELTYPE_VERX 0x56455258u /* 'VERX' "vertex" */
#define SELTYPE_CHAN 0x4348414Eu /* 'CHAN' "channel" */
#define SELTYPE_ACTI 0x41435449u /* 'ACTI' "action" */
#define SELTYPE_MODS 0x4D4F4453u /* 'MODS' "modifier" */
#define SELTYPE_PTCL 0x5054434Cu /* 'PTCL' "particle" */
#define SELTYPE_ENVL 0x454E564Cu /* 'ENVL' "envelope" */
#define SELTYPE_EKEY 0x454B4559u /* 'EKEY' "envkey" */
#define SELTYPE_GKEY 0x474B4559u /* 'GKEY' "gradkey" */
#define SELTYPE_PTAG 0x50544147u /* 'PTAG' "ptag" */
#define SELTYPE_FPTH 0x46505448u /* 'FPTH' "filepath" */
// Types of other modules that these functions name.
#define SELTYPE_VMAP 0x564D4150u /* 'VMAP' vertex maps (the layers) */
#define SELTYPE_CNTR 0x434E5452u /* 'CNTR' centres (animation) */
#define SELTYPE_LINK 0x4C494E4Bu /* 'LINK' links (animation) */
#define SELTYPE_PIVT 0x50495654u /* 'PIVT' pivots */

// The longest path a 'FPTH' packet holds (its terminating NUL apart).
#define SELPATH_MAX 511

typedef struct SelVertexPacket
{
    Mesh* mesh;
    MeshVertex* vertex;
    MeshPolygon* polygon; // null for a plain vertex
} SelVertexPacket;

typedef struct SelEdgePacket
{
    Mesh* mesh;
    MeshVertex* vertex0; // in the order of the mesh's edge record
    MeshVertex* vertex1;
    MeshPolygon* polygon; // null for a plain edge
} SelEdgePacket;

typedef struct SelPolygonPacket
{
    Mesh* mesh;
    MeshPolygon* polygon;
} SelPolygonPacket;

typedef struct SelChannelPacket
{
    CineItem* item;
    int32_t index;
} SelChannelPacket;

// side: 0 the key's value, 1 its incoming tangent, 2 its outgoing tangent.
typedef struct SelEnvKeyPacket
{
    void* key;
    void* envelope;
    int32_t side;
    CineItem* item;
    int32_t channel;
} SelEnvKeyPacket;

typedef struct SelGradKeyPacket
{
    uintptr_t first;
    uintptr_t second;
} SelGradKeyPacket;

// The text lives in the module's tag pool while the packet is selected
// (SelPTagPacketMake copies it there).
typedef struct SelPTagPacket
{
    const char* text;
    uint32_t type; // a four-character code
} SelPTagPacket;

typedef struct SelPathPacket
{
    char path[SELPATH_MAX + 1];
} SelPathPacket;

// A vertex-map packet of the layers' 'VMAP' type.
typedef struct SelVMapPacket
{
    const char* name;
    uint32_t type;
} SelVMapPacket;

// The centre ('CNTR', an item) and link ('LINK') layouts of the animation
// module, which their translation interfaces read.
typedef struct SelLinkPacket
{
    CineItem* fromItem;
    int32_t fromIndex;
    CineItem* toItem;
    int32_t toIndex;
} SelLinkPacket;

// Selection modes of the geometry functions.
enum {
    SELMODE_SET = 0,
    SELMODE_ADD = 1,
    SELMODE_REMOVE = 2,
    SELMODE_TOGGLE = 3,
};

// The callback of a loader class: the loader match of the search; a result code.
typedef ZTresult (*GenLoadFn)(ZtLoadRequest* match);
// The visitor of the geometry walks: 0 goes on.
typedef int (*SelGeomVisitFn)(uint32_t type, void* packet, void* element, void* data);
// The mesh of a mesh item, or null (the mesh items' interface).
typedef Mesh* (*SelItemMeshFn)(CineItem* item);

TRESSEL_EXTERN_C_BEGIN

// --- The module ---------------------------------------------------------------------------

// 1, or 0 when the start failed; a second start only counts.
TRESSEL_API int SelToolsStartup(void);
TRESSEL_API void SelToolsShutdown(void);
// The type the application makes current at start ('VERX' until set).
TRESSEL_API uint32_t SelSetInitialType(uint32_t type);
TRESSEL_API uint32_t SelInitialType(void);
// Empties the scene element types; flag 1 purges (history too), flag 2
// leaves 'VMAP' alone. Answers 0.
TRESSEL_API int SelFlushCineElements(uint32_t flags);
TRESSEL_API void SelSelectCinema(Cinema* scene);
// A 'PTAG' packet whose text is a copy in the module's tag pool.
TRESSEL_API SelPTagPacket* SelPTagPacketMake(SelPTagPacket* packet, uint32_t type, const char* text);
// The item types of the select commands' mask (at most 31, ended by 0),
// and the selection client that filters items through it.
TRESSEL_API void SelSetItemTypeMask(const int32_t* types);
TRESSEL_API SelClient* SelItemMaskClient(void);
// The compare function the module registers for one of its types, or null.
TRESSEL_API SelCompareFn SelToolsCompare(uint32_t type);
// The mesh of a mesh item, until the mesh items offer their own interface.
TRESSEL_API void SelSetItemMeshFunction(SelItemMeshFn fn);

// --- Notifiers ----------------------------------------------------------------------------

// Adds the type's selection notifier to the command being defined.
TRESSEL_API void CmdDefineSelNotifier(uint32_t type);

// --- Loading ------------------------------------------------------------------------------

// The name text is kept, not copied.
TRESSEL_API void GenLoadRegister(const char* className, GenLoadFn callback);
// The class name the last "app.load" used, or null.
TRESSEL_API const char* GenLoadedClass(void);

// --- Selection geometry ---------------------------------------------------------------------

TRESSEL_API void SelIntegrateVertex(int mode, MeshVertex* vertex, MeshPolygon* polygon);
TRESSEL_API void SelIntegrateEdge(int mode, MeshVertex* a, MeshVertex* b, MeshPolygon* polygon);
TRESSEL_API void SelIntegrateDiscoEdgeByIndex(int mode, MeshPolygon* polygon, int side);
TRESSEL_API SelEdgePacket* SelEdgeMakePacket(MeshEdge* edge, MeshPolygon* polygon, SelEdgePacket* packet);
TRESSEL_API void SelIntegrateElement(uint32_t type, int mode, void* packet);
TRESSEL_API int SelPacketIsDisco(uint32_t type, void* packet);
TRESSEL_API void SelDropDiscos(uint32_t type);
TRESSEL_API int32_t SelNumGeometries(uint32_t type);
TRESSEL_API int SelEnumerateGeoms(uint32_t type, SelGeomVisitFn visit, void* data);
TRESSEL_API int SelEnumerateGeomsFromFirst(uint32_t type, SelGeomVisitFn visit, void* data);
TRESSEL_API int32_t SelNumItemsOfType(int32_t itemType);
// Appends the items (CineItem*) to the ordered array, in selection order.
TRESSEL_API void SelGetItemsOfType(int32_t itemType, OrdArray* items);
TRESSEL_API CineItem* SelGetPrimaryItemOfType(int32_t itemType);
TRESSEL_API CineItem* SelGetMostRecentItemOfType(int32_t itemType);
TRESSEL_API void* SelNextItemType(void* position, int32_t itemType, int subtypes, CineItem** item);

TRESSEL_EXTERN_C_END
