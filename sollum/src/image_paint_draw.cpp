// image_paint_draw.cpp -- the direct ways of painting: a callback over every
// pixel of the image (ImageEdit) or of a rectangle (ImageDrawBrush), and one
// pixel of accumulated paint (ImageDrawPixel).
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/image.h>
#include <sollum/imagepaint.h>

#include "image_paint_internal.h"

void ImageDrawBrush(void* image, int x0, int y0, int x1, int y1, ImagePaintFn fn, void* user, int merge)
{
    DirectImage* d = ImageDirectRecord(image);
    EditTileGrid* g = PaintGrid(d);
    if (!g || !fn)
        return;
    const int tx0 = PaintClamp(x0 >> 5, 0, g->across - 1), tx1 = PaintClamp(x1 >> 5, 0, g->across - 1);
    const int ty0 = PaintClamp(y0 >> 5, 0, g->down - 1), ty1 = PaintClamp(y1 >> 5, 0, g->down - 1);
    CkptInnerVoid([&] {
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                if (IMAGE_TILE_SIZE * tx >= d->table.width || IMAGE_TILE_SIZE * ty >= d->table.height)
                    continue; // a tile wholly past the image's edge holds nothing to paint
                EditTile* t = PaintTileAt(d, tx, ty);
                PaintEnsureWeights(t);
                for (int v = 0; v < IMAGE_TILE_SIZE; ++v) {
                    const int y = IMAGE_TILE_SIZE * ty + v;
                    if (y < y0 || y > y1)
                        continue;
                    for (int u = 0; u < IMAGE_TILE_SIZE; ++u) {
                        const int x = IMAGE_TILE_SIZE * tx + u, i = v * IMAGE_TILE_SIZE + u;
                        if (x < x0 || x > x1)
                            continue;
                        float weight = 1.0f;
                        fn(user, x, y, t->paint + static_cast<size_t>(i) * 4, &weight);
                        t->weights[i] = 1.0f;
                        t->painted = 1;
                    }
                }
                if (merge && t->painted)
                    ImageTileMerge(image, t, tx, ty, g->opacity, g->mode);
            }
    });
}

void ImageEdit(void* image, ImagePaintFn fn, void* user)
{
    DirectImage* d = ImageDirectRecord(image);
    if (d)
        ImageDrawBrush(image, 0, 0, d->table.width - 1, d->table.height - 1, fn, user, 1);
}

void ImageDrawPixel(void* image, unsigned x, unsigned y, ImagePixelFn fn, void* user)
{
    DirectImage* d = ImageDirectRecord(image);
    if (!PaintGrid(d) || !fn || x >= static_cast<unsigned>(d->table.width)
        || y >= static_cast<unsigned>(d->table.height))
        return;
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int answer = fn(user, px, py, value, 0);
    if (answer != IMAGE_PIXEL_SET && answer != IMAGE_PIXEL_ADD)
        return;
    const int tx = px >> 5, ty = py >> 5;
    EditTile* t = PaintCellLoad(PaintGrid(d), tx, ty);
    if (!t || !t->accum || !t->weights) {
        PaintEnsureTiles(d, px, py, px, py, 1);
        t = PaintCellLoad(PaintGrid(d), tx, ty);
        if (!t || !t->accum || !t->weights)
            return; // no room for the tile or its buffers (no frame open): nothing is painted
    }
    const int i = PaintIndex(px, py, tx, ty);
    float* a = t->accum + static_cast<size_t>(i) * 4;
    if (answer == IMAGE_PIXEL_SET) {
        memcpy(a, value, sizeof value);
        t->weights[i] = 1.0f;
    } else {
        for (int c = 0; c < 4; ++c)
            a[c] += value[c];
        t->weights[i] += 1.0f;
    }
    t->painted = 1;
}
