// scene_wall_test.cpp -- scene walls: appearances of older and newer
// documents, the version steps, the rectangle's stored order, copies.
#include <gtest/gtest.h>

#include <tallyreel/scene.h>

#include <docwriter/scenerecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

Bytes WallFixture(const docwriter::WallForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteWall(w, form, version); });
}

} // namespace

TEST(SceneWalls, EveryVersionReadsExactlyItsBytes)
{
    for (unsigned v : {3908u, 3909u, 4478u, 4479u, 5000u}) {
        SCOPED_TRACE(v);
        const docwriter::WallForm form = docwriter::SampleWall(v);
        VersionedStream s(WallFixture(form, v), v);
        ilRectWall_c wall;
        wall.Serialize(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(wall.intValue2, 12);
        EXPECT_EQ(wall.intValue3, v >= 3909 ? 13 : 0);
        EXPECT_EQ(wall.intValue1, v >= 4479 ? 11 : 0);
        ASSERT_NE(wall.visualProperties, nullptr);
        if (v < 4479) {
            // Converted from the renderer material: colour 0x0000FF of type 1.
            EXPECT_EQ(wall.visualProperties->colour, 255u);
            EXPECT_EQ(wall.visualProperties->mode, 255u);
            EXPECT_EQ(wall.visualProperties->thirdColour, 255u);
            ASSERT_NE(wall.visualProperties->material->texture, nullptr);
            EXPECT_EQ(wall.visualProperties->material->texture->fileName(), u"wood.jpg");
            EXPECT_EQ(wall.visualProperties->owningTable(), nullptr);
        } else {
            EXPECT_EQ(wall.visualProperties->colour, 0xC0C0C0u);
            EXPECT_EQ(wall.visualProperties->owningTable(), s.ar.loadTable().get());
        }
        EXPECT_EQ(wall.corners[3][2], 11.0f);
        EXPECT_EQ(wall.normal[1], 2.0f);
        EXPECT_EQ(wall.tangent[2], 6.0f);
    }
}

TEST(SceneWalls, NullAppearancesAndCircles)
{
    for (unsigned v : {4478u, 4479u}) {
        docwriter::WallForm form;
        form.type = 2;
        VersionedStream s(WallFixture(form, v), v);
        ilCircleWall_c wall;
        wall.Serialize(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(wall.visualProperties, nullptr) << v;
        // Not in the stream: the defaults until the scene updates them.
        EXPECT_EQ(wall.radius, -1.0);
        EXPECT_EQ(wall.centre[0], 0.0f);
        EXPECT_EQ(wall.centre[2], 0.0f);
    }
}

TEST(SceneWalls, RectangleStoresNormalAndTangentInterleaved)
{
    // The bytes by hand: corners 0 to 11, then 1, 4, 2, 5, 3, 6.
    ArchiveWriter w;
    w.nullObject().i32(0); // no renderer material, intValue2
    for (int i = 0; i < 12; i++)
        w.f32(float(i));
    for (float f : {1.0f, 4.0f, 2.0f, 5.0f, 3.0f, 6.0f})
        w.f32(f);
    w.i32(kSentinel);
    VersionedStream s(w.bytes(), 3000);
    ilRectWall_c wall;
    wall.Serialize(s.ar);
    s.expectSentinelAndEnd();
    EXPECT_EQ(wall.corners[3][0], 9.0f);
    EXPECT_EQ((std::vector<float>{wall.normal[0], wall.normal[1], wall.normal[2]}),
              (std::vector<float>{1, 2, 3}));
    EXPECT_EQ((std::vector<float>{wall.tangent[0], wall.tangent[1], wall.tangent[2]}),
              (std::vector<float>{4, 5, 6}));
}

TEST(SceneWalls, Copies)
{
    const gcVec3_c corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ilRectWall_c with(corners, gcVec3_c(0, 0, 1), gcVec3_c(1, 0, 0),
                      new moVisualProperties_c(7, 0, 0, nullptr));
    with.intValue2 = 5;
    std::unique_ptr<ilWall_c> copy(with.clone());
    ASSERT_TRUE(copy->isRect());
    ASSERT_NE(copy->visualProperties, nullptr);
    EXPECT_NE(copy->visualProperties, with.visualProperties);
    EXPECT_EQ(copy->visualProperties->colour, 7u);
    EXPECT_EQ(copy->intValue2, 5);
    EXPECT_EQ(static_cast<ilRectWall_c&>(*copy).corners[2][1], 1.0f);

    ilSphereWall_c sphere(gcVec3_c(1, 2, 3), 4);
    std::unique_ptr<ilWall_c> sphereCopy(sphere.clone());
    EXPECT_TRUE(sphereCopy->isSphere());
    EXPECT_EQ(sphereCopy->visualProperties, nullptr);
    EXPECT_EQ(static_cast<ilSphereWall_c&>(*sphereCopy).radius, 4.0);

    ilRectWall_c target;
    target = with; // copy assignment deep-copies as well
    EXPECT_NE(target.visualProperties, with.visualProperties);
    target = ilRectWall_c();
    EXPECT_EQ(target.visualProperties, nullptr);
}

TEST(SceneWalls, DamagedStreams)
{
    auto read = [](CArchive& ar) {
        ilRectWall_c wall;
        wall.Serialize(ar);
    };
    for (unsigned v : {4478u, 5000u}) {
        SCOPED_TRACE(v);
        ExpectEveryCutEndsAtEndOfFile(WallFixture(docwriter::SampleWall(v), v), v, read);
    }
    // Another class in place of the renderer material: bad class.
    ArchiveWriter w;
    docwriter::WriteNodeName(w, u"not a material");
    w.i32(0);
    EXPECT_EQ(ReadCause(w.bytes(), 4478, read), CArchiveException::badClass);
}
