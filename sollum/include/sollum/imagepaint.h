// imagepaint.h -- painting into images: the pixel blend modes, editable
// instances with their 32 by 32 paint tiles, edit batches, brushes and pixel
// edits, UV quad rasterising, and the drivers that turn accumulated paint
// into pixels on worker threads.
//
// An editable instance (ImageInstCreate) is an "image.direct" object that
// shares the pixel lines of its base image and adds a grid of paint tiles.
// A tile appears the first time something touches its area and keeps a copy
// of the base's pixels from that moment, so that the edit can be shown
// while it happens, undone as one step (ImageInstMerge) or thrown away
// (ImageInstRevert). Paint reaches the pixels in two steps: brushes and
// quads lay colour into the tiles' accumulation and weight buffers, then a
// driver (ImageDrawMerge, ImageDrawNormalizeAndMerge, ...) blends it over
// the tiles' base copies into the shared lines.
//
//   void* inst = ImageInstCreate(image, 1.0f, IMAGE_BLEND_NORMAL);
//   ImageBatchBegin(inst);
//   ImageDrawBrush(inst, x0, y0, x1, y1, paint, user, 1);
//   ImageBatchEnd(inst);            // one "images" event for the batch
//   ImageInstMerge(inst);           // one undo step in a recording block
//   ImageInstDestroy(inst);
//
// Every change of pixels is announced on the asynchronous global port
// "images" (code 1, an ImagePortEvent-style record {image, x0, y0, x1, y1}):
// at once when no batch is open on the changed image, else once when its
// outermost batch ends. The image library must run.
//
// Threads: tile creation, changed rectangles and batch depths are guarded
// by the library's change lock. The drivers spread their tiles over worker
// threads, one job per tile, so that no two threads write one tile; calls
// on different images may run at the same time. Drawing and merging on one
// instance must not overlap its merge or revert.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/ord.h>

// Side of a paint tile in pixels.
#define IMAGE_TILE_SIZE 32
// Entries of each per-pixel tile buffer.
#define IMAGE_TILE_PIXELS (IMAGE_TILE_SIZE * IMAGE_TILE_SIZE)

// Blend modes of ImageBlendPixel; 14 to 16 are used by the library itself.
enum {
    IMAGE_BLEND_NORMAL = 0,
    IMAGE_BLEND_ERASE = 1,
    IMAGE_BLEND_ADD = 2,
    IMAGE_BLEND_SUBTRACT = 3,
    IMAGE_BLEND_DIFFERENCE = 4,
    IMAGE_BLEND_MULTIPLY = 5,
    IMAGE_BLEND_SCREEN = 6,
    IMAGE_BLEND_OVERLAY = 7,
    IMAGE_BLEND_SOFTLIGHT = 8,
    IMAGE_BLEND_HARDLIGHT = 9,
    IMAGE_BLEND_DARKEN = 10,
    IMAGE_BLEND_LIGHTEN = 11,
    IMAGE_BLEND_COLORDODGE = 12,
    IMAGE_BLEND_COLORBURN = 13,
    IMAGE_BLEND_DOUBLESCREEN = 14,
    IMAGE_BLEND_REPLACE = 15,
    IMAGE_BLEND_ACCUMULATE = 16,
};

// One paint tile: pixel (x, y) of tile (tx, ty) is entry
// (y - 32 ty) * 32 + (x - 32 tx) of each per-pixel buffer. A tile at the
// right or bottom edge reaches past the image; its pixels outside the image
// are never merged. Buffers are zero-filled heap blocks owned by the tile.
typedef struct EditTile
{
    int width, height; // always 32
    int painted;       // some pixel received an edit colour or paint
    int changed;       // set by the tile work: its area needs a change event
    int pixelBytes;    // of the image's format
    int channels;      // 1, 3 or 4
    int isFloat;       // the image has float channels
    float* baseFloat;  // 32 x 32 x channels: the pixels at creation, as floats
    float* paint;      // 32 x 32 RGBA: the edit colour of each pixel
    float* weights;    // 32 x 32, or null: weight of the accumulated paint
    float* accum;      // 32 x 32 RGBA, or null: sums of colour x weight
    OrdArray quads;    // items queued by ImageDrawTileAddQuad
    uint8_t* base;     // 32 x 32 pixels in the image's own format
} EditTile;

// The tile grid of an editable instance.
typedef struct EditTileGrid
{
    int across;       // width / 32 + 1
    int down;         // height / 32 + 1
    EditTile** tiles; // across x down, row by row; null where none exists yet
    float opacity;    // of the tiles' edit colours over the base pixels
    int mode;         // blend mode
} EditTileGrid;

// A quad in UV space: corners 0 to 3 in order around it, and a box that
// encloses them. A UV coordinate maps to pixel space as
// x = (u - offset u) * width, y = (v - offset v) * height; pixel (x, y)
// covers [x, x + 1) x [y, y + 1).
typedef struct ImageUVQuad
{
    float corner[4][2]; // (u, v)
    float bounds[4];    // u min, v min, u max, v max
} ImageUVQuad;

// The user record of ImageDrawTiles: the pixel rectangle to draw and the
// user data of each drawing thread. Thread slot i hands users[i] to every
// callback; at most userCount slots run at once, so no two threads share an
// entry. With users null every callback receives this record itself, from
// any number of threads at once.
typedef struct ImageTileDrawData
{
    int x0, y0, x1, y1; // inclusive
    int userCount;
    void** users;
} ImageTileDrawData;

// Pixel answers of the quad and pixel callbacks.
enum {
    IMAGE_PIXEL_ADD = 0,
    IMAGE_PIXEL_ABORT = 1,
    IMAGE_PIXEL_SKIP = 2,
    IMAGE_PIXEL_AGAIN = 3, // set the interpolation up again and ask once more
    IMAGE_PIXEL_SET = 4,
};

// Shading: gives the paint colour of a pixel from its normalised paint
// (accumulation / weight, alpha clamped to [0, 1]) and its base colour (grey
// replicated into R, G, B; alpha 1 for images without alpha). x and y are
// image coordinates.
typedef void (*ImageShadeFn)(void* user, int x, int y, const float* normalised, float* paint,
                             const float* base);
// Pixels of quads and of ImageDrawPixel: writes the colour, answers one of
// IMAGE_PIXEL_*; the last argument is 0.
typedef int (*ImagePixelFn)(void* user, int x, int y, float* colour, int zero);
// Interpolation of quads: stage 1 gives the edge (from corner, to corner)
// where the current span starts and the fraction t along it, stage 2 the
// edge where it ends, stage 3 the fraction t of the pixel's centre across
// the span.
typedef void (*ImageInterpFn)(void* user, int stage, int from, int to, float t);
// Tiled drawing: the quad record of a queued item.
typedef const ImageUVQuad* (*ImageQuadLookupFn)(void* user, void* item);
// Blurring: nonzero when the pixel takes part.
typedef int (*ImageMaskFn)(void* user, int x, int y);
// Brushes and whole-image edits: writes the pixel's edit colour; the weight
// it may change is ignored (the pixel always gets weight 1).
typedef void (*ImagePaintFn)(void* user, int x, int y, float* colour, float* weight);

SOLLUM_EXTERN_C_BEGIN

// ---- blend modes ---------------------------------------------------------------

// Lays source over destination (both straight RGBA floats) with the
// opacity and mode; channels (1, 3 or 4) limits the colour channels blended.
// Unknown modes blend as normal.
SOLLUM_API void ImageBlendPixel(const float* source, float* destination, float opacity, int mode,
                                int channels);

// ---- editable instances --------------------------------------------------------

// A new instance of a direct image (one reference for the caller), or null
// when the image is itself an instance. The instance holds a reference on
// its base until it is freed.
SOLLUM_API void* ImageInstCreate(void* image, float opacity, int mode);
// Drops the caller's reference. The instance's tiles (when not merged) and
// its reference on the base go when its last reference does.
SOLLUM_API void ImageInstDestroy(void* instance);
// The base of an instance (no reference added); null for other images.
SOLLUM_API void* ImageInstRoot(void* image);
// Ends the edit as one undo step: inside an undo block recording on the
// main thread the tiles' base copies go into a pending undo entry that
// swaps them with the image; otherwise the painted pixels are kept and the
// copies freed. The instance is then only to be destroyed.
SOLLUM_API void ImageInstMerge(void* instance);
// Puts the base copy of every tile back into the image and frees the tiles
// (one event on the base).
SOLLUM_API void ImageInstRevert(void* instance);
// The pixel as the edit shows it: the edit colour (shaded by fn when given
// and the pixel has weight) blended over the tile's base copy.
SOLLUM_API void ImageInstGetPixel(void* instance, int x, int y, ImageShadeFn fn, void* user, float* out);
SOLLUM_API void ImageInstSetEditPixel(void* instance, int x, int y, const float* colour);
// 1 and the edit colour; 0 and zeros when the tile does not exist. x and y
// are clamped into the image.
SOLLUM_API int ImageInstEditPixel(void* instance, int x, int y, float* out);
// 1 and accumulation / weight when the weight is above 0; 0 and the raw
// accumulation when it is not; 0 and zeros without tile or buffers.
SOLLUM_API int ImageInstAccuPixel(void* instance, int x, int y, float* out);
// 1 and the pixel from its tile's base copy; 0 and the current pixel
// without a tile.
SOLLUM_API int ImageInstUndoPixel(void* instance, int x, int y, float* out);
// Copies the source pixel's edit colour and weight to the destination
// pixel; 0 (nothing written) when the source has no tile.
SOLLUM_API int ImageInstCopyPixel(void* instance, int dx, int dy, int sx, int sy);
// Makes every tile of the rectangle exist with its weight and accumulation
// buffers.
SOLLUM_API void ImageAllocateTiles(void* instance, int x0, int y0, int x1, int y1);

// ---- batches -------------------------------------------------------------------

// Batches nest; the outermost end posts one event with the union of the
// changes made meanwhile. An end without a begin does nothing; an abort
// closes one level and announces nothing.
SOLLUM_API void ImageBatchBegin(void* image);
SOLLUM_API void ImageBatchEnd(void* image);
SOLLUM_API void ImageBatchAbort(void* image);

// ---- brushes and pixel edits ---------------------------------------------------

// Paints every pixel of the image through fn and merges each tile at once.
SOLLUM_API void ImageEdit(void* image, ImagePaintFn fn, void* user);
// Paints the pixels of the inclusive rectangle (tiles clamped to the grid;
// pixels of the last tile column or row past the image edge are visited
// when the rectangle reaches them); merges at once when merge is set.
SOLLUM_API void ImageDrawBrush(void* image, int x0, int y0, int x1, int y1, ImagePaintFn fn, void* user,
                               int merge);
// Adds (answer 0) or sets (answer 4) one pixel of accumulated paint.
SOLLUM_API void ImageDrawPixel(void* image, unsigned x, unsigned y, ImagePixelFn fn, void* user);

// ---- UV quads ------------------------------------------------------------------

// Rasterise a quad into the tiles' accumulation: ImageDrawUVQuad gives every
// pixel weight 1, ImageDrawUVQuadAA its coverage. offset may be null. They
// answer -1 when the pixel callback aborts or a tile cannot be made (with no
// frame open; else the frame fails), 0 when it skips the one pixel of a
// one-pixel quad or the quad has coordinates that are not finite, 1 for a
// one-pixel quad, else the number of pixels written. What was written before
// a -1 stays.
SOLLUM_API int ImageDrawUVQuad(void* image, const ImageUVQuad* quad, ImagePixelFn pixel, ImageInterpFn interp,
                               void* user, float* colour, const float* offset);
SOLLUM_API int ImageDrawUVQuadAA(void* image, const ImageUVQuad* quad, ImagePixelFn pixel,
                                 ImageInterpFn interp, void* user, float* colour, const float* offset);
// Queues item in every tile the quad's pixel bounds touch (quads with
// coordinates that are not finite are skipped). A tile or queue that cannot
// be had fails the frame; with none open, it latches ZTe_OUTOFMEMORY and the
// item is queued in no further tile.
SOLLUM_API void ImageDrawTileAddQuad(void* image, const ImageUVQuad* quad, void* item, const float* offset);
// Draws the queued quads of the tiles of data's rectangle, one job per tile
// on worker threads, shades and merges them, and empties the queues.
SOLLUM_API void ImageDrawTiles(void* image, ImageQuadLookupFn quad, ImageShadeFn shade, ImagePixelFn pixel,
                               ImageInterpFn interp, ImageTileDrawData* data, const float* offset);

// ---- accumulation drivers ------------------------------------------------------

// Merges every painted tile that has weights.
SOLLUM_API void ImageDrawMerge(void* image);
// Normalises every painted tile (the shading callback gives the paint).
SOLLUM_API void ImageDrawNormalize(void* image, ImageShadeFn fn, void* user);
// Normalises and merges every tile.
SOLLUM_API void ImageDrawNormalizeAndMerge(void* image, ImageShadeFn fn, void* user);
// Blurs the paint of every painted tile, twice, on the calling thread.
SOLLUM_API void ImageDrawBlurEdit(void* image, ImageMaskFn mask, void* user);

SOLLUM_EXTERN_C_END
