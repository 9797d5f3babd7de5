// image_mipmap.cpp -- MIP maps: the shared registry, level building and the
// samplers.
//
// Sections: texel readers; wrapping; samplers; building levels; creating and
// freeing; registry; the interface.
#include <atomic>
#include <math.h>
#include <new>
#include <stdint.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/curvecubic.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagepaint.h>
#include <sollum/list.h>
#include <sollum/mipmap.h>
#include <sollum/mt.h>
#include <sollum/resample.h>
#include <sollum/xcom.h>

#include "image_internal.h"
#include "image_util_internal.h"

namespace {

enum { kComputed = 0, kBuilt = 1, kBase = 2, kProvided = 3 };

struct MipTiles
{
    int side, shift, mask, across, down, bpp, rowBytes, tileBytes;
    uint8_t** tiles;
};

struct MipLevel;
// Reads an n by n block: n columns and n rows with their outside flags;
// writes n * n RGBA floats row by row; answers 1 when every texel was
// outside.
typedef int (*TexelReader)(MipLevel* level, int n, const int* cols, const int* rows, const int* colOut,
                           const int* rowOut, float* out);
typedef void (*Sampler)(MipLevel* level, double u, double v, float* out);

struct MipLevel
{
    MIPmap* owner;
    MipLevel* finer;
    TexelReader read;
    void* data; // the image, the level provider, or a MipTiles
    float scale;
    int width, height;
    std::atomic<int> kind;
    int index;
};

ListHeader s_registry;
void* s_registryLock;

} // namespace

struct MIPmap
{
    ListNode link;
    void* image;
    void* provider;
    void* buildLock;
    Sampler nearest, bilinear, cubic;
    MipLevel** levels;
    int levelCount;
    float halfBlur, minU, minV, minAll, blur, minSpot;
    int width, height, largest, isFloat, wrapU, wrapV, blank, filter, refs;
};

namespace {

// ---- texel readers --------------------------------------------------------

// The n x n texels at cols x rows into out (four floats each): a texel
// outside the image (Blank) reads as zero, every other one through
// fetch(x, y, texel). Answers 1 when Blank left every texel outside.
template <bool Blank, class Fetch>
int ReadTexels(int n, const int* cols, const int* rows, const int* colOut, const int* rowOut, float* out,
               Fetch&& fetch)
{
    int inside = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            float* p = out + (r * n + c) * 4;
            if (Blank && (colOut[c] || rowOut[r])) {
                p[0] = p[1] = p[2] = p[3] = 0.0f;
                continue;
            }
            ++inside;
            fetch(cols[c], rows[r], p);
        }
    return Blank && inside == 0;
}

template <bool Blank>
int ReadBase(MipLevel* level, int n, const int* cols, const int* rows, const int* colOut, const int* rowOut,
             float* out)
{
    return ReadTexels<Blank>(n, cols, rows, colOut, rowOut, out, [&](int x, int y, float* p) {
        p[0] = p[1] = p[2] = p[3] = 0.0f;
        ImageGetPixel(level->data, x, y, ZT_PIXFMT_FRGBA, p);
    });
}

template <bool Blank>
int ReadProvided(MipLevel* level, int n, const int* cols, const int* rows, const int* colOut,
                 const int* rowOut, float* out)
{
    ZtLevelPixel requests[16];
    int count = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            float* p = out + (r * n + c) * 4;
            p[0] = p[1] = p[2] = p[3] = 0.0f;
            if (Blank && (colOut[c] || rowOut[r]))
                continue;
            requests[count++] = {cols[c], rows[r], p};
        }
    if (count) {
        auto* provider = static_cast<IZtImageLevels*>(level->data);
        provider->table->ReadPixels(provider, level->index, requests, count);
    }
    return Blank && count == 0;
}

inline uint8_t* TilePixel(const MipTiles* t, int x, int y)
{
    return t->tiles[(y >> t->shift) * t->across + (x >> t->shift)] + (y & t->mask) * t->rowBytes
        + (x & t->mask) * t->bpp;
}

template <bool Blank, bool Float>
int ReadComputed(MipLevel* level, int n, const int* cols, const int* rows, const int* colOut,
                 const int* rowOut, float* out)
{
    const auto* t = static_cast<const MipTiles*>(level->data);
    return ReadTexels<Blank>(n, cols, rows, colOut, rowOut, out, [&](int x, int y, float* p) {
        const uint8_t* src = TilePixel(t, x, y);
        if (Float) {
            memcpy(p, src, 16);
        } else {
            for (int k = 0; k < 4; ++k)
                p[k] = static_cast<float>(src[k]) * (1.0f / 255.0f);
        }
    });
}

TexelReader ReaderFor(const MIPmap* m, int kind)
{
    bool blank = m->blank != 0;
    switch (kind) {
    case kBase:
        return blank ? ReadBase<true> : ReadBase<false>;
    case kProvided:
        return blank ? ReadProvided<true> : ReadProvided<false>;
    default:
        if (m->isFloat)
            return blank ? ReadComputed<true, true> : ReadComputed<false, true>;
        return blank ? ReadComputed<true, false> : ReadComputed<false, false>;
    }
}

// ---- wrapping --------------------------------------------------------------

// Whole index of a texel coordinate, kept in a range where the wrapping
// arithmetic cannot overflow.
inline int ToIndex(double x)
{
    if (!(x > -1e9))
        return -1000000000;
    if (x > 1e9)
        return 1000000000;
    return static_cast<int>(x);
}

inline int PositiveMod(int i, int n)
{
    return i >= 0 ? i % n : n - ((-(i + 1)) % n) - 1;
}

// Wraps i on a side of n texels; sets *outside for blank wrapping.
inline int Wrap(int i, int n, int mode, int* outside)
{
    *outside = 0;
    switch (mode) {
    case MIP_WRAP_BLANK:
        *outside = i < 0 || i >= n;
        return i;
    case MIP_WRAP_REPEAT:
        return PositiveMod(i, n);
    case MIP_WRAP_MIRROR: {
        int j = static_cast<int>(PositiveMod(i, 2 * n));
        return j < n ? j : 2 * n - j - 1;
    }
    default:
        return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
    }
}

// ---- samplers --------------------------------------------------------------

void SampleNearest(MipLevel* level, double u, double v, float* out)
{
    const MIPmap* m = level->owner;
    int co, ro;
    int col = Wrap(ToIndex(level->width * u), level->width, m->wrapU, &co);
    int row = Wrap(ToIndex(level->height * v), level->height, m->wrapV, &ro);
    level->read(level, 1, &col, &row, &co, &ro, out);
}

// Block of n taps starting at x0 along one axis.
inline void Taps(int x0, int n, int size, int mode, int* idx, int* out)
{
    for (int k = 0; k < n; ++k)
        idx[k] = Wrap(x0 + k, size, mode, &out[k]);
}

inline int Floor(float x)
{
    return ToIndex(floor(static_cast<double>(x)));
}

template <bool Alpha>
void SampleBilinear(MipLevel* level, double u, double v, float* out)
{
    const MIPmap* m = level->owner;
    float x = static_cast<float>(level->width * u - 0.5);
    float y = static_cast<float>(level->height * v - 0.5);
    int x0 = Floor(x), y0 = Floor(y);
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    int cols[2], rows[2], co[2], ro[2];
    Taps(x0, 2, level->width, m->wrapU, cols, co);
    Taps(y0, 2, level->height, m->wrapV, rows, ro);
    float t[16];
    int allOut = level->read(level, 2, cols, rows, co, ro, t);
    if (!Alpha) {
        for (int c = 0; c < 4; ++c) {
            float top = t[c] + (t[4 + c] - t[c]) * fx;
            float bottom = t[8 + c] + (t[12 + c] - t[8 + c]) * fx;
            out[c] = top + (bottom - top) * fy;
        }
        return;
    }
    if (allOut) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    auto step = [](const float* p, const float* q, float f, float* r) {
        float a = (1.0f - f) * p[3], b = f * q[3];
        float d = a + b + 0.00001f;
        float res[4];
        for (int c = 0; c < 4; ++c)
            res[c] = (a * p[c] + b * q[c]) / d;
        memcpy(r, res, sizeof res);
    };
    float top[4], bottom[4];
    step(t, t + 4, fx, top);
    step(t + 8, t + 12, fx, bottom);
    step(top, bottom, fy, out);
}

template <bool Alpha>
void SampleCubic(MipLevel* level, double u, double v, float* out)
{
    const MIPmap* m = level->owner;
    double x = level->width * u - 0.5, y = level->height * v - 0.5;
    double fx0 = floor(x), fy0 = floor(y);
    int x0 = ToIndex(fx0), y0 = ToIndex(fy0);
    double wx[4], wy[4];
    CubicCoefficients(x - fx0, wx);
    CubicCoefficients(y - fy0, wy);
    int cols[4], rows[4], co[4], ro[4];
    Taps(x0 - 1, 4, level->width, m->wrapU, cols, co);
    Taps(y0 - 1, 4, level->height, m->wrapV, rows, ro);
    float t[64];
    int allOut = level->read(level, 4, cols, rows, co, ro, t);
    if (Alpha) {
        if (allOut) {
            out[0] = out[1] = out[2] = out[3] = 0.0f;
            return;
        }
        for (int k = 0; k < 16; ++k)
            for (int c = 0; c < 3; ++c)
                t[k * 4 + c] *= t[k * 4 + 3];
    }
    float rowsum[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += static_cast<float>(wx[k]) * t[(r * 4 + k) * 4 + c];
            rowsum[r][c] = s;
        }
    for (int c = 0; c < 4; ++c) {
        float s = 0.0f;
        for (int r = 0; r < 4; ++r)
            s += static_cast<float>(wy[r]) * rowsum[r][c];
        out[c] = s;
    }
    if (Alpha) {
        for (int c = 0; c < 3; ++c)
            out[c] = out[3] != 0.0f ? out[c] / out[3] : 0.0f;
    }
}

// ---- building levels -------------------------------------------------------

void FreeTiles(MipTiles* t)
{
    if (!t)
        return;
    if (t->tiles) {
        for (int i = 0; i < t->across * t->down; ++i)
            if (t->tiles[i])
                FreeHeap(t->tiles[i], static_cast<size_t>(t->tileBytes));
        FreeHeap(t->tiles, sizeof(uint8_t*) * static_cast<size_t>(t->across * t->down));
    }
    FreeHeap(t, sizeof(MipTiles));
}

void FreeTilesArm(void* t)
{
    FreeTiles(static_cast<MipTiles*>(t));
}

MipTiles* MakeTiles(const MipLevel* level, int isFloat)
{
    auto* t = static_cast<MipTiles*>(StdAlloc(sizeof(MipTiles)));
    CkptArm1(0, FreeTilesArm, t);
    int side = isFloat ? 16 : 32;
    if (level->width < side)
        side = level->width;
    if (level->height < side)
        side = level->height;
    if (side & (side - 1))
        DBfail("iutils", __LINE__, "tile side is not a power of two", "");
    if (level->width % side || level->height % side)
        DBfail("iutils", __LINE__, "tile side does not divide the level", "");
    t->side = side;
    t->mask = side - 1;
    while ((1 << t->shift) < side)
        ++t->shift;
    t->across = level->width / side;
    t->down = level->height / side;
    t->bpp = isFloat ? 16 : 4;
    t->rowBytes = t->bpp * side;
    t->tileBytes = t->rowBytes * side;
    t->tiles = static_cast<uint8_t**>(StdAlloc(sizeof(uint8_t*) * static_cast<size_t>(t->across * t->down)));
    for (int i = 0; i < t->across * t->down; ++i) {
        t->tiles[i] = static_cast<uint8_t*>(AllocHeap(static_cast<size_t>(t->tileBytes)));
        if (!t->tiles[i])
            CkptRecover(ZTe_OUTOFMEMORY);
    }
    return t;
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void Reduce(const MipTiles* dst, const MipLevel* level, const MipTiles* src, const MipLevel* finer,
            int isFloat)
{
    bool thin = finer->width == 1 || finer->height == 1;
    for (int y = 0; y < level->height; ++y)
        for (int x = 0; x < level->width; ++x) {
            uint8_t* d = TilePixel(dst, x, y);
            if (thin) {
                int ax = finer->width == 1 ? 0 : 2 * x, ay = finer->height == 1 ? 0 : 2 * y;
                int bx = finer->width == 1 ? 0 : 2 * x + 1, by = finer->height == 1 ? 0 : 2 * y + 1;
                const uint8_t* a = TilePixel(src, ax, ay);
                const uint8_t* b = TilePixel(src, bx, by);
                if (isFloat) {
                    float fa[4], fb[4], r[4];
                    memcpy(fa, a, 16);
                    memcpy(fb, b, 16);
                    for (int c = 0; c < 4; ++c)
                        r[c] = (fa[c] + fb[c]) * 0.5f;
                    memcpy(d, r, 16);
                } else {
                    for (int c = 0; c < 4; ++c)
                        d[c] = static_cast<uint8_t>((a[c] + b[c]) >> 1);
                }
                continue;
            }
            const uint8_t* p[4] = {TilePixel(src, 2 * x, 2 * y), TilePixel(src, 2 * x + 1, 2 * y),
                                   TilePixel(src, 2 * x, 2 * y + 1), TilePixel(src, 2 * x + 1, 2 * y + 1)};
            if (isFloat) {
                float r[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    float f[4];
                    memcpy(f, p[k], 16);
                    for (int c = 0; c < 4; ++c)
                        r[c] += f[c];
                }
                for (int c = 0; c < 4; ++c)
                    r[c] *= 0.25f;
                memcpy(d, r, 16);
            } else {
                for (int c = 0; c < 4; ++c)
                    d[c] = static_cast<uint8_t>((p[0][c] + p[1][c] + p[2][c] + p[3][c]) >> 2);
            }
        }
}

void Resample(const MipTiles* dst, const MipLevel* level, const MIPmap* m)
{
    int format = m->isFloat ? ZT_PIXFMT_FRGBA : ZT_PIXFMT_RGBA;
    void* image = ImageCreate(format, level->width, level->height);
    CkptInnerVoid([&] {
        CkptArm1(1, ReleaseArm, image);
        ImageResample(image, m->image, RESAMPLE_GAUSSIAN, 0, 0, 1, 1);
        for (int y = 0; y < level->height; ++y) {
            const auto* line = static_cast<const uint8_t*>(ImageDataLine(image, y, format, nullptr));
            for (int tx = 0; tx < dst->across; ++tx)
                memcpy(TilePixel(dst, tx * dst->side, y), line + static_cast<size_t>(tx) * dst->rowBytes,
                       static_cast<size_t>(dst->rowBytes));
        }
    });
}

// Builds a computed level and the computed levels above it; the build lock
// is held.
void BuildLocked(MipLevel* level)
{
    if (level->data && level->kind.load(std::memory_order_relaxed) != kComputed)
        return;
    const MIPmap* m = level->owner;
    auto* tiles = static_cast<MipTiles*>(level->data);
    if (!tiles)
        tiles = MakeTiles(level, m->isFloat);
    MipLevel* finer = level->finer;
    int finerKind = finer->kind.load(std::memory_order_relaxed);
    if (finerKind == kComputed || finerKind == kBuilt) {
        BuildLocked(finer);
        Reduce(tiles, level, static_cast<const MipTiles*>(finer->data), finer, m->isFloat);
    } else {
        Resample(tiles, level, m);
    }
    level->data = tiles;
    level->kind.store(kBuilt, std::memory_order_release);
}

void SignalArm(void* lock)
{
    MTSemaphoreSignal(lock);
}

// Whether the level can be read: builds it when needed. A failed build
// raises into the caller's frame; without one it answers false.
bool EnsureBuilt(MipLevel* level)
{
    if (level->kind.load(std::memory_order_acquire) != kComputed)
        return true;
    void* lock = level->owner->buildLock;
    CkptInnerVoid([&] {
        MTSemaphoreWait(lock);
        CkptArm1(1, SignalArm, lock);
        BuildLocked(level);
    });
    return level->kind.load(std::memory_order_acquire) != kComputed;
}

// ---- creating and freeing ---------------------------------------------------

void FreeLevels(MIPmap* m)
{
    if (!m->levels)
        return;
    for (int i = 0; i < m->levelCount; ++i) {
        MipLevel* l = m->levels[i];
        if (!l)
            continue;
        int kind = l->kind.load(std::memory_order_relaxed);
        if (kind == kComputed || kind == kBuilt)
            FreeTiles(static_cast<MipTiles*>(l->data));
        l->~MipLevel();
        FreeHeap(l, sizeof(MipLevel));
    }
    FreeHeap(m->levels, sizeof(MipLevel*) * 40);
    m->levels = nullptr;
}

void FreeMap(MIPmap* m)
{
    FreeLevels(m);
    if (m->provider)
        XObjectRelease(m->provider);
    if (m->image)
        XObjectRelease(m->image);
    if (m->buildLock)
        MTDestroySemaphore(m->buildLock);
    FreeHeap(m, sizeof(MIPmap));
}

void FreeMapArm(void* m)
{
    FreeMap(static_cast<MIPmap*>(m));
}

void AddLevel(MIPmap* m, int kind, int width, int height, int index)
{
    if (m->levelCount >= 40)
        CkptRecover(ZTe_INVALIDARG);
    void* block = StdAlloc(sizeof(MipLevel));
    auto* l = new (block) MipLevel{};
    l->kind.store(kind, std::memory_order_relaxed);
    l->width = width;
    l->height = height;
    l->index = index;
    l->data = kind == kBase ? m->image : (kind == kProvided ? m->provider : nullptr);
    l->owner = m;
    l->read = ReaderFor(m, kind);
    // Ordered by the larger side, larger first; equal sides keep insertion
    // order.
    int side = width > height ? width : height;
    int at = m->levelCount;
    while (at > 0) {
        const MipLevel* p = m->levels[at - 1];
        if ((p->width > p->height ? p->width : p->height) >= side)
            break;
        m->levels[at] = m->levels[at - 1];
        --at;
    }
    m->levels[at] = l;
    ++m->levelCount;
}

inline bool SameObject(void* a, void* b)
{
    return XObjectPtr(a) == XObjectPtr(b);
}

// The image that edits of image change: the base of an editable instance.
void* RootImage(void* image)
{
    void* base = ImageInstRoot(image);
    return base ? base : image;
}

int LargestPowerBelow(int n)
{
    if (n <= 1)
        return 1;
    int p = 1;
    while (p * 2 < n && p < (1 << 29))
        p *= 2;
    return p;
}

} // namespace

// ---- registry --------------------------------------------------------------

void MipRegistryStart(void)
{
    NewList(&s_registry);
    s_registryLock = MTCreateSemaphore(1, 1);
    if (!s_registryLock)
        CkptRecover(ZTe_OUTOFMEMORY);
}

void MipRegistryStop(void)
{
    if (s_registryLock)
        MTDestroySemaphore(s_registryLock);
    s_registryLock = nullptr;
}

void MipImagesListener(void*, void*, uint32_t code, void* data)
{
    if (code != 2 || !data || !s_registryLock)
        return;
    void* image = RootImage(static_cast<ImagePortEvent*>(data)->image);
    if (!image)
        return;
    MTSemaphoreWait(s_registryLock);
    for (MIPmap* m : ListItems<MIPmap>(&s_registry)) {
        if (!SameObject(m->image, image))
            continue;
        MTSemaphoreWait(m->buildLock);
        for (int i = 0; i < m->levelCount; ++i)
            if (m->levels[i]->kind.load(std::memory_order_relaxed) == kBuilt)
                m->levels[i]->kind.store(kComputed, std::memory_order_release);
        MTSemaphoreSignal(m->buildLock);
    }
    MTSemaphoreSignal(s_registryLock);
}

// ---- the interface -----------------------------------------------------------

MIPmap* MIPmapCreate(void* image, int wrapU, int wrapV, int filter, float blur, float minimumSpot)
{
    if (!image)
        return nullptr;
    MTSemaphoreWait(s_registryLock);
    for (MIPmap* m : ListItems<MIPmap>(&s_registry)) {
        if (SameObject(m->image, image) && m->wrapU == wrapU && m->wrapV == wrapV && m->filter == filter
            && m->blur == blur && m->minSpot == minimumSpot) {
            ++m->refs;
            MTSemaphoreSignal(s_registryLock);
            return m;
        }
    }
    MTSemaphoreSignal(s_registryLock);

    return CkptInner<MIPmap*>(nullptr, [&] {
        auto* m = static_cast<MIPmap*>(StdAlloc(sizeof(MIPmap)));
        CkptArm1(0, FreeMapArm, m);
        m->image = XObjectAddRef(image);
        m->provider = g_mipLevelsGuid ? XObjectQuery(image, g_mipLevelsGuid) : nullptr;
        ImageGetSize(image, &m->width, &m->height);
        int format = ImageGetFormat(image);
        DBSprintf("mip", "MIP create %p: %p (%d %d) %x\n", static_cast<void*>(m), image, m->width, m->height,
                  static_cast<unsigned>(format));
        m->buildLock = MTCreateSemaphore(1, 1);
        if (!m->buildLock)
            CkptRecover(ZTe_OUTOFMEMORY);

        m->blur = blur;
        m->minSpot = minimumSpot;
        m->halfBlur = blur * 0.5f;
        float spot = minimumSpot > 1.0f ? minimumSpot : 1.0f;
        m->minU = spot / static_cast<float>(m->width);
        m->minV = spot / static_cast<float>(m->height);
        m->minAll = m->minU < m->minV ? m->minU : m->minV;
        m->largest = m->width > m->height ? m->width : m->height;
        m->isFloat = (format & ZT_PIXFMT_FLOAT) != 0;
        m->wrapU = wrapU;
        m->wrapV = wrapV;
        m->blank = wrapU == MIP_WRAP_BLANK || wrapV == MIP_WRAP_BLANK;
        m->filter = filter;

        bool alpha = (format & 7) == 4 || m->blank;
        m->nearest = SampleNearest;
        m->bilinear = alpha ? SampleBilinear<true> : SampleBilinear<false>;
        m->cubic = alpha ? SampleCubic<true> : SampleCubic<false>;

        m->levels = static_cast<MipLevel**>(StdAlloc(sizeof(MipLevel*) * 40));
        if (m->provider) {
            auto* p = static_cast<IZtImageLevels*>(m->provider);
            int count = p->table->Count(p);
            for (int i = 0; i < count; ++i) {
                int w = 0, h = 0;
                p->table->LevelSize(p, i, &w, &h);
                AddLevel(m, kProvided, w, h, i);
            }
        } else if (m->width > 1 || m->height > 1) {
            int w = LargestPowerBelow(m->width), h = LargestPowerBelow(m->height);
            for (;;) {
                AddLevel(m, kComputed, w, h, 0);
                if (w == 1 && h == 1)
                    break;
                if (w > 1)
                    w /= 2;
                if (h > 1)
                    h /= 2;
            }
        }
        if (m->levelCount == 0 || m->levels[0]->width != m->width || m->levels[0]->height != m->height)
            AddLevel(m, kBase, m->width, m->height, 0);
        for (int i = 0; i < m->levelCount; ++i) {
            MipLevel* l = m->levels[i];
            l->finer = i ? m->levels[i - 1] : nullptr;
            l->scale = static_cast<float>(m->largest)
                / static_cast<float>(l->width > l->height ? l->width : l->height);
        }

        MTSemaphoreWait(s_registryLock);
        m->refs = 1;
        AddTail(&s_registry, &m->link);
        MTSemaphoreSignal(s_registryLock);
        return m;
    });
}

void MIPmapSample(MIPmap* m, float u, float v, float footprint, float* out)
{
    float fp = footprint > m->minAll ? footprint : m->minAll;
    float s = fp * m->halfBlur * static_cast<float>(m->largest);
    if (s >= static_cast<float>(m->largest)) {
        MipLevel* last = m->levels[m->levelCount - 1];
        if (!EnsureBuilt(last))
            return;
        m->nearest(last, 0.0, 0.0, out);
        return;
    }
    if (s < 1.0f || m->levelCount == 1) {
        MipLevel* first = m->levels[0];
        if (!EnsureBuilt(first))
            return;
        Sampler sampler = m->filter == MIP_FILTER_CUBIC ? m->cubic
            : m->filter == MIP_FILTER_BILINEAR          ? m->bilinear
                                                        : m->nearest;
        sampler(first, u, v, out);
        return;
    }
    int i = 1;
    while (i < m->levelCount - 1 && !(m->levels[i]->scale > s))
        ++i;
    MipLevel* coarse = m->levels[i];
    if (!EnsureBuilt(coarse))
        return;
    float k[4], l[4];
    m->bilinear(coarse, u, v, k);
    m->bilinear(coarse->finer, u, v, l);
    float t = (coarse->scale - s) / (coarse->scale - coarse->finer->scale);
    float a = (1.0f - t) * k[3], b = t * l[3];
    float d = a + b + 0.00001f;
    for (int c = 0; c < 4; ++c)
        out[c] = (a * k[c] + b * l[c]) / d;
}

void MIPmapSample2(MIPmap* m, float u, float v, float du, float dv, float* out)
{
    if (!m)
        return;
    float fu = du > 1.0f ? 1.0f : du;
    if (m->minU > fu)
        fu = m->minU;
    float fv = dv > 1.0f ? 1.0f : dv;
    if (m->minV > fv)
        fv = m->minV;
    bool alongU = fu >= fv;
    float major = alongU ? fu : fv, minor = alongU ? fv : fu;
    double r = static_cast<double>(major) / static_cast<double>(minor);
    float widest = du > dv ? du : dv;
    if (m->minAll > widest || r <= 1.1) {
        MIPmapSample(m, u, v, widest, out);
        return;
    }
    double n = r < 2.0 ? (r - 1.1) * 1.1111111111111112 + 1.0 : (r < 9.0 ? r : 9.0);
    int k = (static_cast<int>(n) - 1) / 2;
    float q = static_cast<float>((n - 1.0 - 2.0 * k) * 0.5);
    float centre[4] = {0, 0, 0, 0};
    MIPmapSample(m, u, v, minor, centre);
    float sum[4];
    for (int c = 0; c < 3; ++c)
        sum[c] = centre[c] * centre[3];
    sum[3] = centre[3];
    for (int j = 0; j <= k; ++j) {
        float off = static_cast<float>(j + 1) * minor;
        for (int side = -1; side <= 1; side += 2) {
            float su = alongU ? static_cast<float>(u + side * off) : u;
            float sv = alongU ? v : static_cast<float>(v + side * off);
            float s[4] = {0, 0, 0, 0};
            MIPmapSample(m, su, sv, minor, s);
            if (j == k)
                s[3] *= q;
            for (int c = 0; c < 3; ++c)
                sum[c] += s[c] * s[3];
            sum[3] += s[3];
        }
    }
    if (sum[3] != 0.0f) {
        for (int c = 0; c < 3; ++c)
            out[c] = sum[c] / sum[3];
        out[3] = static_cast<float>(sum[3] / n);
    } else {
        memcpy(out, sum, sizeof sum);
    }
}

void MIPmapDestroy(MIPmap* m)
{
    if (!m)
        return;
    MTSemaphoreWait(s_registryLock);
    int left = --m->refs;
    if (left == 0)
        Remove(&m->link);
    MTSemaphoreSignal(s_registryLock);
    if (left != 0)
        return;
    DBSprintf("mip", "MIP destroy %p\n", static_cast<void*>(m));
    FreeMap(m);
}

int MIPmapLevelCount(const MIPmap* m)
{
    return m ? m->levelCount : 0;
}

int MIPmapLevelInfo(const MIPmap* m, int i, int* width, int* height, float* scale)
{
    if (!m || i < 0 || i >= m->levelCount)
        return 0;
    *width = m->levels[i]->width;
    *height = m->levels[i]->height;
    *scale = m->levels[i]->scale;
    return 1;
}
