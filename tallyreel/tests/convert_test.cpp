// convert_test.cpp -- part documents into the model: the minimal part
// through the document reader (plain and compressed, golden dump), the
// view, bodies and faces with their strip checks, materials, lights,
// decals and the scene settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include <tallyreel/convert.h>
#include <tallyreel/decalrecord.h>
#include <tallyreel/dlists.h>
#include <tallyreel/doclight.h>
#include <tallyreel/model.h>
#include <tallyreel/texfile.h>

#include <docwriter/describe.h>
#include <docwriter/displistrecords.h>
#include <docwriter/document.h>

#include "modeldump.h"
#include "testdoc.h"
#include "testobj.h"

using namespace docwriter;

namespace {

constexpr double kPi = std::numbers::pi;

// A face of strips with these lengths: vertex i at (i, 2i, -i), normal
// (0, 0, 1), texture point (i, 0.5 i).
FaceForm StripFace(const std::vector<int32_t>& lengths, int32_t faceId)
{
    FaceForm f;
    f.tess.stripCount = int32_t(lengths.size());
    f.tess.stripLengths = IntArray(lengths);
    int32_t n = 0;
    for (int32_t l : lengths)
        n += l;
    std::vector<float> positions, normals, uvs;
    for (int32_t i = 0; i < n; i++) {
        positions.insert(positions.end(), {float(i), float(2 * i), float(-i)});
        normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        uvs.insert(uvs.end(), {float(i), 0.5f * float(i)});
    }
    f.tess.positions = FloatArray(positions, 3);
    f.tess.normals = FloatArray(normals, 3);
    f.tess.uvs = FloatArray(uvs, 2);
    f.faceId = faceId;
    return f;
}

PartForm MinimalPart()
{
    PartForm p;
    BodyForm b;
    b.faces.push_back(StripFace({4, 3}, 1));
    b.bodyValue = 12;
    p.bodies.push_back(b);
    return p;
}

std::string PartDocument(const TempFolder& folder, const std::string& name, const DisplayListsForm& lists,
                         unsigned version = 5000, StreamForm form = StreamForm::Plain)
{
    DocumentLayout layout;
    layout.modelVersion = version;
    layout.displayLists = WriteDisplayLists(lists, version);
    layout.displayListsForm = form;
    return folder.file(name, BuildDocument(layout).build());
}

DisplayListsForm MinimalLists()
{
    DisplayListsForm f;
    f.lights = 0;
    f.part = MinimalPart();
    return f;
}

// A part record read from its stream, alive while the stream is.
struct ReadTess
{
    explicit ReadTess(const PartForm& p, unsigned v = 5000)
        : s(WithSentinel([&](ArchiveWriter& w) { WritePart(w, p, v); }), v)
        , part(s.ar.readObject<uoTempPartTessData_c>())
    {}
    VersionedStream s;
    uoTempPartTessData_c* part;
};

bool Contains(const dlBBox& b, const float* p)
{
    for (int i = 0; i < 3; i++)
        if (p[i] < b.Minimum[i] || p[i] > b.Maximum[i])
            return false;
    return true;
}

} // namespace

TEST(PartConversion, MinimalPartPlainAndCompressed)
{
    TempFolder folder;
    std::string dumps[2];
    const StreamForm forms[2] = {StreamForm::Plain, StreamForm::Zlb};
    for (int i = 0; i < 2; i++) {
        std::unique_ptr<dlModel> m(
            dlModel::ReadModel(PartDocument(folder, "bracket.ilfprt", MinimalLists(), 5000, forms[i])));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->IsPartDocument, 1);
        EXPECT_EQ(m->DocumentVersion, 5000);
        ASSERT_EQ(m->InstanceCount, 1);
        const dlInstance& root = m->Instances[0];
        EXPECT_EQ(root.PathName, "root");
        ASSERT_EQ(m->Parts.size(), 1u);
        const auto& byConfiguration = m->Parts.begin()->second;
        ASSERT_EQ(byConfiguration.size(), 1u);
        EXPECT_EQ(byConfiguration.begin()->first, -1);
        EXPECT_EQ(root.Part, byConfiguration.begin()->second.get());
        EXPECT_EQ(root.Part->Name, "bracket.ilfprt");
        ASSERT_EQ(root.Part->BodyCount, 1);
        const dlBody& body = root.Part->Bodies[0];
        ASSERT_EQ(body.FaceCount, 1);
        const dlFace& face = body.Faces[0];
        EXPECT_EQ(face.VertexCount, 7);
        EXPECT_EQ(face.StripCount, 2);
        EXPECT_EQ(face.StripStarts[0], 0);
        EXPECT_EQ(face.StripStarts[1], 4);
        EXPECT_EQ(face.TriangleCount, 3);
        for (int v = 0; v < 7; v++) {
            const float* p = &face.Vertices[6 * v];
            EXPECT_EQ(p[0], float(v));
            EXPECT_EQ(p[1], float(2 * v));
            EXPECT_EQ(p[2], float(-v));
            EXPECT_EQ(p[5], 1.0f);
            EXPECT_TRUE(Contains(face.BoundingBox, p) && Contains(body.BoundingBox, p)
                        && Contains(root.Part->BoundingBox, p));
        }
        dumps[i] = DumpModel(*m);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // The folder's name varies; the dump names only the file.
    ExpectGolden("convert_minimal", dumps[0]);

    for (unsigned version : {3869u, 3870u}) {
        std::unique_ptr<dlModel> m(
            dlModel::ReadModel(PartDocument(folder, "v.ilfprt", MinimalLists(), version)));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->IsRecentVersion, version >= 3870 ? 1 : 0) << version;
        EXPECT_EQ(m->DocumentVersion, int32_t(version));
    }
}

TEST(PartConversion, View)
{
    dlModel identity;
    gcXform_c view, view2;
    view2.scale = 2.5;
    view2.translation()->set(1, 2, 3);
    dlConvertView(view, view2, identity);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(identity.ViewTransform.Matrix[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_EQ(identity.ViewDirection[2], 1.0f);
    EXPECT_EQ(identity.ViewDirection[0], 0.0f);
    EXPECT_EQ(identity.ViewScale, 2.5);
    EXPECT_EQ(identity.ViewTranslation[1], 2.0f);

    // A quarter turn about z with a translation: the inverse, and the third
    // column of the rotation as the direction.
    dlModel turned;
    gcXform_c rotated;
    rotated.rotation.setFromRows(gcVec3_c(0, 1, 0), gcVec3_c(0, 0, 1), gcVec3_c(1, 0, 0));
    rotated.translation()->set(5, 0, 0);
    dlConvertView(rotated, view2, turned);
    float expected[16];
    rotated.inverse().toMatrix4f(expected);
    for (int k = 0; k < 16; k++)
        EXPECT_EQ((&turned.ViewTransform.Matrix[0][0])[k], expected[k]) << k;
    EXPECT_EQ(turned.ViewTransform.Matrix[3][2], -5.0f); // (5, 0, 0) maps back to the origin
    EXPECT_EQ(turned.ViewDirection[0], 0.0f);
    EXPECT_EQ(turned.ViewDirection[1], 1.0f);
    EXPECT_EQ(turned.ViewDirection[2], 0.0f);
}

TEST(BodyConversion, BodiesAndFaces)
{
    VisualPropertiesForm look = SampleVisualProperties();
    look.applied = 1;
    look.suppressed = 0;
    VisualPropertiesForm suppressed = look;
    suppressed.suppressed = 1;
    VisualPropertiesForm thread = look;
    thread.material.materialName = u"Thread";
    thread.material.appearance.reset();
    VisualPropertiesForm threadRendered = thread;
    threadRendered.material.appearance = SampleAppearance();
    VisualPropertiesForm both = look;
    both.suppressed = 1;
    both.applied = 1;

    PartForm p;
    BodyForm hidden;
    hidden.faces.push_back(StripFace({3}, 1));
    hidden.props.push_back({-1, look, 0});
    BodyForm shown;
    shown.props.push_back({-1, look, 1});
    shown.flag = 5;
    shown.bodyValue = 42;
    FaceForm plain = StripFace({3}, 2);
    FaceForm threaded = StripFace({3}, 3);
    threaded.visualProperties = {{-1, thread}};
    FaceForm rendered = StripFace({3}, 4);
    rendered.visualProperties = {{-1, threadRendered}};
    FaceForm flagged = StripFace({3}, 5);
    flagged.visualProperties = {{-1, both}};
    flagged.values = {{-1, 9}};
    FaceForm bare = StripFace({3}, 6);
    bare.tess.uvs.reset();
    shown.faces = {plain, threaded, rendered, flagged, bare};
    BodyForm quiet;
    quiet.faces.push_back(StripFace({3}, 7));
    quiet.props.push_back({-1, suppressed, 1});
    p.bodies = {hidden, shown, quiet};

    ReadTess t(p);
    dlPart part;
    LogCapture log;
    ASSERT_TRUE(dlConvertPartBodies(&part, t.part, -1));
    ASSERT_EQ(part.BodyCount, 3);
    // Shown 0: no faces and no material.
    EXPECT_EQ(part.Bodies[0].FaceCount, 0);
    EXPECT_EQ(part.Bodies[0].Faces, nullptr);
    EXPECT_EQ(part.Bodies[0].Material, nullptr);
    // An applied, unsuppressed body appearance.
    const dlBody& body = part.Bodies[1];
    EXPECT_NE(body.Material, nullptr);
    EXPECT_EQ(body.BodyFlag, 1);
    EXPECT_EQ(body.BodyValue, 42);
    ASSERT_EQ(body.FaceCount, 5);
    EXPECT_EQ(body.Faces[0].Material, nullptr); // no appearance
    EXPECT_EQ(body.Faces[1].Material, nullptr); // "Thread" without a renderer material
    EXPECT_NE(body.Faces[2].Material, nullptr); // with one
    ASSERT_NE(body.Faces[3].Material, nullptr); // both flags set
    EXPECT_EQ(body.Faces[3].MaterialLevel, 9);
    EXPECT_NE(body.Faces[3].TexCoords, nullptr);
    EXPECT_EQ(body.Faces[4].TexCoords, nullptr);
    EXPECT_EQ(body.Faces[4].FaceId, 6);
    // A suppressed body appearance gives no material and no line.
    EXPECT_EQ(part.Bodies[2].Material, nullptr);
    EXPECT_EQ(part.Bodies[2].FaceCount, 1);
    int lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("BodyProp not null!") != std::string::npos;
    EXPECT_EQ(lines, 1);

    // A part without bodies.
    dlPart empty;
    ReadTess none(PartForm{});
    EXPECT_FALSE(dlConvertPartBodies(&empty, none.part, -1));
    EXPECT_EQ(empty.Bodies, nullptr);
}

TEST(BodyConversion, StripTablesThatDoNotFitGiveEmptyFaces)
{
    struct Case
    {
        const char* what;
        FaceForm face;
        int32_t vertices, strips, triangles;
        bool texCoords;
    };
    FaceForm shortStrips = StripFace({1, 5}, 1);
    FaceForm negative = StripFace({4, 3}, 1);
    negative.tess.stripLengths = IntArray({8, -1});
    FaceForm beyond = StripFace({4, 3}, 1);
    beyond.tess.stripLengths = IntArray({4, 4});
    FaceForm moreStrips = StripFace({4, 3}, 1);
    moreStrips.tess.stripCount = 3;
    FaceForm wideLengths = StripFace({4, 3}, 1);
    wideLengths.tess.stripLengths = FloatArray({4, 0, 3, 0}, 2);
    FaceForm flatPositions = StripFace({2}, 1);
    flatPositions.tess.positions = FloatArray({0, 0, 0, 0, 0, 0}, 2);
    FaceForm fewUvs = StripFace({4, 3}, 1);
    fewUvs.tess.uvs = FloatArray({0, 0, 1, 1}, 2);
    FaceForm wideUvs = StripFace({3}, 1);
    wideUvs.tess.uvs = FloatArray({0, 0, 0, 1, 1, 1, 2, 2, 2}, 3);
    const Case cases[] = {
        {"strips {1, 5} count 3 triangles", shortStrips, 6, 2, 3, true},
        {"negative length", negative, 0, 0, 0, false},
        {"total beyond the positions", beyond, 0, 0, 0, false},
        {"more strips than lengths", moreStrips, 0, 0, 0, false},
        {"lengths of 8 bytes", wideLengths, 0, 0, 0, false},
        {"positions of 8 bytes", flatPositions, 0, 0, 0, false},
        {"too few texture points", fewUvs, 7, 2, 3, false},
        {"texture points of 12 bytes", wideUvs, 3, 1, 1, false},
    };
    for (const Case& c : cases) {
        PartForm p;
        p.bodies.push_back(BodyForm{});
        p.bodies[0].faces.push_back(c.face);
        ReadTess t(p);
        dlPart part;
        LogCapture log;
        dlConvertPartBodies(&part, t.part, -1);
        const dlFace& f = part.Bodies[0].Faces[0];
        EXPECT_EQ(f.VertexCount, c.vertices) << c.what;
        EXPECT_EQ(f.StripCount, c.strips) << c.what;
        EXPECT_EQ(f.TriangleCount, c.triangles) << c.what;
        EXPECT_EQ(f.TexCoords != nullptr, c.texCoords) << c.what;
        EXPECT_EQ(f.FaceId, 1) << c.what;
        if (c.vertices != 6) {
            EXPECT_FALSE(log.lines().empty()) << c.what;
        }
    }
}

namespace {

// An appearance made by code: colour, material, optional texture and
// render appearance.
struct Look
{
    Look()
    {
        a.colour = 0x336699;
        a.firstName = u"First";
        a.secondName = u"Second";
        a.material->name = u"MatName";
        a.material->materialName = u"MatKind";
    }
    uoMaterialTextureProperties& texture()
    {
        if (!a.material->texture)
            a.material->texture = std::make_unique<uoMaterialTextureProperties>();
        return *a.material->texture;
    }
    uoRenderAppearance& renderer()
    {
        if (!a.material->appearance)
            a.material->appearance = std::make_unique<uoRenderAppearance>();
        return *a.material->appearance;
    }
    dlMaterial convert() const
    {
        dlMaterial m;
        dlConvertMaterial(m, a);
        return m;
    }
    moVisualProperties_c a;
};

// The data folder for the bump images, set for the test's life.
struct DataFolder
{
    DataFolder()
    {
        setenv("TALLYREEL_DATA_DIR", folder.path().c_str(), 1);
        suForgetDataDir();
    }
    ~DataFolder()
    {
        unsetenv("TALLYREEL_DATA_DIR");
        suForgetDataDir();
    }
    std::string finish(const std::string& file) const
    {
        return folder.path() + "/images/textures/surfacefinishes/" + file;
    }
    TempFolder folder;
};

} // namespace

TEST(MaterialConversion, Table)
{
    DataFolder data;
    {
        Look l;
        l.a.colour = 0x0000FF;
        dlMaterial m = l.convert();
        EXPECT_EQ(m.Red, 1.0f);
        EXPECT_EQ(m.Green, 0.0f);
        EXPECT_EQ(m.Blue, 0.0f);
        // No renderer material: its fields keep their defaults, the render
        // colour is the appearance colour; no texture gives mapping 1.
        EXPECT_EQ(m.Colour, 0x0000FFu);
        EXPECT_EQ(m.AppearanceName, "");
        EXPECT_EQ(m.Texture.MappingType, 1u);
        EXPECT_EQ(m.Name, "MatName");
        EXPECT_EQ(m.MaterialName, "MatKind");
        EXPECT_EQ(m.ImageName, "Second");
        EXPECT_EQ(m.SourceName, "First");
    }
    {
        Look l;
        l.renderer().name = u"Texture";
        l.renderer().imageFile = u"C:\\pics\\Wood.Grain.JPG";
        l.renderer().luminous = 0.75f;
        l.renderer().colour = 0x123456;
        dlMaterial m = l.convert();
        EXPECT_EQ(m.AppearanceName, "custom_texture");
        EXPECT_EQ(m.ImageName, "Secondwood.grain");
        EXPECT_EQ(m.Emission, 0.75f);
        EXPECT_EQ(m.Luminous, 0.75f);
        EXPECT_EQ(m.Colour, 0x123456u);
        EXPECT_EQ(m.Texture.MappingType, 1u); // no texture properties
    }
    {
        Look l;
        l.renderer().mappingKind = 2;
        l.texture().setRotationDegrees(90);
        dlMaterial m = l.convert();
        EXPECT_FLOAT_EQ(m.Texture.Rotation, float(270 * kPi / 180));
    }
    // Renderer flag 0x200 keeps value 6 at its default; 0x400 takes value 7.
    for (uint32_t flags : {0x0u, 0x200u, 0x400u, 0x5060u}) {
        Look l;
        l.renderer().flags = flags;
        l.renderer().gatedValue1 = 6;
        l.renderer().gatedValue2 = 7;
        dlMaterial m = l.convert();
        EXPECT_EQ(m.GatedValue1, flags & 0x200 ? 0.0f : 6.0f) << flags;
        EXPECT_EQ(m.GatedValue2, flags & 0x400 ? 7.0f : 0.0f) << flags;
        EXPECT_EQ(m.Flag5 + 2 * m.Flag6 + 4 * m.Flag12 + 8 * m.Flag14, flags == 0x5060 ? 15 : 0) << flags;
    }
    // The projection centre.
    {
        Look l;
        uoRenderAppearance& r = l.renderer();
        r.mappingKind = 2;
        r.setAxisU(1, 0, 0);
        r.setAxisV(0, 1, 0);
        r.setOrigin(1, 2, 3);
        l.texture().setSize(0, 2);
        l.texture().setSize(1, 2);
        dlMaterial m = l.convert();
        EXPECT_NEAR(m.Texture.Centre[0], 1.25f, 1e-6);
        EXPECT_NEAR(m.Texture.Centre[1], 2.25f, 1e-6);
        EXPECT_NEAR(m.Texture.Centre[2], 3.0f, 1e-6);
        EXPECT_EQ(m.Texture.ExtentU, 0.5f);
    }
    // A size of 0 is taken as 1: finite scale and centre.
    {
        Look l;
        l.renderer().mappingKind = 2;
        l.texture().setSize(0, 0);
        LogCapture log;
        dlMaterial m = l.convert();
        EXPECT_EQ(m.Texture.ExtentU, 1.0f);
        EXPECT_TRUE(std::isfinite(m.Texture.Centre[0]));
        EXPECT_FALSE(log.lines().empty());
    }
    // Bump files of the surface finishes.
    struct Bump
    {
        int32_t finish;
        std::u16string name;
        float knurl;
        std::string file;
    };
    const Bump bumps[] = {
        {8, u"metal", 0.04f, ""},
        {8, u"metal", 0.25f, data.finish("ilknurled3_bump.png")},
        {0, u"xdimple", 1, data.finish("ildimple20_bump.png")},
        {0, u"Dimple", 1, ""}, // case-sensitive
        {0, u"knurled", 0.25f, data.finish("ilknurled3_bump.png")},
        {0, u"diamondmeshplastic", 1, "bump.png"},
        {19, u"x", 1, "bump.png"},
        {3, u"x", 1, data.finish("ilbrushed_bump.jpg")},
        {17, u"x", 1, data.finish("iltreadplate_bump.png")},
        {1, u"x", 1, ""},
        {21, u"x", 1, ""},
    };
    for (const Bump& b : bumps) {
        Look l;
        l.texture();
        uoRenderAppearance& r = l.renderer();
        r.finishIndex = b.finish;
        r.name = b.name;
        r.knurlSize = b.knurl;
        r.bumpFile = u"bump.png";
        EXPECT_EQ(l.convert().BumpFile, b.file) << b.finish << " " << suWideToAnsi(b.name);
    }
    EXPECT_EQ(dlSurfaceFinishBumpPath(3, nullptr), u"");
}

namespace {

template <class T>
T* Light(suObArray& lights)
{
    auto* l = new T;
    lights.append(l);
    return l;
}

} // namespace

TEST(LightConversion, KindsAnglesColours)
{
    suObArray lights;
    auto* spot = Light<moSpotLight_c>(lights);
    spot->position.set(0, 0, 10);
    spot->target.set(0, 0, 0);
    spot->colour = 0xFF8000; // red 0, green 128, blue 255
    spot->shadowSamples = 2.9;
    spot->coneHalfAngle = 30;
    spot->name = u"Spot";
    auto* direction = Light<moDirectionLight_c>(lights);
    direction->direction.set(0, 0, 1);
    auto* tilted = Light<moDirectionLight_c>(lights);
    tilted->direction.set(1, 0, 0);
    auto* eye = Light<moEyeLight_c>(lights);
    eye->baseVector.set(1, 2, 3);
    auto* ambient = Light<moAmbientLight_c>(lights);
    ambient->baseVector.set(4, 5, 6);
    ambient->intensity = 0.25;
    lights.append(nullptr);

    dlModel model;
    dlConvertLights(model, &lights);
    ASSERT_EQ(model.LightCount, 6);
    const dlLight& s = model.Lights[0];
    EXPECT_EQ(s.Kind, dlLight::Spot);
    EXPECT_EQ(s.TargetDistance, 10.0f);
    EXPECT_EQ(s.ConeAngle, 30.0f);
    for (float a : s.Angles)
        EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(s.Red, 0.0f);
    EXPECT_FLOAT_EQ(s.Green, 128.0f / 255.0f);
    EXPECT_EQ(s.Blue, 1.0f);
    EXPECT_EQ(s.ShadowSamples, 2);
    EXPECT_EQ(s.Name, u"Spot");
    for (float a : model.Lights[1].Angles)
        EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(model.Lights[1].Vector[2], 1.0f);
    // +x turned onto +z: a quarter turn about y.
    EXPECT_NEAR(std::fabs(model.Lights[2].Angles[1]), kPi / 2, 1e-6);
    EXPECT_EQ(model.Lights[3].Position[1], 2.0f);
    EXPECT_EQ(model.Lights[3].Vector[2], 3.0f);
    EXPECT_EQ(model.Lights[4].Position[0], 4.0f);
    EXPECT_EQ(model.Lights[4].Vector[2], 6.0f);
    EXPECT_EQ(model.Lights[4].Intensity, 0.25f);
    // The null entry keeps the record's defaults.
    EXPECT_EQ(model.Lights[5].Kind, dlLight::Direction);
    EXPECT_EQ(model.Lights[5].Vector[2], 1.0f);
    lights.deleteAll();

    dlConvertLights(model, nullptr);
    EXPECT_EQ(model.LightCount, 0);

    // More than the model holds: the first 99, the rest logged.
    suObArray many;
    for (int i = 0; i < 120; i++)
        Light<moPointLight_c>(many)->position.set(i, 0, 0);
    LogCapture log;
    dlConvertLights(model, &many);
    EXPECT_EQ(model.LightCount, dlModel::MaxLights);
    EXPECT_EQ(model.Lights[98].Position[0], 98.0f);
    EXPECT_FALSE(log.lines().empty());
    many.deleteAll();
}

TEST(LightConversion, EulerAngles)
{
    gcMatrix3_c m;
    double a = 1, b = 1, c = 1;
    dlEulerAngles(m, a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    // r0.x = r1.x = 0 with r0.z = 1: the second rule.
    m.setFromRows(gcVec3_c(0, 0, 1), gcVec3_c(0, 1, 0), gcVec3_c(-1, 0, 0));
    dlEulerAngles(m, a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_NEAR(b, kPi / 2, 1e-12);
    EXPECT_EQ(c, 0);
}

namespace {

// A converted part of one body with faces of ids 7 and 8.
struct FacesPart
{
    FacesPart()
    {
        part.BodyCount = 1;
        part.Bodies = std::make_unique<dlBody[]>(1);
        dlBody& b = part.Bodies[0];
        b.FaceCount = 2;
        b.Faces = std::make_unique<dlFace[]>(2);
        b.Faces[0].FaceId = 7;
        b.Faces[1].FaceId = 8;
    }
    dlFace& face(int i) { return part.Bodies[0].Faces[i]; }
    dlPart part;
};

struct DecalCase
{
    uint8_t kind = 0;
    uoDecalPlacement entry{};
    double rotation = 0, p1 = 0, p2 = 0;
};

// One decal filled from a record of that kind with the texture's rotation
// and parameters, size 2 along U and 4 along V, axes X and Y, origin
// (1, 2, 3).
std::shared_ptr<dlDecal> Fill(const DecalCase& c)
{
    uoAppearanceData record;
    record.mappingType = c.kind;
    record.origin[0] = 1, record.origin[1] = 2, record.origin[2] = 3;
    record.texture.setRotationDegrees(c.rotation);
    record.texture.setParam1(c.p1);
    record.texture.setParam2(c.p2);
    record.texture.setSize(0, 2);
    record.texture.setSize(1, 4);
    record.texture.mappingTriple_[0][0] = 1;
    record.texture.mappingTriple_[1][1] = 1;
    record.texture.setFileName(u"decal.jpg");
    auto decal = std::make_shared<dlDecal>();
    dlFillDecal(decal.get(), &record, &c.entry, u"/nowhere/doc.ilfprt");
    return decal;
}

float Radians(double degrees)
{
    return float((360 - degrees) * kPi / 180);
}

} // namespace

TEST(DecalConversion, PartDecalsOnFaces)
{
    FacesPart p;
    uoTempPartTessData_c tess;
    auto record = std::make_unique<uoAppearanceData>();
    record->placements.resize(4);
    record->placements[0].faceId = 7;
    record->placements[1].faceId = 7;
    record->placements[2].faceId = 99;
    record->placements[3].faceId = 8;
    record->decalId = 31;
    record->useUnderlyingAppearance = 0;
    record->material.ambient = 0.25;
    record->material.name = u"Label";
    tess.decals.push_back(std::move(record));
    tess.applyDecals(&p.part, u"/nowhere/doc.ilfprt");
    ASSERT_EQ(p.face(0).Decals.size(), 1u);
    ASSERT_EQ(p.face(1).Decals.size(), 1u);
    const dlDecal& d = *p.face(0).Decals[0];
    EXPECT_EQ(d.UODecalId, 31);
    EXPECT_EQ(d.UseUnderlyingAppearance, 0);
    EXPECT_EQ(d.Ambient, 0.25f);
    EXPECT_EQ(d.Name, "Label");
    EXPECT_EQ(d.MaterialName, "texture");
    EXPECT_EQ(d.AppearanceName, "custom_texture");
    EXPECT_EQ(d.Texture.FileName, u""); // the record's texture names no file
    EXPECT_EQ(dlFindFaceById(&p.part, 8), &p.face(1));
    EXPECT_EQ(dlFindFaceById(&p.part, 99), nullptr);
    tess.applyDecals(nullptr, u"");
    tess.applyDecalsToRoot(nullptr, u"");
}

TEST(DecalConversion, MappingTable)
{
    struct Row
    {
        const char* what;
        DecalCase c;
        uint32_t mappingType;
        float transU, transV, scaleU, rotation, offsetU, offsetV;
    };
    DecalCase markedU;
    markedU.entry.transU = 1002.5f;
    markedU.rotation = 30, markedU.p1 = 0.5, markedU.p2 = 0.25;
    DecalCase markedV;
    markedV.entry.transU = 3, markedV.entry.transV = 1000;
    markedV.rotation = 90, markedV.p1 = 0.5, markedV.p2 = 0.25;
    DecalCase markedV180 = markedV;
    markedV180.rotation = 180;
    DecalCase placed;
    placed.entry.rotationDegrees = 45, placed.entry.offsetU = 1.5f, placed.entry.offsetV = 2.5f;
    placed.entry.mirror = 1;
    placed.rotation = 10;
    DecalCase kind2;
    kind2.kind = 2, kind2.rotation = 30, kind2.p1 = 0.5, kind2.p2 = 0.25;
    const Row rows[] = {
        {"kind 0, transU 1002.5", markedU, 2, 2.5f, 0, -0.5f, Radians(360 - 30), -0.5f, 0.25f},
        {"kind 0, transV 1000, r 90", markedV, 2, 3, 0, -0.5f, Radians(90), 0.5f, -0.25f},
        {"kind 0, transV 1000, r 180", markedV180, 2, 3, 0, -0.5f, Radians(360), 0.5f, -0.25f},
        {"kind 0, placement's own rotation, mirrored", placed, 2, 0, 0, -0.5f, Radians(45), 1.5f, 2.5f},
        {"kind 2, r 30", kind2, 6, 0, 0, 0.5f, Radians(30), 0.5f, 0.25f},
    };
    for (const Row& r : rows) {
        std::shared_ptr<dlDecal> d = Fill(r.c);
        EXPECT_EQ(d->Texture.MappingType, r.mappingType) << r.what;
        EXPECT_EQ(d->TextureTransU, r.transU) << r.what;
        EXPECT_EQ(d->TextureTransV, r.transV) << r.what;
        EXPECT_EQ(d->Texture.ExtentU, r.scaleU) << r.what;
        EXPECT_EQ(d->Texture.ExtentV, 0.25f) << r.what;
        EXPECT_FLOAT_EQ(d->Texture.Rotation, r.rotation) << r.what;
        EXPECT_EQ(d->Texture.OffsetU, r.offsetU) << r.what;
        EXPECT_EQ(d->Texture.OffsetV, r.offsetV) << r.what;
        EXPECT_EQ(d->Texture.FileName, u"decal.jpg") << r.what;
    }
    EXPECT_FLOAT_EQ(Radians(360 - 30), float(30 * kPi / 180));
    EXPECT_FLOAT_EQ(Radians(90), float(270 * kPi / 180));
    EXPECT_EQ(Radians(360), 0.0f);

    // Kind 5: no mapping at all.
    DecalCase other;
    other.kind = 5;
    std::shared_ptr<dlDecal> d = Fill(other);
    EXPECT_EQ(d->Texture.MappingType, 1u);
    EXPECT_EQ(d->Texture.ExtentU, 0.0f);
    EXPECT_EQ(d->Texture.FileName, u"");
    EXPECT_EQ(d->Texture.Centre[0], 0.0f);
    EXPECT_EQ(d->Texture.AxisU[0], 1.0f); // the axes are still taken

    // The centre: (0.5 / 2, 0.5 / 4) turned by the rotation, moved by the
    // parameters, placed on the frame at the origin.
    DecalCase flat;
    flat.kind = 2, flat.p1 = 0.125, flat.p2 = 0.0625;
    d = Fill(flat);
    EXPECT_NEAR(d->Texture.Centre[0], 1 + 0.25 - 0.125, 1e-6);
    EXPECT_NEAR(d->Texture.Centre[1], 2 + 0.125 - 0.0625, 1e-6);
    EXPECT_NEAR(d->Texture.Centre[2], 3, 1e-6);
}

TEST(DecalConversion, CentreWithoutAxesAndMasks)
{
    // An all-zero axis-0 triple: the axes stay 0 and the centre is the origin.
    uoAppearanceData record;
    record.mappingType = 2;
    record.origin[0] = 4, record.origin[1] = 5, record.origin[2] = 6;
    record.texture.mappingTriple_[1][1] = 0; // all zero
    uoDecalPlacement entry;
    dlDecal decal;
    dlFillDecal(&decal, &record, &entry, u"");
    EXPECT_EQ(decal.Texture.AxisU[0], 0.0f);
    EXPECT_EQ(decal.Texture.Centre[0], 4.0f);
    EXPECT_EQ(decal.Texture.Centre[1], 5.0f);
    EXPECT_EQ(decal.Texture.Centre[2], 6.0f);

    // No colours and no mask file (or one that does not exist): no image.
    const CString image = decal.Texture.FileName;
    record.maskFile = u"/nowhere/mask.png";
    dlDecal unmasked;
    dlFillDecal(&unmasked, &record, &entry, u"");
    EXPECT_EQ(unmasked.Texture.FileName, image);
    EXPECT_TRUE(unmasked.ColorMask.empty());

    // Mask colours are handed to the decal even when its image is missing,
    // and with a kind that sets no mapping.
    record.maskColours = {0x00FF00, 0x0000FF};
    for (uint8_t kind : {2, 5}) {
        record.mappingType = kind;
        dlDecal coloured;
        dlFillDecal(&coloured, &record, &entry, u"");
        EXPECT_EQ(coloured.ColorMask, (std::vector<uint32_t>{0x00FF00, 0x0000FF})) << int(kind);
    }

    // Null arguments do nothing.
    dlFillDecal(nullptr, &record, &entry, u"");
    dlFillDecal(&decal, nullptr, &entry, u"");
    dlFillDecal(&decal, &record, nullptr, u"");
}

namespace {

DisplayListsForm SceneLists(const SceneSettingsForm& settings)
{
    DisplayListsForm f = MinimalLists();
    f.sceneKind = 1;
    RendererSceneForm scene;
    scene.settings = settings;
    scene.floorOrientation = 3;
    scene.floorDirection = 1;
    f.scene = scene;
    return f;
}

std::unique_ptr<dlModel> Read(const TempFolder& folder, const DisplayListsForm& lists)
{
    return std::unique_ptr<dlModel>(dlModel::ReadModel(PartDocument(folder, "scene.ilfprt", lists)));
}

} // namespace

TEST(PartConversion, SceneSettings)
{
    TempFolder folder;
    const char* names[] = {"Env_Solid", "Env_Solid", "Env_Gradient", "Env_Backplate", "Environment", ""};
    for (int type = 0; type <= 5; type++) {
        SceneSettingsForm s;
        s.backgroundType = type;
        s.background1 = {0.1, 0.2, 0.3};
        std::unique_ptr<dlModel> m = Read(folder, SceneLists(s));
        ASSERT_NE(m, nullptr);
        const dlScene& scene = m->Scene;
        EXPECT_EQ(scene.getBackgroundType(), type);
        EXPECT_EQ(scene.getBackgroundTypeStr(), names[type]) << type;
        EXPECT_EQ(scene.getBkplVisibility(), type == 3) << type;
        EXPECT_EQ(scene.getEnvVisibility(), type == 4) << type;
        EXPECT_EQ(scene.getFloorOrient(), 3);
        EXPECT_TRUE(scene.getFloorDir());
        double r, g, b;
        scene.getBackgroundColor1(r, g, b);
        EXPECT_EQ(g, 0.2);
        EXPECT_EQ(scene.getRenderingBrightness(), 0.25);
        EXPECT_FALSE(scene.getFloorVisibility());
    }
    // The reflective floor entry wins over the shadow flag.
    WallInfoForm reflective;
    reflective.reflective = 1;
    SceneSettingsForm both;
    both.entries = {{0, reflective}};
    both.floorShadowMode = 2;
    SceneSettingsForm shadow;
    shadow.floorShadowMode = 2;
    shadow.entries = {{0, WallInfoForm{}}};
    EXPECT_EQ(Read(folder, SceneLists(both))->Scene.getFloorType(), "reflect");
    std::unique_ptr<dlModel> shadowed = Read(folder, SceneLists(shadow));
    EXPECT_EQ(shadowed->Scene.getFloorType(), "shadow");
    EXPECT_TRUE(shadowed->Scene.getFloorVisibility());

    // Images: sought lower-cased; in the scene path's folder when the path
    // names a file, else in the path as it stands.
    TempFolder images;
    images.file("sky.hdr", Bytes{1});
    images.file("scene.dat", Bytes{1});
    SceneSettingsForm named;
    named.environmentImage = u"SKY.HDR";
    named.backplateImage = u"MISSING.PNG";
    named.scenePath = suAnsiToWide(images.path() + "/scene.dat");
    std::unique_ptr<dlModel> m = Read(folder, SceneLists(named));
    EXPECT_EQ(m->Scene.getEnvironmentImage(), images.path() + "/sky.hdr");
    EXPECT_EQ(m->Scene.getBackPlateImage(), "missing.png");
    named.scenePath = suAnsiToWide(images.path() + "/"); // a folder, used as it stands
    EXPECT_EQ(Read(folder, SceneLists(named))->Scene.getEnvironmentImage(), images.path() + "/sky.hdr");
    named.scenePath = suAnsiToWide(images.path() + "/none.dat"); // no file: unchanged, and no folder
    EXPECT_EQ(Read(folder, SceneLists(named))->Scene.getEnvironmentImage(), "sky.hdr");

    // No scene data, or no scene: the defaults.
    DisplayListsForm noData = MinimalLists();
    noData.sceneKind = 1;
    noData.scene = RendererSceneForm{};
    for (const DisplayListsForm& f : {noData, MinimalLists()}) {
        std::unique_ptr<dlModel> d = Read(folder, f);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Scene.getFloorOrient(), 2);
        EXPECT_EQ(d->Scene.getBackgroundTypeStr(), "");
        EXPECT_EQ(d->Scene.getBackgroundType(), 0);
    }
}

TEST(PartConversion, SampleBracket)
{
    TempFolder folder;
    std::unique_ptr<dlModel> m(
        dlModel::ReadModel(PartDocument(folder, "bracket.ilfprt", SampleBracketLists())));
    ASSERT_NE(m, nullptr);
    const dlPart& part = *m->Instances[0].Part;
    ASSERT_EQ(part.BodyCount, 1);
    ASSERT_EQ(part.Bodies[0].FaceCount, 4);
    EXPECT_EQ(part.Material.Name, "Steel");
    const dlFace* faces = part.Bodies[0].Faces.get();
    ASSERT_NE(faces[1].Material, nullptr);
    EXPECT_EQ(faces[1].Material->AppearanceName, "gloss paint");
    ASSERT_NE(faces[3].Material, nullptr);
    EXPECT_EQ(faces[3].Material->AppearanceName, "custom_texture");
    EXPECT_EQ(faces[3].Material->ImageName, "Oak appearanceoak.grain");
    EXPECT_EQ(faces[3].Material->BumpFile, "oak_bump.png");
    EXPECT_EQ(faces[2].Decals.size(), 1u);
    EXPECT_EQ(m->LightCount, 2);
    EXPECT_EQ(m->Lights[1].TargetDistance, 10.0f);
    EXPECT_EQ(m->Scene.getBackgroundTypeStr(), "Env_Gradient");
    EXPECT_EQ(m->Scene.getFloorType(), "shadow");
    ExpectGolden("convert_bracket", DumpModel(*m));

    // The writer's command makes the same part from a description.
    const std::string described = folder.path() + "/described.ilfprt";
    ASSERT_TRUE(Describe("model 5000\naux\nstorage ThirdPtyStore\nstream Contents/DisplayLists zlb\n"
                         "  record bracketlists\nend\n")
                    .write(described));
    std::unique_ptr<dlModel> again(dlModel::ReadModel(described));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Instances[0].Part->Bodies[0].FaceCount, 4);
    EXPECT_EQ(again->LightCount, 2);
}
