// resample.h -- image resampling: one image filled with a scaled copy of
// another.
//
// The scaling is separable: every source line is resampled horizontally to
// the destination width, then every destination line is formed from the
// resampled source lines it needs. Weights come from filter tables that
// depend only on (mode, source size, destination size) and are kept in a
// 499-slot cache shared by all calls (counters gen, hit and miss). Equal
// sizes and enlarging always take the nearest pixel. Work is done in float
// RGBA when either image has float channels, else in 8-bit RGBA.
//
// ImageResample spreads the work over one thread per processor (one thread
// when the source supplies a pre-filtered level through IZtImageLevels);
// ImageResample_ST does it on the calling thread. Both give the same pixels.
// The image library must be started.
#pragma once

#include <sollum/export.h>

enum {
    RESAMPLE_NEAREST = 0,
    RESAMPLE_BOX = 1,      // area average, when shrinking
    RESAMPLE_GAUSSIAN = 2, // when shrinking
};

SOLLUM_EXTERN_C_BEGIN

// dst: any image offering IZtImageWrite (ZTe_NOINTERFACE otherwise); src:
// any image; a null one fails with ZTe_INVALIDARG. x0, y0, x1, y1 are not read (callers pass 0, 0, 1, 1). Failures
// (ZTe_OUTOFMEMORY, a failure of the destination's set-line slot) raise into
// the caller's frame; the destination is then partly written.
SOLLUM_API void ImageResample(void* dst, void* src, int mode, double x0, double y0, double x1, double y1);
SOLLUM_API void ImageResample_ST(void* dst, void* src, int mode, double x0, double y0, double x1, double y1);

// The resample cache's counters: tables built into an empty slot, found,
// and built over another table.
SOLLUM_API void ImageResampleCacheCounts(int* gen, int* hit, int* miss);

SOLLUM_EXTERN_C_END
