// umath_typecode_ordinal.cpp -- ordinals: byte strings that always have room between
// two others.
#include <stdio.h>
#include <string.h>

#include <sollum/typecode.h>

void OrdinalGenerate(const char* low, const char* high, char* out)
{
    const unsigned char* l = reinterpret_cast<const unsigned char*>(low ? low : "");
    const unsigned char* h = reinterpret_cast<const unsigned char*>(high ? high : "");
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    const bool lowEmpty = !*l;
    while (*l && *l == *h) {
        *o++ = *l++;
        ++h;
    }
    unsigned c = *l;
    unsigned a = *h;
    if (c == 0) {
        if (a == 0) {
            *o++ = 128;
        } else {
            while (*h == 1)
                *o++ = *h++;
            a = *h;
            if (a == 2) {
                *o++ = 1;
                *o++ = 128;
            } else if (a > 6 && lowEmpty) {
                *o++ = static_cast<unsigned char>(a - 4);
            } else {
                *o++ = static_cast<unsigned char>(a / 2 + 1);
            }
        }
        *o = 0;
        return;
    }
    if (a != 0) {
        const unsigned diff = c > a ? c - a : a - c;
        if (diff >= 2) {
            *o++ = static_cast<unsigned char>((c + a) / 2);
            *o = 0;
            return;
        }
        *o++ = *l++;
    } else if (c == 1) {
        *o++ = *l++;
    }
    while (*l == 255)
        *o++ = *l++;
    if (!*l) {
        *o++ = 128;
    } else {
        const unsigned next = *l + 4u;
        *o++ = static_cast<unsigned char>(next > 255 ? 255 : next);
    }
    *o = 0;
}

const char* OrdinalFraction(uint32_t numerator, uint32_t denominator)
{
    static char s_buffer[8];
    memset(s_buffer, 0, sizeof(s_buffer));
    if (denominator == 0)
        return s_buffer;
    uint64_t n = numerator;
    size_t i = 0;
    for (uint32_t counter = denominator; counter != 0 && i < sizeof(s_buffer) - 1; counter /= 254) {
        n *= 254;
        s_buffer[i++] = static_cast<char>(n / denominator + 2);
        n %= denominator;
    }
    return s_buffer;
}

int OrdinalEncode(const char* ordinal, char* buffer, size_t size)
{
    size_t used = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(ordinal); *p; ++p) {
        char part[8];
        const int n = snprintf(part, sizeof(part),
                               p == reinterpret_cast<const unsigned char*>(ordinal) ? "%u" : ".%u", *p);
        if (used + static_cast<size_t>(n) + 1 > size)
            return 0;
        memcpy(buffer + used, part, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
    }
    if (used + 1 > size)
        return 0;
    buffer[used] = 0;
    return 1;
}

const char* OrdinalPull(const char* text, char* ordinal, size_t maximum)
{
    size_t count = 0;
    const char* p = text;
    while (count < maximum) {
        if (*p < '0' || *p > '9')
            break;
        unsigned value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            if (value > 255)
                break;
            ++p;
        }
        if (value < 1 || value > 255) {
            ordinal[count] = 0;
            return nullptr;
        }
        ordinal[count++] = static_cast<char>(value);
        if (count >= maximum || *p != '.' || p[1] < '0' || p[1] > '9')
            break;
        ++p;
    }
    ordinal[count] = 0;
    return count ? p : nullptr;
}
