// Text scanning, bounded copies, ASCII names, four-character codes, the
// random generator and the sound hook.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <sollum/debug.h>
#include <sollum/scan.h>

#include "capture.h"

namespace {

// Offset of a returned position in its text, -1 for null.
long At(const char* text, const char* pos)
{
    return pos ? pos - text : -1;
}

TEST(Scan, WordsAndBlanks)
{
    const char* t = "  ab\tcd  ";
    EXPECT_EQ(At(t, PullWhite(t)), 2);
    EXPECT_EQ(At(t, PullNonWhite(t + 2)), 4);
    char word[16];
    // No blanks are skipped before the word; the blanks after it are.
    EXPECT_EQ(At(t, PullWord(t + 2, word)), 5);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(At(t, PullWord(t, word)), 2);
    EXPECT_STREQ(word, "");
    EXPECT_EQ(At(t, PullWord(t + 5, nullptr)), 9);

    const char* d = "key=value;rest";
    char buf[16];
    EXPECT_EQ(At(d, PullDown(d, "=;", buf)), 3);
    EXPECT_STREQ(buf, "key");
    EXPECT_EQ(At(d, PullDown(d + 4, "=;", buf)), 9);
    EXPECT_STREQ(buf, "value");
    EXPECT_EQ(At(d, PullDown(d + 10, "=;", buf)), 14);
    EXPECT_STREQ(buf, "rest");

    EXPECT_EQ(PullWhite(nullptr), nullptr);
    EXPECT_EQ(PullNonWhite(nullptr), nullptr);
    EXPECT_EQ(PullWord(nullptr, word), nullptr);
    EXPECT_EQ(PullDown(nullptr, ";", buf), nullptr);
    EXPECT_EQ(PullQuoteWord(nullptr, word), nullptr);
}

TEST(Scan, IntegerPulls)
{
    struct Case
    {
        const char* text;
        long end; // -1: null
        int32_t value;
    };
    const Case cases[] = {
        {"  -42x", 5, -42},
        {"- 4", -1, 0},
        {"-x", -1, 0},
        {"", -1, 0},
        {"\t7 8", 2, 7},
        {"4294967297", 10, 1}, // wraps in 32 bits
        {"2147483648", 10, INT32_MIN},
        {"+5", -1, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 12345;
        EXPECT_EQ(At(c.text, PullInteger(c.text, &v)), c.end) << c.text;
        EXPECT_EQ(v, c.end < 0 ? 12345 : c.value) << c.text;
    }

    struct HexCase
    {
        const char* text;
        long end;
        uint32_t value;
    };
    const HexCase hex[] = {
        {" 1aF", 4, 0x1AF},
        {"  z", -1, 0},
        {"ffffffff ", 8, 0xffffffffu},
        {"0x10", 1, 0}, // no prefix: reads the 0
        {"DEADbeefg", 8, 0xdeadbeefu},
    };
    for (const HexCase& c : hex) {
        uint32_t v = 99;
        EXPECT_EQ(At(c.text, PullHexInt(c.text, &v)), c.end) << c.text;
        EXPECT_EQ(v, c.end < 0 ? 99u : c.value) << c.text;
    }
}

TEST(Scan, DoublePulls)
{
    struct Case
    {
        const char* text;
        long end;
        double value;
    };
    const Case cases[] = {
        {" -1,5e2 ", 7, -150.0}, {"3e", 1, 3.0},   {"3e+", 1, 3.0}, {"2.5E-1x", 6, 0.25},
        {"- \t4", 4, -4.0},      {"+.5", 3, 0.5},  {".", 1, 0.0},   {",", 1, 0.0},
        {"-", -1, 0.0},          {"  x", -1, 0.0}, {"e5", -1, 0.0}, {"12.", 3, 12.0},
        {"0.125", 5, 0.125},
    };
    for (const Case& c : cases) {
        double v = 77.0;
        EXPECT_EQ(At(c.text, PullDouble(c.text, &v)), c.end) << c.text;
        EXPECT_DOUBLE_EQ(v, c.end < 0 ? 77.0 : c.value) << c.text;
    }
    double v = 0;
    EXPECT_EQ(PullUDouble("-3", &v), nullptr);
    const char* u = " 6,25e1";
    EXPECT_EQ(At(u, PullUDouble(u, &v)), 7);
    EXPECT_DOUBLE_EQ(v, 62.5);
}

TEST(Scan, QuotedWords)
{
    char word[64];
    const char* t = "  plain  \"a b\"\t\"x\\\"y\\\\z\\q\" \"\" end";
    const char* p = PullQuoteWord(t, word);
    EXPECT_STREQ(word, "plain");
    p = PullQuoteWord(p, word);
    EXPECT_STREQ(word, "a b");
    p = PullQuoteWord(p, word);
    EXPECT_STREQ(word, "x\"y\\z\\q"); // \" and \\ unescape, \q is kept
    p = PullQuoteWord(p, word);
    EXPECT_STREQ(word, "");
    p = PullQuoteWord(p, word);
    EXPECT_STREQ(word, "end");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0);
    p = PullQuoteWord(p, word); // at the terminator: an empty word
    EXPECT_STREQ(word, "");

    EXPECT_EQ(PullQuoteWord(" \"open end", word), nullptr);
    EXPECT_STREQ(word, "open end");

    // What QuoteWord writes, and that PullQuoteWord gives the word back.
    struct Case
    {
        const char* word;
        int force;
        const char* written;
    };
    const Case cases[] = {
        {"a b", 0, "\"a b\""},
        {"", 0, "\"\""},
        {"plain", 0, "plain"},
        {"plain", 1, "\"plain\""},
        {"tab\there", 0, "\"tab\there\""},
        {"\"lead", 0, "\"\\\"lead\""},
        {"a\\b", 1, "\"a\\b\""},       // a lone backslash stays single
        {"a\\\\b", 1, "\"a\\\\\\b\""}, // only the first of the pair is escaped
        {"say \"hi\"", 0, "\"say \\\"hi\\\"\""},
        {"dir\\", 1, "\"dir\\\\\""}, // a backslash before the closing quote
        {"c:\\my dir\\", 0, "\"c:\\my dir\\\\\""},
        {"mid\"quote", 0, "mid\"quote"},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(QuoteWord(out, c.word, c.force), out);
        EXPECT_STREQ(out, c.written) << c.word;
        std::string line = std::string(out) + " next";
        const char* rest = PullQuoteWord(line.c_str(), word);
        EXPECT_STREQ(word, c.word) << out;
        EXPECT_STREQ(rest, "next") << out;
    }
    // Text written before the trailing backslash was escaped still reads.
    EXPECT_STREQ(PullQuoteWord("\"a\\b c\" x", word), "x");
    EXPECT_STREQ(word, "a\\b c");
}

TEST(Scan, CopyAndCompare)
{
    char buf[8];
    EXPECT_EQ(SafeStrncpy(buf, "abcd", 4), ZTe_TRUNCATED);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(SafeStrncpy(buf, "abcd", 5), ZTe_OK);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(SafeStrncpy(buf, nullptr, 5), ZTe_FAILED);
    EXPECT_STREQ(buf, "");

    EXPECT_EQ(CIstrcmp("abc", "ABC", 1), 0);
    EXPECT_EQ(CIstrcmp("abc", "ABC", 0), 1);
    EXPECT_EQ(CIstrcmp("ABC", "abc", 0), -1);
    EXPECT_EQ(CIstrcmp("abc", "abd", 1), -1);
    EXPECT_EQ(CIstrcmp("ab", "abc", 0), -1);
    EXPECT_EQ(CIstrcmp("a_", "AB", 1), 1); // '_' sorts after the folded 'B'
    // Signed bytes in the folded comparison: a high byte sorts first.
    EXPECT_EQ(CIstrcmp("\xe9", "a", 1), -1);

    EXPECT_EQ(UpperCase('q'), 'Q');
    EXPECT_EQ(UpperCase('\xe9'), '\xe9');
    EXPECT_EQ(LowerCase('Q'), 'q');
    EXPECT_EQ(LowerCase('1'), '1');

    char text[] = "Hello, World 42";
    EXPECT_STREQ(Jibberish(text, 'x'), "Xxxxx, Xxxxx 42");
    EXPECT_STREQ(Jibberish(text, '*'), "*****, ***** 42");
}

TEST(Scan, InternalIdentifiers)
{
    struct Case
    {
        const char* ident;
        int capitalFirst;
        const char* after;
        const char* first;
        int ok;
    };
    const Case cases[] = {
        {"item.name", 0, "._", nullptr, 1},
        {"9item", 0, "_", nullptr, 0},
        {"Item", 0, nullptr, nullptr, 0},
        {"Item_2", 1, "_", nullptr, 1},
        {"item.name", 0, "_", nullptr, 0},
        {"_hidden", 0, nullptr, "_", 1},
        {"", 1, "_", "_", 0},
        {"a b", 1, "_", nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InternalIdentOK(c.ident, c.capitalFirst, c.after, c.first), c.ok) << c.ident;

    const int level = DBlevel();
    DebugCapture capture;
    DBenable(2);
    InternalIdentOK("9x", 1, nullptr, nullptr);
    EXPECT_EQ(capture.str(), "");
    DBenable(3);
    InternalIdentOK("9x", 1, nullptr, nullptr);
    EXPECT_NE(capture.str().find("warn: ident '9x' is not a valid internal string.\n"), std::string::npos);
    DBenable(level);
}

TEST(Scan, FourCharacterCodes)
{
    EXPECT_EQ(StringID4("MO3D"), 0x4D4F3344u);
    EXPECT_EQ(StringID4("UV"), 0x55562020u);
    EXPECT_EQ(StringID4("LONGER"), ZT_ID4('L', 'O', 'N', 'G'));
    EXPECT_EQ(StringID4(""), 0x20202020u);
    EXPECT_EQ(StringID4("\xff"), 0xff202020u);
    EXPECT_STREQ(ID4String(0x4D4F3344), "MO3D");
    EXPECT_STREQ(ID4String(StringID4("UV")), "UV  ");
}

TEST(Scan, RandomGenerator)
{
    const int32_t saved = SeedRandom(1);
    EXPECT_FLOAT_EQ(FRandom(), 16807.0f / 2147483648.0f);
    EXPECT_EQ(SeedRandom(16807), 16807);
    FRandom();
    EXPECT_EQ(SeedRandom(1), 282475249); // 16807 squared

    // IRandom: (state / (2^31-1 / n)) mod n of the stepped state.
    EXPECT_EQ(IRandom(0), 0);
    EXPECT_EQ(SeedRandom(1), 16807); // stepped anyway
    EXPECT_EQ(IRandom(1000), 16807 / (2147483647 / 1000) % 1000);
    EXPECT_EQ(IRandom(1000), 282475249 / (2147483647 / 1000) % 1000);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(IRandom(1), 0);
        const int r = IRandom(6);
        EXPECT_TRUE(r >= 0 && r < 6);
        const float f = FRandom();
        EXPECT_TRUE(f > 0.0f && f <= 1.0f);
        const float z = ZRandom();
        EXPECT_TRUE(z > -1.0f && z <= 1.0f);
    }
    SeedRandom(1);
    const float z = ZRandom();
    EXPECT_FLOAT_EQ(z, 2.0f * (16807.0f / 2147483648.0f) - 1.0f);

    // A caller-held state follows the same sequence and leaves the global one.
    SeedRandom(5);
    int32_t state = 1;
    EXPECT_FLOAT_EQ(NextRandom(&state), 16807.0f / 2147483648.0f);
    NextRandom(&state);
    EXPECT_EQ(state, 282475249);
    EXPECT_EQ(SeedRandom(saved), 5);
}

TEST(Scan, SoundHookIsSilent)
{
    int32_t out = 99;
    EXPECT_EQ(AudioStartup(), 0); // the platform's answer on the first start
    EXPECT_EQ(AudioStartup(), 1);
    EXPECT_EQ(AudioSample(nullptr, 1, 2, 3, &out), 0);
    EXPECT_EQ(out, 0);
    AudioShutdown();
    AudioShutdown();
    AudioShutdown(); // unmatched: ignored
    EXPECT_EQ(AudioStartup(), 0);
    AudioShutdown();
}

} // namespace
