// imesh_internal.h -- what the sources of the mesh item module share: the
// module state (graph cache, batch map stack, morph setting), the
// registration steps each source offers to the start, and the helpers on
// items and the "meshInst" graph.
#pragma once

#include <stdint.h>

#include <vector>

#include <sollum/btree.h>
#include <sollum/hygraph.h>
#include <sollum/xtra.h>

#include <quillon/cinema.h>
#include <quillon/imesh.h>
#include <quillon/item.h>

// The source name of the module's failure lines.
#define IMESH_SOURCE "quillon/imesh"

// Module state of the main thread.
struct IMeshState
{
    // The graph cache: the scene and its "meshInst" graph last looked up.
    Cinema* graphScene = nullptr;
    HyGraph* graph = nullptr;
    // The batch map stack: one map (new item to root) per open batch level,
    // created on first need; level -1 when no batch is open. It grows with
    // the nesting.
    std::vector<LMap*> batchMaps;
    int batchLevel = -1;
    // The type code of "triSurf", looked up by name while below 1.
    int32_t triSurfType = 0;
    // The "cinema-db" listener's key.
    int cinemaKey = 0;
};

extern IMeshState g_imesh;

// --- Items and the "meshInst" graph (imesh_inst.cpp) ---

// The "meshInst" graph of the item's scene (cached), or null.
HyGraph* IMeshGraph(CineItem* item);
// The item followed through its sources while it is a "meshInst"; null
// when a source is missing (or the sources go round in a circle).
CineItem* IMeshRoot(CineItem* item);
// True for a "mesh" or "triSurf" item: what may be a root.
bool IMeshIsRootType(CineItem* item);
// Replaces the item's "meshInst" links by one from root.
void IMeshLinkRoot(CineItem* root, CineItem* item);
// The "meshInst" package's event function and the "cinema-db" listener.
void IMeshInstEvent(CineItem* item, void* local, int32_t event, void* from);
void IMeshDbListener(void* user, void* portData, uint32_t code, void* data);
// Drops the batch maps (the module's last stop).
void IMeshInstStop();

// --- The "mesh" item (imesh_item.cpp) ---

// Defines the packages and types "mesh" and "meshInst" (once per run of the
// scene database) and the "mesh" client of the scene file.
void IMeshDefineTypes();
// Installs and removes the hooks through which lower families reach the
// module (the item of a mesh, the scene services' instance slots).
void IMeshInstallHooks(bool on);

// --- The scene file client (imesh_file.cpp) ---

ZTresult IMeshFileWrite(Cinema* scene, int32_t phase, CineTrans* trans);
ZTresult IMeshFileRead(Cinema* scene, int32_t phase, CineTrans* trans);

// --- Morph primary and face smoothing (imesh_morph.cpp) ---

// Clears the setting, allocates the 'MESH' slot and attaches the "meshes"
// listener; installs the face type's material callbacks. Arms its undoing.
void IMeshMorphStart();
void IMeshMorphStop();
