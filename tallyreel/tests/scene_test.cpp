// scene_test.cpp -- renderer scenes: loading across the version steps, wall
// numbers and types, the scene settings they update, damage, the wall
// generation of cubical and spherical scenes, copies and floor switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <tallyreel/scene.h>

#include <docwriter/scenerecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

Bytes SceneFixture(const docwriter::RendererSceneForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteRendererScene(w, form, version); });
}

void ReadScene(CArchive& ar)
{
    ilCubicalScene_c scene;
    scene.Serialize(ar);
}

docwriter::WallForm TypedWall(int32_t type, int32_t marker)
{
    docwriter::WallForm wall;
    wall.type = type;
    wall.intValue2 = marker;
    return wall;
}

gcBox_c Box(const gcVec3_c& lo, const gcVec3_c& hi)
{
    gcBox_c box;
    box.setFromMinMax(lo, hi);
    return box;
}

gcVec3_c Corner(const ilRectWall_c& wall, int i)
{
    return gcVec3_c(wall.corners[i][0], wall.corners[i][1], wall.corners[i][2]);
}

const ilRectWall_c& Rect(ilScene_c& scene, int32_t number)
{
    return static_cast<const ilRectWall_c&>(*scene.walls().at(number));
}

} // namespace

TEST(Scenes, EveryVersionReadsExactlyItsBytes)
{
    for (unsigned v : {3575u, 3576u, 3665u, 3666u, 3897u, 3898u, 4478u, 4479u, 4623u, 4624u, 5000u}) {
        SCOPED_TRACE(v);
        VersionedStream s(SceneFixture(docwriter::SampleRendererScene(v), v), v);
        ilCubicalScene_c scene;
        scene.Serialize(s.ar);
        s.expectSentinelAndEnd();
        ASSERT_EQ(scene.walls().size(), 6u);
        EXPECT_TRUE(scene.walls().at(5)->isRect());
        EXPECT_NE(scene.walls().at(5)->visualProperties, nullptr);
        ExpectNear(scene.bounds.maxCorner(), gcVec3_c(2, 4, 6));
        EXPECT_EQ(scene.floorDirection, 1);
        EXPECT_EQ(scene.floorShadows, 1);
        EXPECT_EQ(scene.intValue1, 1);
        EXPECT_EQ(scene.intValue3, v >= 3666 ? 3 : 0);
        EXPECT_EQ(scene.intValue7, v >= 3898 ? 7 : 1);
        EXPECT_EQ(scene.intValue8, v >= 4624 ? 8 : 1);
        ASSERT_NE(scene.sceneData(), nullptr);
        EXPECT_EQ(scene.sceneData()->floorReflectivity, 0.25);
        EXPECT_EQ(scene.sceneData()->sceneValue, 2.5);
        EXPECT_TRUE(scene.isFloorReflective());
        EXPECT_FALSE(scene.hasFloorShadows()); // the settings' shadow mode is 0
    }
}

TEST(Scenes, WallNumbersAndTypes)
{
    docwriter::RendererSceneForm form;
    form.walls = {{7, TypedWall(1, 10)}, {8, TypedWall(2, 20)}, {9, TypedWall(3, 30)}};
    {
        // Below 3576 the number is the wall's position.
        VersionedStream s(SceneFixture(form, 3575), 3575);
        ilSphericalScene_c scene;
        scene.Serialize(s.ar);
        s.expectSentinelAndEnd();
        ASSERT_EQ(scene.walls().size(), 3u);
        EXPECT_TRUE(scene.walls().at(0)->isRect());
        EXPECT_TRUE(scene.walls().at(1)->isCircle());
        EXPECT_TRUE(scene.walls().at(2)->isSphere());
        EXPECT_EQ(scene.walls().at(2)->intValue2, 30);
    }
    // A repeated number keeps the later wall (the earlier is freed).
    form.walls = {{4, TypedWall(1, 10)}, {4, TypedWall(2, 20)}};
    form.floorDirection = 2;
    VersionedStream s(SceneFixture(form, 3576), 3576);
    ilCubicalScene_c scene;
    scene.Serialize(s.ar);
    s.expectSentinelAndEnd();
    ASSERT_EQ(scene.walls().size(), 1u);
    EXPECT_TRUE(scene.walls().at(4)->isCircle());
    EXPECT_EQ(scene.walls().at(4)->intValue2, 20);
    EXPECT_EQ(scene.floorDirection, 2);
    EXPECT_EQ(scene.sceneData(), nullptr); // null settings: nothing copied
}

TEST(Scenes, FloorValuesReachTheSettings)
{
    docwriter::RendererSceneForm form = docwriter::SampleRendererScene(5000);
    form.floorReflectivity = 0.25f;
    form.realValue2 = -4.0;
    VersionedStream s(SceneFixture(form, 5000), 5000);
    ilCubicalScene_c scene;
    scene.Serialize(s.ar);
    EXPECT_EQ(scene.floorReflectivity, 0.25f);
    EXPECT_EQ(scene.sceneData()->floorReflectivity, 0.25);
    EXPECT_EQ(scene.sceneData()->sceneValue, -4.0);
}

TEST(Scenes, DamagedStreams)
{
    for (unsigned v : {3575u, 4478u, 5000u}) {
        SCOPED_TRACE(v);
        docwriter::RendererSceneForm sample = docwriter::SampleRendererScene(v);
        sample.walls.resize(2); // every wall has the same form
        ExpectEveryCutEndsAtEndOfFile(SceneFixture(sample, v), v, ReadScene);
    }
    // Another class in place of the settings: bad class.
    docwriter::RendererSceneForm form;
    form.settingsAsNodeName = true;
    EXPECT_EQ(ReadCause(SceneFixture(form, 5000), 5000, ReadScene), CArchiveException::badClass);
    // An unknown wall type: the walls after it cannot be located.
    form.settingsAsNodeName = false;
    form.walls = {{0, TypedWall(4, 0)}, {1, TypedWall(1, 0)}};
    EXPECT_EQ(ReadCause(SceneFixture(form, 5000), 5000, ReadScene), CArchiveException::genericException);
}

TEST(Scenes, CubicalWalls)
{
    ilCubicalScene_c scene(Box({0, 0, 0}, {2, 4, 6}), gcXform_c(), 0, nullptr);
    scene.createWalls();
    ASSERT_EQ(scene.walls().size(), 6u);
    const ilRectWall_c& side = Rect(scene, 5);
    const gcVec3_c expected[4] = {{2, 0, 6}, {0, 0, 6}, {0, 0, 0}, {2, 0, 0}};
    for (int i = 0; i < 4; i++)
        ExpectNear(Corner(side, i), expected[i]);
    ExpectNear(gcVec3_c(side.normal[0], side.normal[1], side.normal[2]), gcVec3_c(0, -1, 0));
    ExpectNear(gcVec3_c(side.tangent[0], side.tangent[1], side.tangent[2]), gcVec3_c(0, 0, 1));
    // Face 3 (x = hi): normal (1, 0, 0), tangent y x n = (0, 0, -1).
    const ilRectWall_c& right = Rect(scene, 3);
    ExpectNear(Corner(right, 0), gcVec3_c(2, 4, 6));
    ExpectNear(gcVec3_c(right.normal[0], right.normal[1], right.normal[2]), gcVec3_c(1, 0, 0));
    ExpectNear(gcVec3_c(right.tangent[0], right.tangent[1], right.tangent[2]), gcVec3_c(0, 0, -1));
    EXPECT_EQ(right.visualProperties, nullptr);

    // updateWalls recomputes what createWalls made; other numbers stay.
    ilRectWall_c& moved = const_cast<ilRectWall_c&>(side);
    moved.corners[0][0] = 99;
    moved.normal[1] = 5;
    const gcVec3_c none[4] = {};
    scene.walls()[9] = std::make_unique<ilRectWall_c>(none, gcVec3_c(0, 0, 9), gcVec3_c());
    scene.updateWalls();
    ExpectNear(Corner(side, 0), gcVec3_c(2, 0, 6));
    EXPECT_EQ(side.normal[1], -1.0f);
    EXPECT_EQ(Rect(scene, 9).normal[2], 9.0f);

    // The placement's rotation turns every wall.
    gcXform_c turn = gcXformRotation(3.14159265358979 / 2, *gcVec3_c::zAxis());
    ilCubicalScene_c turned(Box({0, 0, 0}, {2, 4, 6}), turn, 0, nullptr);
    turned.createWalls();
    const ilRectWall_c& t5 = Rect(turned, 5);
    EXPECT_NEAR(std::fabs(t5.normal[0]), 1.0, 1e-6);
    EXPECT_NEAR(t5.normal[1], 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(t5.tangent[2]), 1.0, 1e-6); // y x n lies along z
}

TEST(Scenes, TiltedRoom)
{
    // Orientation 7, bounds (0,0,0)-(2,4,6): a = 1, b = 3, h = 2. Face 0's
    // corners (-1,-3,2), (-1,-3,-2), (1,-3,-2), (1,-3,2) turned by -30 degrees
    // about y, then 18 degrees about x, then lifted by 6 / 6 = 1.
    ilCubicalScene_c scene(Box({0, 0, 0}, {2, 4, 6}), gcXform_c(), 7, nullptr);
    scene.createWalls();
    const gcVec3_c expected[4] = {{-1.8660254, -2.2338942, 0.2446990},
                                  {0.1339746, -1.1634279, -3.0498574},
                                  {1.8660254, -1.4724449, -2.0988009},
                                  {-0.1339746, -2.5429112, 1.1957555}};
    for (int i = 0; i < 4; i++)
        ExpectNear(Corner(Rect(scene, 0), i), expected[i], 1e-5);
    // A floor offset moves every corner down by it (up when negated).
    scene.floorOffset = 0.5;
    scene.updateWalls();
    EXPECT_NEAR(Rect(scene, 0).corners[0][1], -2.7338942, 1e-5);
    scene.floorOffsetNegated = 1;
    scene.updateWalls();
    EXPECT_NEAR(Rect(scene, 0).corners[0][1], -1.7338942, 1e-5);
}

TEST(Scenes, SphericalFloorDisc)
{
    ilSphericalScene_c scene(Box({-1, -3, 0}, {1, 3, 5}), gcXform_c(), 0, nullptr);
    scene.createWalls();
    ASSERT_EQ(scene.walls().size(), 1u);
    const auto& disc = static_cast<const ilCircleWall_c&>(*scene.walls().at(0));
    ASSERT_TRUE(disc.isCircle());
    EXPECT_EQ(disc.radius, 3.0);
    EXPECT_EQ(disc.centre[0], 0.0f);
    EXPECT_EQ(disc.centre[1], 0.0f);
    EXPECT_EQ(disc.centre[2], 0.0f);
    // A loaded disc keeps its defaults until updated.
    scene.walls()[0] = std::make_unique<ilCircleWall_c>();
    EXPECT_EQ(static_cast<const ilCircleWall_c&>(*scene.walls().at(0)).radius, -1.0);
    scene.bounds = Box({0, 0, 2}, {8, 2, 4});
    scene.updateWalls();
    const auto& fresh = static_cast<const ilCircleWall_c&>(*scene.walls().at(0));
    EXPECT_EQ(fresh.radius, 4.0);
    EXPECT_EQ(fresh.centre[0], 4.0f);
    EXPECT_EQ(fresh.centre[2], 2.0f);
}

TEST(Scenes, Clone)
{
    VersionedStream s(SceneFixture(docwriter::SampleRendererScene(4478), 4478), 4478);
    ilCubicalScene_c scene;
    scene.Serialize(s.ar);
    scene.floorOffset = 1.5;
    std::unique_ptr<ilScene_c> copy(scene.clone());
    EXPECT_TRUE(copy->isCubical());
    EXPECT_EQ(copy->sceneData(), nullptr);
    EXPECT_EQ(copy->floorOffset, 1.5);
    EXPECT_EQ(copy->floorDirection, 1);
    ASSERT_EQ(copy->walls().size(), 6u);
    for (int k = 0; k < 6; k++) {
        const ilRectWall_c& a = Rect(scene, k);
        const ilRectWall_c& b = Rect(*copy, k);
        EXPECT_NE(&a, &b);
        EXPECT_EQ(0, std::memcmp(a.corners, b.corners, sizeof a.corners));
        ASSERT_NE(b.visualProperties, nullptr);
        EXPECT_NE(a.visualProperties, b.visualProperties);
        EXPECT_EQ(a.visualProperties->colour, b.visualProperties->colour);
    }
    copy->assign(*copy); // nothing
    EXPECT_EQ(copy->walls().size(), 6u);
    ilBodyBasedScene_c body;
    body.assign(scene);
    body.createWalls();
    EXPECT_EQ(body.walls().size(), 6u);
    std::unique_ptr<ilScene_c> spherical(ilSphericalScene_c().clone());
    EXPECT_TRUE(spherical->isSpherical());
}

TEST(Scenes, FloorSwitches)
{
    VersionedStream s(SceneFixture(docwriter::SampleRendererScene(5000), 5000), 5000);
    ilCubicalScene_c scene;
    scene.Serialize(s.ar);
    EXPECT_TRUE(scene.isFloorReflective());
    scene.setFloorReflective(0);
    EXPECT_EQ(scene.floorReflectivity, 0.0f);
    EXPECT_EQ(scene.sceneData()->findEntry(0)->reflective, 0);
    EXPECT_FALSE(scene.isFloorReflective());
    scene.setFloorReflective(2);
    EXPECT_EQ(scene.floorReflectivity, 1.0f);
    EXPECT_FALSE(scene.isFloorReflective()); // the record's value must be 1
    scene.setFloorReflective(1);
    EXPECT_TRUE(scene.isFloorReflective());

    scene.setFloorShadows(1);
    EXPECT_EQ(scene.sceneData()->floorShadowMode, 2);
    EXPECT_TRUE(scene.hasFloorShadows());
    scene.setFloorShadows(0);
    EXPECT_EQ(scene.sceneData()->floorShadowMode, 0);
    EXPECT_FALSE(scene.hasFloorShadows());

    // Without settings only the scene's own values change.
    ilCubicalScene_c bare;
    bare.setFloorReflective(1);
    bare.setFloorShadows(1);
    EXPECT_EQ(bare.floorReflectivity, 1.0f);
    EXPECT_FALSE(bare.isFloorReflective());
    EXPECT_FALSE(bare.hasFloorShadows());
}

TEST(Scenes, SharedBackgrounds)
{
    EXPECT_TRUE(ilSharedBackgroundDibMap().empty());
    auto* first = ilSharedBackgroundDib_c::make(u"sky", 1);
    auto* second = ilSharedBackgroundDib_c::make(u"sky", 2);
    EXPECT_EQ(ilSharedBackgroundDibMap().at(u"sky"), first); // the earlier stays
    second->release();
    EXPECT_EQ(ilSharedBackgroundDibMap().size(), 1u);
    first->refCount++;
    first->release();
    EXPECT_EQ(ilSharedBackgroundDibMap().size(), 1u);
    first->release();
    EXPECT_TRUE(ilSharedBackgroundDibMap().empty());
}
