/*
 * zthost.h -- the plug-in host's interfaces shared by the engine and plug-in
 * modules: the module object a module's entry point returns, the tag
 * description of modules and servers, loaders and savers with the load
 * request, server factories, the "hostservice" interface of the "global"
 * object and the script query object it hands out.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * A module is a shared object named "*.zt" that exports one function,
 * ZT_MODULE_ENTRY, taking no arguments and returning the module object's
 * interface pointer (or null).
 */
#ifndef ZTHOST_H
#define ZTHOST_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_MODULE_ENTRY "_IZtModule_Create"
typedef void* (*ZtModuleCreateFn)(void);

#define ZT_GUID_HOSTSERVICE "17030181-0E0C-5FD9-B035-CA7F0CD5114A"    /* "hostservice", on "global" */
#define ZT_GUID_MODULE "ED75E8DF-F0DF-5FC7-9F98-1155155D5BCD"         /* "module" */
#define ZT_GUID_TAGDESCRIPTION "26DB077E-8533-5539-815C-0F682F54C51D" /* no name */
#define ZT_GUID_NEEDCONTEXT "5569320D-0BC0-5722-8EA3-79327129B72B"    /* no name */
#define ZT_GUID_LOADER "F1BA23FB-D9A5-569E-917A-48478D5E44CB"         /* "loader" */
#define ZT_GUID_SAVER "C1FD898A-C167-52B5-A373-A630A2F6377B"          /* "saver" */
#define ZT_GUID_FACTORY "7E0B1A6B-9A8F-5373-B8E0-3C39922127C5"        /* "factory" */

/* ---- module: the object a module's entry point returns ------------------ */

typedef struct IZtModuleTable
{
    ZT_COMMON_SLOTS;
    /* 3: a new instance of the module's server of that name and class */
    ZTresult (*Generate)(void* self, const char* serverName, const ZtGUID* serverClass, void** out);
    /* 4: 0 when the host may unload the module, non-zero to keep it loaded */
    int32_t (*KeepLoaded)(void* self);
} IZtModuleTable;

/* One entry of a tag description. A module lists its servers with entries
 * named "server" (value: the server name, klass: its class); a server
 * instance lists its tags (name and value). */
typedef struct ZtTagEntry
{
    const char* name;
    const char* value;
    const ZtGUID* klass;
} ZtTagEntry;

typedef struct IZtTagDescriptionTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Count)(void* self);                                     /* 3 */
    ZTresult (*Describe)(void* self, int32_t index, ZtTagEntry* out); /* 4 */
} IZtTagDescriptionTable;

/* Offered by modules and instances that want the "global" object made for
 * their module. */
typedef struct IZtNeedContextTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*SetContext)(void* self, void* global); /* 3 */
} IZtNeedContextTable;

/* ---- loaders --------------------------------------------------------------- */

typedef struct ZtLoadRequest ZtLoadRequest;
typedef ZTresult (*ZtLoadCallbackFn)(void* data, ZtLoadRequest* request);

/* The recognition record handed to a loader's operations. */
struct ZtLoadRequest
{
    const char* path;             /* host: the file in platform form */
    const ZtGUID* const* classes; /* host: the wanted classes, null-terminated */
    void* monitor;                /* caller: an object that may offer IZtMonitor, or null */
    uint32_t flags;               /* caller: load flags, passed through */
    const ZtGUID* klass;          /* loader: what it recognised (the host keeps its class) */
    uint32_t loaderWord;          /* loader: its own word (modules: 1) */
    void* targetInfo;             /* loader: what it will load, for the callback */
    const char* format;           /* loader or host: the format name */
    void* server;                 /* host: the recognising loader's server */
    void* instance;               /* host: that loader's instance */
    ZtLoadCallbackFn callback;    /* caller */
    void* data;                   /* caller */
    ZTresult result;              /* host: the last recognition or load result */
};

typedef struct IZtLoaderTable
{
    ZT_COMMON_SLOTS;
    /* 3: non-negative when the loader takes the file */
    ZTresult (*Recognize)(void* self, ZtLoadRequest* request);
    /* 4: the loaded object, one reference for the caller */
    ZTresult (*LoadObject)(void* self, ZtLoadRequest* request, void** out);
    /* 5: loads into a destination of the caller's (may be null: not offered) */
    ZTresult (*LoadInto)(void* self, ZtLoadRequest* request, void* destination);
    /* 6: called after every recognition, taken or not */
    ZTresult (*Cleanup)(void* self, ZtLoadRequest* request);
} IZtLoaderTable;

/* ---- savers ---------------------------------------------------------------- */

typedef struct IZtSaverTable
{
    ZT_COMMON_SLOTS;
    /* 3: may the saver save this object; ZTe_NOTIMPL counts as yes */
    ZTresult (*Verify)(void* self, void* object, void* message);
    /* 4: writes the object to the path (platform form) */
    ZTresult (*Save)(void* self, void* object, const char* path, void* monitor);
} IZtSaverTable;

/* ---- factory: a server of the host ---------------------------------------- */

typedef struct IZtFactoryTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Name)(void* self, const char** out);                                           /* 3 */
    ZTresult (*UserName)(void* self, const char** out);                                       /* 4 */
    ZTresult (*Class)(void* self, ZtGUID* out);                                               /* 5 */
    ZTresult (*Module)(void* self, const char** out);                                         /* 6 */
    ZTresult (*InfoTag)(void* self, const char* tag, const char** out);                       /* 7 */
    ZTresult (*TagCount)(void* self, int32_t* out);                                           /* 8 */
    ZTresult (*TagByIndex)(void* self, int32_t index, const char** name, const char** value); /* 9 */
    ZTresult (*Spawn)(void* self, void** out);                                                /* 10 */
} IZtFactoryTable;

/* ---- hostservice, on "global" ---------------------------------------------- */

typedef struct IZtHostServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ScriptQuery)(void* self, void** out);                                                  /* 3 */
    ZTresult (*Lookup)(void* self, const char* className, const char* name, int32_t ask, void** out); /* 4 */
    ZTresult (*Test)(void* self, const char* className, const char* name);                            /* 5 */
    int32_t (*Count)(void* self, const char* className);                                              /* 6 */
    ZTresult (*ByIndex)(void* self, const char* className, int32_t index, void** out);                /* 7 */
    ZTresult (*Index)(void* self, const char* className, const char* name, int32_t* out);             /* 8 */
    ZTresult (*AddServer)(void* self, void* factory);                                                 /* 9 */
    ZTresult (*DefaultPath)(void* self, const char** out);                                            /* 10 */
    /* 11: 0 while an instance is made only to read its tags, else 1 */
    int32_t (*SpawningForReal)(void* self);
} IZtHostServiceTable;

/* ---- scriptquery: answers to a script's questions --------------------------
 * Answers are appended to a value array of type "string" through its
 * AddString slot (IZtValueArrayTable, slot 10). */

typedef struct IZtScriptQueryTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Select)(void* self, const char* attribute, const char* which);     /* 3 */
    ZTresult (*QueryValues)(void* self, const char* attribute, void* valueArray); /* 4 */
    ZTresult (*Type)(void* self, const char* attribute, int32_t* type);           /* 5 */
    ZTresult (*TypeName)(void* self, const char* attribute, const char** name);   /* 6 */
} IZtScriptQueryTable;

ZT_INTERFACE_POINTER(IZtModule);
ZT_INTERFACE_POINTER(IZtTagDescription);
ZT_INTERFACE_POINTER(IZtNeedContext);
ZT_INTERFACE_POINTER(IZtLoader);
ZT_INTERFACE_POINTER(IZtSaver);
ZT_INTERFACE_POINTER(IZtFactory);
ZT_INTERFACE_POINTER(IZtHostService);
ZT_INTERFACE_POINTER(IZtScriptQuery);

ZT_CHECK_COMMON(IZtModuleTable);
ZT_CHECK_SLOT(IZtModuleTable, Generate, 3);
ZT_CHECK_SLOT(IZtModuleTable, KeepLoaded, 4);
ZT_STATIC_ASSERT(sizeof(IZtModuleTable) == ZT_SLOT_OFFSET(5), "module has 5 slots");
ZT_STATIC_ASSERT(sizeof(ZtTagEntry) == 3 * sizeof(void*), "a tag entry is three words");
ZT_CHECK_COMMON(IZtTagDescriptionTable);
ZT_CHECK_SLOT(IZtTagDescriptionTable, Count, 3);
ZT_CHECK_SLOT(IZtTagDescriptionTable, Describe, 4);
ZT_STATIC_ASSERT(sizeof(IZtTagDescriptionTable) == ZT_SLOT_OFFSET(5), "tag description has 5 slots");
ZT_CHECK_COMMON(IZtNeedContextTable);
ZT_CHECK_SLOT(IZtNeedContextTable, SetContext, 3);
ZT_STATIC_ASSERT(sizeof(IZtNeedContextTable) == ZT_SLOT_OFFSET(4), "need-context has 4 slots");
ZT_STATIC_ASSERT(sizeof(ZtLoadRequest) == 13 * sizeof(void*), "a load request is thirteen words");
ZT_STATIC_ASSERT(offsetof(ZtLoadRequest, monitor) == 2 * sizeof(void*), "the monitor is the third word");
ZT_CHECK_COMMON(IZtLoaderTable);
ZT_CHECK_SLOT(IZtLoaderTable, Recognize, 3);
ZT_CHECK_SLOT(IZtLoaderTable, LoadObject, 4);
ZT_CHECK_SLOT(IZtLoaderTable, LoadInto, 5);
ZT_CHECK_SLOT(IZtLoaderTable, Cleanup, 6);
ZT_STATIC_ASSERT(sizeof(IZtLoaderTable) == ZT_SLOT_OFFSET(7), "loader has 7 slots");
ZT_CHECK_COMMON(IZtSaverTable);
ZT_CHECK_SLOT(IZtSaverTable, Verify, 3);
ZT_CHECK_SLOT(IZtSaverTable, Save, 4);
ZT_STATIC_ASSERT(sizeof(IZtSaverTable) == ZT_SLOT_OFFSET(5), "saver has 5 slots");
ZT_CHECK_COMMON(IZtFactoryTable);
ZT_CHECK_SLOT(IZtFactoryTable, Name, 3);
ZT_CHECK_SLOT(IZtFactoryTable, UserName, 4);
ZT_CHECK_SLOT(IZtFactoryTable, Class, 5);
ZT_CHECK_SLOT(IZtFactoryTable, Module, 6);
ZT_CHECK_SLOT(IZtFactoryTable, InfoTag, 7);
ZT_CHECK_SLOT(IZtFactoryTable, TagCount, 8);
ZT_CHECK_SLOT(IZtFactoryTable, TagByIndex, 9);
ZT_CHECK_SLOT(IZtFactoryTable, Spawn, 10);
ZT_STATIC_ASSERT(sizeof(IZtFactoryTable) == ZT_SLOT_OFFSET(11), "factory has 11 slots");
ZT_CHECK_COMMON(IZtHostServiceTable);
ZT_CHECK_SLOT(IZtHostServiceTable, ScriptQuery, 3);
ZT_CHECK_SLOT(IZtHostServiceTable, Lookup, 4);
ZT_CHECK_SLOT(IZtHostServiceTable, Test, 5);
ZT_CHECK_SLOT(IZtHostServiceTable, Count, 6);
ZT_CHECK_SLOT(IZtHostServiceTable, ByIndex, 7);
ZT_CHECK_SLOT(IZtHostServiceTable, Index, 8);
ZT_CHECK_SLOT(IZtHostServiceTable, AddServer, 9);
ZT_CHECK_SLOT(IZtHostServiceTable, DefaultPath, 10);
ZT_CHECK_SLOT(IZtHostServiceTable, SpawningForReal, 11);
ZT_STATIC_ASSERT(sizeof(IZtHostServiceTable) == ZT_SLOT_OFFSET(12), "hostservice has 12 slots");
ZT_CHECK_COMMON(IZtScriptQueryTable);
ZT_CHECK_SLOT(IZtScriptQueryTable, Select, 3);
ZT_CHECK_SLOT(IZtScriptQueryTable, QueryValues, 4);
ZT_CHECK_SLOT(IZtScriptQueryTable, Type, 5);
ZT_CHECK_SLOT(IZtScriptQueryTable, TypeName, 6);
ZT_STATIC_ASSERT(sizeof(IZtScriptQueryTable) == ZT_SLOT_OFFSET(7), "scriptquery has 7 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTHOST_H */
