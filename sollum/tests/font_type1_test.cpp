// Type 1 font files: the URW fonts of Debian in their three layouts against
// FreeType's reading of the same file, and small fonts made by the tests for
// the dictionary rules and for damaged files.
#include "font_test_util.h"

#include <stdlib.h>
#include <string.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

using namespace fonttest;

const char* const kNimbusPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
const char* const kNimbusT1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

bool Exists(const char* path)
{
    return std::filesystem::exists(path);
}

std::vector<Glyph> AllGlyphs(OFont* font)
{
    std::vector<Glyph> glyphs;
    for (int code = 0; code < 256; ++code)
        glyphs.push_back(BuildGlyph(font, code));
    return glyphs;
}

TEST(Type1Urw, LayoutsGiveTheSameGlyphs)
{
    ASSERT_TRUE(Exists(kNimbusPfb) && Exists(kNimbusT1))
        << "fonts-urw-base35 is missing: scripts/setup.sh installs it";
    const std::string raw = (TempFolder() / "NimbusSans.raw").string();
    const std::string command = std::string("t1mac --raw -o '") + raw + "' '" + kNimbusPfb + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "t1mac failed (t1utils: scripts/setup.sh installs it)";

    FontPtr segmented(Load(kNimbusPfb)), plain(Load(kNimbusT1)), resource(Load(raw));
    ASSERT_TRUE(segmented && plain && resource);
    EXPECT_STREQ(OFontName(segmented.get()), "Nimbus Sans");
    EXPECT_EQ(OFontCacheName(segmented.get()), std::string("@P:Nimbus Sans:") + kNimbusPfb);
    EXPECT_EQ(OFontCacheName(resource.get()), "@P:Nimbus Sans:" + raw);
    EXPECT_EQ(OFontWinding(segmented.get()), 0);
    EXPECT_EQ(OFontCharWidth(segmented.get(), 'A'), 0);

    const std::vector<Glyph> expected = AllGlyphs(segmented.get());
    EXPECT_EQ(expected['A'].width, 667);
    EXPECT_EQ(expected['A'].code, 0);
    const std::vector<Glyph> fromPlain = AllGlyphs(plain.get()), fromResource = AllGlyphs(resource.get());
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(fromPlain[code].segments, expected[code].segments) << code;
        EXPECT_EQ(fromPlain[code].width, expected[code].width) << code;
        EXPECT_EQ(fromResource[code].segments, expected[code].segments) << code;
        EXPECT_EQ(fromResource[code].width, expected[code].width) << code;
    }
}

// The glyph name of a code in the text encoding: Latin-1 through the font's
// Unicode character map, and the codes where the encoding differs.
std::string NameOf(FT_Face face, int code)
{
    static const std::map<int, const char*> kOther = {
        {39, "quoteright"},    {45, "minus"},       {96, "quoteleft"},  {144, "dotlessi"}, {145, "grave"},
        {146, "acute"},        {147, "circumflex"}, {148, "tilde"},     {149, "macron"},   {150, "breve"},
        {151, "dotaccent"},    {152, "tilde"},      {153, "trademark"}, {154, "ring"},     {155, "cedilla"},
        {157, "hungarumlaut"}, {158, "ogonek"},     {159, "caron"},     {160, "space"},    {173, "hyphen"},
    };
    if (auto it = kOther.find(code); it != kOther.end())
        return it->second;
    if (code < 32 || (code >= 127 && code < 160))
        return ".notdef";
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    char name[64] = ".notdef";
    if (index)
        FT_Get_Glyph_Name(face, index, name, sizeof name);
    return name;
}

struct OutlinePoint
{
    int x, y;
    bool on;
    bool operator==(const OutlinePoint&) const = default;
};
using Contours = std::vector<std::vector<OutlinePoint>>;

// Our segments as FreeType keeps them: per contour its points, the closing
// line left out, and a last point that repeats the first one dropped.
Contours FromSegments(const std::vector<std::string>& segments)
{
    Contours contours;
    for (const std::string& text : segments) {
        std::istringstream in(text);
        char kind;
        in >> kind;
        int v[8], n = kind == 'L' ? 4 : 8, flag;
        for (int i = 0; i < n; ++i)
            in >> v[i];
        in >> flag;
        if (flag == 2)
            continue;
        if (flag == 0)
            contours.push_back({{v[0], v[1], true}});
        for (int i = 2; i < n; i += 2)
            contours.back().push_back({v[i], v[i + 1], i == n - 2});
    }
    for (auto& c : contours)
        if (c.size() > 1 && c.front() == c.back())
            c.pop_back();
    return contours;
}

Contours FromFreeType(const FT_Outline& outline)
{
    Contours contours;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        contours.emplace_back();
        for (int i = first; i <= outline.contours[c]; ++i)
            contours.back().push_back({static_cast<int>(outline.points[i].x),
                                       static_cast<int>(outline.points[i].y),
                                       FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON});
        first = outline.contours[c] + 1;
    }
    return contours;
}

TEST(Type1Urw, GlyphsMatchFreeTypePointForPoint)
{
    ASSERT_TRUE(Exists(kNimbusPfb)) << "fonts-urw-base35 is missing: scripts/setup.sh installs it";
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, kNimbusPfb, 0, &face), 0);
    FontPtr font(Load(kNimbusPfb));
    ASSERT_TRUE(font);
    int compared = 0;
    for (int code = 0; code < 256; ++code) {
        std::string name = NameOf(face, code);
        FT_UInt index = FT_Get_Name_Index(face, name.c_str());
        if (!index)
            index = FT_Get_Name_Index(face, ".notdef");
        ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0) << name;
        const Glyph g = BuildGlyph(font.get(), code);
        ASSERT_EQ(g.code, 0) << code << " " << name;
        EXPECT_EQ(g.width, face->glyph->metrics.horiAdvance) << code << " " << name;
        EXPECT_EQ(FromSegments(g.segments), FromFreeType(face->glyph->outline)) << code << " " << name;
        compared += face->glyph->outline.n_points > 0;
    }
    EXPECT_GT(compared, 180);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(Type1Urw, PathIdsReadTheFileAtTheFirstBuild)
{
    ASSERT_TRUE(Exists(kNimbusPfb)) << "fonts-urw-base35 is missing: scripts/setup.sh installs it";
    const std::string id = std::string("@P:Sans:") + kNimbusPfb;
    FontPtr font(Load(id));
    ASSERT_TRUE(font);
    EXPECT_STREQ(OFontName(font.get()), "Sans");
    EXPECT_EQ(OFontCacheName(font.get()), id);
    EXPECT_EQ(BuildGlyph(font.get(), 'A').width, 667);
    EXPECT_STREQ(OFontName(font.get()), "Nimbus Sans");
    EXPECT_EQ(OFontCacheName(font.get()), std::string("@P:Nimbus Sans:") + kNimbusPfb);
}

// --- Small fonts made here --------------------------------------------------------

Type1Recipe SquareFont()
{
    Type1Recipe recipe;
    recipe.subrs = {"return", "return", "return", "return"};
    recipe.glyphs = {
        {".notdef", "0 250 hsbw 0 0 rmoveto 10 0 rlineto endchar"},
        {"B", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar"},
    };
    return recipe;
}

TEST(Type1File, PathIdsKeepTheirNamesWhenCompletionFails)
{
    struct Case
    {
        std::string id;
        ZTresult code;
    };
    const std::string missing = (TempFolder() / "missing.pfa").string();
    const std::string notType1 = WriteFile("document.ps", "%!PS-Adobe-3.0\n%%Title: a page\nshowpage\n");
    const Case cases[] = {
        {"@P:Old:" + missing, ZTe_FONT_BADFILE},
        {"@P:NoPath", ZTe_FONT_BADFILE},
        {"@P:Doc:" + notType1, ZTe_FONT_BADFILE},
    };
    for (const Case& c : cases) {
        FontPtr font(Load(c.id));
        ASSERT_TRUE(font) << c.id;
        const std::string name = OFontName(font.get());
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Glyph g = BuildGlyph(font.get(), 'B');
            EXPECT_EQ(g.code, c.code) << c.id;
            EXPECT_TRUE(g.segments.empty()) << c.id;
            EXPECT_EQ(OFontName(font.get()), name) << c.id;
            EXPECT_EQ(OFontCacheName(font.get()), c.id) << c.id;
        }
    }
}

TEST(Type1File, OtherFilesGiveNullWithoutAnError)
{
    const std::string cases[] = {
        WriteFile("page.ps", "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n"),
        WriteFile("short.pfa", "%!Font"),
        WriteFile("empty.pfa", ""),
        (TempFolder() / "nothing-here.pfa").string(),
    };
    for (const std::string& path : cases) {
        ZTresult code = 1;
        EXPECT_EQ(Load(path, &code), nullptr) << path;
        EXPECT_EQ(code, 0) << path;
    }
}

TEST(Type1File, LayoutsAndHeaders)
{
    const Type1Parts parts = Build(SquareFont());
    Type1Recipe fontType1 = SquareFont();
    fontType1.header = "%!  FontType1-1.0: TestSans";
    const std::string files[] = {
        WriteFile("plain.pfa", Plain(parts)),
        WriteFile("segmented.pfb", Segmented(parts)),
        WriteFile("resource.raw", Resource(parts)),
        WriteFile("small-resources.raw", Resource(parts, 40)),
        WriteFile("fonttype1.pfa", Plain(Build(fontType1))),
    };
    for (const std::string& path : files) {
        FontPtr font(Load(path));
        ASSERT_TRUE(font) << path;
        EXPECT_EQ(BuildGlyph(font.get(), 'B').Text(), "L 0 0 100 0 0; L 100 0 100 100 1; L 100 100 0 0 2")
            << path;
        EXPECT_EQ(OFontCacheName(font.get()), "@P:Test Sans:" + path);
    }
}

TEST(Type1File, DictionaryRules)
{
    // Codes without a glyph, and glyphs the font lacks, draw .notdef.
    Type1Recipe recipe = SquareFont();
    recipe.glyphs.push_back({"B", "0 999 hsbw endchar"});     // a second entry for a name: skipped
    recipe.glyphs.push_back({"uni0041", "0 1 hsbw endchar"}); // a name outside the table: skipped
    recipe.fullName = "50% (Sans)";
    FontPtr font(Load(WriteFile("rules.pfa", Plain(Build(recipe)))));
    ASSERT_TRUE(font);
    EXPECT_STREQ(OFontName(font.get()), "50% (Sans)");
    EXPECT_EQ(BuildGlyph(font.get(), 'B').width, 500);
    for (int code : {0, 127, 156, int('A'), int('Z'), 256, -1, 100000}) {
        const Glyph g = BuildGlyph(font.get(), code);
        EXPECT_EQ(g.code, 0) << code;
        EXPECT_EQ(g.width, 250) << code;
        EXPECT_EQ(g.Text(), "L 0 0 10 0 0") << code;
    }

    // Without .notdef nothing is drawn and the build fails.
    recipe = SquareFont();
    recipe.glyphs.erase(recipe.glyphs.begin());
    font.reset(Load(WriteFile("nonotdef.pfa", Plain(Build(recipe)))));
    ASSERT_TRUE(font);
    const Glyph g = BuildGlyph(font.get(), 'A');
    EXPECT_EQ(g.code, ZTe_FONT_BADGLYPH);
    EXPECT_TRUE(g.segments.empty());

    // No FullName: no name, and "@P::" with the path as cache name.
    recipe = SquareFont();
    recipe.fullName.reset();
    const std::string nameless = WriteFile("nameless.pfa", Plain(Build(recipe)));
    font.reset(Load(nameless));
    ASSERT_TRUE(font);
    EXPECT_STREQ(OFontName(font.get()), "");
    EXPECT_EQ(OFontCacheName(font.get()), "@P::" + nameless);

    // A colon in the full name does not hide the path in the cache name.
    recipe = SquareFont();
    recipe.fullName = "Test: Sans";
    const std::string colon = WriteFile("colon.pfa", Plain(Build(recipe)));
    font.reset(Load(colon));
    ASSERT_TRUE(font);
    EXPECT_STREQ(OFontName(font.get()), "Test: Sans");
    EXPECT_EQ(OFontCacheName(font.get()), "@P:Test  Sans:" + colon);
    FontPtr again(Load(OFontCacheName(font.get())));
    EXPECT_EQ(BuildGlyph(again.get(), 'B').width, 500);
}

TEST(Type1File, LenIVAndComments)
{
    for (int lenIV : {0, 4, 9}) {
        Type1Recipe recipe = SquareFont();
        recipe.lenIV = lenIV;
        FontPtr font(Load(WriteFile("leniv.pfa", Plain(Build(recipe)))));
        ASSERT_TRUE(font) << lenIV;
        EXPECT_EQ(BuildGlyph(font.get(), 'B').width, 500) << lenIV;
    }

    // A comment at a line start is skipped inside the encrypted part too.
    Type1Recipe recipe = SquareFont();
    recipe.beforeSubrs = "% /Subrs 99 array\n%\n";
    recipe.subrs = {"7 0 rlineto return"};
    recipe.glyphs[1].second = "0 500 hsbw 0 callsubr endchar";
    FontPtr font(Load(WriteFile("comments.pfa", Plain(Build(recipe)))));
    ASSERT_TRUE(font);
    EXPECT_EQ(BuildGlyph(font.get(), 'B').Text(), "L 0 0 7 0 0");

    // A second Subrs array is passed over: the first one stays.
    recipe.beforeSubrs = "/Subrs 1 array\ndup 0 " + Entry(Program("1 0 rlineto return"), 4) + " NP\nend\n";
    font.reset(Load(WriteFile("twosubrs.pfa", Plain(Build(recipe)))));
    ASSERT_TRUE(font);
    EXPECT_EQ(BuildGlyph(font.get(), 'B').Text(), "L 0 0 1 0 0");
}

// Damaged and hostile files: each fails with its code while opening, and
// nothing is leaked or read out of bounds.
TEST(Type1File, DamagedFiles)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        ZTresult code;
    };
    auto recipe = [](auto change) {
        Type1Recipe s = SquareFont();
        change(s);
        return Plain(Build(s));
    };
    const Type1Parts good = Build(SquareFont());
    std::string badSecondHeader = Segmented(good);
    badSecondHeader[6 + good.clear.size() + 1] = 5;
    std::string badResource = Resource(good);
    badResource[256] = 1;
    const Case cases[] = {
        {"dup index equal to the count", recipe([](Type1Recipe& s) { s.subrCount = "3"; }), ZTe_FONT_BADFILE},
        {"negative subroutine count", recipe([](Type1Recipe& s) { s.subrCount = "-1"; }), ZTe_FONT_BADFILE},
        {"subroutine count beyond the file", recipe([](Type1Recipe& s) { s.subrCount = "99999999"; }),
         ZTe_FONT_BADFILE},
        {"subroutine count beyond the int range", recipe([](Type1Recipe& s) { s.subrCount = "99999999999"; }),
         ZTe_FONT_BADFILE},
        {"negative lenIV", recipe([](Type1Recipe& s) { s.lenIV = -1; }), ZTe_FONT_BADFILE},
        {"lenIV above an entry's length", recipe([](Type1Recipe& s) { s.beforeSubrs = "/lenIV 40 def\n"; }),
         ZTe_FONT_BADFILE},
        {"entry length beyond the file",
         recipe([](Type1Recipe& s) { s.beforeSubrs = "/Subrs 1 array\ndup 0 99999 RD xy"; }),
         ZTe_FONT_BADFILE},
        {"negative entry length",
         recipe([](Type1Recipe& s) { s.beforeSubrs = "/Subrs 1 array\ndup 0 -5 RD xy"; }), ZTe_FONT_BADFILE},
        {"no CharStrings", good.clear + Encrypt("/Private 8 dict dup begin end", 55665, 4), ZTe_FONT_BADFILE},
        {"unclosed string at the end", "%!PS-AdobeFont-1.0: X\n10 dict begin\n/FullName (abc (def) ",
         ZTe_FONT_BADFILE},
        {"eexec not followed by a blank", "%!PS-AdobeFont-1.0: X\n10 dict begin\ncurrentfile eexec/x",
         ZTe_FONT_BADFILE},
        {"bad segment header", badSecondHeader, ZTe_FONT_BADSEGMENT},
        {"segmented file cut short", Segmented(good).substr(0, 6 + good.clear.size() + 3),
         ZTe_FONT_BADSEGMENT},
        {"resource length with upper bytes", badResource, ZTe_FONT_BADSEGMENT},
    };
    int index = 0;
    for (const Case& c : cases) {
        ZTresult code = 0;
        EXPECT_EQ(Load(WriteFile("damaged" + std::to_string(index++), c.bytes), &code), nullptr) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
    }
}

// With no frame open above it, a failing load answers null and a failing
// build 0, the code latched.
TEST(Type1File, FailuresWithoutAFrame)
{
    Type1Recipe s = SquareFont();
    s.lenIV = -1;
    const std::string path = WriteFile("noframe.pfa", Plain(Build(s)));
    CkptLatchCode();
    EXPECT_EQ(OFontLoad(path.c_str()), nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_FONT_BADFILE);
    OFont* font = OFontLoad("@P:x:/no/such/file");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(OFontBuildChar(font, 'A', RecordLine, RecordCurve, nullptr), 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_FONT_BADFILE);
    OFontDestroy(font);
}

} // namespace

// Inputs the fuzz target found faults with (sollum/fuzz/font_fuzz.cpp): each
// now opens or fails with a font code, and its glyphs build or fail alike.
TEST(Type1File, FuzzFindings)
{
    const char* data = getenv("GLISTEN_TEST_DATA");
    ASSERT_NE(data, nullptr);
    int count = 0;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(data) / "font")) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string path = WriteFile("finding", FuzzInputFont(input));
        ZTresult code = 0;
        FontPtr font(Load(path, &code));
        EXPECT_TRUE(code == 0 || (code >= ZTe_FONT_BADFILE && code <= ZTe_FONT_BADSEGMENT)) << file.path();
        for (int c = 0; font && c < 256; ++c) {
            const ZTresult built = BuildGlyph(font.get(), c).code;
            EXPECT_TRUE(built == 0 || built == ZTe_FONT_BADGLYPH) << file.path() << " " << c;
        }
        ++count;
    }
    EXPECT_GT(count, 0);
}
