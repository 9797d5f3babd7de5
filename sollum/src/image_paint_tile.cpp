// image_paint_tile.cpp -- the work done on one paint tile: merging its paint
// over the base pixels into the image, normalising accumulated paint, and
// blurring it. The drivers (image_paint_driver.cpp) run these per tile,
// one thread per tile at a time.
#include <math.h>
#include <string.h>

#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagepaint.h>

#include "image_paint_internal.h"

namespace {

// Float to byte as pixel conversion does it: clamped, times 255 in double
// precision, rounded to nearest with ties to even.
inline uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(lrint(static_cast<double>(PaintClampF(v, 0.0f, 1.0f)) * 255.0));
}

// Calls fn(x, y, index) for every pixel of the tile inside the image.
template <class Fn>
void ForPixels(const DirectImage* d, int tx, int ty, Fn&& fn)
{
    const int x0 = IMAGE_TILE_SIZE * tx, y0 = IMAGE_TILE_SIZE * ty;
    const int columns = PaintClamp(d->table.width - x0, 0, IMAGE_TILE_SIZE);
    const int rows = PaintClamp(d->table.height - y0, 0, IMAGE_TILE_SIZE);
    for (int v = 0; v < rows; ++v)
        for (int u = 0; u < columns; ++u)
            fn(x0 + u, y0 + v, v * IMAGE_TILE_SIZE + u);
}

inline const float* BasePixel(const EditTile* t, int i)
{
    return t->baseFloat + static_cast<size_t>(i) * static_cast<size_t>(t->channels);
}

// accumulation / weight with alpha clamped to [0, 1].
void Normalised(const EditTile* t, int i, float* out)
{
    const float inv = 1.0f / t->weights[i];
    const float* a = t->accum + static_cast<size_t>(i) * 4;
    for (int c = 0; c < 4; ++c)
        out[c] = a[c] * inv;
    out[3] = PaintClampF(out[3], 0.0f, 1.0f);
}

void Shade(const EditTile* t, int x, int y, int i, const float* normalised, ImageShadeFn fn, void* user)
{
    float* paint = t->paint + static_cast<size_t>(i) * 4;
    if (!fn) {
        memcpy(paint, normalised, 4 * sizeof(float));
        return;
    }
    float base[4];
    PaintBaseColour(t, i, base);
    fn(user, x, y, normalised, paint, base);
}

} // namespace

void ImageTileMergePixel(int mode, const EditTile* t, float opacity, const float* paint,
                         const float* basePixel, uint8_t* out)
{
    float d[4], p[4] = {paint[0], paint[1], paint[2], paint[3]};
    if (t->channels == 1) {
        d[0] = d[1] = d[2] = basePixel[0];
        d[3] = 1.0f;
        p[0] = p[1] = p[2] = 0.3f * paint[0] + 0.59f * paint[1] + 0.11f * paint[2];
    } else {
        d[0] = basePixel[0];
        d[1] = basePixel[1];
        d[2] = basePixel[2];
        d[3] = t->channels == 4 ? basePixel[3] : 1.0f;
    }
    ImageBlendPixel(p, d, opacity, mode, t->channels);
    if (t->isFloat) {
        memcpy(out, d, static_cast<size_t>(t->channels) * sizeof(float));
        return;
    }
    for (int c = 0; c < t->channels; ++c)
        out[c] = ToByte(d[c]);
}

void ImageTileMerge(void* image, EditTile* t, int tx, int ty, float opacity, int mode)
{
    DirectImage* d = ImageRawPointer(image);
    int merged = 0;
    if (t->weights && t->paint)
        ForPixels(d, tx, ty, [&](int x, int y, int i) {
            const float* p = t->paint + static_cast<size_t>(i) * 4;
            if (t->weights[i] != 0.0f && (p[3] != 0.0f || mode == IMAGE_BLEND_REPLACE)) {
                ImageTileMergePixel(mode, t, opacity, p, BasePixel(t, i), ImageRawPixel(d, x, y));
                ++merged;
            }
        });
    if (t->weights)
        FreeHeap(t->weights, IMAGE_TILE_PIXELS * sizeof(float));
    t->weights = nullptr;
    t->painted = 0;
    t->changed = 0;
    if (merged)
        PaintReportTile(image, d, tx, ty);
}

void ImageTileNormalize(EditTile* t, DirectImage* d, int tx, int ty, ImageShadeFn fn, void* user)
{
    if (!t->accum || !t->weights || !t->paint)
        return;
    ForPixels(d, tx, ty, [&](int x, int y, int i) {
        if (!(t->weights[i] > 0.0f))
            return;
        float n[4];
        Normalised(t, i, n);
        Shade(t, x, y, i, n, fn, user);
    });
    FreeHeap(t->accum, IMAGE_TILE_PIXELS * 4 * sizeof(float));
    t->accum = nullptr;
    t->changed = 0;
}

void ImageTileNormalizeMerge(EditTile* t, DirectImage* d, int tx, int ty, ImageShadeFn fn, void* user,
                             float opacity, int mode)
{
    if (!t->accum || !t->weights || !t->painted || !t->paint)
        return;
    t->changed = 0;
    int merged = 0;
    ForPixels(d, tx, ty, [&](int x, int y, int i) {
        if (t->weights[i] == 0.0f)
            return;
        float n[4];
        Normalised(t, i, n);
        Shade(t, x, y, i, n, fn, user);
        t->weights[i] = 0.0f;
        memset(t->accum + static_cast<size_t>(i) * 4, 0, 4 * sizeof(float));
        const float* p = t->paint + static_cast<size_t>(i) * 4;
        if (p[3] != 0.0f || mode == IMAGE_BLEND_REPLACE) {
            ImageTileMergePixel(mode, t, opacity, p, BasePixel(t, i), ImageRawPixel(d, x, y));
            ++merged;
        }
    });
    if (merged)
        t->changed = 1;
    t->painted = 0;
}

// ---- blurring ----------------------------------------------------------------------

namespace {

struct Blur
{
    EditTile* t;
    EditTileGrid* g;
    int tx, ty, w, h;
    ImageMaskFn mask;
    void* user;

    // The paint of the neighbour at tile position (u, v), which may lie
    // across the tile's edge; counts it in n when it takes part.
    void AddNeighbour(int u, int v, float* sum, int& n) const
    {
        const int x = PaintClamp(IMAGE_TILE_SIZE * tx + u, 0, w - 1);
        const int y = PaintClamp(IMAGE_TILE_SIZE * ty + v, 0, h - 1);
        if (mask && !mask(user, x, y))
            return;
        ++n;
        const float* p = nullptr;
        if (u >= 0 && v >= 0 && u < IMAGE_TILE_SIZE && v < IMAGE_TILE_SIZE) {
            p = t->paint + static_cast<size_t>(v * IMAGE_TILE_SIZE + u) * 4;
        } else {
            const EditTile* o = PaintCell(g, x >> 5, y >> 5);
            if (o && o->paint)
                p = o->paint + static_cast<size_t>(PaintIndex(x, y, x >> 5, y >> 5)) * 4;
        }
        if (p && p[3] > 0.0f) {
            sum[0] += p[0] * p[3];
            sum[1] += p[1] * p[3];
            sum[2] += p[2] * p[3];
            sum[3] += p[3];
        }
    }

    void Pixel(int u, int v) const
    {
        const int i = v * IMAGE_TILE_SIZE + u;
        float* p = t->paint + static_cast<size_t>(i) * 4;
        if (!(t->weights[i] > 0.0f) || !(p[3] > 0.0f))
            return;
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int n = 0;
        AddNeighbour(u - 1, v, sum, n);
        AddNeighbour(u + 1, v, sum, n);
        AddNeighbour(u, v - 1, sum, n);
        AddNeighbour(u, v + 1, sum, n);
        const float inv = 1.0f / static_cast<float>(n + 1);
        const float own[4] = {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
        for (int c = 0; c < 4; ++c)
            p[c] = (sum[c] + own[c]) * inv;
    }
};

} // namespace

void ImageTileBlur(EditTile* t, DirectImage* d, int tx, int ty, ImageMaskFn mask, void* user)
{
    if (!t->weights || !t->paint)
        return;
    const Blur b{t, PaintGrid(d), tx, ty, d->table.width, d->table.height, mask, user};
    // The last column and row inside the image.
    const int xr = PaintClamp(b.w - 1 - IMAGE_TILE_SIZE * tx, -1, IMAGE_TILE_SIZE - 1);
    const int yb = PaintClamp(b.h - 1 - IMAGE_TILE_SIZE * ty, -1, IMAGE_TILE_SIZE - 1);
    if (xr < 0 || yb < 0)
        return;
    // Inner pixels, then the bottom and top rows, the right and left
    // columns (without corners), then the corners.
    for (int v = 1; v < yb; ++v)
        for (int u = 1; u < xr; ++u)
            b.Pixel(u, v);
    if (yb > 0)
        for (int u = 1; u < xr; ++u)
            b.Pixel(u, yb);
    for (int u = 1; u < xr; ++u)
        b.Pixel(u, 0);
    if (xr > 0)
        for (int v = 1; v < yb; ++v)
            b.Pixel(xr, v);
    for (int v = 1; v < yb; ++v)
        b.Pixel(0, v);
    b.Pixel(0, 0);
    if (xr > 0)
        b.Pixel(xr, 0);
    if (xr > 0 && yb > 0)
        b.Pixel(xr, yb);
    if (yb > 0)
        b.Pixel(0, yb);
}
