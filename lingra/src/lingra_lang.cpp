// lingra_lang.cpp -- languages and characters: the four language records,
// language selection and the forwarders to the current record.
#include <clocale>
#include <cstring>

#include "lingra_internal.h"

namespace lingra {
namespace {

using UC = unsigned char;

const UC* U(const char* t)
{
    return reinterpret_cast<const UC*>(t);
}

// Collation weights of "en": control characters, the bytes 0x80-0x9F, the
// blank, punctuation and symbols, digits, then the letters with each base
// letter's capital, small and accented forms together.
const UC kEnWeight[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  64,  66,  67,  68,  69,  70,  71,  72,
    73,  74,  75,  76,  77,  78,  79,  80,  125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 81,  82,
    83,  84,  85,  86,  87,  135, 151, 153, 157, 161, 171, 173, 175, 177, 187, 189, 191, 193, 195, 199,
    211, 213, 215, 217, 219, 221, 231, 233, 235, 237, 242, 119, 120, 121, 122, 123, 124, 136, 152, 154,
    158, 162, 172, 174, 176, 178, 188, 190, 192, 194, 196, 200, 212, 214, 216, 218, 220, 222, 232, 234,
    236, 238, 243, 251, 252, 253, 254, 255, 32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,
    44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
    65,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106,
    107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 137, 139, 141, 143, 145, 147, 149, 155,
    163, 165, 167, 169, 179, 181, 183, 185, 159, 197, 201, 203, 205, 207, 209, 247, 249, 223, 225, 227,
    229, 239, 244, 246, 138, 140, 142, 144, 146, 148, 150, 156, 164, 166, 168, 170, 180, 182, 184, 186,
    160, 198, 202, 204, 206, 208, 210, 248, 250, 224, 226, 228, 230, 240, 245, 241,
};

// ---------------------------------------------------------------------------
// Operations shared by the languages.

// The run-time library follows the user's locale, except for numbers: the
// engine writes and reads numbers in the C form whatever the user's locale.
void SetRuntimeLocale(const char*, const char*)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

const char* SpecialWith(int number, const char* degree, const char* copyright)
{
    switch (number) {
    case 1:
        return "...";
    case 2:
        return degree;
    case 3:
        return copyright;
    case 4:
        return "Configs";
    case 5:
    case 6:
        return "Scripts";
    case 7:
        return "\x99";
    default:
        return nullptr;
    }
}

int IsWhite(int code)
{
    return code == '\t' || code == ' ';
}

template <class R>
int NumCharBy(const char* text)
{
    if (!text)
        return 0;
    int n = 0;
    for (const UC* t = U(text); *t;) {
        int len;
        R::Pull(t, &len);
        t += len;
        ++n;
    }
    return n;
}

template <class R>
char* SubstringBy(const char* text, char* buffer, int start, int count)
{
    const UC* t = U(text);
    for (int i = 0; i < start && *t; ++i) {
        int len;
        R::Pull(t, &len);
        t += len;
    }
    const UC* from = t;
    for (int i = 0; i < count && *t; ++i) {
        int len;
        R::Pull(t, &len);
        t += len;
    }
    const size_t n = static_cast<size_t>(t - from);
    std::memmove(buffer, from, n);
    buffer[n] = 0;
    return buffer;
}

template <class R>
const char* PullCharBy(const char* text, int* code, int* length)
{
    if (!text || !code)
        return nullptr;
    int len;
    const int c = R::Pull(U(text), &len);
    *code = c;
    if (c == 0) {
        if (length)
            *length = 0;
        return nullptr;
    }
    if (length)
        *length = len;
    return text + len;
}

template <class R>
const char* PullWhiteBy(const char* text)
{
    if (!text)
        return nullptr;
    const UC* t = U(text);
    for (;;) {
        int len;
        const int c = R::Pull(t, &len);
        if (!IsWhite(c))
            return reinterpret_cast<const char*>(t);
        t += len;
    }
}

// ---------------------------------------------------------------------------
// "en": single bytes, Windows-1252.

const char* EnSpecial(int number)
{
    return SpecialWith(number, "\xB0", "\xA9");
}

int EnNumChar(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

char* EnSubstring(const char* text, char* buffer, int start, int count)
{
    return SubstringBy<ByteRules>(text, buffer, start, count);
}

bool IsCapital(int c)
{
    return ByteRules::Lower(c) != c;
}

bool IsSmall(int c)
{
    return ByteRules::Upper(c) != c;
}

int EnCapitalize(char* text, int mode)
{
    if (!text || !*text)
        return 0;
    UC* t = reinterpret_cast<UC*>(text);
    const size_t n = std::strlen(text);
    if (mode & LINGRA_CAP_KEEPMIXED) {
        bool capital = false, small = false;
        for (size_t i = 0; i < n; ++i) {
            capital |= IsCapital(t[i]);
            small |= IsSmall(t[i]);
        }
        if (capital && small)
            return static_cast<int>(n);
    }
    size_t i = 0;
    if (!(mode & LINGRA_CAP_NOFIRST)) {
        t[0] = static_cast<UC>(ByteRules::Upper(t[0]));
        i = 1;
    }
    for (; i < n; ++i)
        t[i] =
            static_cast<UC>((mode & LINGRA_CAP_ALLUPPER) ? ByteRules::Upper(t[i]) : ByteRules::Lower(t[i]));
    return static_cast<int>(n);
}

int EnCompare(const char* a, const char* b)
{
    const UC* x = U(a);
    const UC* y = U(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    const int wa = kEnWeight[*x], wb = kEnWeight[*y];
    return wa < wb ? -1 : wa > wb ? 1 : 0;
}

// "en" and "ja" search for the byte value.
char* ByteSearch(const char* text, int code, int last)
{
    if (!text)
        return nullptr;
    return const_cast<char*>(last ? std::strrchr(text, code) : std::strchr(text, code));
}

int EnEncoding()
{
    return 0;
}

// ---------------------------------------------------------------------------
// The multibyte languages.

template <class R>
int CapitalizeBy(char* text, int mode)
{
    int flag = (mode & LINGRA_CAP_NOFIRST) ? 0 : 1;
    if (!text)
        return flag;
    UC* t = reinterpret_cast<UC*>(text);
    while (*t) {
        int len;
        int c = R::Pull(t, &len);
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (ascii)
            c = flag ? (c & ~0x20) : (c | 0x20);
        else
            c = flag ? R::Upper(c) : R::Lower(c);
        if (len == 2) {
            t[0] = static_cast<UC>(c >> 8);
            t[1] = static_cast<UC>(c);
        } else {
            t[0] = static_cast<UC>(c);
        }
        t += len;
        if (!(mode & LINGRA_CAP_ALLUPPER))
            flag = 0;
    }
    return flag;
}

template <class R>
int CompareBy(const char* a, const char* b)
{
    const UC* x = U(a);
    const UC* y = U(b);
    for (;;) {
        int la, lb;
        const unsigned ca = static_cast<unsigned>(R::Pull(x, &la));
        const unsigned cb = static_cast<unsigned>(R::Pull(y, &lb));
        if (ca != cb || ca == 0)
            return ca < cb ? -1 : ca > cb ? 1 : 0;
        x += la;
        y += lb;
    }
}

char* WideSearch(const char* text, int code, int last)
{
    if (!text || !*text)
        return nullptr;
    const UC* found = nullptr;
    for (const UC* t = U(text); *t;) {
        int len;
        if (WideRules::Pull(t, &len) == code) {
            found = t;
            if (!last)
                break;
        }
        t += len;
    }
    return reinterpret_cast<char*>(const_cast<UC*>(found));
}

const char* JaSpecial(int number)
{
    return SpecialWith(number, "\xDF", "(c)");
}

const char* KoSpecial(int number)
{
    return SpecialWith(number, "\xA1\xC6", "\xA8\xCF");
}

const char* ZhSpecial(int number)
{
    return SpecialWith(number, "\xA1\xE3", "(c)");
}

int JaEncoding()
{
    return 128;
}

int KoEncoding()
{
    return 129;
}

int ZhEncoding()
{
    return 134;
}

// ---------------------------------------------------------------------------
// The language table, ended by a record with an empty name.

const LingraLanguageRecord kLanguages[] = {
    {"en", SetRuntimeLocale, EnSpecial, EnNumChar, EnSubstring, PullCharBy<ByteRules>, EnCapitalize,
     EnCompare, MatchBytes, ByteSearch, FontEn, EnEncoding, ByteRules::Upper, ByteRules::Lower,
     PullWhiteBy<ByteRules>, IsWhite},
    {"ja", SetRuntimeLocale, JaSpecial, NumCharBy<SjisRules>, SubstringBy<SjisRules>, PullCharBy<SjisRules>,
     CapitalizeBy<SjisRules>, CompareBy<SjisRules>, MatchSjis, ByteSearch, FontJa, JaEncoding,
     SjisRules::Upper, SjisRules::Lower, PullWhiteBy<SjisRules>, IsWhite},
    {"ko", SetRuntimeLocale, KoSpecial, NumCharBy<WideRules>, SubstringBy<WideRules>, PullCharBy<WideRules>,
     CapitalizeBy<WideRules>, CompareBy<WideRules>, MatchWide, WideSearch, FontKo, KoEncoding,
     WideRules::Upper, WideRules::Lower, PullWhiteBy<WideRules>, IsWhite},
    {"zh_CN", SetRuntimeLocale, ZhSpecial, NumCharBy<WideRules>, SubstringBy<WideRules>,
     PullCharBy<WideRules>, CapitalizeBy<WideRules>, CompareBy<WideRules>, MatchWide, WideSearch, FontZh,
     ZhEncoding, WideRules::Upper, WideRules::Lower, PullWhiteBy<WideRules>, IsWhite},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
};

// Locale identifiers and their names, searched from the top.
struct LocaleName
{
    int id;
    const char* name;
};
const LocaleName kLocales[] = {
    {0x405, "cs"}, {0x407, "de"}, {0x409, "en_US"}, {0x809, "en_GB"}, {0xC0A, "es"},    {0x40C, "fr"},
    {0x410, "it"}, {0x411, "ja"}, {0x412, "ko"},    {0x415, "pl"},    {0x416, "pt_BR"}, {0x419, "ru"},
    {0x41D, "sv"}, {0x41F, "tr"}, {0x804, "zh_CN"}, {0x404, "zh_TW"}, {0x804, "zh"},
};

const LingraLanguageRecord* g_current = &kLanguages[0];
char g_name[32]; // the current language name, empty until one is set

void CopyName(char* field, const char* name)
{
    std::strncpy(field, name, 31);
    field[31] = 0;
}

const LingraLanguageRecord* FindLanguage(const char* name)
{
    if (!*name)
        return nullptr;
    for (const LingraLanguageRecord* r = kLanguages; r->name[0]; ++r)
        if (std::strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

} // namespace

const LingraLanguageRecord& Current()
{
    return *g_current;
}

} // namespace lingra

using lingra::Current;

extern "C" {

LINGRA_API int LingraSetLanguage(const char* name)
{
    char requested[32];
    lingra::CopyName(requested, name ? name : LingraSysLanguage());
    const LingraLanguageRecord* r = lingra::FindLanguage(requested);
    if (!r) {
        char two[3] = {requested[0], requested[0] ? requested[1] : '\0', 0};
        r = lingra::FindLanguage(two);
    }
    if (!r)
        r = lingra::FindLanguage("en_US");
    if (!r)
        r = lingra::FindLanguage("en");
    // Nothing changes when the record and the name are already current. (A
    // name that falls back to the current record, "de" after "en", still
    // becomes the current name.)
    if (std::strcmp(r->name, lingra::g_name) == 0 && std::strcmp(requested, lingra::g_name) == 0)
        return 0;
    lingra::g_current = r;
    r->setLocale(r->name, lingra::g_name);
    std::memcpy(lingra::g_name, requested, sizeof requested);
    return 1;
}

LINGRA_API const char* LingraLanguage(void)
{
    return lingra::g_name[0] ? lingra::g_name : LingraSysLanguage();
}

LINGRA_API const char* LingraSysLanguage(void)
{
    const int id = lingra::SysLocaleId();
    if (id == 0)
        return lingra::g_name;
    for (const lingra::LocaleName& l : lingra::kLocales)
        if (l.id == id)
            return l.name;
    return "en_US";
}

LINGRA_API int LingraIDObsolete(const char* name)
{
    if (!name)
        return 0;
    for (const lingra::LocaleName& l : lingra::kLocales)
        if (std::strcmp(l.name, name) == 0)
            return l.id;
    return 0;
}

LINGRA_API const char* LingraSpecial(int number)
{
    return Current().special(number);
}

LINGRA_API int LingraNumChar(const char* text)
{
    return Current().numChar(text);
}

LINGRA_API char* LingraSubstring(const char* text, char* buffer, int start, int count)
{
    return Current().substring(text, buffer, start, count);
}

LINGRA_API const char* LingraPullChar(const char* text, int* code, int* length)
{
    return Current().pullChar(text, code, length);
}

LINGRA_API int LingraCapitalize(char* text, int mode)
{
    return Current().capitalize(text, mode);
}

LINGRA_API int LingraCompare(const char* a, const char* b)
{
    return Current().compare(a, b);
}

LINGRA_API int LingraMatch(const char* subject, const char* pattern, int flags, int limit)
{
    return Current().match(subject, pattern, flags, limit);
}

LINGRA_API char* LingraSearch(const char* text, int code, int last)
{
    return Current().search(text, code, last);
}

LINGRA_API int LingraFont(int use, LingraLogFont* description)
{
    return Current().font(use, description);
}

LINGRA_API int LingraEncoding(void)
{
    return Current().encoding();
}

LINGRA_API int LingraCharUpper(int code)
{
    return Current().upper(code);
}

LINGRA_API int LingraCharLower(int code)
{
    return Current().lower(code);
}

LINGRA_API const char* LingraPullWhite(const char* text)
{
    return Current().pullWhite(text);
}

LINGRA_API int LingraIsWhite(int code)
{
    return Current().isWhite(code);
}

} // extern "C"
