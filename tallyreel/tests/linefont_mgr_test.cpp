// linefont_mgr_test.cpp -- the line-font manager: reading, the built-in
// default line fonts, the completion of older documents, lookups, cuts.
#include <gtest/gtest.h>

#include <set>

#include <tallyreel/linefontmgr.h>

#include <docwriter/displistrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::LFConfigForm;
using docwriter::LineFontMgrForm;

namespace {

struct Read
{
    Read(const LineFontMgrForm& form, unsigned version)
        : s(WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLineFontMgr(w, form, version); }), version)
    {
        s.ar >> mgr;
        s.expectSentinelAndEnd();
    }
    VersionedStream s;
    uiLineFontMgr_c* mgr = nullptr;
    std::string font(const char16_t* lineType) const
    {
        uiLFConfig_c c;
        if (!mgr->lookup(lineType, c))
            return "absent";
        return suWideToAnsi(c.name);
    }
};

LFConfigForm Config(const std::u16string& name, int16_t index = 4)
{
    LFConfigForm c;
    c.name = name;
    c.choice.index = index;
    c.choice.weight = 0.25f;
    return c;
}

} // namespace

TEST(LineFontManager, OlderDocumentsAreCompleted)
{
    Read v5000({}, 5000);
    ASSERT_NE(v5000.mgr, nullptr);
    EXPECT_EQ(v5000.mgr->count(), 0);

    Read v196({}, 196);
    EXPECT_EQ(v196.mgr->count(), 7);
    const std::pair<const char16_t*, const char*> expected[] = {
        {u"Centerlines", "CENTER"}, {u"Crosshatch", "CONTINUOUS"}, {u"CosmeticThread", "DUMMYTHREAD"},
        {u"TanHidden", "PHANTOM"},  {u"ViewArrow", "HIDDEN"},      {u"Explodelines", "PHANTOM"},
        {u"BreakLines", "HIDDEN"}};
    for (const auto& [lineType, font] : expected)
        EXPECT_EQ(v196.font(lineType), font) << suWideToAnsi(lineType);
    EXPECT_EQ(v196.mgr->lineWeightIndex(u"ViewArrow"), 1);
    EXPECT_EQ(v196.mgr->lineWeightIndex(u"Centerlines"), 0);

    // Copies of the entries the stream has.
    Read copies({{{u"TanVisible", Config(u"DASHED", 6)}, {u"Section", Config(u"CHAIN", 8)}}}, 1000);
    EXPECT_EQ(copies.font(u"TanHidden"), "DASHED");
    EXPECT_EQ(copies.mgr->lineWeightIndex(u"TanHidden"), 6);
    EXPECT_EQ(copies.font(u"BreakLines"), "CHAIN");
    EXPECT_EQ(copies.mgr->lineWeightIndex(u"BreakLines"), 8);
    EXPECT_EQ(copies.font(u"Centerlines"), "absent");

    // "Explodelines" only for fewer than 14 entries.
    for (int n : {13, 14}) {
        LineFontMgrForm form;
        for (int i = 0; i < n; i++) {
            std::string name = "T" + std::to_string(i);
            form.entries.push_back({std::u16string(name.begin(), name.end()), Config(u"X")});
        }
        Read r(form, 1500);
        EXPECT_EQ(r.font(u"Explodelines"), n == 13 ? "PHANTOM" : "absent") << n;
        EXPECT_EQ(r.font(u"BreakLines"), "HIDDEN");
    }
}

TEST(LineFontManager, EmptyFontNamesTakeTheCategoryDefault)
{
    Read r({{{u"Section", Config(u"", 5)},
             {u"section", Config(u"", 5)},
             {u"Nothing", Config(u"", 6)},
             {u"Visible", Config(u"First")},
             {u"Visible", Config(u"Second")}, // replaces the first
             {u"Null", std::nullopt}}},
           5000);
    uiLFConfig_c c;
    ASSERT_TRUE(r.mgr->lookup(u"Section", c));
    EXPECT_EQ(c.name, u"HIDDEN");
    EXPECT_EQ(c.choice.weight, -1.0f);
    EXPECT_EQ(c.choice.style, 0);
    EXPECT_EQ(c.choice.index, 0);
    EXPECT_EQ(r.font(u"section"), "");
    EXPECT_EQ(r.mgr->lineWeightIndex(u"section"), 5);
    EXPECT_EQ(r.font(u"Nothing"), "");
    EXPECT_EQ(r.font(u"Visible"), "Second");
    EXPECT_EQ(r.font(u"Null"), "absent");
    EXPECT_EQ(r.mgr->count(), 4);
    EXPECT_EQ(r.mgr->lookupValue(u"Visible"), -1);
    EXPECT_EQ(r.mgr->lookupValue(u""), -1);

    std::set<CString> seen;
    for (int i = 0; i < r.mgr->count(); i++) {
        uiLFConfig_c out;
        ASSERT_EQ(r.mgr->configAt(i, out), 1);
        seen.insert(out.name + u"/" + CString(1, char16_t(u'0' + out.choice.index)));
    }
    EXPECT_EQ(seen.size(), 4u);
    uiLFConfig_c out;
    EXPECT_EQ(r.mgr->configAt(-1, out), 0);
    EXPECT_EQ(r.mgr->configAt(4, out), 0);
}

TEST(LineFontManager, CutsEndAtEndOfFile)
{
    LineFontMgrForm form{{{u"Visible", Config(u"A")}, {u"Hidden", Config(u"")}}};
    for (unsigned version : {196u, 3230u, 5000u}) {
        Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLineFontMgr(w, form, version); });
        ExpectEveryCutEndsAtEndOfFile(bytes, version, [](CArchive& ar) {
            uiLineFontMgr_c* m;
            ar >> m;
        });
    }
    // Made outside a stream's objects, the manager keeps the table of its
    // configurations.
    Bytes bytes;
    {
        ArchiveWriter w;
        w.u16(1).wideString(u"Visible");
        docwriter::WriteLFConfig(w, Config(u"Solid"), 5000);
        bytes = w.bytes();
    }
    auto own = std::make_unique<uiLineFontMgr_c>();
    {
        VersionedStream s(bytes, 190);
        own->Serialize(s.ar);
    }
    uiLFConfig_c c;
    ASSERT_TRUE(own->lookup(u"Visible", c));
    EXPECT_EQ(c.name, u"Solid");
    EXPECT_EQ(own->count(), 8);
}
