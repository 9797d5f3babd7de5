// Languages and characters: selection, the system language, collation,
// capitalisation, character pulling and the per-language operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <lingra/lang.h>

namespace {

// Sets the user's locale variables for the life of the object.
class LocaleEnv
{
public:
    LocaleEnv(const char* lcAll, const char* lang)
    {
        Save("LC_ALL", &lcAll_);
        Save("LANG", &lang_);
        Set("LC_ALL", lcAll);
        Set("LANG", lang);
    }
    ~LocaleEnv()
    {
        Set("LC_ALL", lcAll_.empty() ? nullptr : lcAll_.c_str());
        Set("LANG", lang_.empty() ? nullptr : lang_.c_str());
    }

private:
    static void Save(const char* name, std::string* out)
    {
        const char* v = std::getenv(name);
        *out = v ? v : "";
    }
    static void Set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::string lcAll_, lang_;
};

TEST(LingraLanguage, SelectionFallsBackToEnglishAndKeepsTheRequestedName)
{
    LingraSetLanguage("ja");
    // "de" runs with the "en" record under its own name; the record's name
    // differs from "de", so selecting it again still reports a change.
    EXPECT_NE(LingraSetLanguage("de"), 0);
    EXPECT_STREQ(LingraLanguage(), "de");
    EXPECT_EQ(LingraEncoding(), 0);
    EXPECT_NE(LingraSetLanguage("de"), 0);

    EXPECT_NE(LingraSetLanguage("ja"), 0);
    EXPECT_EQ(LingraSetLanguage("ja"), 0);
    EXPECT_EQ(LingraEncoding(), 128);

    EXPECT_NE(LingraSetLanguage("ja_JP"), 0); // cut to "ja"
    EXPECT_STREQ(LingraLanguage(), "ja_JP");
    EXPECT_EQ(LingraEncoding(), 128);

    EXPECT_NE(LingraSetLanguage("ko"), 0);
    EXPECT_EQ(LingraEncoding(), 129);
    EXPECT_NE(LingraSetLanguage("zh_CN"), 0);
    EXPECT_EQ(LingraEncoding(), 134);
    EXPECT_NE(LingraSetLanguage("zh_TW"), 0); // no record: "en"
    EXPECT_EQ(LingraEncoding(), 0);

    EXPECT_NE(LingraSetLanguage("en_GB"), 0);
    EXPECT_EQ(LingraEncoding(), 0);
    EXPECT_STREQ(LingraLanguage(), "en_GB");
    EXPECT_NE(LingraSetLanguage("en"), 0);
    EXPECT_EQ(LingraSetLanguage("en"), 0);
    // A name that falls back to the current record still becomes current.
    EXPECT_NE(LingraSetLanguage("fr"), 0);
    EXPECT_STREQ(LingraLanguage(), "fr");
    EXPECT_NE(LingraSetLanguage("en"), 0);
    EXPECT_STREQ(LingraLanguage(), "en");

    // A long name is cut to 31 characters.
    const std::string longName = "ja" + std::string(40, 'x');
    EXPECT_NE(LingraSetLanguage(longName.c_str()), 0);
    EXPECT_EQ(std::string(LingraLanguage()), longName.substr(0, 31));
    EXPECT_EQ(LingraEncoding(), 128);
    LingraSetLanguage("en");
}

TEST(LingraLanguage, SystemLanguageComesFromTheEnvironment)
{
    struct Case
    {
        const char* lcAll;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", nullptr, "de"},     {"pt_BR", nullptr, "pt_BR"},
        {"en_GB.UTF-8", "ja_JP", "en_GB"}, // LC_ALL first
        {nullptr, "ko_KR.UTF-8", "ko"},     {"", "ja_JP.eucJP", "ja"},
        {"zh_CN.GB2312", nullptr, "zh_CN"}, {"zh_TW.Big5", nullptr, "zh_TW"},
        {"sv_SE@euro", nullptr, "sv"},      {"fr", nullptr, "fr"}, // the language's main locale
        {"de_AT.UTF-8", nullptr, "en_US"},                         // a locale the table does not name
        {"nl_NL.UTF-8", nullptr, "en_US"},  {"xx_YY", nullptr, "en_US"},
        {"C.UTF-8", nullptr, "en_US"},      {"POSIX", nullptr, "en_US"},
        {nullptr, nullptr, "en_US"},
    };
    for (const Case& c : cases) {
        LocaleEnv env(c.lcAll, c.lang);
        EXPECT_STREQ(LingraSysLanguage(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " / " << (c.lang ? c.lang : "-");
    }

    LocaleEnv env("ko_KR.UTF-8", nullptr);
    LingraSetLanguage("en");
    EXPECT_NE(LingraSetLanguage(nullptr), 0); // the system language
    EXPECT_STREQ(LingraLanguage(), "ko");
    EXPECT_EQ(LingraEncoding(), 129);
    LingraSetLanguage("en");
}

TEST(LingraLanguage, LocaleIdentifiers)
{
    EXPECT_EQ(LingraIDObsolete("en_US"), 0x409);
    EXPECT_EQ(LingraIDObsolete("en_GB"), 0x809);
    EXPECT_EQ(LingraIDObsolete("zh"), 0x804);
    EXPECT_EQ(LingraIDObsolete("zh_TW"), 0x404);
    EXPECT_EQ(LingraIDObsolete("es"), 0xC0A);
    EXPECT_EQ(LingraIDObsolete("en"), 0);
    EXPECT_EQ(LingraIDObsolete(nullptr), 0);
}

TEST(LingraLanguage, NumbersStayInTheCFormAfterSelection)
{
    LocaleEnv env("de_DE.UTF-8", nullptr);
    LingraSetLanguage("de");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    LingraSetLanguage("en");
}

TEST(LingraText, EnglishCollation)
{
    LingraSetLanguage("en");
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"a", "B", -1},
        {"B", "a", 1},
        {"ab", "a", 1},
        {"a", "ab", -1},
        {"abc", "abc", 0},
        {"", "", 0},
        {"A", "a", -1},    // capital before small
        {"a", "\xC0", -1}, // then the accented forms
        {"\xC0", "\xE0", -1},
        {"\xE0", "\xC1", -1},
        {"\xE1", "B", -1},
        {"z", "\xDE", -1},    // the thorn after z
        {"9", "A", -1},       // digits before letters
        {"!", "0", -1},       // punctuation before digits
        {" ", "!", -1},       // the blank before punctuation
        {"\x80", " ", -1},    // 0x80-0x9F before the blank
        {"\x1F", "\x80", -1}, // control characters first
        {"Name 2", "name 10", -1},
        {"file", "File", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LingraCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;

    // Every byte has its own weight: no two single-byte texts compare equal.
    for (int x = 1; x < 256; ++x)
        for (int y = x + 1; y < 256; ++y) {
            const char a[2] = {static_cast<char>(x), 0}, b[2] = {static_cast<char>(y), 0};
            ASSERT_NE(LingraCompare(a, b), 0) << x << " " << y;
            ASSERT_EQ(LingraCompare(a, b), -LingraCompare(b, a));
        }
}

TEST(LingraText, MultibyteComparisonByCodes)
{
    struct Case
    {
        const char* language;
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"ja", "\x82\x60", "A", 1}, // 0x8260 > 0x41
        {"ja", "a", "B", 1},        // plain codes, no collation
        {"ja", "x\x82\x60", "x\x82\x61", -1},
        {"ja", "\x82\x60", "\x82\x60", 0},
        {"ja", "ab", "a", 1},
        {"ko", "\xB0\xA1", "\xB0\xA2", -1},
        {"ko", "\xB0\xA1z", "\xB0\xA1", 1},
        {"zh_CN", "\xD6\xD0", "\xB9\xFA", 1},
    };
    for (const Case& c : cases) {
        LingraSetLanguage(c.language);
        EXPECT_EQ(LingraCompare(c.a, c.b), c.expected) << c.language << ": " << c.a << " vs " << c.b;
    }
    LingraSetLanguage("en");
}

TEST(LingraText, Capitalize)
{
    struct Case
    {
        const char* language;
        const char* text;
        int mode;
        const char* expected;
        int result;
    };
    const Case cases[] = {
        {"en", "hELLO", 0, "Hello", 5},
        {"en", "hELLO", 1, "hELLO", 5},         // mixed case left alone
        {"en", "hello", 1, "Hello", 5},         // one case: capitalised
        {"en", "\xE9T\xC9", 1, "\xE9T\xC9", 3}, // Latin-1 letters count
        {"en", "hELLO", 8, "hello", 5},
        {"en", "hELLO", 4, "HELLO", 5},
        {"en", "hELLO", 12, "HELLO", 5},
        {"en", "\xE9t\xC9 \xFF\xDF", 0, "\xC9t\xE9 \xFF\xDF", 6},
        {"en", "", 0, "", 0},
        // The multibyte languages: ASCII and full-width letters; the result
        // is the final capitalise flag.
        {"ja", "aBc\x82\x60", 0, "Abc\x82\x81", 0},
        {"ja", "a\x82\x81z", 4, "A\x82\x60Z", 1},
        {"ja",
         "\x82\x81"
         "Bc",
         8,
         "\x82\x81"
         "bc",
         0},
        {"ja", "hELLO", 1, "Hello", 0}, // mode 1 has no effect
        {"ja", "", 0, "", 1},
        {"ko", "\xA3\xE1\xA3\xC1", 0, "\xA3\xC1\xA3\xE1", 0},
        {"zh_CN", "x\xA3\xE1", 4, "X\xA3\xC1", 1},
    };
    for (const Case& c : cases) {
        LingraSetLanguage(c.language);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        EXPECT_EQ(LingraCapitalize(buf, c.mode), c.result) << c.language << " " << c.text << " " << c.mode;
        EXPECT_STREQ(buf, c.expected) << c.language << " " << c.text << " " << c.mode;
    }
    LingraSetLanguage("en");
}

TEST(LingraText, PullsAndCounts)
{
    struct Case
    {
        const char* language;
        const char* text;
        int code;
        int length;
        int count;
    };
    const Case cases[] = {
        {"en", "\x82\x60", 0x82, 1, 2},       {"en", "abc", 'a', 1, 3},
        {"ja", "\x82\x60", 0x8260, 2, 1},     {"ja", "\x82\x20", 0x82, 1, 2}, // second byte below 0x40
        {"ja", "\xE0\x40x", 0xE040, 2, 2},    {"ja", "\xA0\x60", 0xA0, 1, 2}, // not a lead byte
        {"ja", "\x82", 0x82, 1, 1},                                           // a lead byte at the end
        {"ko", "\xB0\xA1\x41", 0xB0A1, 2, 2}, {"ko", "\xB0\x41", 0xB0, 1, 2},
        {"ko", "\xFE\xFE\xA1", 0xFEFE, 2, 2}, {"zh_CN", "\xD6\xD0\xB9\xFA", 0xD6D0, 2, 2},
        {"zh_CN", "\xA0\xA1", 0xA0, 1, 2},
    };
    for (const Case& c : cases) {
        LingraSetLanguage(c.language);
        int code = -1, length = -1;
        const char* next = LingraPullChar(c.text, &code, &length);
        EXPECT_EQ(code, c.code) << c.language << " " << c.text;
        EXPECT_EQ(length, c.length) << c.language << " " << c.text;
        EXPECT_EQ(next, c.text + c.length);
        EXPECT_EQ(LingraNumChar(c.text), c.count) << c.language << " " << c.text;

        // At the terminator: code 0 and no position.
        code = -1;
        EXPECT_EQ(LingraPullChar("", &code, nullptr), nullptr);
        EXPECT_EQ(code, 0);
    }
    LingraSetLanguage("en");
    EXPECT_EQ(LingraPullChar(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(LingraPullChar("a", nullptr, nullptr), nullptr);
}

TEST(LingraText, Substring)
{
    char buf[32];
    LingraSetLanguage("en");
    EXPECT_STREQ(LingraSubstring("Hello", buf, 1, 3), "ell");
    EXPECT_STREQ(LingraSubstring("\x82\x60\x82\x61X", buf, 1, 2), "\x60\x82"); // bytes
    EXPECT_STREQ(LingraSubstring("abc", buf, 3, 0), "");
    LingraSetLanguage("ja");
    EXPECT_STREQ(LingraSubstring("\x82\x60\x82\x61X", buf, 1, 2), "\x82\x61X");
    LingraSetLanguage("ko");
    EXPECT_STREQ(LingraSubstring("a\xB0\xA1\xB0\xA2z", buf, 1, 1), "\xB0\xA1");
    LingraSetLanguage("en");
}

TEST(LingraText, SpecialTexts)
{
    struct Case
    {
        const char* language;
        const char* degree;
        const char* copyright;
    };
    const Case cases[] = {
        {"en", "\xB0", "\xA9"},
        {"ja", "\xDF", "(c)"},
        {"ko", "\xA1\xC6", "\xA8\xCF"},
        {"zh_CN", "\xA1\xE3", "(c)"},
    };
    for (const Case& c : cases) {
        LingraSetLanguage(c.language);
        EXPECT_STREQ(LingraSpecial(1), "...");
        EXPECT_STREQ(LingraSpecial(2), c.degree) << c.language;
        EXPECT_STREQ(LingraSpecial(3), c.copyright) << c.language;
        EXPECT_STREQ(LingraSpecial(4), "Configs");
        EXPECT_STREQ(LingraSpecial(5), "Scripts");
        EXPECT_STREQ(LingraSpecial(6), "Scripts");
        EXPECT_STREQ(LingraSpecial(7), "\x99");
        EXPECT_EQ(LingraSpecial(0), nullptr);
        EXPECT_EQ(LingraSpecial(8), nullptr);
        EXPECT_EQ(LingraSpecial(-1), nullptr);
    }
    LingraSetLanguage("en");
}

TEST(LingraText, Search)
{
    LingraSetLanguage("en");
    const char* path = "vol:dir/sub/file";
    EXPECT_EQ(LingraSearch(path, '/', 0), path + 7);
    EXPECT_EQ(LingraSearch(path, '/', 1), path + 11);
    EXPECT_EQ(LingraSearch(path, ':', 0), path + 3);
    EXPECT_EQ(LingraSearch(path, '\\', 0), nullptr);
    EXPECT_EQ(LingraSearch("", 'a', 1), nullptr);

    // "ja" searches for the byte: a trail byte is found too.
    LingraSetLanguage("ja");
    const char* sjis = "a\x95\x5C"
                       "b";
    EXPECT_EQ(LingraSearch(sjis, 0x5C, 0), sjis + 2);

    // "ko" compares whole characters.
    LingraSetLanguage("ko");
    const char* text = "x\xB0\xA1y\xB0\xA1z";
    EXPECT_EQ(LingraSearch(text, 0xB0A1, 0), text + 1);
    EXPECT_EQ(LingraSearch(text, 0xB0A1, 1), text + 4);
    EXPECT_EQ(LingraSearch(text, 0xA1, 0), nullptr);
    EXPECT_EQ(LingraSearch(text, 'z', 1), text + 6);
    EXPECT_EQ(LingraSearch("", 'a', 0), nullptr);
    LingraSetLanguage("en");
}

TEST(LingraText, CaseWhiteSpace)
{
    struct Case
    {
        const char* language;
        int code;
        int upper;
        int lower;
    };
    const Case cases[] = {
        {"en", 'a', 'A', 'a'},          {"en", 'Z', 'Z', 'z'},          {"en", 0xE9, 0xC9, 0xE9},
        {"en", 0xD7, 0xD7, 0xD7},       {"en", 0xF7, 0xF7, 0xF7},       {"en", 0xFF, 0xFF, 0xFF},
        {"en", 0xDE, 0xDE, 0xFE},       {"ja", 'a', 'a', 'a'},          {"ja", 0x8281, 0x8260, 0x8281},
        {"ja", 0x829A, 0x8279, 0x829A}, {"ja", 0x8279, 0x8279, 0x829A}, {"ja", 0x829B, 0x829B, 0x829B},
        {"ko", 'a', 'a', 'a'},          {"ko", 0xA3E1, 0xA3C1, 0xA3E1}, {"zh_CN", 0xA3DA, 0xA3DA, 0xA3FA},
    };
    for (const Case& c : cases) {
        LingraSetLanguage(c.language);
        EXPECT_EQ(LingraCharUpper(c.code), c.upper) << c.language << " " << std::hex << c.code;
        EXPECT_EQ(LingraCharLower(c.code), c.lower) << c.language << " " << std::hex << c.code;
    }

    for (const char* language : {"en", "ja", "ko"}) {
        LingraSetLanguage(language);
        const char* text = " \t \x82\x60";
        EXPECT_EQ(LingraPullWhite(text), text + 3);
        EXPECT_EQ(*LingraPullWhite("  "), 0);
        EXPECT_TRUE(LingraIsWhite(' '));
        EXPECT_TRUE(LingraIsWhite('\t'));
        EXPECT_FALSE(LingraIsWhite('\n'));
        EXPECT_FALSE(LingraIsWhite(0xA0));
    }
    LingraSetLanguage("en");
}

} // namespace
