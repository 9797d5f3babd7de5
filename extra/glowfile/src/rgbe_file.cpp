// rgbe_file.cpp -- reading and writing RGBE files: the header, pixels and
// scanlines.
//
// Sections: header; pixels; scanlines.
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include <ztimage.h>

#include <glowfile/rgbe.h>

namespace rgbe {

// --- Header ---

namespace {

// Reads one line into buffer, fgets-style: at most kLineBuffer - 1 bytes,
// up to and including a newline. The number of bytes read (0 at the end of
// the file).
int ReadLine(FILE* in, char* buffer)
{
    int n = 0;
    while (n < kLineBuffer - 1) {
        const int c = getc(in);
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n;
}

bool EndsLine(const char* buffer, int n)
{
    return n > 0 && buffer[n - 1] == '\n';
}

// "NAME=%g" read in the C locale whatever the process's locale.
bool ReadValue(const char* line, const char* name, float* out)
{
    const size_t k = strlen(name);
    if (strncmp(line, name, k) != 0)
        return false;
    const char* p = line + k;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+')
        ++p;
    float value = 0.0f;
    const auto r = std::from_chars(p, p + strlen(p), value);
    if (r.ec != std::errc())
        return false;
    *out = value;
    return true;
}

// One number of a resolution line: blanks, a sign, digits; false when there
// is none or it does not fit an int.
bool ReadInt(const char*& p, int* out)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    p = end;
    *out = static_cast<int>(v);
    return true;
}

// "A %d B %d" as sscanf reads it: the axis names must match, blanks between
// are optional.
bool ReadResolution(const char* line, const char* first, const char* second, int* a, int* b)
{
    const char* p = line;
    if (strncmp(p, first, 2) != 0)
        return false;
    p += 2;
    if (!ReadInt(p, a))
        return false;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (strncmp(p, second, 2) != 0)
        return false;
    p += 2;
    return ReadInt(p, b);
}

} // namespace

void FormatNumber(double value, char* out)
{
    const auto r = std::to_chars(out, out + 31, value, std::chars_format::general, 6);
    *r.ptr = '\0';
}

bool ReadHeader(FILE* in, Header* header, int* width, int* height)
{
    *header = Header{};
    char line[kLineBuffer];
    int n = ReadLine(in, line);
    if (!EndsLine(line, n) || line[0] != '#' || line[1] != '?')
        return false;
    size_t k = 0;
    for (const char* p = line + 2; k + 1 < sizeof header->programType && *p && !strchr(" \t\r\n\v\f", *p);
         ++p)
        header->programType[k++] = *p;
    header->flags |= Header::kProgramType;

    bool format = false;
    for (;;) {
        n = ReadLine(in, line);
        if (n == 0)
            return false; // the file ends inside the header
        if (line[0] == '\n' || line[0] == '\0')
            break;
        if (strcmp(line, "FORMAT=32-bit_rle_rgbe\n") == 0)
            format = true;
        else if (ReadValue(line, "GAMMA=", &header->gamma))
            header->flags |= Header::kGamma;
        else if (ReadValue(line, "EXPOSURE=", &header->exposure))
            header->flags |= Header::kExposure;
        else if (line[0] == '#' && line[1] == ' ') {
            memcpy(header->comment, line, static_cast<size_t>(n) + 1);
            header->flags |= Header::kComment;
        }
    }
    if (!format)
        return false;

    n = ReadLine(in, line);
    if (!EndsLine(line, n))
        return false;
    int first = 0, second = 0;
    if (!ReadResolution(line, "-Y", "+X", &first, &second)
        && !ReadResolution(line, "+X", "+Y", &first, &second))
        return false;
    // The first number counts the scanlines, the second the pixels of each.
    if (first < 1 || second < 1 || static_cast<size_t>(second) * 16 > size_t{ZT_IMAGE_MAX_LINE_BYTES})
        return false;
    *height = first;
    *width = second;
    return true;
}

bool WriteHeader(FILE* out, float gamma, int width, int height)
{
    char number[32];
    bool ok = fprintf(out, "#?%s\n", "RADIANCE") > 0;
    ok = ok && fprintf(out, "%s\n", "# Made with Tulo 4") > 0;
    ok = ok && fputs("FORMAT=32-bit_rle_rgbe\n", out) >= 0;
    FormatNumber(gamma, number);
    ok = ok && fprintf(out, "GAMMA=%s\n", number) > 0;
    FormatNumber(0.0, number);
    ok = ok && fprintf(out, "EXPOSURE=%s\n", number) > 0;
    ok = ok && fprintf(out, "\n-Y %d +X %d\n", height, width) > 0;
    return ok && fflush(out) == 0;
}

// --- Pixels ---

void ToFloat(const uint8_t* rgbe, float* rgb)
{
    if (rgbe[3] == 0) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    const float f = static_cast<float>(ldexp(1.0, rgbe[3] - 136));
    rgb[0] = rgbe[0] * f;
    rgb[1] = rgbe[1] * f;
    rgb[2] = rgbe[2] * f;
}

namespace {

// NaN and negative values give 0; values past the largest (infinity too)
// give the largest.
float Clean(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > kMaxValue ? kMaxValue : v;
}

} // namespace

void FromFloat(const float* rgb, uint8_t* rgbe)
{
    const float r = Clean(rgb[0]), g = Clean(rgb[1]), b = Clean(rgb[2]);
    float v = r > g ? r : g;
    if (b > v)
        v = b;
    if (static_cast<double>(v) < 1e-32) {
        rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
        return;
    }
    int e = 0;
    const double m = frexp(v, &e);
    const float s = static_cast<float>(m * 256.0 / v);
    rgbe[0] = static_cast<uint8_t>(static_cast<int>(r * s));
    rgbe[1] = static_cast<uint8_t>(static_cast<int>(g * s));
    rgbe[2] = static_cast<uint8_t>(static_cast<int>(b * s));
    rgbe[3] = static_cast<uint8_t>(e + 128);
}

// --- Scanlines ---

const char* StatusText(Status status)
{
    switch (status) {
    case Status::kReadError:
        return "Read Error.";
    case Status::kPacketError:
        return "Read Error";
    case Status::kBadWidth:
        return "Format Error: bad scanline width";
    case Status::kBadData:
        return "Format Error: bad scanline data";
    case Status::kWriteError:
        return "Write Error.";
    case Status::kOk:
    case Status::kFlatWriteError:
        break;
    }
    return nullptr;
}

namespace {

Status ReadFlat(FILE* in, int from, int width, float* rgb)
{
    uint8_t pixel[4];
    for (int x = from; x < width; ++x) {
        if (fread(pixel, 1, 4, in) != 4)
            return Status::kReadError;
        ToFloat(pixel, rgb + static_cast<size_t>(x) * 3);
    }
    return Status::kOk;
}

Status ReadPlane(FILE* in, uint8_t* plane, int width)
{
    int x = 0;
    while (x < width) {
        uint8_t packet[2];
        if (fread(packet, 1, 2, in) != 2)
            return Status::kPacketError;
        int count = packet[0];
        const int left = width - x;
        if (count == 0)
            return Status::kBadData;
        if (count > 128) {
            count -= 128;
            if (count > left)
                return Status::kBadData;
            memset(plane + x, packet[1], static_cast<size_t>(count));
        } else {
            if (count > left)
                return Status::kBadData;
            plane[x] = packet[1];
            const size_t rest = static_cast<size_t>(count) - 1;
            if (rest && fread(plane + x + 1, 1, rest, in) != rest)
                return Status::kPacketError;
        }
        x += count;
    }
    return Status::kOk;
}

} // namespace

Status ReadScanline(FILE* in, int width, uint8_t* planes, float* rgb)
{
    if (width <= 0)
        return Status::kOk;
    if (width < kMinRunWidth || width > kMaxRunWidth)
        return ReadFlat(in, 0, width, rgb);
    uint8_t start[4];
    if (fread(start, 1, 4, in) != 4)
        return Status::kReadError;
    if (start[0] != 2 || start[1] != 2 || (start[2] & 0x80)) {
        ToFloat(start, rgb);
        return ReadFlat(in, 1, width, rgb);
    }
    if ((start[2] << 8 | start[3]) != width)
        return Status::kBadWidth;
    const size_t w = static_cast<size_t>(width);
    for (size_t i = 0; i < 4; ++i) {
        const Status s = ReadPlane(in, planes + i * w, width);
        if (s != Status::kOk)
            return s;
    }
    for (size_t x = 0; x < w; ++x) {
        const uint8_t pixel[4] = {planes[x], planes[w + x], planes[2 * w + x], planes[3 * w + x]};
        ToFloat(pixel, rgb + x * 3);
    }
    return Status::kOk;
}

bool WritePlane(FILE* out, const uint8_t* data, int n)
{
    int cur = 0;
    while (cur < n) {
        // The next run of at least four equal bytes, from cur on.
        int beg = cur, run = 0, previous = 0;
        while (run < 4 && beg < n) {
            beg += run;
            previous = run;
            run = 0;
            while (beg + run < n && run < 127 && data[beg + run] == data[beg])
                ++run;
        }
        // A short run right at cur is worth a packet of its own.
        if (previous > 1 && previous == beg - cur) {
            const uint8_t packet[2] = {static_cast<uint8_t>(128 + previous), data[cur]};
            if (fwrite(packet, 1, 2, out) != 2)
                return false;
            cur = beg;
        }
        while (cur < beg) {
            const int k = beg - cur < 128 ? beg - cur : 128;
            const uint8_t count = static_cast<uint8_t>(k);
            if (fwrite(&count, 1, 1, out) != 1
                || fwrite(data + cur, 1, static_cast<size_t>(k), out) != size_t(k))
                return false;
            cur += k;
        }
        if (run >= 4) {
            const uint8_t packet[2] = {static_cast<uint8_t>(128 + run), data[beg]};
            if (fwrite(packet, 1, 2, out) != 2)
                return false;
            cur += run;
        }
    }
    return true;
}

Status WriteScanline(FILE* out, int width, const float* rgb, uint8_t* planes)
{
    if (width <= 0)
        return Status::kOk;
    const size_t w = static_cast<size_t>(width);
    if (width < kMinRunWidth || width > kMaxRunWidth) {
        for (size_t x = 0; x < w; ++x) {
            uint8_t pixel[4];
            FromFloat(rgb + x * 3, pixel);
            if (fwrite(pixel, 1, 4, out) != 4)
                return Status::kFlatWriteError;
        }
        return Status::kOk;
    }
    const uint8_t start[4] = {2, 2, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width & 0xff)};
    if (fwrite(start, 1, 4, out) != 4)
        return Status::kWriteError;
    for (size_t x = 0; x < w; ++x) {
        uint8_t pixel[4];
        FromFloat(rgb + x * 3, pixel);
        planes[x] = pixel[0];
        planes[w + x] = pixel[1];
        planes[2 * w + x] = pixel[2];
        planes[3 * w + x] = pixel[3];
    }
    for (size_t i = 0; i < 4; ++i)
        if (!WritePlane(out, planes + i * w, width))
            return Status::kWriteError;
    return Status::kOk;
}

} // namespace rgbe
