// text_dualstring_test.cpp -- the dual narrow and wide string: conversion
// between the forms, buffers, changes that switch the width, path parts,
// formatting and numbers in the C locale, comparing.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tallyreel/dualstring.h>

TEST(DualString, NarrowReadAsWideConvertsAndReadsBackTheSameBytes)
{
    // UTF-8 text and a byte that is no UTF-8 both survive the round trip.
    const char bytes[] = "Gr\xC3\xBC\xC3\x9F \xE9t\xE9";
    suDualString_c s(bytes);
    EXPECT_EQ(std::u16string(s.wide()).substr(0, 4), u"Gr\u00FC\u00DF");
    EXPECT_TRUE(s.NarrowIsCurrent); // reading a form never switches
    EXPECT_EQ(s.Wide, std::u16string(s.wide()));
    EXPECT_STREQ(s.narrow(), bytes);
    EXPECT_EQ(s.length(), int(strlen(bytes)));
    EXPECT_FALSE(s.hasNonAscii()); // narrow current

    s.makeWide();
    EXPECT_FALSE(s.NarrowIsCurrent);
    EXPECT_TRUE(s.hasNonAscii());
    EXPECT_STREQ(s.narrow(), bytes);
    EXPECT_EQ(s.length(), int(s.Wide.size()));
}

TEST(DualString, BuffersAreAbsorbedByTheFirstRead)
{
    char16_t text[] = u"attached";
    suDualString_c s("old");
    s.attachWide(text);
    EXPECT_EQ(s.BufferMode, suDualString_c::kAttachedWide);
    EXPECT_EQ(s.length(), 8);    // the buffer's own length
    EXPECT_TRUE(s.Wide.empty()); // still in the buffer
    EXPECT_EQ(s.wide(), text);   // mode 2 hands out the buffer itself
    EXPECT_EQ(s.find(suDualString_c("ach")), 3);
    EXPECT_EQ(s.BufferMode, suDualString_c::kNoBuffer);
    EXPECT_EQ(s.Wide, u"attached");
    EXPECT_FALSE(s.NarrowIsCurrent);

    // An owned buffer handed out for writing comes back on the next read.
    char* b = s.narrowBuffer(20);
    EXPECT_EQ(s.BufferMode, suDualString_c::kOwnedNarrow);
    strcpy(b, "written");
    EXPECT_EQ(s.length(), 7);
    EXPECT_EQ(s.compare(suDualString_c("written")), 0);
    EXPECT_TRUE(s.NarrowIsCurrent);

    // Taking over an attached buffer empties the giver; null attaches empty.
    const char other[] = "given";
    suDualString_c giver;
    giver.attachNarrow(other);
    suDualString_c taker(u"x");
    taker.takeOver(giver);
    EXPECT_EQ(taker.narrow(), other);
    EXPECT_TRUE(giver.isEmpty());
    taker.attachNarrow(nullptr);
    EXPECT_TRUE(taker.isEmpty());
    EXPECT_EQ(taker.BufferMode, suDualString_c::kNoBuffer);
}

TEST(DualString, ChangesThatSwitchTheWidth)
{
    suDualString_c s("abc");
    s.setAt(1, u'X');
    EXPECT_TRUE(s.NarrowIsCurrent);
    s.setAt(2, char16_t(200));
    EXPECT_FALSE(s.NarrowIsCurrent);
    EXPECT_EQ(s.Wide, u"aX\u00C8");
    s.setAt(3, u'Z'); // beyond the end: ignored
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s.at(2), int16_t(200));
    EXPECT_EQ(suDualString_c("\xE9").at(0), int16_t(-23)); // a narrow byte widened with its sign

    suDualString_c n("ab"), w(u"cd");
    EXPECT_TRUE((n + n).NarrowIsCurrent);
    suDualString_c mixed = n + w;
    EXPECT_FALSE(mixed.NarrowIsCurrent);
    EXPECT_EQ(mixed.Wide, u"abcd");
    suDualString_c empty;
    empty += w;
    EXPECT_FALSE(empty.NarrowIsCurrent); // an empty left side takes the right side

    char32_t wide32[] = {0x41, 0x1F600, 0};
    suDualString_c from32(wide32);
    EXPECT_EQ(from32.Wide, std::u16string(u"A\xF600")); // the low 16 bits of each unit
    char32_t* copy = from32.copy32();
    EXPECT_EQ(copy[0], 0x41u);
    EXPECT_EQ(copy[1], 0xF600u);
    EXPECT_EQ(copy[2], 0u);
    free(copy);
}

TEST(DualString, ReplaceEraseInsertAndTrim)
{
    suDualString_c s("aaa");
    EXPECT_EQ(s.replaceAll(suDualString_c("a"), suDualString_c("aa")), 3); // scans on after the insert
    EXPECT_EQ(std::string(s.narrow()), "aaaaaa");
    EXPECT_TRUE(s.NarrowIsCurrent);
    EXPECT_EQ(s.replaceAll(suDualString_c("aa"), suDualString_c(u"b")), 3);
    EXPECT_FALSE(s.NarrowIsCurrent);
    EXPECT_EQ(s.Wide, u"bbb");
    EXPECT_EQ(s.removeAll(suDualString_c("b")), 3);
    EXPECT_TRUE(s.isEmpty());

    struct Case
    {
        int position, count;
        const char* result;
    } cases[] = {{1, 2, "adef"}, {4, 5, "abcd"}, {2, -1, "ab"}, {9, 1, "abcdef"}, {0, 6, ""}};
    for (const Case& c : cases) {
        suDualString_c e("abcdef");
        EXPECT_EQ(e.erase(c.position, c.count), int(strlen(c.result)));
        EXPECT_STREQ(e.narrow(), c.result) << c.position << " " << c.count;
    }

    suDualString_c i("held");
    EXPECT_EQ(i.insert(2, suDualString_c(u"--")), 6);
    EXPECT_STREQ(i.narrow(), "he--ld");
    suDualString_c t(u"  \tpadded \n");
    t.trim();
    EXPECT_EQ(t.Wide, u"padded");
    suDualString_c x("xxkeepxx");
    x.trimLeft(suDualString_c("x"));
    EXPECT_STREQ(x.narrow(), "keepxx");
    x.trimRight(suDualString_c("x"));
    EXPECT_STREQ(x.narrow(), "keep");
}

TEST(DualString, PathParts)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* title;
        const char* extension;
        const char* dropped;
    } cases[] = {
        {"C:\\a\\b.c.txt", "C:\\a\\", "b.c.txt", "b.c", "txt", "C:\\a\\b.c"},
        {".profile", "", ".profile", ".profile", "", ".profile"},
        {"C:\\a\\.profile", "C:\\a\\", ".profile", ".profile", "", "C:\\a\\.profile"},
        {"C:\\a.b\\file", "C:\\a.b\\", "file", "file", "", "C:\\a.b\\file"},
        {"name.", "", "name.", "name", "", "name"},
    };
    for (const Case& c : cases) {
        for (bool wide : {false, true}) {
            suDualString_c s(c.path);
            if (wide)
                s.makeWide();
            EXPECT_STREQ(s.folderPart(u'\\').narrow(), c.folder) << c.path;
            EXPECT_STREQ(s.namePart(u'\\').narrow(), c.name) << c.path;
            EXPECT_STREQ(s.titlePart(u'\\').narrow(), c.title) << c.path;
            EXPECT_STREQ(s.extensionPart(u'\\').narrow(), c.extension) << c.path;
            s.dropExtension(u'\\');
            EXPECT_STREQ(s.narrow(), c.dropped) << c.path;
        }
    }
}

TEST(DualString, SearchesAndSpans)
{
    suDualString_c s(u"Hello, World");
    EXPECT_EQ(s.find(suDualString_c("o")), 4);
    EXPECT_EQ(s.reverseFind(suDualString_c("o")), 8);
    EXPECT_EQ(s.find(suDualString_c("z")), -1);
    EXPECT_EQ(s.findNoCase(suDualString_c("WORLD")), 7);
    EXPECT_EQ(s.reverseFindNoCase(suDualString_c("L")), 10);
    EXPECT_EQ(s.findFirstOf(suDualString_c(", ")), 5);
    EXPECT_EQ(s.findLastNotOf(suDualString_c("dl")), 9);
    EXPECT_STREQ(s.spanExcluding(suDualString_c(",")).narrow(), "Hello");
    EXPECT_STREQ(s.spanIncluding(suDualString_c("HeloW")).narrow(), "Hello");
    EXPECT_STREQ(s.spanExcluding(suDualString_c("#")).narrow(), "Hello, World");
    EXPECT_STREQ(s.left(4).narrow(), "Hell");
    EXPECT_STREQ(s.mid(7).narrow(), "World");
    EXPECT_STREQ(s.right(3).narrow(), "rld");
    EXPECT_TRUE(s.substring(40).isEmpty());
}

TEST(DualString, FormatAndNumbersUseTheCLocale)
{
    // A locale with a decimal comma changes nothing (when it is installed).
    std::string previous = setlocale(LC_ALL, nullptr);
    bool german = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(suDualString_c(".25").toDouble(), 0.25);
    EXPECT_EQ(suDualString_c(u" -12abc").toInt(), -12);
    EXPECT_EQ(suDualString_c("none").toLong(), 0);
    EXPECT_FLOAT_EQ(suDualString_c("1.5e1").toFloat(), 15.0f);
    EXPECT_STREQ(suDualString_c(1.5).narrow(), "1.500000");
    EXPECT_STREQ(suDualString_c(2.25f).narrow(), "2.250000");
    EXPECT_STREQ(suDualString_c(-7).narrow(), "-7");
    suDualString_c f;
    f.format("%s=%.2f", "x", 0.5);
    EXPECT_STREQ(f.narrow(), "x=0.50");
    setlocale(LC_ALL, previous.c_str());
    (void)german;

    // A result longer than any fixed buffer comes back whole.
    std::string big(3000, 'q');
    f.format("<%s>", big.c_str());
    EXPECT_EQ(f.length(), 3002);
    f.format(u"%d-%s", 42, big.c_str());
    EXPECT_FALSE(f.NarrowIsCurrent);
    EXPECT_EQ(f.length(), 3003);

    // No string resources: false, the value stays.
    suDualString_c kept("kept");
    EXPECT_FALSE(kept.loadString(101));
    EXPECT_FALSE(kept.formatResource(101, 1));
    EXPECT_STREQ(kept.narrow(), "kept");
}

TEST(DualString, CompareAcrossForms)
{
    suDualString_c a("apple"), b(u"apple"), c(u"Banana"), upper("APPLE");
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_TRUE(a == b);
    EXPECT_LT(a.compare(suDualString_c("b")), 0);
    EXPECT_GT(a.compare(c), 0); // 'a' after 'B'
    EXPECT_EQ(a.compareNoCase(upper), 0);
    EXPECT_EQ(b.compareNoCase(upper), 0);
    EXPECT_LT(a.compareNoCase(c), 0);
    EXPECT_TRUE(c < a);
    EXPECT_TRUE(a >= b && a <= b && a != c);

    suDualString_c u("abC");
    u.toUpper();
    EXPECT_STREQ(u.narrow(), "ABC");
    u.toLower();
    u.reverse();
    EXPECT_STREQ(u.narrow(), "cba");
}
