// image_util_convolve.cpp -- separable convolution of images: a vertical and a
// horizontal pass over horizontal bands of the image, one band per
// processor. Rows are reached through each image's line table (rows are
// contiguous only within one line block). At the borders, and across rows
// or columns shorter than the kernel, the taps that fall outside are
// dropped and the rest renormalised.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagefile.h>
#include <sollum/imageutil.h>
#include <sollum/mt.h>
#include <sollum/worker.h>
#include <sollum/xcom.h>

#include "image_internal.h"

namespace {

// Columns the vertical pass works through at a time, so that the rows it
// reads stay in the cache.
constexpr int kColumnBlock = 150;

struct Convolution
{
    const float* vertical;
    int vLength;
    const float* horizontal;
    int hLength;
    uint8_t* const* src; // line tables
    uint8_t* const* dst;
    int width, height;
    int channels; // of both images
    int count;    // filtered channels
    int first;    // first filtered channel
    int bandHeight, bands;
};

inline const float* Row(uint8_t* const* lines, int y)
{
    return reinterpret_cast<const float*>(lines[y]);
}

void FreeArm(void* block, size_t bytes)
{
    FreeHeap(block, bytes);
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

// 1 / the sum of kernel[lo .. hi], 1 when that sum is 0.
float Renormal(const float* kernel, int lo, int hi)
{
    float sum = 0.0f;
    for (int k = lo; k <= hi; ++k)
        sum += kernel[k];
    return sum != 0.0f ? 1.0f / sum : 1.0f;
}

void Band(void* context, int band)
{
    const Convolution& j = *static_cast<const Convolution*>(context);
    const int r0 = band * j.bandHeight;
    const int r1 = band == j.bands - 1 ? j.height : r0 + j.bandHeight;
    const int fc = j.count;
    const size_t rowFloats = static_cast<size_t>(j.width) * static_cast<size_t>(fc);
    const size_t bytes = static_cast<size_t>(r1 > r0 ? r1 - r0 : 0) * rowFloats * sizeof(float);
    float* buffer = nullptr;
    if (fc == 1 || fc == 3 || fc == 4)
        buffer = static_cast<float*>(AllocHeap(bytes ? bytes : sizeof(float)));
    if (!buffer) {
        DBLprintf(1, "allocation failed (size ]\n");
        CkptRecover(ZTe_OUTOFMEMORY);
    }
    CkptArm2PS(1, FreeArm, buffer, bytes ? bytes : sizeof(float));
    if (r1 <= r0)
        return;
    const int C = j.channels, c0 = fc == 1 ? j.first : 0;

    // Vertical pass into the band buffer.
    const int hy = (j.vLength - 1) / 2;
    for (int xb = 0; xb < j.width; xb += kColumnBlock) {
        const int xe = xb + kColumnBlock < j.width ? xb + kColumnBlock : j.width;
        for (int l = r0; l < r1; ++l) {
            const int t0 = -(l < hy ? l : hy);
            const int t1 = hy < j.height - 1 - l ? hy : j.height - 1 - l;
            const float scale = (t0 > -hy || t1 < hy) ? Renormal(j.vertical, hy + t0, hy + t1) : 1.0f;
            float* out = buffer + static_cast<size_t>(l - r0) * rowFloats;
            for (int x = xb; x < xe; ++x)
                for (int c = 0; c < fc; ++c) {
                    float sum = 0.0f;
                    for (int t = t0; t <= t1; ++t)
                        sum += j.vertical[hy + t] * Row(j.src, l + t)[static_cast<size_t>(x) * C + c0 + c];
                    out[static_cast<size_t>(x) * fc + c] = scale * sum;
                }
        }
    }

    // Edge factors of the horizontal pass: columns whose taps are cut.
    const int hx = (j.hLength - 1) / 2, last = j.hLength - 1 - hx;
    const size_t factorBytes = static_cast<size_t>(j.width) * sizeof(float);
    auto* factor = static_cast<float*>(StdAlloc(factorBytes));
    CkptArm2PS(1, StdFreeArm, factor, factorBytes);
    for (int x = 0; x < j.width; ++x) {
        const int lo = -x > -hx ? -x : -hx, hi = j.width - 1 - x < last ? j.width - 1 - x : last;
        factor[x] = (lo > -hx || hi < last) ? Renormal(j.horizontal, hx + lo, hx + hi) : 1.0f;
    }

    // Horizontal pass into the destination rows.
    for (int l = r0; l < r1; ++l) {
        const float* row = buffer + static_cast<size_t>(l - r0) * rowFloats;
        const float* s = Row(j.src, l);
        auto* d = reinterpret_cast<float*>(j.dst[l]);
        for (int x = 0; x < j.width; ++x) {
            const int lo = -x > -hx ? -x : -hx, hi = j.width - 1 - x < last ? j.width - 1 - x : last;
            float* p = d + static_cast<size_t>(x) * C;
            if (s != d)
                memcpy(p, s + static_cast<size_t>(x) * C, static_cast<size_t>(C) * sizeof(float));
            for (int c = 0; c < fc; ++c) {
                float sum = 0.0f;
                for (int t = lo; t <= hi; ++t)
                    sum += j.horizontal[hx + t] * row[static_cast<size_t>(x + t) * fc + c];
                p[c0 + c] = factor[x] * sum;
            }
        }
    }
}

// A copy of kernel divided by the sum of its weights (kept as given when
// the sum is 0); the copy is freed when the caller's frame ends.
const float* Normalised(const float* kernel, int length)
{
    const size_t bytes = static_cast<size_t>(length) * sizeof(float);
    auto* copy = static_cast<float*>(StdAlloc(bytes));
    CkptArm2PS(1, StdFreeArm, copy, bytes);
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += kernel[i];
    for (int i = 0; i < length; ++i)
        copy[i] = sum != 0.0 ? static_cast<float>(kernel[i] / sum) : kernel[i];
    return copy;
}

void DestroyArm(void* worker)
{
    RWorkerDestroy(static_cast<RWorker*>(worker));
}

// Runs the bands from src's rows into dst's (two direct float images of one
// format and size).
void Convolve(Convolution& j, DirectImage* src, DirectImage* dst)
{
    j.src = src->table.lines;
    j.dst = dst->table.lines;
    j.width = src->table.width;
    j.height = src->table.height;
    j.channels = src->format & 7;
    const int n = MTSysNumProcessors() > 1 ? MTSysNumProcessors() : 1;
    j.bands = n;
    j.bandHeight = dst->table.height / n;
    RWorker* pool = nullptr;
    if (n > 1) {
        pool = ImageJobPoolCreate();
        CkptArm1(1, DestroyArm, pool);
    }
    ImageRunJobs(pool, n, n, Band, &j);
}

} // namespace

void IUtilConvolution2Pass(void* src, void* dst, int hLength, int vLength, int count, int first,
                           const float* horizontal, const float* vertical, int normalise)
{
    CkptInnerVoid([&] {
        if (!src || !dst || !horizontal || !vertical || hLength < 1 || vLength < 1)
            CkptRecover(ZTe_INVALIDARG);
        int w, h, dw, dh;
        ImageGetSize(src, &w, &h);
        ImageGetSize(dst, &dw, &dh);
        if (w != dw || h != dh)
            CkptRecover(ZTe_INVALIDARG);
        const int format = ImageGetFormat(src);
        const int channels = format & 7;
        Convolution j{};
        j.count = count < channels ? count : channels;
        j.first = first < channels - 1 ? (first > 0 ? first : 0) : channels - 1;
        j.vertical = normalise ? Normalised(vertical, vLength) : vertical;
        j.vLength = vLength;
        j.horizontal = normalise ? Normalised(horizontal, hLength) : horizontal;
        j.hLength = hLength;

        const int working = channels == 1 ? ZT_PIXFMT_FGREY
            : channels == 3               ? ZT_PIXFMT_FRGB
                                          : ZT_PIXFMT_FRGBA;
        if ((format & ZT_PIXFMT_FLOAT) && !(format & ZT_PIXFMT_INDEXED)) {
            DirectImage* to = ImageDirectRecord(dst);
            if (!to || to->format != format)
                CkptRecover(ZTe_INVALIDARG);
            DirectImage* from = ImageDirectRecord(src);
            // Rows are read across bands while others are written: filtering
            // an image into itself (or into an instance of it) reads a copy.
            if (!from || from->table.lines[0] == to->table.lines[0]) {
                void* copy = ImageDuplicate(src, format);
                CkptArm1(1, ReleaseArm, copy);
                from = ImageRawPointer(copy);
            }
            Convolve(j, from, to);
            return;
        }

        // 8-bit: filtered in float, written back clamped and rounded.
        void* copy = ImageDuplicate(src, working);
        CkptArm1(1, ReleaseArm, copy);
        void* work = ImageCreate(working, w, h);
        CkptArm1(1, ReleaseArm, work);
        Convolve(j, ImageRawPointer(copy), ImageRawPointer(work));
        void* write = ImageToWritable(dst);
        CkptArm1(1, ReleaseArm, write);
        const int out = channels == 1 ? ZT_PIXFMT_GREY : channels == 3 ? ZT_PIXFMT_RGB : ZT_PIXFMT_RGBA;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t p[4];
                ImageGetPixel(work, x, y, ZT_PIXFMT_RGBA, p);
                ImageSetPixel(write, x, y, out, p);
            }
    });
}

void* IUtilConvolution(void* image)
{
    return ImageDuplicate(image, ImageGetFormat(image));
}

void IUtilBlend(void) {}
