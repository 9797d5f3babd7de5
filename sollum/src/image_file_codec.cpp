// image_file_codec.cpp -- compressed blocks of small images through the codec
// server "PNG" of the class "imageBlockCodec", when one is installed.
#include <mutex>

#include <sollum/ckpt.h>
#include <sollum/host.h>
#include <sollum/imagefile.h>

#include "image_file_internal.h"

namespace {

std::mutex s_lock;
void* s_codec; // the instance the library keeps, or null

// The codec, created on first use; null when no server is installed.
IZtImageBlockCodec* Codec()
{
    std::lock_guard<std::mutex> hold(s_lock);
    if (!s_codec) {
        ServerRecord* server = HostLookupServer("imageBlockCodec", "PNG", 0);
        if (!server)
            return nullptr;
        s_codec = CkptGuard<void*>(nullptr, [&] { return ServerAllocate(server); });
    }
    return static_cast<IZtImageBlockCodec*>(s_codec);
}

inline void Raise(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
}

} // namespace

void* ImageCodecCompress(void* image, size_t* size)
{
    IZtImageBlockCodec* codec = Codec();
    if (!codec || !image)
        return nullptr;
    return CkptGuard<void*>(nullptr, [&] {
        void* block = nullptr;
        size_t bytes = 0;
        Raise(codec->table->Compress(codec, image, &block, &bytes));
        if (size)
            *size = bytes;
        return block;
    });
}

ZTresult ImageCodecFree(void* block, size_t size)
{
    IZtImageBlockCodec* codec = Codec();
    if (!codec)
        return ZTe_OK;
    return codec->table->Free(codec, block, size);
}

void* ImageCodecDecompress(const void* block, size_t size)
{
    IZtImageBlockCodec* codec = Codec();
    if (!codec || !block)
        return nullptr;
    return CkptGuard<void*>(nullptr, [&] {
        void* image = nullptr;
        Raise(codec->table->Decompress(codec, block, size, &image));
        return image;
    });
}

void ImageCodecRelease(void)
{
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_codec)
        ServerDelete(s_codec);
    s_codec = nullptr;
}
