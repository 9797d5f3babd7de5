// tsurf_fromitem_internal.h -- what the conversions that freeze an item's
// surface share (into triangle groups here, into meshes in the mesh item
// module): the empty shader stack they build their layered shaders over,
// and the vertex layout with which a bin's render element is sampled.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <ztsurface.h>

#include <quillon/cinema.h>

// A UV map the element offers and where its values lie in the vertex.
struct TriFreezeUV
{
    std::string name;
    uint32_t offset;
};

// The vertex layout of one element: "pos", "opos", "norm", "vel" at 0, 3, 6
// and 9, then each 'TXUV' map of the element (with its 'dpdu' when the
// element offers it), then what the layered shader adds.
struct TriFreezeLayout
{
    void* vertex = nullptr; // "tableau.vertex", one reference
    void* shader = nullptr; // layered shader, one reference
    uint32_t size = 0;      // floats per vertex
    std::vector<TriFreezeUV> uvs;
};

// A new empty "evalstack" value of stack type "shaderStack", and its end.
void* TriFreezeStackCreate();
void TriFreezeStackFree(void* stack);
// Fills the layout for the element (its IZtTableauSurface) of the item's
// bin: the description, the item's layered shader over the stack with the
// "shaderType" packet (8 zero bytes), and the features the shader adds.
// Raises; what was made stays in the layout for TriFreezeLayoutFree.
void TriFreezeLayoutMake(TriFreezeLayout* layout, void* element, void* stack, CineItem* item);
void TriFreezeLayoutFree(TriFreezeLayout* layout);

// One bin of a surface being frozen: the bin object, its render element
// (IZtTableauSurface) and string tags (may be null), and its layout.
struct TriFreezeBin
{
    void* bin = nullptr;
    void* element = nullptr;
    void* tags = nullptr;
    TriFreezeLayout layout;
};

// Takes the bin at the index with its element and tags; false (nothing
// else taken) for a bin without an element. Raises.
bool TriFreezeBinOpen(TriFreezeBin* b, const IZtSurfaceTable* surfaceTable, void* surface, uint32_t index);
// Gives the element its layout and samples it into the soup (an
// IZtTriangleSoup) at the mesh's own level. Raises.
void TriFreezeBinSample(TriFreezeBin* b, void* soup);
// Releases what the bin holds.
void TriFreezeBinClose(TriFreezeBin* b);
