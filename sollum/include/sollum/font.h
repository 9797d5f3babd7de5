// font.h -- outline fonts: character codes to closed contours of straight
// lines and cubic Bezier segments, with advance widths.
//
// A font is opened from a font id:
//   "@P:<name>:<path>"   a Type 1 font file, read at the first glyph;
//   "@T:<name>:<em square> <escapement> <orientation> <weight> <style bits>
//        <character set> <pitch and family> <face name>"
//                        an installed outline font, opened at the first glyph
//                        or width (style bits: 1 italic, 2 underline, 4
//                        strike-out);
//   "@T"                 the font the user picks in the font dialog (see
//                        OFontSetDialog); null when there is none;
//   anything else        a Type 1 font file at that path, read at once.
// Type 1 files come in three layouts: plain text with a binary encrypted
// part, segmented (each segment behind a 6-byte header starting 0x80) and a
// raw resource fork of 256 bytes of header and length-prefixed resources.
//
// Glyph segments reach the caller's callbacks in drawing order, in the
// font's design units with y up: charstring units for Type 1 fonts, font
// units divided by the unit divisor (em square / 1024 when above 1024) for
// installed fonts. The flag is 0 on the first segment of a contour, 1 on the
// others and 2 on the closing line of a Type 1 closepath. The segments of a
// contour join end to start.
//
// Failures (ZTe_FONT_BADFILE, ZTe_FONT_BADGLYPH, ZTe_FONT_BADSEGMENT,
// ZTe_OUTOFMEMORY) raise into the caller's checkpoint frame; with no frame
// open, OFontLoad answers null and the build and width functions 0.
//
// Ownership and threads: the caller owns a font from OFontLoad to
// OFontDestroy and uses it from one thread at a time; different fonts may be
// used on different threads at once. Fonts opened from "@P:" and "@T:" ids
// are completed at first use and then carry the name and cache name the
// complete font gives itself (a failed completion keeps the old ones), so
// read the cache name again after the first glyph.
#pragma once

#include <stdint.h>

#include <lingra/font.h>

#include <sollum/export.h>
#include <sollum/ord.h>

typedef struct OFont OFont;

// One straight segment from (x0, y0) to (x1, y1). The result is ignored.
typedef int (*OFontLineFunc)(void* user, int x0, int y0, int x1, int y1, int flag);
// One cubic segment from (x0, y0) through (x1, y1) and (x2, y2) to (x3, y3).
// The result is ignored.
typedef int (*OFontCurveFunc)(void* user, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                              int flag);

// One entry of the installed-font list: the family name and the "@T:" id
// that opens it. Both strings are engine strings (StringCopy).
typedef struct OFontListEntry
{
    char* name;
    char* cacheName;
} OFontListEntry;

// The font dialog: fills the description with the user's choice and answers
// 1, or answers 0 when the user cancels.
typedef int (*OFontDialogFn)(LingraLogFont* description);

SOLLUM_EXTERN_C_BEGIN

// Opens a font from a font id (see above); null when a Type 1 file cannot be
// opened or is not a Type 1 font, and when the dialog is cancelled or absent.
SOLLUM_API OFont* OFontLoad(const char* id);
// Frees the font (null is ignored).
SOLLUM_API void OFontDestroy(OFont* font);
// The display name, or "" when the font has none.
SOLLUM_API const char* OFontName(OFont* font);
// A font id that opens the same font again.
SOLLUM_API const char* OFontCacheName(OFont* font);
// 0 for Type 1 fonts, 1 for installed fonts: the contour direction to
// combine by exclusive or with the caller's own.
SOLLUM_API int OFontWinding(OFont* font);
// Draws the glyph of a character code through the callbacks and answers its
// advance width, in the units of the coordinates.
SOLLUM_API int OFontBuildChar(OFont* font, int code, OFontLineFunc line, OFontCurveFunc curve, void* user);
// The advance width without the outline; 0 for Type 1 fonts (their widths
// come from OFontBuildChar).
SOLLUM_API int OFontCharWidth(OFont* font, int code);

// Kind 1 fills the list (after OrdInit) with one OFontListEntry per
// installed font family, sorted by name in the current language's order, and
// answers the count; any other kind answers 0 and leaves the list alone.
SOLLUM_API int OFontGetList(int kind, OrdArray* list);
// Frees the entries and the list's storage (the OrdArray stays the caller's).
SOLLUM_API void OFontFreeList(OrdArray* list);

// Sets the font dialog that "@T" shows and answers the previous one. There is
// none by default (a headless engine): "@T" then opens nothing.
SOLLUM_API OFontDialogFn OFontSetDialog(OFontDialogFn dialog);

SOLLUM_EXTERN_C_END
