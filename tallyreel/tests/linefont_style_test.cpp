// linefont_style_test.cpp -- the built-in line styles, archived line styles
// and lists of them, line-font entries, pattern operations, and the
// document reader's list.
#include <gtest/gtest.h>

#include <cmath>

#include <tallyreel/linefont.h>
#include <tallyreel/reader.h>

#include <docwriter/linefontrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

std::vector<double> Elements(const moLineStyle_c& s)
{
    std::vector<double> out;
    for (int i = 0; i < s.elementCount(); i++)
        out.push_back(s.element(i));
    return out;
}

void ReadStyle(CArchive& ar)
{
    moLineStyle_c* s;
    ar >> s;
}

} // namespace

TEST(LineStyles, BuiltInDefaults)
{
    ASSERT_EQ(suLineFontDefinition(0).compare(suDualString_c("*CONTINUOUS,Solid")), 0);
    ASSERT_EQ(suLineFontDefinition(14).compare(suDualString_c("B,THICKENDS")), 0);
    EXPECT_TRUE(suLineFontDefinition(15).isEmpty());

    moLineStyleList list;
    list.loadDefaults();
    struct Expected
    {
        const char16_t* name;
        const char16_t* description;
        std::vector<double> pattern;
        int kind;
    } expected[] = {
        {u"CONTINUOUS", u"Solid", {12}, 0},
        {u"HIDDEN", u"Dashed", {0.25, -0.125}, 0},
        {u"PHANTOM", u"Phantom", {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}, 0},
        {u"CHAIN", u"Chain", {1.25, -0.25, 0.25, -0.25}, 0},
        {u"CENTER", u"Center", {3, -0.25, 0.25, -0.25}, 0},
        {u"STITCH", u"Stitch", {0, -0.125}, 0},
        {u"CHAIN_THICK", u"Thin/Thick Chain", {1.25, -0.25, 0.25, -0.25}, 1},
    };
    ASSERT_EQ(list.count(), 7);
    for (int i = 0; i < 7; i++) {
        const moLineStyle_c& s = *list.at(i);
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.description, expected[i].description);
        EXPECT_EQ(Elements(s), expected[i].pattern) << i;
        EXPECT_EQ(s.kind, expected[i].kind) << i;
        double total = 0;
        for (double e : expected[i].pattern)
            total += std::fabs(e);
        EXPECT_DOUBLE_EQ(s.totalLength, total);
    }
    EXPECT_EQ(list.find(u"CENTER"), 4);
    EXPECT_EQ(list.find(u"center"), -1);
    EXPECT_EQ(list.at(6)->styleText(), "*CHAIN_THICK,Thin/Thick Chain\n");
    EXPECT_EQ(list.at(6)->patternText(), "B,1.25,-0.25,0.25,-0.25");
    EXPECT_TRUE(list.at(3)->samePattern(*list.at(3)));
    EXPECT_FALSE(list.at(3)->samePattern(*list.at(6))); // the kind differs

    // Lines the built-in table never has: a header without a name, a
    // pattern with empty and unreadable elements, a lower-case letter.
    moLineStyleList odd;
    odd.addDefinitionLine(suDualString_c("A,1")); // no style yet
    odd.addDefinitionLine(suDualString_c("*,nameless"));
    odd.addDefinitionLine(suDualString_c(u"*DOTS,Dots\r\n"));
    odd.addDefinitionLine(suDualString_c("B,2,,x, -1"));
    odd.addDefinitionLine(suDualString_c("a,5"));
    ASSERT_EQ(odd.count(), 1);
    EXPECT_EQ(odd.at(0)->description, u"Dots");
    EXPECT_EQ(Elements(*odd.at(0)), (std::vector<double>{2, 1, -1}));
    EXPECT_EQ(odd.at(0)->kind, 1);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(LineStyles, ArchivedStylesAndLists)
{
    // A count of 0 keeps the kind byte; elements add to the total (from 1.0).
    for (const docwriter::LineStyleForm& form : {docwriter::LineStyleForm{u"EMPTY", u"None", {}, 1},
                                                 docwriter::LineStyleForm{u"DASH", u"D", {0.5, -0.25}, 0}}) {
        VersionedStream s(WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLineStyle(w, form); }), 5000);
        moLineStyle_c* style = nullptr;
        s.ar >> style;
        s.expectSentinelAndEnd();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->name, form.name);
        EXPECT_EQ(Elements(*style), form.elements);
        EXPECT_EQ(style->kind, form.kind);
        EXPECT_DOUBLE_EQ(style->totalLength, form.elements.empty() ? 1.0 : 1.75);
    }
    Bytes one = WithSentinel([](ArchiveWriter& w) {
        docwriter::WriteLineStyle(w, {u"A", u"B", {1, 2, 3}, 0});
    });
    ExpectEveryCutEndsAtEndOfFile(one, 5000, ReadStyle);
    EXPECT_EQ(ReadCause(WithUnknownFirstClass(one), 5000, ReadStyle), CArchiveException::badClass);

    // A list read from a stream replaces the styles and outlives the stream;
    // null objects are skipped.
    moLineStyleList list;
    list.loadDefaults();
    {
        ArchiveWriter w;
        w.i32(3);
        docwriter::WriteLineStyle(w, {u"X", u"x", {1}, 0});
        w.nullObject();
        docwriter::WriteLineStyle(w, {u"Y", u"y", {2}, 1});
        w.i32(kSentinel);
        VersionedStream s(w.bytes(), 5000);
        list.serializeIn(s.ar);
        s.expectSentinelAndEnd();
    }
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(1)->name, u"Y");
    EXPECT_EQ(list.at(1)->patternText(), "B,2");

    // Pattern operations.
    moLineStyle_c made(u"M", u"m");
    EXPECT_EQ(made.totalLength, 0.0);
    EXPECT_EQ(made.element(0), 0.0);
    made.appendElement(-2);
    made.appendElement(1);
    double offset = -1, gap = -1;
    EXPECT_TRUE(made.fitPattern(10, &offset, &gap));
    EXPECT_DOUBLE_EQ(gap, 1.0);
    EXPECT_DOUBLE_EQ(offset, 0.5);
    made.clearPattern();
    EXPECT_EQ(made.elementCount(), 0);
    EXPECT_FALSE(made.fitPattern(10, &offset, &gap));
    EXPECT_LT(moCompareLineStyleNames(made, *list.at(0)), 0);
}

TEST(LineStyles, LineFontEntriesAndNamesByIndex)
{
    struct Case
    {
        unsigned version;
        const char16_t* name;
        int32_t stored; // written from 2688
        int32_t visible;
    } cases[] = {
        {2550, u"BLANK", 0, 5}, {2551, u"BLANK", 0, 0}, {2600, u"BLANK", 0, 0}, {2600, u"BLANK ", 0, 1},
        {2600, u"blank", 0, 1}, {2687, u"Solid", 0, 1}, {2688, u"BLANK", 1, 1}, {2688, u"Solid", 0, 0},
    };
    for (const Case& c : cases) {
        docwriter::LFEntryForm form{c.name, {3, 0.5f, 0x30003}, 42, c.stored};
        VersionedStream s(
            WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLFEntry(w, form, c.version); }), c.version);
        uiLFEntry e;
        e.visible = 5;
        e.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.choice.index, 3);
        EXPECT_EQ(e.value, 42);
        EXPECT_EQ(e.visible, c.visible) << c.version << " " << suWideToAnsi(c.name);
    }
    docwriter::LFEntryForm form{u"E", {}, 1, 1};
    ExpectEveryCutEndsAtEndOfFile(
        WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLFEntry(w, form, 5000); }), 5000,
        [](CArchive& ar) {
            uiLFEntry e;
            e.serializeIn(ar);
        });

    // A new entry is visible; assignment keeps visible and extra.
    uiLFEntry made(u"made", uiLineFontSpec_c(2), 7, 8);
    EXPECT_EQ(made.visible, 1);
    uiLFEntry target;
    target.visible = 0;
    target.extra = 3;
    target = made;
    EXPECT_EQ(target.name, u"made");
    EXPECT_EQ(target.value, 7);
    EXPECT_EQ(target.visible, 0);
    EXPECT_EQ(target.extra, 3);

    const char16_t* names[] = {u"UNKNOWN", u"CONTINUOUS", u"HIDDEN",      u"PHANTOM", u"CHAIN",
                               u"CENTER",  u"STITCH",     u"CHAIN_THICK", u""};
    for (int i = 0; i <= 8; i++) {
        CString name = u"before";
        moLineStyleNameByIndex(i, name);
        EXPECT_EQ(name, names[i]);
    }
    CString unchanged = u"before";
    moLineStyleNameByIndex(9, unchanged);
    moLineStyleNameByIndex(-1, unchanged);
    EXPECT_EQ(unchanged, u"before");
}

TEST(LineStyles, TheDocumentReaderHoldsTheDefaults)
{
    dlDocReader reader;
    ASSERT_NE(reader.lineStyles, nullptr);
    ASSERT_EQ(reader.lineStyles->count(), 7);
    EXPECT_EQ(reader.lineStyles->at(0)->name, u"CONTINUOUS");
}
