// image_paint_internal.h -- shared by the painting sources of the image
// family: paint tiles, changed rectangles and the per-tile work.
#pragma once

#include <stdint.h>

#include <atomic>

#include <sollum/ckpt.h>
#include <sollum/image.h>
#include <sollum/imagepaint.h>

#include "image_internal.h"

// ---- records and tiles -----------------------------------------------------------

inline EditTileGrid* PaintGrid(const DirectImage* d)
{
    return d ? static_cast<EditTileGrid*>(d->editGrid) : nullptr;
}

inline EditTile*& PaintCell(EditTileGrid* g, int tx, int ty)
{
    return g->tiles[static_cast<size_t>(ty) * static_cast<size_t>(g->across) + static_cast<size_t>(tx)];
}

// A grid cell read while other threads may create tiles.
inline EditTile* PaintCellLoad(EditTileGrid* g, int tx, int ty)
{
    return std::atomic_ref<EditTile*>(PaintCell(g, tx, ty)).load(std::memory_order_acquire);
}

// Index of image pixel (x, y) in the buffers of tile (tx, ty).
inline int PaintIndex(int x, int y, int tx, int ty)
{
    return (y - IMAGE_TILE_SIZE * ty) * IMAGE_TILE_SIZE + (x - IMAGE_TILE_SIZE * tx);
}

inline int PaintClamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float PaintClampF(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The tile of a grid cell, created from the image's pixels when missing
// (under the change lock, which the caller must not hold).
EditTile* PaintTileAt(DirectImage* d, int tx, int ty);
// Frees a tile with all its buffers.
void PaintTileFree(EditTile* tile);
// Makes the weights (and accumulation) buffer of a tile exist.
void PaintEnsureWeights(EditTile* tile);
void PaintEnsureAccum(EditTile* tile);
// Makes every tile of the pixel rectangle exist (tile indices clamped to
// the grid), with weights and accumulation when buffers is set.
void PaintEnsureTiles(DirectImage* d, int x0, int y0, int x1, int y1, int buffers);

// A tile's base copy as RGBA: grey replicated, alpha 1 when missing.
void PaintBaseColour(const EditTile* tile, int index, float* out);
// A tile buffer's RGBA entry as the image shows it: grey gives (g, g, g, a).
void PaintBufferColour(const EditTile* tile, const float* buffer, int index, float* out);

// ---- changed rectangles ------------------------------------------------------------

// Records the rectangle as changed on image (record d): the union while a
// batch is open on it, else it replaces the rectangle and is posted at once.
void PaintMarkChanged(void* image, DirectImage* d, int x0, int y0, int x1, int y1);
// The same for the area of tile (tx, ty), cut to the image; nothing for a
// tile wholly outside it.
void PaintReportTile(void* image, DirectImage* d, int tx, int ty);

// ---- per-tile work ---------------------------------------------------------------------

// Blends paint over the float base pixel and stores it at out, a pixel of
// the image's line in the tile's format.
void ImageTileMergePixel(int mode, const EditTile* tile, float opacity, const float* paint,
                         const float* basePixel, uint8_t* out);
// Merges the tile's painted pixels (weight not 0) into the image, reports
// its area, frees its weights and clears its painted and changed flags.
void ImageTileMerge(void* image, EditTile* tile, int tx, int ty, float opacity, int mode);
// Normalises the accumulated paint into the paint buffer through fn and
// frees the accumulation buffer.
void ImageTileNormalize(EditTile* tile, DirectImage* d, int tx, int ty, ImageShadeFn fn, void* user);
// Normalises and merges at once; sets the changed flag when a pixel was merged.
void ImageTileNormalizeMerge(EditTile* tile, DirectImage* d, int tx, int ty, ImageShadeFn fn, void* user,
                             float opacity, int mode);
// Averages the paint of painted pixels with their four neighbours.
void ImageTileBlur(EditTile* tile, DirectImage* d, int tx, int ty, ImageMaskFn mask, void* user);
// Rasterises a quad into the tile's accumulation (the tile's buffers must
// exist): the number of pixels touched, -1 when the pixel callback asked to
// stop, 0 when the quad misses the tile.
int ImageTileRasterQuad(DirectImage* d, int tx, int ty, const ImageUVQuad* quad, ImagePixelFn pixel,
                        ImageInterpFn interp, void* user, float* colour, const float* offset);

// ---- the drivers' worker pools ------------------------------------------------------------

// The two shared pools: merging and normalising, and tiled drawing. Each is
// made on first use with one thread per processor (remade when the count
// changes) and used by one call at a time; with one processor there is none.
enum { PAINT_POOL_MERGE = 0, PAINT_POOL_DRAW = 1 };

// fn(context, slot, stride) does the jobs slot, slot + stride, ...
typedef void (*PaintSlotFn)(void* context, int slot, int stride);

// Runs fn for every slot below stride = min(processors, maxSlots), one slot
// per thread of the pool, each slot in a frame of its own; answers the first
// failure of a slot (0 when none).
ZTresult PaintRunSlots(int pool, int maxSlots, PaintSlotFn fn, void* context);

// PaintRunSlots, then after() on the calling thread, then the failure raised.
template <class After>
void PaintRunJobs(int pool, int maxSlots, PaintSlotFn fn, void* context, After&& after)
{
    const ZTresult failure = PaintRunSlots(pool, maxSlots, fn, context);
    after();
    if (ZT_FAILED(failure))
        CkptRecover(failure);
}
