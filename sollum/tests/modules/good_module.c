/*
 * good_module.c -- a plug-in module written in C against ztsdk.h only. It
 * provides a loader and a saver of "testdoc" documents: files that start
 * with "TDOC". Its one export is the module entry point.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ztsdk.h>

#include "test_module.h"

#define EXPORT __attribute__((visibility("default")))

/* Copies of this module are built with their own TESTMOD_ID, which is
 * appended to the names of their servers. */
#ifndef TESTMOD_ID
#define TESTMOD_ID ""
#endif
#define LOADER_NAME TESTMOD_LOADER TESTMOD_ID
#define SAVER_NAME TESTMOD_SAVER TESTMOD_ID

/* ED75E8DF-F0DF-5FC7-9F98-1155155D5BCD */
static const ZtGUID kModule = {0xED75E8DFu, 0xF0DF, 0x5FC7, {0x9F, 0x98, 0x11, 0x55, 0x15, 0x5D, 0x5B, 0xCD}};
/* 26DB077E-8533-5539-815C-0F682F54C51D */
static const ZtGUID kTags = {0x26DB077Eu, 0x8533, 0x5539, {0x81, 0x5C, 0x0F, 0x68, 0x2F, 0x54, 0xC5, 0x1D}};
/* 5569320D-0BC0-5722-8EA3-79327129B72B */
static const ZtGUID kContext = {
    0x5569320Du, 0x0BC0, 0x5722, {0x8E, 0xA3, 0x79, 0x32, 0x71, 0x29, 0xB7, 0x2B}};
/* F1BA23FB-D9A5-569E-917A-48478D5E44CB */
static const ZtGUID kLoader = {0xF1BA23FBu, 0xD9A5, 0x569E, {0x91, 0x7A, 0x48, 0x47, 0x8D, 0x5E, 0x44, 0xCB}};
/* C1FD898A-C167-52B5-A373-A630A2F6377B */
static const ZtGUID kSaver = {0xC1FD898Au, 0xC167, 0x52B5, {0xA3, 0x73, 0xA6, 0x30, 0xA2, 0xF6, 0x37, 0x7B}};
/* 00000000-0000-0000-0000-0000000000C4 */
static const ZtGUID kUnknown = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xC4}};
/* TESTDOC_GUID */
static const ZtGUID kDoc = {0x6B0D0C5Eu, 0x41A2, 0x4C1B, {0x9D, 0x33, 0x5A, 0x0E, 0x7F, 0x1B, 0x2C, 0x01}};

static int Same(const ZtGUID* a, const ZtGUID* b)
{
    return a && memcmp(a, b, sizeof(ZtGUID)) == 0;
}

/* An object of this module: up to three interface entries and a count. */
typedef struct Object
{
    ZtEntry entries[3];
    const ZtGUID* guids[3];
    int32_t refs;
    void* context;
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
    for (i = 0; i < 3; ++i)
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
    if (left == 0) {
        if (Same(o->guids[0], &kModule))
            setenv(TESTMOD_LOADED_ENV TESTMOD_ID, "0", 1);
        free(o);
    }
    return left;
}

static Object* NewObject(void)
{
    Object* o = (Object*)calloc(1, sizeof(Object));
    int i;
    if (!o)
        return NULL;
    for (i = 0; i < 3; ++i)
        o->entries[i].object = o;
    o->refs = 1;
    return o;
}

/* ---- tag descriptions ---- */

typedef struct Tag
{
    const char* name;
    const char* value;
    const ZtGUID* klass;
} Tag;

static const Tag kModuleTags[] = {
    {"server", LOADER_NAME, &kLoader},
    {"author", "the tests", NULL},
    {"server", SAVER_NAME, &kSaver},
};
static const Tag kLoaderTags[] = {
    {"loader.classList", TESTDOC_CLASS, NULL},
    {"loader.dosPattern", "*.tdoc", NULL},
    {"server.username", "Test Document", NULL},
};
static const Tag kSaverTags[] = {
    {"saver.outClass", TESTDOC_CLASS, NULL},
    {"saver.dosType", "*.tdoc", NULL},
    {"server.username", "Test Document", NULL},
};

static const Tag* TagsOf(void* self, int32_t* count)
{
    Object* o = ObjectOf(self);
    if (Same(o->guids[0], &kModule)) {
        *count = 3;
        return kModuleTags;
    }
    *count = 3;
    return Same(o->guids[0], &kLoader) ? kLoaderTags : kSaverTags;
}

static int32_t Tags_Count(void* self)
{
    int32_t n;
    TagsOf(self, &n);
    return n;
}

static ZTresult Tags_Describe(void* self, int32_t index, ZtTagEntry* out)
{
    int32_t n;
    const Tag* tags = TagsOf(self, &n);
    if (index < 0 || index >= n)
        return ZTe_OUTOFBOUNDS;
    out->name = tags[index].name;
    out->value = tags[index].value;
    out->klass = tags[index].klass;
    return ZTe_OK;
}

static IZtTagDescriptionTable s_tags = {Obj_Query, Obj_AddRef, Obj_Release, Tags_Count, Tags_Describe};

/* ---- documents ---- */

static ZTresult Doc_Query(void* self, const ZtGUID* guid, void** out);
static IZtUnknownTable s_doc = {Doc_Query, Obj_AddRef, Obj_Release};

static ZTresult Doc_Query(void* self, const ZtGUID* guid, void** out)
{
    if (Same(guid, &kUnknown) || Same(guid, &kDoc)) {
        *out = self;
        Obj_AddRef(self);
        return ZTe_OK;
    }
    *out = NULL;
    return ZTe_NOINTERFACE;
}

/* ---- loader ---- */

static ZTresult Loader_Recognize(void* self, ZtLoadRequest* request)
{
    char head[4];
    size_t got;
    FILE* f = fopen(request->path, "rb");
    (void)self;
    if (!f)
        return ZTe_NOTFOUND;
    got = fread(head, 1, 4, f);
    fclose(f);
    if (got != 4 || memcmp(head, TESTDOC_MAGIC, 4) != 0)
        return ZTe_NOTFOUND;
    request->klass = &kDoc;
    request->loaderWord = 0;
    return ZTe_OK;
}

static ZTresult Loader_LoadObject(void* self, ZtLoadRequest* request, void** out)
{
    Object* doc = NewObject();
    (void)self;
    (void)request;
    if (!doc)
        return ZTe_OUTOFMEMORY;
    doc->entries[0].table = &s_doc;
    doc->guids[0] = &kDoc;
    *out = &doc->entries[0];
    return ZTe_OK;
}

static ZTresult Loader_Cleanup(void* self, ZtLoadRequest* request)
{
    (void)self;
    (void)request;
    return ZTe_OK;
}

static IZtLoaderTable s_loader = {Obj_Query,         Obj_AddRef, Obj_Release,   Loader_Recognize,
                                  Loader_LoadObject, NULL,       Loader_Cleanup};

/* ---- saver ---- */

static ZTresult Saver_Verify(void* self, void* object, void* message)
{
    (void)self;
    (void)message;
    return object ? ZTe_NOTIMPL : ZTe_INVALIDARG;
}

static ZTresult Saver_Save(void* self, void* object, const char* path, void* monitor)
{
    FILE* f;
    (void)self;
    (void)monitor;
    if (!object)
        return ZTe_INVALIDARG;
    f = fopen(path, "wb");
    if (!f)
        return ZTe_IO_ERROR;
    fputs(TESTDOC_MAGIC " saved\n", f);
    fclose(f);
    return ZTe_OK;
}

static IZtSaverTable s_saver = {Obj_Query, Obj_AddRef, Obj_Release, Saver_Verify, Saver_Save};

/* ---- the module ---- */

static ZTresult Module_Generate(void* self, const char* name, const ZtGUID* klass, void** out)
{
    Object* o;
    (void)self;
    *out = NULL;
    if (Same(klass, &kLoader) && strcmp(name, LOADER_NAME) == 0) {
        o = NewObject();
        if (!o)
            return ZTe_OUTOFMEMORY;
        o->entries[0].table = &s_loader;
        o->guids[0] = &kLoader;
    } else if (Same(klass, &kSaver) && strcmp(name, SAVER_NAME) == 0) {
        o = NewObject();
        if (!o)
            return ZTe_OUTOFMEMORY;
        o->entries[0].table = &s_saver;
        o->guids[0] = &kSaver;
    } else {
        return ZTe_NOTFOUND;
    }
    o->entries[1].table = &s_tags;
    o->guids[1] = &kTags;
    *out = &o->entries[0];
    return ZTe_OK;
}

static int32_t Module_KeepLoaded(void* self)
{
    const char* keep = getenv(TESTMOD_KEEP_ENV);
    (void)self;
    return keep && keep[0] == '1';
}

static ZTresult Context_Set(void* self, void* global)
{
    ObjectOf(self)->context = global;
    return global ? ZTe_OK : ZTe_INVALIDARG;
}

static IZtModuleTable s_module = {Obj_Query, Obj_AddRef, Obj_Release, Module_Generate, Module_KeepLoaded};
static IZtNeedContextTable s_context = {Obj_Query, Obj_AddRef, Obj_Release, Context_Set};

EXPORT void* _IZtModule_Create(void)
{
    Object* o = NewObject();
    if (!o)
        return NULL;
    o->entries[0].table = &s_module;
    o->guids[0] = &kModule;
    o->entries[1].table = &s_tags;
    o->guids[1] = &kTags;
    o->entries[2].table = &s_context;
    o->guids[2] = &kContext;
    setenv(TESTMOD_LOADED_ENV TESTMOD_ID, "1", 1);
    return &o->entries[0];
}
