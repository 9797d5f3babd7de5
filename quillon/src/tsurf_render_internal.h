// tsurf_render_internal.h -- what the triangle-surface module's start and
// its bin objects use of the render elements.
#pragma once

#include <quillon/mbin.h>
#include <quillon/tsurf.h>

// Defines "tsurf.element" and "tsurf.surfElement", allocates the per-tableau
// 'TBLX' slot and gives the "triSurf" package (defined before) its tableau
// source. Raises.
void TriSurfRenderStartup(void);
void TriSurfRenderShutdown(void);
// A "tsurf.surfElement" over one surface of a bin (one reference): the
// tableau surface of a surfaceBin object. Raises.
void* TriSurfSurfElement(TriSurf* surface, MeshBin* bin);
