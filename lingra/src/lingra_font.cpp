// lingra_font.cpp -- the font list and the default interface fonts.
//
// The installed font families come from fontconfig: one entry per family
// with a TrueType-outline face, described by its most regular such face
// (weight nearest 400, upright, normal width). Families of Type 1 and CFF
// faces only are left out: the engine opens listed fonts among the TrueType
// faces, so every listed id opens its own family. FreeType reads that face's EM
// square and its classification (PANOSE) for the pitch and family byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "lingra_internal.h"

namespace lingra {
namespace {

struct FontEntry
{
    char* name;
    char* cacheName;
};

// The font list: a growing array of entry pointers (16 more at a time).
struct FontList
{
    FontEntry** entries = nullptr;
    int count = 0;
    int capacity = 0;
};

FontList g_fonts;
int g_starts = 0;
std::recursive_mutex g_fontLock;

// Character sets and pitch and family values of the font descriptions.
enum {
    kAnsiCharset = 0,
    kDefaultCharset = 1,
    kSymbolCharset = 2,
    kShiftJisCharset = 128,
    kHangulCharset = 129,
    kGb2312Charset = 134,
    kBig5Charset = 136,
};
enum {
    kFixedPitch = 1,
    kVariablePitch = 2,
    kRoman = 0x10,
    kSwiss = 0x20,
    kModern = 0x30,
    kScript = 0x40,
    kDecorative = 0x50,
};

// One face of a family as fontconfig lists it.
struct Face
{
    std::string file;
    int index = 0;
    int weight = 400;
    bool italic = false;
    bool fixed = false;
    int charSet = kAnsiCharset;
    int score = 0; // distance from the regular face
};

char* CopyText(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void FreeList()
{
    for (int i = 0; i < g_fonts.count; ++i) {
        std::free(g_fonts.entries[i]->name);
        std::free(g_fonts.entries[i]->cacheName);
        std::free(g_fonts.entries[i]);
    }
    std::free(g_fonts.entries);
    g_fonts = FontList();
}

int CharSetOf(FcPattern* font)
{
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch) {
        if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual)
            return kShiftJisCharset;
        if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ko")) == FcLangEqual)
            return kHangulCharset;
        if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) == FcLangEqual)
            return kGb2312Charset;
        if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-tw")) == FcLangEqual)
            return kBig5Charset;
    }
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && !FcCharSetHasChar(chars, 'A'))
        return kSymbolCharset;
    return kAnsiCharset;
}

bool ReadFace(FcPattern* font, std::string* family, Face* face)
{
    FcChar8* text = nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetString(font, FC_FAMILY, 0, &text) != FcResultMatch || !text || !*text)
        return false;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable)
        return false; // bitmap-only fonts are left out
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format
        || std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
        return false; // so are Type 1 and CFF faces
    *family = reinterpret_cast<const char*>(text);
    if (FcPatternGetString(font, FC_FILE, 0, &text) == FcResultMatch && text)
        face->file = reinterpret_cast<const char*>(text);
    FcPatternGetInteger(font, FC_INDEX, 0, &face->index);
    int value;
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch)
        face->weight = FcWeightToOpenType(value);
    int slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    face->italic = slant != FC_SLANT_ROMAN;
    if (FcPatternGetInteger(font, FC_SPACING, 0, &value) == FcResultMatch)
        face->fixed = value >= FC_MONO;
    face->charSet = CharSetOf(font);
    face->score =
        std::abs(face->weight - 400) + std::abs(width - FC_WIDTH_NORMAL) * 10 + (face->italic ? 10000 : 0);
    return true;
}

// The EM square and the pitch and family byte of a face, from FreeType.
void Measure(FT_Library ft, const Face& face, int* emSquare, int* pitchAndFamily)
{
    *emSquare = -1;
    *pitchAndFamily = face.fixed ? kFixedPitch | kModern : kVariablePitch;
    FT_Face f = nullptr;
    if (!ft || face.file.empty() || FT_New_Face(ft, face.file.c_str(), face.index, &f) != 0)
        return;
    if (FT_IS_SCALABLE(f) && f->units_per_EM > 0)
        *emSquare = f->units_per_EM;
    const bool fixed = face.fixed || FT_IS_FIXED_WIDTH(f);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    int family = 0;
    if (fixed) {
        family = kModern;
    } else if (os2 && os2->version != 0xFFFF) {
        // PANOSE: family kind, then serif style for text faces.
        switch (os2->panose[0]) {
        case 2:
            family = (os2->panose[1] >= 11 && os2->panose[1] <= 13) ? kSwiss : kRoman;
            if (os2->panose[3] == 9)
                family = kModern;
            break;
        case 3:
            family = kScript;
            break;
        case 4:
        case 5:
            family = kDecorative;
            break;
        default:
            family = 0;
            break;
        }
    }
    *pitchAndFamily = (fixed ? kFixedPitch : kVariablePitch) | family;
    FT_Done_Face(f);
}

bool Append(const std::string& name, const Face& face, int emSquare, int pitchAndFamily)
{
    char display[512];
    std::snprintf(display, sizeof display, "%s %d%s", name.c_str(), face.weight,
                  face.italic ? " Italic" : "");
    char cache[1200];
    std::snprintf(cache, sizeof cache, "@T:%s:%d %d %d %d %d %d %d %s", display, emSquare, 0, 0, face.weight,
                  face.italic ? 1 : 0, face.charSet, pitchAndFamily, name.c_str());
    auto* entry = static_cast<FontEntry*>(std::calloc(1, sizeof(FontEntry)));
    if (!entry)
        return false;
    entry->name = CopyText(name.c_str());
    entry->cacheName = CopyText(cache);
    if (g_fonts.count == g_fonts.capacity) {
        const int capacity = g_fonts.capacity + 16;
        void* grown = std::realloc(g_fonts.entries, sizeof(FontEntry*) * static_cast<size_t>(capacity));
        if (grown) {
            g_fonts.entries = static_cast<FontEntry**>(grown);
            g_fonts.capacity = capacity;
        }
    }
    if (!entry->name || !entry->cacheName || g_fonts.count == g_fonts.capacity) {
        std::free(entry->name);
        std::free(entry->cacheName);
        std::free(entry);
        return false;
    }
    g_fonts.entries[g_fonts.count++] = entry;
    return true;
}

int CompareEntries(const void* a, const void* b)
{
    return LingraCompare((*static_cast<FontEntry* const*>(a))->name,
                         (*static_cast<FontEntry* const*>(b))->name);
}

void BuildList()
{
    // A configuration of our own, so that the process-wide one of other
    // fontconfig users is left alone.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_SPACING, FC_SCALABLE,
                         FC_FONTFORMAT, FC_LANG, FC_CHARSET, static_cast<char*>(nullptr));
    FcFontSet* set = (all && objects) ? FcFontList(config, all, objects) : nullptr;
    std::map<std::string, Face> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        std::string family;
        Face face;
        if (!ReadFace(set->fonts[i], &family, &face))
            continue;
        auto it = families.find(family);
        if (it == families.end())
            families.emplace(family, face);
        else if (face.score < it->second.score)
            it->second = face;
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (all)
        FcPatternDestroy(all);
    FcConfigDestroy(config);

    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0)
        ft = nullptr;
    for (const auto& [name, face] : families) {
        int emSquare, pitchAndFamily;
        Measure(ft, face, &emSquare, &pitchAndFamily);
        if (!Append(name, face, emSquare, pitchAndFamily))
            break;
    }
    if (ft)
        FT_Done_FreeType(ft);
    if (g_fonts.count > 1)
        std::qsort(g_fonts.entries, static_cast<size_t>(g_fonts.count), sizeof(FontEntry*), CompareEntries);
}

// The number of entries, building the list when it is empty.
int EnsureList()
{
    std::lock_guard<std::recursive_mutex> lock(g_fontLock);
    if (g_fonts.count == 0)
        BuildList();
    return g_fonts.count;
}

void Describe(LingraLogFont* d, int charSet, const char* face, int height, int pitchAndFamily)
{
    d->weight = 400;
    d->charSet = static_cast<uint8_t>(charSet);
    d->height = height;
    d->pitchAndFamily = static_cast<uint8_t>(pitchAndFamily);
    std::strncpy(d->faceName, face, sizeof d->faceName - 1);
    d->faceName[sizeof d->faceName - 1] = 0;
}

// The font of a use: -1 the interface font, -2 the fixed-width font, 0 and
// up an entry of the font list (when `listed`).
int FontFor(int use, LingraLogFont* d, int charSet, int fixedHeight, bool listed)
{
    if (!d)
        return 0;
    std::memset(d, 0, sizeof *d);
    if (use == LINGRA_FONT_INTERFACE) {
        Describe(d, charSet, "Tahoma", 13, kSwiss);
        return 1;
    }
    if (use == LINGRA_FONT_FIXED) {
        Describe(d, charSet, "Courier New", fixedHeight, kModern);
        return 1;
    }
    if (use < 0 || !listed)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(g_fontLock);
    if (use >= EnsureList())
        return 0;
    Describe(d, charSet, g_fonts.entries[use]->name, 13, kSwiss);
    return 1;
}

} // namespace

int FontEn(int use, LingraLogFont* description)
{
    const int charSet = std::strncmp(LingraLanguage(), "en", 2) == 0 ? kAnsiCharset : kDefaultCharset;
    return FontFor(use, description, charSet, 14, true);
}

int FontJa(int use, LingraLogFont* description)
{
    return FontFor(use, description, kShiftJisCharset, 15, true);
}

int FontKo(int use, LingraLogFont* description)
{
    return FontFor(use, description, kHangulCharset, 15, false);
}

int FontZh(int use, LingraLogFont* description)
{
    return FontFor(use, description, kGb2312Charset, 15, false);
}

} // namespace lingra

extern "C" {

LINGRA_API int LingraStartup(void)
{
    std::lock_guard<std::recursive_mutex> lock(lingra::g_fontLock);
    if (lingra::g_starts++ == 0)
        lingra::FreeList();
    return 1;
}

LINGRA_API void LingraShutdown(void)
{
    std::lock_guard<std::recursive_mutex> lock(lingra::g_fontLock);
    if (lingra::g_starts > 0 && --lingra::g_starts == 0)
        lingra::FreeList();
}

LINGRA_API int LingraFontCount(void)
{
    return lingra::EnsureList();
}

LINGRA_API const char* LingraFontName(int index)
{
    std::lock_guard<std::recursive_mutex> lock(lingra::g_fontLock);
    if (index < 0 || index >= lingra::EnsureList())
        return nullptr;
    return lingra::g_fonts.entries[index]->name;
}

LINGRA_API const char* LingraFontCacheName(int index)
{
    std::lock_guard<std::recursive_mutex> lock(lingra::g_fontLock);
    if (index < 0 || index >= lingra::g_fonts.count)
        return nullptr;
    return lingra::g_fonts.entries[index]->cacheName;
}

} // extern "C"
