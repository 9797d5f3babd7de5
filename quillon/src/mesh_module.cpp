// mesh_module.cpp -- start and stop of the mesh module, its settings and
// default names, the clipboard mesh, the default tags of a mesh and the
// value type "mesh".
//
// Sections: settings; the value type; start and stop; setting functions;
// default tags.
#include <string.h>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/meshblock.h>
#include <quillon/meshcopy.h>

#include "mesh_internal.h"

MeshModuleState g_mesh;

// Provided by the enumeration, tag and map sources.
void MeshEnumStart(void);
void MeshEnumStop(void);

namespace {

ZtModuleCount s_module;

// --- Settings -----------------------------------------------------------------------

constexpr double kQualityLimit = 0.866025;
constexpr int kVMapNameKinds = 4;

struct Settings
{
    double flatness;
    int polygonMode;
    int deleteMode;
    double qualityThreshold;
    double qualityMinimum;
    char materialName[MESH_NAME_BUFFER];
    char partName[MESH_NAME_BUFFER];
    char vmapNames[kVMapNameKinds][MESH_NAME_BUFFER];
} s_settings;

// Copies text into a name buffer, cut at the buffer's last byte.
void SetName(char* buffer, const char* text)
{
    if (!text)
        return;
    const size_t n = strnlen(text, MESH_NAME_BUFFER - 1);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

void SetDefaults()
{
    SetName(s_settings.materialName, "Default");
    SetName(s_settings.partName, "Default");
    SetName(s_settings.vmapNames[0], "Weight");
    SetName(s_settings.vmapNames[1], "Texture");
    SetName(s_settings.vmapNames[2], "Morph");
    SetName(s_settings.vmapNames[3], "Color");
    s_settings.flatness = 0.005;
    s_settings.polygonMode = 1;
    s_settings.deleteMode = 0;
    s_settings.qualityThreshold = 0.5;
    s_settings.qualityMinimum = 0.01;
}

double ClampQuality(double value)
{
    if (value < 0.0)
        return 0.0;
    return value > kQualityLimit ? kQualityLimit : value;
}

// --- The value type "mesh" ------------------------------------------------------------
//
// A value is the mesh itself; it streams in the mesh block format and copies
// with the mesh copy.

// Codes of the type's own.
enum {
    MESHVALUE_SET_UNDOABLE = 18,
};

void* MeshValueAlloc(ExoType*)
{
    return MeshCreate();
}

void MeshValueFree(ExoType*, void* value)
{
    MeshDestroy(static_cast<Mesh*>(value));
}

intptr_t MeshValueQuery(ExoType*, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_RAW:
        return reinterpret_cast<intptr_t>(value);
    case EXOOP_OBJECT: {
        const int32_t word = arg ? *static_cast<const int32_t*>(arg) : 0;
        MeshObjectPacket packet = {static_cast<Mesh*>(value), static_cast<uintptr_t>(word & 1)};
        return reinterpret_cast<intptr_t>(XObjectAllocate(word ? "mesh.rw" : "mesh.ro", &packet, nullptr));
    }
    case EXOOP_STREAM:
        MeshWrite(static_cast<Mesh*>(value), static_cast<IZtBlockWrite*>(arg));
        return 0;
    default:
        return 0;
    }
}

intptr_t MeshValueModify(ExoType*, void* value, int32_t op, void* arg)
{
    auto* mesh = static_cast<Mesh*>(value);
    switch (op) {
    case MESHVALUE_SET_UNDOABLE:
        mesh->flags |= MESHF_UNDOABLE;
        if (arg)
            mesh->flags |= MESHF_QUIET;
        return 1;
    case EXOOP_COPY:
    case EXOOP_RAW: {
        auto* source = static_cast<Mesh*>(arg);
        if (source == mesh)
            return 1;
        if (MeshNumVrts(mesh) || MeshNumPols(mesh))
            MeshClear(mesh);
        if (MeshNumVrts(source) || MeshNumPols(source)) {
            MeshCopy(mesh, source, 0);
            MeshCopyAttrs(mesh, source);
        }
        return 1;
    }
    case EXOOP_STREAM:
        MeshRead(mesh, static_cast<IZtBlockRead*>(arg));
        return 1;
    default:
        return -1;
    }
}

ExoType s_valueType = {"mesh",         0, sizeof(void*), MeshValueAlloc, MeshValueFree, MeshValueQuery,
                       MeshValueModify};

// The value type is defined once per life of the value types: a restart of
// this module while they stay up finds its record registered.
void DefineValueType()
{
    if (s_valueType.code && ExoTypeLookup(s_valueType.code, nullptr) == &s_valueType)
        return;
    ExoTypeDefine(&s_valueType);
}

// --- Start and stop ----------------------------------------------------------------

const uint32_t kContainerCodes[4] = {ZT_ID4('M', 'E', 'S', 'H'), ZT_ID4('V', 'E', 'R', 'X'),
                                     ZT_ID4('P', 'O', 'L', 'Y'), ZT_ID4('V', 'M', 'A', 'P')};

// 'MESH': every mesh of the root's instance list.
void EnumerateMeshes(void* key, XConVisitFn visit)
{
    auto* root = static_cast<Mesh*>(key);
    for (uint32_t i = 0; i < root->instances.count; ++i)
        visit(root->group, root->instances.items[i]);
}

// 'VERX', 'POLY', 'VMAP': the registered elements each mesh of the family
// owns: the live ones, and the dead ones an instance killed (the owner still
// lists them; the dead ones the owner killed left the group).
template <int Kind>
void EnumerateElements(void* key, XConVisitFn visit)
{
    auto* root = static_cast<Mesh*>(key);
    for (uint32_t i = 0; i < root->instances.count; ++i) {
        auto* mesh = static_cast<Mesh*>(root->instances.items[i]);
        if (!(mesh->flags & (1u << Kind)))
            continue;
        MeshElementList* list = &mesh->lists[Kind];
        for (uint32_t j = 0; j < list->items.count; ++j) {
            auto* element = static_cast<MeshElement*>(list->items.items[j]);
            if (element && element->mesh == mesh && !MeshElementUngrouped(element))
                visit(list->group, element);
        }
    }
}

// The containers are made once per life of the container service.
void MakeContainers()
{
    const XConEnumerateFn enumerate[4] = {EnumerateMeshes, EnumerateElements<MESH_KIND_VERTEX>,
                                          EnumerateElements<MESH_KIND_POLYGON>,
                                          EnumerateElements<MESH_KIND_MAP>};
    for (int i = 0; i < 4; ++i) {
        g_mesh.containers[i] = XConLookup(kContainerCodes[i]);
        if (!g_mesh.containers[i])
            g_mesh.containers[i] = XConCreateR(kContainerCodes[i], enumerate[i], nullptr);
    }
}

void DestroyZones()
{
    BZDestroy(g_mesh.vertexZone);
    BZDestroy(g_mesh.polygonZone);
    for (BZZone*& zone : g_mesh.vlistZones) {
        BZDestroy(zone);
        zone = nullptr;
    }
    g_mesh.vertexZone = g_mesh.polygonZone = nullptr;
}

void DestroyPorts()
{
    PortDestroy(g_mesh.vmapsPort);
    PortDestroy(g_mesh.meshesPort);
    g_mesh.vmapsPort = g_mesh.meshesPort = nullptr;
}

// The result entries of mesh stacks are stored by the mesh stacks only.
void StackResultFree(void*) {}

void MakeStackCache()
{
    // The cache lives as long as the cache system; a restart finds it.
    g_mesh.stackCache = CacheLookup("meshStack");
    if (g_mesh.stackCache)
        return;
    g_mesh.stackCache = CacheCreate("meshStack", 0, StackResultFree);
    CacheSetAbsoluteMaxMemory(g_mesh.stackCache, 0); // no limit
    MeshStackDefine();
}

void Start()
{
    ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
    ZtModuleRequire(XConStartup, XConShutdown);
    ZtModuleRequire(XCOMStartup, XCOMShutdown);
    ZtModuleRequire(PortsStartup, PortsShutdown);
    ZtModuleRequire(UndoSysStartup, UndoSysShutdown);
    ZtModuleRequire(CacheStartup, CacheShutdown);
    ZtModuleRequire(MTStartup, MTShutdown);

    g_mesh.listLock = CacheCriticalSection();
    NewList(&g_mesh.meshes);

    g_mesh.vertexZone = BZCreate(sizeof(MeshVertex));
    CkptArm0(0, DestroyZones);
    g_mesh.polygonZone = BZCreate(sizeof(MeshPolygon));
    for (int i = 0; i < 4; ++i)
        g_mesh.vlistZones[i] = BZCreate(static_cast<uint32_t>(sizeof(MeshVertex*) * (i + 1)));

    MakeContainers();
    MakeStackCache();
    CkptArm0(0, MeshMetaFreeKinds);
    PVMathDefineKinds();

    g_mesh.meshesPort = GlobalPortAcquire("meshes", nullptr, &g_mesh.meshesPort, nullptr);
    CkptArm0(0, DestroyPorts);
    g_mesh.vmapsPort = GlobalPortAcquire("vmaps", nullptr, &g_mesh.vmapsPort, nullptr);
    if (!g_mesh.meshesPort || !g_mesh.vmapsPort)
        CkptRecover(ZTe_OUTOFMEMORY);

    // Each stop is null-safe: armed first, it also takes back a part-done start.
    CkptArm0(0, MeshEnumStop);
    MeshEnumStart();
    CkptArm0(0, PTagModuleStop);
    PTagModuleStart();
    CkptArm0(0, VMapModuleStop);
    VMapModuleStart();

    DefineValueType();
    MeshObjectsDefine();
    SetDefaults();
}

void Stop()
{
    if (g_mesh.clipboard) {
        MeshDestroy(g_mesh.clipboard);
        g_mesh.clipboard = nullptr;
    }
    MeshEnumStop();
    DestroyPorts();
    CachePurge(g_mesh.stackCache, nullptr, nullptr, 0);
    // Meshes their callers left alive (one that stopped at a failure) go
    // next, while the metadata, zones and containers they use are there: a
    // root takes its instances with it.
    while (g_mesh.meshes.head && g_mesh.meshes.head->succ)
        MeshDestroy(reinterpret_cast<Mesh*>(g_mesh.meshes.head));
    VMapModuleStop();
    PTagModuleStop();
    DestroyZones();
    MeshMetaFreeKinds();
    g_mesh.listLock = nullptr;
    MTShutdown();
    CacheShutdown();
    UndoSysShutdown();
    PortsShutdown();
    XCOMShutdown();
    XConShutdown();
    ExoTypeShutdown();
}

} // namespace

extern "C" {

int MeshStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, Start);
}

void MeshShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_module, Stop);
}

// --- Setting functions ---------------------------------------------------------------

double MeshSetFlatnessLimit(double value)
{
    return s_settings.flatness = value;
}

double MeshFlatnessLimit(void)
{
    return s_settings.flatness;
}

int MeshSetPolygonMode(int mode)
{
    return s_settings.polygonMode = mode;
}

int MeshPolygonMode(void)
{
    return s_settings.polygonMode;
}

int MeshSetDeleteMode(int mode)
{
    return s_settings.deleteMode = mode;
}

int MeshDeleteMode(void)
{
    return s_settings.deleteMode;
}

double MeshSetTriangleQualityThreshold(double value)
{
    return s_settings.qualityThreshold = ClampQuality(value);
}

double MeshTriangleQualityThreshold(void)
{
    return s_settings.qualityThreshold;
}

double MeshSetTriangleQualityMinimum(double value)
{
    return s_settings.qualityMinimum = ClampQuality(value);
}

double MeshTriangleQualityMinimum(void)
{
    return s_settings.qualityMinimum;
}

void MeshSetDefaultMaterialName(const char* text)
{
    SetName(s_settings.materialName, text);
}

const char* MeshDefaultMaterialName(void)
{
    return s_settings.materialName;
}

void MeshSetDefaultPartName(const char* text)
{
    SetName(s_settings.partName, text);
}

const char* MeshDefaultPartName(void)
{
    return s_settings.partName;
}

void MeshSetDefaultVMapName(int kind, const char* text)
{
    if (kind >= 0 && kind < kVMapNameKinds)
        SetName(s_settings.vmapNames[kind], text);
}

const char* MeshDefaultVMapName(int kind)
{
    if (kind < 0 || kind >= kVMapNameKinds)
        return nullptr;
    return s_settings.vmapNames[kind];
}

Mesh* MeshClipboard(void)
{
    if (!g_mesh.clipboard)
        g_mesh.clipboard = MeshCreate();
    return g_mesh.clipboard;
}

// --- Default tags ------------------------------------------------------------------

const char* MeshDefaultTag(Mesh* mesh, uint32_t type)
{
    for (uint32_t i = 0; i < mesh->defaultTags.count; ++i) {
        auto* entry = OrdAt<MeshDefaultTagEntry>(&mesh->defaultTags, i);
        if (entry->type == type)
            return entry->value;
    }
    return nullptr;
}

void MeshSetDefaultTag(Mesh* mesh, uint32_t type, const char* text)
{
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < mesh->defaultTags.count; ++i) {
            auto* entry = OrdAt<MeshDefaultTagEntry>(&mesh->defaultTags, i);
            if (entry->type != type)
                continue;
            if (text) {
                StringSwap(&entry->value, text);
            } else {
                OrdRemove(&mesh->defaultTags, nullptr, i);
                StringFree(entry->value);
                FreeHeap(entry, sizeof(MeshDefaultTagEntry));
            }
            return;
        }
        if (!text)
            return;
        auto* entry = static_cast<MeshDefaultTagEntry*>(StdAlloc(sizeof(MeshDefaultTagEntry)));
        CkptArm2PS(0, StdFreeArm, entry, sizeof(MeshDefaultTagEntry));
        entry->type = type;
        entry->value = StringCopy(text);
        CkptArm1(0, StringFreeArm, entry->value);
        OrdAppend(&mesh->defaultTags, entry);
    });
}

} // extern "C"
