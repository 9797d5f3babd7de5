// part_test.cpp -- boxes, decal lists, the grouping of a part's instances
// by look, and members that start at zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include <tallyreel/model.h>

namespace {

std::unique_ptr<dlMaterial> Red(float red)
{
    auto m = std::make_unique<dlMaterial>();
    m->Red = red;
    return m;
}

} // namespace

TEST(Part, BoundingBox)
{
    dlBBox box;
    EXPECT_EQ(box.isSet(), 0);
    EXPECT_TRUE(std::isinf(box.getRadius()) && box.getRadius() > 0);
    EXPECT_TRUE(std::isfinite(box.getDiagonalLength()));

    const float p[3] = {1, 2, 3};
    box.addPoint(p);
    EXPECT_EQ(box.isSet(), 1);
    EXPECT_EQ(box.getRadius(), 0.0f);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(box.Minimum[i] == p[i] && box.Maximum[i] == p[i]);

    const float q[3] = {3, 4, 4};
    box.addPoint(q);
    EXPECT_FLOAT_EQ(box.getRadius(), 1.5f);
    box.Maximum[0] = 100; // no addPoint: the cached radius stays
    EXPECT_FLOAT_EQ(box.getRadius(), 1.5f);
    box.addPoint(q);
    EXPECT_GT(box.getRadius(), 40.0f);
    EXPECT_DOUBLE_EQ(dlBBox().getDiagonalLength(), std::sqrt(3.0) * 2 * double(dlBBox::Unset));

    // Any one of the six values away from its unset value sets the box.
    for (int k = 0; k < 6; k++) {
        dlBBox b;
        (k < 3 ? b.Minimum[k] : b.Maximum[k - 3]) = 0;
        EXPECT_EQ(b.isSet(), 1) << k;
    }
}

TEST(Part, DecalListsByFace)
{
    dlInstance instance;
    std::vector<std::shared_ptr<dlDecal>> made;
    for (int faceId : {5, -1, 5, 7}) {
        auto d = std::make_shared<dlDecal>();
        d->setFaceId(faceId);
        made.push_back(d);
        instance.addDecal(d);
    }
    instance.addDecal(nullptr);
    EXPECT_EQ(instance.getDecalList().size(), 4u);
    EXPECT_EQ(instance.getDecalList(5), (dlDecalList{made[0], made[2]}));
    EXPECT_EQ(instance.getDecalList(-1), (dlDecalList{made[1]}));
    EXPECT_TRUE(instance.getDecalList(6).empty());

    dlFace face;
    face.addDecal(made[3]);
    face.addDecal(nullptr);
    EXPECT_EQ(face.getDecalList(), (dlDecalList{made[3]}));
}

TEST(Part, GroupsByLook)
{
    dlInstance a, b, c;
    b.OverrideMaterial = Red(0.5f);
    dlPart part;
    for (dlInstance* i : {&a, &b, &c})
        part.addAssociatedInstance(i);
    ASSERT_EQ(part.AppearanceGroups.size(), 2u);
    EXPECT_EQ(part.AppearanceGroups[0].Instances, (std::vector<dlInstance*>{&a, &c}));
    EXPECT_EQ(part.getAssociatedPersistentID(&c), 0);
    EXPECT_EQ(part.getAssociatedPersistentID(&b), 1);
    EXPECT_EQ(part.getAssociatedItemID(&a), -1);
    part.setAssociatedItemID(&c, 40);
    EXPECT_EQ(part.getAssociatedItemID(&a), 40);
    EXPECT_EQ(part.getAssociatedItemID(&b), -1);

    // A look without a group gets an entry holding 0, which then keeps ids.
    dlInstance stranger;
    stranger.OverrideMaterial = Red(0.9f);
    EXPECT_EQ(part.getAssociatedItemID(&stranger), 0);
    EXPECT_EQ(part.UngroupedLooks.size(), 1u);
    part.setAssociatedItemID(&stranger, 12);
    EXPECT_EQ(part.getAssociatedItemID(&stranger), 12);
    EXPECT_EQ(part.getAssociatedPersistentID(&stranger), 0);
    EXPECT_EQ(part.AppearanceGroups.size(), 2u);
}

TEST(Part, GroupsTakeTheFirstMatchingLook)
{
    // Float equality is not transitive: the middle red ties both others,
    // which do not tie each other. It joins the group made first.
    for (bool lowFirst : {true, false}) {
        dlInstance low, high, middle;
        low.OverrideMaterial = Red(0.5f);
        high.OverrideMaterial = Red(0.500012f);
        middle.OverrideMaterial = Red(0.500006f);
        dlPart part;
        part.addAssociatedInstance(lowFirst ? &low : &high);
        part.addAssociatedInstance(lowFirst ? &high : &low);
        part.addAssociatedInstance(&middle);
        ASSERT_EQ(part.AppearanceGroups.size(), 2u);
        EXPECT_EQ(part.AppearanceGroups[0].Instances.back(), &middle);
        EXPECT_EQ(part.getAssociatedPersistentID(&middle), 0);
    }
}

TEST(Part, GroupsCompareDecalsByIdentity)
{
    auto shared = std::make_shared<dlDecal>();
    dlInstance a, b, c;
    a.addDecal(shared);
    b.addDecal(shared);
    c.addDecal(std::make_shared<dlDecal>()); // equal values, another decal
    dlPart part;
    for (dlInstance* i : {&a, &b, &c})
        part.addAssociatedInstance(i);
    ASSERT_EQ(part.AppearanceGroups.size(), 2u);
    EXPECT_EQ(part.AppearanceGroups[0].Instances, (std::vector<dlInstance*>{&a, &b}));
}

TEST(Part, MembersLeftForTheReaderStartAtZero)
{
    // Built over dirty memory, so a member the constructor skips shows.
    auto build = [](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        alignas(T) static unsigned char storage[sizeof(T)];
        std::memset(storage, 0xAB, sizeof storage);
        return new (storage) T;
    };
    dlFace* face = build((dlFace*)nullptr);
    EXPECT_EQ(face->VertexCount, 0);
    EXPECT_EQ(face->StripCount, 0);
    EXPECT_EQ(face->TriangleCount, 0);
    face->~dlFace();
    dlBody* body = build((dlBody*)nullptr);
    EXPECT_EQ(body->FaceCount, 0);
    body->~dlBody();
    dlXform* xform = build((dlXform*)nullptr);
    for (float angle : xform->Angles)
        EXPECT_EQ(angle, 0.0f);
    dlModel* model = build((dlModel*)nullptr);
    for (float d : model->ViewDirection)
        EXPECT_EQ(d, 0.0f);
    for (float a : model->ViewTransform.Angles)
        EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(model->ViewScale, 1.0);
    model->~dlModel();
}
