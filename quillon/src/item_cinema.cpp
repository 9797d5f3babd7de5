// item_cinema.cpp -- the scene module's start and stop, the scene records:
// building, the scene list, destruction and freeing, the root scene, scene
// tags, extra data and the small accessors.
//
// Sections: module state; start and stop; building and freeing scenes; the
// scene list; scenes; tags; extra data.
#include <stdio.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/path.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include <quillon/grad.h>

#include "item_internal.h"

CinemaModule g_cine;

namespace {

// --- Module state ----------------------------------------------------------------------

ZtModuleCount s_module;

#define GUID_SCENE "C82C6436-07F0-5230-929A-ACAF9E5679A9"
#define GUID_ADDCHANNEL "ADFD817E-8876-5FE0-8E1A-CFA37AEEE540"

// --- Start and stop --------------------------------------------------------------------

void Require(int (*start)(void), void (*stop)(void))
{
    if (!start())
        CkptRecover(CkptLatchCode());
    CkptArm0(0, stop);
}

const ZtGUID* Guid(const char* text)
{
    const ZtGUID* guid = GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

const ZtGUID* Alias(const char* name, const char* text)
{
    const ZtGUID* guid = GUIDSetAlias(name, text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

// 'ITEM': every item of a scene; 'CINE': the scene itself.
void EnumerateItems(void* key, XConVisitFn visit)
{
    auto* scene = static_cast<Cinema*>(key);
    CineForEachItem(scene, [&](CineItem* item) { visit(scene->itemGroup, item); });
}

void EnumerateScene(void* key, XConVisitFn visit)
{
    auto* scene = static_cast<Cinema*>(key);
    visit(scene->sceneGroup, scene);
}

// Kinds live as long as the container service: a restart finds them.
XConKind* Container(uint32_t code, XConEnumerateFn enumerate)
{
    if (XConKind* kind = XConLookup(code))
        return kind;
    XConKind* kind = XConCreateR(code, enumerate, nullptr);
    if (!kind)
        CkptRecover(ZTe_STARTUP);
    return kind;
}

// The older scene interface of "scene" objects (item_sdk.cpp). Queries the
// scene does not answer go to its port (listener interfaces).
void* SceneQuery(void* data, const ZtGUID* guid, void* self)
{
    return PortListenerIfc(self, guid, static_cast<Cinema*>(data)->port);
}

// Defined once per life of the object model.
void DefineSceneObject()
{
    CineDefineObjectOnce("scene", nullptr, [] {
        XCOMAddInterface("scene", g_cine.guidScene, CinemaSceneIfcTable());
        XCOMSetContainer2("scene", SceneQuery);
    });
}

// Frees what the start made; every step is safe on a part-done start.
void FreeState()
{
    HostManageClass("package", nullptr);
    if (g_cine.port) {
        PortDestroy(g_cine.port);
        g_cine.port = nullptr;
    }
    CinemaIOFree();
    if (g_cine.maskTypes)
        FreeHeap(g_cine.maskTypes, sizeof(int32_t) * static_cast<size_t>(g_cine.maskTypeLength));
    g_cine.maskTypes = nullptr;
    g_cine.maskTypeLength = 0;
    CinePackagesFree();
    if (g_cine.packageNames)
        StrHashDestroy(g_cine.packageNames);
    g_cine.packageNames = nullptr;
    CinePackageDefsFree();
    CinemaGraphDeclsFree();
    while (ListNode* n = RemHead(&g_cine.typeLists)) {
        auto* list = reinterpret_cast<CineTypeList*>(n);
        if (list->array)
            FreeHeap(list->array, sizeof(int32_t) * static_cast<size_t>(list->length));
        FreeHeap(list, sizeof(CineTypeList));
    }
    OrdFree(&g_cine.types);
    g_cine.running = 0;
}

void Start()
{
    Require(XCOMStartup, XCOMShutdown);
    Require(PortsStartup, PortsShutdown);
    Require(UndoSysStartup, UndoSysShutdown);
    Require(ExoTypeStartup, ExoTypeShutdown);
    Require(HostStartup, HostShutdown);
    Require(GradientStartup, GradientShutdown);
    Require(XConStartup, XConShutdown);
    Require(HyGraphStartup, HyGraphShutdown);

    g_cine = CinemaModule{};
    NewList(&g_cine.scenes);
    NewList(&g_cine.packages);
    NewList(&g_cine.definitions);
    NewList(&g_cine.typeLists);
    NewList(&g_cine.graphDecls);
    CkptArm0(0, FreeState);
    g_cine.running = 1;
    g_cine.packageNames = StrHashCreate(1);
    g_cine.defaultFormat = "$Cinema";
    CinemaDefineStrings("untitled");
    g_cine.nextTypeCode = 1001;
    g_cine.allResolved = 1;
    g_cine.replaceDepth = -1;

    g_cine.guidScene = Alias("scene", GUID_SCENE);
    g_cine.guidPackage = Alias("package", ZT_GUID_PACKAGE);
    g_cine.guidInstance = Alias("packageInstance", ZT_GUID_PACKAGEINSTANCE);
    g_cine.guidAddChannel = Guid(GUID_ADDCHANNEL);
    g_cine.guidItem = Guid(CINE_ITEM_IFC_GUID);
    g_cine.guidSceneListener = Guid(ZT_GUID_SCENELISTENER);
    g_cine.guidLinkListener = Guid(ZT_GUID_LINKLISTENER);

    g_cine.port = GlobalPortAcquire("cinema-db", &g_cine.sending, &g_cine.port, nullptr);
    if (!g_cine.port)
        CkptRecover(ZTe_OUTOFMEMORY);
    CinemaEventTranslators(g_cine.port);

    g_cine.itemKind = Container(CINEMA_ITEM_CONTAINER, EnumerateItems);
    g_cine.sceneKind = Container(CINEMA_SCENE_CONTAINER, EnumerateScene);

    CinePackageObjectsDefine();
    DefineSceneObject();
    CineItemObjectsDefine();
    CinemaIORegister();
    Require(CineActionStartup, CineActionShutdown);
    CinemaGraphDefault("parent", CINEGRAPH_ITEM | CINEGRAPH_TREE);
    CinemaGraphDefault("source", CINEGRAPH_ITEM | CINEGRAPH_TREE);
    HostManageClass("package", CinePackageRegister);
    g_cine.debugChanged = DBtest("cinemachanged") != 0;
}

void Stop()
{
    // Steps left in the undo history hold scene records (scenes, items,
    // graphs): they go now, while their types and packages still exist.
    UndoSysClear();
    if (g_cine.root) {
        // Scenes left at the last stop would keep packages that go now.
        UndoSuspendBegin();
        CinemaCleanup();
        UndoSuspendEnd();
    }
    // Scenes a clean-up could not take out of the list (it failed after
    // letting go of the root) go now too, whatever their order: freeing a
    // scene allocates nothing. The next start makes a new list.
    while (ListNode* n = RemHead(&g_cine.scenes)) {
        auto* scene = reinterpret_cast<Cinema*>(n);
        scene->listed = 0;
        CinemaFreeRecord(scene);
    }
    CineActionShutdown();
    FreeState();
    HyGraphShutdown();
    XConShutdown();
    GradientShutdown();
    HostShutdown();
    ExoTypeShutdown();
    UndoSysShutdown();
    PortsShutdown();
    XCOMShutdown();
}

// --- Building and freeing scenes ---------------------------------------------------------

void FreeSubRef(void* element)
{
    auto* ref = static_cast<SubSceneRef*>(element);
    StringFree(ref->ident);
    FreeHeap(ref, sizeof(SubSceneRef));
}

int32_t UntitledNumber()
{
    int32_t largest = 0;
    for (ListNode* n = g_cine.scenes.head; n->succ; n = n->succ) {
        auto* s = reinterpret_cast<Cinema*>(n);
        if ((!s->fileName || !s->fileName[0]) && s->untitledNumber > largest)
            largest = s->untitledNumber;
    }
    return largest + 1;
}

void FreeRecordArm(void* scene)
{
    CinemaFreeRecord(static_cast<Cinema*>(scene));
}

// A scene record with everything it owns, not yet listed.
Cinema* BuildScene(int32_t rootType)
{
    return CkptInner<Cinema*>(nullptr, [&] {
        auto* scene = static_cast<Cinema*>(StdAlloc(sizeof(Cinema)));
        CkptArm1(0, FreeRecordArm, scene);
        scene->rootType = rootType;
        scene->enumDepth = -1;
        scene->channelTotal = -1;
        scene->egoMap = LMapCreate(4);
        if (!scene->egoMap)
            CkptRecover(ZTe_OUTOFMEMORY);
        scene->idents = StrHashCreate(1);
        scene->uniqueNames = StrHashCreate(1);
        scene->nameHints = StrHashCreate(1);
        scene->itemGroup = XConAddGroup(g_cine.itemKind, scene);
        scene->sceneGroup = XConAddGroup(g_cine.sceneKind, scene);
        XConAddItem(scene->sceneGroup, scene);
        scene->port = PortCreate(scene, scene, nullptr);
        CinemaEventTranslators(scene->port);
        scene->object = XObjectAllocate("scene", scene, g_cine.guidScene);
        scene->actionData = CineActionDataCreate(scene, 0);
        UndoSuspendBegin();
        CkptInnerVoid([&] {
            CkptArm0(1, UndoSuspendEnd);
            CineActionCreateDefaults(scene);
            scene->saverFormat = StringCopy(g_cine.defaultFormat);
            CineEnumReset(&scene->walk, scene, nullptr, -1);
            OrdAppend(&scene->itemLists, nullptr);
            CinemaGraphsCreateDefaults(scene);
        });
        if (CinemaGraph* parent = CinemaGraphLookup(scene, "parent")) {
            scene->parentGraph = parent;
            scene->parentLinks = parent->links;
        }
        if (CinemaGraph* source = CinemaGraphLookup(scene, "source"))
            scene->sourceLinks = source->links;
        scene->untitledNumber = UntitledNumber();
        return scene;
    });
}

// --- The scene list -------------------------------------------------------------------------
//
// One undoable step puts a scene in the list (code 1) or takes it out (code
// 0); a scene that is out of the list when the step is discarded is freed,
// if the step holds it. A step that takes a scene out holds it from the
// start; a step that puts a new scene in holds it only once it is recorded,
// so that a step that fails or is not recorded leaves the scene to the one
// building it (CinemaCreate).

struct ListStep
{
    Cinema* scene;
    int32_t index;
    int32_t held;
};

void ListAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<ListStep*>(data);
    Cinema* scene = step->scene;
    if (code == 1) {
        ListNode* before = step->index > 0 ? EListByIndex(&g_cine.scenes, step->index - 1) : nullptr;
        Insert(&g_cine.scenes, &scene->link, before);
        scene->listed = 1;
        UndoNewCode(0);
        Cinema_OutEvent(scene, CINEV_SCENE_ADD, scene);
    } else {
        step->index = CinemaIndex(scene);
        Remove(&scene->link);
        scene->link.succ = scene->link.pred = nullptr;
        scene->listed = 0;
        UndoNewCode(1);
        Cinema_OutEvent(scene, CINEV_SCENE_REMOVE, scene);
    }
}

void ListFree(void* data, int32_t code)
{
    auto* step = static_cast<ListStep*>(data);
    if (code == 1 && step->held)
        CinemaFreeRecord(step->scene);
    FreeHeap(step, sizeof(ListStep));
}

// Answers true when the step is recorded (and so holds the scene).
bool ListStepRecord(Cinema* scene, bool add)
{
    return CkptInner(0,
                     [&] {
                         auto* step = static_cast<ListStep*>(StdAlloc(sizeof(ListStep)));
                         step->scene = scene;
                         step->index = add ? EListCount(&g_cine.scenes) : 0;
                         step->held = add ? 0 : 1;
                         if (UndoApplyPending(add ? 1 : 0, ListAction, step, ListFree) != 1)
                             return 0;
                         step->held = 1;
                         return 1;
                     })
        == 1;
}

// The failure action of CinemaCreate: frees the scene it still holds.
void DropBuilding(void* slot)
{
    Cinema* scene = *static_cast<Cinema**>(slot);
    if (!scene)
        return;
    if (scene->parent)
        CinemaDetachFromParent(scene);
    // A reference made before the scene knew its parent.
    if (Cinema* root = g_cine.root)
        for (uint32_t i = 0; i < root->subScenes.count; ++i)
            if (OrdAt<SubSceneRef>(&root->subScenes, i)->scene == scene) {
                FreeSubRef(OrdRemove(&root->subScenes, nullptr, i));
                break;
            }
    if (scene->listed) {
        Remove(&scene->link);
        scene->listed = 0;
    }
    CinemaFreeRecord(scene);
}

// Takes the scene and its sub-scenes out of the list, each after its parent.
void DestroyTree(Cinema* scene)
{
    OrdArray subs = {};
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &subs);
        for (uint32_t i = 0; i < scene->subScenes.count; ++i)
            OrdAppend(&subs, OrdAt<SubSceneRef>(&scene->subScenes, i)->scene);
        if (scene->listed)
            ListStepRecord(scene, false);
        for (uint32_t i = 0; i < subs.count; ++i)
            DestroyTree(OrdAt<Cinema>(&subs, i));
    });
}

Cinema* MakeRoot()
{
    return CkptInner<Cinema*>(nullptr, [&] {
        const int n = HostNumServers("package");
        for (int i = 0; i < n; ++i)
            CinemaGraphsFromTag(ServerGetInfoTag(ServerByIndex("package", i), "pkg.graphs"));
        Cinema* root = BuildScene(0);
        CkptArm1(0, FreeRecordArm, root);
        root->fileName = StringCopy(CINEMA_ROOT_NAME);
        AddTail(&g_cine.scenes, &root->link);
        root->listed = 1;
        g_cine.root = root;
        CkptArm0(0, [] {
            Remove(&g_cine.root->link);
            g_cine.root = nullptr;
        });
        Cinema_OutEvent(root, CINEV_SCENE_ADD, root);
        return root;
    });
}

} // namespace

void CinemaFreeRecord(Cinema* scene)
{
    if (!scene)
        return;
    if (scene->actionData)
        CineActionDataDestroy(scene->actionData);
    if (scene->stored)
        XObjectRelease(scene->stored);
    if (scene->object)
        XObjectRelease(scene->object);
    CineBatchesDetach(scene);
    if (scene->itemGroup)
        XConRemoveGroup(scene->itemGroup, 1);
    if (scene->sceneGroup)
        XConRemoveGroup(scene->sceneGroup, 1);
    for (uint32_t l = 0; l < scene->itemLists.count; ++l) {
        auto* list = static_cast<CineTypeItems*>(scene->itemLists.items[l]);
        if (!list)
            continue;
        for (uint32_t i = 0; i < list->items.count; ++i)
            CineItemFreeRecord(static_cast<CineItem*>(list->items.items[i]));
        OrdFree(&list->items);
        FreeHeap(list, sizeof(CineTypeItems));
    }
    OrdFree(&scene->itemLists);
    if (scene->egoMap)
        LMapDestroy(scene->egoMap);
    if (scene->idents)
        StrHashDestroy(scene->idents);
    if (scene->uniqueNames)
        StrHashDestroy(scene->uniqueNames);
    if (scene->nameHints)
        StrHashDestroy(scene->nameHints);
    if (scene->port)
        PortDestroy(scene->port);
    OrdFreeAll(&scene->subScenes, FreeSubRef);
    for (uint32_t i = 0; i < scene->graphs.count; ++i)
        CinemaGraphFree(OrdAt<CinemaGraph>(&scene->graphs, i));
    OrdFree(&scene->graphs);
    StringFree(scene->fileName);
    StringFree(scene->saverFormat);
    TagArrayFree(&scene->tags);
    CinemaHintTablesFree(scene);
    FreeHeap(scene, sizeof(Cinema));
}

std::string CinemaDisplayName(Cinema* scene)
{
    if (scene->fileName && scene->fileName[0]) {
        std::string name(strlen(scene->fileName) + 1, '\0');
        FileParseName(scene->fileName, name.data(), nullptr);
        name.resize(strlen(name.c_str()));
        return name;
    }
    const char* base = CinemaDefineStrings(nullptr);
    std::string buffer(strlen(base) + CINEMA_INDEX_ROOM, '\0');
    return CinemaAppendIndex(base, buffer.data(), scene->untitledNumber);
}

Cinema* CinemaBuildUnlisted(int32_t rootType)
{
    return CkptInner<Cinema*>(nullptr, [&] {
        if (!g_cine.root && !MakeRoot())
            CkptRecover(ZTe_FAILED);
        return BuildScene(rootType);
    });
}

void CinemaFreeUnlisted(Cinema* scene)
{
    DropBuilding(&scene);
}

// As CinemaCreate lists its scene; a failure frees the scene.
void CinemaAddToList(Cinema* scene)
{
    Cinema* building = scene;
    CkptInnerVoid([&] {
        CkptArm1(0, DropBuilding, &building);
        if (ListStepRecord(scene, true))
            building = nullptr;
        CineSubCinemaAdd(g_cine.root, scene, 0);
    });
}

extern "C" {

// --- Start and stop ----------------------------------------------------------------------

int CinemaStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, Start);
}

int CinemaShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (s_module.count <= 0)
        return 0;
    ZtModuleStop(s_module, Stop);
    return s_module.count > 0 ? 0 : 1;
}

void CinemaCleanup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    Cinema* root = g_cine.root;
    if (!root)
        return;
    g_cine.root = nullptr;
    CkptInnerVoid([&] { DestroyTree(root); });
}

const char* CinemaDefaultFormat(void)
{
    return g_cine.defaultFormat;
}

void CinemaSetDefaultFormat(const char* format)
{
    g_cine.defaultFormat = format;
}

// --- Scenes -------------------------------------------------------------------------------

Cinema* CinemaRoot(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_cine.root && g_cine.running)
        MakeRoot();
    return g_cine.root;
}

// A scene under construction: BuildScene frees what it made when it fails.
// The built scene is CinemaCreate's until its list step is recorded in an
// undo block; from then on it is the step's, and a failure leaves it to the
// block (aborted, the block takes it out again and frees it with the step).
// Unrecorded, the scene is CinemaCreate's until it returns: a failure takes
// it out of the list and the root and frees it.
Cinema* CinemaCreate(int32_t rootType)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_cine.running)
        return nullptr;
    Cinema* building = nullptr;
    return CkptInner<Cinema*>(nullptr, [&] {
        Cinema* root = g_cine.root ? g_cine.root : MakeRoot();
        if (!root)
            CkptRecover(ZTe_FAILED);
        building = BuildScene(rootType);
        Cinema* scene = building;
        CkptArm1(0, DropBuilding, &building);
        if (ListStepRecord(scene, true))
            building = nullptr;
        CineSubCinemaAdd(root, scene, 0);
        return scene;
    });
}

void CinemaDestroy(Cinema* scene)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!scene)
        return;
    if (scene == g_cine.root) {
        CkptRecover(ZTe_INVALIDARG);
        return;
    }
    CkptInnerVoid([&] {
        if (scene->parent)
            CinemaDetachFromParent(scene);
        DestroyTree(scene);
    });
}

void CinemaClear(Cinema* scene)
{
    (void)scene;
    DBfail(ITEM_SOURCE, __LINE__, "CinemaClear non-functional", "");
}

int CinemaCount(void)
{
    return EListCount(&g_cine.scenes);
}

Cinema* CinemaByIndex(int index)
{
    if (index < 0)
        return nullptr;
    return reinterpret_cast<Cinema*>(EListByIndex(&g_cine.scenes, index));
}

int CinemaIndex(Cinema* scene)
{
    int i = 0;
    for (ListNode* n = g_cine.scenes.head; n->succ; n = n->succ, ++i)
        if (reinterpret_cast<Cinema*>(n) == scene)
            return i;
    return -1;
}

CineActionData* CineGetActionData(Cinema* scene)
{
    return scene->actionData;
}

int32_t CinemaItemRootType(Cinema* scene)
{
    return scene->rootType;
}

Port* CinemaPort(Cinema* scene)
{
    return scene->port;
}

int CinemaInFlux(Cinema* scene)
{
    if (scene->loading)
        return 2;
    return scene->changeDepth != 0 ? 1 : 0;
}

const char* CinemaFilename(Cinema* scene)
{
    return scene->fileName;
}

int32_t CinemaUntitledNumber(Cinema* scene)
{
    return scene->untitledNumber;
}

void* CinemaAsXObject(Cinema* scene)
{
    return scene->object;
}

void* CinemaToExport(Cinema* scene)
{
    return XObjectAddRef(scene->object);
}

// --- Tags -----------------------------------------------------------------------------------

const char* CinemaGetTag(Cinema* scene, uint32_t type)
{
    ItemTag* tag = TagArrayFind(&scene->tags, type, nullptr);
    return tag ? tag->text : nullptr;
}

int CinemaSetTag(Cinema* scene, uint32_t type, const char* text)
{
    return CkptInner(0, [&] {
        uint32_t at = 0;
        ItemTag* tag = TagArrayFind(&scene->tags, type, &at);
        if (tag && text)
            UndoableSetString(&tag->text, text);
        else if (tag)
            TagArrayRemove(&scene->tags, at);
        else if (text)
            TagArrayInsert(&scene->tags, at, type, text);
        return 1;
    });
}

int CinemaNumTags(Cinema* scene)
{
    return static_cast<int>(scene->tags.count);
}

uint32_t CinemaTagByIndex(Cinema* scene, int index, const char** text)
{
    return TagArrayByIndex(&scene->tags, index, text);
}

// --- Extra data -------------------------------------------------------------------------------

XtraSlot* CinemaAllocXtra(Cinema* group, uint32_t size)
{
    return XtraAlloc(CINEMA_SCENE_CONTAINER, group, size, nullptr, nullptr);
}

XtraSlot* CinemaAllocXtraF(Cinema* group, uint32_t size, CinemaXtraFreeFn free, void* user)
{
    return XtraAlloc(CINEMA_SCENE_CONTAINER, group, size, free, user);
}

} // extern "C"
