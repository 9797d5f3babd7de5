// mipmap.h -- MIP maps: filtered texture lookups of any image.
//
// A MIP map keeps a pyramid of ever smaller copies of an image, built lazily
// the first time a sample needs a level, and blends between the two levels
// that bracket a sample's footprint. Small footprints read the image itself
// with nearest, bilinear or cubic filtering. Positions are in the unit
// square (u from column 0 to the right edge, v from row 0 to the bottom);
// footprints are widths in the same units.
//
// MIP maps are shared: creating one for an image with the same settings as
// a living one returns that one with one more reference; every create is
// matched by one MIPmapDestroy. The image utilities module (imageutil.h)
// must run: it keeps the registry, and when an edit of an image ends
// (ImageEditEnd) the computed levels of its MIP maps are rebuilt on next use.
//
// Samples may run on many threads at once: built levels are read without a
// lock, and a level is built once under the map's build lock.
//
//   MIPmap* m = MIPmapCreate(image, MIP_WRAP_REPEAT, MIP_WRAP_REPEAT, MIP_FILTER_BILINEAR, 1.0f, 1.0f);
//   float rgba[4];
//   MIPmapSample(m, u, v, footprint, rgba);
//   MIPmapDestroy(m);
#pragma once

#include <sollum/export.h>

enum {
    MIP_WRAP_BLANK = 0, // outside reads 0, 0, 0, 0
    MIP_WRAP_REPEAT = 1,
    MIP_WRAP_MIRROR = 2,
    MIP_WRAP_CLAMP = 3,
};

enum {
    MIP_FILTER_NEAREST = 0,
    MIP_FILTER_BILINEAR = 1,
    MIP_FILTER_CUBIC = 2,
};

typedef struct MIPmap MIPmap;

SOLLUM_EXTERN_C_BEGIN

// The MIP map of image (null for a null image). filter applies to samples
// that read the image itself; blur scales every footprint (0: every sample
// reads the image with the filter); minimumSpot is the least footprint in
// pixels. Failures raise into the caller's frame (null without one).
SOLLUM_API MIPmap* MIPmapCreate(void* image, int wrapU, int wrapV, int filter, float blur, float minimumSpot);
// RGBA at (u, v) for a footprint in units of the texture's side. A failure
// while a level is built raises into the caller's frame (out unwritten
// without one).
SOLLUM_API void MIPmapSample(MIPmap* map, float u, float v, float footprint, float* out);
// Anisotropic form: footprints along u and along v; up to nine samples
// along the longer axis. A null map writes nothing.
SOLLUM_API void MIPmapSample2(MIPmap* map, float u, float v, float du, float dv, float* out);
// Drops one reference; the last frees the map.
SOLLUM_API void MIPmapDestroy(MIPmap* map);

// Inspection: the number of levels, and the size and scale (largest side of
// the image over the larger side of the level) of level i, finest first.
// Answers 0 for an index out of range.
SOLLUM_API int MIPmapLevelCount(const MIPmap* map);
SOLLUM_API int MIPmapLevelInfo(const MIPmap* map, int i, int* width, int* height, float* scale);

SOLLUM_EXTERN_C_END
