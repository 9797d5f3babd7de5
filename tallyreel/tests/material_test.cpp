// material_test.cpp -- equality and orderings of textures, materials and
// decals; copies share decals and free each one once.
#include <gtest/gtest.h>

#include <functional>

#include <tallyreel/material.h>

namespace {

using Make = std::function<std::unique_ptr<dlMaterial>()>;

std::unique_ptr<dlMaterial> Plain(const std::function<void(dlMaterial&)>& set = {})
{
    auto m = std::make_unique<dlMaterial>();
    if (set)
        set(*m);
    return m;
}

std::unique_ptr<dlMaterial> Decal(const std::function<void(dlDecal&)>& set = {})
{
    auto d = std::make_unique<dlDecal>();
    if (set)
        set(*d);
    return d;
}

std::shared_ptr<dlDecal> SharedDecal(float red)
{
    auto d = std::make_shared<dlDecal>();
    d->Red = red;
    return d;
}

enum Relation { Before, After, Tie };

} // namespace

TEST(Material, OrderingAndEquality)
{
    struct Case
    {
        const char* what;
        Make a, b;
        Relation order;
        int equal; // -1: not checked
    };
    std::shared_ptr<dlDecal> low = SharedDecal(0.2f), high = SharedDecal(0.8f);
    const Case cases[] = {
        {"diffuse 0.000005 apart", [] { return Plain([](dlMaterial& m) { m.Diffuse = 1.0f; }); },
         [] { return Plain([](dlMaterial& m) { m.Diffuse = 1.000005f; }); }, Tie, 1},
        {"diffuse 0.00002 apart", [] { return Plain([](dlMaterial& m) { m.Diffuse = 1.0f; }); },
         [] { return Plain([](dlMaterial& m) { m.Diffuse = 1.00002f; }); }, Before, 0},
        {"plain before decal whatever the values",
         [] { return Plain([](dlMaterial& m) { m.AppearanceName = "zzz", m.Red = 1; }); },
         [] { return Decal([](dlDecal& d) { d.AppearanceName = "aaa", d.Red = 0; }); }, Before, -1},
        {"instance decal first", [] { return Decal([](dlDecal& d) { d.InstanceDecal = 1, d.Red = 1; }); },
         [] { return Decal([](dlDecal& d) { d.InstanceDecal = 0, d.Red = 0; }); }, Before, 0},
        {"texture file name orders but is not compared",
         [] { return Plain([](dlMaterial& m) { m.Texture.FileName = u"a.png"; }); },
         [] { return Plain([](dlMaterial& m) { m.Texture.FileName = u"b.png"; }); }, Before, 1},
        {"texture centre takes no part", [] { return Plain([](dlMaterial& m) { m.Texture.Centre[0] = 5; }); },
         [] { return Plain(); }, Tie, 1},
        {"extent V decides before extent U",
         [] { return Plain([](dlMaterial& m) { m.Texture.ExtentU = 2, m.Texture.ExtentV = 1; }); },
         [] { return Plain([](dlMaterial& m) { m.Texture.ExtentU = 1, m.Texture.ExtentV = 2; }); }, Before,
         1},
        {"decals apart only in face id", [] { return Decal([](dlDecal& d) { d.FaceId = 3; }); },
         [] { return Decal([](dlDecal& d) { d.FaceId = 7; }); }, Tie, 1},
        {"flag 14 orders plain materials", [] { return Plain(); },
         [] { return Plain([](dlMaterial& m) { m.Flag14 = 1; }); }, Before, 0},
        {"flag 14 takes no part in the decal ordering", [] { return Decal(); },
         [] { return Decal([](dlDecal& d) { d.Flag14 = 1; }); }, Tie, 0},
        {"mode word decides last",
         [] { return Plain([](dlMaterial& m) { m.AuxMode = 1, m.BumpFile = "b"; }); },
         [] { return Plain([](dlMaterial& m) { m.AuxMode = 0, m.BumpFile = "a"; }); }, After, 0},
        {"mask colours: a prefix first", [] { return Decal([](dlDecal& d) { d.ColorMask = {0xFF}; }); },
         [] { return Decal([](dlDecal& d) {
                  d.ColorMask = {0xFF, 0x00};
              }); }, Before, 0},
        {"a material with decals of its own before one with instance decals only",
         [] { return Plain([](dlMaterial& m) { m.addDecals(std::make_shared<dlDecal>()); }); },
         [] {
             auto d = std::make_shared<dlDecal>();
             d->InstanceDecal = 1;
             return Plain([&](dlMaterial& m) { m.addDecals(d); });
         },
         Before, 0},
        // The material whose decal orders after the other's orders first.
        {"decals compare the other way round",
         [&] { return Plain([&](dlMaterial& m) { m.addDecals(low); }); },
         [&] { return Plain([&](dlMaterial& m) { m.addDecals(high); }); }, After, 0},
        {"the same decal object ties", [&] { return Plain([&](dlMaterial& m) { m.addDecals(low); }); },
         [&] { return Plain([&](dlMaterial& m) { m.addDecals(low); }); }, Tie, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = c.a(), b = c.b();
        EXPECT_EQ(*a < *b, c.order == Before);
        EXPECT_EQ(*b < *a, c.order == After);
        if (c.equal < 0)
            continue;
        bool equal = a->isDecal() ? static_cast<dlDecal&>(*a) == static_cast<dlDecal&>(*b) : *a == *b;
        EXPECT_EQ(equal, c.equal == 1);
    }
}

TEST(Material, TextureDifference)
{
    dlTexture a, b;
    b.Centre[1] = 9;
    EXPECT_FALSE(a != b);
    b.AxisV[2] = 0.000004f;
    EXPECT_FALSE(a != b);
    b.AxisV[2] = 0.0001f;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    b = a;
    b.FileName = u"x";
    EXPECT_TRUE(a != b);
}

TEST(Material, DecalsOrderByIdentity)
{
    // Decals with equal values order by the order they were made in.
    auto first = std::make_shared<dlDecal>(), second = std::make_shared<dlDecal>();
    EXPECT_LT(first->serial(), second->serial());
    dlDecal a, b;
    a.addDecals(second);
    b.addDecals(first);
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
}

TEST(Material, CopiesShareDecalsAndFreeEachOnce)
{
    auto decal = std::make_shared<dlDecal>();
    std::weak_ptr<dlDecal> watch = decal;
    auto source = std::make_unique<dlMaterial>();
    source->addDecals(std::move(decal));
    source->addDecals(nullptr);
    ASSERT_EQ(source->getDecals().size(), 1u);

    auto copy = std::make_unique<dlMaterial>(*source);
    EXPECT_EQ(copy->getDecals()[0], source->getDecals()[0]);
    EXPECT_TRUE(*copy == *source);

    // Assignment lets the target's old decals go.
    auto old = std::make_shared<dlDecal>();
    std::weak_ptr<dlDecal> oldWatch = old;
    dlMaterial target;
    target.addDecals(std::move(old));
    target = *source;
    EXPECT_TRUE(oldWatch.expired());

    source.reset();
    copy.reset();
    EXPECT_FALSE(watch.expired());
    target = dlMaterial();
    EXPECT_TRUE(watch.expired());
}

TEST(Material, DecalCopyIsNewAssignmentKeepsIdentity)
{
    dlDecal source;
    source.setMaskFilename(u"mask.png");
    source.setColorMask({0x0000FF, 0x00FF00});
    source.setFaceId(12);
    source.setPickDecalTag("tag");
    source.setInstanceDecal(1);
    source.Red = 0.25f;

    dlDecal copy(source);
    EXPECT_NE(copy.serial(), source.serial());
    EXPECT_TRUE(copy == source);
    EXPECT_EQ(copy.getFaceId(), 12);

    dlDecal target;
    uint64_t identity = target.serial();
    target = source;
    EXPECT_EQ(target.serial(), identity);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.getColorMask(), (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
    EXPECT_EQ(target.getMaskFilename(), u"mask.png");
    EXPECT_FLOAT_EQ(target.Red, 0.25f);
}
