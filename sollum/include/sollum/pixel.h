// pixel.h -- pixel format codes and line translation between formats.
//
// A pixel format code (PixelFormat) gives the channel count in its low three
// bits (1 grey, 3 RGB, 4 RGBA), 8 when the channels are 32-bit floats with a
// nominal range of 0 to 1 (else bytes 0 to 255), and 0x100 for an indexed
// image whose low bits give its colour table's format (see <ztimage.h>).
//
// Conversions between formats (shared by every image of the library):
// - byte to float: the byte times the float nearest 1/255, in single
//   precision;
// - float to byte: clamped to [0, 1], times 255 in double precision, rounded
//   to the nearest integer (ties to even);
// - grey of a colour: weights 77, 150 and 29 (sum 256); (77R + 150G + 29B)
//   >> 8 for bytes, (77R + 150G + 29B) / 256 in double precision without
//   clamping for floats; alpha never enters the grey;
// - a missing alpha is opaque (255, or 1.0).
#pragma once

#include <stdint.h>

#include <ztimage.h>

#include <sollum/export.h>

typedef int PixelFormat;

// Bytes per pixel of a direct format: channels, times 4 for float channels.
inline int PixelFormatBytes(PixelFormat format)
{
    return (format & 8) ? (format & 7) << 2 : (format & 7);
}

// 1 for the six direct formats 1, 3, 4, 9, 11 and 12.
inline int PixelFormatIsDirect(PixelFormat format)
{
    switch (format) {
    case 1:
    case 3:
    case 4:
    case 9:
    case 11:
    case 12:
        return 1;
    default:
        return 0;
    }
}

SOLLUM_EXTERN_C_BEGIN

// Converts count pixels of src (in srcFormat) into dst (in dstFormat), going
// through scratch (at least count x 16 bytes) when both the channel count and
// the channel type change. Identical formats write nothing: callers copy the
// line themselves. The result carries no meaning.
SOLLUM_API int ImageLineTranslate(const void* src, void* dst, void* scratch, PixelFormat srcFormat,
                                  PixelFormat dstFormat, int count);

SOLLUM_EXTERN_C_END
