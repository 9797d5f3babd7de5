// seltools_internal.h -- the selection tools module's state, shared by its
// sources: types and listeners, loading, notifiers and geometry.
#pragma once

#include <stdint.h>

#include <vector>

#include <sollum/zone.h>

#include <tressel/seltools.h>

struct SelLoadEntry
{
    const char* className; // the caller's text
    GenLoadFn callback;
};

struct SelToolsState
{
    GoPool* tags = nullptr;
    SelClient* client = nullptr;
    int32_t mask[32] = {};
    SelItemMeshFn itemMesh = nullptr;
    // The loader class registry: sorted up to `sorted` once the
    // configuration is enabled, later entries appended.
    std::vector<SelLoadEntry> loaders;
    size_t sorted = 0;
    std::vector<const char*> classList; // null-ended; empty before the enable
    const char* lastLoaded = nullptr;
    bool running = false;
    // The item-mode listener: the state is known after its first event.
    bool modeKnown = false;
    bool itemMode = false;
};

extern SelToolsState g_seltools;

// The module's own assertion lines.
#define SELTOOLS_SOURCE "frame/seltools"

// Element indexes of a mesh (-1 when the element is not a live element of it).
int32_t SelToolsVertexIndex(Mesh* mesh, MeshVertex* vertex);
int32_t SelToolsPolygonIndex(Mesh* mesh, MeshPolygon* polygon);

// Parts of the start and stop, by source.
void SelToolsAddTranslations(void);
void SelToolsDefineLoadCommands(void);
void SelToolsLoadEnable(void);
void SelToolsLoadStart(void);
void SelToolsLoadStop(void);
void SelToolsNotifyStart(void);
void SelToolsModesStart(void);
void SelToolsModesStop(void);
