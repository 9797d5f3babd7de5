// util_scan.cpp -- text scanning, bounded copies, ASCII names, four-character
// codes, the process-wide random generator and the sound hook.
#include <sollum/debug.h>
#include <sollum/scan.h>
#include <sollum/zeze.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsSmall(int c)
{
    return c >= 'a' && c <= 'z';
}

inline bool IsCapital(int c)
{
    return c >= 'A' && c <= 'Z';
}

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// Reads [digits][(.|,)digits][(E|e)[sign]digits] at p; null when nothing of
// a number is there.
const char* PullMagnitude(const char* p, double* value)
{
    bool any = false;
    double v = 0.0;
    while (IsDigit(*p)) {
        v = v * 10.0 + (*p++ - '0');
        any = true;
    }
    if (*p == '.' || *p == ',') {
        ++p;
        any = true;
        double scale = 0.1;
        while (IsDigit(*p)) {
            v += (*p++ - '0') * scale;
            scale *= 0.1;
        }
    }
    if (!any)
        return nullptr;
    if (*p == 'E' || *p == 'e') {
        const char* q = p + 1;
        bool negative = false;
        if (*q == '-' || *q == '+')
            negative = *q++ == '-';
        if (IsDigit(*q)) {
            int exponent = 0;
            while (IsDigit(*q)) {
                if (exponent < 100000) // far past any double's range
                    exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            v *= pow(10.0, negative ? -exponent : exponent);
            p = q;
        }
    }
    *value = v;
    return p;
}

// The process-wide random state.
int32_t s_randomState = 1;

// One step of the minimal standard generator (16807 modulo 2^31 - 1, by
// Schrage's method so that nothing overflows).
int32_t Step(int32_t state)
{
    int32_t next = 16807 * (state % 127773) - 2836 * (state / 127773);
    if (next <= 0)
        next += 2147483647;
    return next;
}

inline float Unit(int32_t state)
{
    return static_cast<float>(state) * (1.0f / 2147483648.0f);
}

int s_audioStarts = 0;
char s_id4Buffer[8];

} // namespace

extern "C" {

// --- Scanning ---------------------------------------------------------------

const char* PullWhite(const char* text)
{
    return text ? SkipBlanks(text) : nullptr;
}

const char* PullNonWhite(const char* text)
{
    if (!text)
        return nullptr;
    while (*text && !IsBlank(*text))
        ++text;
    return text;
}

const char* PullWord(const char* text, char* word)
{
    if (!text)
        return nullptr;
    while (*text && !IsBlank(*text)) {
        if (word)
            *word++ = *text;
        ++text;
    }
    if (word)
        *word = 0;
    return SkipBlanks(text);
}

const char* PullDown(const char* text, const char* stops, char* buffer)
{
    if (!text)
        return nullptr;
    while (*text && !(stops && strchr(stops, *text))) {
        if (buffer)
            *buffer++ = *text;
        ++text;
    }
    if (buffer)
        *buffer = 0;
    return text;
}

const char* PullInteger(const char* text, int32_t* value)
{
    if (!text)
        return nullptr;
    const char* p = SkipBlanks(text);
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (!IsDigit(*p))
        return nullptr;
    uint32_t v = 0;
    while (IsDigit(*p))
        v = v * 10u + static_cast<uint32_t>(*p++ - '0');
    if (negative)
        v = 0u - v;
    if (value)
        *value = static_cast<int32_t>(v);
    return p;
}

const char* PullHexInt(const char* text, uint32_t* value)
{
    if (!text)
        return nullptr;
    const char* p = SkipBlanks(text);
    if (HexDigit(*p) < 0)
        return nullptr;
    uint32_t v = 0;
    for (int d; (d = HexDigit(*p)) >= 0; ++p)
        v = v << 4 | static_cast<uint32_t>(d);
    if (value)
        *value = v;
    return p;
}

const char* PullDouble(const char* text, double* value)
{
    if (!text)
        return nullptr;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p++ == '-';
        p = SkipBlanks(p);
    }
    double v;
    p = PullMagnitude(p, &v);
    if (!p)
        return nullptr;
    if (value)
        *value = negative ? -v : v;
    return p;
}

const char* PullUDouble(const char* text, double* value)
{
    if (!text)
        return nullptr;
    double v;
    const char* p = PullMagnitude(SkipBlanks(text), &v);
    if (p && value)
        *value = v;
    return p;
}

const char* PullQuoteWord(const char* text, char* word)
{
    if (!text)
        return nullptr;
    const char* p = SkipBlanks(text);
    if (*p != '"') {
        p = PullWord(p, word);
        return p;
    }
    ++p;
    for (;;) {
        char c = *p;
        if (c == 0) {
            if (word)
                *word = 0;
            return nullptr; // never closed
        }
        ++p;
        if (c == '"')
            break;
        if (c == '\\' && (*p == '\\' || *p == '"'))
            c = *p++;
        if (word)
            *word++ = c;
    }
    if (word)
        *word = 0;
    return SkipBlanks(p);
}

char* QuoteWord(char* output, const char* word, int force)
{
    if (!word)
        word = "";
    if (!*word) {
        strcpy(output, "\"\"");
        return output;
    }
    if (!force && word[0] != '"' && !strpbrk(word, " \t")) {
        strcpy(output, word);
        return output;
    }
    char* out = output;
    *out++ = '"';
    for (const char* p = word; *p; ++p) {
        // A backslash before another backslash, a quote or the closing quote
        // (the end of the word) is escaped; any other one reads back as is.
        if (*p == '"' || (*p == '\\' && (p[1] == '\\' || p[1] == '"' || p[1] == 0)))
            *out++ = '\\';
        *out++ = *p;
    }
    *out++ = '"';
    *out = 0;
    return output;
}

// --- Copying and comparing --------------------------------------------------

ZTresult SafeStrncpy(char* buffer, const char* text, int size)
{
    if (!text) {
        if (size > 0)
            buffer[0] = 0;
        return ZTe_FAILED;
    }
    if (size <= 0)
        return ZTe_TRUNCATED;
    const size_t limit = static_cast<size_t>(size) - 1;
    const size_t length = strnlen(text, static_cast<size_t>(size));
    const size_t n = length < limit ? length : limit;
    memcpy(buffer, text, n);
    buffer[n] = 0;
    return length > limit ? ZTe_TRUNCATED : ZTe_OK;
}

int CIstrcmp(const char* a, const char* b, int equalOnly)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    const char* p = a;
    const char* q = b;
    for (;; ++p, ++q) {
        const signed char x = static_cast<signed char>(UpperCase(static_cast<signed char>(*p)));
        const signed char y = static_cast<signed char>(UpperCase(static_cast<signed char>(*q)));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            break;
    }
    if (equalOnly)
        return 0;
    const int c = strcmp(a, b); // compares as unsigned bytes
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int UpperCase(int c)
{
    return IsSmall(c) ? c - 'a' + 'A' : c;
}

int LowerCase(int c)
{
    return IsCapital(c) ? c - 'A' + 'a' : c;
}

int InternalIdentOK(const char* ident, int capitalFirst, const char* allowedAfter, const char* allowedFirst)
{
    bool ok = ident != nullptr;
    if (ok) {
        const char first = ident[0];
        ok = IsSmall(first) || (capitalFirst && IsCapital(first))
            || (first && allowedFirst && strchr(allowedFirst, first));
        for (const char* p = ident + 1; ok && first && *p; ++p)
            ok = IsSmall(*p) || IsCapital(*p) || IsDigit(*p) || (allowedAfter && strchr(allowedAfter, *p));
    }
    if (ok)
        return 1;
    DBLprintf(3, "warn: ident '%s' is not a valid internal string.\n", ident ? ident : "");
    return 0;
}

char* Jibberish(char* text, int letter)
{
    if (!text)
        return nullptr;
    const bool isLetter = IsSmall(letter) || IsCapital(letter);
    const char capital = static_cast<char>(isLetter ? UpperCase(letter) : letter);
    const char small = static_cast<char>(isLetter ? LowerCase(letter) : letter);
    for (char* p = text; *p; ++p) {
        if (IsCapital(*p))
            *p = capital;
        else if (IsSmall(*p))
            *p = small;
    }
    return text;
}

// --- Four-character codes ---------------------------------------------------

const char* ID4String(uint32_t code)
{
    snprintf(s_id4Buffer, sizeof s_id4Buffer, "%c%c%c%c", static_cast<int>(code >> 24 & 0xff),
             static_cast<int>(code >> 16 & 0xff), static_cast<int>(code >> 8 & 0xff),
             static_cast<int>(code & 0xff));
    return s_id4Buffer;
}

uint32_t StringID4(const char* text)
{
    uint32_t code = 0;
    bool ended = text == nullptr;
    for (int i = 0; i < 4; ++i) {
        if (!ended && text[i] == 0)
            ended = true;
        const uint8_t c = ended ? ' ' : static_cast<uint8_t>(text[i]);
        code = code << 8 | c;
    }
    return code;
}

// --- Random numbers ---------------------------------------------------------

int IRandom(int n)
{
    s_randomState = Step(s_randomState);
    const int bucket = n ? 2147483647 / n : 0;
    if (bucket == 0) // n is 0 (or INT32_MIN, which no range can serve)
        return 0;
    return (s_randomState / bucket) % n;
}

float FRandom(void)
{
    s_randomState = Step(s_randomState);
    return Unit(s_randomState);
}

float ZRandom(void)
{
    s_randomState = Step(s_randomState);
    const float x = Unit(s_randomState);
    return 2.0f * x - 1.0f;
}

int32_t SeedRandom(int32_t seed)
{
    const int32_t previous = s_randomState;
    s_randomState = seed;
    return previous;
}

float NextRandom(int32_t* state)
{
    *state = Step(*state);
    return Unit(*state);
}

// --- Sound hook -------------------------------------------------------------

int AudioStartup(void)
{
    if (s_audioStarts++ > 0)
        return 1;
    return ZEZE_Sound(AUDIO_CMD_STARTUP, nullptr);
}

void AudioShutdown(void)
{
    if (s_audioStarts <= 0)
        return;
    if (--s_audioStarts == 0)
        ZEZE_Sound(AUDIO_CMD_SHUTDOWN, nullptr);
}

int AudioSample(void*, int32_t a, int32_t b, int32_t c, int32_t* out)
{
    AudioSampleData data = {a, b, c, 0};
    const int result = ZEZE_Sound(AUDIO_CMD_SAMPLE, &data);
    if (out)
        *out = data.result;
    return result;
}

} // extern "C"
