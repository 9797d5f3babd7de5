// font.h -- the font list and the default interface fonts.
//
// The list holds the installed font families, sorted by name in the current
// language's order, each with the cache name under which the drawing code
// caches the font. It is built on first use (from fontconfig and FreeType)
// and freed by the last LingraShutdown; it is not rebuilt when fonts are
// installed while the engine runs.
#pragma once

#include <stdint.h>

#include <lingra/export.h>

// A logical font description.
typedef struct LingraLogFont
{
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily; // pitch in the low bits (1 fixed, 2 variable), family above
    char faceName[32];
} LingraLogFont;

// Uses of LingraFont; 0 and up name an entry of the font list.
enum {
    LINGRA_FONT_INTERFACE = -1,
    LINGRA_FONT_FIXED = -2,
};

LINGRA_EXTERN_C_BEGIN

// Start and stop nest; the first start empties the list, the last stop
// frees it. LingraStartup answers 1.
LINGRA_API int LingraStartup(void);
LINGRA_API void LingraShutdown(void);

// The number of font families, building the list when it is empty.
LINGRA_API int LingraFontCount(void);
// The family name of an entry (the list is built when empty); null outside
// 0 to count - 1.
LINGRA_API const char* LingraFontName(int index);
// The cache name of an entry, "@T:<name> <weight>[ Italic]:<em square>
// <escapement> <orientation> <weight> <style bits> <character set> <pitch and
// family> <name>"; null outside the range.
LINGRA_API const char* LingraFontCacheName(int index);
// Fills `description` with the current language's font for a use; answers 1,
// or 0 when the use has no font.
LINGRA_API int LingraFont(int use, LingraLogFont* description);

LINGRA_EXTERN_C_END
