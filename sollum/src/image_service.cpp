// image_service.cpp -- the image service interface of the "global" object.
#include <sollum/ckpt.h>
#include <sollum/image.h>
#include <sollum/resample.h>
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
        *out = colours ? ImageIndexCreate(colours, format, width, height) : ImageCreate(format, width, height);
        return ZTe_OK;
    });
}

// FILES HOOK: duplicating and loading come with the image files family.
ZTresult ServiceDuplicate(void*, void*, int, void**)
{
    return ZTe_NOTIMPL;
}

ZTresult ServiceLoad(void*, const char*, void**)
{
    return ZTe_NOTIMPL;
}

ZTresult ServiceResample(void*, void* dst, void* src, int mode, double x0, double y0, double x1, double y1) noexcept
{
    return CkptBoundary([&] {
        ImageResample(dst, src, mode, x0, y0, x1, y1);
        return ZTe_OK;
    });
}

// UTILITIES HOOK: compositing and lines come with the image utilities.
ZTresult ServiceComposite(void*, void*, void*, const float*)
{
    return ZTe_NOTIMPL;
}

ZTresult ServiceDrawLine(void*, void*, const float*, const float*)
{
    return ZTe_NOTIMPL;
}

// BLACK-BODY HOOK: colour temperatures come with the sky and sun light.
ZTresult ServiceBlackbody(void*, float, float*)
{
    return ZTe_NOTIMPL;
}

ZTresult ServiceTemperature(void*, const float*, float*)
{
    return ZTe_NOTIMPL;
}

IZtImageServiceTable s_serviceTable = {nullptr,          nullptr,          nullptr,        NotImplemented,
                                       ServiceCreate,    ServiceDuplicate, ServiceLoad,    NotImplemented,
                                       ServiceResample,  ServiceComposite, ServiceDrawLine, ServiceBlackbody,
                                       ServiceTemperature};

} // namespace

void ImageServiceDefine(void)
{
    XCOMAddInterface("global", g_imageGuids.service, &s_serviceTable);
}
