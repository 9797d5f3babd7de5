// box_test.cpp -- boxes with bounding spheres: emptiness, building from
// corners and spheres, the completing operations, the stream form.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include <tallyreel/box.h>

#include <docwriter/records.h>

#include "testobj.h"

namespace {

gcBox_c Corners(const gcVec3_c& a, const gcVec3_c& b)
{
    gcBox_c box;
    box.setFromCorners(a, b);
    return box;
}

} // namespace

TEST(Box, EmptinessCornersAndSpheres)
{
    gcBox_c empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isValid());
    ExpectNear(empty.minCorner(), {}, 0);
    ExpectNear(empty.maxCorner(), {}, 0);
    ExpectNear(empty.center(), {}, 0);
    EXPECT_EQ(empty.sizeX() + empty.sizeY() + empty.sizeZ() + empty.largestExtent() + empty.sphereRadius(),
              0);

    gcBox_c box = Corners({1, 5, 3}, {4, 2, 0});
    ExpectNear(box.minimum, {1, 2, 0}, 0);
    ExpectNear(box.maximum, {4, 5, 3}, 0);
    ExpectNear(box.center(), {2.5, 3.5, 1.5}, 0);
    EXPECT_DOUBLE_EQ(box.radius, std::sqrt(27.0) / 2);
    EXPECT_EQ(box.sizeY(), 3);

    gcBox_c point({1, 2, 3}, 0);
    EXPECT_FALSE(point.isEmpty());
    EXPECT_EQ(point.sizeX() + point.sizeY() + point.sizeZ(), 0);
    EXPECT_TRUE(point.isConsistent());

    gcBox_c crossed({0, 0, 0}, 1);
    crossed.maximum.x = -2;
    EXPECT_TRUE(crossed.isEmpty());
}

// The operations nothing in the library calls yet, one row each.
TEST(Box, CompletingOperations)
{
    const gcBox_c unit = Corners({0, 0, 0}, {2, 2, 2}); // centre (1, 1, 1), radius sqrt 3
    struct Case
    {
        const char* what;
        bool ok;
    };
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-12; };
    auto same = [](const gcVec3_c& a, const gcVec3_c& b) { return gcVec3Equal(a, b); };
    double low = 0, high = 0;
    unit.projectOnDirection({0, 0, 0}, {1, 0, 0}, &low, &high);

    gcBox_c grown = unit;
    grown.addPoint({5, 1, 1});
    gcBox_c fromEmpty;
    fromEmpty.addPoint({3, 3, 3});
    gcBox_c merged = unit;
    merged.merge(Corners({4, 0, 0}, {6, 2, 2}));
    gcBox_c mergedIntoEmpty;
    mergedIntoEmpty.merge(unit);
    gcBox_c mergedEmpty = unit;
    mergedEmpty.merge(gcBox_c());
    gcBox_c cube = unit;
    gcBox_c::setCubeAfterMerge(true);
    cube.merge(unit);
    gcBox_c::setCubeAfterMerge(false);
    gcBox_c inflated = unit;
    inflated.inflate(1);
    gcBox_c crossed = unit;
    crossed.radius = 5;
    crossed.inflate(-1.5); // corners cross and meet in the middle
    gcBox_c vanished = unit;
    vanished.inflate(-2);
    gcBox_c scaled = unit;
    scaled.scaleAboutCentre(2);
    gcBox_c loose = unit;
    loose.radius = 10;
    loose.tightenSphere();
    gcBox_c clipped = unit;
    clipped.setSphere({1, 1, 1}, 0.5);
    bool clippedMoved = clipped.clipToSphere();
    gcBox_c turned = Corners({0, 0, 0}, {2, 1, 1});
    gcXform_c quarter = gcXformRotation(gcPi / 2, {0, 0, 1});
    quarter.translation_ = {10, 0, 0};
    turned.transform(quarter);
    gcBox_c moved = unit;
    moved.translate({1, 1, 1});
    gcBox_c parsed;
    bool parsedOk = parsed.parseText("4 5 6 1 2 3");
    gcBox_c unparsed = unit;
    bool unparsedOk = unparsed.parseText("1 2 3 4 5");
    gcBox_c sphereOnly;
    sphereOnly.setFromSphere({1, 0, 0}, 2);
    gcBox_c large = gcBox_c::largeBox();
    gcVec3_c pair[2] = {{0, 0, 0}, {2, 2, 2}};
    gcBox_c fromPair;
    fromPair.setFromPair(pair);
    gcBox_c inconsistent = unit;
    inconsistent.centre = {9, 9, 9};

    const Case cases[] = {
        {"diagonal", near(unit.diagonalLength(), std::sqrt(12.0))},
        {"sphere centre and radius",
         same(unit.sphereCentre(), {1, 1, 1}) && near(unit.sphereRadius(), std::sqrt(3.0))},
        {"largest extent", near(Corners({0, 0, 0}, {1, 3, 2}).largestExtent(), 3)},
        {"add point grows corners", same(grown.maximum, {5, 2, 2}) && same(grown.minimum, {0, 0, 0})},
        {"add point grows the sphere to reach it",
         gcVec3Length(gcVec3Sub({5, 1, 1}, grown.centre)) <= grown.radius + 1e-9 && grown.isConsistent()},
        {"add point to an empty box", same(fromEmpty.minimum, {3, 3, 3}) && fromEmpty.radius == 0},
        {"merge",
         same(merged.minimum, {0, 0, 0}) && same(merged.maximum, {6, 2, 2}) && merged.isConsistent()},
        {"merge into empty copies", mergedIntoEmpty == unit},
        {"merge of an empty box changes nothing", mergedEmpty == unit},
        {"merge with the cube switch",
         same(cube.minimum, gcVec3Sub({1, 1, 1}, {cube.radius, cube.radius, cube.radius}))},
        {"cube switch is off by default", !gcBox_c::cubeAfterMerge()},
        {"intersect", same(unit.intersect(Corners({1, 1, 1}, {3, 3, 3})).maximum, {2, 2, 2})},
        {"intersect touching is empty", unit.intersect(Corners({2, 0, 0}, {3, 2, 2})).isEmpty()},
        {"inflate", same(inflated.minimum, {-1, -1, -1}) && near(inflated.radius, std::sqrt(3.0) + 1)},
        {"inflate crossing corners meet",
         same(crossed.minimum, {1, 1, 1}) && same(crossed.maximum, {1, 1, 1})},
        {"inflate below radius 0 is empty", vanished.isEmpty()},
        {"scale about centre", same(scaled.minimum, {-1, -1, -1}) && near(scaled.radius, 2 * std::sqrt(3.0))},
        {"tighten", same(loose.centre, {1, 1, 1}) && near(loose.radius, std::sqrt(3.0))},
        {"clip to sphere",
         clippedMoved && same(clipped.minimum, {0.5, 0.5, 0.5}) && !gcBox_c(unit).clipToSphere()},
        {"transform", same(turned.minimum, {9, 0, 0}) && same(turned.maximum, {10, 2, 1})},
        {"clamp point", same(unit.clampPoint({-1, 1, 3}), {0, 1, 2})},
        {"contains point", unit.containsPoint({2.05, 1, 1}, 0.1) && !unit.containsPoint({2.2, 1, 1}, 0.1)},
        {"project on direction", low == 0 && high == 2},
        {"overlap",
         unit.overlaps(Corners({1, 1, 1}, {3, 3, 3})) && !unit.overlaps(Corners({3, 3, 3}, {4, 4, 4}))},
        {"overlap segment",
         unit.overlapsSegment({-1, 1, 1}, {3, 1, 1}) && !unit.overlapsSegment({-1, 3, 1}, {3, 3, 1})},
        {"overlap transformed",
         unit.overlapsTransformed(Corners({0, 0, 0}, {1, 1, 1}), quarter) == false
             && unit.overlapsTransformed(Corners({0, 0, 0}, {1, 1, 1}), gcXform_c())},
        {"equality", unit == Corners({0, 0, 0}, {2, 2, 2}) && unit != Corners({0, 0, 0}, {2, 2, 3})},
        {"equality of inconsistent boxes", gcBox_c() == inconsistent && unit != inconsistent},
        {"large box", near(large.maximum.x, 288.6002886002886) && near(large.minimum.z, -288.6002886002886)},
        {"translate", same(moved.centre, {2, 2, 2}) && same(moved.minimum, {1, 1, 1})},
        {"set from sphere", same(sphereOnly.minimum, {-1, -2, -2}) && sphereOnly.radius == 2},
        {"set from a pair", fromPair == unit},
        {"text form", Corners({1, 2, 3}, {4, 5, 6.25}).formatText() == "1 2 3 4 5 6.25"},
        {"parse text", parsedOk && same(parsed.minimum, {1, 2, 3}) && same(parsed.maximum, {4, 5, 6})},
        {"parse text needs six numbers", !unparsedOk && unparsed == unit},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.ok) << c.what;
}

TEST(Box, StreamForm)
{
    docwriter::BoxForm form;
    const double values[10] = {1, 2, 3, 4, 5, 6, -7, -8, -9, 10.5};
    std::copy(values, values + 3, form.centre);
    std::copy(values + 3, values + 6, form.maximum);
    std::copy(values + 6, values + 9, form.minimum);
    form.radius = values[9];
    docwriter::ArchiveWriter w;
    docwriter::WriteBox(w, form);
    ASSERT_EQ(w.size(), 80u);
    w.i32(kSentinel);
    VersionedStream s(w.bytes(), 5000);
    gcBox_c box;
    box.serializeIn(s.ar);
    s.expectSentinelAndEnd();
    ExpectGolden("gcBox_c",
                 "centre " + DumpNumber(box.centre.x) + " " + DumpNumber(box.centre.y) + " "
                     + DumpNumber(box.centre.z) + "\nmaximum " + DumpNumber(box.maximum.x) + " "
                     + DumpNumber(box.maximum.y) + " " + DumpNumber(box.maximum.z) + "\nminimum "
                     + DumpNumber(box.minimum.x) + " " + DumpNumber(box.minimum.y) + " "
                     + DumpNumber(box.minimum.z) + "\nradius " + DumpNumber(box.radius) + "\n");
    ExpectEveryCutEndsAtEndOfFile(w.bytes(), 5000, [](CArchive& ar) { gcBox_c().serializeIn(ar); });
}
