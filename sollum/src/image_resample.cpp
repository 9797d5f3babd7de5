// image_resample.cpp -- filter tables and their cache, the level adapter
// ("level.image"), and resampling on worker threads or on the caller's.
//
// Sections: filter tables; the level adapter; resampling.
#include <math.h>
#include <string.h>

#include <atomic>
#include <thread>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/math.h>
#include <sollum/mt.h>
#include <sollum/resample.h>
#include <sollum/xcom.h>

#include "image_internal.h"

namespace {

// ---- filter tables -------------------------------------------------------

struct Contributor
{
    int* index;
    float* weight;
    int count;
};

struct FilterTable
{
    Contributor* contrib; // one per destination pixel
    int* uses;            // one per source pixel
    int* indexStore;      // dstSize x capacity
    float* weightStore;   // dstSize x capacity
    int mode;
    int srcSize;
    int dstSize;
    int capacity;
    int refs;
};

constexpr int kCacheSlots = 499;

void* s_lock; // the resample lock, a critical section
FilterTable* s_cache[kCacheSlots];
int s_gen;
int s_hit;
int s_miss;

void FreeTable(FilterTable* t)
{
    const size_t n = static_cast<size_t>(t->dstSize) * static_cast<size_t>(t->capacity);
    if (t->indexStore)
        FreeHeap(t->indexStore, n * sizeof(int));
    if (t->weightStore)
        FreeHeap(t->weightStore, n * sizeof(float));
    if (t->uses)
        FreeHeap(t->uses, static_cast<size_t>(t->srcSize) * sizeof(int));
    if (t->contrib)
        FreeHeap(t->contrib, static_cast<size_t>(t->dstSize) * sizeof(Contributor));
    FreeHeap(t, sizeof(FilterTable));
}

void FreeTableArm(void* t)
{
    FreeTable(static_cast<FilterTable*>(t));
}

FilterTable* BuildTable(int mode, int srcSize, int dstSize)
{
    const double e = static_cast<double>(srcSize) / static_cast<double>(dstSize);
    int build = mode;
    int capacity;
    if (e <= 1.0) {
        build = 0;
        capacity = 1;
    } else if (mode == 0) {
        capacity = 1;
    } else if (mode == 1) {
        capacity = static_cast<int>(ceil(e + 1.0));
    } else if (mode == 2) {
        capacity = 2 * static_cast<int>(ceil(e)) + 1;
    } else {
        capacity = 1; // no contributors at all
    }
    auto* t = static_cast<FilterTable*>(StdAlloc(sizeof(FilterTable)));
    CkptArm1(0, FreeTableArm, t);
    t->mode = mode;
    t->srcSize = srcSize;
    t->dstSize = dstSize;
    t->capacity = capacity;
    const size_t n = static_cast<size_t>(dstSize) * static_cast<size_t>(capacity);
    t->contrib = static_cast<Contributor*>(StdAlloc(static_cast<size_t>(dstSize) * sizeof(Contributor)));
    t->uses = static_cast<int*>(StdAlloc(static_cast<size_t>(srcSize) * sizeof(int)));
    t->indexStore = static_cast<int*>(StdAlloc(n * sizeof(int)));
    t->weightStore = static_cast<float*>(StdAlloc(n * sizeof(float)));
    double* w = static_cast<double*>(TempAcquire(static_cast<uint32_t>(capacity) * sizeof(double)));
    CkptArm1(1, TempRelease, w);

    for (int m = 0; m < dstSize; ++m) {
        Contributor& c = t->contrib[m];
        c.index = t->indexStore + static_cast<size_t>(m) * static_cast<size_t>(capacity);
        c.weight = t->weightStore + static_cast<size_t>(m) * static_cast<size_t>(capacity);
        c.count = 0;
        auto add = [&](int i, double weight) {
            if (c.count < capacity) {
                c.index[c.count] = i;
                w[c.count++] = weight;
            }
        };
        if (build == 0) {
            const int64_t i =
                (static_cast<int64_t>(srcSize / 2) + static_cast<int64_t>(m) * srcSize) / dstSize;
            add(static_cast<int>(i), 1.0);
        } else if (build == 1) {
            const double a = e * m;
            const double b = e * (m + 1);
            const double ca = ceil(a);
            const double fb = floor(b);
            if (ca - a > 0.00001)
                add(static_cast<int>(ca) - 1, ca - a);
            for (int i = static_cast<int>(ca); i < static_cast<int>(fb); ++i)
                add(i, 1.0);
            if (b - fb > 0.00001)
                add(static_cast<int>(fb), b - fb);
        } else if (build == 2) {
            const double sigma = e / 2.0;
            const int h = static_cast<int>(ceil(e));
            const double centre = (m + 0.5) * e;
            const int v = static_cast<int>(rint(centre));
            for (int i = v - h; i <= v + h - 1; ++i) {
                if (i < 0 || i >= srcSize)
                    continue;
                const double d = i + 0.5 - centre;
                const double weight = sqrt(2.0 * M_PI) * sigma * exp(-0.5 * d * d / (sigma * sigma));
                if (weight >= 0.05)
                    add(i, weight);
            }
        }
        double sum = 0.0;
        for (int k = 0; k < c.count; ++k) {
            sum += w[k];
            ++t->uses[c.index[k]];
        }
        for (int k = 0; k < c.count; ++k)
            c.weight[k] = static_cast<float>(sum != 1.0 ? w[k] / sum : w[k]);
    }
    return t;
}

void LeaveLockArm()
{
    MTLeaveCS(s_lock);
}

// A filter table with one reference for the caller.
FilterTable* LookupTable(int mode, int srcSize, int dstSize)
{
    return CkptInner<FilterTable*>(nullptr, [&] {
        MTEnterCS(s_lock);
        CkptArm0(1, LeaveLockArm);
        if (srcSize == dstSize)
            mode = 0;
        const uint32_t key = (static_cast<uint32_t>(mode) << 28) | (static_cast<uint32_t>(srcSize) << 14)
            | static_cast<uint32_t>(dstSize);
        FilterTable*& slot = s_cache[key % kCacheSlots];
        if (slot) {
            if (slot->mode == mode && slot->srcSize == srcSize && slot->dstSize == dstSize) {
                ++s_hit;
                ++slot->refs;
                return slot;
            }
            ++s_miss;
            if (--slot->refs == 0)
                FreeTable(slot);
            slot = nullptr;
        } else {
            ++s_gen;
        }
        FilterTable* t = BuildTable(mode, srcSize, dstSize);
        t->refs = 2;
        slot = t;
        return t;
    });
}

void ReleaseTable(void* raw)
{
    auto* t = static_cast<FilterTable*>(raw);
    if (!t)
        return;
    MTEnterCS(s_lock);
    if (--t->refs == 0)
        FreeTable(t);
    MTLeaveCS(s_lock);
}

// ---- the level adapter ---------------------------------------------------

struct LevelImage
{
    void* levels; // IZtImageLevels, with a reference
    int level;
    int width;
    int height;
};

inline LevelImage* LevelOf(void* self)
{
    return static_cast<LevelImage*>(XObjectPtr(self));
}

inline const IZtImageLevelsTable* LevelsTable(void* levels)
{
    return static_cast<IZtImageLevels*>(levels)->table;
}

void LevelRef(void* data, int flag)
{
    if (flag)
        return;
    auto* l = static_cast<LevelImage*>(data);
    XObjectRelease(l->levels);
    FreeHeap(l, sizeof(LevelImage));
}

void LevelSize(void* self, int* width, int* height)
{
    LevelImage* l = LevelOf(self);
    *width = l->width;
    *height = l->height;
}

int LevelFormat(void*)
{
    return ZT_PIXFMT_FRGBA;
}

ZTresult LevelGetPixel(void* self, int x, int y, int, void* out)
{
    LevelImage* l = LevelOf(self);
    ZtLevelPixel request = {x, y, static_cast<float*>(out)};
    return LevelsTable(l->levels)->ReadPixels(l->levels, l->level, &request, 1);
}

const void* LevelGetLine(void* self, int y, int, void* buffer)
{
    LevelImage* l = LevelOf(self);
    return LevelsTable(l->levels)->GetLine(l->levels, l->level, y, static_cast<float*>(buffer));
}

IZtImageTable s_levelTable = {nullptr, nullptr, nullptr, LevelSize, LevelFormat, LevelGetPixel, LevelGetLine};

void ReleaseArm(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

// The adapter for the smallest level of src at least wd x hd, or null.
void* LevelSubstitute(void* src, int wd, int hd)
{
    void* levels = XObjectQuery(src, g_imageGuids.levels);
    if (!levels)
        return nullptr;
    return CkptInner<void*>(nullptr, [&]() -> void* {
        CkptArm1(1, ReleaseArm, levels);
        const int count = LevelsTable(levels)->Count(levels);
        int best = -1, bestW = 0, bestH = 0, bestExcess = 0;
        for (int i = 0; i < count; ++i) {
            int w = 0, h = 0;
            CkptMethod(LevelsTable(levels)->LevelSize(levels, i, &w, &h));
            if (w < wd || h < hd)
                continue;
            const int excess = (w - wd > h - hd) ? w - wd : h - hd;
            if (best < 0 || excess < bestExcess) {
                best = i;
                bestW = w;
                bestH = h;
                bestExcess = excess;
            }
        }
        if (best < 0)
            return nullptr;
        int owned = 0;
        auto* l = static_cast<LevelImage*>(StdAlloc(sizeof(LevelImage)));
        CkptArm2(
            0,
            [](void* l, void* owned) {
                if (!*static_cast<int*>(owned))
                    FreeHeap(l, sizeof(LevelImage));
            },
            l, &owned);
        l->levels = XObjectAddRef(levels);
        CkptArm1(0, ReleaseArm, l->levels);
        l->level = best;
        l->width = bestW;
        l->height = bestH;
        void* adapter = XObjectAllocate("level.image", l, g_imageGuids.image);
        owned = 1;
        return adapter;
    });
}

// ---- resampling ----------------------------------------------------------

// How one caller reads source lines in the working format.
struct SourceReader
{
    void* src;
    DirectImage* direct; // the source's record when it is a direct image
    int work;            // working format, 4 or 12
    int width;
};

// Line y of the source in the working format. A direct image's line is read
// from its memory and translated through the caller's own scratch, so that
// threads never share the image's scratch line.
const uint8_t* ReadSourceLine(const SourceReader& r, int y, uint8_t* buffer, uint8_t* scratch)
{
    if (r.direct) {
        const uint8_t* line = r.direct->table.lines[y];
        if (r.direct->format == r.work)
            return line;
        ImageLineTranslate(line, buffer, scratch, r.direct->format, r.work, r.width);
        return buffer;
    }
    return static_cast<const uint8_t*>(ImageDataLine(r.src, y, r.work, buffer));
}

inline uint8_t RoundByte(double v)
{
    long i = lrint(v);
    return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Resamples one source line (in the working format) to the destination width.
void Horizontal(const uint8_t* in, uint8_t* out, const FilterTable* t, int work)
{
    if (work == ZT_PIXFMT_FRGBA) {
        const auto* src = reinterpret_cast<const float*>(in);
        auto* dst = reinterpret_cast<float*>(out);
        for (int m = 0; m < t->dstSize; ++m, dst += 4) {
            const Contributor& c = t->contrib[m];
            if (c.count == 1) {
                memcpy(dst, src + static_cast<size_t>(c.index[0]) * 4, 16);
                continue;
            }
            for (int ch = 0; ch < 4; ++ch) {
                double sum = 0.0;
                for (int k = 0; k < c.count; ++k)
                    sum += static_cast<float>(c.weight[k] * src[static_cast<size_t>(c.index[k]) * 4 + ch]);
                dst[ch] = static_cast<float>(sum);
            }
        }
    } else {
        uint8_t* dst = out;
        for (int m = 0; m < t->dstSize; ++m, dst += 4) {
            const Contributor& c = t->contrib[m];
            if (c.count == 1) {
                memcpy(dst, in + static_cast<size_t>(c.index[0]) * 4, 4);
                continue;
            }
            for (int ch = 0; ch < 4; ++ch) {
                double sum = 0.0;
                for (int k = 0; k < c.count; ++k)
                    sum += static_cast<float>(
                        c.weight[k] * static_cast<float>(in[static_cast<size_t>(c.index[k]) * 4 + ch]));
                dst[ch] = RoundByte(sum);
            }
        }
    }
}

// Forms destination line y from its contributing rows into a; rows(i) gives
// the horizontally resampled source line i.
template <class Rows>
void Vertical(const Contributor& c, Rows rows, uint8_t* a, float* b, int width, int work)
{
    const size_t px = work == ZT_PIXFMT_FRGBA ? 16 : 4;
    if (c.count == 1) {
        memcpy(a, rows(c.index[0]), static_cast<size_t>(width) * px);
        return;
    }
    const size_t n = static_cast<size_t>(width) * 4;
    memset(b, 0, n * sizeof(float));
    for (int k = 0; k < c.count; ++k) {
        const float w = c.weight[k];
        const uint8_t* row = rows(c.index[k]);
        if (work == ZT_PIXFMT_FRGBA) {
            const auto* f = reinterpret_cast<const float*>(row);
            for (size_t i = 0; i < n; ++i)
                b[i] += w * f[i];
        } else {
            for (size_t i = 0; i < n; ++i)
                b[i] += w * static_cast<float>(row[i]);
        }
    }
    if (work == ZT_PIXFMT_FRGBA) {
        memcpy(a, b, n * sizeof(float));
    } else {
        for (size_t i = 0; i < n; ++i)
            a[i] = RoundByte(b[i]);
    }
}

struct LineRecord
{
    uint8_t* buffer;
    int users;
    int done;
};

struct ThreadRecord;

struct ResampleJob
{
    SourceReader reader;
    void* dstWrite;
    const IZtImageWriteTable* writeTable;
    FilterTable* h;
    FilterTable* v;
    int ws, hs, wd, hd;
    int work;
    size_t px;
    size_t lineBytes; // one horizontally resampled line
    LineRecord* lines;
    // Shared by the threads, reached atomically (Shared): no lock is taken
    // to claim a line or to hand a buffer back.
    int nextSrc;
    int nextDst;
    int outOfMemory;
    ZTresult failure;
    void* readLock;  // serialises reads of a source that is not a direct image
    void* writeLock; // serialises writes to a destination that is not a direct image
    MTGroup* group;
    ThreadRecord* threads;
    int threadCount;
    // the single-threaded form
    uint8_t* rows;
    uint8_t* tempA;
    float* tempB;
    uint8_t* tempScratch;
    void* adapter;
};

struct ThreadRecord
{
    ResampleJob* job;
    uint8_t* a;         // max(ws, wd) pixels of the working format
    float* b;           // wd x 4 floats
    uint8_t* scratch;   // ws x 16 bytes, this thread's own translation scratch
    uint8_t** freeList; // line buffers this thread handed back (room for hs)
    int freeCount;
};

template <class T>
inline std::atomic_ref<T> Shared(T& v)
{
    return std::atomic_ref<T>(v);
}

size_t ABytes(const ResampleJob& j)
{
    return static_cast<size_t>(j.ws > j.wd ? j.ws : j.wd) * j.px;
}

// Destination line y can be formed: every source line it takes is done.
bool DestinationReady(ResampleJob& j, int y)
{
    const Contributor& c = j.v->contrib[y];
    for (int k = 0; k < c.count; ++k)
        if (!Shared(j.lines[c.index[k]].done).load(std::memory_order_acquire))
            return false;
    return true;
}

bool Failed(ResampleJob& j)
{
    return Shared(j.failure).load(std::memory_order_relaxed) != 0
        || Shared(j.outOfMemory).load(std::memory_order_relaxed) != 0;
}

// Forms and writes destination line y, then hands back the buffers of the
// source lines no other destination line needs. Answers 0 on a failed write.
int FormDestination(ThreadRecord* t, int y)
{
    ResampleJob& j = *t->job;
    const Contributor& c = j.v->contrib[y];
    Vertical(
        c, [&](int i) { return j.lines[i].buffer; }, t->a, t->b, j.wd, j.work);
    if (j.writeLock)
        MTSemaphoreWait(j.writeLock);
    const ZTresult r = j.writeTable->SetLine(j.dstWrite, y, j.work, t->a);
    if (j.writeLock)
        MTSemaphoreSignal(j.writeLock);
    for (int k = 0; k < c.count; ++k) {
        LineRecord& l = j.lines[c.index[k]];
        if (Shared(l.users).fetch_sub(1, std::memory_order_acq_rel) == 1) {
            t->freeList[t->freeCount++] = l.buffer;
            l.buffer = nullptr;
        }
    }
    if (ZT_FAILED(r)) {
        ZTresult none = 0;
        Shared(j.failure).compare_exchange_strong(none, r);
        return 0;
    }
    return 1;
}

// Each thread: form the next destination line when its source lines are
// done, else resample the next source line horizontally. Lines are claimed in
// order through two atomic counters; a line's buffer and its done flag pass
// between threads through the flag (release, acquire), and a buffer goes back
// to the free list of the thread whose destination line used it last. When
// every source line is claimed and the next destination line still waits for
// one, the thread yields until it is done (or another thread failed).
int32_t ResampleThread(MTThread*, void* argument)
{
    auto* t = static_cast<ThreadRecord*>(argument);
    ResampleJob& j = *t->job;
    for (;;) {
        if (Failed(j))
            return 0;
        int d = Shared(j.nextDst).load(std::memory_order_acquire);
        if (d >= j.hd)
            return 1;
        if (DestinationReady(j, d)) {
            if (!Shared(j.nextDst).compare_exchange_weak(d, d + 1, std::memory_order_acq_rel))
                continue;
            if (!FormDestination(t, d))
                return 0;
            continue;
        }
        int y = Shared(j.nextSrc).fetch_add(1, std::memory_order_relaxed);
        while (y < j.hs && j.lines[y].users == 0)
            y = Shared(j.nextSrc).fetch_add(1, std::memory_order_relaxed);
        if (y >= j.hs) {
            std::this_thread::yield(); // the lines it waits for are in other threads' hands
            continue;
        }
        uint8_t* buffer =
            t->freeCount ? t->freeList[--t->freeCount] : static_cast<uint8_t*>(AllocHeap(j.lineBytes));
        if (!buffer) {
            Shared(j.outOfMemory).store(1, std::memory_order_relaxed);
            return 0;
        }
        j.lines[y].buffer = buffer;
        const uint8_t* in;
        if (j.readLock) {
            MTSemaphoreWait(j.readLock);
            in = ReadSourceLine(j.reader, y, t->a, t->scratch);
            Horizontal(in, buffer, j.h, j.work);
            MTSemaphoreSignal(j.readLock);
        } else {
            in = ReadSourceLine(j.reader, y, t->a, t->scratch);
            Horizontal(in, buffer, j.h, j.work);
        }
        Shared(j.lines[y].done).store(1, std::memory_order_release);
    }
}

// Run at the end of every call, whatever happened.
void JobCleanup(void* raw)
{
    auto* j = static_cast<ResampleJob*>(raw);
    if (j->group)
        MTGroupDestroy(j->group);
    if (j->threads) {
        for (int i = 0; i < j->threadCount; ++i) {
            ThreadRecord& t = j->threads[i];
            if (t.a)
                FreeHeap(t.a, ABytes(*j));
            if (t.b)
                FreeHeap(t.b, static_cast<size_t>(j->wd) * 16);
            if (t.scratch)
                FreeHeap(t.scratch, static_cast<size_t>(j->ws) * 16);
            if (t.freeList) {
                for (int i = 0; i < t.freeCount; ++i)
                    FreeHeap(t.freeList[i], j->lineBytes);
                FreeHeap(t.freeList, static_cast<size_t>(j->hs) * sizeof(uint8_t*));
            }
        }
        FreeHeap(j->threads, static_cast<size_t>(j->threadCount) * sizeof(ThreadRecord));
    }
    if (j->lines) {
        for (int i = 0; i < j->hs; ++i)
            if (j->lines[i].buffer)
                FreeHeap(j->lines[i].buffer, j->lineBytes);
        FreeHeap(j->lines, static_cast<size_t>(j->hs) * sizeof(LineRecord));
    }
    if (j->rows)
        FreeHeap(j->rows, static_cast<size_t>(j->hs) * j->lineBytes);
    if (j->tempA)
        TempRelease(j->tempA);
    if (j->tempB)
        TempRelease(j->tempB);
    if (j->tempScratch)
        TempRelease(j->tempScratch);
    if (j->readLock)
        MTDestroySemaphore(j->readLock);
    if (j->writeLock)
        MTDestroySemaphore(j->writeLock);
    ReleaseTable(j->h);
    ReleaseTable(j->v);
    ReleaseArm(j->dstWrite);
    ReleaseArm(j->adapter);
}

// Steps shared by both forms: sizes, level substitution, working format,
// tables, the destination's writing interface, the line records. Answers
// the thread count to use.
int Prepare(ResampleJob& j, void* dst, void* src, int mode)
{
    if (!dst || !src)
        CkptRecover(ZTe_INVALIDARG); // a failed make handed on
    CkptArm1(1, JobCleanup, &j);
    ImageGetSize(dst, &j.wd, &j.hd);
    j.adapter = LevelSubstitute(src, j.wd, j.hd);
    const int threads = j.adapter ? 1 : MTSysNumProcessors();
    if (j.adapter)
        src = j.adapter;
    ImageGetSize(src, &j.ws, &j.hs);
    j.work =
        ((ImageGetFormat(src) | ImageGetFormat(dst)) & ZT_PIXFMT_FLOAT) ? ZT_PIXFMT_FRGBA : ZT_PIXFMT_RGBA;
    j.px = j.work == ZT_PIXFMT_FRGBA ? 16 : 4;
    j.lineBytes = static_cast<size_t>(j.wd) * j.px;
    j.h = LookupTable(mode, j.ws, j.wd);
    j.v = LookupTable(mode, j.hs, j.hd);
    j.dstWrite = XObjectMorph(dst, g_imageGuids.write);
    j.writeTable = static_cast<IZtImageWrite*>(j.dstWrite)->table;
    j.lines = static_cast<LineRecord*>(StdAlloc(static_cast<size_t>(j.hs) * sizeof(LineRecord)));
    for (int i = 0; i < j.hs; ++i)
        j.lines[i].users = j.v->uses[i];
    j.reader.src = src;
    j.reader.work = j.work;
    j.reader.width = j.ws;
    if (void* direct = XObjectQuery(src, g_imageGuids.direct)) {
        j.reader.direct = static_cast<DirectImage*>(XObjectPtr(direct));
        XObjectRelease(direct);
    }
    return threads;
}

// Lines of a direct image are its own rows: threads may write different ones
// at the same time. Any other destination is written one line at a time.
bool DestinationIsDirect(void* dst)
{
    void* direct = XObjectQuery(dst, g_imageGuids.direct);
    if (!direct)
        return false;
    XObjectRelease(direct);
    return true;
}

} // namespace

void ImageLevelDefine(void)
{
    XCOMDefineObject("level.image", LevelRef);
    XCOMAddInterface("level.image", g_imageGuids.image, &s_levelTable);
}

void ImageResampleStart(void)
{
    s_lock = MTCreateCriticalSectionForSure();
    s_gen = s_hit = s_miss = 0;
}

void ImageResampleStop(void)
{
    if (!s_lock)
        return;
    for (FilterTable*& t : s_cache) {
        if (t && --t->refs == 0)
            FreeTable(t);
        t = nullptr;
    }
    MTDestroyCriticalSection(s_lock);
    s_lock = nullptr;
    DBLprintf(3, "resample cache: gen=%d, hit=%d, miss=%d\n", s_gen, s_hit, s_miss);
}

void ImageResampleCacheCounts(int* gen, int* hit, int* miss)
{
    *gen = s_gen;
    *hit = s_hit;
    *miss = s_miss;
}

void ImageResample(void* dst, void* src, int mode, double, double, double, double)
{
    ResampleJob j{};
    CkptInnerVoid([&] {
        const int threads = Prepare(j, dst, src, mode);
        if (threads > 1 && !j.reader.direct)
            j.readLock = MTCreateSemaphore(1, 1);
        if (threads > 1 && !DestinationIsDirect(dst))
            j.writeLock = MTCreateSemaphore(1, 1);
        j.threads = static_cast<ThreadRecord*>(StdAlloc(static_cast<size_t>(threads) * sizeof(ThreadRecord)));
        j.threadCount = threads;
        for (int i = 0; i < threads; ++i) {
            ThreadRecord& t = j.threads[i];
            t.job = &j;
            t.a = static_cast<uint8_t*>(AllocHeap(ABytes(j)));
            t.b = static_cast<float*>(AllocHeap(static_cast<size_t>(j.wd) * 16));
            t.scratch = static_cast<uint8_t*>(AllocHeap(static_cast<size_t>(j.ws) * 16));
            t.freeList = static_cast<uint8_t**>(AllocHeap(static_cast<size_t>(j.hs) * sizeof(uint8_t*)));
            t.freeCount = 0;
            if (!t.a || !t.b || !t.scratch || !t.freeList)
                CkptRecover(ZTe_OUTOFMEMORY);
        }
        if (threads == 1) {
            ResampleThread(nullptr, &j.threads[0]);
        } else {
            j.group = MTGroupCreate(MT_PRIORITY_NORMAL);
            for (int i = 0; i < threads; ++i)
                MTGroupAddThreads(j.group, ResampleThread, &j.threads[i], 1);
            MTGroupRun(j.group);
            MTGroupWait(j.group);
        }
        if (j.outOfMemory)
            CkptRecover(ZTe_OUTOFMEMORY);
        if (j.failure)
            CkptRecover(j.failure);
    });
}

void ImageResample_ST(void* dst, void* src, int mode, double, double, double, double)
{
    ResampleJob j{};
    CkptInnerVoid([&] {
        Prepare(j, dst, src, mode);
        j.tempA = static_cast<uint8_t*>(TempAcquire(static_cast<uint32_t>(ABytes(j))));
        j.tempB = static_cast<float*>(TempAcquire(static_cast<uint32_t>(j.wd) * 16));
        j.tempScratch = static_cast<uint8_t*>(TempAcquire(static_cast<uint32_t>(j.ws) * 16));
        j.rows = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(j.hs) * j.lineBytes));
        for (int y = 0; y < j.hs; ++y) {
            if (j.lines[y].users == 0)
                continue;
            const uint8_t* in = ReadSourceLine(j.reader, y, j.tempA, j.tempScratch);
            Horizontal(in, j.rows + static_cast<size_t>(y) * j.lineBytes, j.h, j.work);
        }
        for (int y = 0; y < j.hd; ++y) {
            Vertical(
                j.v->contrib[y], [&](int i) { return j.rows + static_cast<size_t>(i) * j.lineBytes; },
                j.tempA, j.tempB, j.wd, j.work);
            const ZTresult r = j.writeTable->SetLine(j.dstWrite, y, j.work, j.tempA);
            if (ZT_FAILED(r))
                CkptRecover(r);
        }
    });
}
