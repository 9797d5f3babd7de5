// meshblock.h -- the mesh block format: a mesh as a sequence of blocks in
// any block writer (binary, text or XML), and back.
//
// Vertices have no block of their own: they are numbered from 1 in list
// order and their positions travel as entries of the "position" map.
// Polygons are grouped by type ("polygons", one U4 array per polygon: the
// vertex count, then its vertex IDs), tags by shared record ("tags", the
// type, the text, then the IDs of the polygons carrying it) and every map
// with its own entries ("vmap": the type's name, the public name when the
// map has one, then per entry {vertex ID, polygon ID or 0} and the floats).
// Entries of edge maps carry the second vertex's ID instead of a polygon
// ID; the reader still takes 0xFFFFFFFF there as a continuous value.
//
// Value blocks ("type", "name") are attributes in XML. Binary blocks cannot
// be told from the data that follows them, so in the binary form every
// value block is always written and read in this order: "type" for
// polygons; "type" and "name" for tags and maps (an empty name for a map
// without a public name).
//
// Failures (short or damaged data, a polygon record of more than 65535
// vertices, stream errors) raise through the caller's checkpoint frame; the
// mesh keeps what was read until then.
#pragma once

#include <ztcom.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

QUILLON_EXTERN_C_BEGIN

// Writes the mesh's visible elements into the writer's current block; 1.
QUILLON_API int MeshWrite(Mesh* mesh, IZtBlockWrite* writer);
// Adds what the reader's current block holds to the mesh; 1.
QUILLON_API int MeshRead(Mesh* mesh, IZtBlockRead* reader);

QUILLON_EXTERN_C_END
