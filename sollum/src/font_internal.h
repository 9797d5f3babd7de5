// font_internal.h -- the font record shared by the two kinds of outline
// font, the Type 1 font record the charstring interpreter runs on, and the
// helpers the font sources share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztresult.h>

#include <sollum/export.h>
#include <sollum/font.h>

// Assertion lines of the font code name this source.
#define FONT_SOURCE "font"

// The record common to both kinds; the kind's own fields follow it in the
// kind's record (Type1Font, the installed fonts' record), which starts with
// this one.
struct OFont
{
    char* name;      // display name or null
    char* cacheName; // a font id that opens the same font
    void (*destroy)(OFont* font);
    int (*buildChar)(OFont* font, int code, OFontLineFunc line, OFontCurveFunc curve, void* user);
    int (*charWidth)(OFont* font, int code); // null for Type 1 fonts
    int winding;
};

// One decrypted charstring, lenIV bytes already dropped; data is null when
// the font did not define it.
struct Charstring
{
    int length;
    uint8_t* data;
};

enum {
    kGlyphCount = 229,     // entries of the glyph name table
    kTextMaxName = 511,    // longest name taken from a font id
    kCharstringDepth = 10, // nesting of subroutines and accented parts
    kCharstringStack = 24, // operand stack entries
};

struct Type1Font
{
    OFont base;
    Charstring* subrs;  // subrCount entries, or null
    Charstring* glyphs; // kGlyphCount entries, null until the file is read
    int subrCount;
    int lenIV;
};

namespace font {

// Prints the assertion line of the font code at `line` and raises `code`.
[[noreturn]] void Fail(int line, ZTresult code);
// Raises `code` without an assertion line.
[[noreturn]] void Raise(ZTresult code);

// Reads a signed decimal integer after optional blanks and tabs into *value
// and answers the position after it; null when no digit follows or the value
// is outside the int range.
const char* ParseInt(const char* text, int* value);

// A new engine string of at most `limit` bytes of text (up to the first
// `stop` character, or the end).
char* CopyUpTo(const char* text, char stop, size_t limit);

// A zero-filled record of `size` bytes starting with an OFont whose
// functions and winding are set; it is destroyed through its destroy
// function when the caller's frame fails.
OFont* NewFont(size_t size, void (*destroy)(OFont*),
               int (*buildChar)(OFont*, int, OFontLineFunc, OFontCurveFunc, void*),
               int (*charWidth)(OFont*, int), int winding);

// Completing a font at first use: Keep takes the font's name and cache name
// aside (clearing both) and arms their return on failure, after freeing any
// names the completion set; Drop frees the kept names after success. `kept`
// must live in the caller's function, outside its frame's body.
struct KeptNames
{
    OFont* font;
    char* name;
    char* cacheName;
};
void KeepNames(OFont* font, KeptNames* kept);
void DropNames(KeptNames* kept);

// Type 1 fonts.
OFont* Type1OpenPath(const char* path); // null when not a Type 1 file
OFont* Type1OpenId(const char* id);     // "@P:" ids: read at the first build

// Glyph index of a character code in the accent encoding (0: no glyph).
int AccentGlyph(int code);

// Runs the glyph program of glyph index `glyph` (which must have a program
// or be .notdef) and answers 1 when it ended with endchar; *advance gets the
// width that hsbw or sbw set (0 when neither ran).
int CharstringBuild(const Type1Font* font, int glyph, OFontLineFunc line, OFontCurveFunc curve, void* user,
                    int* advance);

// Installed fonts.
OFont* SystemOpenId(const char* id); // "@T:" ids: opened at the first use
OFont* SystemOpenDialog();           // "@T"

} // namespace font

// For the tests: the outline of raw TrueType points (font units, y up) and
// their FreeType tags, scaled from unitsPerEm to emSquare and divided by the
// unit divisor, as the installed fonts draw it.
SOLLUM_EXTERN_C_BEGIN
SOLLUM_API void FontOutlineFromPoints(const int* xy, const char* tags, int pointCount,
                                      const int16_t* contourEnds, int contourCount, int unitsPerEm,
                                      int emSquare, OFontLineFunc line, OFontCurveFunc curve, void* user);
// The family name of the face that an installed font opened; null before
// its first use or for other fonts.
SOLLUM_API const char* FontSystemFamily(OFont* font);
SOLLUM_EXTERN_C_END
