// scene_material_test.cpp -- renderer materials: both sides of every version
// the stream form distinguishes, and the conversion into visual properties.
#include <gtest/gtest.h>

#include <cmath>

#include <tallyreel/scene.h>

#include <docwriter/scenerecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

Bytes MaterialFixture(const docwriter::RendererMaterialForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteRendererMaterial(w, form, version); });
}

void ReadMaterial(CArchive& ar)
{
    suDeleteObject(ar.readObject<moVXMaterialProperties_c>());
}

// The first version that stores carried word k (0: every version; -1: the
// item whose versions 3870 to 3880 lack it).
int WordFrom(int k)
{
    static const int kFrom[30] = {0,    0,    3613, 3644, 0,    0,    0,    0,    0,    0,
                                  0,    0,    0,    0,    -1,   0,    3215, 3215, 3215, 3215,
                                  3230, 3236, 3262, 3267, 3511, 3511, 3570, 3691, 3995, 4152};
    return kFrom[k];
}

int RealFrom(int k)
{
    switch (k) {
    case 1:
        return 3613;
    case 25:
        return 3262;
    case 26:
        return 3469;
    case 27:
        return 3511;
    case 28:
    case 29:
        return 3995;
    case 30:
        return 4152;
    default:
        return 0;
    }
}

bool Stored(int from, unsigned v)
{
    return from == -1 ? (v < 3870 || v > 3880) : v >= unsigned(from);
}

// A default record's material converted into visual properties made as
// walls make them.
std::unique_ptr<moVisualProperties_c> Convert(moVXMaterialProperties_c& m)
{
    auto vp = std::make_unique<moVisualProperties_c>(255, 255, 255, new uoMaterialProperties);
    m.convertTo(*vp);
    return vp;
}

} // namespace

TEST(RendererMaterials, EveryVersionReadsExactlyItsBytes)
{
    const unsigned versions[] = {3214, 3215, 3229, 3230, 3235, 3236, 3261, 3262, 3266, 3267, 3468, 3469, 3500,
                                 3510, 3511, 3555, 3556, 3569, 3570, 3612, 3613, 3633, 3634, 3640, 3643, 3644,
                                 3690, 3691, 3869, 3870, 3875, 3880, 3881, 3994, 3995, 4151, 4152, 5000};
    docwriter::RendererMaterialForm form;
    form.textureFile = u"wood.jpg";
    form.appearanceName = u"oak";
    form.scaleU = 2, form.scaleV = 3, form.scaleFlag = 1;
    form.listNodes1 = 2, form.listNodes2 = 1;
    const VXMaterialProperties_c defaults;
    for (unsigned v : versions) {
        SCOPED_TRACE(v);
        VersionedStream s(MaterialFixture(form, v), v);
        auto* m = s.ar.readObject<moVXMaterialProperties_c>();
        s.expectSentinelAndEnd();
        ASSERT_NE(m, nullptr);
        const VXMaterialProperties_c& r = *m->record;
        for (int k = 0; k < VXMaterialProperties_c::kCarriedWords; k++)
            EXPECT_EQ(r.carriedWord[k], Stored(WordFrom(k), v) ? 1000 + k : defaults.carriedWord[k])
                << "word " << k;
        for (int k = 0; k < VXMaterialProperties_c::kCarriedReals; k++)
            EXPECT_EQ(r.carriedReal[k], Stored(RealFrom(k), v) ? k + 0.5 : defaults.carriedReal[k])
                << "real " << k;
        EXPECT_EQ(r.carriedText[0], u"t0");
        EXPECT_EQ(r.carriedText[1], v >= 3995 ? u"t1" : u"");
        EXPECT_EQ(r.scaleU, v >= 3634 ? 2.0 : 0.0);
        EXPECT_EQ(r.scaleFlag, v >= 3634 ? 1 : 0);
        EXPECT_EQ(r.appearanceName, v >= 3556 ? u"oak" : u"");
        EXPECT_EQ(r.textureFile, u"wood.jpg");
        EXPECT_EQ(r.type, 1);
        EXPECT_EQ(r.colour2, 0x00FF00u);
        EXPECT_EQ(r.mappingType, 4);
    }
    // The absent values the format gives.
    EXPECT_EQ(defaults.carriedWord[25], 12);
    EXPECT_EQ(defaults.carriedWord[23], -1);
    EXPECT_EQ(defaults.carriedReal[1], -1.0);
    EXPECT_EQ(defaults.carriedReal[26], 1.0);
}

TEST(RendererMaterials, DamagedStreams)
{
    docwriter::RendererMaterialForm form;
    form.listNodes1 = 1;
    for (unsigned v : {3500u, 5000u}) {
        SCOPED_TRACE(v);
        ExpectEveryCutEndsAtEndOfFile(MaterialFixture(form, v), v, ReadMaterial);
        EXPECT_EQ(ReadCause(WithUnknownFirstClass(MaterialFixture(form, v)), v, ReadMaterial),
                  CArchiveException::badClass);
    }
}

TEST(RendererMaterials, TypeZeroIsWhiteTypeFour)
{
    docwriter::RendererMaterialForm form;
    form.type = 0;
    form.colour = 0x123456;
    VersionedStream s(MaterialFixture(form, 5000), 5000);
    auto* m = s.ar.readObject<moVXMaterialProperties_c>();
    s.expectSentinelAndEnd();
    EXPECT_EQ(m->record->type, 4);
    EXPECT_EQ(m->record->colour, 0xFFFFFFu);
    auto vp = Convert(*m);
    EXPECT_EQ(vp->colour, 0xFFFFFFu);
    EXPECT_EQ(vp->material->appearance->colour, 0xFFFFFF);
    EXPECT_EQ(vp->material->option4, 1);
    EXPECT_EQ(vp->mode, 255u);
    EXPECT_EQ(vp->thirdColour, 255u);
}

TEST(RendererMaterials, ColoursByType)
{
    struct Case
    {
        int32_t type;
        uint32_t visual, appearance;
        int32_t option4;
    } cases[] = {
        {-1, 0x0000FF, 0x0000FF, 0}, {1, 0x0000FF, 0x0000FF, 0}, {2, 0x0000FF, 0x00FF00, 0},
        {3, 0x0000FF, 0x00FF00, 0},  {4, 0x0000FF, 0x0000FF, 1}, {7, 0xFFFFFF, 0xFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        moVXMaterialProperties_c m;
        m.record->type = c.type;
        m.record->colour = 0x0000FF;
        m.record->colour2 = 0x00FF00;
        auto vp = Convert(m);
        EXPECT_EQ(vp->colour, c.visual);
        EXPECT_EQ(uint32_t(vp->material->appearance->colour), c.appearance);
        EXPECT_EQ(vp->material->option4, c.option4);
    }
}

TEST(RendererMaterials, Textures)
{
    // No image: no texture and no material kind.
    {
        moVXMaterialProperties_c m;
        auto vp = Convert(m);
        EXPECT_EQ(vp->material->texture, nullptr);
        EXPECT_EQ(vp->material->materialName, u"");
    }
    // The texture file names the kind "texture" unless the type is 1, 2 or 3.
    for (int32_t type : {4, 1}) {
        moVXMaterialProperties_c m;
        m.record->type = type;
        m.record->textureFile = u"wood.jpg";
        auto vp = Convert(m);
        ASSERT_NE(vp->material->texture, nullptr);
        EXPECT_EQ(vp->material->texture->fileName(), u"wood.jpg");
        EXPECT_EQ(vp->material->materialName, type == 4 ? u"texture" : u"");
    }
    // Only the second image: a texture without a name, kind 1.
    {
        moVXMaterialProperties_c m;
        m.record->type = 4;
        m.record->extraFile = u"bump.png";
        auto vp = Convert(m);
        ASSERT_NE(vp->material->texture, nullptr);
        EXPECT_EQ(vp->material->texture->fileName(), u"");
        EXPECT_EQ(vp->material->texture->kind, 1);
        EXPECT_EQ(vp->material->materialName, u"");
    }
    // Rotations: 0 wraps to 0, 90 gives 270.
    for (auto [stored, expected] : {std::pair{0.0, 0.0}, std::pair{90.0, 270.0}, std::pair{-30.0, 30.0}}) {
        moVXMaterialProperties_c m;
        m.record->textureFile = u"a.png";
        m.record->rotation = stored;
        EXPECT_EQ(Convert(m)->material->texture->rotationDegrees(), expected) << stored;
    }
}

TEST(RendererMaterials, OffsetsAndSizeOfARotatedTexture)
{
    // Rotation 30 stored: r = 330 degrees; w = 1, h = 2; cos 330 = 0.8660254,
    // sin 330 = -0.5. param1 = 0.8660254 - 1 - 0.25, param2 = 1.7320508 + 0.5 - 0.5.
    moVXMaterialProperties_c m;
    VXMaterialProperties_c& r = *m.record;
    r.textureFile = u"a.png";
    r.rotation = 30;
    r.width = 2, r.height = 4;
    r.offsetU = 0.25, r.offsetV = 0.5;
    auto vp = Convert(m);
    const uoMaterialTextureProperties& t = *vp->material->texture;
    EXPECT_EQ(t.rotationDegrees(), 330.0);
    EXPECT_NEAR(t.param1(), -0.3839746, 1e-6);
    EXPECT_NEAR(t.param2(), 1.7320508, 1e-6);
    EXPECT_EQ(t.param1(), double(float(t.param1()))); // single precision
    EXPECT_EQ(t.size(0), 0.5);
    EXPECT_EQ(t.size(1), 0.25);
    // Mapping type 0 keeps the offsets; the scale factors apply when switched on.
    r.mappingType = 0;
    r.offsetU = 0.1;
    r.scaleFlag = 1, r.scaleU = 2, r.scaleV = 3;
    vp = Convert(m);
    EXPECT_EQ(vp->material->texture->param1(), 0.1);
    EXPECT_EQ(vp->material->texture->param2(), 0.5);
    EXPECT_EQ(vp->material->texture->size(0), 1.0);
    EXPECT_EQ(vp->material->texture->size(1), 0.75);
}

TEST(RendererMaterials, LightingFactors)
{
    moVXMaterialProperties_c m;
    VXMaterialProperties_c& r = *m.record;
    r.ambient = 0.5, r.diffuse = 0.9, r.specular = 0.4, r.shininess = 0.6, r.emission = 0.2;
    r.transparency = 0.000001;
    auto vp = Convert(m);
    const uoMaterialProperties& plain = *vp->material;
    EXPECT_EQ(plain.ambient, 0.7);
    EXPECT_EQ(plain.diffuse, 0.9);
    EXPECT_EQ(plain.specular, 0.4);
    EXPECT_EQ(plain.shininess, 0.6);
    EXPECT_EQ(plain.emission, 0.2);
    EXPECT_EQ(plain.transparency, 0.0);
    r.appearanceName = u"oak";
    r.transparency = 0.5;
    r.link1 = 3, r.link2 = 4;
    vp = Convert(m);
    const uoMaterialProperties& named = *vp->material;
    EXPECT_EQ(named.ambient, 1.0);
    EXPECT_EQ(named.diffuse, 1.0);
    EXPECT_EQ(named.specular, 1.0);
    EXPECT_EQ(named.emission, 0.0);
    EXPECT_EQ(named.shininess, double(0.31f));
    EXPECT_EQ(named.transparency, 0.5);
    EXPECT_EQ(named.appearance->name, u"oak");
    EXPECT_EQ(named.appearance->link1, 3);
    EXPECT_EQ(named.appearance->link2, 4);
}

TEST(RendererMaterials, Mappings)
{
    const std::pair<int32_t, uint8_t> kinds[] = {{0, 2}, {1, 4}, {2, 6}, {3, 5}, {4, 3}, {9, 1}};
    for (auto [type, kind] : kinds) {
        moVXMaterialProperties_c m;
        m.record->mappingType = type;
        m.record->origin = gcVec3_c(1, 2, 3);
        auto vp = Convert(m);
        EXPECT_EQ(vp->material->appearance->mappingKind, kind) << type;
        // The origin is taken by every kind but 0 and the unknown ones.
        EXPECT_EQ(vp->material->appearance->origin[2], type == 0 || type == 9 ? 0.0f : 3.0f) << type;
    }
    // Mapping scale: 0 becomes 1, small values stay.
    for (auto [stored, expected] : {std::pair{0.0, 1.0f}, std::pair{0.005, 0.005f}}) {
        moVXMaterialProperties_c m;
        m.record->mappingType = 3;
        m.record->mappingScale = stored;
        auto vp = Convert(m);
        EXPECT_EQ(m.record->mappingScale, stored == 0 ? 1.0 : stored);
        EXPECT_EQ(vp->material->appearance->mappingScale, expected);
    }
    // Mapping type 2: U and U x V turned by -angle1 about V, then by -angle2 about y.
    moVXMaterialProperties_c m;
    m.record->mappingType = 2;
    m.record->angle1 = 90;
    auto vp = Convert(m);
    const uoRenderAppearance& a = *vp->material->appearance;
    ExpectNear(gcVec3_c(a.axisU[0], a.axisU[1], a.axisU[2]), gcVec3_c(0, 0, 1), 1e-6);
    ExpectNear(gcVec3_c(a.axisV[0], a.axisV[1], a.axisV[2]), gcVec3_c(-1, 0, 0), 1e-6);
    // Mapping type 3 turns U alone and keeps V.
    m.record->mappingType = 3;
    m.record->axisV = gcVec3_c(0, 0, 1);
    vp = Convert(m);
    const uoRenderAppearance& b = *vp->material->appearance;
    ExpectNear(gcVec3_c(b.axisU[0], b.axisU[1], b.axisU[2]), gcVec3_c(0, -1, 0), 1e-6);
    ExpectNear(gcVec3_c(b.axisV[0], b.axisV[1], b.axisV[2]), gcVec3_c(0, 0, 1), 1e-6);
}
