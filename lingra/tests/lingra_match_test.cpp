// Wildcard matching: plain comparison, the pattern elements and their
// quirks, limits, and the multibyte languages.
#include <gtest/gtest.h>

#include <lingra/lang.h>
#include <lingra/match.h>

#include <string>

namespace {

struct Case
{
    const char* subject;
    const char* pattern;
    int flags;
    int limit;
    int expected;
};

void Check(const char* language, const Case* cases, size_t n,
           int (*match)(const char*, const char*, int, int))
{
    LingraSetLanguage(language);
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(match(c.subject, c.pattern, c.flags, c.limit), c.expected)
            << language << ": '" << c.subject << "' against '" << c.pattern << "' flags " << c.flags
            << " limit " << c.limit;
    }
    LingraSetLanguage("en");
}

TEST(LingraMatch, PatternTable)
{
    const Case cases[] = {
        // Star: the element after the star is found, then the rest follows.
        {"a.txt", "*.txt", 2, 0, 1},
        {"ba", "*a", 2, 0, 0}, // a star whose next element is the last one needs more subject
        {"xab", "*ab", 2, 0, 1},
        {"aab", "*ab", 2, 0, 0}, // no backtracking
        {"x", "*", 2, 0, 1},
        {"", "*", 2, 0, 0}, // an empty subject matches nothing
        {"", "", 2, 0, 0},
        {"abc", "", 2, 0, 0},
        {"x.txt", "*.(txt|doc)", 2, 0, 1},
        {"x.doc", "*.(txt|doc)", 2, 0, 1},
        {"x.png", "*.(txt|doc)", 2, 0, 0},
        {"a.b.txt", "*.txt", 2, 0, 1}, // a failed attempt moves on one character
        // Question mark: any one character, not the subject's last.
        {"ab", "a?", 2, 0, 0},
        {"ab", "?b", 2, 0, 1},
        {"abc", "a?c", 2, 0, 1},
        // Literals; a subject that runs out first matches.
        {"abc", "abc", 2, 0, 1},
        {"ab", "abc", 2, 0, 1},
        {"abcd", "abc", 2, 0, 0},
        {"ABC", "abc", 2, 0, 0},
        {"ABC", "abc", 3, 0, 1},
        {"\xC9t\xC9", "\xE9T\xE9", 3, 0, 1}, // Latin-1 folding
        // Escape.
        {"x*y", "x'*y", 2, 0, 1},
        {"xay", "x'*y", 2, 0, 0},
        {"a?", "a'?", 2, 0, 1},
        {"a'", "a''", 2, 0, 1},
        // Repeat.
        {"xxy", "#xy", 2, 0, 1},
        {"y", "#xy", 2, 0, 1},
        {"xzy", "#xy", 2, 0, 0},
        {"aab1", "#[ab]1", 2, 0, 1},
        {"xxxy", "##xy", 2, 0, 1}, // a repeat of a repeat ends
        // Run of at least one character.
        {"ab", "a#?", 2, 0, 1},
        {"axc", "#?xc", 2, 0, 1},
        {"abxc", "#?xc", 2, 0, 0}, // each attempt takes a character, a failed one another
        {"xc", "#?xc", 2, 0, 0},   // the run takes the "x"
        // Classes: both ends of a range belong to it; never the last character.
        {"b1", "[abc]1", 2, 0, 1},
        {"d1", "[abc]1", 2, 0, 0},
        {"a1", "[a-z]1", 2, 0, 1},
        {"m1", "[a-z]1", 2, 0, 1},
        {"z1", "[a-z]1", 2, 0, 1},
        {"A1", "[a-z]1", 2, 0, 0},
        {"A1", "[a-z]1", 3, 0, 1},
        {"m1", "[A-Z]1", 3, 0, 1},
        {"m1", "[A-Z]1", 2, 0, 0},
        {"51", "[0-9a-f]1", 2, 0, 1},
        {"e1", "[0-9a-f]1", 2, 0, 1},
        {"b", "[abc]", 2, 0, 0},
        {"-1", "[a-z]1", 2, 0, 0},
        {"b1", "[a-]1", 2, 0, 0}, // a range without an upper end matches nothing
        {"]1", "[]]1", 2, 0, 0},
        // Not.
        {"abc", "~x", 2, 0, 0}, // the pattern ends after one character
        {"a", "~x", 2, 0, 1},
        {"x", "~x", 2, 0, 0},
        {"ay", "~xy", 2, 0, 1},
        // Groups match together with the rest of the subject.
        {"def", "(abc|def)", 2, 0, 1},
        {"abx", "(ab|cd)x", 2, 0, 0},
        {"ab", "(a|ab)", 2, 0, 1},
        {"xa", "x(|a)", 2, 0, 1},
        {"xc", "x(b|a)", 2, 0, 0},
        {"a|", "('a'||b)", 2, 0, 1},
        {"b", "(a|(b|c))", 2, 0, 1},
        {"xb", "(x(b|c)|y)", 2, 0, 1},
        {"DEF", "(abc|def)", 3, 0, 1},
        // Limits: only the first bytes of the subject count.
        {"pixelsXYZ", "pixels", 6, 6, 1},
        {"pixels", "pix*", 6, 3, 1},
        {"abcdef", "*cd", 6, 4, 1},
        {"abcdef", "*cd", 6, 3, 0}, // the limit ends inside the star
        {"ab", "a?", 6, 10, 1},     // "?" at the end matches while the limit lasts
        {"ab", "a?", 6, 2, 0},
        {"abc", "a[bc]", 6, 2, 0},
        {"", "a", 6, 5, 0},
        {"abc", "a*", 6, 10, 1},
        {"abc", "a#?", 6, 2, 1},
        {"a.TXT", "*.txt", 7, 9, 1},
        // Malformed patterns fail.
        {"abc", "ab[c", 2, 0, 0},
        {"abc", "a(", 2, 0, 0},
        {"abc", "a(b|c", 2, 0, 0},
        {"abc", "a~(", 2, 0, 0},
        {"abc", "*[x", 2, 0, 0},
    };
    Check("en", cases, std::size(cases), LingraMatch);
}

TEST(LingraMatch, PlainComparisonTable)
{
    const Case cases[] = {
        {"abc", "abc", 0, 0, 1},
        {"abc", "ab", 0, 0, 0},
        {"ab", "abc", 0, 0, 0},
        {"", "", 0, 0, 1},
        {"a*", "a?", 0, 0, 0}, // no pattern elements
        {"ABC", "abc", 0, 0, 0},
        {"ABC", "abc", 1, 0, 1},
        {"\xC9"
         "COLE",
         "\xE9"
         "cole",
         1, 0, 1},
        {"pixelsfoo", "pixels", 4, 6, 1},
        {"pixel", "pixels", 4, 6, 0},
        {"Pixels!", "pixels", 5, 6, 1},
        {"abX", "abc", 4, 2, 1},
        {"ab", "abc", 4, 3, 0},
        {"ab", "ab", 4, 9, 1},
        {"xyz", "abc", 4, 0, 1},
    };
    Check("en", cases, std::size(cases), LingraMatch);
}

TEST(LingraMatch, MultibyteLanguages)
{
    // A "?" never takes half of a two-byte character, and a trail byte that
    // looks like a special character is part of its character.
    const Case ja[] = {
        {"\x82\x60x", "?x", 2, 0, 1},
        {"\x82\x60", "?\x60", 2, 0, 0},
        {"\x83\x5Bx", "\x83\x5Bx", 2, 0, 1},
        {"a\x83\x5B", "*\x83\x5B", 2, 0, 0},
        {"ab\x83\x5Bx", "a*\x83\x5Bx", 2, 0, 1},
        // Only the full-width letters fold.
        {"ABC", "abc", 3, 0, 0},
        {"\x82\x60", "\x82\x81", 1, 0, 1},
        {"\x82\x60x", "\x82\x81?", 3, 0, 0},
        {"\x82\x61\x82\x61x", "[\x82\x60-\x82\x79]?x", 2, 0, 1},
        {"\x82\x7A\x82\x61x", "[\x82\x60-\x82\x79]?x", 2, 0, 0},
        // The limit counts bytes.
        {"\x82\x60\x82\x61", "\x82\x60", 6, 2, 1},
        {"\x82\x60\x82\x61", "\x82\x60\x82\x62", 4, 3, 0},
    };
    Check("ja", ja, std::size(ja), LingraMatch);

    const Case ko[] = {
        {"\xB0\xA1x", "?x", 2, 0, 1},
        {"\xA3\xC1", "\xA3\xE1", 1, 0, 1},
        {"ABC", "abc", 3, 0, 0},
        {"\xB0\xA1\xB0\xA2z", "*\xB0\xA2z", 2, 0, 1},
    };
    Check("ko", ko, std::size(ko), LingraMatch);
    Check("zh_CN", ko, std::size(ko), LingraMatch);

    // The same subjects byte by byte in "en".
    const Case en[] = {
        {"\x82\x60x", "?x", 2, 0, 0},
        {"\x82\x60", "?\x60", 2, 0, 1},
    };
    Check("en", en, std::size(en), LingraMatch);
}

TEST(LingraMatch, InternalMatcherIsBytesWithLatinFolding)
{
    const Case cases[] = {
        {"ABC", "abc", 1, 0, 1},     {"abX", "ABc", 5, 2, 1},      {"\xC9", "\xE9", 1, 0, 1},
        {"a.txt", "*.TXT", 3, 0, 1}, {"\x82\x60x", "?x", 2, 0, 0}, // bytes, in every language
        {"abc", "a(", 2, 0, 0},      {"abc", "a(b|c", 2, 0, 0},
    };
    Check("en", cases, std::size(cases), LingraMatchInternal);
    Check("ja", cases, std::size(cases), LingraMatchInternal);
}

TEST(LingraMatch, PatternsThatMatchNothingEndTheirLoops)
{
    // Elements that can match without taking a character, inside loops.
    const char* patterns[] = {"*~#x", "*#x", "##x", "*(a|b)", "#?#x", "*~(q)z", "#~#x", "#(x|y)", "*[a-]z"};
    for (const char* p : patterns)
        for (int flags : {2, 3, 6})
            LingraMatch("abcabcxyz", p, flags, 5); // must return
    EXPECT_EQ(LingraMatch(nullptr, "a", 2, 0), 0);
    EXPECT_EQ(LingraMatch("a", nullptr, 0, 0), 0);
}

} // namespace

namespace {

// Patterns from users and files: nested stars and repeats stay polynomial,
// and deep nesting neither recurses without bound nor changes the results
// of ordinary patterns.
TEST(LingraMatch, HostilePatternsAreBounded)
{
    const std::string subject(40, 'a');
    for (int k : {8, 9, 16, 40}) {
        std::string pattern;
        for (int i = 0; i < k; ++i)
            pattern += "#*";
        for (auto* match : {LingraMatch, LingraMatchInternal}) {
            EXPECT_EQ(match(subject.c_str(), (pattern + "x").c_str(), 2, 0), 0) << k;
            EXPECT_EQ(match(subject.c_str(), (pattern + "a").c_str(), 2, 0), 1) << k;
        }
    }
    // Chains far deeper than any real pattern match nothing.
    for (char c : {'~', '#', '('}) {
        const std::string pattern = std::string(200000, c) + "x";
        EXPECT_EQ(LingraMatch("xyz", pattern.c_str(), 2, 0), 0) << c;
        EXPECT_EQ(LingraMatchInternal("xyz", pattern.c_str(), 3, 0), 0) << c;
    }
    // Shallow chains keep their meaning: "~~x" is "x", "##x" repeats x.
    EXPECT_EQ(LingraMatch("xb", "~~xb", 2, 0), 1);
    EXPECT_EQ(LingraMatch("xxb", "##xb", 2, 0), 1);
}

} // namespace
