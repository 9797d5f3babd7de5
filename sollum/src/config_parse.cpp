// config_parse.cpp -- the value text forms of the configuration database: the
// fields of a parm's signature written to and read from a value's text.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <string>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>

#include "config_internal.h"

const TextHint* HintOf(ConfigParm* parm, int letter)
{
    return parm->hints && letter < parm->hintCount ? parm->hints[letter] : nullptr;
}

// Formats the fields [from, to) of the signature from the arguments.
const char* ConfFormat(ConfigParm* parm, int from, int to, va_list* args)
{
    std::string out;
    const char* sig = parm->signature ? parm->signature : "";
    for (int k = from; k < to; ++k) {
        if (k > from)
            out += ' ';
        const bool last = k == to - 1;
        char buf[64];
        switch (sig[k]) {
        case 'f': {
            // "%.7g" in the C locale, whatever the process locale.
            const auto r = std::to_chars(buf, buf + sizeof buf - 1, va_arg(*args, double),
                                         std::chars_format::general, 7);
            *(r.ec == std::errc() ? r.ptr : buf) = 0;
            out += buf;
            break;
        }
        case 'i': {
            char hint[TEXTHINT_BUFSIZE];
            out += TextHintEncode(va_arg(*args, int), HintOf(parm, k), hint);
            break;
        }
        case 's':
        case 't': {
            const char* s = va_arg(*args, const char*);
            if (!s) {
                DBfail(CONFIG_SOURCE, __LINE__, "Missing args CRASH: Config_VSet()", "");
                break;
            }
            if (last) {
                out += s;
            } else {
                std::string q(2 * strlen(s) + 3, '\0');
                QuoteWord(q.data(), s, 0);
                out += q.c_str();
            }
            break;
        }
        case 'x': {
            const uint32_t code = va_arg(*args, unsigned int);
            bool printable = true;
            for (int b = 3; b >= 0; --b) {
                const unsigned c = (code >> (8 * b)) & 0xff;
                if (c < 32 || c > 126)
                    printable = false;
            }
            if (printable)
                snprintf(buf, sizeof buf, "'%c%c%c%c'", static_cast<char>(code >> 24),
                         static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                         static_cast<char>(code));
            else
                snprintf(buf, sizeof buf, "%x", code);
            out += buf;
            break;
        }
        default:
            break;
        }
    }
    auto* text = static_cast<char*>(RollBuf(1024));
    SafeStrncpy(text, out.c_str(), 1024);
    return text;
}

// Reads the fields [from, to) of text into the output pointers.
int ConfParse(ConfigParm* parm, const char* text, int from, int to, va_list* args)
{
    const char* sig = parm && parm->signature ? parm->signature : "";
    if (!text) {
        if (to - from == 1 && (sig[from] == 's' || sig[from] == 't')) {
            const char** out = va_arg(*args, const char**);
            if (out)
                *out = "";
            return 1;
        }
        return 0;
    }
    auto* strings = static_cast<char*>(RollBuf(1024));
    size_t used = 0;
    auto keep = [&](const char* begin, size_t n) -> const char* {
        if (used + n + 1 > 1024)
            n = used + 1 < 1024 ? 1024 - used - 1 : 0;
        char* s = strings + used;
        memcpy(s, begin, n);
        s[n] = 0;
        used += n + 1;
        if (used > 1024)
            used = 1024;
        return s;
    };
    const char* p = text;
    std::string word;
    for (int k = from; k < to; ++k) {
        const bool last = k == to - 1;
        if (k > from)
            p = PullWhite(p);
        if (!p)
            return 0;
        switch (sig[k]) {
        case 'f': {
            double d;
            p = PullDouble(p, &d);
            if (!p)
                return 0;
            if (double* out = va_arg(*args, double*))
                *out = d;
            break;
        }
        case 'i': {
            word.assign(strlen(p) + 1, '\0');
            p = PullWord(p, word.data());
            if (!word[0])
                return 0;
            const int32_t v = TextHintDecode(word.c_str(), HintOf(parm, k));
            if (int32_t* out = va_arg(*args, int32_t*))
                *out = v;
            break;
        }
        case 's': {
            const char** out = va_arg(*args, const char**);
            if (last) {
                if (out)
                    *out = keep(p, strlen(p));
                p += strlen(p);
            } else {
                word.assign(strlen(p) + 1, '\0');
                p = PullQuoteWord(p, word.data());
                if (!p)
                    return 0;
                if (out)
                    *out = keep(word.c_str(), strlen(word.c_str()));
            }
            break;
        }
        case 't': {
            const char** out = va_arg(*args, const char**);
            const char* begin = PullWhite(p);
            const char* end = PullNonWhite(begin);
            if (out)
                *out = keep(begin, static_cast<size_t>(end - begin));
            p = end;
            break;
        }
        case 'x': {
            uint32_t code = 0;
            p = PullWhite(p);
            if (*p == '\'') {
                for (int b = 1; b <= 4; ++b) {
                    if (!p[b])
                        return 0;
                    code = code << 8 | static_cast<uint8_t>(p[b]);
                }
                if (p[5] != '\'')
                    return 0;
                p += 6;
            } else {
                p = PullHexInt(p, &code);
                if (!p)
                    return 0;
            }
            if (uint32_t* out = va_arg(*args, uint32_t*))
                *out = code;
            break;
        }
        default:
            return 0;
        }
    }
    return 1;
}
