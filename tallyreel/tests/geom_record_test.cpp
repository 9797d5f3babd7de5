// geom_record_test.cpp -- the archived geometry records: their stream
// forms, the loading-only rule, and the plane and axis operations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <tallyreel/box.h>
#include <tallyreel/geomrecord.h>

#include <docwriter/records.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

std::string DumpVec(const gcVec3_c& v)
{
    return "(" + DumpNumber(v.x) + " " + DumpNumber(v.y) + " " + DumpNumber(v.z) + ")";
}

std::string DumpXform(const gcXform_c& x)
{
    std::string out = "identity " + std::to_string(x.rotation.isIdentity) + " rows";
    for (const auto& row : x.rotation.rows)
        out += " " + DumpVec(gcVec3_c(row));
    return out + " translation " + DumpVec(x.translation_) + " scale " + DumpNumber(x.scale) + "\n";
}

} // namespace

TEST(GeomRecords, StreamForms)
{
    const double point[3] = {1, 2, 3}, direction[3] = {0, 0, -1};
    docwriter::XformForm plain;
    plain.translation[0] = 4, plain.translation[1] = 5, plain.translation[2] = 6;
    plain.scale = 2;
    plain.trailing = 0xAB;
    docwriter::XformForm turned = plain;
    turned.hasRotation = true;
    const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(rows, rows + 9, turned.rows);
    docwriter::XformForm unit = turned;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(identity, identity + 9, unit.rows);

    struct Case
    {
        const char* name;
        std::function<void(ArchiveWriter&)> write;
        size_t size;
        std::function<std::string(CArchive&)> read;
    };
    const Case cases[] = {
        {"gcVec3_c", [&](ArchiveWriter& w) { docwriter::WriteVec3(w, point); }, 24,
         [](CArchive& ar) {
             gcVec3_c v;
             v.serializeIn(ar);
             return DumpVec(v) + "\n";
         }},
        {"gcAxis_c", [&](ArchiveWriter& w) { docwriter::WriteAxis(w, point, direction); }, 48,
         [](CArchive& ar) {
             gcAxis_c a;
             a.serializeIn(ar);
             return "point " + DumpVec(a.point) + " direction " + DumpVec(a.direction()) + "\n";
         }},
        {"gcPointDir_c", [&](ArchiveWriter& w) { docwriter::WritePointDir(w, point, direction, 0.5, 0.25); },
         64,
         [](CArchive& ar) {
             gcPointDir_c p;
             p.serializeIn(ar);
             return "point " + DumpVec(p.point) + " direction " + DumpVec(p.direction) + " radius "
                 + DumpNumber(p.radius) + " angle " + DumpNumber(p.angle) + "\n";
         }},
        // Without rotation, with one, and with unit rows (the identity flag).
        {"gcXform_c",
         [&](ArchiveWriter& w) {
             docwriter::WriteXform(w, plain);
             docwriter::WriteXform(w, turned);
             docwriter::WriteXform(w, unit);
         },
         34 + 106 + 106,
         [](CArchive& ar) {
             std::string text;
             for (int i = 0; i < 3; i++) {
                 gcXform_c x;
                 x.serializeIn(ar);
                 text += DumpXform(x);
             }
             return text;
         }},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        c.write(w);
        EXPECT_EQ(w.size(), c.size) << c.name;
        w.i32(kSentinel);
        VersionedStream s(w.bytes(), 5000);
        std::string text = c.read(s.ar);
        s.expectSentinelAndEnd();
        ExpectGolden(c.name, text);
        ExpectEveryCutEndsAtEndOfFile(w.bytes(), 5000, [&](CArchive& ar) { c.read(ar); });
    }
}

TEST(GeomRecords, ReadersRefuseAStoringArchive)
{
    const std::pair<const char*, std::function<void(CArchive&)>> readers[] = {
        {"vector", [](CArchive& ar) { gcVec3_c().serializeIn(ar); }},
        {"point", [](CArchive& ar) { gcVec3_c().serializeInPoint(ar); }},
        {"vector archive", [](CArchive& ar) { gcVec3ReadArchive(ar); }},
        {"axis", [](CArchive& ar) { gcAxis_c().serializeIn(ar); }},
        {"point and direction", [](CArchive& ar) { gcPointDir_c().serializeIn(ar); }},
        {"transform", [](CArchive& ar) { gcXform_c().serializeIn(ar); }},
        {"box", [](CArchive& ar) { gcBox_c().serializeIn(ar); }},
    };
    for (const auto& [what, read] : readers) {
        CMemFile file;
        CArchive storing(&file, CArchive::store);
        try {
            read(storing);
            ADD_FAILURE() << what;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::writeOnly) << what;
        }
    }
    // The writer half: a storing archive takes a vector, a loading one refuses it.
    CMemFile file;
    {
        CArchive storing(&file, CArchive::store);
        gcVec3WriteArchive(storing, {1, 2, 3});
    }
    file.SeekToBegin();
    CArchive loading(&file, CArchive::load);
    EXPECT_EQ(gcVec3ReadArchive(loading).z, 3);
    try {
        gcVec3WriteArchive(loading, {});
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

TEST(GeomRecords, PlanesAndAxes)
{
    const gcAxis_c plane({0, 0, 1}, {0, 0, 1});
    const gcVec3_c pair[2] = {{0, 0, 1}, {0, 0, 1}};
    EXPECT_TRUE(gcAxis_c(pair).isSamePlane(plane));
    EXPECT_TRUE(plane.isPointOnPlane({5, 5, 1 + 5e-9}));
    EXPECT_FALSE(plane.isPointOnPlane({5, 5, 1 + 2e-8}));
    EXPECT_TRUE(plane.isPointOnPlane({5, 5, 1.05}, 0.1));
    EXPECT_FALSE(plane.isSamePlane(gcAxis_c({0, 0, 2}, {0, 0, 1})));
    EXPECT_TRUE(plane.areOnOppositeSides({0, 0, 0}, {0, 0, 2}));
    EXPECT_TRUE(plane.areOnOppositeSides({0, 0, 1}, {0, 0, 2})); // on the plane
    EXPECT_FALSE(plane.areOnOppositeSides({0, 0, 3}, {0, 0, 2}));
    EXPECT_EQ(&plane.self(), &plane);
    gcAxis_c moved = plane;
    moved.transform(gcXformRotation(gcPi / 2, {1, 0, 0}));
    EXPECT_TRUE(gcVec3Equal(moved.point, {0, -1, 0}));
    EXPECT_TRUE(gcVec3Equal(moved.direction(), {0, -1, 0}));

    // The plane record: a point, then its normal; dot uses the normal.
    gcPlane_c p{{5, 5, 5}, {0, 1, 0}};
    EXPECT_EQ(p.dot({3, 4, 7}), 4);

    gcPointDir_c cone({0, 0, 0}, {0, 0, 1}, 2, std::atan(0.5));
    EXPECT_TRUE(gcVec3Equal(cone.projectPoint({3, 4, 6}), {0, 0, 6}));
    EXPECT_NEAR(cone.coneRadiusAt({0, 0, 2}, 2), 1, 1e-12);
    EXPECT_EQ(gcPointDir_c({0, 0, 0}, {1, 0, 0}, 3).getAngle(), 0);
    gcPointDir_c cylinder({1, 0, 0}, {0, 0, 1}, 2);
    cylinder.transform(gcXformScale(3));
    EXPECT_EQ(cylinder.getRadius(), 6);
    EXPECT_TRUE(gcVec3Equal(cylinder.point, {3, 0, 0}));
    gcPointDir_c flat({0, 0, 0}, {0, 0, 1}, -1);
    flat.transform(gcXformScale(3));
    EXPECT_EQ(flat.getRadius(), -1); // only a positive radius scales
}
