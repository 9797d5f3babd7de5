// rgbe.h -- the Radiance RGBE file format: its text header, the resolution
// line, the pixel encoding (three 8-bit mantissas sharing one exponent) and
// the two forms of a scanline (flat, and four run-length coded planes).
//
// These functions work on stdio streams opened in binary mode and keep no
// state of their own; the HDR servers (hdr.h) call them one scanline at a
// time, so an image is never held in RGBE form as a whole.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace rgbe {

// Widths from kMinRunWidth to kMaxRunWidth are written run-length coded
// (the third byte of a run-length scanline start must stay below 128);
// narrower and wider scanlines are flat.
constexpr int kMinRunWidth = 8;
constexpr int kMaxRunWidth = 32767;
// Header, comment and resolution lines are read into buffers of this size.
constexpr int kLineBuffer = 256;
// The largest value a component can hold: mantissa 255, exponent byte 255.
constexpr float kMaxValue = 255.0f * 0x1p119f;

// What the header of a file said.
struct Header
{
    enum : uint32_t {
        kProgramType = 1,
        kComment = 2,
        kGamma = 4,
        kExposure = 8,
    };
    uint32_t flags = 0;
    char programType[16] = {};      // after "#?", up to the first white space
    char comment[kLineBuffer] = {}; // the last "# " line, its newline included
    float gamma = 1.0f;
    float exposure = 1.0f;
};

// Reads the program line, the header lines up to the empty line, and the
// resolution line ("-Y h +X w", or "+X h +Y w" read the same way: the first
// number is the height). False when the file is no RGBE file: no "#?" line,
// no "FORMAT=32-bit_rle_rgbe\n" line, an end before the empty line, a
// missing or unreadable resolution line, a side below 1, or a width whose
// line of 16-byte pixels is longer than an image line may be. The stream is
// then at the first scanline.
bool ReadHeader(FILE* in, Header* header, int* width, int* height);

// A number as "%g" writes it, in the C locale whatever the process's locale;
// out holds at least 32 bytes.
void FormatNumber(double value, char* out);

// Writes the header the saver writes, as separate writes, and flushes it;
// false when a write fails.
bool WriteHeader(FILE* out, float gamma, int width, int height);

// One pixel: four bytes to three floats and back. NaN and negative
// components are written as 0, components above kMaxValue (infinity
// included) as kMaxValue; a pixel whose largest component is below 1e-32 is
// four zero bytes.
void ToFloat(const uint8_t* rgbe, float* rgb);
void FromFloat(const float* rgb, uint8_t* rgbe);

enum class Status {
    kOk,
    kReadError,      // pixel bytes or a scanline start missing
    kPacketError,    // the bytes of a run-length packet missing
    kBadWidth,       // a run-length start naming another width
    kBadData,        // a zero count, or a packet longer than its plane's rest
    kWriteError,     // a write of a run-length scanline failed
    kFlatWriteError, // a write of a flat scanline failed
};

// The text logged for a status ("Read Error.", ...); null for kOk and for
// the flat write failure, which is not logged.
const char* StatusText(Status status);

// Reads one scanline of width pixels into rgb (width x 3 floats), with
// planes (width x 4 bytes) as scratch. A scanline in the run-length range
// that does not start with 2, 2 (and a third byte below 128) is read flat.
Status ReadScanline(FILE* in, int width, uint8_t* planes, float* rgb);

// Writes one scanline of width pixels from rgb (width x 3 floats), with
// planes (width x 4 bytes) as scratch.
Status WriteScanline(FILE* out, int width, const float* rgb, uint8_t* planes);

// Codes one plane of n bytes as run-length packets.
bool WritePlane(FILE* out, const uint8_t* data, int n);

} // namespace rgbe
