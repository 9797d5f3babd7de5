// Installed outline fonts: "@T:" ids and the dialog hook over DejaVu Sans
// (2048 units per em), the record builder over synthetic points and tags,
// and fontconfig pointed at test folders.
#include "font_test_util.h"

#include <stdlib.h>
#include <string.h>

#include <thread>

#include "../src/font_internal.h"

namespace {

using namespace fonttest;

const char* const kDejaVu = "@T:DejaVu Sans 400:2048 0 0 400 0 0 34 DejaVu Sans";

std::string DejaVuAt(int emSquare)
{
    return "@T:DejaVu Sans 400:" + std::to_string(emSquare) + " 0 0 400 0 0 34 DejaVu Sans";
}

TEST(SystemFont, DejaVuSansIsHalved)
{
    FontPtr font(Load(kDejaVu));
    ASSERT_TRUE(font);
    EXPECT_STREQ(OFontName(font.get()), "DejaVu Sans 400");
    EXPECT_EQ(OFontWinding(font.get()), 1);
    EXPECT_EQ(FontSystemFamily(font.get()), nullptr); // not opened yet

    const Glyph space = BuildGlyph(font.get(), ' ');
    EXPECT_EQ(space.code, 0);
    EXPECT_TRUE(space.segments.empty());
    EXPECT_EQ(space.width, 325); // 651 units
    EXPECT_STREQ(FontSystemFamily(font.get()), "DejaVu Sans");
    EXPECT_EQ(OFontCacheName(font.get()), std::string(kDejaVu));
    EXPECT_EQ(OFontCharWidth(font.get(), ' '), 325);

    // "I": (201, 1493) (403, 1493) (403, 0) (201, 0), all on the curve.
    const Glyph i = BuildGlyph(font.get(), 'I');
    EXPECT_EQ(i.Text(), "L 100 746 201 746 0; L 201 746 201 0 1; L 201 0 100 0 1; L 100 0 100 746 1");
    EXPECT_EQ(i.width, 302);

    // "o": two closed contours of cubics, the first starting at (627, 991)
    // with the off-curve points (479, 991) and (307, 760).
    const Glyph o = BuildGlyph(font.get(), 'o');
    EXPECT_EQ(o.width, 626);
    ASSERT_FALSE(o.segments.empty());
    EXPECT_EQ(o.segments[0], "C 313 495 263 495 224 475 196 437 0");
    int contours = 0;
    for (const std::string& s : o.segments) {
        EXPECT_EQ(s[0], 'C') << s;
        contours += s.back() == '0';
    }
    EXPECT_EQ(contours, 2);
}

TEST(SystemFont, EmSquareOfTheId)
{
    struct Case
    {
        int emSquare;
        int spaceWidth; // 651 units scaled to the em square, then divided
    };
    const Case cases[] = {{2048, 325}, {1000, 317}, {1024, 325}, {1500, 476}, {4096, 325}};
    for (const Case& c : cases) {
        FontPtr font(Load(DejaVuAt(c.emSquare)));
        ASSERT_TRUE(font);
        EXPECT_EQ(OFontCharWidth(font.get(), ' '), c.spaceWidth) << c.emSquare;
        EXPECT_EQ(OFontCacheName(font.get()), DejaVuAt(c.emSquare));
    }
}

TEST(SystemFont, CodesMapThroughWindows1252)
{
    FontPtr font(Load(kDejaVu));
    ASSERT_TRUE(font);
    const int euro = OFontCharWidth(font.get(), 0x20AC);
    EXPECT_GT(euro, 0);
    EXPECT_EQ(OFontCharWidth(font.get(), 0x80), euro);
    EXPECT_EQ(BuildGlyph(font.get(), 0x80).segments, BuildGlyph(font.get(), 0x20AC).segments);
    EXPECT_EQ(BuildGlyph(font.get(), 0xE9).segments, BuildGlyph(font.get(), 0x00E9).segments);
    // A character the font lacks draws glyph 0.
    const Glyph missing = BuildGlyph(font.get(), 0xE000);
    EXPECT_EQ(missing.code, 0);
    EXPECT_FALSE(missing.segments.empty());
    EXPECT_EQ(BuildGlyph(font.get(), -5).segments, missing.segments);
}

// Face names are kept whole, however long; a face that is not installed
// opens the configuration's substitute among the TrueType faces.
TEST(SystemFont, LongFaceNamesStayWhole)
{
    const std::string face(40, 'Q');
    const std::string id = "@T:Long:2048 0 0 400 0 0 34 " + face;
    FontPtr font(Load(id));
    ASSERT_TRUE(font);
    EXPECT_EQ(BuildGlyph(font.get(), 'A').code, 0);
    EXPECT_EQ(OFontName(font.get()), face + " 400");
    EXPECT_EQ(OFontCacheName(font.get()), "@T:" + face + " 400:2048 0 0 400 0 0 34 " + face);
}

TEST(SystemFont, UnusableIds)
{
    const std::string cases[] = {
        "@T:Nothing",                                    // no second colon
        "@T:X:99999999999 0 0 400 0 0 34 DejaVu Sans",   // beyond the int range
        "@T:X:2048 0 0 400 0 0 -2147483649 DejaVu Sans", // likewise
        "@T:X:2048 0 0",                                 // numbers missing
        "@T:X:0 0 0 400 0 0 34 DejaVu Sans",             // no em square
        "@T:X:-2048 0 0 400 0 0 34 DejaVu Sans",
    };
    for (const std::string& id : cases) {
        FontPtr font(Load(id));
        ASSERT_TRUE(font) << id;
        const std::string name = OFontName(font.get());
        const Glyph g = BuildGlyph(font.get(), 'A');
        EXPECT_EQ(g.code, ZTe_FONT_BADFILE) << id;
        EXPECT_TRUE(g.segments.empty()) << id;
        int width = -1;
        EXPECT_EQ(CkptBoundary([&] { width = OFontCharWidth(font.get(), 'A'); }), ZTe_FONT_BADFILE) << id;
        EXPECT_EQ(OFontCacheName(font.get()), id);
        EXPECT_EQ(OFontName(font.get()), name);
    }
}

LingraLogFont g_chosen;

int Choose(LingraLogFont* description)
{
    *description = g_chosen;
    return 1;
}

int Cancel(LingraLogFont*)
{
    return 0;
}

TEST(SystemFont, DialogHook)
{
    ZTresult code = 1;
    EXPECT_EQ(Load("@T", &code), nullptr); // headless: no dialog
    EXPECT_EQ(code, 0);

    OFontSetDialog(Cancel);
    EXPECT_EQ(Load("@T", &code), nullptr);
    EXPECT_EQ(code, 0);

    g_chosen = LingraLogFont{};
    g_chosen.weight = 400;
    g_chosen.pitchAndFamily = 34;
    strcpy(g_chosen.faceName, "DejaVu Sans");
    EXPECT_EQ(OFontSetDialog(Choose), Cancel);
    FontPtr font(Load("@T"));
    ASSERT_TRUE(font);
    EXPECT_STREQ(OFontName(font.get()), "DejaVu Sans 400");
    EXPECT_EQ(OFontCacheName(font.get()), std::string(kDejaVu));
    EXPECT_STREQ(FontSystemFamily(font.get()), "DejaVu Sans");
    EXPECT_EQ(BuildGlyph(font.get(), ' ').width, 325);
    EXPECT_EQ(OFontSetDialog(nullptr), Choose);
}

// Records built from raw points and FreeType tags (1 on the curve, 0
// quadratic off the curve, 2 cubic).
struct Contour
{
    std::vector<int> xy;
    std::string tags;
};

Glyph Outline(const std::vector<Contour>& contours, int unitsPerEm, int emSquare)
{
    std::vector<int> xy;
    std::string tags;
    std::vector<int16_t> ends;
    for (const Contour& c : contours) {
        xy.insert(xy.end(), c.xy.begin(), c.xy.end());
        for (char t : c.tags)
            tags += static_cast<char>(t - '0');
        ends.push_back(static_cast<int16_t>(tags.size() - 1));
    }
    Glyph g;
    g.code = CkptBoundary([&] {
        FontOutlineFromPoints(xy.data(), tags.data(), static_cast<int>(tags.size()), ends.data(),
                              static_cast<int>(ends.size()), unitsPerEm, emSquare, RecordLine, RecordCurve,
                              &g.segments);
    });
    return g;
}

TEST(SystemFont, RecordsFromPointsAndTags)
{
    struct Case
    {
        const char* what;
        std::vector<Contour> contours;
        int unitsPerEm, emSquare;
        std::string segments;
        ZTresult code = 0;
    };
    const Contour triangle = {{3000, -3001, 4000, 0, 0, 999}, "111"};
    const Case cases[] = {
        {"em square 1000 keeps the units",
         {triangle},
         1000,
         1000,
         "L 3000 -3001 4000 0 0; L 4000 0 0 999 1; L 0 999 3000 -3001 1"},
        {"so does 1024",
         {triangle},
         1024,
         1024,
         "L 3000 -3001 4000 0 0; L 4000 0 0 999 1; L 0 999 3000 -3001 1"},
        {"1500 has divisor 1",
         {triangle},
         1500,
         1500,
         "L 3000 -3001 4000 0 0; L 4000 0 0 999 1; L 0 999 3000 -3001 1"},
        {"2048 halves, toward zero",
         {triangle},
         2048,
         2048,
         "L 1500 -1500 2000 0 0; L 2000 0 0 499 1; L 0 499 1500 -1500 1"},
        {"units scaled to the em square first, down to the integer part",
         {triangle},
         2048,
         1000,
         "L 1464 -1466 1953 0 0; L 1953 0 0 487 1; L 0 487 1464 -1466 1"},
        {"a quadratic run: midpoints and thirds after the division, toward zero",
         {{{0, 0, 10, 10, 20, -5, 30, 0}, "1001"}},
         1000,
         1000,
         "C 0 0 6 6 11 7 15 2 0; C 15 2 18 -2 23 -3 30 0 1; L 30 0 0 0 1"},
        {"a record of 2 points: one cubic through q0 to q1",
         {{{0, 0, 10, 20, 40, 0}, "101"}},
         1000,
         1000,
         "C 0 0 6 13 20 13 40 0 0; L 40 0 0 0 1"},
        {"a contour starting off the curve starts at its first on-curve point",
         {{{10, 20, 40, 0, 0, 0}, "011"}},
         1000,
         1000,
         "L 40 0 0 0 0; C 0 0 6 13 20 13 40 0 1"},
        {"no on-curve point: the start is the midpoint of the last and the first",
         {{{0, 0, 10, 0, 10, 10, 0, 10}, "0000"}},
         1000,
         1000,
         "C 0 5 0 1 1 0 5 0 0; C 5 0 8 0 10 1 10 5 1; C 10 5 10 8 8 10 5 10 1; C 5 10 1 10 0 8 0 5 1"},
        {"an implied start takes the integer part (down)",
         {{{-1, 0, 0, 3}, "00"}},
         1000,
         1000,
         "C -1 1 -1 0 0 0 0 1 0; C 0 1 0 2 0 2 -1 1 1"},
        {"a contour that ends on its start gets no closing line",
         {{{0, 0, 10, 0, 10, 10, 0, 0}, "1111"}},
         1000,
         1000,
         "L 0 0 10 0 0; L 10 0 10 10 1; L 10 10 0 0 1"},
        {"each contour starts with flag 0",
         {{{0, 0, 5, 0}, "11"}, {{7, 7, 8, 8}, "11"}},
         1000,
         1000,
         "L 0 0 5 0 0; L 5 0 0 0 1; L 7 7 8 8 0; L 8 8 7 7 1"},
        {"a single point draws nothing", {{{4, 4}, "1"}}, 1000, 1000, ""},
        {"a cubic tag is another record type",
         {{{0, 0, 10, 10, 20, 10, 30, 0}, "1221"}},
         1000,
         1000,
         "",
         ZTe_FONT_BADGLYPH},
    };
    for (const Case& c : cases) {
        const Glyph g = Outline(c.contours, c.unitsPerEm, c.emSquare);
        EXPECT_EQ(g.code, c.code) << c.what;
        EXPECT_EQ(g.Text(), c.segments) << c.what;
    }
}

// fontconfig pointed at a folder of its own: a face name with no TrueType
// match there cannot be opened (no substitute of another format).
TEST(SystemFont, NoUsableMatch)
{
    const std::string empty = (TempFolder() / "nofonts").string();
    std::filesystem::create_directories(empty);
    const char* type1 = "/usr/share/fonts/X11/Type1";
    for (const std::string& folder : {empty, std::string(type1)}) {
        if (!std::filesystem::exists(folder))
            continue;
        const std::string conf =
            WriteFile("fonts.conf",
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig><dir>"
                          + folder + "</dir><cachedir>" + (TempFolder() / "cache").string()
                          + "</cachedir></fontconfig>\n");
        const char* before = getenv("FONTCONFIG_FILE");
        const std::string saved = before ? before : "";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        FontPtr font(Load("@T:Nimbus Sans 400:1000 0 0 400 0 0 34 Nimbus Sans"));
        ASSERT_TRUE(font);
        EXPECT_EQ(BuildGlyph(font.get(), 'A').code, ZTe_FONT_BADFILE) << folder;
        font.reset(); // the last font: the configuration goes with it
        if (before)
            setenv("FONTCONFIG_FILE", saved.c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }
    FontPtr font(Load(kDejaVu));
    EXPECT_EQ(BuildGlyph(font.get(), ' ').width, 325);
}

// Fonts of their own on several threads at once.
TEST(SystemFont, Threads)
{
    const Glyph expected = [] {
        FontPtr font(Load(kDejaVu));
        return BuildGlyph(font.get(), 'g');
    }();
    std::vector<Glyph> results(4);
    std::vector<std::thread> threads;
    for (Glyph& result : results)
        threads.emplace_back([&result] {
            FontPtr font(Load(kDejaVu));
            result = BuildGlyph(font.get(), 'g');
        });
    for (std::thread& t : threads)
        t.join();
    for (const Glyph& g : results)
        EXPECT_EQ(g.segments, expected.segments);
}

} // namespace
