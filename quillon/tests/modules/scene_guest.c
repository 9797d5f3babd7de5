/*
 * scene_guest.c -- a plug-in module written in C that knows scenes only
 * through the raw table slots of <ztscene.h>: through the "sceneservice3" of
 * the "global" object it makes a scene, adds two items, names one, tags the
 * scene and reads everything back; it also asks the questions whose answers
 * plug-ins rely on when something is missing.
 */
#include <string.h>

#include <ztsdk.h>

#include "scene_guest.h"

#define GUEST_API __attribute__((visibility("default")))

/* 5A84067E-F671-5F87-B2CE-C9BC221D8259 */
static const ZtGUID kSceneService = {
    0x5A84067Eu, 0xF671, 0x5F87, {0xB2, 0xCE, 0xC9, 0xBC, 0x22, 0x1D, 0x82, 0x59}};
/* 2D5F23A1-AA15-5D9D-91BD-46EE8AF3B67F */
static const ZtGUID kScene = {0x2D5F23A1u, 0xAA15, 0x5D9D, {0x91, 0xBD, 0x46, 0xEE, 0x8A, 0xF3, 0xB6, 0x7F}};
/* C82C6436-07F0-5230-929A-ACAF9E5679A9 */
static const ZtGUID kScene1 = {0xC82C6436u, 0x07F0, 0x5230, {0x92, 0x9A, 0xAC, 0xAF, 0x9E, 0x56, 0x79, 0xA9}};
/* EE49B92D-AE82-5211-89F0-4A11AF018B47 */
static const ZtGUID kItem = {0xEE49B92Du, 0xAE82, 0x5211, {0x89, 0xF0, 0x4A, 0x11, 0xAF, 0x01, 0x8B, 0x47}};
/* CECE293E-346B-5CA8-999C-270267394E57 */
static const ZtGUID kStringTag = {
    0xCECE293Eu, 0x346B, 0x5CA8, {0x99, 0x9C, 0x27, 0x02, 0x67, 0x39, 0x4E, 0x57}};
/* 7E4ABB0B-EDD2-56BB-8E86-D1A8CE3F2AB3 */
static const ZtGUID kSceneGraph = {
    0x7E4ABB0Bu, 0xEDD2, 0x56BB, {0x8E, 0x86, 0xD1, 0xA8, 0xCE, 0x3F, 0x2A, 0xB3}};
/* 70EA9FF4-C2D9-59AB-AA14-D4C267E6CEF9 */
static const ZtGUID kChannelRead = {
    0x70EA9FF4u, 0xC2D9, 0x59AB, {0xAA, 0x14, 0xD4, 0xC2, 0x67, 0xE6, 0xCE, 0xF9}};

#define NOTE 0x4E4F5445u /* 'NOTE' */

typedef ZTresult (*ObjectOutSlot)(void*, void**);
typedef ZTresult (*NameToTypeSlot)(void*, const char*, int32_t*);
typedef ZTresult (*TypeToItemSlot)(void*, int32_t, void**);
typedef ZTresult (*TextSlot)(void*, const char*);
typedef ZTresult (*TextOutSlot)(void*, const char**);
typedef ZTresult (*CountOfTypeSlot)(void*, int32_t, int32_t*);
typedef ZTresult (*ItemByIndexSlot)(void*, int32_t, int32_t, void**);
typedef ZTresult (*LookupSlot)(void*, const char*, void**);
typedef ZTresult (*TagSetSlot)(void*, uint32_t, const char*);
typedef ZTresult (*TagGetSlot)(void*, uint32_t, const char**);
typedef ZTresult (*ChannelsSlot)(void*, const char*, double, void**);
typedef double (*TimeSlot)(void*);
typedef ZTresult (*CountSlot)(void*, int32_t*);
typedef ZTresult (*SubSceneAddSlot)(void*, void*, void*, int32_t);
typedef int32_t (*OldCountSlot)(void*, const char*);
typedef ZTresult (*OldByIndexSlot)(void*, const char*, int32_t, void**);
typedef ZTresult (*OldCreateSlot)(void*, const char*, void**);
typedef ZTresult (*LoadImageSlot)(void*, const char*, int32_t*, void*, void**);

static void* Query(void* object, const ZtGUID* guid)
{
    void* ifc = NULL;
    if (!object || ((ZtQueryFn)ZT_SLOT(object, 0))(object, guid, &ifc) != ZTe_OK)
        return NULL;
    return ifc;
}

static void Release(void* object)
{
    if (object)
        ((ZtReleaseFn)ZT_SLOT(object, 2))(object);
}

/* The IZtItem interface of an item object, the object released. */
static void* AsItem(void* object)
{
    void* item = Query(object, &kItem);
    Release(object);
    return item;
}

static void AskScene(void* scene, GuestSceneAnswers* out)
{
    void* first = NULL;
    void* second = NULL;
    void* read = NULL;
    void* found = NULL;
    void* tags = NULL;
    void* graph = NULL;
    void* view = NULL;

    out->added[0] = ((TypeToItemSlot)ZT_SLOT(scene, 21))(scene, out->locator, &first);
    out->added[1] = ((TypeToItemSlot)ZT_SLOT(scene, 21))(scene, out->locator, &second);
    first = AsItem(first);
    Release(second);
    if (!first)
        return;
    out->named = ((TextSlot)ZT_SLOT(first, 9))(first, "alpha");

    ((CountOfTypeSlot)ZT_SLOT(scene, 14))(scene, out->locator, &out->count);
    if (((ItemByIndexSlot)ZT_SLOT(scene, 15))(scene, out->locator, 0, &read) == ZTe_OK) {
        read = AsItem(read);
        ((TextOutSlot)ZT_SLOT(read, 8))(read, &out->readName);
        ((TextOutSlot)ZT_SLOT(read, 6))(read, &out->ident);
        out->lookedUp = ((LookupSlot)ZT_SLOT(scene, 16))(scene, out->ident, &found);
        found = AsItem(found);
        /* One object per item: both interface pointers are the same. */
        out->lookedUpSame = found && found == first;
        Release(found);
        Release(read);
    }

    tags = Query(scene, &kStringTag);
    if (tags) {
        out->tagSet = ((TagSetSlot)ZT_SLOT(tags, 4))(tags, NOTE, "built");
        ((TagGetSlot)ZT_SLOT(tags, 3))(tags, NOTE, &out->tagRead);
        Release(tags);
    }

    out->animChannels = ((ChannelsSlot)ZT_SLOT(scene, 13))(scene, "anim", 2.5, &out->animObject);
    view = Query(out->animObject, &kChannelRead);
    if (view) {
        out->animTime = ((TimeSlot)ZT_SLOT(view, 8))(view);
        Release(view);
    }
    out->setupObject = &out->setupObject; /* must come back null */
    out->setupCapital = ((ChannelsSlot)ZT_SLOT(scene, 13))(scene, "Setup", 0.0, &out->setupObject);
    out->evalChannels = ((ChannelsSlot)ZT_SLOT(scene, 13))(scene, NULL, 1.0, &out->evalObject);

    out->graphObject = &out->graphObject; /* must come back null */
    out->graphMissing = ((LookupSlot)ZT_SLOT(scene, 24))(scene, "noSuchGraph", &out->graphObject);
    out->graphFound = ((LookupSlot)ZT_SLOT(scene, 24))(scene, "parent", &graph);
    view = Query(graph, &kSceneGraph);
    Release(graph);
    if (view) {
        ((TextOutSlot)ZT_SLOT(view, 3))(view, &out->graphName);
        ((CountSlot)ZT_SLOT(view, 5))(view, &out->rootCount);
        Release(view);
    }

    out->parentObject = &out->parentObject; /* must come back null */
    out->parent = ((ObjectOutSlot)ZT_SLOT(first, 13))(first, &out->parentObject);
    out->packageTest = ((TextSlot)ZT_SLOT(first, 34))(first, "noSuchPackage");
    Release(first);
}

static void AskOldScene(void* old, GuestSceneAnswers* out)
{
    void* item = &out->oldByIndex; /* must come back null */
    int32_t flags = 0;

    out->oldCount = ((OldCountSlot)ZT_SLOT(old, 4))(old, "NoSuchType");
    out->oldCountAll = ((OldCountSlot)ZT_SLOT(old, 4))(old, NULL);
    out->oldByIndex = ((OldByIndexSlot)ZT_SLOT(old, 5))(old, "NoSuchType", 0, &item);
    out->oldCreate = ((OldCreateSlot)ZT_SLOT(old, 7))(old, "NoSuchType", &item);
    out->clipUntouched = &out->clipUntouched;
    out->clipNothing = ((LoadImageSlot)ZT_SLOT(old, 16))(old, NULL, &flags, NULL, &out->clipUntouched);
    flags = 0x1;
    out->clipByName = ((LoadImageSlot)ZT_SLOT(old, 16))(old, NULL, &flags, NULL, &item);
}

GUEST_API int GuestBuildScene(void* global, GuestSceneAnswers* out)
{
    void* service = Query(global, &kSceneService);
    void* made = NULL;
    void* scene = NULL;
    void* old = NULL;

    memset(out, 0, sizeof(*out));
    if (!service)
        return 0;
    ((NameToTypeSlot)ZT_SLOT(service, 7))(service, "Locator", &out->locator);
    {
        int32_t ignored = 0;
        out->unknownType = ((NameToTypeSlot)ZT_SLOT(service, 7))(service, "NoSuchType", &ignored);
    }
    out->nullSubScene = ((SubSceneAddSlot)ZT_SLOT(service, 18))(service, NULL, NULL, 0);
    if (((ObjectOutSlot)ZT_SLOT(service, 16))(service, &made) != ZTe_OK || !made) {
        Release(service);
        return 0;
    }
    out->scene = made;
    scene = Query(made, &kScene);
    old = Query(made, &kScene1);
    if (scene)
        AskScene(scene, out);
    if (old)
        AskOldScene(old, out);
    Release(scene);
    Release(old);
    Release(service);
    return scene && old ? 1 : 0;
}
