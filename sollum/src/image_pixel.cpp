// image_pixel.cpp -- pixel conversion: one pixel read or written in another
// format, and whole lines translated between formats.
#include <math.h>
#include <string.h>

#include <type_traits>

#include <sollum/pixel.h>

#include "image_internal.h"

namespace {

// The float nearest 1/255, and the byte-to-float step in single precision.
constexpr float kByteToFloat = 1.0f / 255.0f;

inline float ToFloat(uint8_t b)
{
    return static_cast<float>(b) * kByteToFloat;
}

inline uint8_t ToByte(float f)
{
    double v = f;
    if (v < 0.0)
        v = 0.0;
    else if (v > 1.0)
        v = 1.0;
    return static_cast<uint8_t>(lrint(v * 255.0) & 0xff);
}

inline uint8_t GreyByte(const uint8_t* c)
{
    return static_cast<uint8_t>((77 * c[0] + 150 * c[1] + 29 * c[2]) >> 8);
}

inline double GreyDouble(const float* c)
{
    return (77.0 * c[0] + 150.0 * c[1] + 29.0 * c[2]) * (1.0 / 256.0);
}

constexpr int Pair(int a, int b)
{
    return (a << 4) | b;
}

// A pixel of one of the six pixel formats copies unchanged into its own format.
bool Unchanged(int from, int to)
{
    return from == to && (from == 1 || from == 3 || from == 4 || from == 9 || from == 11 || from == 12);
}

} // namespace

void ImagePixelGetConvert(const uint8_t* pixel, int format, void* out, int requested)
{
    auto* ob = static_cast<uint8_t*>(out);
    auto* of = static_cast<float*>(out);
    const auto* pf = reinterpret_cast<const float*>(pixel);
    float f[4];
    if (Unchanged(format, requested)) {
        memcpy(out, pixel, static_cast<size_t>(PixelFormatBytes(format)));
        return;
    }
    switch (Pair(format, requested)) {
    case Pair(1, 4):
        ob[0] = ob[1] = ob[2] = pixel[0];
        ob[3] = 255;
        break;
    case Pair(3, 4):
        ob[0] = pixel[0];
        ob[1] = pixel[1];
        ob[2] = pixel[2];
        ob[3] = 255;
        break;
    case Pair(9, 4):
        memcpy(f, pixel, 4);
        ob[0] = ob[1] = ob[2] = ToByte(f[0]);
        ob[3] = 255;
        break;
    case Pair(11, 4):
        memcpy(f, pixel, 12);
        for (int i = 0; i < 3; ++i)
            ob[i] = ToByte(f[i]);
        ob[3] = 255;
        break;
    case Pair(12, 4):
        memcpy(f, pixel, 16);
        for (int i = 0; i < 4; ++i)
            ob[i] = ToByte(f[i]);
        break;
    case Pair(1, 12):
        of[0] = of[1] = of[2] = ToFloat(pixel[0]);
        of[3] = 1.0f;
        break;
    case Pair(3, 12):
        for (int i = 0; i < 3; ++i)
            of[i] = ToFloat(pixel[i]);
        of[3] = 1.0f;
        break;
    case Pair(4, 12):
        for (int i = 0; i < 4; ++i)
            of[i] = ToFloat(pixel[i]);
        break;
    case Pair(9, 12):
        memcpy(f, pf, 4);
        of[0] = of[1] = of[2] = f[0];
        of[3] = 1.0f;
        break;
    case Pair(11, 12):
        memcpy(of, pf, 12);
        of[3] = 1.0f;
        break;
    default:
        break; // no conversion: the output keeps what it held
    }
}

void ImagePixelSetConvert(uint8_t* pixel, int format, const void* value, int valueFormat)
{
    const auto* vb = static_cast<const uint8_t*>(value);
    float vf[4];
    float f;
    if (Unchanged(valueFormat, format)) {
        memcpy(pixel, value, static_cast<size_t>(PixelFormatBytes(format)));
        return;
    }
    switch (Pair(valueFormat, format)) {
    case Pair(4, 1):
        pixel[0] = GreyByte(vb);
        break;
    case Pair(12, 1):
        memcpy(vf, value, 16);
        pixel[0] = ToByte(static_cast<float>(GreyDouble(vf)));
        break;
    case Pair(4, 3):
        memcpy(pixel, vb, 3);
        break;
    case Pair(12, 3):
        memcpy(vf, value, 16);
        for (int i = 0; i < 3; ++i)
            pixel[i] = ToByte(vf[i]);
        break;
    case Pair(12, 4):
        memcpy(vf, value, 16);
        for (int i = 0; i < 4; ++i)
            pixel[i] = ToByte(vf[i]);
        break;
    case Pair(4, 9):
        f = static_cast<float>((77.0 * vb[0] + 150.0 * vb[1] + 29.0 * vb[2]) / 256.0) * kByteToFloat;
        memcpy(pixel, &f, 4);
        break;
    case Pair(12, 9):
        memcpy(vf, value, 16);
        f = static_cast<float>(GreyDouble(vf));
        memcpy(pixel, &f, 4);
        break;
    case Pair(4, 11):
        for (int i = 0; i < 3; ++i)
            vf[i] = ToFloat(vb[i]);
        memcpy(pixel, vf, 12);
        break;
    case Pair(12, 11):
        memcpy(pixel, value, 12);
        break;
    case Pair(4, 12):
        for (int i = 0; i < 4; ++i)
            vf[i] = ToFloat(vb[i]);
        memcpy(pixel, vf, 16);
        break;
    default:
        break; // no conversion: the pixel keeps what it held
    }
}

namespace {

// Changes the channel count from c to d in channel type T (uint8_t or float).
template <class T>
void ChannelStage(const T* src, T* dst, int c, int d, int count)
{
    const T opaque = std::is_same_v<T, float> ? T(1) : T(255);
    for (int i = 0; i < count; ++i, src += c, dst += d) {
        if (c == 1) {
            dst[0] = dst[1] = dst[2] = src[0];
            if (d == 4)
                dst[3] = opaque;
        } else if (d == 1) {
            if constexpr (std::is_same_v<T, float>)
                dst[0] = static_cast<float>(GreyDouble(src));
            else
                dst[0] = GreyByte(src);
        } else {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            if (d == 4)
                dst[3] = opaque;
        }
    }
}

} // namespace

int ImageLineTranslate(const void* src, void* dst, void* scratch, PixelFormat srcFormat,
                       PixelFormat dstFormat, int count)
{
    const int c = srcFormat & 7;
    const int d = dstFormat & 7;
    const bool srcFloat = (srcFormat & 8) != 0;
    const bool dstFloat = (dstFormat & 8) != 0;
    if (c == d && srcFloat == dstFloat)
        return 0;
    const void* stage = src;
    if (c != d) {
        void* out = (srcFloat == dstFloat) ? dst : scratch;
        if (srcFloat)
            ChannelStage(static_cast<const float*>(src), static_cast<float*>(out), c, d, count);
        else
            ChannelStage(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(out), c, d, count);
        stage = out;
    }
    if (srcFloat == dstFloat)
        return 1;
    const size_t n = static_cast<size_t>(count) * static_cast<size_t>(d);
    if (srcFloat) {
        const auto* in = static_cast<const float*>(stage);
        auto* out = static_cast<uint8_t*>(dst);
        for (size_t i = 0; i < n; ++i)
            out[i] = ToByte(in[i]);
    } else {
        const auto* in = static_cast<const uint8_t*>(stage);
        auto* out = static_cast<float*>(dst);
        for (size_t i = 0; i < n; ++i)
            out[i] = ToFloat(in[i]);
    }
    return 1;
}
