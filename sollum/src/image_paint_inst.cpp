// image_paint_inst.cpp -- editable image instances: their paint tiles, the
// per-pixel access to them, the exchange of tiles with the image behind
// merge, undo and revert, and the batch protocol of changed rectangles.
//
// Sections: tiles; changed rectangles and batches; instances; merge and
// revert; pixel access.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagepaint.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include "image_internal.h"
#include "image_paint_internal.h"

namespace {

// Records of an instance's edit list are heap blocks of this size.
constexpr size_t kEditRecordBytes = 28;
constexpr size_t kFloatPlane = IMAGE_TILE_PIXELS * sizeof(float);
constexpr float kByteToFloat = 1.0f / 255.0f;

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void FreeBuffer(float*& buffer, size_t bytes)
{
    if (buffer)
        FreeHeap(buffer, bytes);
    buffer = nullptr;
}

// Everything but the base copy: what a merge no longer needs.
void FreeWork(EditTile* t)
{
    FreeBuffer(t->baseFloat, kFloatPlane * static_cast<size_t>(t->channels));
    FreeBuffer(t->paint, kFloatPlane * 4);
    FreeBuffer(t->weights, kFloatPlane);
    FreeBuffer(t->accum, kFloatPlane * 4);
    OrdFree(&t->quads);
}

void TileFreeArm(void* tile)
{
    PaintTileFree(static_cast<EditTile*>(tile));
}

EditTile* TileCreate(DirectImage* d, int tx, int ty)
{
    return CkptInner<EditTile*>(nullptr, [&] {
        auto* t = static_cast<EditTile*>(StdAlloc(sizeof(EditTile)));
        CkptArm1(0, TileFreeArm, t);
        t->width = t->height = IMAGE_TILE_SIZE;
        t->pixelBytes = PixelFormatBytes(d->format);
        t->channels = d->format & 7;
        t->isFloat = (d->format >> 3) & 1;
        t->baseFloat = static_cast<float*>(StdAlloc(kFloatPlane * static_cast<size_t>(t->channels)));
        t->paint = static_cast<float*>(StdAlloc(kFloatPlane * 4));
        t->base = static_cast<uint8_t*>(StdAlloc(IMAGE_TILE_PIXELS * static_cast<size_t>(t->pixelBytes)));
        const int x0 = IMAGE_TILE_SIZE * tx;
        const int columns = PaintClamp(d->table.width - x0, 0, IMAGE_TILE_SIZE);
        const size_t rowBytes = IMAGE_TILE_SIZE * static_cast<size_t>(t->pixelBytes);
        const size_t rowFloats = IMAGE_TILE_SIZE * static_cast<size_t>(t->channels);
        const size_t values = static_cast<size_t>(columns) * static_cast<size_t>(t->channels);
        for (int u = 0; u < IMAGE_TILE_SIZE && columns > 0; ++u) {
            const int y = IMAGE_TILE_SIZE * ty + u;
            if (y >= d->table.height)
                break;
            const uint8_t* line = ImageRawPixel(d, x0, y);
            memcpy(t->base + u * rowBytes, line,
                   static_cast<size_t>(columns) * static_cast<size_t>(t->pixelBytes));
            float* f = t->baseFloat + u * rowFloats;
            if (t->isFloat)
                memcpy(f, line, values * sizeof(float));
            else
                for (size_t i = 0; i < values; ++i)
                    f[i] = static_cast<float>(line[i]) * kByteToFloat;
        }
        return t;
    });
}

void FreeGrid(EditTileGrid* g)
{
    if (!g)
        return;
    if (g->tiles) {
        for (int i = 0; i < g->across * g->down; ++i)
            PaintTileFree(g->tiles[i]);
        FreeHeap(g->tiles, static_cast<size_t>(g->across) * static_cast<size_t>(g->down) * sizeof(EditTile*));
    }
    FreeHeap(g, sizeof(EditTileGrid));
}

void FreeEdits(OrdArray* edits)
{
    for (uint32_t i = 0; i < edits->count; ++i)
        FreeHeap(edits->items[i], kEditRecordBytes);
    OrdFree(edits);
}

} // namespace

// ---- tiles -------------------------------------------------------------------------

void PaintTileFree(EditTile* t)
{
    if (!t)
        return;
    FreeWork(t);
    if (t->base)
        FreeHeap(t->base, IMAGE_TILE_PIXELS * static_cast<size_t>(t->pixelBytes));
    FreeHeap(t, sizeof(EditTile));
}

EditTile* PaintTileAt(DirectImage* d, int tx, int ty)
{
    EditTileGrid* g = PaintGrid(d);
    if (EditTile* t = PaintCellLoad(g, tx, ty))
        return t;
    return CkptInner<EditTile*>(nullptr, [&] {
        ImageChangeLock();
        CkptArm0(1, ImageChangeUnlock);
        std::atomic_ref<EditTile*> cell(PaintCell(g, tx, ty));
        EditTile* t = cell.load(std::memory_order_relaxed);
        if (!t) {
            t = TileCreate(d, tx, ty);
            cell.store(t, std::memory_order_release);
        }
        return t;
    });
}

void PaintEnsureWeights(EditTile* t)
{
    if (!t->weights)
        t->weights = static_cast<float*>(StdAlloc(kFloatPlane));
}

void PaintEnsureAccum(EditTile* t)
{
    if (!t->accum)
        t->accum = static_cast<float*>(StdAlloc(kFloatPlane * 4));
}

void PaintEnsureTiles(DirectImage* d, int x0, int y0, int x1, int y1, int buffers)
{
    EditTileGrid* g = PaintGrid(d);
    if (!g)
        return;
    const int tx0 = PaintClamp(x0 >> 5, 0, g->across - 1), tx1 = PaintClamp(x1 >> 5, 0, g->across - 1);
    const int ty0 = PaintClamp(y0 >> 5, 0, g->down - 1), ty1 = PaintClamp(y1 >> 5, 0, g->down - 1);
    CkptInnerVoid([&] {
        ImageChangeLock();
        CkptArm0(1, ImageChangeUnlock);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                std::atomic_ref<EditTile*> cell(PaintCell(g, tx, ty));
                EditTile* t = cell.load(std::memory_order_relaxed);
                if (!t) {
                    t = TileCreate(d, tx, ty);
                    cell.store(t, std::memory_order_release);
                }
                if (buffers) {
                    PaintEnsureAccum(t);
                    PaintEnsureWeights(t);
                }
            }
    });
}

void PaintBaseColour(const EditTile* t, int index, float* out)
{
    const float* p = t->baseFloat + static_cast<size_t>(index) * static_cast<size_t>(t->channels);
    if (t->channels == 1) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = 1.0f;
        return;
    }
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = t->channels == 4 ? p[3] : 1.0f;
}

void PaintBufferColour(const EditTile* t, const float* buffer, int index, float* out)
{
    const float* p = buffer + static_cast<size_t>(index) * 4;
    out[0] = p[0];
    out[1] = t->channels == 1 ? p[0] : p[1];
    out[2] = t->channels == 1 ? p[0] : p[2];
    out[3] = p[3];
}

// ---- changed rectangles and batches ------------------------------------------------

void PaintMarkChanged(void* image, DirectImage* d, int x0, int y0, int x1, int y1)
{
    const int area[4] = {x0, y0, x1, y1};
    int now[4];
    ImageChangeLock();
    const bool open = d->batchDepth > 0;
    for (int i = 0; i < 4; ++i) {
        int& r = d->changed[i];
        if (!open || r == -1)
            r = area[i];
        else if (i < 2)
            r = area[i] < r ? area[i] : r;
        else
            r = area[i] > r ? area[i] : r;
        now[i] = r;
    }
    ImageChangeUnlock();
    if (!open)
        ImagePostEvent(image, 1, now[0], now[1], now[2], now[3]);
}

void PaintReportTile(void* image, DirectImage* d, int tx, int ty)
{
    const int x0 = IMAGE_TILE_SIZE * tx, y0 = IMAGE_TILE_SIZE * ty;
    const int w = d->table.width, h = d->table.height;
    if (x0 >= w || y0 >= h)
        return;
    const int x1 = x0 + IMAGE_TILE_SIZE < w - 1 ? x0 + IMAGE_TILE_SIZE : w - 1;
    const int y1 = y0 + IMAGE_TILE_SIZE < h - 1 ? y0 + IMAGE_TILE_SIZE : h - 1;
    PaintMarkChanged(image, d, x0, y0, x1, y1);
}

void ImageBatchBegin(void* image)
{
    DirectImage* d = ImageDirectRecord(image);
    if (!d)
        return;
    ImageChangeLock();
    if (d->batchDepth == 0)
        d->changed[0] = d->changed[1] = d->changed[2] = d->changed[3] = -1;
    ++d->batchDepth;
    ImageChangeUnlock();
}

void ImageBatchEnd(void* image)
{
    DirectImage* d = ImageDirectRecord(image);
    if (!d)
        return;
    int r[4];
    ImageChangeLock();
    const bool post = d->batchDepth > 0 && --d->batchDepth == 0;
    memcpy(r, d->changed, sizeof r);
    ImageChangeUnlock();
    if (post)
        CkptInnerVoid([&] { ImagePostEvent(image, 1, r[0], r[1], r[2], r[3]); });
}

void ImageBatchAbort(void* image)
{
    DirectImage* d = ImageDirectRecord(image);
    if (!d)
        return;
    ImageChangeLock();
    if (d->batchDepth > 0)
        --d->batchDepth;
    ImageChangeUnlock();
}

// ---- instances -------------------------------------------------------------------

namespace {

// The record of an instance, or null after the assertion line.
DirectImage* Instance(void* image, const char* function, int line)
{
    DirectImage* d = ImageDirectRecord(image);
    if (d && d->base)
        return d;
    DBfail(IMAGE_SOURCE, line, function, "Image is not an instance !");
    return nullptr;
}

// Failure action of a creation: frees the record unless its object owns it.
void FreeUnowned(void* record, void* owned)
{
    if (!*static_cast<int*>(owned))
        FreeHeap(record, sizeof(DirectImage));
}

void FreeGridArm(void* grid)
{
    FreeGrid(static_cast<EditTileGrid*>(grid));
}

} // namespace

void* ImageInstCreate(void* image, float opacity, int mode)
{
    DirectImage* src = ImageDirectRecord(image);
    if (!src || src->base)
        return nullptr;
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* g = static_cast<EditTileGrid*>(StdAlloc(sizeof(EditTileGrid)));
        CkptArm1(0, FreeGridArm, g);
        g->across = src->table.width / IMAGE_TILE_SIZE + 1;
        g->down = src->table.height / IMAGE_TILE_SIZE + 1;
        g->tiles = static_cast<EditTile**>(
            StdAlloc(static_cast<size_t>(g->across) * static_cast<size_t>(g->down) * sizeof(EditTile*)));
        g->opacity = opacity;
        g->mode = mode;
        void* base = XObjectMorph(image, g_imageGuids.image);
        CkptArm1(0, ReleaseArm, base);

        int owned = 0;
        auto* d = static_cast<DirectImage*>(StdAlloc(sizeof(DirectImage)));
        CkptArm2(0, FreeUnowned, d, &owned);
        ImageChangeLock(); // the base's changed rectangle and batch depth
        *d = *src;
        ImageChangeUnlock();
        OrdInit(&d->edits);
        d->base = base;
        d->editGrid = g;
        // From here the object owns the record, the grid and the base.
        void* inst = XObjectAllocate("image.direct", d, g_imageGuids.image);
        owned = 1;
        return inst;
    });
}

void ImageInstFree(DirectImage* d)
{
    FreeGrid(PaintGrid(d));
    d->editGrid = nullptr;
    FreeEdits(&d->edits);
    if (d->base)
        XObjectRelease(d->base);
    d->base = nullptr;
}

void ImageInstDestroy(void* instance)
{
    if (!instance)
        return;
    Instance(instance, "ImageInstDestroy", __LINE__);
    XObjectRelease(instance);
}

void* ImageInstRoot(void* image)
{
    DirectImage* d = ImageDirectRecord(image);
    return d ? d->base : nullptr;
}

// ---- merge and revert ------------------------------------------------------------

namespace {

struct InstMergeRecord
{
    void* base;
    EditTileGrid* grid;
    OrdArray edits;
};

// Swaps a tile's base copy with the image's pixels under it and records
// its area as changed on the base.
void ExchangeTile(void* base, DirectImage* bd, EditTile* t, int tx, int ty)
{
    const int x0 = IMAGE_TILE_SIZE * tx;
    const int columns = PaintClamp(bd->table.width - x0, 0, IMAGE_TILE_SIZE);
    if (columns == 0)
        return;
    const size_t bytes = static_cast<size_t>(columns) * static_cast<size_t>(t->pixelBytes);
    uint8_t swap[IMAGE_TILE_SIZE * 16];
    for (int u = 0; u < IMAGE_TILE_SIZE; ++u) {
        const int y = IMAGE_TILE_SIZE * ty + u;
        if (y >= bd->table.height)
            break;
        uint8_t* line = ImageRawPixel(bd, x0, y);
        uint8_t* copy =
            t->base + static_cast<size_t>(u) * IMAGE_TILE_SIZE * static_cast<size_t>(t->pixelBytes);
        memcpy(swap, line, bytes);
        memcpy(line, copy, bytes);
        memcpy(copy, swap, bytes);
    }
    PaintReportTile(base, bd, tx, ty);
}

void BatchAbortArm(void* image)
{
    ImageBatchAbort(image);
}

// Every existing tile exchanged, row by row, inside one batch on the base.
void ExchangeAll(void* base, EditTileGrid* g, bool freeTiles)
{
    DirectImage* bd = ImageDirectRecord(base);
    ImageBatchBegin(base);
    CkptInnerVoid([&] {
        CkptArm1(0, BatchAbortArm, base);
        for (int ty = 0; ty < g->down; ++ty)
            for (int tx = 0; tx < g->across; ++tx) {
                EditTile*& cell = PaintCell(g, tx, ty);
                if (!cell)
                    continue;
                ExchangeTile(base, bd, cell, tx, ty);
                if (freeTiles) {
                    PaintTileFree(cell);
                    cell = nullptr;
                }
            }
    });
    ImageBatchEnd(base);
}

// The undo entry's action: the same exchange undoes and redoes the merge.
void MergeExchange(void* data, int32_t code, void*)
{
    auto* r = static_cast<InstMergeRecord*>(data);
    ExchangeAll(r->base, r->grid, false);
    UndoNewCode(code == 0 ? 1 : 0);
}

void MergeRelease(void* data, int32_t)
{
    auto* r = static_cast<InstMergeRecord*>(data);
    FreeGrid(r->grid);
    FreeEdits(&r->edits);
    XObjectRelease(r->base);
    FreeHeap(r, sizeof(InstMergeRecord));
}

} // namespace

void ImageInstMerge(void* instance)
{
    DirectImage* d = Instance(instance, "ImageInstMerge", __LINE__);
    EditTileGrid* g = PaintGrid(d);
    if (!g)
        return; // already merged
    CkptInnerVoid([&] {
        auto* r = static_cast<InstMergeRecord*>(StdAlloc(sizeof(InstMergeRecord)));
        r->base = XObjectAddRef(d->base);
        r->grid = g;
        r->edits = d->edits;
        d->editGrid = nullptr;
        OrdInit(&d->edits);
        for (int i = 0; i < g->across * g->down; ++i)
            if (g->tiles[i])
                FreeWork(g->tiles[i]);
        const int32_t state = UndoSysState();
        if ((state & UNDO_COMPLETE) && !(state & UNDO_SUSPENDED))
            UndoAddPending(0, MergeExchange, r, MergeRelease); // takes r over, also on failure
        else
            MergeRelease(r, 0); // nothing can record the step: the paint stays
    });
}

void ImageInstRevert(void* instance)
{
    DirectImage* d = Instance(instance, "ImageInstRevert", __LINE__);
    EditTileGrid* g = PaintGrid(d);
    if (!g)
        return;
    ExchangeAll(d->base, g, true);
}

// ---- pixel access -----------------------------------------------------------------

namespace {

// The tile of pixel (x, y) of an instance, or null.
EditTile* TileOf(DirectImage* d, int x, int y)
{
    EditTileGrid* g = PaintGrid(d);
    return g ? PaintCellLoad(g, x >> 5, y >> 5) : nullptr;
}

void Zero(float* out)
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
}

} // namespace

void ImageInstGetPixel(void* instance, int x, int y, ImageShadeFn fn, void* user, float* out)
{
    DirectImage* d = Instance(instance, "ImageInstGetPixel", __LINE__);
    if (!d)
        return;
    EditTile* t = TileOf(d, x, y);
    if (!t || !t->accum) {
        ImageGetPixel(d->base, x, y, ZT_PIXFMT_FRGBA, out);
        return;
    }
    if (!t->painted || !t->weights || !t->paint) {
        ImageGetPixel(instance, x, y, ZT_PIXFMT_FRGBA, out);
        return;
    }
    const int tx = x >> 5, ty = y >> 5, i = PaintIndex(x, y, tx, ty);
    float e[4], o[4];
    PaintBufferColour(t, t->paint, i, e);
    PaintBaseColour(t, i, o);
    const float w = t->weights[i];
    if (fn && w > 0.0f) {
        float a[4];
        const float* acc = t->accum + static_cast<size_t>(i) * 4;
        for (int c = 0; c < 4; ++c)
            a[c] = acc[c] / w;
        a[3] = PaintClampF(a[3], 0.0f, 1.0f);
        fn(user, x, y, a, e, o);
    }
    EditTileGrid* g = PaintGrid(d);
    ImageBlendPixel(e, o, g->opacity, g->mode, t->channels);
    memcpy(out, o, sizeof o);
}

void ImageInstSetEditPixel(void* instance, int x, int y, const float* colour)
{
    DirectImage* d = ImageDirectRecord(instance);
    if (!PaintGrid(d))
        return;
    const int tx = x >> 5, ty = y >> 5, i = PaintIndex(x, y, tx, ty);
    EditTile* t = PaintTileAt(d, tx, ty);
    if (!t)
        return; // no room for the tile, no frame open: the failure is latched
    ImageChangeLock();
    memcpy(t->paint + static_cast<size_t>(i) * 4, colour, 4 * sizeof(float));
    if (t->weights)
        t->weights[i] = 0.0f;
    if (t->accum)
        memset(t->accum + static_cast<size_t>(i) * 4, 0, 4 * sizeof(float));
    t->painted = 1;
    ImageChangeUnlock();
}

int ImageInstEditPixel(void* instance, int x, int y, float* out)
{
    Zero(out);
    DirectImage* d = ImageDirectRecord(instance);
    if (!PaintGrid(d))
        return 0;
    x = PaintClamp(x, 0, d->table.width - 1);
    y = PaintClamp(y, 0, d->table.height - 1);
    EditTile* t = TileOf(d, x, y);
    if (!t || !t->paint)
        return 0;
    PaintBufferColour(t, t->paint, PaintIndex(x, y, x >> 5, y >> 5), out);
    return 1;
}

int ImageInstAccuPixel(void* instance, int x, int y, float* out)
{
    Zero(out);
    EditTile* t = TileOf(ImageDirectRecord(instance), x, y);
    if (!t || !t->accum || !t->weights)
        return 0;
    const int i = PaintIndex(x, y, x >> 5, y >> 5);
    PaintBufferColour(t, t->accum, i, out);
    const float w = t->weights[i];
    if (!(w > 0.0f))
        return 0;
    for (int c = 0; c < 4; ++c)
        out[c] /= w;
    return 1;
}

int ImageInstUndoPixel(void* instance, int x, int y, float* out)
{
    EditTile* t = TileOf(ImageDirectRecord(instance), x, y);
    if (!t || !t->baseFloat) {
        ImageGetPixel(instance, x, y, ZT_PIXFMT_FRGBA, out);
        return 0;
    }
    PaintBaseColour(t, PaintIndex(x, y, x >> 5, y >> 5), out);
    return 1;
}

int ImageInstCopyPixel(void* instance, int dx, int dy, int sx, int sy)
{
    DirectImage* d = ImageDirectRecord(instance);
    EditTile* s = TileOf(d, sx, sy);
    if (!s || !s->paint)
        return 0;
    const int dtx = dx >> 5, dty = dy >> 5;
    EditTile* t = PaintTileAt(d, dtx, dty);
    if (!t)
        return 0; // no room for the tile, no frame open: the failure is latched
    return CkptInner(0, [&] {
        ImageChangeLock();
        CkptArm0(1, ImageChangeUnlock);
        PaintEnsureWeights(t);
        const int si = PaintIndex(sx, sy, sx >> 5, sy >> 5), di = PaintIndex(dx, dy, dtx, dty);
        memcpy(t->paint + static_cast<size_t>(di) * 4, s->paint + static_cast<size_t>(si) * 4,
               4 * sizeof(float));
        t->weights[di] = s->weights ? s->weights[si] : 0.0f;
        return 1;
    });
}

void ImageAllocateTiles(void* instance, int x0, int y0, int x1, int y1)
{
    PaintEnsureTiles(ImageDirectRecord(instance), x0, y0, x1, y1, 1);
}
