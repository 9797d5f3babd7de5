// number.cpp -- C-locale number conversion and angle brackets shared by the
// IES and EULUMDAT readers.
#include <lumenfile/number.h>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <system_error>

namespace lumen {

bool ParseNumber(const char*& p, double& out)
{
    const char* start = p + (*p == '+' && p[1] != '-' ? 1 : 0);
    // from_chars reads "inf" and "nan" too; those are no numbers here.
    const char* q = start + (*start == '-' ? 1 : 0);
    if (!((*q >= '0' && *q <= '9') || (*q == '.' && q[1] >= '0' && q[1] <= '9')))
        return false;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(start, start + strlen(start), value);
    if (r.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > FLT_MAX)
        return false;
    out = value;
    p = r.ptr;
    return true;
}

bool ParseInteger(const char*& p, int32_t& out)
{
    const char* start = p + (*p == '+' && p[1] != '-' ? 1 : 0);
    int32_t value = 0;
    const std::from_chars_result r = std::from_chars(start, start + strlen(start), value);
    if (r.ec != std::errc())
        return false;
    const char* end = r.ptr;
    if (*end == '.') { // "2.0": the fraction is dropped
        ++end;
        while (*end >= '0' && *end <= '9')
            ++end;
    }
    out = value;
    p = end;
    return true;
}

Bracket Around(const float* angles, size_t count, double value)
{
    Bracket b;
    if (count == 0)
        return b;
    size_t i = 0;
    while (i < count && !(angles[i] >= value))
        ++i;
    if (i < count) {
        b.upper = i;
        b.lower = i ? i - 1 : 0;
    }
    const double lo = angles[b.lower], hi = angles[b.upper];
    if (hi != lo)
        b.weight = (value - lo) / (hi - lo);
    return b;
}

} // namespace lumen
