// image_paint_driver.cpp -- the drivers that turn the paint accumulated in
// an instance's tiles into pixels: merge, normalise, normalise and merge,
// and blur; and the worker pools they share with tiled drawing.
//
// Each call keeps its own job list (one job per tile, row by row); the jobs
// are striped over the threads, slot i taking jobs i, i + n, i + 2n, ... so
// that neighbouring tiles go to different threads. After the threads have
// ended, the tiles whose changed flag is set are reported in job order.
#include <limits.h>

#include <mutex>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/mt.h>
#include <sollum/worker.h>

#include "image_paint_internal.h"

// ---- pools ---------------------------------------------------------------------------

namespace {

struct SharedPool
{
    std::mutex lock; // one call at a time: the pool has one controlling thread
    RWorker* worker = nullptr;
    int width = 0;
};

SharedPool s_pools[2];

struct SlotRun
{
    PaintSlotFn fn;
    void* context;
    int stride;
};

void SlotJob(void* context, int slot)
{
    auto* r = static_cast<SlotRun*>(context);
    r->fn(r->context, slot, r->stride);
}

void DropWorker(SharedPool& p)
{
    RWorkerDestroy(p.worker);
    p.worker = nullptr;
    p.width = 0;
}

} // namespace

ZTresult PaintRunSlots(int pool, int maxSlots, PaintSlotFn fn, void* context)
{
    SharedPool& p = s_pools[pool];
    std::lock_guard<std::mutex> hold(p.lock);
    return CkptBoundary([&] {
        const int n = MTSysNumProcessors();
        if (n <= 1) {
            if (p.worker)
                DropWorker(p);
        } else if (!p.worker || p.width != n) {
            if (p.worker)
                DropWorker(p);
            p.worker = ImageJobPoolCreate();
            p.width = n;
        }
        int stride = n < maxSlots ? n : maxSlots;
        if (stride < 1)
            stride = 1;
        SlotRun run{fn, context, stride};
        ImageRunJobs(p.worker, run.stride, run.stride, SlotJob, &run);
    });
}

void ImagePaintStop(void)
{
    for (SharedPool& p : s_pools) {
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.worker)
            DropWorker(p);
    }
}

// ---- drivers -------------------------------------------------------------------------

namespace {

enum { OP_MERGE = 0, OP_BLUR = 1, OP_NORMALIZE = 2, OP_NORMALIZE_MERGE = 3 };

struct TileJob
{
    int tx, ty;
};

struct DriverRun
{
    void* image;
    DirectImage* d;
    EditTileGrid* g;
    int op;
    ImageShadeFn fn;
    void* user;
    std::vector<TileJob> jobs;
};

// The tile work of one thread.
void PaintSlot(void* context, int slot, int stride)
{
    auto* run = static_cast<DriverRun*>(context);
    for (size_t k = static_cast<size_t>(slot); k < run->jobs.size(); k += static_cast<size_t>(stride)) {
        const TileJob& job = run->jobs[k];
        EditTile* t = PaintCell(run->g, job.tx, job.ty);
        switch (run->op) {
        case OP_MERGE:
            ImageTileMerge(run->image, t, job.tx, job.ty, run->g->opacity, run->g->mode);
            break;
        case OP_NORMALIZE:
            ImageTileNormalize(t, run->d, job.tx, job.ty, run->fn, run->user);
            break;
        default:
            ImageTileNormalizeMerge(t, run->d, job.tx, job.ty, run->fn, run->user, run->g->opacity,
                                    run->g->mode);
            break;
        }
    }
}

// Picks the tiles of the grid row by row and runs the operation on them.
template <class Pick>
void Drive(void* image, int op, ImageShadeFn fn, void* user, Pick&& pick)
{
    DirectImage* d = ImageDirectRecord(image);
    EditTileGrid* g = PaintGrid(d);
    if (!g)
        return;
    CkptInnerVoid([&] {
        DriverRun run{image, d, g, op, fn, user, {}};
        for (int ty = 0; ty < g->down; ++ty)
            for (int tx = 0; tx < g->across; ++tx) {
                const EditTile* t = PaintCell(g, tx, ty);
                if (t && pick(t))
                    run.jobs.push_back(TileJob{tx, ty});
            }
        if (run.jobs.empty())
            return;
        PaintRunJobs(PAINT_POOL_MERGE, INT_MAX, PaintSlot, &run, [&] {
            for (const TileJob& job : run.jobs) {
                EditTile* t = PaintCell(g, job.tx, job.ty);
                if (t->changed) {
                    t->changed = 0;
                    PaintReportTile(image, d, job.tx, job.ty);
                }
            }
        });
    });
}

} // namespace

void ImageDrawMerge(void* image)
{
    Drive(image, OP_MERGE, nullptr, nullptr, [](const EditTile* t) { return t->painted && t->weights; });
}

void ImageDrawNormalize(void* image, ImageShadeFn fn, void* user)
{
    Drive(image, OP_NORMALIZE, fn, user, [](const EditTile* t) { return t->painted != 0; });
}

void ImageDrawNormalizeAndMerge(void* image, ImageShadeFn fn, void* user)
{
    Drive(image, OP_NORMALIZE_MERGE, fn, user, [](const EditTile*) { return true; });
}

void ImageDrawBlurEdit(void* image, ImageMaskFn mask, void* user)
{
    DirectImage* d = ImageDirectRecord(image);
    EditTileGrid* g = PaintGrid(d);
    if (!g)
        return;
    // Blurring reads the neighbouring tiles: it runs on the calling thread.
    for (int pass = 0; pass < 2; ++pass)
        for (int ty = 0; ty < g->down; ++ty)
            for (int tx = 0; tx < g->across; ++tx) {
                EditTile* t = PaintCell(g, tx, ty);
                if (t && t->painted)
                    ImageTileBlur(t, d, tx, ty, mask, user);
            }
}
