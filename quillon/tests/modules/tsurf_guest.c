/*
 * tsurf_guest.c -- a plug-in module written in C that reaches triangle
 * surfaces only through raw table slots, as a CAD loader does: it adds a
 * surface to a group, sizes it, adds a UV vector, writes a square of two
 * triangles, computes its normals and tags it, then reads the item back
 * through the surfaceItem, surface and surfaceBin slots, and reports every
 * answer.
 */
#include <string.h>

#include <ztsdk.h>

#include "tsurf_guest.h"

#define GUEST_API __attribute__((visibility("default")))

/* CECE293E-346B-5CA8-999C-270267394E57 */
static const ZtGUID kStringTag = {0xCECE293Eu, 0x346B, 0x5CA8, {0x99, 0x9C, 0x27, 0x02, 0x67, 0x39, 0x4E, 0x57}};

#define ID4(a, b, c, d) (((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d))

typedef ZTresult (*OutSlot)(void*, void**);
typedef ZTresult (*IndexOutSlot)(void*, uint32_t, void**);
typedef ZTresult (*SizeSlot)(void*, int32_t, int32_t);
typedef ZTresult (*AddVectorSlot)(void*, uint32_t, const char*, int32_t*);
typedef float* (*VectorAccessSlot)(void*, int32_t, int32_t);
typedef int32_t* (*TriangleAccessSlot)(void*, int32_t);
typedef ZTresult (*NoArgSlot)(void*);
typedef ZTresult (*GetSizeSlot)(void*, int32_t*, int32_t*);
typedef const int32_t* (*TriangleDataSlot)(void*);
typedef ZTresult (*VectorInfoSlot)(void*, int32_t, uint32_t*, const char**, int32_t*);
typedef const float* (*VectorDataSlot)(void*, int32_t);
typedef ZTresult (*TagSetSlot)(void*, uint32_t, const char*);
typedef ZTresult (*TagCountSlot)(void*, int32_t*);
typedef ZTresult (*TagByIndexSlot)(void*, int32_t, uint32_t*, const char**);
typedef int32_t (*ReleaseSlot)(void*);
typedef ZTresult (*GetSurfaceSlot)(void*, void*, int32_t, void**);
typedef ZTresult (*PrepareSlot)(void*, void*, int32_t*);
typedef ZTresult (*EvaluateSlot)(void*, void*, int32_t, void**);
typedef ZTresult (*BoxSlot)(void*, ZtSurfaceBox*);
typedef ZTresult (*FrontSlot)(void*, const double*, const double*, ZtSurfaceBox*);
typedef ZTresult (*CastSlot)(void*, const ZtSurfaceRay*, ZtSurfaceHit*);
typedef ZTresult (*CountSlot)(void*, int32_t*);
typedef ZTresult (*SurfTagCountSlot)(void*, uint32_t, int32_t*);
typedef ZTresult (*SurfTagSlot)(void*, uint32_t, uint32_t, const char**);

static void Release(void* ifc)
{
    if (ifc)
        ((ReleaseSlot)ZT_SLOT(ifc, 2))(ifc);
}

static void CopyText(char* to, const char* from, size_t size)
{
    to[0] = 0;
    if (from) {
        strncpy(to, from, size - 1);
        to[size - 1] = 0;
    }
}

static void CopyBox(double* to, const ZtSurfaceBox* box)
{
    memcpy(to, box, sizeof(*box));
}

static void Fill(GuestTriSurfRun* run, void* s)
{
    static const float square[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    static const int32_t tris[2][3] = {{0, 1, 2}, {2, 1, 3}};
    void* tags = NULL;
    const char* text = NULL;
    uint32_t type = 0;
    int32_t i;

    run->badSize = ((SizeSlot)ZT_SLOT(s, 3))(s, -1, 2);
    run->sized = ((SizeSlot)ZT_SLOT(s, 3))(s, 4, 2);
    run->unknownVector = ((AddVectorSlot)ZT_SLOT(s, 4))(s, ID4('N', 'O', 'P', 'E'), "x", &run->uvIndex);
    run->uvAdded = ((AddVectorSlot)ZT_SLOT(s, 4))(s, ID4('T', 'X', 'U', 'V'), "uv", &run->uvIndex);
    for (i = 0; i < 4; ++i) {
        float* p = ((VectorAccessSlot)ZT_SLOT(s, 5))(s, 0, i);
        float* uv = ((VectorAccessSlot)ZT_SLOT(s, 5))(s, run->uvIndex, i);
        if (p)
            memcpy(p, square[i], sizeof(square[i]));
        if (uv) {
            uv[0] = square[i][0];
            uv[1] = square[i][1];
        }
    }
    for (i = 0; i < 2; ++i) {
        int32_t* t = ((TriangleAccessSlot)ZT_SLOT(s, 6))(s, i);
        if (t)
            memcpy(t, tris[i], sizeof(tris[i]));
    }
    run->accessRefused = ((VectorAccessSlot)ZT_SLOT(s, 5))(s, 0, 4) == NULL
        && ((TriangleAccessSlot)ZT_SLOT(s, 6))(s, 2) == NULL;
    run->normals = ((NoArgSlot)ZT_SLOT(s, 7))(s);
    run->sizes = ((GetSizeSlot)ZT_SLOT(s, 8))(s, &run->vertices, &run->triangles);
    {
        const int32_t* data = ((TriangleDataSlot)ZT_SLOT(s, 9))(s);
        if (data)
            memcpy(run->triangleData, data, sizeof(run->triangleData));
    }
    run->normalInfo = ((VectorInfoSlot)ZT_SLOT(s, 10))(s, run->uvIndex + 1, &run->normalType, &text,
                                                       &run->normalDimension);
    CopyText(run->normalName, text, sizeof(run->normalName));
    run->infoPastEnd = ((VectorInfoSlot)ZT_SLOT(s, 10))(s, run->uvIndex + 2, NULL, NULL, NULL);
    {
        const float* n = ((VectorDataSlot)ZT_SLOT(s, 11))(s, run->uvIndex + 1);
        if (n)
            memcpy(run->normal, n, sizeof(run->normal));
    }
    run->dataPastEndNull = ((VectorDataSlot)ZT_SLOT(s, 11))(s, run->uvIndex + 2) == NULL;

    if (((ZtQueryFn)ZT_SLOT(s, 0))(s, &kStringTag, &tags) != ZTe_OK || !tags)
        return;
    run->tagSet[0] = ((TagSetSlot)ZT_SLOT(tags, 4))(tags, ID4('M', 'A', 'T', 'R'), "steel");
    run->tagSet[1] = ((TagSetSlot)ZT_SLOT(tags, 4))(tags, ID4('P', 'A', 'R', 'T'), "bolt");
    ((TagCountSlot)ZT_SLOT(tags, 5))(tags, &run->tagCount);
    run->tagPastEnd = ((TagByIndexSlot)ZT_SLOT(tags, 6))(tags, run->tagCount, &type, &text);
    Release(tags);
}

static void ReadBack(GuestTriSurfRun* run)
{
    static const double below[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    ZtSurfaceBox box;
    ZtSurfaceRay ray;
    ZtSurfaceHit hit;
    void* surface = NULL;
    void* bin = NULL;
    void* evaluated = NULL;
    const char* text = NULL;
    void* si = run->surfaceItem;

    run->got = ((GetSurfaceSlot)ZT_SLOT(si, 3))(si, run->reader, 0, &surface);
    if (run->got != ZTe_OK || !surface)
        return;
    run->bound = ((BoxSlot)ZT_SLOT(surface, 3))(surface, &box);
    CopyBox(run->box, &box);
    run->front = ((FrontSlot)ZT_SLOT(surface, 4))(surface, below, up, &box);
    CopyBox(run->frontBox, &box);
    memset(&ray, 0, sizeof(ray));
    memset(&hit, 0, sizeof(hit));
    ray.origin[0] = 0.75;
    ray.origin[1] = 0.5;
    ray.origin[2] = 4.0;
    ray.direction[2] = -2.0;
    ray.forward = 1;
    ray.uvType = ID4('T', 'X', 'U', 'V');
    run->cast = ((CastSlot)ZT_SLOT(surface, 5))(surface, &ray, &hit);
    run->hitDistance = hit.distance;
    run->hitU = hit.uv[0];
    run->hitV = hit.uv[1];
    run->binCount = ((CountSlot)ZT_SLOT(surface, 6))(surface, &run->bins);
    run->bin = ((IndexOutSlot)ZT_SLOT(surface, 7))(surface, 0, &bin);
    if (bin) {
        run->binBound = ((BoxSlot)ZT_SLOT(bin, 3))(bin, &box);
        CopyBox(run->binBox, &box);
        run->binFront = ((FrontSlot)ZT_SLOT(bin, 4))(bin, below, up, &box);
        Release(bin);
        bin = NULL;
    }
    run->binPastEnd = ((IndexOutSlot)ZT_SLOT(surface, 7))(surface, 1, &bin);
    Release(bin);
    run->tagCountSurface = ((SurfTagCountSlot)ZT_SLOT(surface, 8))(surface, ID4('M', 'A', 'T', 'R'), &run->surfaceTags);
    run->tagText = ((SurfTagSlot)ZT_SLOT(surface, 9))(surface, ID4('M', 'A', 'T', 'R'), 0, &text);
    CopyText(run->tagValue, text, sizeof(run->tagValue));
    run->tagTextPastEnd = ((SurfTagSlot)ZT_SLOT(surface, 9))(surface, ID4('M', 'A', 'T', 'R'), 1, &text);
    run->glCount = ((CountSlot)ZT_SLOT(surface, 10))(surface, &run->gl);
    Release(surface);

    run->prepared = ((PrepareSlot)ZT_SLOT(si, 4))(si, run->prep, &run->prepIndex);
    run->evaluated = ((EvaluateSlot)ZT_SLOT(si, 5))(si, run->prep, run->prepIndex, &evaluated);
    if (evaluated) {
        ((CountSlot)ZT_SLOT(evaluated, 10))(evaluated, &run->evaluatedGL);
        Release(evaluated);
    }
}

GUEST_API int GuestRunTriSurf(GuestTriSurfRun* run)
{
    void* g = run->group;
    void* surface = NULL;
    void* again = (void*)1;

    run->added = ((OutSlot)ZT_SLOT(g, 3))(g, &surface);
    if (run->added != ZTe_OK || !surface)
        return 0;
    Fill(run, surface);
    Release(surface);
    surface = NULL;
    run->byIndex = ((IndexOutSlot)ZT_SLOT(g, 4))(g, 0, &surface);
    Release(surface);
    run->byIndexPastEnd = ((IndexOutSlot)ZT_SLOT(g, 4))(g, 1, &again);
    run->byIndexPastEndNull = again == NULL;
    ReadBack(run);
    return 1;
}
