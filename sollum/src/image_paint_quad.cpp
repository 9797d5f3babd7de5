// image_paint_quad.cpp -- rasterising quads of UV space into paint tiles,
// either over the whole image on the calling thread (ImageDrawUVQuad) or
// one tile at a time for tiled drawing on worker threads (ImageDrawTiles).
//
// Sections: the rasteriser; quads over the whole image; queued quads and
// tiled drawing.
#include <limits.h>
#include <math.h>
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagepaint.h>
#include <sollum/mathvec.h>

#include "image_paint_internal.h"

namespace {

// ---- the rasteriser ------------------------------------------------------------------

// Truncates v toward zero into [lo, hi]; NaN gives lo. The clamp is made in
// float, so no value outside the int range is ever converted.
inline int ClampToInt(float v, int lo, int hi)
{
    if (!(v >= static_cast<float>(lo)))
        return lo;
    if (v >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(v);
}

// A quad in pixel space. Quads with coordinates that are not finite (also
// after scaling) are refused.
struct PixelQuad
{
    float x[4], y[4];
    float left, top, right, bottom; // the bounds, unclamped
    int x0, y0, x1, y1;             // the pixel bounds, clamped to the image
    float area;                     // of the bounds, in pixels

    bool Set(const ImageUVQuad* q, const float* offset, int w, int h)
    {
        const float ou = offset ? offset[0] : 0.0f, ov = offset ? offset[1] : 0.0f;
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        for (int k = 0; k < 4; ++k) {
            x[k] = (q->corner[k][0] - ou) * fw;
            y[k] = (q->corner[k][1] - ov) * fh;
        }
        left = (q->bounds[0] - ou) * fw;
        top = (q->bounds[1] - ov) * fh;
        right = (q->bounds[2] - ou) * fw;
        bottom = (q->bounds[3] - ov) * fh;
        for (int k = 0; k < 4; ++k)
            if (!isfinite(x[k]) || !isfinite(y[k]))
                return false;
        if (!isfinite(left) || !isfinite(top) || !isfinite(right) || !isfinite(bottom))
            return false;
        x0 = ClampToInt(left, 0, w - 1);
        x1 = ClampToInt(right, 0, w - 1);
        y0 = ClampToInt(top, 0, h - 1);
        y1 = ClampToInt(bottom, 0, h - 1);
        area = (q->bounds[2] - q->bounds[0]) * (q->bounds[3] - q->bounds[1]) * fw * fh;
        return true;
    }
};

// One crossing of a sample line with an edge of the quad.
struct Crossing
{
    int edge;
    float t, x;
};

struct Raster
{
    DirectImage* d;
    int w, h;
    PixelQuad p;
    ImagePixelFn pixel;
    ImageInterpFn interp;
    void* user;
    float* colour;
    bool coverage;
    // Tile mode: only the pixels of tile (tileX, tileY), whose buffers the
    // caller provides. Whole-image mode (tileX < 0): the tiles of the
    // quad's bounds are made, with buffers, before the first pixel.
    int tileX, tileY;
    bool ensured;

    void Interpolate(int stage, int from, int to, float t) const
    {
        if (interp)
            interp(user, stage, from, to, t);
    }

    // The pixel callback's answer; AGAIN sets the interpolation up again
    // through setup and asks once more.
    template <class Setup>
    int Ask(int x, int y, Setup&& setup) const
    {
        if (!pixel)
            return IMAGE_PIXEL_ADD;
        int answer = pixel(user, x, y, colour, 0);
        if (answer == IMAGE_PIXEL_AGAIN && interp) {
            setup();
            answer = pixel(user, x, y, colour, 0);
        }
        return answer;
    }

    EditTile* TileFor(int x, int y)
    {
        if (tileX >= 0)
            return PaintCell(PaintGrid(d), tileX, tileY);
        if (!ensured) {
            PaintEnsureTiles(d, p.x0, p.y0, p.x1, p.y1, 1);
            ensured = true;
        }
        return PaintCellLoad(PaintGrid(d), x >> 5, y >> 5);
    }

    // False when the pixel's tile or its buffers could not be made (an
    // allocation failed with no frame open): the quad stops there.
    bool Accumulate(int x, int y, int answer, float weight)
    {
        EditTile* t = TileFor(x, y);
        if (!t || !t->accum || !t->weights)
            return false;
        const int i = PaintIndex(x, y, x >> 5, y >> 5);
        float* a = t->accum + static_cast<size_t>(i) * 4;
        if (answer == IMAGE_PIXEL_SET) {
            memcpy(a, colour, 4 * sizeof(float));
            t->weights[i] = 1.0f;
        } else {
            for (int c = 0; c < 4; ++c) {
                colour[c] *= weight;
                a[c] += colour[c];
            }
            t->weights[i] += weight;
        }
        t->painted = 1;
        return true;
    }

    bool InTile(int x, int y) const { return tileX < 0 || ((x >> 5) == tileX && (y >> 5) == tileY); }

    int OnePixel()
    {
        if (!InTile(p.x0, p.y0))
            return 0;
        auto setup = [&] {
            Interpolate(1, 0, 0, 0.0f);
            Interpolate(2, 0, 0, 0.0f);
            Interpolate(3, 0, 0, 0.0f);
        };
        setup();
        const int answer = Ask(p.x0, p.y0, setup);
        if (answer == IMAGE_PIXEL_ABORT)
            return -1;
        if (answer == IMAGE_PIXEL_SKIP)
            return 0;
        return Accumulate(p.x0, p.y0, answer, coverage ? p.area : 1.0f) ? 1 : -1;
    }

    // The two crossings of line m, ordered by x; false when fewer.
    bool Cross(float m, Crossing* c) const
    {
        int n = 0;
        for (int k = 0; k < 4 && n < 2; ++k) {
            const int j = (k + 1) & 3;
            const float ya = p.y[k], yb = p.y[j];
            const bool spans = (ya <= m && m <= yb) || (yb <= m && m <= ya);
            if (!spans || FCompare(ya, yb) == 0)
                continue;
            const float t = (m - ya) / (yb - ya);
            c[n++] = Crossing{k, t, p.x[k] + (p.x[j] - p.x[k]) * t};
        }
        if (n < 2)
            return false;
        if (c[1].x < c[0].x) {
            const Crossing s = c[0];
            c[0] = c[1];
            c[1] = s;
        }
        return true;
    }

    int Rows()
    {
        int count = 0;
        int ya = p.y0, yb = p.y1;
        int xa = p.x0, xb = p.x1;
        if (tileX >= 0) {
            ya = ya > IMAGE_TILE_SIZE * tileY ? ya : IMAGE_TILE_SIZE * tileY;
            yb = yb < IMAGE_TILE_SIZE * tileY + IMAGE_TILE_SIZE - 1
                ? yb
                : IMAGE_TILE_SIZE * tileY + IMAGE_TILE_SIZE - 1;
            xa = xa > IMAGE_TILE_SIZE * tileX ? xa : IMAGE_TILE_SIZE * tileX;
            xb = xb < IMAGE_TILE_SIZE * tileX + IMAGE_TILE_SIZE - 1
                ? xb
                : IMAGE_TILE_SIZE * tileX + IMAGE_TILE_SIZE - 1;
        }
        for (int y = ya; y <= yb; ++y) {
            float m, f;
            if (p.y0 == p.y1) {
                m = (p.top + p.bottom) / 2.0f;
                f = p.bottom - p.top;
            } else if (y == p.y0) {
                m = (static_cast<float>(p.y0 + 1) + p.top) * 0.5f;
                f = (static_cast<float>(p.y0 + 1) - p.top) * 0.5f;
            } else if (y == p.y1) {
                m = (static_cast<float>(p.y1) + p.bottom) * 0.5f;
                f = (p.bottom - static_cast<float>(p.y1)) * 0.5f;
            } else {
                m = static_cast<float>(y) + 0.5f;
                f = 1.0f;
            }
            if (f == 0.0f)
                continue;
            Crossing c[2];
            if (!Cross(m, c))
                continue;
            float start = c[0].x, end = c[1].x;
            if (start == end) {
                start = p.left;
                end = p.right;
            }
            // Pixel columns of the span, walked from its unclamped ends so
            // that no pixel is covered by more than its width.
            const float fs = floorf(start), fe = floorf(end);
            const int xs = ClampToInt(fs, xa, xb), xe = ClampToInt(fe, xa, xb);
            if (fe < static_cast<float>(xa) || fs > static_cast<float>(xb))
                continue; // the span misses the image (or the tile)
            const float width = end - start;
            const double inverse = width != 0.0f ? 1.0 / static_cast<double>(width) : 1.0;
            auto rowSetup = [&] {
                Interpolate(1, c[0].edge, (c[0].edge + 1) & 3, c[0].t);
                Interpolate(2, c[1].edge, (c[1].edge + 1) & 3, c[1].t);
            };
            rowSetup();
            for (int x = xs; x <= xe; ++x) {
                float weight = 1.0f;
                if (coverage) {
                    const float fx = static_cast<float>(x);
                    float g;
                    if (fs == fe)
                        g = width;
                    else if (fx == fs)
                        g = fs + 1.0f - start;
                    else if (fx == fe)
                        g = end - fe;
                    else
                        g = 1.0f;
                    weight = g * f;
                }
                const float t = static_cast<float>((0.5 - static_cast<double>(start) + x) * inverse);
                Interpolate(3, 0, 0, t);
                const int answer = Ask(x, y, [&] {
                    rowSetup();
                    Interpolate(3, 0, 0, t);
                });
                if (answer == IMAGE_PIXEL_ABORT)
                    return -1;
                if (answer == IMAGE_PIXEL_SKIP)
                    continue;
                if (!Accumulate(x, y, answer, weight))
                    return -1;
                ++count;
            }
        }
        return count;
    }

    int Run()
    {
        if (p.x0 == p.x1 && p.y0 == p.y1)
            return OnePixel();
        return Rows();
    }
};

int DrawQuad(void* image, const ImageUVQuad* quad, ImagePixelFn pixel, ImageInterpFn interp, void* user,
             float* colour, const float* offset, bool coverage)
{
    DirectImage* d = ImageDirectRecord(image);
    if (!PaintGrid(d) || !quad)
        return 0;
    Raster r{d, d->table.width, d->table.height, {}, pixel, interp, user, colour, coverage, -1, -1, false};
    if (!r.p.Set(quad, offset, r.w, r.h))
        return 0;
    return r.Run();
}

} // namespace

int ImageTileRasterQuad(DirectImage* d, int tx, int ty, const ImageUVQuad* quad, ImagePixelFn pixel,
                        ImageInterpFn interp, void* user, float* colour, const float* offset)
{
    Raster r{d, d->table.width, d->table.height, {}, pixel, interp, user, colour, true, tx, ty, true};
    if (!r.p.Set(quad, offset, r.w, r.h))
        return 0;
    const int left = IMAGE_TILE_SIZE * tx, top = IMAGE_TILE_SIZE * ty;
    if (r.p.y1 < top || r.p.y0 >= top + IMAGE_TILE_SIZE || r.p.x1 < left || r.p.x0 >= left + IMAGE_TILE_SIZE)
        return 0;
    return r.Run();
}

// ---- quads over the whole image ------------------------------------------------------

int ImageDrawUVQuad(void* image, const ImageUVQuad* quad, ImagePixelFn pixel, ImageInterpFn interp,
                    void* user, float* colour, const float* offset)
{
    return DrawQuad(image, quad, pixel, interp, user, colour, offset, false);
}

int ImageDrawUVQuadAA(void* image, const ImageUVQuad* quad, ImagePixelFn pixel, ImageInterpFn interp,
                      void* user, float* colour, const float* offset)
{
    return DrawQuad(image, quad, pixel, interp, user, colour, offset, true);
}

// ---- queued quads and tiled drawing --------------------------------------------------

void ImageDrawTileAddQuad(void* image, const ImageUVQuad* quad, void* item, const float* offset)
{
    DirectImage* d = ImageDirectRecord(image);
    EditTileGrid* g = PaintGrid(d);
    PixelQuad p;
    if (!g || !quad || !p.Set(quad, offset, d->table.width, d->table.height))
        return;
    // The tiles of the same clamped pixel bounds that the rasteriser draws.
    PaintEnsureTiles(d, p.x0, p.y0, p.x1, p.y1, 0);
    for (int ty = p.y0 >> 5; ty <= p.y1 >> 5; ++ty)
        for (int tx = p.x0 >> 5; tx <= p.x1 >> 5; ++tx) {
            EditTile* t = PaintCell(g, tx, ty);
            // A tile that could not be made (no frame open) or a full queue
            // that could not grow: the code is latched and the quad is not
            // queued further.
            if (!t || !OrdAppend(&t->quads, item)) {
                CkptRecover(ZTe_OUTOFMEMORY);
                return;
            }
        }
}

namespace {

struct DrawJob
{
    int tx, ty;
};

struct DrawRun
{
    DirectImage* d;
    EditTileGrid* g;
    ImageQuadLookupFn quad;
    ImageShadeFn shade;
    ImagePixelFn pixel;
    ImageInterpFn interp;
    ImageTileDrawData* data;
    float offset[2];
    std::vector<DrawJob> jobs;
};

// A tile's own buffers while the drawing thread's stand in for them.
struct Borrowed
{
    EditTile* t;
    float* weights;
    float* accum;
    ~Borrowed()
    {
        t->weights = weights;
        t->accum = accum;
    }
};

void DrawTile(const DrawRun& run, const DrawJob& job, void* user, float* weights, float* accum)
{
    EditTile* t = PaintCell(run.g, job.tx, job.ty);
    if (!t)
        return;
    t->changed = 0;
    if (!t->quads.count)
        return;
    Borrowed own{t, t->weights, t->accum};
    memset(weights, 0, IMAGE_TILE_PIXELS * sizeof(float));
    memset(accum, 0, IMAGE_TILE_PIXELS * 4 * sizeof(float));
    t->weights = weights;
    t->accum = accum;
    float colour[4];
    for (uint32_t k = 0; k < t->quads.count; ++k) {
        const ImageUVQuad* q = run.quad ? run.quad(user, t->quads.items[k]) : nullptr;
        if (q
            && ImageTileRasterQuad(run.d, job.tx, job.ty, q, run.pixel, run.interp, user, colour, run.offset)
                < 0)
            break;
    }
    const int x0 = IMAGE_TILE_SIZE * job.tx, y0 = IMAGE_TILE_SIZE * job.ty;
    for (int i = 0; i < IMAGE_TILE_PIXELS; ++i) {
        const float w = weights[i];
        if (!(w > 0.0f))
            continue;
        float n[4];
        memcpy(n, accum + static_cast<size_t>(i) * 4, sizeof n);
        if (w != 1.0f) {
            const float inv = 1.0f / w;
            for (int c = 0; c < 4; ++c)
                n[c] *= inv;
            n[3] = PaintClampF(n[3], 0.0f, 1.0f);
        }
        const int x = x0 + (i & (IMAGE_TILE_SIZE - 1)), y = y0 + i / IMAGE_TILE_SIZE;
        float* paint = t->paint + static_cast<size_t>(i) * 4;
        if (run.shade) {
            float base[4];
            PaintBaseColour(t, i, base);
            run.shade(user, x, y, n, paint, base);
        } else {
            memcpy(paint, n, sizeof n);
        }
        ImageTileMergePixel(run.g->mode, t, run.g->opacity, paint,
                            t->baseFloat + static_cast<size_t>(i) * static_cast<size_t>(t->channels),
                            ImageRawPixel(run.d, x, y));
        t->changed = 1;
    }
}

void FreeFloatsArm(void* block, size_t bytes)
{
    FreeHeap(block, bytes);
}

// The work of one drawing thread: jobs slot, slot + stride, ... with its
// own buffers and user data.
void DrawSlot(void* context, int slot, int stride)
{
    auto* run = static_cast<DrawRun*>(context);
    ImageTileDrawData* data = run->data;
    void* user = data->users && data->userCount > 0 ? data->users[slot] : data;
    constexpr size_t wBytes = IMAGE_TILE_PIXELS * sizeof(float), aBytes = wBytes * 4;
    auto* weights = static_cast<float*>(StdAlloc(wBytes));
    CkptArm2PS(1, FreeFloatsArm, weights, wBytes);
    auto* accum = static_cast<float*>(StdAlloc(aBytes));
    CkptArm2PS(1, FreeFloatsArm, accum, aBytes);
    for (size_t k = static_cast<size_t>(slot); k < run->jobs.size(); k += static_cast<size_t>(stride))
        DrawTile(*run, run->jobs[k], user, weights, accum);
}

} // namespace

void ImageDrawTiles(void* image, ImageQuadLookupFn quad, ImageShadeFn shade, ImagePixelFn pixel,
                    ImageInterpFn interp, ImageTileDrawData* data, const float* offset)
{
    DirectImage* d = ImageDirectRecord(image);
    EditTileGrid* g = PaintGrid(d);
    if (!g || !data)
        return;
    CkptInnerVoid([&] {
        PaintEnsureTiles(d, data->x0, data->y0, data->x1, data->y1, 0);
        DrawRun run{d,     g,      quad, shade,
                    pixel, interp, data, {offset ? offset[0] : 0.0f, offset ? offset[1] : 0.0f},
                    {}};
        const int tx0 = PaintClamp(data->x0 >> 5, 0, g->across - 1),
                  tx1 = PaintClamp(data->x1 >> 5, 0, g->across - 1);
        const int ty0 = PaintClamp(data->y0 >> 5, 0, g->down - 1),
                  ty1 = PaintClamp(data->y1 >> 5, 0, g->down - 1);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx)
                run.jobs.push_back(DrawJob{tx, ty});
        const int slots = data->users && data->userCount > 0 ? data->userCount : INT_MAX;
        PaintRunJobs(PAINT_POOL_DRAW, slots, DrawSlot, &run, [&] {
            for (const DrawJob& job : run.jobs) {
                EditTile* t = PaintCell(g, job.tx, job.ty);
                t->quads.count = 0;
                if (t->changed) {
                    t->changed = 0;
                    PaintReportTile(image, d, job.tx, job.ty);
                }
            }
        });
    });
}
