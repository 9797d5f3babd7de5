// matprops_test.cpp -- material properties, textures, render appearances,
// user properties and decal appearance records: the fields of every
// version, the repairs of old factors, the folder rewriting of image files,
// the accessors, copies, and damage.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <tallyreel/decalrecord.h>
#include <tallyreel/matprops.h>
#include <tallyreel/texfile.h>

#include <docwriter/records.h>

#include "testdoc.h"
#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::MaterialForm;

namespace {

std::string F(float v)
{
    return DumpFloat(v);
}

std::string D(double v)
{
    return DumpNumber(v);
}

std::string Hex(uint32_t v)
{
    char buffer[16];
    snprintf(buffer, sizeof buffer, "0x%X", v);
    return buffer;
}

std::string Floats(const float* v, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++)
        out += (i ? " " : "") + F(v[i]);
    return out;
}

std::string Dump(const moUserProperty_c& p)
{
    const moUserPropertyList* list = p.userProperties();
    if (!list)
        return "  user none\n";
    std::string out = "  user";
    for (const moUserPropertyEntry& e : *list) {
        out += " " + std::to_string(e.kind) + ":";
        if (e.kind == 0)
            out += F(e.real);
        else if (e.kind == 1)
            out += std::to_string(e.integer);
        else if (e.kind == 2)
            out += e.text ? DumpText(*e.text) : "null";
        else
            out += e.text ? "text!" : "-";
    }
    return out + "\n";
}

std::string Dump(const uoMaterialTextureProperties& t)
{
    return "size " + D(t.size_[0]) + " " + D(t.size_[1]) + " pairs " + D(t.mappingPair_[0][0]) + " "
        + D(t.mappingPair_[0][1]) + " " + D(t.mappingPair_[1][0]) + " " + D(t.mappingPair_[1][1])
        + " triples " + D(t.mappingTriple_[0][0]) + " " + D(t.mappingTriple_[0][1]) + " "
        + D(t.mappingTriple_[0][2]) + " " + D(t.mappingTriple_[1][0]) + " " + D(t.mappingTriple_[1][1]) + " "
        + D(t.mappingTriple_[1][2]) + " rotation " + D(t.rotationDegrees_) + " file " + DumpText(t.fileName_)
        + " kind " + std::to_string(t.kind) + " flag " + std::to_string(t.flag) + " params " + D(t.param1_)
        + " " + D(t.param2_);
}

std::string Dump(const uoRenderAppearance& a)
{
    return "  appearance links " + std::to_string(a.link1) + " " + std::to_string(a.link2) + " name "
        + DumpText(a.name) + " mapping " + std::to_string(a.mappingKind) + " colour "
        + Hex(uint32_t(a.colour)) + " frame " + Floats(a.axisU, 3) + " / " + Floats(a.axisV, 3) + " / "
        + Floats(a.origin, 3) + " scale " + F(a.mappingScale) + "\n    index " + std::to_string(a.index)
        + " reflection " + F(a.reflection) + " aux1-6 " + F(a.aux1) + " " + F(a.aux2) + " " + F(a.aux3) + " "
        + F(a.aux4) + " " + F(a.aux5) + " " + F(a.aux6) + " auxMode " + std::to_string(a.auxMode)
        + "\n    image " + DumpText(a.imageFile) + " specular " + Hex(a.specularColour) + " roughness "
        + F(a.roughness) + " refraction " + F(a.refractionIndex) + " bump " + DumpText(a.bumpFile)
        + "\n    gated " + F(a.gatedValue1) + " " + F(a.gatedValue2) + " luminous " + F(a.luminous)
        + " flags " + Hex(a.flags) + " transparencyRoughness " + F(a.transparencyRoughness) + " finish "
        + std::to_string(a.finishIndex) + "\n    aux7-14 " + F(a.aux7) + " " + F(a.aux8) + " " + F(a.aux9)
        + " " + F(a.aux10) + " " + F(a.aux11) + " " + F(a.aux12) + " " + F(a.aux13) + " " + F(a.aux14)
        + " aux15 " + F(a.aux15) + " knurl " + F(a.knurlSize) + " aux16 " + F(a.aux16) + " dimple "
        + F(a.dimpleSize) + "\n";
}

std::string Dump(const uoMaterialProperties& m)
{
    std::string out = "  material " + DumpText(m.name) + " kind " + DumpText(m.materialName) + " extra "
        + DumpText(m.extraText) + "\n  factors " + D(m.ambient) + " " + D(m.diffuse) + " " + D(m.specular)
        + " " + D(m.shininess) + " " + D(m.transparency) + " " + D(m.emission) + " options "
        + std::to_string(m.option1) + " " + std::to_string(m.option2) + " " + std::to_string(m.option3) + " "
        + std::to_string(m.option4) + " " + std::to_string(m.option5) + " " + std::to_string(m.option6)
        + "\n";
    out += "  texture " + (m.texture ? Dump(*m.texture) : std::string("none")) + "\n";
    out += m.appearance ? Dump(*m.appearance) : "  appearance none\n";
    return out + Dump(static_cast<const moUserProperty_c&>(m));
}

// Factors stored by the fixtures.
enum Factors { Sample, OldDefaults, Zeros };

MaterialForm Material(Factors factors)
{
    MaterialForm m = docwriter::SampleMaterial();
    const double old[4] = {0.5, 0.25, 0.75, 0.75};
    const double zeros[4] = {0.5, 0, 0, 0};
    if (factors != Sample)
        std::copy_n(factors == OldDefaults ? old : zeros, 4, m.factors);
    return m;
}

Bytes MaterialFixture(const MaterialForm& m, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteMaterial(w, m, version); });
}

void ReadMaterial(CArchive& ar)
{
    uoMaterialProperties m;
    m.serializeIn(ar);
}

// Sets the data folder for one test.
struct DataFolder
{
    explicit DataFolder(const std::string& path)
    {
        setenv("TALLYREEL_DATA_DIR", path.c_str(), 1);
        suForgetDataDir();
    }
    ~DataFolder()
    {
        unsetenv("TALLYREEL_DATA_DIR");
        suForgetDataDir();
    }
};

} // namespace

TEST(MaterialProperties, FieldsOfEveryVersion)
{
    // Both sides of every version the material, its texture and its
    // appearance distinguish; the old-factor repairs on their own fixtures.
    struct Case
    {
        unsigned version;
        Factors factors;
    };
    const Case cases[] = {{300, OldDefaults}, {370, OldDefaults}, {371, OldDefaults}, {372, OldDefaults},
                          {371, Zeros},       {400, Zeros},       {451, Zeros},       {452, Zeros},
                          {2359, Sample},     {2360, Sample},     {2388, Sample},     {2389, Sample},
                          {2565, Sample},     {2566, Sample},     {3507, Sample},     {3508, Sample},
                          {3869, Sample},     {3870, Sample},     {4177, Sample},     {4178, Sample},
                          {4257, Sample},     {4258, Sample},     {4287, Sample},     {4288, Sample},
                          {4452, Sample},     {4453, Sample},     {4473, Sample},     {4474, Sample},
                          {4510, Sample},     {4511, Sample},     {4524, Sample},     {4525, Sample}};
    const char* names[] = {"sample", "old defaults", "zeros"};
    std::string text;
    for (const Case& c : cases) {
        VersionedStream s(MaterialFixture(Material(c.factors), c.version), c.version);
        uoMaterialProperties m;
        m.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        text += "version " + std::to_string(c.version) + " " + names[c.factors] + ":\n" + Dump(m);
    }
    ExpectGolden("uoMaterialProperties", text);
}

TEST(MaterialProperties, PresenceWordsResetsAndUserProperties)
{
    // A presence word of 0 reads nothing more for its object.
    MaterialForm bare = docwriter::SampleMaterial();
    bare.texture.reset();
    bare.appearance.reset();
    {
        VersionedStream s(MaterialFixture(bare, 5000), 5000);
        uoMaterialProperties m;
        m.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(m.texture, nullptr);
        EXPECT_EQ(m.appearance, nullptr);
        EXPECT_EQ(m.extraText, u"extra");
    }
    // A negative shininess resets names, factors, options, texture and
    // appearance; extraText stays and the user properties are still read.
    MaterialForm broken = docwriter::SampleMaterial();
    broken.factors[3] = -0.5;
    VersionedStream s(MaterialFixture(broken, 5000), 5000);
    uoMaterialProperties m;
    m.serializeIn(s.ar);
    s.expectSentinelAndEnd();
    uoMaterialProperties defaults;
    defaults.extraText = u"extra";
    std::string expected = Dump(defaults);
    expected.replace(expected.find("  user none"), 11, "  user 0:1.5 1:-4 2:\"note\" 7:-");
    EXPECT_EQ(Dump(m), expected);

    // A NaN is not below 0; user properties are appended to those there.
    m.shininess = std::nan("");
    m.name = u"kept";
    m.resetIfNegative();
    EXPECT_EQ(m.name, u"kept");
    ArchiveWriter more;
    docwriter::WriteUserProperties(more, {{2, 0, 0, u"later"}});
    VersionedStream again(more.bytes(), 5000);
    m.readUserProperties(again.ar);
    ASSERT_EQ(m.userProperties()->size(), 5u);
    EXPECT_EQ(*m.userProperties()->back().text, u"later");
    m.clearUserProperties();
    EXPECT_TRUE(m.userProperties()->empty());
}

TEST(MaterialProperties, SystemTextureFolders)
{
    TempFolder root;
    DataFolder data(root.path());
    VersionedStream s(MaterialFixture(docwriter::SampleMaterial(), 5000), 5000);
    uoMaterialProperties m;
    m.serializeIn(s.ar);
    ASSERT_NE(m.appearance, nullptr);
    uoRenderAppearance& a = *m.appearance;
    EXPECT_EQ(a.imageFile, u"<SystemTexture>\\Graphics\\Materials\\wood.jpg");
    EXPECT_EQ(a.bumpFile, u"<SystemTexture>\\IMAGES\\bump\\x.png");
    CString dir = suAnsiToWide(root.path());
    EXPECT_EQ(a.bumpImageFileName(), dir + u"\\IMAGES\\bump\\x.png");
    EXPECT_EQ(a.imageFileName(), dir + u"\\Graphics\\Materials\\wood.jpg");
    EXPECT_EQ(a.bumpFile, u"<SystemTexture>\\IMAGES\\bump\\x.png"); // the stored text stays

    // Only a leading marker is resolved; other texts stay as they are.
    for (const char16_t* stored : {u"x<SystemTexture>\\a.png", u"C:\\other\\a.png", u""}) {
        a.bumpFile = stored;
        EXPECT_EQ(a.bumpImageFileName(), stored);
    }
    // Markers of the other kind of file are not rewritten.
    docwriter::AppearanceForm swapped = docwriter::SampleAppearance();
    std::swap(swapped.imageFile, swapped.bumpFile);
    ArchiveWriter w;
    docwriter::WriteAppearance(w, swapped, 5000);
    VersionedStream other(w.bytes(), 5000);
    uoRenderAppearance b;
    b.serializeIn(other.ar);
    EXPECT_EQ(b.imageFile, u"D:\\DATA\\IMAGES\\bump\\x.png");
    EXPECT_EQ(b.bumpFile, u"C:\\Prog\\Data\\Graphics\\Materials\\wood.jpg");
}

TEST(MaterialProperties, Accessors)
{
    uoRenderAppearance a;
    struct Rounding
    {
        float knurl, dimple;
        int tenths, times20;
    };
    for (const Rounding& r :
         {Rounding{0.25f, 0.149f, 3, 2}, Rounding{0.04f, 1.0f, 0, 20}, Rounding{1.0f, 0, 10, 0}}) {
        a.knurlSize = r.knurl, a.dimpleSize = r.dimple;
        EXPECT_EQ(a.roundedTenths(), r.tenths) << r.knurl;
        EXPECT_EQ(a.valueTimes20(), r.times20) << r.dimple;
    }

    uoMaterialTextureProperties t;
    t.setSize(1, 4);
    t.setSize(2, 9);
    EXPECT_EQ(t.size(0), 1.0);
    EXPECT_EQ(t.size(1), 4.0);
    EXPECT_EQ(t.size(2), 1.0);
    double x = -7, y = -7, z = -7;
    for (int axis : {0, 1, 2})
        EXPECT_FALSE(t.mappingTriple(axis, x, y, z)) << axis;
    EXPECT_EQ(x, -7); // nothing written
    t.mappingTriple_[1][2] = -2e-8;
    EXPECT_TRUE(t.mappingTriple(0, x, y, z));
    EXPECT_EQ(z, 0);
    EXPECT_TRUE(t.mappingTriple(1, x, y, z));
    EXPECT_EQ(z, -2e-8);
    EXPECT_FALSE(t.mappingTriple(2, x, y, z));
    t.mappingPair_[0][1] = 1e-8;
    EXPECT_FALSE(t.mappingPair(0, x, y));
    EXPECT_EQ(y, 1e-8);
    t.mappingPair_[0][1] = 2e-8;
    EXPECT_TRUE(t.mappingPair(0, x, y));
    EXPECT_FALSE(t.mappingPair(3, x, y));

    // Texture kinds go with the texture, in any case; other names stay.
    uoMaterialProperties m;
    for (const char16_t* name : {u"Texture", u"WELDMENT", u"thread", u"wood", u"textured"}) {
        m.setMaterialName(name);
        m.setTexture(&t);
        m.removeTexture();
        EXPECT_EQ(m.texture, nullptr);
        bool kept = CString(name) == u"wood" || CString(name) == u"textured";
        EXPECT_EQ(m.secondName(), kept ? CString(name) : CString()) << suWideToAnsi(name);
    }
    m.setMaterialName(u"texture"); // no texture: nothing happens
    m.removeTexture();
    EXPECT_EQ(m.secondName(), u"texture");

    for (double value : {0.000009, 0.00001, -1.0, 0.5}) {
        m.setClampedFactor(value);
        EXPECT_EQ(m.transparency, value < 0.00001 ? 0 : value) << value;
    }
}

TEST(MaterialProperties, CopiesOwnTheirTextureAndAppearance)
{
    VersionedStream s(MaterialFixture(docwriter::SampleMaterial(), 5000), 5000);
    uoMaterialProperties source;
    source.serializeIn(s.ar);
    uoMaterialProperties copy(source);
    EXPECT_EQ(copy.userProperties(), nullptr); // the owner copies the list itself
    std::string withoutUser = Dump(source);
    withoutUser.erase(withoutUser.find("  user"));
    EXPECT_EQ(Dump(copy), withoutUser + "  user none\n");
    ASSERT_NE(copy.texture, nullptr);
    EXPECT_NE(copy.texture.get(), source.texture.get());
    EXPECT_NE(copy.appearance.get(), source.appearance.get());

    // Assignment replaces what the target held; a source without texture
    // leaves none.
    uoMaterialProperties target;
    target = source;
    source.removeTexture();
    source.setAppearance(nullptr);
    EXPECT_NE(target.texture, nullptr);
    target = source;
    EXPECT_EQ(target.texture, nullptr);
    EXPECT_EQ(target.appearance, nullptr);

    // A user-property list copied by its owner copies texts deeply.
    auto list = std::make_unique<moUserPropertyList>(*source.userProperties());
    ASSERT_NE((*list)[2].text, nullptr);
    EXPECT_NE((*list)[2].text.get(), (*source.userProperties())[2].text.get());
    EXPECT_EQ(*(*list)[2].text, u"note");
    copy.setUserProperties(std::move(list));
    EXPECT_EQ(copy.userProperties()->size(), 4u);
}

TEST(MaterialProperties, Damage)
{
    for (unsigned v : {370u, 3870u, 5000u})
        ExpectEveryCutEndsAtEndOfFile(MaterialFixture(docwriter::SampleMaterial(), v), v, ReadMaterial);

    // A count the stream cannot hold ends at end of file, reserving nothing.
    ArchiveWriter huge;
    huge.i32(0x7FFFFFFF).i32(7).i32(7);
    EXPECT_EQ(ReadCause(huge.bytes(), 5000, [](CArchive& ar) { moUserProperty_c().readUserProperties(ar); }),
              CArchiveException::endOfFile);

    // Storing: write-only before anything is read.
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    suArchiveVersionMap registration(&ar);
    uoMaterialProperties m;
    uoRenderAppearance a;
    uoMaterialTextureProperties t;
    uoAppearanceData d;
    const std::function<void()> readers[] = {[&] { m.serializeIn(ar); }, [&] { a.serializeIn(ar); },
                                             [&] { t.serializeIn(ar); }, [&] { d.serializeIn(ar); }};
    for (const auto& read : readers) {
        try {
            read();
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
        }
    }
}

// ---- Decal appearance records ----

namespace {

std::string Dump(const uoAppearanceData& d)
{
    std::string out = "  mapping " + std::to_string(d.mappingType) + " frame " + Floats(d.axisU, 3) + " / "
        + Floats(d.axisV, 3) + " / " + Floats(d.origin, 3) + " scale " + F(d.mappingScale) + "\n  mask "
        + DumpText(d.maskFile) + " mode " + std::to_string(d.maskMode) + " invert "
        + std::to_string(d.maskInvert) + " colours";
    for (int32_t c : d.maskColours)
        out += " " + Hex(uint32_t(c));
    out += "\n  decal texture " + Dump(d.texture) + "\n" + Dump(d.material);
    for (const uoDecalPlacement& p : d.placements)
        out += "  placement face " + std::to_string(p.faceId) + " trans " + F(p.transU) + " " + F(p.transV)
            + " angle " + F(p.angleUV) + " rotation " + F(p.rotationDegrees) + " offsets " + F(p.offsetU)
            + " " + F(p.offsetV) + " mirror " + std::to_string(p.mirror) + "\n";
    return out + "  useUnderlying " + std::to_string(d.useUnderlyingAppearance) + " decalId "
        + std::to_string(d.decalId) + "\n";
}

Bytes DecalFixture(const docwriter::DecalRecordForm& r, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteDecalRecord(w, r, version); });
}

void ReadDecal(CArchive& ar)
{
    uoAppearanceData d;
    d.serializeIn(ar);
}

} // namespace

TEST(DecalRecords, FieldsOfEveryVersion)
{
    // Placements are 16 bytes up to 4827 and 32 from 4828 (the sentinel
    // shows each record took its own bytes).
    std::string text;
    for (unsigned v : {4500u, 4503u, 4504u, 4539u, 4540u, 4827u, 4828u}) {
        VersionedStream s(DecalFixture(docwriter::SampleDecalRecord(), v), v);
        uoAppearanceData d;
        d.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        text += "version " + std::to_string(v) + ":\n" + Dump(d);
    }
    ExpectGolden("uoAppearanceData", text);
}

TEST(DecalRecords, CountsAndDamage)
{
    // No colours and a placement count of -1 read nothing.
    docwriter::DecalRecordForm r = docwriter::SampleDecalRecord();
    r.maskColours.clear();
    r.placements.clear();
    r.placementCount = -1;
    VersionedStream s(DecalFixture(r, 5000), 5000);
    uoAppearanceData d;
    d.serializeIn(s.ar);
    s.expectSentinelAndEnd();
    EXPECT_TRUE(d.maskColours.empty());
    EXPECT_TRUE(d.placements.empty());
    EXPECT_EQ(d.decalId, 17);

    // Counts far beyond the stream end at end of file, reserving nothing.
    r = docwriter::SampleDecalRecord();
    r.colourCount = 0xFFFFFFFFu;
    EXPECT_EQ(ReadCause(DecalFixture(r, 5000), 5000, ReadDecal), CArchiveException::endOfFile);
    r = docwriter::SampleDecalRecord();
    r.placementCount = 0x7FFFFFFF;
    EXPECT_EQ(ReadCause(DecalFixture(r, 5000), 5000, ReadDecal), CArchiveException::endOfFile);

    for (unsigned v : {4500u, 5000u})
        ExpectEveryCutEndsAtEndOfFile(DecalFixture(docwriter::SampleDecalRecord(), v), v, ReadDecal);
}

TEST(DecalRecords, DescriptionLanguageRecords)
{
    // The records that documents described in text use write what the
    // writers do, at the document's version.
    auto viaRecord = [](const std::string& name, std::vector<std::string> args, unsigned version) {
        const docwriter::RecordWriter* r = docwriter::FindRecordWriter(name);
        EXPECT_NE(r, nullptr) << name;
        ArchiveWriter w;
        if (r)
            (*r)(w, args, version);
        return w.bytes();
    };
    for (unsigned v : {3000u, 5000u}) {
        ArchiveWriter material, light, decal;
        docwriter::WriteMaterial(material, docwriter::SampleMaterial(), v);
        docwriter::WriteLight(light, docwriter::SampleLight("moSpotLight_c"), v);
        docwriter::WriteDecalRecord(decal, docwriter::SampleDecalRecord(), v);
        EXPECT_EQ(viaRecord("material", {}, v), material.bytes()) << v;
        EXPECT_EQ(viaRecord("light", {"moSpotLight_c"}, v), light.bytes()) << v;
        EXPECT_EQ(viaRecord("decalrecord", {}, v), decal.bytes()) << v;
    }
    VersionedStream s(viaRecord("material-plain", {}, 5000), 5000);
    uoMaterialProperties m;
    m.serializeIn(s.ar);
    EXPECT_EQ(m.name, u"Plain");
    EXPECT_EQ(m.shininess, 0.8);
    EXPECT_THROW(viaRecord("light", {}, 5000), std::runtime_error);
}
