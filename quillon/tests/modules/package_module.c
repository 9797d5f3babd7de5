/*
 * package_module.c -- a plug-in module written in C against ztsdk.h only. It
 * provides one item type, the package "Plug" (a root type without a code of
 * its own that users may not create), whose instances count the calls they
 * get in the environment variables PLUGPKG_INIT, PLUGPKG_ADDED and
 * PLUGPKG_CLEANUP.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ztsdk.h>

#define EXPORT __attribute__((visibility("default")))

/* ED75E8DF-F0DF-5FC7-9F98-1155155D5BCD */
static const ZtGUID kModule = {0xED75E8DFu, 0xF0DF, 0x5FC7, {0x9F, 0x98, 0x11, 0x55, 0x15, 0x5D, 0x5B, 0xCD}};
/* 26DB077E-8533-5539-815C-0F682F54C51D */
static const ZtGUID kTags = {0x26DB077Eu, 0x8533, 0x5539, {0x81, 0x5C, 0x0F, 0x68, 0x2F, 0x54, 0xC5, 0x1D}};
/* 438169AB-E3BE-548f-9DE5-E1091A60326E */
static const ZtGUID kPackage = {
    0x438169ABu, 0xE3BE, 0x548f, {0x9D, 0xE5, 0xE1, 0x09, 0x1A, 0x60, 0x32, 0x6E}};
/* CE8FEA30-E6B9-5614-9D40-7C53B811B16A */
static const ZtGUID kInstance = {
    0xCE8FEA30u, 0xE6B9, 0x5614, {0x9D, 0x40, 0x7C, 0x53, 0xB8, 0x11, 0xB1, 0x6A}};
/* 00000000-0000-0000-0000-0000000000C4 */
static const ZtGUID kUnknown = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xC4}};

static int Same(const ZtGUID* a, const ZtGUID* b)
{
    return a && memcmp(a, b, sizeof(ZtGUID)) == 0;
}

static void Count(const char* name)
{
    char text[16];
    const char* old = getenv(name);
    snprintf(text, sizeof text, "%d", (old ? atoi(old) : 0) + 1);
    setenv(name, text, 1);
}

/* An object of this module: up to two interface entries and a count. */
typedef struct Object
{
    ZtEntry entries[2];
    const ZtGUID* guids[2];
    int32_t refs;
} Object;

static Object* ObjectOf(void* self)
{
    return (Object*)((ZtEntry*)self)->object;
}

static ZTresult Obj_Query(void* self, const ZtGUID* guid, void** out)
{
    Object* o = ObjectOf(self);
    int i;
    *out = NULL;
    for (i = 0; i < 2; ++i)
        if (o->entries[i].table && (Same(guid, o->guids[i]) || (i == 0 && Same(guid, &kUnknown)))) {
            *out = &o->entries[i];
            ++o->refs;
            return ZTe_OK;
        }
    return ZTe_NOINTERFACE;
}

static int32_t Obj_AddRef(void* self)
{
    return ++ObjectOf(self)->refs;
}

static int32_t Obj_Release(void* self)
{
    Object* o = ObjectOf(self);
    int32_t left = --o->refs;
    if (left == 0)
        free(o);
    return left;
}

static Object* NewObject(const void* table, const ZtGUID* guid)
{
    Object* o = (Object*)calloc(1, sizeof(Object));
    if (!o)
        return NULL;
    o->entries[0].object = o;
    o->entries[1].object = o;
    o->entries[0].table = table;
    o->guids[0] = guid;
    o->refs = 1;
    return o;
}

/* ---- tags ---- */

typedef struct Tag
{
    const char* name;
    const char* value;
    const ZtGUID* klass;
} Tag;

static const Tag kModuleTags[] = {{"server", "Plug", &kPackage}};
static const Tag kServerTags[] = {{"super", ".", NULL}, {"pkg.createCmd", "-", NULL}};

static int32_t Tags_Count(void* self)
{
    return Same(ObjectOf(self)->guids[0], &kModule) ? 1 : 2;
}

static ZTresult Tags_Describe(void* self, int32_t index, ZtTagEntry* out)
{
    const Tag* tags = Same(ObjectOf(self)->guids[0], &kModule) ? kModuleTags : kServerTags;
    if (index < 0 || index >= Tags_Count(self))
        return ZTe_OUTOFBOUNDS;
    out->name = tags[index].name;
    out->value = tags[index].value;
    out->klass = tags[index].klass;
    return ZTe_OK;
}

static IZtTagDescriptionTable s_tags = {Obj_Query, Obj_AddRef, Obj_Release, Tags_Count, Tags_Describe};

/* ---- package instances ---- */

static ZTresult Inst_Init(void* self, void* item, void* super)
{
    (void)self;
    (void)super;
    if (!item)
        return ZTe_INVALIDARG;
    Count("PLUGPKG_INIT");
    return ZTe_OK;
}

static void Inst_Cleanup(void* self)
{
    (void)self;
    Count("PLUGPKG_CLEANUP");
}

static ZTresult Inst_Name(void* self, char* buffer, int32_t size)
{
    (void)self;
    (void)buffer;
    (void)size;
    return ZTe_NOTIMPL;
}

static int32_t Inst_DuplicateType(void* self)
{
    (void)self;
    return 0;
}

static ZTresult Inst_AcceptsParent(void* self, void* parent)
{
    (void)self;
    (void)parent;
    return ZTe_OK;
}

static ZTresult Inst_Added(void* self, void* from)
{
    (void)self;
    (void)from;
    Count("PLUGPKG_ADDED");
    return ZTe_OK;
}

static ZTresult Inst_Quiet(void* self)
{
    (void)self;
    return ZTe_NOTIMPL;
}

static void Inst_Removing(void* self)
{
    (void)self;
}

static IZtPackageInstanceTable s_instance = {Obj_Query,    Obj_AddRef, Obj_Release,        Inst_Init,
                                             Inst_Cleanup, Inst_Name,  Inst_DuplicateType, Inst_AcceptsParent,
                                             Inst_Added,   Inst_Quiet, Inst_Quiet,         Inst_Removing};

/* ---- the package ---- */

static ZTresult Pkg_DefineChannels(void* self, void* addChannel)
{
    (void)self;
    return addChannel ? ZTe_OK : ZTe_INVALIDARG;
}

static ZTresult Pkg_AttachItem(void* self, void** out)
{
    Object* o = NewObject(&s_instance, &kInstance);
    (void)self;
    *out = o ? &o->entries[0] : NULL;
    return o ? ZTe_OK : ZTe_OUTOFMEMORY;
}

static ZTresult Pkg_SupportsInterface(void* self, const ZtGUID* guid)
{
    (void)self;
    return Same(guid, &kInstance) ? ZTe_OK : ZTe_FALSE;
}

static ZTresult Pkg_AfterSceneLoad(void* self, void* scene)
{
    (void)self;
    (void)scene;
    return ZTe_NOTIMPL;
}

static IZtPackageTable s_package = {Obj_Query,          Obj_AddRef,     Obj_Release,
                                    Pkg_DefineChannels, Pkg_AttachItem, Pkg_SupportsInterface,
                                    Pkg_AfterSceneLoad};

/* ---- the module ---- */

static ZTresult Module_Generate(void* self, const char* name, const ZtGUID* klass, void** out)
{
    Object* o;
    (void)self;
    *out = NULL;
    if (!Same(klass, &kPackage) || strcmp(name, "Plug") != 0)
        return ZTe_NOTFOUND;
    o = NewObject(&s_package, &kPackage);
    if (!o)
        return ZTe_OUTOFMEMORY;
    o->entries[1].table = &s_tags;
    o->guids[1] = &kTags;
    *out = &o->entries[0];
    return ZTe_OK;
}

static int32_t Module_KeepLoaded(void* self)
{
    (void)self;
    return 1;
}

static IZtModuleTable s_module = {Obj_Query, Obj_AddRef, Obj_Release, Module_Generate, Module_KeepLoaded};

EXPORT void* _IZtModule_Create(void)
{
    Object* o = NewObject(&s_module, &kModule);
    if (!o)
        return NULL;
    o->entries[1].table = &s_tags;
    o->guids[1] = &kTags;
    return &o->entries[0];
}
