// linefont_test.cpp -- line-font choices, configurations, line
// attributes and the component line-font properties with their holders:
// the fields of both sides of every version they distinguish, the sentinel
// after each object, ownership, damage.
#include <gtest/gtest.h>

#include <tallyreel/linefont.h>
#include <tallyreel/view.h>

#include <docwriter/linefontrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

template <class T>
T* ReadObjectAndSentinel(VersionedStream& s)
{
    T* object = nullptr;
    s.ar >> object;
    EXPECT_NE(object, nullptr);
    s.expectSentinelAndEnd();
    return object;
}

void ReadHolder(CArchive& ar)
{
    moComponentPropertyHolder* h;
    ar >> h;
}

Bytes HolderFixture(const docwriter::HolderForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteComponentPropertyHolder(w, form, version); });
}

docwriter::HolderForm SampleHolder()
{
    docwriter::HolderForm h;
    h.property = docwriter::SampleComponentProperty();
    h.numbers = {4, 5, 0xFFFFFFFF};
    return h;
}

} // namespace

TEST(LineFontSpec, WidthCodesAndVersions)
{
    struct Case
    {
        unsigned version;
        int widthCode;
        Bytes stored;
        int16_t index;
        float weight;
    } cases[] = {
        {3904, 1, {0xFF}, -1, -1.0f},
        {3904, 2, {0x34, 0x12}, 0x1234, -1.0f},
        {3904, 3, {0x45, 0x23, 0x01, 0x00}, 0x2345, -1.0f},
        {3904, 0, {}, 7, -1.0f},
        {3904, 4, {}, 7, -1.0f},
        {3905, 1, {0x09, 0x00, 0x00, 0x00, 0x20, 0x40}, 9, 2.5f},
        {3905, 0, {0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F}, -2, 1.0f},
    };
    for (const Case& c : cases) {
        Bytes bytes = c.stored;
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(kSentinel >> (8 * i)));
        VersionedStream s(bytes, c.version);
        uiLineFontSpec_c choice(7);
        choice.serializeIn(s.ar, c.widthCode);
        EXPECT_EQ(choice.index, c.index) << c.version << " code " << c.widthCode;
        EXPECT_EQ(choice.weight, c.weight);
        EXPECT_EQ(choice.style, 0);
        s.expectSentinelAndEnd();
    }
    // Font choices never differ.
    uiLineFontSpec_c a(3), b(1.5f);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    // The writer's form matches what the reader reads.
    for (unsigned v : {3904u, 3905u}) {
        docwriter::LineFontChoiceForm form{12, 0.75f, 0x10012};
        for (int code : {1, 2, 3}) {
            VersionedStream s(
                WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLineFontChoice(w, form, code, v); }), v);
            uiLineFontSpec_c choice;
            choice.serializeIn(s.ar, code);
            EXPECT_EQ(choice.index, code == 3 && v < 3905 ? 0x12 : 12);
            s.expectSentinelAndEnd();
        }
    }
}

TEST(LineFontConfig, ValueAndAttributesByVersion)
{
    // The value: none before 3231 (0), an int16 from 3231 (0xFFFF is -1).
    for (unsigned v : {3230u, 3231u}) {
        docwriter::LFConfigForm form;
        form.name = u"Hidden";
        form.choice.index = 4;
        form.value = -1;
        VersionedStream s(WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLFConfig(w, form, v); }), v);
        auto* config = ReadObjectAndSentinel<uiLFConfig_c>(s);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->name, u"Hidden");
        EXPECT_EQ(config->choice.index, 4);
        EXPECT_EQ(config->value, v == 3230 ? 0 : -1);
    }
    // Line attributes: the flag byte from 1095 (else 1 stays).
    for (unsigned v : {1094u, 1095u}) {
        docwriter::LineAttributesForm form{1, 2, 0, 0x00AABBCC, 3, {6, -1.0f, 6}};
        VersionedStream s(WithSentinel([&](ArchiveWriter& w) { docwriter::WriteLineAttributes(w, form, v); }),
                          v);
        moLineAttributes_c a;
        a.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(a.attribute1, 1);
        EXPECT_EQ(a.attribute2, 2);
        EXPECT_EQ(a.attributeFlag, v == 1094 ? 1 : 0);
        EXPECT_EQ(a.colour, 0x00AABBCCu);
        EXPECT_EQ(a.attribute3, 3);
        EXPECT_EQ(a.choice.index, 6);
    }
    // Defaults and copies.
    uiLFConfig_c d;
    EXPECT_EQ(d.name, u"Visible");
    EXPECT_EQ(d.choice.index, 0);
    EXPECT_EQ(d.choice.weight, -1.0f);
    uiLFConfig_c named(u"CENTER", 3, 9), copy(named);
    EXPECT_EQ(copy.name, u"CENTER");
    EXPECT_EQ(copy.choice.index, 3);
    EXPECT_EQ(copy.value, 0); // the value is not copied
    moLineAttributes_c a;
    EXPECT_EQ(a.choice.index, -1);
    EXPECT_EQ(a.colour, 0xFFFFFFFFu);
}

TEST(ComponentProperty, ConfigurationsAndTrailersOfEveryVersion)
{
    struct Case
    {
        unsigned version;
        int stored;
    } cases[] = {{708, 9},   {709, 10},  {921, 10},  {922, 11},  {1170, 11}, {1171, 11}, {1297, 11},
                 {1298, 13}, {1302, 13}, {1303, 13}, {1901, 13}, {1902, 14}, {2019, 14}, {2020, 15},
                 {3889, 15}, {3890, 23}, {3931, 23}, {3932, 24}, {5000, 24}};
    docwriter::ComponentPropertyForm form = docwriter::SampleComponentProperty();
    for (const Case& c : cases) {
        EXPECT_EQ(moComponentProperty::storedConfigurations(c.version), c.stored);
        VersionedStream s(
            WithSentinel([&](ArchiveWriter& w) { docwriter::WriteComponentProperty(w, form, c.version); }),
            c.version);
        auto* p = ReadObjectAndSentinel<moComponentProperty>(s);
        ASSERT_NE(p, nullptr) << c.version;
        for (int i = 0; i < moComponentProperty::kConfigurations; i++) {
            const uiLFConfig_c& config = p->configurations[size_t(i)];
            bool read = i < c.stored;
            EXPECT_EQ(config.name, read ? form.configs[size_t(i)].name : u"Visible") << c.version << " " << i;
            EXPECT_EQ(config.choice.index, read ? i : 0);
        }
        EXPECT_EQ(p->attributes.attribute1, c.version >= 1171 ? 11 : -1) << c.version;
        EXPECT_EQ(p->attributes.colour, c.version >= 1171 ? 0x00112233u : 0xFFFFFFFFu);
        EXPECT_EQ(p->ignoredByte, c.version >= 1303 ? 0xAB : 0);
    }
    ExpectEveryCutEndsAtEndOfFile(
        WithSentinel([&](ArchiveWriter& w) { docwriter::WriteComponentProperty(w, form, 5000); }), 5000,
        [](CArchive& ar) {
            moComponentProperty* p;
            ar >> p;
        });
}

TEST(ComponentProperty, HolderNamesReferencesAndNumbers)
{
    struct Case
    {
        unsigned version;
        bool referenced, named;
    } cases[] = {{2138, false, true}, {2139, false, true}, {2605, false, true}, {2606, true, false},
                 {2710, true, false}, {2711, true, true},  {5000, true, true}};
    for (const Case& c : cases) {
        docwriter::HolderForm form = SampleHolder();
        VersionedStream s(HolderFixture(form, c.version), c.version);
        auto* h = ReadObjectAndSentinel<moComponentPropertyHolder>(s);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->referenced != nullptr, c.referenced) << c.version;
        if (h->referenced) {
            ASSERT_TRUE(h->referenced->IsKindOf(moNodeName_c::staticClass()));
            EXPECT_EQ(static_cast<moNodeName_c*>(h->referenced)->name, u"Referenced");
        }
        EXPECT_EQ(h->name, c.named ? u"Holder" : u"") << c.version;
        ASSERT_NE(h->property, nullptr);
        EXPECT_EQ(h->property->configurations[0].name, u"C0");
        if (c.version < 2139)
            EXPECT_EQ(h->numbers, std::vector<uint32_t>{7});
        else
            EXPECT_EQ(h->numbers, (std::vector<uint32_t>{4, 5, 0xFFFFFFFF}));
    }

    // Below 2139 a stored -1 leaves the numbers empty.
    docwriter::HolderForm negative = SampleHolder();
    negative.number = -1;
    VersionedStream s(HolderFixture(negative, 2138), 2138);
    auto* h = ReadObjectAndSentinel<moComponentPropertyHolder>(s);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->numbers.empty());

    // Another class in place of the property; a count the stream cannot hold.
    docwriter::HolderForm wrong = SampleHolder();
    wrong.propertyClass = "moNodeName_c";
    EXPECT_EQ(ReadCause(HolderFixture(wrong, 5000), 5000, ReadHolder), CArchiveException::badClass);
    ArchiveWriter huge;
    docwriter::HolderForm none = SampleHolder();
    none.property.reset();
    none.numbers.clear();
    docwriter::WriteComponentPropertyHolder(huge, none, 5000);
    Bytes bytes = huge.bytes();
    bytes.resize(bytes.size() - 2); // the count 0, replaced by a huge one
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})
        bytes.push_back(b);
    EXPECT_EQ(ReadCause(bytes, 5000, ReadHolder), CArchiveException::endOfFile);
    EXPECT_EQ(ReadCause(WithUnknownFirstClass(HolderFixture(SampleHolder(), 5000)), 5000, ReadHolder),
              CArchiveException::badClass);
    ExpectEveryCutEndsAtEndOfFile(HolderFixture(SampleHolder(), 5000), 5000, ReadHolder);
}

TEST(ComponentProperty, SharedObjectsAreFreedOnce)
{
    // Two holders refer to one node name and share one property; the second
    // holder refers to the first as its referenced object. Every object is
    // freed exactly once (the sanitizers see a double free or a leak).
    ArchiveWriter w;
    uint32_t first = w.beginObject("moComponentPropertyHolder");
    docwriter::WriteNodeName(w, u"shared");
    uint32_t node = w.nextIndex() - 1; // the last index taken
    w.wideString(u"one");
    docwriter::WriteComponentProperty(w, docwriter::SampleComponentProperty(), 5000);
    uint32_t property = w.nextIndex() - 1;
    w.count(0);
    w.beginObject("moComponentPropertyHolder");
    w.reference(node);
    w.wideString(u"two");
    w.reference(property);
    w.count(0);
    w.beginObject("moComponentPropertyHolder");
    w.reference(first);
    w.wideString(u"three");
    w.reference(property);
    w.count(0);
    w.i32(kSentinel);
    {
        VersionedStream s(w.bytes(), 5000);
        moComponentPropertyHolder *a, *b, *c;
        s.ar >> a >> b >> c;
        s.expectSentinelAndEnd();
        EXPECT_EQ(a->referenced, b->referenced);
        EXPECT_EQ(a->property, c->property);
        EXPECT_EQ(c->referenced, a);
        suDeleteObject(b); // forgotten: the table still owns it
    }
    // A holder made by code owns what it holds.
    auto* own = new moComponentPropertyHolder;
    own->property = new moComponentProperty;
    own->referenced = new moNodeName_c;
    delete own;
}

TEST(ComponentProperty, BuiltInCategoriesAndMaps)
{
    EXPECT_EQ(suLineCategoryName(0), u"Visible");
    EXPECT_EQ(suLineCategoryDefaultStyle(10), u"DUMMYTHREAD");
    EXPECT_EQ(suLineCategoryName(18), u"*User Center");
    EXPECT_EQ(suLineCategoryName(19), u"");
    EXPECT_EQ(suLineCategoryName(28), u"");
    EXPECT_EQ(suLineCategoryPosition(u"Section"), 4);
    EXPECT_EQ(suLineCategoryPosition(u"section"), -1);

    uiLFConfigMap map = uiBuildLFConfigMap();
    EXPECT_EQ(map.size(), 20u); // 19 named categories and the empty key
    EXPECT_EQ(map[u"Visible"]->name, u"CONTINUOUS");
    EXPECT_EQ(map[u"Visible"]->choice.index, 1);
    EXPECT_EQ(map[u"Centerlines"]->name, u"CENTER");
    EXPECT_EQ(map[u"Centerlines"]->choice.index, 0);
    map[u"Hidden"]->choice.index = 9;
    moComponentProperty fromMap(map);
    EXPECT_EQ(fromMap.configurations[1].name, u"HIDDEN");
    EXPECT_EQ(fromMap.configurations[1].choice.index, 9);
    EXPECT_EQ(fromMap.configurations[23].name, u""); // the empty key fills the empty slots
    uiReleaseLFConfigMap(map);
    EXPECT_TRUE(map.empty());

    uiLFValuePair pair;
    EXPECT_EQ(pair.first, -1);
    EXPECT_EQ(pair.second, -1);
    EXPECT_EQ(pair.choice.index, -1);
}
