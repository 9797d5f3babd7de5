// image_util.cpp -- the image utilities module: start and stop, compositing,
// anti-aliased lines and reading an image at a fractional position.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/imageutil.h>
#include <sollum/intrange.h>
#include <sollum/mathvec.h>
#include <sollum/module.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "image_internal.h"
#include "image_util_internal.h"

const ZtGUID* g_mipLevelsGuid = nullptr;

namespace {

ZtModuleCount s_module;
// Its address keys the module's listener on the "images" port.
int s_listenerKey;

void* CreateRange(void*)
{
    return IntRngCreateObject();
}

void DetachListener()
{
    GlobalPortDetach("images", &s_listenerKey);
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

} // namespace

int IUtilStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
        ZtModuleRequire(HostStartup, HostShutdown);
        if (!IntRngDefineType())
            CkptRecover(CkptLatchCode());
        HostAddBuiltIn("value", "intrange", CreateRange, nullptr);
        MipRegistryStart();
        CkptArm0(0, MipRegistryStop);
        if (!GlobalPortAttach("images", &s_listenerKey, MipImagesListener))
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm0(0, DetachListener);
        g_mipLevelsGuid = GUIDLookup(ZT_GUID_IMAGELEVELS);
        if (!g_mipLevelsGuid)
            g_mipLevelsGuid = GUIDSetAlias(nullptr, ZT_GUID_IMAGELEVELS);
        if (!g_mipLevelsGuid || !GUIDLookup(ZT_GUID_INTRANGE))
            CkptRecover(ZTe_STARTUP);
    });
}

void IUtilShutdown(void)
{
    ZtModuleStop(s_module, [] {
        DetachListener();
        MipRegistryStop();
        HostShutdown();
        ExoTypeShutdown();
    });
}

int ImageComposite(void* dst, void* src, const float* at)
{
    int ox = static_cast<int>(at[0]);
    int oy = static_cast<int>(at[1]);
    int ws, hs, wd, hd;
    ImageGetSize(src, &ws, &hs);
    ImageGetSize(dst, &wd, &hd);
    if (ox >= wd || oy >= hd || ox + ws < 0 || oy + hs < 0)
        return 0;
    void* write = ImageToWritable(dst);
    CkptInnerVoid([&] {
        CkptArm1(1, ReleaseArm, write);
        int x0 = ox > 0 ? ox : 0, y0 = oy > 0 ? oy : 0;
        int x1 = ox + ws < wd ? ox + ws : wd, y1 = oy + hs < hd ? oy + hs : hd;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t s[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0};
                ImageGetPixel(src, x - ox, y - oy, ZT_PIXFMT_RGBA, s);
                ImageGetPixel(dst, x, y, ZT_PIXFMT_RGBA, d);
                int t = 255 - ((255 - s[3]) * (255 - d[3])) / 255;
                if (t != 0)
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<uint8_t>((s[c] * s[3]) / t
                                                    + ((d[3] * d[c] * (255 - s[3])) / t) / 255);
                d[3] = static_cast<uint8_t>(t);
                ImageSetPixel(write, x, y, ZT_PIXFMT_RGBA, d);
            }
    });
    return 0;
}

namespace {

// The line's pixel access, skipping pixels outside the image.
struct LinePainter
{
    void* image;
    void* write;
    int width, height;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void Black(int x, int y) const
    {
        static const uint8_t black[4] = {0, 0, 0, 255};
        if (Inside(x, y))
            ImageSetPixel(write, x, y, ZT_PIXFMT_RGBA, black);
    }
    void Scale(int x, int y, unsigned w) const
    {
        if (!Inside(x, y))
            return;
        uint8_t p[4] = {0, 0, 0, 0};
        ImageGetPixel(image, x, y, ZT_PIXFMT_RGBA, p);
        float f = static_cast<float>(w) / 255.0f;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(static_cast<float>(p[c]) * f);
        ImageSetPixel(write, x, y, ZT_PIXFMT_RGBA, p);
    }
};

} // namespace

int ImageDrawLine(void* image, const float* from, const float* to)
{
    // Endpoints far outside the image are brought within a range where the
    // int arithmetic below cannot overflow; the pixels they reach are
    // skipped anyway.
    auto coord = [](float c) {
        if (!(c > -1e8f))
            return -100000000;
        if (c > 1e8f)
            return 100000000;
        return static_cast<int>(c);
    };
    int x0 = coord(from[0]), y0 = coord(from[1]);
    int x1 = coord(to[0]), y1 = coord(to[1]);
    if (y1 < y0) {
        int t = x0;
        x0 = x1;
        x1 = t;
        t = y0;
        y0 = y1;
        y1 = t;
    }
    LinePainter p{image, ImageToWritable(image), 0, 0};
    ImageGetSize(image, &p.width, &p.height);
    CkptInnerVoid([&] {
        CkptArm1(1, ReleaseArm, p.write);
        p.Black(x0, y0);
        int dx = x1 - x0, dy = y1 - y0;
        int step = dx < 0 ? -1 : 1;
        int adx = abs(dx);
        if (dy == 0) {
            for (int k = 1; k <= adx; ++k)
                p.Black(x0 + k * step, y0);
        } else if (adx == 0) {
            for (int k = 1; k <= dy; ++k)
                p.Black(x0, y0 + k);
        } else if (adx == dy) {
            for (int k = 1; k <= dy; ++k)
                p.Black(x0 + k * step, y0 + k);
        } else {
            uint16_t acc = 0;
            int x = x0, y = y0;
            if (adx < dy) {
                uint16_t inc =
                    static_cast<uint16_t>((static_cast<uint64_t>(adx) << 16) / static_cast<uint64_t>(dy));
                for (int k = 0; k < dy - 1; ++k) {
                    uint16_t before = acc;
                    acc = static_cast<uint16_t>(acc + inc);
                    if (acc < before)
                        x += step;
                    ++y;
                    unsigned w = acc >> 8;
                    p.Scale(x, y, w);
                    p.Scale(x + step, y, 255 - w);
                }
            } else {
                uint16_t inc =
                    static_cast<uint16_t>((static_cast<uint64_t>(dy) << 16) / static_cast<uint64_t>(adx));
                for (int k = 0; k < adx - 1; ++k) {
                    uint16_t before = acc;
                    acc = static_cast<uint16_t>(acc + inc);
                    if (acc < before)
                        ++y;
                    x += step;
                    unsigned w = acc >> 8;
                    p.Scale(x, y, w);
                    p.Scale(x, y + 1, 255 - w);
                }
            }
        }
        p.Black(x1, y1);
    });
    return 0;
}

void ImageGetPixelBlend(void* image, float u, float v, int width, int height, float* out)
{
    float x = static_cast<float>(width) * u;
    float y = static_cast<float>(height) * v;
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > static_cast<float>(width - 1))
        x = static_cast<float>(width - 1);
    if (!(y >= 0.0f))
        y = 0.0f;
    if (y > static_cast<float>(height - 1))
        y = static_cast<float>(height - 1);
    int ix = Fnint(floorf(x)), iy = Fnint(floorf(y));
    if (ix >= width - 1 || iy >= height - 1) {
        ImageGetPixel(image, ix, iy, ZT_PIXFMT_FRGBA, out);
        return;
    }
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const int px[4] = {ix, ix + 1, ix + 1, ix};
    const int py[4] = {iy, iy, iy + 1, iy + 1};
    const float wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), fx * fy, (1 - fx) * fy};
    float sum[4] = {0, 0, 0, 0}, total = 0.0f;
    for (int k = 0; k < 4; ++k) {
        float p[4] = {0, 0, 0, 0};
        ImageGetPixel(image, px[k], py[k], ZT_PIXFMT_FRGBA, p);
        for (int c = 0; c < 4; ++c)
            sum[c] += wt[k] * p[c];
        total += wt[k];
    }
    for (int c = 0; c < 4; ++c)
        out[c] = total > 0.0f ? sum[c] / total : sum[c];
}

void ImageEditEnd(void* image)
{
    CkptInnerVoid([&] { ImagePostEvent(image, 2, 0, 0, 0, 0); });
}

void ImageUpdate(void* image)
{
    if (!image)
        return;
    CkptInnerVoid([&] {
        int w, h;
        ImageGetSize(image, &w, &h);
        ImagePostEvent(image, 1, 0, 0, w - 1, h - 1);
    });
}
