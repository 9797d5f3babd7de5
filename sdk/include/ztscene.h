/*
 * ztscene.h -- the scene database's interfaces shared by the engine and
 * plug-in modules: packages (servers of class "package") with their per-item
 * instances, and the two listener interfaces through which objects hear the
 * changes of scenes.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * A package is a named bundle of channels and behaviour that the engine puts
 * on scene items. A package server carries the tags "super" (the name of
 * its super type's package, or "." for a root item type; absent on packages
 * that are no item type), "internal.typeCode" (the item type code in
 * decimal; without it the engine numbers the type from 1001 up),
 * "isMaskItem", "pkg.createCmd" ("-" forbids users to create such items) and
 * "pkg.graphs" (graphs the type's scenes need: "name+flags;name+flags", the
 * flags "+i" item graph, "+c" channel graph, "+t" tree, "+a" acyclic).
 */
#ifndef ZTSCENE_H
#define ZTSCENE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_PACKAGE "438169AB-E3BE-548f-9DE5-E1091A60326E"         /* "package", the server class */
#define ZT_GUID_PACKAGEINSTANCE "CE8FEA30-E6B9-5614-9D40-7C53B811B16A" /* "packageInstance" */
#define ZT_GUID_SCENELISTENER "886A44C0-557C-563E-BFE5-DAF495D84E85"   /* no name */
#define ZT_GUID_LINKLISTENER "CB10E43D-6364-5FF7-8569-5FE7232A85DD"    /* no name */

/* The size of the first buffer the engine hands to InstanceName. */
#define ZT_PACKAGE_NAME_BUFFER 512

/* ---- package: the object of a package server -------------------------- */

typedef struct IZtPackageTable
{
    ZT_COMMON_SLOTS;
    /* 3: defines the package's channels through the add-channel object;
     *    called once, when the package is first used. */
    ZTresult (*DefineChannels)(void* self, void* addChannel);
    /* 4: a new instance object for one item; it answers packageInstance. */
    ZTresult (*AttachItem)(void* self, void** out);
    /* 5: ZTe_OK when the package's items answer the interface, ZTe_FALSE when not. */
    ZTresult (*SupportsInterface)(void* self, const ZtGUID* guid);
    /* 6: called once per package after a scene was loaded, with the scene object. */
    ZTresult (*AfterSceneLoad)(void* self, void* scene);
} IZtPackageTable;

typedef struct IZtPackage
{
    const IZtPackageTable* table;
    void* object;
} IZtPackage;

ZT_STATIC_ASSERT(offsetof(IZtPackageTable, DefineChannels) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtPackageTable, AttachItem) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtPackageTable, SupportsInterface) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtPackageTable, AfterSceneLoad) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(sizeof(IZtPackageTable) == ZT_SLOT_OFFSET(7), "package has 7 slots");

/* ---- packageInstance: a package on one item ---------------------------- */

/* Item arguments are the item's object; ZTe_NOTIMPL from any method counts
 * as success. */
typedef struct IZtPackageInstanceTable
{
    ZT_COMMON_SLOTS;
    /* 3: the item is made; super is the instance object of the item's super
     *    type's package, or null. */
    ZTresult (*InstanceInit)(void* self, void* item, void* super);
    /* 4: the item is freed. */
    void (*InstanceCleanup)(void* self);
    /* 5: a name for an item that has none, copied into buffer (size bytes,
     *    the text's end included). ZTe_TRUNCATED when it does not fit: the
     *    engine asks again with a larger buffer. */
    ZTresult (*InstanceName)(void* self, char* buffer, int32_t size);
    /* 6: the item type of a duplicate of the item, 0 for the item's own. */
    int32_t (*DuplicateType)(void* self);
    /* 7: ZTe_OK when the item may take that item as its parent, ZTe_FALSE when not. */
    ZTresult (*AcceptsParent)(void* self, void* parent);
    /* 8: the item was added to its scene; from is the item it was copied from, or null. */
    ZTresult (*ItemAdded)(void* self, void* from);
    /* 9: the item was added while its scene was loading or a creation batch was open. */
    ZTresult (*ItemAddedDeferred)(void* self);
    /* 10: the load or the creation batch ended. */
    ZTresult (*DeferredComplete)(void* self);
    /* 11: the item is being removed from its scene. */
    void (*ItemRemoving)(void* self);
} IZtPackageInstanceTable;

typedef struct IZtPackageInstance
{
    const IZtPackageInstanceTable* table;
    void* object;
} IZtPackageInstance;

ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, InstanceInit) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, InstanceCleanup) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, InstanceName) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, DuplicateType) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, AcceptsParent) == ZT_SLOT_OFFSET(7), "slot 7");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, ItemAdded) == ZT_SLOT_OFFSET(8), "slot 8");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, ItemAddedDeferred) == ZT_SLOT_OFFSET(9), "slot 9");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, DeferredComplete) == ZT_SLOT_OFFSET(10), "slot 10");
ZT_STATIC_ASSERT(offsetof(IZtPackageInstanceTable, ItemRemoving) == ZT_SLOT_OFFSET(11), "slot 11");
ZT_STATIC_ASSERT(sizeof(IZtPackageInstanceTable) == ZT_SLOT_OFFSET(12), "packageInstance has 12 slots");

/* ---- Listeners of scene changes ------------------------------------------ */

/* An object attached to the global port "cinema-db" or to a scene's port
 * hears the scene's changes through the first of these interfaces it
 * answers. Scene arguments are the scene's object, item arguments the item's
 * object; neither carries a reference for the listener. */
#define ZT_SCENE_LISTENER_SLOTS                                                                              \
    void (*SceneCreate)(void* self, void* scene);                     /* 3 */                                \
    void (*SceneDestroy)(void* self, void* scene);                    /* 4 */                                \
    void (*SceneFilename)(void* self, void* scene, const char* name); /* 5: changed state or file name */    \
    void (*SceneReserved)(void* self, void* scene);                   /* 6: not called */                    \
    void (*ChangeBegin)(void* self, void* scene);                     /* 7: a group of changes begins */     \
    void (*ItemsRemoved)(void* self, void* scene);                    /* 8 */                                \
    void (*ItemAdd)(void* self, void* item);                          /* 9 */                                \
    void (*ItemRemove)(void* self, void* item);                       /* 10 */                               \
    void (*ItemParent)(void* self, void* item);                       /* 11 */                               \
    void (*ItemChild)(void* self, void* item);                        /* 12 */                               \
    void (*ItemAddChannel)(void* self, void* item);                   /* 13 */                               \
    void (*ItemOther)(void* self, void* item);                        /* 14 */                               \
    void (*ItemName)(void* self, void* item);                         /* 15 */                               \
    void (*ItemSource)(void* self, void* item);                       /* 16 */                               \
    void (*ItemPackage)(void* self, void* item);                      /* 17 */                               \
    void (*ChannelValue)(void* self, const char* action, void* item, int32_t channel) /* 18 */

typedef struct IZtSceneListenerTable
{
    ZT_COMMON_SLOTS;
    ZT_SCENE_LISTENER_SLOTS;
} IZtSceneListenerTable;

typedef struct IZtSceneListener
{
    const IZtSceneListenerTable* table;
    void* object;
} IZtSceneListener;

/* The scene listener's slots, then the links of item graphs (19 to 22) and
 * of channel graphs (23 to 26). */
typedef struct IZtLinkListenerTable
{
    ZT_COMMON_SLOTS;
    ZT_SCENE_LISTENER_SLOTS;
    void (*LinkAdd)(void* self, const char* graph, void* from, void* to);          /* 19 */
    void (*LinkRemoveBefore)(void* self, const char* graph, void* from, void* to); /* 20 */
    void (*LinkRemoveAfter)(void* self, const char* graph, void* from, void* to);  /* 21 */
    void (*LinkReorder)(void* self, const char* graph, void* from, void* to);      /* 22 */
    void (*ChanLinkAdd)(void* self, const char* graph, void* from, int32_t fromChannel, void* to,
                        int32_t toChannel); /* 23 */
    void (*ChanLinkRemoveBefore)(void* self, const char* graph, void* from, int32_t fromChannel, void* to,
                                 int32_t toChannel); /* 24 */
    void (*ChanLinkRemoveAfter)(void* self, const char* graph, void* from, int32_t fromChannel, void* to,
                                int32_t toChannel); /* 25 */
    void (*ChanLinkReorder)(void* self, const char* graph, void* from, int32_t fromChannel, void* to,
                            int32_t toChannel); /* 26 */
} IZtLinkListenerTable;

typedef struct IZtLinkListener
{
    const IZtLinkListenerTable* table;
    void* object;
} IZtLinkListener;

ZT_STATIC_ASSERT(offsetof(IZtSceneListenerTable, SceneCreate) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtSceneListenerTable, SceneReserved) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtSceneListenerTable, ItemAdd) == ZT_SLOT_OFFSET(9), "slot 9");
ZT_STATIC_ASSERT(offsetof(IZtSceneListenerTable, ItemPackage) == ZT_SLOT_OFFSET(17), "slot 17");
ZT_STATIC_ASSERT(offsetof(IZtSceneListenerTable, ChannelValue) == ZT_SLOT_OFFSET(18), "slot 18");
ZT_STATIC_ASSERT(sizeof(IZtSceneListenerTable) == ZT_SLOT_OFFSET(19), "the scene listener has 19 slots");
ZT_STATIC_ASSERT(offsetof(IZtLinkListenerTable, ChannelValue) == ZT_SLOT_OFFSET(18), "slot 18");
ZT_STATIC_ASSERT(offsetof(IZtLinkListenerTable, LinkAdd) == ZT_SLOT_OFFSET(19), "slot 19");
ZT_STATIC_ASSERT(offsetof(IZtLinkListenerTable, LinkReorder) == ZT_SLOT_OFFSET(22), "slot 22");
ZT_STATIC_ASSERT(offsetof(IZtLinkListenerTable, ChanLinkAdd) == ZT_SLOT_OFFSET(23), "slot 23");
ZT_STATIC_ASSERT(offsetof(IZtLinkListenerTable, ChanLinkReorder) == ZT_SLOT_OFFSET(26), "slot 26");
ZT_STATIC_ASSERT(sizeof(IZtLinkListenerTable) == ZT_SLOT_OFFSET(27), "the link listener has 27 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTSCENE_H */
