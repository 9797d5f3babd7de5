// image_targa.cpp -- the Targa codec: header recognition, pixel decoding
// into any writable image, and writing any image as uncompressed true-colour.
#include <stdio.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/targa.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include "image_internal.h"

namespace {

constexpr int kHeaderSize = 18;

inline void Raise(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
}

// Reads exactly count bytes: a stream failure raises its code, an early end
// of the data ZTe_IO_SHORTREAD.
void ReadExact(ReadStream* in, void* buffer, int32_t count)
{
    const int32_t got = in->read(in, buffer, count);
    if (got < 0)
        CkptRecover(got);
    if (got != count)
        CkptRecover(in->error ? in->error : ZTe_IO_SHORTREAD);
}

// File pixels (blue, green, red[, alpha]) into RGBA.
void ToRGBA(const uint8_t* src, uint8_t* dst, int count, int bytes)
{
    for (int i = 0; i < count; ++i, src += bytes, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = bytes == 4 ? src[3] : 255;
    }
}

// One line of a run-length encoded file. bytes is the file's bytes per
// pixel, line receives RGBA (4) or grey (1) pixels.
void DecodeRunLine(ReadStream* in, uint8_t* line, uint8_t* raw, int width, int bytes, int grey)
{
    const int outBytes = grey ? 1 : 4;
    int done = 0;
    while (done < width) {
        uint8_t header = 0;
        ReadExact(in, &header, 1);
        const int count = (header & 0x7f) + 1;
        if (count > width - done)
            CkptRecover(ZTe_IO_ERROR); // the packet crosses the end of the line
        uint8_t* dst = line + static_cast<size_t>(done) * outBytes;
        if (header & 0x80) {
            uint8_t pixel[4];
            ReadExact(in, pixel, bytes);
            uint8_t value[4];
            if (grey)
                value[0] = pixel[0];
            else
                ToRGBA(pixel, value, 1, bytes);
            for (int i = 0; i < count; ++i)
                memcpy(dst + static_cast<size_t>(i) * outBytes, value, static_cast<size_t>(outBytes));
        } else {
            ReadExact(in, raw, count * bytes);
            if (grey)
                memcpy(dst, raw, static_cast<size_t>(count));
            else
                ToRGBA(raw, dst, count, bytes);
        }
        done += count;
    }
}

void CloseWrite(void* stream)
{
    StrmWriteDestroy(static_cast<WriteStream*>(stream));
}

void CloseRead(void* stream)
{
    StrmReadDestroy(static_cast<ReadStream*>(stream));
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

} // namespace

ZTresult TargaReadHeader(TargaState* state, ReadStream* in)
{
    state->in = in;
    state->format = state->width = state->height = state->colours = 0;
    state->imageType = 0;
    state->bottomUp = 0;
    uint8_t h[kHeaderSize];
    if (!in || in->read(in, h, kHeaderSize) != kHeaderSize)
        return ZTe_FAILED;
    const int idLength = h[0];
    if (h[1] != 0)
        return ZTe_FAILED; // colour-mapped
    const uint8_t type = h[2];
    if (type != 2 && type != 3 && type != 10 && type != 11)
        return ZTe_FAILED;
    const int width = h[12] | (h[13] << 8);
    const int height = h[14] | (h[15] << 8);
    if (width == 0 || height == 0)
        return ZTe_FAILED;
    int format = 1;
    if (type == 2 || type == 10) {
        if (h[16] == 24)
            format = 3;
        else if (h[16] == 32)
            format = 4;
        else
            return ZTe_FAILED;
    }
    const int origin = h[17] & 0xf0;
    if (origin != 0 && origin != 0x20)
        return ZTe_FAILED;
    if (idLength > 0 && in->skip(in, idLength) < 0)
        return ZTe_FAILED;
    // What the file can hold, before anyone makes an image of the size it
    // declares: an uncompressed body needs all its bytes, a run-length body
    // at least one byte per 128 pixels.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int64_t bytes = format == 1 ? 1 : format;
    const int64_t least = type == 10 || type == 11 ? (pixels + 127) / 128 : pixels * bytes;
    if (in->remaining < least)
        return ZTe_IO_SHORTREAD;
    state->format = format;
    state->width = width;
    state->height = height;
    state->imageType = type;
    state->bottomUp = origin == 0;
    return ZTe_OK;
}

ZTresult TargaReadPixels(TargaState* state, void* destination)
{
    return CkptBoundary([&] {
        ReadStream* in = state->in;
        if (!in || !destination || state->width < 1 || state->height < 1)
            return ZTe_INVALIDARG;
        const int grey = state->imageType == 3 || state->imageType == 11;
        const int runs = state->imageType == 10 || state->imageType == 11;
        const int bytes = grey ? 1 : (state->format == 4 ? 4 : 3);
        const size_t lineSize = static_cast<size_t>(state->width) * (grey ? 1 : 4);
        const size_t rawSize = static_cast<size_t>(state->width) * 4;
        auto* line = static_cast<uint8_t*>(StdAlloc(lineSize));
        CkptArm2PS(1, StdFreeArm, line, lineSize);
        auto* raw = static_cast<uint8_t*>(StdAlloc(rawSize));
        CkptArm2PS(1, StdFreeArm, raw, rawSize);
        auto* write = static_cast<IZtImageWrite*>(destination);
        const int lineFormat = grey ? ZT_PIXFMT_GREY : ZT_PIXFMT_RGBA;
        for (int y = 0; y < state->height; ++y) {
            if (runs) {
                DecodeRunLine(in, line, raw, state->width, bytes, grey);
            } else if (grey) {
                ReadExact(in, line, state->width);
            } else {
                ReadExact(in, raw, state->width * bytes);
                ToRGBA(raw, line, state->width, bytes);
            }
            const int target = state->bottomUp ? state->height - 1 - y : y;
            Raise(write->table->SetLine(destination, target, lineFormat, line));
        }
        return ZTe_OK;
    });
}

ZTresult TargaWriteImage(void* image, WriteStream* out, void* monitor)
{
    if (!image || !out)
        return ZTe_INVALIDARG; // a failed make handed on
    int width = 0, height = 0;
    ImageGetSize(image, &width, &height);
    if (width < 1 || height < 1 || width > TARGA_MAX_SIDE || height > TARGA_MAX_SIDE)
        return ZTe_INVALIDARG;
    const ZTresult r = CkptBoundary([&] {
        const int alpha = (ImageGetFormat(image) & 7) == 4;
        const int bytes = alpha ? 4 : 3;
        uint8_t header[kHeaderSize] = {0};
        header[2] = 2;
        header[12] = static_cast<uint8_t>(width & 0xff);
        header[13] = static_cast<uint8_t>(width >> 8);
        header[14] = static_cast<uint8_t>(height & 0xff);
        header[15] = static_cast<uint8_t>(height >> 8);
        header[16] = alpha ? 32 : 24;
        header[17] = 0x20;
        if (out->write(out, header, kHeaderSize) != 0)
            CkptRecover(ZTe_FAILED);
        auto* mon = static_cast<IZtMonitor*>(monitor);
        if (mon)
            mon->table->Initialize(mon, static_cast<uint32_t>(height));
        const size_t lineSize = static_cast<size_t>(width) * 4;
        auto* buffer = static_cast<uint8_t*>(StdAlloc(lineSize));
        CkptArm2PS(1, StdFreeArm, buffer, lineSize);
        auto* file = static_cast<uint8_t*>(StdAlloc(lineSize));
        CkptArm2PS(1, StdFreeArm, file, lineSize);
        const int format = alpha ? ZT_PIXFMT_RGBA : ZT_PIXFMT_RGB;
        for (int y = 0; y < height; ++y) {
            const auto* src = static_cast<const uint8_t*>(ImageDataLine(image, y, format, buffer));
            if (!src)
                CkptRecover(ZTe_FAILED);
            uint8_t* dst = file;
            for (int x = 0; x < width; ++x, src += bytes, dst += bytes) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                if (alpha)
                    dst[3] = src[3];
            }
            if (out->write(out, file, width * bytes) != 0)
                CkptRecover(ZTe_FAILED);
            if (mon)
                mon->table->Increment(mon, 1);
        }
        if (out->flush && out->flush(out) != 0)
            CkptRecover(ZTe_FAILED);
        return out->error ? ZTe_FAILED : ZTe_OK;
    });
    return ZT_FAILED(r) ? ZTe_FAILED : ZTe_OK;
}

ZTresult TargaSaveFile(void* image, const char* path, void* monitor)
{
    if (!image || !path || !*path)
        return ZTe_INVALIDARG;
    int width = 0, height = 0;
    ImageGetSize(image, &width, &height);
    if (width > TARGA_MAX_SIDE || height > TARGA_MAX_SIDE)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        // The target is replaced in one step only when the new file is
        // complete and on disk.
        WriteStream* out = FileStrmWriteSave(path, 0, nullptr);
        if (!out)
            return ZTe_FAILED;
        CkptArm1(0, CloseWrite, out);
        Raise(TargaWriteImage(image, out, monitor));
        // The commit raises nothing, so the armed close never meets the
        // stream it destroys.
        return FileStrmWriteCommit(out) == ZTe_OK ? ZTe_OK : ZTe_FAILED;
    });
}

void* TargaLoadFile(const char* path, ZTresult* result)
{
    void* image = nullptr;
    const ZTresult r = CkptBoundary([&] {
        ReadStream* in = FileStrmReadOpen(path, nullptr);
        if (!in)
            return ZTe_NOTFOUND;
        CkptArm1(1, CloseRead, in);
        TargaState state{};
        Raise(TargaReadHeader(&state, in));
        void* made = ImageCreate(state.format, state.width, state.height);
        CkptArm1(0, ReleaseArm, made);
        void* write = XObjectMorph(made, GUIDLookup(ZT_GUID_IMAGEWRITE));
        CkptArm1(1, ReleaseArm, write);
        Raise(TargaReadPixels(&state, write));
        image = made;
        return ZTe_OK;
    });
    if (result)
        *result = r;
    return ZT_FAILED(r) ? nullptr : image;
}
