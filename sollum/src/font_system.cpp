// font_system.cpp -- installed outline fonts through fontconfig and
// FreeType: "@T:" ids, the font dialog hook, glyph outlines as lines and
// cubic segments, and advance widths.
//
// Sections: the shared FreeType and fontconfig context; font descriptions
// and "@T:" ids; opening faces; outline records; the font kind.
//
// An "@T:" id describes a font the way a logical font description does: em
// square, escapement, orientation, weight, style bits, character set, pitch
// and family, face name. Opening matches the face name, weight and slant
// among the TrueType-outline faces and opens the match once per font.
// Glyphs are loaded unscaled and unhinted; their quadratic contours become
// polygon records (a run of on-curve points a line record, a run of
// off-curve points with the on-curve point that ends it a quadratic record),
// and each quadratic record becomes cubic segments by an integer rule that
// takes midpoints after the division by the unit divisor.
//
// Threads: each build uses its own buffers. The FreeType library and the
// fontconfig configuration are made with the first installed font and freed
// with the last one; making and freeing faces happens under their mutex. A
// font is used by one thread at a time.
#include <atomic>
#include <memory>
#include <mutex>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "font_internal.h"

namespace font {
namespace {

// --- The shared FreeType and fontconfig context ---------------------------------

std::mutex g_contextLock;
FT_Library g_library = nullptr; // under g_contextLock
FcConfig* g_config = nullptr;   // under g_contextLock
std::atomic<int> g_fontCount{0};
std::atomic<OFontDialogFn> g_dialog{nullptr};

// Under g_contextLock: makes the context when it is missing.
void NeedContext()
{
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        Fail(__LINE__, ZTe_FONT_BADFILE);
    }
    if (!g_config) {
        g_config = FcInitLoadConfigAndFonts();
        if (!g_config)
            Fail(__LINE__, ZTe_FONT_BADFILE);
    }
}

// One font fewer; the last one frees the context.
void ReleaseContext()
{
    if (g_fontCount.fetch_sub(1) != 1)
        return;
    std::lock_guard<std::mutex> lock(g_contextLock);
    if (g_fontCount.load() != 0)
        return;
    if (g_config)
        FcConfigDestroy(g_config);
    if (g_library)
        FT_Done_FreeType(g_library);
    g_config = nullptr;
    g_library = nullptr;
}

// --- Font descriptions and "@T:" ids -------------------------------------------

struct Description
{
    int emSquare;
    int escapement;
    int orientation;
    int weight;
    bool italic;
    bool underline;
    bool strikeOut;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    const char* face; // borrowed
};

int StyleBits(const Description& d)
{
    return (d.italic ? 1 : 0) + (d.underline ? 2 : 0) + (d.strikeOut ? 4 : 0);
}

// Reads the parameters of an "@T:" id: seven integers after the colon that
// follows "@T:", then the face name. False when the id cannot be parsed.
bool ParseId(const char* id, Description* d)
{
    *d = Description{};
    const char* p = strlen(id) >= 3 ? strchr(id + 3, ':') : nullptr;
    if (!p)
        return false;
    ++p;
    int v[7];
    for (int& value : v)
        if (!(p = ParseInt(p, &value)))
            return false;
    d->emSquare = v[0];
    d->escapement = v[1];
    d->orientation = v[2];
    d->weight = v[3];
    d->italic = v[4] & 1;
    d->underline = v[4] & 2;
    d->strikeOut = v[4] & 4;
    d->charSet = static_cast<uint8_t>(v[5]);
    d->pitchAndFamily = static_cast<uint8_t>(v[6]);
    while (*p == ' ' || *p == '\t')
        ++p;
    d->face = p;
    return true;
}

// A new engine string from a format (the size is measured first, so that
// StringFree frees it exactly).
char* Format(const char* format, ...) ZT_PRINTF(1, 2);
char* Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* text = static_cast<char*>(StdAlloc(size_t(n) + 1));
    vsnprintf(text, size_t(n) + 1, format, again);
    va_end(again);
    return text;
}

// --- Opening faces ----------------------------------------------------------------

struct PatternDeleter
{
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Opens the TrueType-outline face that best matches the description (its
// face name, weight and slant); ZTe_FONT_BADFILE when there is none.
FT_Face OpenFace(const Description& d)
{
    std::lock_guard<std::mutex> lock(g_contextLock);
    NeedContext();
    Pattern want(FcPatternCreate());
    if (!want)
        Fail(__LINE__, ZTe_OUTOFMEMORY);
    const int weight = d.weight <= 0 ? 400 : d.weight > 1000 ? 1000 : d.weight;
    FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(d.face));
    FcPatternAddInteger(want.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(want.get(), FC_SLANT, d.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(want.get(), FC_OUTLINE, FcTrue);
    FcPatternAddString(want.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcConfigSubstitute(g_config, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(g_config, want.get(), &result));
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    FcBool outline = FcFalse;
    int index = 0;
    if (!match || FcPatternGetString(match.get(), FC_FONTFORMAT, 0, &format) != FcResultMatch
        || strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0
        || FcPatternGetBool(match.get(), FC_OUTLINE, 0, &outline) != FcResultMatch || !outline
        || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        Fail(__LINE__, ZTe_FONT_BADFILE);
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    FT_Face face = nullptr;
    if (FT_New_Face(g_library, reinterpret_cast<const char*>(file), index, &face) != 0)
        Fail(__LINE__, ZTe_FONT_BADFILE);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        Fail(__LINE__, ZTe_FONT_BADFILE);
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
    return face;
}

void CloseFace(FT_Face face)
{
    std::lock_guard<std::mutex> lock(g_contextLock);
    FT_Done_Face(face);
}

// --- Outline records ----------------------------------------------------------------

// Design units to output units: the face's units scaled to the em square
// as 16.16 fixed-point values, whose integer part is divided by the unit
// divisor (truncated toward zero) and kept to 16 bits.
struct Scaler
{
    int64_t unitsPerEm;
    int64_t emSquare;
    int divisor;

    Scaler(int units, int em)
        : unitsPerEm(units)
        , emSquare(em)
        , divisor(em > 1024 ? em / 1024 : 1)
    {}

    int64_t Fixed(int64_t v) const
    {
        if (unitsPerEm == emSquare)
            return v * 65536;
        const __int128 n = static_cast<__int128>(v) * emSquare * 65536;
        __int128 q = n / unitsPerEm;
        if ((n % unitsPerEm != 0) && ((n < 0) != (unitsPerEm < 0)))
            --q; // floor
        return static_cast<int64_t>(q);
    }

    int Convert(int64_t fixed) const
    {
        const int64_t whole = fixed >> 16; // the integer part of a 16.16 value
        return static_cast<int16_t>(whole / divisor);
    }
};

struct Point
{
    int x, y;
    bool operator==(const Point&) const = default;
};

struct Drawer
{
    OFontLineFunc line;
    OFontCurveFunc curve;
    void* user;
    Point current;
    int flag;

    void Line(Point to)
    {
        if (line)
            line(user, current.x, current.y, to.x, to.y, flag);
        current = to;
        flag = 1;
    }

    void Cubic(Point c1, Point c2, Point to)
    {
        if (curve)
            curve(user, current.x, current.y, c1.x, c1.y, c2.x, c2.y, to.x, to.y, flag);
        current = to;
        flag = 1;
    }

    // A quadratic record q0 ... q(n-1), n >= 2: each off-curve point gives
    // one cubic, ending at the midpoint of it and the next (the last at
    // q(n-1)); every division truncates toward zero.
    void Quadratic(const std::vector<Point>& q)
    {
        if (q.size() < 2)
            Fail(__LINE__, ZTe_FONT_BADGLYPH);
        for (size_t i = 0; i + 1 < q.size(); ++i) {
            const Point c = q[i];
            const Point e =
                i + 2 < q.size() ? Point{(q[i].x + q[i + 1].x) / 2, (q[i].y + q[i + 1].y) / 2} : q[i + 1];
            const Point s = current;
            Cubic({(s.x + 2 * c.x) / 3, (s.y + 2 * c.y) / 3}, {(e.x + 2 * c.x) / 3, (e.y + 2 * c.y) / 3}, e);
        }
    }
};

// The segments of the contours of an outline given as 16.16 points and
// their tags: per contour a polygon starting at its first on-curve point (or
// at the midpoint of its last and first points when it has none), line and
// quadratic records, and a closing line when the last record does not end
// on the start.
void DrawOutline(const Scaler& scale, const std::vector<int64_t>& fx, const std::vector<int64_t>& fy,
                 const char* tags, const short* ends, int contourCount, Drawer& draw)
{
    const int pointCount = static_cast<int>(fx.size());
    std::vector<Point> run;
    auto point = [&](int i) { return Point{scale.Convert(fx[size_t(i)]), scale.Convert(fy[size_t(i)])}; };
    int first = 0;
    for (int c = 0; c < contourCount; ++c) {
        const int last = ends[c];
        if (last < first || last >= pointCount)
            Fail(__LINE__, ZTe_FONT_BADGLYPH);
        const int n = last - first + 1;
        int k = -1;
        for (int i = first; i <= last; ++i) {
            const int tag = FT_CURVE_TAG(tags[i]);
            if (tag == FT_CURVE_TAG_CUBIC)
                Fail(__LINE__, ZTe_FONT_BADGLYPH); // a curve record of another type
            if (tag == FT_CURVE_TAG_ON && k < 0)
                k = i;
        }
        Point start;
        int from; // the first point after the start, counted from `first`
        if (k >= 0) {
            start = point(k);
            from = k - first + 1;
        } else {
            // Every point is off the curve: the start is implied.
            start = Point{scale.Convert((fx[size_t(last)] + fx[size_t(first)]) >> 1),
                          scale.Convert((fy[size_t(last)] + fy[size_t(first)]) >> 1)};
            from = 0;
        }
        draw.current = start;
        draw.flag = 0;
        run.clear();
        const int steps = k >= 0 ? n - 1 : n;
        for (int j = 0; j < steps; ++j) {
            const int i = first + (from + j) % n;
            if (FT_CURVE_TAG(tags[i]) != FT_CURVE_TAG_ON) {
                run.push_back(point(i));
            } else if (!run.empty()) {
                run.push_back(point(i));
                draw.Quadratic(run);
                run.clear();
            } else {
                draw.Line(point(i));
            }
        }
        if (!run.empty()) {
            run.push_back(start);
            draw.Quadratic(run);
        }
        if (!(draw.current == start))
            draw.Line(start);
        first = last + 1;
    }
}

// --- The font kind ----------------------------------------------------------------------

struct SystemFont
{
    OFont base;
    FT_Face face; // null until the font is complete
    int emSquare;
    bool symbol; // the face maps codes through its symbol character map
};

// Codes 0x80-0x9F of Windows-1252 as Unicode.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

FT_UInt GlyphOf(const SystemFont* font, int code)
{
    if (code < 0)
        return 0;
    FT_ULong c = static_cast<FT_ULong>(code);
    if (font->symbol && code < 256)
        c = 0xF000 + c;
    else if (code >= 0x80 && code <= 0x9F)
        c = kWindows1252[code - 0x80];
    return FT_Get_Char_Index(font->face, c);
}

// Sets the name and cache name from the description and opens its face
// (or takes the one given).
void CompleteFrom(SystemFont* font, const Description& d, FT_Face opened)
{
    font->base.name = Format("%s %d%s", d.face, d.weight, d.italic ? " Italic" : "");
    font->base.cacheName = Format("@T:%s:%d %d %d %d %d %d %d %s", font->base.name, d.emSquare, d.escapement,
                                  d.orientation, d.weight, StyleBits(d), d.charSet, d.pitchAndFamily, d.face);
    if (d.emSquare <= 0)
        Fail(__LINE__, ZTe_FONT_BADFILE);
    font->face = opened ? opened : OpenFace(d);
    font->emSquare = d.emSquare;
    font->symbol = font->face->charmap && font->face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
}

// Completes an "@T:" font at its first use; a failure keeps its names.
void Ensure(SystemFont* font)
{
    if (font->face)
        return;
    KeptNames kept{};
    CkptInnerVoid([&] {
        KeepNames(&font->base, &kept);
        Description d;
        if (!kept.cacheName || !ParseId(kept.cacheName, &d))
            Raise(ZTe_FONT_BADFILE);
        CompleteFrom(font, d, nullptr);
        DropNames(&kept);
    });
}

Scaler ScalerOf(const SystemFont* font)
{
    return Scaler(font->face->units_per_EM, font->emSquare);
}

int Advance(const SystemFont* font, const Scaler& scale, FT_UInt glyph)
{
    FT_Fixed advance = 0;
    if (FT_Get_Advance(font->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        Fail(__LINE__, ZTe_FONT_BADGLYPH);
    return scale.Convert(scale.Fixed(advance));
}

int SystemBuildChar(OFont* base, int code, OFontLineFunc line, OFontCurveFunc curve, void* user)
{
    auto* font = reinterpret_cast<SystemFont*>(base);
    return CkptInner(0, [&] {
        Ensure(font);
        const Scaler scale = ScalerOf(font);
        const FT_UInt glyph = GlyphOf(font, code);
        if (FT_Load_Glyph(font->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            Fail(__LINE__, ZTe_FONT_BADGLYPH);
        const int width = Advance(font, scale, glyph);
        const FT_GlyphSlot slot = font->face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            Fail(__LINE__, ZTe_FONT_BADGLYPH);
        const FT_Outline& outline = slot->outline;
        std::vector<int64_t> fx(static_cast<size_t>(outline.n_points)),
            fy(static_cast<size_t>(outline.n_points));
        for (int i = 0; i < outline.n_points; ++i) {
            fx[size_t(i)] = scale.Fixed(outline.points[i].x);
            fy[size_t(i)] = scale.Fixed(outline.points[i].y);
        }
        Drawer draw{line, curve, user, {}, 0};
        DrawOutline(scale, fx, fy, outline.tags, outline.contours, outline.n_contours, draw);
        return width;
    });
}

int SystemCharWidth(OFont* base, int code)
{
    auto* font = reinterpret_cast<SystemFont*>(base);
    return CkptInner(0, [&] {
        Ensure(font);
        return Advance(font, ScalerOf(font), GlyphOf(font, code));
    });
}

void SystemDestroy(OFont* base)
{
    auto* font = reinterpret_cast<SystemFont*>(base);
    if (font->face)
        CloseFace(font->face);
    FreeHeap(font, sizeof(SystemFont));
    ReleaseContext();
}

SystemFont* NewSystemFont()
{
    auto* font = reinterpret_cast<SystemFont*>(
        NewFont(sizeof(SystemFont), SystemDestroy, SystemBuildChar, SystemCharWidth, 1));
    g_fontCount.fetch_add(1); // before anything can fail: the destroy function counts it down
    return font;
}

void CloseFaceArm(void* face)
{
    CloseFace(static_cast<FT_Face>(face));
}

} // namespace

OFont* SystemOpenId(const char* id)
{
    return CkptInner<OFont*>(nullptr, [&]() -> OFont* {
        SystemFont* font = NewSystemFont();
        font->base.name = CopyUpTo(id + 3, ':', kTextMaxName);
        font->base.cacheName = StringCopy(id);
        return &font->base;
    });
}

OFont* SystemOpenDialog()
{
    const OFontDialogFn dialog = g_dialog.load();
    LingraLogFont chosen{};
    if (!dialog || !dialog(&chosen))
        return nullptr;
    char face[sizeof chosen.faceName + 1] = {};
    memcpy(face, chosen.faceName, sizeof chosen.faceName);
    Description d{};
    d.escapement = chosen.escapement;
    d.orientation = chosen.orientation;
    d.weight = chosen.weight;
    d.italic = chosen.italic != 0;
    d.underline = chosen.underline != 0;
    d.strikeOut = chosen.strikeOut != 0;
    d.charSet = chosen.charSet;
    d.pitchAndFamily = chosen.pitchAndFamily;
    d.face = face;
    return CkptInner<OFont*>(nullptr, [&]() -> OFont* {
        SystemFont* font = NewSystemFont();
        FT_Face opened = OpenFace(d); // gives the em square
        CkptArm1(0, CloseFaceArm, opened);
        d.emSquare = opened->units_per_EM;
        CompleteFrom(font, d, opened);
        return &font->base;
    });
}

} // namespace font

extern "C" {

OFontDialogFn OFontSetDialog(OFontDialogFn dialog)
{
    return font::g_dialog.exchange(dialog);
}

void FontOutlineFromPoints(const int* xy, const char* tags, int pointCount, const int16_t* contourEnds,
                           int contourCount, int unitsPerEm, int emSquare, OFontLineFunc line,
                           OFontCurveFunc curve, void* user)
{
    using namespace font;
    CkptInnerVoid([&] {
        if (unitsPerEm <= 0 || emSquare <= 0 || pointCount < 0 || contourCount < 0)
            Fail(__LINE__, ZTe_INVALIDARG);
        const Scaler scale(unitsPerEm, emSquare);
        std::vector<int64_t> fx(static_cast<size_t>(pointCount)), fy(static_cast<size_t>(pointCount));
        for (int i = 0; i < pointCount; ++i) {
            fx[size_t(i)] = scale.Fixed(xy[2 * i]);
            fy[size_t(i)] = scale.Fixed(xy[2 * i + 1]);
        }
        Drawer draw{line, curve, user, {}, 0};
        DrawOutline(scale, fx, fy, tags, contourEnds, contourCount, draw);
    });
}

const char* FontSystemFamily(OFont* font)
{
    if (!font || font->destroy != font::SystemDestroy)
        return nullptr;
    const FT_Face face = reinterpret_cast<font::SystemFont*>(font)->face;
    return face ? face->family_name : nullptr;
}

} // extern "C"
