/*
 * mesh_guest.h -- what the C guest module reports of a mesh it is handed.
 * Shared by the guest (C) and its test (C++).
 */
#ifndef MESH_GUEST_H
#define MESH_GUEST_H

#include <ztsdk.h>

typedef struct GuestMeshAnswers
{
    int32_t points;       /* IZtMesh slot 3 */
    ZTresult setPos;      /* IZtPoint slot 21 on point 0, moved to (5, 6, 7) */
    float position[3];    /* IZtPoint slot 12 afterwards */
    ZTresult newPolygon;  /* IZtPolygon slot 19: a face of points 0..3 */
    ZTresult setList;     /* IZtPolygon slot 24: the same points, reversed */
    void* stored[4];      /* IZtPolygon slot 13, indices 0..3 */
    ZTresult composed;    /* meshservice slot 4: "select", "hide" */
    uint32_t mode;        /* its mode */
    ZTresult unknownMark; /* meshservice slot 4: "select bogus" */
    ZTresult scriptQuery; /* meshservice slot 3 */
} GuestMeshAnswers;

/* The guest's entry point, found by name in the loaded module. */
typedef int (*GuestUseMeshFn)(void* global, void* mesh, GuestMeshAnswers* out);
#define GUEST_MESH_ENTRY "GuestUseMesh"

#endif
