// meshtag.h -- polygon tags: strings attached to polygons under a
// four-character tag type (material 'MATR', part 'PART', smoothing groups
// 'SMGP', or any other type a caller uses).
//
// Every distinct (type, text) pair is stored once, in a shared record that
// counts the polygons referring to it and is freed with the last of them. A
// polygon holds at most one tag per type, in ascending order of type code.
// Smoothing-group texts are stored normalised: their distinct characters in
// ascending (unsigned) order, at most MESH_SMGP_MAX of them.
//
// The record tree is global and not locked: tags change on the thread that
// edits meshes.
#pragma once

#include <stdint.h>

#include <sollum/scan.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

#define MESH_TAG_MATERIAL ZT_ID4('M', 'A', 'T', 'R')
#define MESH_TAG_PART ZT_ID4('P', 'A', 'R', 'T')
#define MESH_TAG_SMOOTHING ZT_ID4('S', 'M', 'G', 'P')

#define MESH_SMGP_MAX 127

struct PTagRecord
{
    char* text;
    uint32_t type;
    int32_t refs;  // polygons referring to the record
    void* scratch; // used while a mesh is written; null otherwise
};

QUILLON_EXTERN_C_BEGIN

// Sets the polygon's tag of the type; a null text removes it.
QUILLON_API void PTagSet(MeshPolygon* polygon, uint32_t type, const char* text);
QUILLON_API const char* PTagGet(const MeshPolygon* polygon, uint32_t type);
QUILLON_API int PTagCount(const MeshPolygon* polygon);
// The text of the tag at an index and its type through typeOut; null (typeOut
// untouched) outside the tags.
QUILLON_API const char* PTagGetByIndex(const MeshPolygon* polygon, int index, uint32_t* typeOut);
// Gives the polygon exactly the tags of fromPolygon.
QUILLON_API void PTagDuplicate(MeshPolygon* polygon, const MeshPolygon* fromPolygon);
QUILLON_API void PTagDelete(MeshPolygon* polygon);
// 0 when the polygon's smoothing groups and the normalised group text share
// a group, or when neither exists; 1 otherwise.
QUILLON_API int SMGPTagsAreDifferent(const MeshPolygon* polygon, const char* groups);

QUILLON_EXTERN_C_END
