// The font list (fontconfig and FreeType) and the default interface fonts.
// The tests rely only on the DejaVu fonts of a fresh Debian system.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <lingra/font.h>
#include <lingra/lang.h>

namespace {

int FindFont(const char* name)
{
    for (int i = 0; i < LingraFontCount(); ++i)
        if (std::strcmp(LingraFontName(i), name) == 0)
            return i;
    return -1;
}

struct FontListTest : ::testing::Test
{
    void SetUp() override
    {
        LingraSetLanguage("en");
        ASSERT_EQ(LingraStartup(), 1);
    }
    void TearDown() override
    {
        LingraShutdown();
        LingraSetLanguage("en");
    }
};

TEST_F(FontListTest, ListsTheInstalledFamiliesSortedWithCacheNames)
{
    const int count = LingraFontCount();
    ASSERT_GT(count, 0);
    EXPECT_EQ(LingraFontName(-1), nullptr);
    EXPECT_EQ(LingraFontName(count), nullptr);
    EXPECT_EQ(LingraFontCacheName(-1), nullptr);
    EXPECT_EQ(LingraFontCacheName(count), nullptr);
    for (int i = 0; i + 1 < count; ++i)
        EXPECT_LE(LingraCompare(LingraFontName(i), LingraFontName(i + 1)), 0) << i;
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(std::strncmp(LingraFontCacheName(i), "@T:", 3), 0) << LingraFontCacheName(i);

    // One entry per family, described by its regular face: weight, EM
    // square, escapement, orientation, weight, style bits, character set,
    // pitch and family (variable pitch 2 or fixed 1, swiss 0x20, roman
    // 0x10, modern 0x30) and the name.
    struct Case
    {
        const char* name;
        const char* cacheName;
    };
    const Case cases[] = {
        {"DejaVu Sans", "@T:DejaVu Sans 400:2048 0 0 400 0 0 34 DejaVu Sans"},
        {"DejaVu Serif", "@T:DejaVu Serif 400:2048 0 0 400 0 0 18 DejaVu Serif"},
        {"DejaVu Sans Mono", "@T:DejaVu Sans Mono 400:2048 0 0 400 0 0 49 DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        const int i = FindFont(c.name);
        ASSERT_GE(i, 0) << c.name;
        EXPECT_STREQ(LingraFontCacheName(i), c.cacheName);
    }
}

// Families whose faces are all Type 1 or CFF (such as those of
// fonts-urw-base35, which the setup script installs) are not listed: the
// engine opens listed families among their TrueType faces.
TEST_F(FontListTest, ListsOnlyFamiliesWithTrueTypeFaces)
{
    EXPECT_GE(FindFont("DejaVu Sans"), 0);
    EXPECT_LT(FindFont("Nimbus Sans"), 0);
    EXPECT_LT(FindFont("Nimbus Roman"), 0);
}

TEST_F(FontListTest, StartsAndStopsNest)
{
    const int count = LingraFontCount();
    ASSERT_GT(count, 0);
    EXPECT_EQ(LingraStartup(), 1);
    LingraShutdown(); // not the last stop: the list stays
    EXPECT_NE(LingraFontCacheName(0), nullptr);
    LingraShutdown(); // the last stop frees it
    EXPECT_EQ(LingraFontCacheName(0), nullptr);
    EXPECT_EQ(LingraFontCount(), count); // built again on use
    LingraStartup();
}

TEST_F(FontListTest, DefaultFontsPerLanguage)
{
    struct Case
    {
        const char* language;
        int use;
        int result;
        const char* face; // null: the font list's entry
        int height;
        int charSet;
        int pitchAndFamily;
    };
    const Case cases[] = {
        {"en", -1, 1, "Tahoma", 13, 0, 0x20},
        {"en", -2, 1, "Courier New", 14, 0, 0x30},
        {"en", 0, 1, nullptr, 13, 0, 0x20},
        {"en_GB", -1, 1, "Tahoma", 13, 0, 0x20},
        {"de", -1, 1, "Tahoma", 13, 1, 0x20}, // the "en" record, another language
        {"de", -2, 1, "Courier New", 14, 1, 0x30},
        {"ja", -1, 1, "Tahoma", 13, 128, 0x20},
        {"ja", -2, 1, "Courier New", 15, 128, 0x30},
        {"ja", 0, 1, nullptr, 13, 128, 0x20},
        {"ko", -1, 1, "Tahoma", 13, 129, 0x20},
        {"ko", -2, 1, "Courier New", 15, 129, 0x30},
        {"ko", 0, 0, nullptr, 0, 0, 0},
        {"zh_CN", -2, 1, "Courier New", 15, 134, 0x30},
        {"zh_CN", 0, 0, nullptr, 0, 0, 0},
        {"en", -3, 0, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LingraSetLanguage(c.language);
        LingraLogFont d;
        std::memset(&d, 0xAB, sizeof d);
        const int r = LingraFont(c.use, &d);
        EXPECT_EQ(r, c.result) << c.language << " " << c.use;
        if (!r)
            continue;
        EXPECT_STREQ(d.faceName, c.face ? c.face : LingraFontName(c.use)) << c.language << " " << c.use;
        EXPECT_EQ(d.height, c.height) << c.language << " " << c.use;
        EXPECT_EQ(d.charSet, c.charSet) << c.language << " " << c.use;
        EXPECT_EQ(d.pitchAndFamily, c.pitchAndFamily) << c.language << " " << c.use;
        EXPECT_EQ(d.weight, 400);
        EXPECT_EQ(d.width, 0);
        EXPECT_EQ(d.italic, 0);
        EXPECT_EQ(d.quality, 0);
    }
    LingraSetLanguage("en");
    LingraLogFont d;
    EXPECT_EQ(LingraFont(LingraFontCount(), &d), 0);
    EXPECT_EQ(LingraFont(-1, nullptr), 0);
}

} // namespace
