/*
 * ztscene.h -- the scene interfaces shared by the engine and plug-in modules:
 * scenes, items, item and scene graphs, string tags, channel reading and
 * writing, and the scene service of the "global" object.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * An out object receives one reference that the caller owns. Texts handed out
 * belong to the engine. A type code is an item type as a 32-bit number, a
 * channel is a channel index of an item, a tag code a four-character code
 * (most significant byte first) and a time a double in seconds.
 */
#ifndef ZTSCENE_H
#define ZTSCENE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_ITEM "EE49B92D-AE82-5211-89F0-4A11AF018B47"          /* "item" */
#define ZT_GUID_SCENE "2D5F23A1-AA15-5D9D-91BD-46EE8AF3B67F"         /* "scene2" */
#define ZT_GUID_SCENE1 "C82C6436-07F0-5230-929A-ACAF9E5679A9"        /* "scene", "scene1" */
#define ZT_GUID_SCENEGRAPH "7E4ABB0B-EDD2-56BB-8E86-D1A8CE3F2AB3"    /* "scenegraph" */
#define ZT_GUID_ITEMGRAPH "69A0FDFE-8407-5E16-8E73-CBEE698F87C2"     /* "itemgraph" */
#define ZT_GUID_STRINGTAG "CECE293E-346B-5CA8-999C-270267394E57"     /* no name */
#define ZT_GUID_CHANNELREAD "70EA9FF4-C2D9-59AB-AA14-D4C267E6CEF9"   /* no name */
#define ZT_GUID_CHANNELWRITE "5274BE4A-9FCB-5BAC-9BBB-3DD9A7556D88"  /* no name */
#define ZT_GUID_SCENESERVICE "5A84067E-F671-5F87-B2CE-C9BC221D8259"  /* "sceneservice3", on "global" */
#define ZT_GUID_SCENESERVICE2 "A7303D97-0D19-5117-B157-205CC08485BF" /* "sceneservice2", on "global" */
#define ZT_GUID_CHANNELGRAPH "7EF12BF4-B7C0-5ECC-B002-36C07D7EBA74"  /* "channelgraph" */

/* ---- IZtItem: one item of a scene ------------------------------------------ */

typedef struct IZtItemTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Type)(void* self);                                               /* 3 */
    ZTresult (*TestType)(void* self, int32_t type);                            /* 4: ZTe_OK / ZTe_FALSE */
    ZTresult (*TestTypes)(void* self, const int32_t* types);                   /* 5: 0-ended list */
    ZTresult (*Ident)(void* self, const char** ident);                         /* 6 */
    ZTresult (*SetIdent)(void* self, const char* ident);                       /* 7 */
    ZTresult (*Name)(void* self, const char** name);                           /* 8: may give null */
    ZTresult (*SetName)(void* self, const char* name);                         /* 9 */
    ZTresult (*UniqueName)(void* self, const char** name);                     /* 10 */
    ZTresult (*UniqueIndex)(void* self, int32_t* index);                       /* 11 */
    ZTresult (*SetUniqueIndex)(void* self, int32_t index);                     /* 12 */
    ZTresult (*Parent)(void* self, void** parent);                             /* 13: ZTe_FALSE, null */
    ZTresult (*SetParent)(void* self, void* parent);                           /* 14: null unparents */
    ZTresult (*SubCount)(void* self, int32_t* count);                          /* 15 */
    ZTresult (*SubByIndex)(void* self, int32_t index, void** child);           /* 16: ZTe_OUTOFBOUNDS */
    ZTresult (*Root)(void* self, void** root);                                 /* 17: ZTe_NOTFOUND */
    ZTresult (*Context)(void* self, void** scene);                             /* 18: ZTe_FAILED */
    ZTresult (*Reference)(void* self, void** item);                            /* 19: ZTe_NOTFOUND */
    ZTresult (*IsReferenced)(void* self);                                      /* 20: ZTe_OK / ZTe_FALSE */
    ZTresult (*Source)(void* self, void** item);                               /* 21: ZTe_NOTFOUND */
    ZTresult (*SetSource)(void* self, void* item);                             /* 22 */
    ZTresult (*ChannelCount)(void* self, int32_t* count);                      /* 23 */
    ZTresult (*ChannelLookup)(void* self, const char* name, int32_t* channel); /* 24: ZTe_NOTFOUND, -1 */
    ZTresult (*ChannelName)(void* self, int32_t channel, const char** name);   /* 25: ZTe_NOTFOUND */
    ZTresult (*ChannelType)(void* self, int32_t channel, int32_t* type);       /* 26: ZTe_OUTOFBOUNDS */
    ZTresult (*ChannelVectorMode)(void* self, int32_t channel, int32_t* mode, int32_t* components); /* 27 */
    ZTresult (*ChannelStorageType)(void* self, int32_t channel, const char** valueType);            /* 28 */
    ZTresult (*ChannelEvalType)(void* self, int32_t channel, const char** valueType);               /* 29 */
    /* 30: ZTe_FALSE when the channel is no gradient */
    ZTresult (*ChannelGradient)(void* self, int32_t channel, const char** inputType, const char** valueType);
    ZTresult (*ChannelIntHint)(void* self, int32_t channel, const void** hints);   /* 31: ZTe_NOTAVAILABLE */
    ZTresult (*ChannelPackage)(void* self, int32_t channel, const char** package); /* 32: ZTe_NOTFOUND */
    ZTresult (*PackageAdd)(void* self, const char* package);                       /* 33 */
    ZTresult (*PackageTest)(void* self, const char* package); /* 34: ZTe_OK / ZTe_FALSE / ZTe_INVALIDARG */
    ZTresult (*PackageStartIndex)(void* self, const char* package, int32_t* channel); /* 35 */
    ZTresult (*PackageRemove)(void* self, const char* package);                       /* 36 */
    ZTresult (*Reserved)(void* self);                                                 /* 37: ZTe_NOTIMPL */
} IZtItemTable;

/* ---- IZtScene: a scene of items ---------------------------------------------- */

typedef struct IZtSceneTable
{
    ZT_COMMON_SLOTS;
    int32_t (*ItemRootType)(void* self);                                        /* 3 */
    ZTresult (*Filename)(void* self, const char** name);                        /* 4: ZTe_FALSE, null */
    ZTresult (*FriendlyFilename)(void* self, int32_t flags, const char** name); /* 5 */
    ZTresult (*FileFormat)(void* self, const char** format);                    /* 6 */
    ZTresult (*Changed)(void* self, int32_t flag);                              /* 7 */
    ZTresult (*HasChanged)(void* self, int32_t* changed);                       /* 8: ZTe_OK / ZTe_FALSE */
    ZTresult (*SubSceneParent)(void* self, void** scene);                       /* 9 */
    ZTresult (*SubSceneCount)(void* self, int32_t kind, int32_t* count);        /* 10 */
    ZTresult (*SubSceneByIndex)(void* self, int32_t kind, int32_t index, void** scene); /* 11 */
    int32_t (*LoadFlags)(void* self);                                                   /* 12 */
    /* 13: "setup", "edit" or "anim" give that action's channels at the time;
     *     null an evaluated channel object; any other name ZTe_NOTFOUND */
    ZTresult (*GetChannels)(void* self, const char* action, double time, void** channels);
    ZTresult (*ItemCount)(void* self, int32_t type, int32_t* count);                              /* 14 */
    ZTresult (*ItemByIndex)(void* self, int32_t type, int32_t index, void** item);                /* 15 */
    ZTresult (*ItemLookup)(void* self, const char* text, void** item);                            /* 16 */
    ZTresult (*ItemCountByTypes)(void* self, const int32_t* types, int32_t* count);               /* 17 */
    ZTresult (*ItemByIndexByTypes)(void* self, const int32_t* types, int32_t index, void** item); /* 18 */
    ZTresult (*AnyItem)(void* self, int32_t type, void** item);                                   /* 19 */
    ZTresult (*ItemLocalize)(void* self, void* item, void** local);                               /* 20 */
    ZTresult (*ItemAdd)(void* self, int32_t type, void** item);                                   /* 21 */
    ZTresult (*ItemDuplicate)(void* self, void* item, void** copy);                               /* 22 */
    ZTresult (*ItemAddReference)(void* self, void* item, void** reference);                       /* 23 */
    ZTresult (*GraphLookup)(void* self, const char* name, void** graph); /* 24: ZTe_OUTOFBOUNDS, null */
    ZTresult (*GraphCount)(void* self, int32_t* count);                  /* 25 */
    ZTresult (*GraphByIndex)(void* self, int32_t index, void** graph);   /* 26 */
    ZTresult (*ItemRemove)(void* self, void* item);                      /* 27 */
    ZTresult (*Import)(void* self, const char* path, uint32_t options);  /* 28 */
    ZTresult (*EvalModInvalidate)(void* self, const char* modifier);     /* 29 */
    ZTresult (*EvalModReset)(void* self, const char* modifier);          /* 30 */
} IZtSceneTable;

/* ---- scene1: the older scene interface, on "scene" objects ------------------
 * Type names are item type names; a name that names no item type counts no
 * items (4), is refused by index (5: ZTe_INVALIDARG) and makes nothing (7:
 * ZTe_NOTFOUND). Actions come as channel objects (IZtChannelRead and
 * IZtChannelWrite) at a time. */

typedef struct IZtScene1Table
{
    ZT_COMMON_SLOTS;
    ZTresult (*ItemLookup)(void* self, const char* ident, void** item); /* 3: ZTe_NOTFOUND */
    int32_t (*ItemCount)(void* self, const char* typeName);             /* 4: null: all */
    ZTresult (*ItemByIndex)(void* self, const char* typeName, int32_t index, void** item); /* 5 */
    ZTresult (*ItemLookup2)(void* self, void* unused, const char* ident, void** item);     /* 6: as 3 */
    ZTresult (*ItemCreate)(void* self, const char* typeName, void** item);                 /* 7 */
    /* 8: the client object, without a new reference, also written to out */
    void* (*ClientObject)(void* self, void** object);
    /* 9: replaces the client object; the scene holds one reference on it */
    ZTresult (*SetClientObject)(void* self, void* object);
    const char* (*GetTag)(void* self, uint32_t tag);                 /* 10 */
    int32_t (*SetTag)(void* self, uint32_t tag, const char* text);   /* 11 */
    ZTresult (*SetupAction)(void* self, void** action);              /* 12: at time 0 */
    ZTresult (*EditAction)(void* self, void** action);               /* 13: at time 0 */
    ZTresult (*SceneAction)(void* self, double time, void** action); /* 14 */
    int32_t (*AttachSetupListener)(void* self, void* listener);      /* 15 */
    /* 16: loads an image file as a clip item; flags in: 0 use the path as it
     *     is, bit 1 also search the "image" location; out: 0 used as given,
     *     1 found by name, 2 found in the location */
    ZTresult (*LoadImage)(void* self, const char* path, int32_t* flags, void* loaderData, void** clip);
} IZtScene1Table;

/* ---- IZtSceneGraph: a named graph of items --------------------------------- */

typedef struct IZtSceneGraphTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Name)(void* self, const char** name);                  /* 3 */
    ZTresult (*Context)(void* self, void** scene);                    /* 4 */
    ZTresult (*RootCount)(void* self, int32_t* count);                /* 5 */
    ZTresult (*RootByIndex)(void* self, int32_t index, void** item);  /* 6: ZTe_OUTOFBOUNDS */
    ZTresult (*RootFirst)(void* self, void** item);                   /* 7: ZTe_NOTFOUND */
    ZTresult (*RootNext)(void* self, void** item);                    /* 8: ZTe_NOTFOUND at the end */
    ZTresult (*RootSetPos)(void* self, void* item, int32_t position); /* 9 */
    ZTresult (*RootRemove)(void* self, void* item);                   /* 10 */
} IZtSceneGraphTable;

/* ---- IZtItemGraph: links between items ---------------------------------------- */

typedef struct IZtItemGraphTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddLink)(void* self, void* from, void* to);                                     /* 3 */
    ZTresult (*SetLink)(void* self, void* from, int32_t fromIndex, void* to, int32_t toIndex); /* 4 */
    ZTresult (*DeleteLink)(void* self, void* from, void* to);                                  /* 5 */
    ZTresult (*FwdCount)(void* self, void* item, int32_t* count);                              /* 6 */
    ZTresult (*FwdByIndex)(void* self, void* item, int32_t index,
                           void** to);                            /* 7: ZTe_NOTFOUND past the end */
    ZTresult (*RevCount)(void* self, void* item, int32_t* count); /* 8 */
    ZTresult (*RevByIndex)(void* self, void* item, int32_t index, void** from); /* 9: ZTe_NOTFOUND */
} IZtItemGraphTable;

/* ---- IZtStringTag: texts keyed by four-character codes -------------------------- */

typedef struct IZtStringTagTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Get)(void* self, uint32_t tag, const char** text);                     /* 3 */
    ZTresult (*Set)(void* self, uint32_t tag, const char* text);                      /* 4 */
    ZTresult (*Count)(void* self, int32_t* count);                                    /* 5 */
    ZTresult (*ByIndex)(void* self, int32_t index, uint32_t* tag, const char** text); /* 6 */
} IZtStringTagTable;

/* ---- Channels of an action at a time, or of an evaluation --------------------
 * A bad channel index answers ZTe_OUTOFBOUNDS, a channel of another type
 * ZTe_NOACCESS. The item argument is an item's interface pointer. */

typedef struct IZtChannelReadTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ValueObj)(void* self, void* item, int32_t channel, void** value);     /* 3 */
    ZTresult (*Integer)(void* self, void* item, int32_t channel, int32_t* value);    /* 4 */
    ZTresult (*Double)(void* self, void* item, int32_t channel, double* value);      /* 5 */
    ZTresult (*String)(void* self, void* item, int32_t channel, const char** value); /* 6 */
    ZTresult (*Envelope)(void* self, void* item, int32_t channel, void** envelope);  /* 7 */
    double (*Time)(void* self);                                                      /* 8 */
} IZtChannelReadTable;

typedef struct IZtChannelWriteTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ValueObj)(void* self, void* item, int32_t channel, void** value);    /* 3 */
    ZTresult (*Integer)(void* self, void* item, int32_t channel, int32_t value);    /* 4 */
    ZTresult (*Double)(void* self, void* item, int32_t channel, double value);      /* 5 */
    ZTresult (*String)(void* self, void* item, int32_t channel, const char* value); /* 6 */
    ZTresult (*Envelope)(void* self, void* item, int32_t channel, void** envelope); /* 7 */
} IZtChannelWriteTable;

/* ---- sceneservice3, on "global" ---------------------------------------------- */

typedef struct IZtSceneServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reserved3)(void* self);                                       /* 3: ZTe_NOTIMPL */
    ZTresult (*Root)(void* self, void** root);                               /* 4: ZTe_FAILED */
    int32_t (*ItemTypeCount)(void* self);                                    /* 5 */
    ZTresult (*ItemTypeByIndex)(void* self, int32_t index, int32_t* type);   /* 6 */
    ZTresult (*ItemTypeLookup)(void* self, const char* name, int32_t* type); /* 7: ZTe_NOTFOUND */
    ZTresult (*ItemTypeName)(void* self, int32_t type, const char** name);   /* 8 */
    ZTresult (*ItemTypeTest)(void* self, int32_t type, int32_t superType);   /* 9: ZTe_OK / ZTe_FALSE */
    ZTresult (*ItemTypeSuper)(void* self, int32_t type, int32_t* superType); /* 10: ZTe_FALSE */
    ZTresult (*ItemCommonChannels)(void* self, void* item, void* other, int32_t* count);        /* 11 */
    ZTresult (*ItemSubTypeCount)(void* self, int32_t type, int32_t* count);                     /* 12 */
    ZTresult (*ItemSubTypeByIndex)(void* self, int32_t type, int32_t index, const char** name); /* 13 */
    ZTresult (*ChannelVectorSize)(void* self, int32_t mode, int32_t* size);                     /* 14 */
    ZTresult (*ChannelVectorTextHints)(void* self, const void** hints);                         /* 15 */
    ZTresult (*CreateScene)(void* self, void** scene);                                          /* 16 */
    ZTresult (*DestroyScene)(void* self, void* scene);                                          /* 17 */
    ZTresult (*SubSceneAdd)(void* self, void* scene, void* sub, int32_t kind);                  /* 18 */
    ZTresult (*LoadScene)(void* self, int32_t flag, const char* path, uint32_t options,
                          void** scene);                                   /* 19 */
    ZTresult (*MeshInstanceSource)(void* self, void* item, void** source); /* 20: ZTe_NOTFOUND */
    int32_t (*MeshInstanceCount)(void* self, void* item);                  /* 21 */
    ZTresult (*MeshInstanceByIndex)(void* self, void* item, int32_t index, void** instance); /* 22 */
    ZTresult (*Reserved23)(void* self);                                                      /* 23 */
} IZtSceneServiceTable;

/* ---- sceneservice2, on "global": the older scene service ------------------
 * Slots 6 to 16 are slots 5 to 15 of sceneservice3, slots 17 and 18 its slots
 * 18 and 19, slots 26 to 28 its slots 20 to 22. Transform kinds: 0 scale,
 * 1 rotation, 2 and 3 position; other kinds ZTe_INVALIDARG. An action
 * argument is a channel object of an action, or null for the scene's setup
 * action. */

typedef struct IZtSceneService2Table
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reserved3)(void* self);                                                   /* 3: ZTe_NOTIMPL */
    ZTresult (*Root)(void* self, void** root);                                           /* 4: ZTe_FAILED */
    ZTresult (*Reserved5)(void* self);                                                   /* 5: ZTe_NOTIMPL */
    int32_t (*ItemTypeCount)(void* self);                                                /* 6 */
    ZTresult (*ItemTypeByIndex)(void* self, int32_t index, int32_t* type);               /* 7 */
    ZTresult (*ItemTypeLookup)(void* self, const char* name, int32_t* type);             /* 8 */
    ZTresult (*ItemTypeName)(void* self, int32_t type, const char** name);               /* 9 */
    ZTresult (*ItemTypeTest)(void* self, int32_t type, int32_t superType);               /* 10 */
    ZTresult (*ItemTypeSuper)(void* self, int32_t type, int32_t* superType);             /* 11 */
    ZTresult (*ItemCommonChannels)(void* self, void* item, void* other, int32_t* count); /* 12 */
    ZTresult (*ItemSubTypeCount)(void* self, int32_t type, int32_t* count);              /* 13 */
    ZTresult (*ItemSubTypeByIndex)(void* self, int32_t type, int32_t index, const char** name); /* 14 */
    ZTresult (*ChannelVectorSize)(void* self, int32_t mode, int32_t* size);                     /* 15 */
    ZTresult (*ChannelVectorTextHints)(void* self, const void** hints);                         /* 16 */
    ZTresult (*SubSceneAdd)(void* self, void* scene, void* sub, int32_t kind);                  /* 17 */
    ZTresult (*LoadScene)(void* self, int32_t flag, const char* path, uint32_t options,
                          void** scene);                                                  /* 18 */
    ZTresult (*ImportScene)(void* self, void* scene, const char* path, uint32_t options); /* 19 */
    /* 20: the item's world transform at the time: a 3x3 rotation, a position */
    ZTresult (*WorldTransform)(void* self, void* item, double time, double* matrix, double* position);
    ZTresult (*StdTransform)(void* self, void* item, int32_t kind, void** transform); /* 21: ZTe_NOTFOUND */
    /* 22: the same, made when missing; its value channel index */
    ZTresult (*StdTransformMake)(void* self, void* item, int32_t kind, void** transform, int32_t* channel);
    /* 23: the three value channels of the standard transform in the action */
    ZTresult (*SetStdTransform)(void* self, void* item, void* action, int32_t kind, const double* values);
    /* 24, 25: a transform item beside the standard one, before or after it */
    ZTresult (*AddTransformBefore)(void* self, void* item, void* action, int32_t kind, const double* values,
                                   void** transform, int32_t* channel);
    ZTresult (*AddTransformAfter)(void* self, void* item, void* action, int32_t kind, const double* values,
                                  void** transform, int32_t* channel);
    ZTresult (*MeshInstanceSource)(void* self, void* item, void** source);                   /* 26 */
    int32_t (*MeshInstanceCount)(void* self, void* item);                                    /* 27 */
    ZTresult (*MeshInstanceByIndex)(void* self, void* item, int32_t index, void** instance); /* 28 */
    ZTresult (*Reserved29)(void* self);                                                      /* 29: 0 */
    /* 30: beside the item's first transform; 31: not placed */
    ZTresult (*AddTransformFirst)(void* self, void* item, void* action, int32_t kind, const double* values,
                                  void** transform, int32_t* channel);
    ZTresult (*AddTransform)(void* self, void* item, void* action, int32_t kind, const double* values,
                             void** transform, int32_t* channel);
} IZtSceneService2Table;

/* ---- channelgraph: links between channels of items ---------------------------
 * A node is an item with a channel index (-1: the item as a whole). */

typedef struct IZtChannelGraphTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddLink)(void* self, void* from, int32_t fromChannel, void* to, int32_t toChannel); /* 3 */
    ZTresult (*SetLink)(void* self, void* from, int32_t fromChannel, int32_t fromIndex, void* to,
                        int32_t toChannel, int32_t toIndex);                                          /* 4 */
    ZTresult (*DeleteLink)(void* self, void* from, int32_t fromChannel, void* to, int32_t toChannel); /* 5 */
    ZTresult (*FwdCount)(void* self, void* item, int32_t channel, int32_t* count);                    /* 6 */
    /* 7, 9: ZTe_NOTFOUND past the end, ZTe_FAILED (null item) for a node without an item */
    ZTresult (*FwdByIndex)(void* self, void* item, int32_t channel, int32_t index, void** to,
                           int32_t* toChannel);
    ZTresult (*RevCount)(void* self, void* item, int32_t channel, int32_t* count); /* 8 */
    ZTresult (*RevByIndex)(void* self, void* item, int32_t channel, int32_t index, void** from,
                           int32_t* fromChannel);
} IZtChannelGraphTable;

ZT_INTERFACE_POINTER(IZtItem);
ZT_INTERFACE_POINTER(IZtScene);
ZT_INTERFACE_POINTER(IZtScene1);
ZT_INTERFACE_POINTER(IZtSceneGraph);
ZT_INTERFACE_POINTER(IZtItemGraph);
ZT_INTERFACE_POINTER(IZtStringTag);
ZT_INTERFACE_POINTER(IZtChannelRead);
ZT_INTERFACE_POINTER(IZtChannelWrite);
ZT_INTERFACE_POINTER(IZtSceneService);
ZT_INTERFACE_POINTER(IZtSceneService2);
ZT_INTERFACE_POINTER(IZtChannelGraph);

ZT_CHECK_COMMON(IZtItemTable);
ZT_CHECK_SLOT(IZtItemTable, Type, 3);
ZT_CHECK_SLOT(IZtItemTable, TestType, 4);
ZT_CHECK_SLOT(IZtItemTable, TestTypes, 5);
ZT_CHECK_SLOT(IZtItemTable, Ident, 6);
ZT_CHECK_SLOT(IZtItemTable, SetIdent, 7);
ZT_CHECK_SLOT(IZtItemTable, Name, 8);
ZT_CHECK_SLOT(IZtItemTable, SetName, 9);
ZT_CHECK_SLOT(IZtItemTable, UniqueName, 10);
ZT_CHECK_SLOT(IZtItemTable, UniqueIndex, 11);
ZT_CHECK_SLOT(IZtItemTable, SetUniqueIndex, 12);
ZT_CHECK_SLOT(IZtItemTable, Parent, 13);
ZT_CHECK_SLOT(IZtItemTable, SetParent, 14);
ZT_CHECK_SLOT(IZtItemTable, SubCount, 15);
ZT_CHECK_SLOT(IZtItemTable, SubByIndex, 16);
ZT_CHECK_SLOT(IZtItemTable, Root, 17);
ZT_CHECK_SLOT(IZtItemTable, Context, 18);
ZT_CHECK_SLOT(IZtItemTable, Reference, 19);
ZT_CHECK_SLOT(IZtItemTable, IsReferenced, 20);
ZT_CHECK_SLOT(IZtItemTable, Source, 21);
ZT_CHECK_SLOT(IZtItemTable, SetSource, 22);
ZT_CHECK_SLOT(IZtItemTable, ChannelCount, 23);
ZT_CHECK_SLOT(IZtItemTable, ChannelLookup, 24);
ZT_CHECK_SLOT(IZtItemTable, ChannelName, 25);
ZT_CHECK_SLOT(IZtItemTable, ChannelType, 26);
ZT_CHECK_SLOT(IZtItemTable, ChannelVectorMode, 27);
ZT_CHECK_SLOT(IZtItemTable, ChannelStorageType, 28);
ZT_CHECK_SLOT(IZtItemTable, ChannelEvalType, 29);
ZT_CHECK_SLOT(IZtItemTable, ChannelGradient, 30);
ZT_CHECK_SLOT(IZtItemTable, ChannelIntHint, 31);
ZT_CHECK_SLOT(IZtItemTable, ChannelPackage, 32);
ZT_CHECK_SLOT(IZtItemTable, PackageAdd, 33);
ZT_CHECK_SLOT(IZtItemTable, PackageTest, 34);
ZT_CHECK_SLOT(IZtItemTable, PackageStartIndex, 35);
ZT_CHECK_SLOT(IZtItemTable, PackageRemove, 36);
ZT_CHECK_SLOT(IZtItemTable, Reserved, 37);
ZT_STATIC_ASSERT(sizeof(IZtItemTable) == ZT_SLOT_OFFSET(38), "item has 38 slots");

ZT_CHECK_COMMON(IZtSceneTable);
ZT_CHECK_SLOT(IZtSceneTable, ItemRootType, 3);
ZT_CHECK_SLOT(IZtSceneTable, Filename, 4);
ZT_CHECK_SLOT(IZtSceneTable, FriendlyFilename, 5);
ZT_CHECK_SLOT(IZtSceneTable, FileFormat, 6);
ZT_CHECK_SLOT(IZtSceneTable, Changed, 7);
ZT_CHECK_SLOT(IZtSceneTable, HasChanged, 8);
ZT_CHECK_SLOT(IZtSceneTable, SubSceneParent, 9);
ZT_CHECK_SLOT(IZtSceneTable, SubSceneCount, 10);
ZT_CHECK_SLOT(IZtSceneTable, SubSceneByIndex, 11);
ZT_CHECK_SLOT(IZtSceneTable, LoadFlags, 12);
ZT_CHECK_SLOT(IZtSceneTable, GetChannels, 13);
ZT_CHECK_SLOT(IZtSceneTable, ItemCount, 14);
ZT_CHECK_SLOT(IZtSceneTable, ItemByIndex, 15);
ZT_CHECK_SLOT(IZtSceneTable, ItemLookup, 16);
ZT_CHECK_SLOT(IZtSceneTable, ItemCountByTypes, 17);
ZT_CHECK_SLOT(IZtSceneTable, ItemByIndexByTypes, 18);
ZT_CHECK_SLOT(IZtSceneTable, AnyItem, 19);
ZT_CHECK_SLOT(IZtSceneTable, ItemLocalize, 20);
ZT_CHECK_SLOT(IZtSceneTable, ItemAdd, 21);
ZT_CHECK_SLOT(IZtSceneTable, ItemDuplicate, 22);
ZT_CHECK_SLOT(IZtSceneTable, ItemAddReference, 23);
ZT_CHECK_SLOT(IZtSceneTable, GraphLookup, 24);
ZT_CHECK_SLOT(IZtSceneTable, GraphCount, 25);
ZT_CHECK_SLOT(IZtSceneTable, GraphByIndex, 26);
ZT_CHECK_SLOT(IZtSceneTable, ItemRemove, 27);
ZT_CHECK_SLOT(IZtSceneTable, Import, 28);
ZT_CHECK_SLOT(IZtSceneTable, EvalModInvalidate, 29);
ZT_CHECK_SLOT(IZtSceneTable, EvalModReset, 30);
ZT_STATIC_ASSERT(sizeof(IZtSceneTable) == ZT_SLOT_OFFSET(31), "scene has 31 slots");

ZT_CHECK_COMMON(IZtScene1Table);
ZT_CHECK_SLOT(IZtScene1Table, ItemLookup, 3);
ZT_CHECK_SLOT(IZtScene1Table, ItemCount, 4);
ZT_CHECK_SLOT(IZtScene1Table, ItemByIndex, 5);
ZT_CHECK_SLOT(IZtScene1Table, ItemLookup2, 6);
ZT_CHECK_SLOT(IZtScene1Table, ItemCreate, 7);
ZT_CHECK_SLOT(IZtScene1Table, ClientObject, 8);
ZT_CHECK_SLOT(IZtScene1Table, SetClientObject, 9);
ZT_CHECK_SLOT(IZtScene1Table, GetTag, 10);
ZT_CHECK_SLOT(IZtScene1Table, SetTag, 11);
ZT_CHECK_SLOT(IZtScene1Table, SetupAction, 12);
ZT_CHECK_SLOT(IZtScene1Table, EditAction, 13);
ZT_CHECK_SLOT(IZtScene1Table, SceneAction, 14);
ZT_CHECK_SLOT(IZtScene1Table, AttachSetupListener, 15);
ZT_CHECK_SLOT(IZtScene1Table, LoadImage, 16);
ZT_STATIC_ASSERT(sizeof(IZtScene1Table) == ZT_SLOT_OFFSET(17), "scene1 has 17 slots");

ZT_CHECK_COMMON(IZtSceneGraphTable);
ZT_CHECK_SLOT(IZtSceneGraphTable, Name, 3);
ZT_CHECK_SLOT(IZtSceneGraphTable, Context, 4);
ZT_CHECK_SLOT(IZtSceneGraphTable, RootCount, 5);
ZT_CHECK_SLOT(IZtSceneGraphTable, RootByIndex, 6);
ZT_CHECK_SLOT(IZtSceneGraphTable, RootFirst, 7);
ZT_CHECK_SLOT(IZtSceneGraphTable, RootNext, 8);
ZT_CHECK_SLOT(IZtSceneGraphTable, RootSetPos, 9);
ZT_CHECK_SLOT(IZtSceneGraphTable, RootRemove, 10);
ZT_STATIC_ASSERT(sizeof(IZtSceneGraphTable) == ZT_SLOT_OFFSET(11), "scenegraph has 11 slots");

ZT_CHECK_COMMON(IZtItemGraphTable);
ZT_CHECK_SLOT(IZtItemGraphTable, AddLink, 3);
ZT_CHECK_SLOT(IZtItemGraphTable, SetLink, 4);
ZT_CHECK_SLOT(IZtItemGraphTable, DeleteLink, 5);
ZT_CHECK_SLOT(IZtItemGraphTable, FwdCount, 6);
ZT_CHECK_SLOT(IZtItemGraphTable, FwdByIndex, 7);
ZT_CHECK_SLOT(IZtItemGraphTable, RevCount, 8);
ZT_CHECK_SLOT(IZtItemGraphTable, RevByIndex, 9);
ZT_STATIC_ASSERT(sizeof(IZtItemGraphTable) == ZT_SLOT_OFFSET(10), "itemgraph has 10 slots");

ZT_CHECK_COMMON(IZtStringTagTable);
ZT_CHECK_SLOT(IZtStringTagTable, Get, 3);
ZT_CHECK_SLOT(IZtStringTagTable, Set, 4);
ZT_CHECK_SLOT(IZtStringTagTable, Count, 5);
ZT_CHECK_SLOT(IZtStringTagTable, ByIndex, 6);
ZT_STATIC_ASSERT(sizeof(IZtStringTagTable) == ZT_SLOT_OFFSET(7), "string tag has 7 slots");

ZT_CHECK_COMMON(IZtChannelReadTable);
ZT_CHECK_SLOT(IZtChannelReadTable, ValueObj, 3);
ZT_CHECK_SLOT(IZtChannelReadTable, Integer, 4);
ZT_CHECK_SLOT(IZtChannelReadTable, Double, 5);
ZT_CHECK_SLOT(IZtChannelReadTable, String, 6);
ZT_CHECK_SLOT(IZtChannelReadTable, Envelope, 7);
ZT_CHECK_SLOT(IZtChannelReadTable, Time, 8);
ZT_STATIC_ASSERT(sizeof(IZtChannelReadTable) == ZT_SLOT_OFFSET(9), "channel read has 9 slots");

ZT_CHECK_COMMON(IZtChannelWriteTable);
ZT_CHECK_SLOT(IZtChannelWriteTable, ValueObj, 3);
ZT_CHECK_SLOT(IZtChannelWriteTable, Integer, 4);
ZT_CHECK_SLOT(IZtChannelWriteTable, Double, 5);
ZT_CHECK_SLOT(IZtChannelWriteTable, String, 6);
ZT_CHECK_SLOT(IZtChannelWriteTable, Envelope, 7);
ZT_STATIC_ASSERT(sizeof(IZtChannelWriteTable) == ZT_SLOT_OFFSET(8), "channel write has 8 slots");

ZT_CHECK_COMMON(IZtSceneServiceTable);
ZT_CHECK_SLOT(IZtSceneServiceTable, Reserved3, 3);
ZT_CHECK_SLOT(IZtSceneServiceTable, Root, 4);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemTypeCount, 5);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemTypeByIndex, 6);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemTypeLookup, 7);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemTypeName, 8);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemTypeTest, 9);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemTypeSuper, 10);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemCommonChannels, 11);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemSubTypeCount, 12);
ZT_CHECK_SLOT(IZtSceneServiceTable, ItemSubTypeByIndex, 13);
ZT_CHECK_SLOT(IZtSceneServiceTable, ChannelVectorSize, 14);
ZT_CHECK_SLOT(IZtSceneServiceTable, ChannelVectorTextHints, 15);
ZT_CHECK_SLOT(IZtSceneServiceTable, CreateScene, 16);
ZT_CHECK_SLOT(IZtSceneServiceTable, DestroyScene, 17);
ZT_CHECK_SLOT(IZtSceneServiceTable, SubSceneAdd, 18);
ZT_CHECK_SLOT(IZtSceneServiceTable, LoadScene, 19);
ZT_CHECK_SLOT(IZtSceneServiceTable, MeshInstanceSource, 20);
ZT_CHECK_SLOT(IZtSceneServiceTable, MeshInstanceCount, 21);
ZT_CHECK_SLOT(IZtSceneServiceTable, MeshInstanceByIndex, 22);
ZT_CHECK_SLOT(IZtSceneServiceTable, Reserved23, 23);
ZT_STATIC_ASSERT(sizeof(IZtSceneServiceTable) == ZT_SLOT_OFFSET(24), "sceneservice3 has 24 slots");

ZT_CHECK_COMMON(IZtSceneService2Table);
ZT_CHECK_SLOT(IZtSceneService2Table, Reserved3, 3);
ZT_CHECK_SLOT(IZtSceneService2Table, Root, 4);
ZT_CHECK_SLOT(IZtSceneService2Table, Reserved5, 5);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemTypeCount, 6);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemTypeByIndex, 7);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemTypeLookup, 8);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemTypeName, 9);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemTypeTest, 10);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemTypeSuper, 11);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemCommonChannels, 12);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemSubTypeCount, 13);
ZT_CHECK_SLOT(IZtSceneService2Table, ItemSubTypeByIndex, 14);
ZT_CHECK_SLOT(IZtSceneService2Table, ChannelVectorSize, 15);
ZT_CHECK_SLOT(IZtSceneService2Table, ChannelVectorTextHints, 16);
ZT_CHECK_SLOT(IZtSceneService2Table, SubSceneAdd, 17);
ZT_CHECK_SLOT(IZtSceneService2Table, LoadScene, 18);
ZT_CHECK_SLOT(IZtSceneService2Table, ImportScene, 19);
ZT_CHECK_SLOT(IZtSceneService2Table, WorldTransform, 20);
ZT_CHECK_SLOT(IZtSceneService2Table, StdTransform, 21);
ZT_CHECK_SLOT(IZtSceneService2Table, StdTransformMake, 22);
ZT_CHECK_SLOT(IZtSceneService2Table, SetStdTransform, 23);
ZT_CHECK_SLOT(IZtSceneService2Table, AddTransformBefore, 24);
ZT_CHECK_SLOT(IZtSceneService2Table, AddTransformAfter, 25);
ZT_CHECK_SLOT(IZtSceneService2Table, MeshInstanceSource, 26);
ZT_CHECK_SLOT(IZtSceneService2Table, MeshInstanceCount, 27);
ZT_CHECK_SLOT(IZtSceneService2Table, MeshInstanceByIndex, 28);
ZT_CHECK_SLOT(IZtSceneService2Table, Reserved29, 29);
ZT_CHECK_SLOT(IZtSceneService2Table, AddTransformFirst, 30);
ZT_CHECK_SLOT(IZtSceneService2Table, AddTransform, 31);
ZT_STATIC_ASSERT(sizeof(IZtSceneService2Table) == ZT_SLOT_OFFSET(32), "sceneservice2 has 32 slots");

ZT_CHECK_COMMON(IZtChannelGraphTable);
ZT_CHECK_SLOT(IZtChannelGraphTable, AddLink, 3);
ZT_CHECK_SLOT(IZtChannelGraphTable, SetLink, 4);
ZT_CHECK_SLOT(IZtChannelGraphTable, DeleteLink, 5);
ZT_CHECK_SLOT(IZtChannelGraphTable, FwdCount, 6);
ZT_CHECK_SLOT(IZtChannelGraphTable, FwdByIndex, 7);
ZT_CHECK_SLOT(IZtChannelGraphTable, RevCount, 8);
ZT_CHECK_SLOT(IZtChannelGraphTable, RevByIndex, 9);
ZT_STATIC_ASSERT(sizeof(IZtChannelGraphTable) == ZT_SLOT_OFFSET(10), "channelgraph has 10 slots");

/* ---- Packages: servers of class "package" and their per-item instances ----
 *
 * A package is a named bundle of channels and behaviour that the engine puts
 * on scene items. A package server carries the tags "super" (the name of its
 * super type's package, or "." for a root item type; absent on packages that
 * are no item type), "internal.typeCode" (the item type code in decimal;
 * without it the engine numbers the type from 1001 up), "isMaskItem",
 * "pkg.createCmd" ("-" forbids users to create such items) and "pkg.graphs"
 * (graphs the type's scenes need: "name+flags;name+flags", the flags "+i"
 * item graph, "+c" channel graph, "+t" tree, "+a" acyclic). */

#define ZT_GUID_PACKAGE "438169AB-E3BE-548f-9DE5-E1091A60326E"         /* "package", the server class */
#define ZT_GUID_PACKAGEINSTANCE "CE8FEA30-E6B9-5614-9D40-7C53B811B16A" /* "packageInstance" */
#define ZT_GUID_ADDCHANNEL "ADFD817E-8876-5FE0-8E1A-CFA37AEEE540"      /* "addChan" */
#define ZT_GUID_EVALUATION "CF52E1B1-0E09-50A0-B44A-124D934684EA"      /* no name */
#define ZT_GUID_SCENELISTENER "886A44C0-557C-563E-BFE5-DAF495D84E85"   /* no name */
#define ZT_GUID_LINKLISTENER "CB10E43D-6364-5FF7-8569-5FE7232A85DD"    /* no name */

/* The size of the first buffer the engine hands to InstanceName. */
#define ZT_PACKAGE_NAME_BUFFER 512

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

/* addChan: defines channels, one at a time; each completed channel becomes
 * one record per vector component. Every method answers 0 or a failure
 * code; a failure is also kept by the object, and once one is kept every
 * later ChannelBegin answers it and opens nothing. Slots 4-9 need an open
 * channel (ZTe_NOTFOUND without one). */
typedef struct IZtAddChannelTable
{
    ZT_COMMON_SLOTS;
    /* 3: completes the open channel and opens one of the named value type;
     *    ZTe_INVALIDARG for a name that is no identifier ("." and "_"
     *    allowed) or an unknown type. A null name only completes. */
    ZTresult (*ChannelBegin)(void* self, const char* name, const char* typeName);
    /* 4: the channel is a gradient over this input type; both types must be
     *    float kinds (ZTe_INVALIDARG). */
    ZTresult (*ChannelGradientInput)(void* self, const char* typeName);
    /* 5: the value type the channel stores its value in. */
    ZTresult (*ChannelStorage)(void* self, const char* typeName);
    /* 6: the vector mode, "V", "XY", "XYZ", "RGB" or "RGBA". */
    ZTresult (*ChannelVector)(void* self, const char* mode);
    /* 7: both default forms. */
    ZTresult (*ChannelDefault)(void* self, double value, int32_t integer);
    /* 8: one default per component of the vector mode (2 to 4 values;
     *    ZTe_NOACCESS for a scalar). */
    ZTresult (*ChannelDefaultVector)(void* self, const double* values);
    /* 9: the text hint table of the channel's values (kept, not copied). */
    ZTresult (*ChannelHints)(void* self, const void* hints);
} IZtAddChannelTable;

/* An evaluation: the channels a computation reads, and for a channel
 * modifier the channels it writes (<zteval.h>). Declaring flags: 1 read,
 * 2 write. */
typedef struct IZtEvaluationTable
{
    ZT_COMMON_SLOTS;
    /* 3: adds the item's channel and gives its evaluation index. */
    ZTresult (*AddChannel)(void* self, void* item, int32_t channel, int32_t access, int32_t* index);
    /* 4: adds the item's channel of that name (access 1: read) and gives its
     *    evaluation index; a failure when the item has no such channel. */
    ZTresult (*AddChannelName)(void* self, void* item, const char* name, int32_t access, int32_t* index);
    ZTresult (*AddTime)(void* self, int32_t* index);       /* 5 */
    ZTresult (*SetAlternateTime)(void* self, double time); /* 6: reads at another time */
    ZTresult (*SetAlternate)(void* self, void** cache);    /* 7: the private cache to write */
    ZTresult (*ClearAlternate)(void* self);                /* 8 */
    ZTresult (*SetCacheData)(void* self, void* data);      /* 9 */
    uint32_t (*CacheFlags)(void* self);                    /* 10 */
} IZtEvaluationTable;

ZT_INTERFACE_POINTER(IZtPackage);
ZT_INTERFACE_POINTER(IZtPackageInstance);
ZT_INTERFACE_POINTER(IZtAddChannel);
ZT_INTERFACE_POINTER(IZtEvaluation);

ZT_CHECK_COMMON(IZtPackageTable);
ZT_CHECK_SLOT(IZtPackageTable, DefineChannels, 3);
ZT_CHECK_SLOT(IZtPackageTable, AttachItem, 4);
ZT_CHECK_SLOT(IZtPackageTable, SupportsInterface, 5);
ZT_CHECK_SLOT(IZtPackageTable, AfterSceneLoad, 6);
ZT_STATIC_ASSERT(sizeof(IZtPackageTable) == ZT_SLOT_OFFSET(7), "package has 7 slots");
ZT_CHECK_COMMON(IZtPackageInstanceTable);
ZT_CHECK_SLOT(IZtPackageInstanceTable, InstanceInit, 3);
ZT_CHECK_SLOT(IZtPackageInstanceTable, InstanceCleanup, 4);
ZT_CHECK_SLOT(IZtPackageInstanceTable, InstanceName, 5);
ZT_CHECK_SLOT(IZtPackageInstanceTable, DuplicateType, 6);
ZT_CHECK_SLOT(IZtPackageInstanceTable, AcceptsParent, 7);
ZT_CHECK_SLOT(IZtPackageInstanceTable, ItemAdded, 8);
ZT_CHECK_SLOT(IZtPackageInstanceTable, ItemAddedDeferred, 9);
ZT_CHECK_SLOT(IZtPackageInstanceTable, DeferredComplete, 10);
ZT_CHECK_SLOT(IZtPackageInstanceTable, ItemRemoving, 11);
ZT_STATIC_ASSERT(sizeof(IZtPackageInstanceTable) == ZT_SLOT_OFFSET(12), "packageInstance has 12 slots");
ZT_CHECK_COMMON(IZtAddChannelTable);
ZT_CHECK_SLOT(IZtAddChannelTable, ChannelBegin, 3);
ZT_CHECK_SLOT(IZtAddChannelTable, ChannelGradientInput, 4);
ZT_CHECK_SLOT(IZtAddChannelTable, ChannelStorage, 5);
ZT_CHECK_SLOT(IZtAddChannelTable, ChannelVector, 6);
ZT_CHECK_SLOT(IZtAddChannelTable, ChannelDefault, 7);
ZT_CHECK_SLOT(IZtAddChannelTable, ChannelDefaultVector, 8);
ZT_CHECK_SLOT(IZtAddChannelTable, ChannelHints, 9);
ZT_STATIC_ASSERT(sizeof(IZtAddChannelTable) == ZT_SLOT_OFFSET(10), "addChan has 10 slots");
ZT_CHECK_COMMON(IZtEvaluationTable);
ZT_CHECK_SLOT(IZtEvaluationTable, AddChannel, 3);
ZT_CHECK_SLOT(IZtEvaluationTable, AddChannelName, 4);
ZT_CHECK_SLOT(IZtEvaluationTable, AddTime, 5);
ZT_CHECK_SLOT(IZtEvaluationTable, SetAlternateTime, 6);
ZT_CHECK_SLOT(IZtEvaluationTable, SetAlternate, 7);
ZT_CHECK_SLOT(IZtEvaluationTable, ClearAlternate, 8);
ZT_CHECK_SLOT(IZtEvaluationTable, SetCacheData, 9);
ZT_CHECK_SLOT(IZtEvaluationTable, CacheFlags, 10);
ZT_STATIC_ASSERT(sizeof(IZtEvaluationTable) == ZT_SLOT_OFFSET(11), "evaluation has 11 slots");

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

ZT_INTERFACE_POINTER(IZtSceneListener);
ZT_INTERFACE_POINTER(IZtLinkListener);

ZT_CHECK_COMMON(IZtSceneListenerTable);
ZT_CHECK_SLOT(IZtSceneListenerTable, SceneCreate, 3);
ZT_CHECK_SLOT(IZtSceneListenerTable, SceneReserved, 6);
ZT_CHECK_SLOT(IZtSceneListenerTable, ItemAdd, 9);
ZT_CHECK_SLOT(IZtSceneListenerTable, ItemPackage, 17);
ZT_CHECK_SLOT(IZtSceneListenerTable, ChannelValue, 18);
ZT_STATIC_ASSERT(sizeof(IZtSceneListenerTable) == ZT_SLOT_OFFSET(19), "the scene listener has 19 slots");
ZT_CHECK_COMMON(IZtLinkListenerTable);
ZT_CHECK_SLOT(IZtLinkListenerTable, ChannelValue, 18);
ZT_CHECK_SLOT(IZtLinkListenerTable, LinkAdd, 19);
ZT_CHECK_SLOT(IZtLinkListenerTable, LinkReorder, 22);
ZT_CHECK_SLOT(IZtLinkListenerTable, ChanLinkAdd, 23);
ZT_CHECK_SLOT(IZtLinkListenerTable, ChanLinkReorder, 26);
ZT_STATIC_ASSERT(sizeof(IZtLinkListenerTable) == ZT_SLOT_OFFSET(27), "the link listener has 27 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTSCENE_H */
