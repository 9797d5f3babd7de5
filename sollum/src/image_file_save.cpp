// image_file_save.cpp -- saving images through the savers named by their format,
// the format table, and the saves of incremental and layered images.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/image.h>
#include <sollum/imageattr.h>
#include <sollum/imagefile.h>
#include <sollum/layered.h>
#include <sollum/saver.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

} // namespace

ZTresult ImageSave2(void* image, const char* format, const char* path, void* monitor)
{
    if (!image || !format || !path)
        return ZTe_INVALIDARG;
    ImageAddAttribute(image, ".FileFormat", "string", format);
    ZTresult code = ZTe_FAILED;
    const ZTresult started = CkptGuard(ZTe_FAILED, [&] {
        SaverSave(path, format, image, monitor, &code);
        return ZTe_OK;
    });
    return ZT_FAILED(started) ? ZTe_FAILED : code;
}

int ImageSave(void* image, const char* format, const char* path, void* monitor)
{
    return ZT_FAILED(ImageSave2(image, format, path, monitor)) ? 0 : 1;
}

// ---- the format table ------------------------------------------------------------

int ImageNumFormats(void)
{
    return SaverNumFormats("image");
}

const char* ImageFormatUserName(int index)
{
    if (index < 0 || index >= ImageNumFormats())
        return "(none)";
    const char* name = SaverFormatUserName("image", index);
    return name ? name : "(none)";
}

const char* ImageFormatName(int index)
{
    if (index < 0 || index >= ImageNumFormats())
        return nullptr;
    return SaverFormatName("image", index);
}

int ImageFormatIndex(const char* format)
{
    return format ? SaverFormatIndex("image", format) : -1;
}

// ---- incremental and layered saves -----------------------------------------------------

int ImageSaveIncremental(PixelFormat format, int width, int height, ImageLineFn line, ImageSetupFn setup,
                         void* data, const char* saverName, const char* path, void* monitor, void* message)
{
    if (!saverName || !path)
        return 0;
    return CkptGuard(0, [&] {
        void* image = ImageCreateIncremental(format, width, height, line, data, nullptr);
        CkptArm1(1, ReleaseArm, image);
        if (setup)
            setup(data, image);
        ImageAddAttribute(image, ".FileFormat", "string", saverName);
        if (!SaverVerify(saverName, image, message))
            return 0;
        ZTresult code = ZTe_FAILED;
        if (SaverSave(path, saverName, image, monitor, &code))
            return 1;
        ImageMessageSetCode(message, code);
        return 0;
    });
}

int LayeredImageSave(void* layered, const char* saverName, const char* path, void* monitor, void* message)
{
    if (!layered || !path)
        return 0;
    CkptGuard(0, [&] {
        if (SaverNumFormats("layeredimage") == 0)
            return 0;
        const char* saver = saverName ? saverName : SaverFormatName("layeredimage", 0);
        if (!saver)
            return 0;
        if (message && !SaverVerify(saver, layered, message))
            return 0;
        ZTresult code = ZTe_FAILED;
        if (!SaverSave(path, saver, layered, monitor, &code)) {
            DBLprintf(1, "Saving the layered image %s through %s failed (%08x)\n", path, saver,
                      static_cast<unsigned>(code));
            ImageMessageSetCode(message, code);
        }
        return 0;
    });
    return 0;
}
