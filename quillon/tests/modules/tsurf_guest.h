/*
 * tsurf_guest.h -- what the C guest module does with a triangle group, one
 * of its surfaces and the item's surface interfaces through raw slots, and
 * what it answers. Shared by the guest (C) and its test (C++).
 */
#ifndef TSURF_GUEST_H
#define TSURF_GUEST_H

#include <ztsdk.h>

typedef struct GuestTriSurfRun
{
    /* In (the test keeps their references). */
    void* group;       /* IZtTriangleGroup of a "triSurf" item's group, empty */
    void* surfaceItem; /* the item's surfaceItem */
    void* reader;      /* a channel-read object of the action holding the group */
    void* prep;        /* an object answering IZtEvaluation and IZtAttributes */

    /* Out: IZtTriangleSurface and IZtStringTag of the surface it adds. */
    ZTresult added;                 /* group slot 3 */
    ZTresult badSize;               /* slot 3 (-1, 2) */
    ZTresult sized;                 /* slot 3 (4, 2) */
    ZTresult unknownVector;         /* slot 4 with an unregistered type */
    ZTresult uvAdded;               /* slot 4 'TXUV' "uv" */
    int32_t uvIndex;
    int32_t accessRefused;          /* slot 5 past the vertices and slot 6 past the triangles: 1 when both null */
    ZTresult normals;               /* slot 7 */
    ZTresult sizes;                 /* slot 8 */
    int32_t vertices, triangles;
    int32_t triangleData[6];        /* slot 9 */
    ZTresult normalInfo;            /* slot 10 on the vector after "uv" */
    uint32_t normalType;
    int32_t normalDimension;
    char normalName[16];
    ZTresult infoPastEnd;           /* slot 10 past the vectors */
    float normal[3];                /* slot 11, vertex 0 */
    int32_t dataPastEndNull;        /* slot 11 past the vectors */
    ZTresult tagSet[2];             /* string tags: 'MATR' "steel", 'PART' "bolt" */
    int32_t tagCount;
    ZTresult tagPastEnd;            /* by index at the count */
    ZTresult byIndex;               /* group slot 4 at 0 */
    ZTresult byIndexPastEnd;        /* group slot 4 at 1 */
    int32_t byIndexPastEndNull;

    /* Out: surface, surfaceBin and surfaceItem. */
    ZTresult got;                   /* surfaceItem slot 3 */
    ZTresult bound;                 /* surface slot 3 */
    double box[12];
    ZTresult front;                 /* surface slot 4, plane z = -1 facing +z */
    double frontBox[12];
    ZTresult cast;                  /* surface slot 5 */
    double hitDistance, hitU, hitV;
    ZTresult binCount;              /* surface slot 6 */
    int32_t bins;
    ZTresult bin;                   /* surface slot 7 at 0 */
    ZTresult binPastEnd;            /* at 1 */
    ZTresult binBound;              /* surfaceBin slot 3 */
    double binBox[12];
    ZTresult binFront;              /* surfaceBin slot 4 */
    ZTresult tagCountSurface;       /* surface slot 8 'MATR' */
    int32_t surfaceTags;
    ZTresult tagText;               /* surface slot 9 at 0 */
    char tagValue[16];
    ZTresult tagTextPastEnd;        /* at 1 */
    ZTresult glCount;               /* surface slot 10 */
    int32_t gl;
    ZTresult prepared;              /* surfaceItem slot 4 */
    int32_t prepIndex;
    ZTresult evaluated;             /* surfaceItem slot 5 */
    int32_t evaluatedGL;
} GuestTriSurfRun;

/* The guest's entry point, found by name in the loaded module. */
typedef int (*GuestTriSurfFn)(GuestTriSurfRun* run);
#define GUEST_TRISURF_ENTRY "GuestRunTriSurf"

#endif
