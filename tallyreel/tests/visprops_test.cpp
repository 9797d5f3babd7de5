// visprops_test.cpp -- stored appearances in every version of their form,
// the text form, copies and clones, and the advanced material block.
#include <gtest/gtest.h>

#include <tallyreel/view.h>
#include <tallyreel/visprops.h>

#include <docwriter/tessrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

moVisualProperties_c* ReadVisual(CArchive& ar)
{
    moVisualProperties_c* p = nullptr;
    ar >> p;
    return p;
}

Bytes Written(const docwriter::VisualPropertiesForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteVisualProperties(w, form, version); });
}

} // namespace

TEST(VisualProperties, EveryVersionGate)
{
    const docwriter::VisualPropertiesForm sample = docwriter::SampleVisualProperties();
    const unsigned gates[] = {145, 173, 174, 212, 2860, 2900, 2902, 3506, 3669, 4178};
    std::vector<unsigned> versions = {100, 150, 180, 4000, 5000};
    for (unsigned g : gates) {
        versions.push_back(g - 1);
        versions.push_back(g);
    }
    for (unsigned v : versions) {
        SCOPED_TRACE(v);
        VersionedStream s(Written(sample, v), v);
        moVisualProperties_c* p = ReadVisual(s.ar);
        ASSERT_NE(p, nullptr);
        s.expectSentinelAndEnd();
        EXPECT_EQ(p->colour, v >= 145 ? 0x336699u : 0u); // below 174 the default grey becomes 0
        EXPECT_EQ(p->mode, v >= 212 ? 2u : 0u);
        EXPECT_EQ(p->thirdColour, v >= 174 ? 0x102030u : 0xC0C0C0u);
        EXPECT_EQ(p->secondColour, 0xC0C0C0u);
        EXPECT_EQ(p->material->name, u"Oak");
        EXPECT_EQ(p->firstName, v >= 2860 ? u"Blue steel" : u"");
        EXPECT_EQ(p->suppressed, v >= 2860 ? 1 : 0);
        EXPECT_EQ(p->applied, v >= 2900 ? 0 : 1);
        EXPECT_EQ(p->secondName, v >= 2902 ? u"Appearance 2" : u"");
        EXPECT_EQ(p->extra1, v >= 3506 ? 7 : 0);
        EXPECT_EQ(p->extra2, v >= 4178 ? 11 : 0);
        EXPECT_EQ(p->style, 33);
    }
}

TEST(VisualProperties, OldGreyBecomesNone)
{
    docwriter::VisualPropertiesForm form;
    form.colour = 0xC0C0C0;
    form.thirdColour = 0x123456; // not stored at 150
    VersionedStream s(Written(form, 150), 150);
    moVisualProperties_c* p = ReadVisual(s.ar);
    s.expectSentinelAndEnd();
    EXPECT_EQ(p->colour, 0u);
    EXPECT_EQ(p->thirdColour, 0xC0C0C0u);
    // From 174 a stored grey stays.
    VersionedStream t(Written(form, 174), 174);
    EXPECT_EQ(ReadVisual(t.ar)->colour, 0xC0C0C0u);
}

TEST(VisualProperties, DamagedStreams)
{
    const Bytes bytes = Written(docwriter::SampleVisualProperties(), 5000);
    ExpectEveryCutEndsAtEndOfFile(bytes, 5000, [](CArchive& ar) { ReadVisual(ar); });
    EXPECT_EQ(ReadCause(WithUnknownFirstClass(bytes), 5000, [](CArchive& ar) { ReadVisual(ar); }),
              CArchiveException::badClass);
    Bytes other = WithSentinel([](ArchiveWriter& w) { docwriter::WriteNodeName(w, u"x"); });
    EXPECT_EQ(ReadCause(other, 5000, [](CArchive& ar) { ReadVisual(ar); }), CArchiveException::badClass);

    CMemFile file;
    CArchive store(&file, CArchive::store);
    moVisualProperties_c p;
    p.Serialize(store); // writes nothing
    store.Flush();
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(VisualProperties, TextForm)
{
    struct Case
    {
        std::u16string text;
        uint32_t colour, mode, third;
        double ambient, transparency, emission;
    } cases[] = {
        {u"255 0 16711680 1 1 1 0.5 0.000001 0", 0x0000FF, 0, 0xFF0000, 1, 0, 0},
        {u"  1\t2 3 0.25 0.5 0.75 0.1 0.2 0.3", 1, 2, 3, 0.25, 0.2, 0.3},
        {u"7 8", 7, 8, 0xC0C0C0, 1, 0, 0},        // the rest keeps its defaults
        {u"7 x 9", 7, 0, 0xC0C0C0, 1, 0, 0},      // a scan stops at what does not convert
        {u"-1 0 0 2", 0xFFFFFFFF, 0, 0, 2, 0, 0}, // unsigned conversion wraps
        {u"", 0xC0C0C0, 0, 0xC0C0C0, 1, 0, 0},
        {u"1 2 3 4,5", 1, 2, 3, 4, 0, 0}, // no decimal comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        moVisualProperties_c p(c.text);
        EXPECT_EQ(p.colour, c.colour);
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.thirdColour, c.third);
        EXPECT_DOUBLE_EQ(p.material->ambient, c.ambient);
        EXPECT_DOUBLE_EQ(p.material->transparency, c.transparency);
        EXPECT_DOUBLE_EQ(p.material->emission, c.emission);
    }
    moVisualProperties_c full(u"1 2 3 0.1 0.2 0.3 0.4 0.5 0.6");
    EXPECT_DOUBLE_EQ(full.material->diffuse, 0.2);
    EXPECT_DOUBLE_EQ(full.material->specular, 0.3);
    EXPECT_DOUBLE_EQ(full.material->shininess, 0.4);
}

TEST(VisualProperties, CopiesAndClones)
{
    auto* material = new uoMaterialProperties;
    material->name = u"Red";
    moUserPropertyEntry text;
    text.kind = moUserPropertyEntry::Text;
    text.text = std::make_unique<CString>(u"note");
    material->appendUserProperty(std::move(text));
    moVisualProperties_c source(0x0000FF, 1, 0xFF0000, material);
    source.firstName = u"first";
    source.reserved[1] = 5;
    source.style = 40;

    moVisualProperties_c copy(source);
    EXPECT_EQ(copy.material->name, u"Red");
    EXPECT_NE(copy.material.get(), source.material.get());
    EXPECT_EQ(copy.reserved[1], 5); // the copy constructor copies every field
    EXPECT_EQ(copy.material->userProperties(), nullptr);

    moVisualProperties_c assigned;
    assigned = source;
    EXPECT_EQ(assigned.colour, 0x0000FFu);
    EXPECT_EQ(assigned.firstName, u"first");
    EXPECT_EQ(assigned.reserved[1], 0); // assignment keeps the middle reserved words
    EXPECT_EQ(assigned.style, 33);

    std::unique_ptr<moVisualProperties_c> clone(source.clone());
    ASSERT_NE(clone->material->userProperties(), nullptr);
    const moUserPropertyEntry& entry = clone->material->userProperties()->at(0);
    EXPECT_EQ(*entry.text, u"note");
    EXPECT_NE(entry.text.get(), source.material->userProperties()->at(0).text.get());
    source.material->clearUserProperties();
    EXPECT_EQ(*clone->material->userProperties()->at(0).text, u"note");
}

TEST(AdvancedMaterial, PackingFlagsAndEquality)
{
    uoAdvancedMaterial m;
    EXPECT_EQ(m.map.lowWord(), 0x10000u);
    m.map.pack(6);
    EXPECT_EQ(m.map.counts[2], 5);
    EXPECT_EQ(m.map.lowWord(), 0x12800u);
    EXPECT_EQ(m.map.count(2), 5);
    EXPECT_EQ(m.map.count(4), 2);
    m.map.setFlag(2, true);
    m.map.setKind(3);
    EXPECT_TRUE(m.map.flag(2));
    EXPECT_EQ(m.map.highWord(), 4u); // the recomputation keeps the flags
    EXPECT_EQ(m.map.lowWord(), 0x12803u);
    m.map.setCount(0, 2);
    EXPECT_EQ(m.map.lowWord(), 0x12823u);

    uoAdvancedMaterial a, b;
    EXPECT_TRUE(a.equals(b));
    b.group[3] = 0.3105f; // within 0.001
    EXPECT_TRUE(a.equals(b));
    b.group[3] = 0.312f;
    EXPECT_FALSE(a.equals(b));
    uoAdvancedMaterial c;
    c.pair[0] = 5; // not compared
    EXPECT_TRUE(a.equals(c));
    c.text2 = "x";
    EXPECT_FALSE(a.equals(c));
    uoAdvancedMaterial d;
    d.setFlagBit(0, true);
    EXPECT_FALSE(a.equals(d));
    uoAdvancedMaterial e = d;
    EXPECT_TRUE(e.equals(d));
}
