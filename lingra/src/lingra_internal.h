// lingra_internal.h -- the language records and the character rules shared
// inside the text library.
#pragma once

#include <lingra/font.h>
#include <lingra/lang.h>
#include <lingra/match.h>

// A supported language: its name and its 15 operations.
struct LingraLanguageRecord
{
    char name[32];
    void (*setLocale)(const char* recordName, const char* currentName);
    const char* (*special)(int number);
    int (*numChar)(const char* text);
    char* (*substring)(const char* text, char* buffer, int start, int count);
    const char* (*pullChar)(const char* text, int* code, int* length);
    int (*capitalize)(char* text, int mode);
    int (*compare)(const char* a, const char* b);
    int (*match)(const char* subject, const char* pattern, int flags, int limit);
    char* (*search)(const char* text, int code, int last);
    int (*font)(int use, LingraLogFont* description);
    int (*encoding)(void);
    int (*upper)(int code);
    int (*lower)(int code);
    const char* (*pullWhite)(const char* text);
    int (*isWhite)(int code);
};

namespace lingra {

// Latin-1 upper case: small and capital letters are 32 apart.
constexpr int Latin1Upper(int c)
{
    return ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ? c - 32 : c;
}
struct Latin1UpperTable
{
    unsigned char map[256];
    constexpr Latin1UpperTable()
        : map()
    {
        for (int c = 0; c < 256; ++c)
            map[c] = static_cast<unsigned char>(Latin1Upper(c));
    }
};
inline constexpr Latin1UpperTable kLatin1Upper{};

// Character rules of the three text encodings. Pull answers the code of the
// character at `t` and stores its byte length (1 at the terminator too).
struct ByteRules
{
    static int Pull(const unsigned char* t, int* len)
    {
        *len = 1;
        return t[0];
    }
    static int Upper(int c) { return (c & ~0xFF) ? c : kLatin1Upper.map[c]; }
    static int Lower(int c)
    {
        return ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ? c + 32 : c;
    }
};

// Shift-JIS.
struct SjisRules
{
    static bool Lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
    static int Pull(const unsigned char* t, int* len)
    {
        if (Lead(t[0]) && t[1] >= 0x40) {
            *len = 2;
            return t[0] * 256 + t[1];
        }
        *len = 1;
        return t[0];
    }
    // Only the full-width letters have a case.
    static int Upper(int c) { return (c >= 0x8281 && c <= 0x829A) ? c - 33 : c; }
    static int Lower(int c) { return (c >= 0x8260 && c <= 0x8279) ? c + 33 : c; }
};

// The two-byte rule of Korean and simplified Chinese.
struct WideRules
{
    static bool Byte(unsigned b) { return b >= 0xA1 && b <= 0xFE; }
    static int Pull(const unsigned char* t, int* len)
    {
        if (Byte(t[0]) && Byte(t[1])) {
            *len = 2;
            return t[0] * 256 + t[1];
        }
        *len = 1;
        return t[0];
    }
    static int Upper(int c) { return (c >= 0xA3E1 && c <= 0xA3FA) ? c - 32 : c; }
    static int Lower(int c) { return (c >= 0xA3C1 && c <= 0xA3DA) ? c + 32 : c; }
};

// The match operation of each encoding (lingra_match.cpp).
int MatchBytes(const char* subject, const char* pattern, int flags, int limit);
int MatchSjis(const char* subject, const char* pattern, int flags, int limit);
int MatchWide(const char* subject, const char* pattern, int flags, int limit);

// The font operation of each language (lingra_font.cpp).
int FontEn(int use, LingraLogFont* description);
int FontJa(int use, LingraLogFont* description);
int FontKo(int use, LingraLogFont* description);
int FontZh(int use, LingraLogFont* description);

// The current language record (lingra_lang.cpp).
const LingraLanguageRecord& Current();

// The user's default locale identifier, from the environment (lingra_lang_sys.cpp).
int SysLocaleId();

} // namespace lingra
