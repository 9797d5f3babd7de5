// image_service.cpp -- the image service interface of the "global" object.
#include <math.h>

#include <sollum/ckpt.h>
#include <sollum/image.h>
#include <sollum/imagefile.h>
#include <sollum/imageutil.h>
#include <sollum/resample.h>
#include <sollum/sky.h>
#include <sollum/xcom.h>

#include "image_internal.h"

namespace {

ZTresult NotImplemented(void*)
{
    return ZTe_NOTIMPL;
}

ZTresult ServiceCreate(void*, int width, int height, int format, int colours, void** out) noexcept
{
    return CkptBoundary([&] {
        *out =
            colours ? ImageIndexCreate(colours, format, width, height) : ImageCreate(format, width, height);
        return ZTe_OK;
    });
}

ZTresult ServiceDuplicate(void*, void* image, int format, void** out) noexcept
{
    return CkptBoundary([&] {
        *out = ImageDuplicate(image, format);
        return ZTe_OK;
    });
}

ZTresult ServiceLoad(void*, const char* fileName, void** out) noexcept
{
    return CkptBoundary([&] {
        *out = ImageLoad(fileName, nullptr);
        return *out ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult ServiceResample(void*, void* dst, void* src, int mode, double x0, double y0, double x1,
                         double y1) noexcept
{
    return CkptBoundary([&] {
        ImageResample(dst, src, mode, x0, y0, x1, y1);
        return ZTe_OK;
    });
}

ZTresult ServiceComposite(void*, void* dst, void* src, const float* at) noexcept
{
    return CkptBoundary([&] {
        ImageComposite(dst, src, at);
        return ZTe_OK;
    });
}

ZTresult ServiceDrawLine(void*, void* image, const float* from, const float* to) noexcept
{
    return CkptBoundary([&] {
        ImageDrawLine(image, from, to);
        return ZTe_OK;
    });
}

ZTresult ServiceBlackbody(void*, float kelvin, float* colour) noexcept
{
    return CkptBoundary([&] {
        double c[3];
        BlackbodyColor(kelvin, c, 1.0);
        for (int i = 0; i < 3; ++i)
            colour[i] = static_cast<float>(c[i]);
        return ZTe_OK;
    });
}

// Squared distance from p to the segment a-b in RGB.
double SegmentDistance(const double* p, const double* a, const double* b)
{
    double ab[3], ap[3], len = 0.0, dot = 0.0;
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[i] - a[i];
        ap[i] = p[i] - a[i];
        len += ab[i] * ab[i];
        dot += ab[i] * ap[i];
    }
    double t = len > 0.0 ? dot / len : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    double d = 0.0;
    for (int i = 0; i < 3; ++i) {
        double e = ap[i] - t * ab[i];
        d += e * e;
    }
    return d;
}

ZTresult ServiceTemperature(void*, const float* colour, float* kelvin) noexcept
{
    return CkptBoundary([&] {
        double p[3] = {colour[0], colour[1], colour[2]};
        double lo = 32.0, hi = 40000.0, cl[3], ch[3], cm[3];
        BlackbodyColor(lo, cl, 1.0);
        BlackbodyColor(hi, ch, 1.0);
        double mid = (lo + hi) * 0.5, previous = -1.0;
        for (int guard = 0; guard < 200 && !(previous >= 0.0 && fabs(mid - previous) <= 0.001); ++guard) {
            BlackbodyColor(mid, cm, 1.0);
            if (SegmentDistance(p, cl, cm) <= SegmentDistance(p, cm, ch)) {
                hi = mid;
                for (int i = 0; i < 3; ++i)
                    ch[i] = cm[i];
            } else {
                lo = mid;
                for (int i = 0; i < 3; ++i)
                    cl[i] = cm[i];
            }
            previous = mid;
            mid = (lo + hi) * 0.5;
        }
        *kelvin = static_cast<float>(mid);
        return ZTe_OK;
    });
}

IZtImageServiceTable s_serviceTable = {nullptr,           nullptr,          nullptr,         NotImplemented,
                                       ServiceCreate,     ServiceDuplicate, ServiceLoad,     NotImplemented,
                                       ServiceResample,   ServiceComposite, ServiceDrawLine, ServiceBlackbody,
                                       ServiceTemperature};

} // namespace

void ImageServiceDefine(void)
{
    XCOMAddInterface("global", g_imageGuids.service, &s_serviceTable);
}
