// wire_test.cpp -- wireframe curve records and groups: which fields each
// document version stores, 2D points, line fonts and parameter lists, and
// counts that claim more than the stream holds.
#include <gtest/gtest.h>

#include <tallyreel/dynarray.h>
#include <tallyreel/linefont.h>
#include <tallyreel/wire.h>

#include <docwriter/wirerecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::WireCurveForm;

namespace {

WireCurveForm ThreePoints()
{
    WireCurveForm c;
    c.pointCount = 3;
    c.coords = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    return c;
}

// Reads one curve from the bytes at the version, then the sentinel.
uoWireCurve_c ReadCurve(const Bytes& bytes, unsigned version)
{
    VersionedStream s(bytes, version);
    uoWireCurve_c c;
    c.serializeIn(s.ar);
    s.expectSentinelAndEnd();
    return c;
}

} // namespace

TEST(WireCurves, FieldsByVersion)
{
    struct Case
    {
        const char* name;
        WireCurveForm form;
        unsigned version;
        size_t bytesBeforeSentinel;
        int32_t first, kind, sixth, seventh, parameters;
    };
    WireCurveForm empty;
    empty.kind = 2;
    WireCurveForm kind2 = ThreePoints(), kind4 = ThreePoints();
    kind2.kind = 2;
    kind2.parameters = {0.5, 1.5};
    kind4.kind = 4;
    kind4.parameters = {9}; // not stored for kind 4
    const Case cases[] = {
        // No points: 16 bytes, later fields keep their constructed values.
        {"no points", empty, 5000, 16, 1, 0, 0, -1, 0},
        {"1645 drops the first value", ThreePoints(), 1645, 16 + 36 + 1 + 4, -1, 0, 0, -1, 0},
        {"1646 keeps it", ThreePoints(), 1646, 16 + 36 + 1 + 4, 1, 0, 0, -1, 0},
        {"760 has no line-font byte nor kind", ThreePoints(), 760, 16 + 36, -1, 0, 0, -1, 0},
        {"kind 2 carries parameters", kind2, 916, 16 + 36 + 1 + 4 + 4 + 16, -1, 2, 0, -1, 2},
        {"kind 4 carries none", kind4, 916, 16 + 36 + 1 + 4, -1, 4, 0, -1, 0},
        {"2770 has no seventh value", ThreePoints(), 2770, 16 + 36 + 1 + 4 + 12, 1, 0, 6, -1, 0},
        {"2780 reads it", ThreePoints(), 2780, 16 + 36 + 1 + 4 + 16, 1, 0, 6, 7, 0},
        {"4830 reads the eighth", ThreePoints(), 4830, 16 + 36 + 1 + 4 + 20, 1, 0, 6, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter w;
        docwriter::WriteWireCurve(w, c.form, c.version);
        EXPECT_EQ(w.size(), c.bytesBeforeSentinel);
        const Bytes bytes = WithSentinel([&](ArchiveWriter& out) { out.raw(w.bytes()); });
        uoWireCurve_c r = ReadCurve(bytes, c.version);
        EXPECT_EQ(r.tag, 0);
        EXPECT_EQ(r.firstValue, c.first);
        EXPECT_EQ(r.secondValue, 2);
        EXPECT_EQ(r.thirdValue, 3);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.sixthValue, c.sixth);
        EXPECT_EQ(r.seventhValue, c.seventh);
        const bool full = c.form.pointCount > 0;
        EXPECT_EQ(r.eighthValue, full && c.version >= 4830 ? 8 : 0);
        EXPECT_EQ(r.fourthValue, full && c.version >= 2079 ? 4 : 0);
        EXPECT_EQ(r.parameterCount(), c.parameters);
        if (c.parameters == 2) {
            EXPECT_EQ(r.parameters()[0], 0.5);
            EXPECT_EQ(r.parameters()[1], 1.5);
        }
        ASSERT_EQ(r.pointCount(), c.form.pointCount);
        for (int i = 0; i < r.pointCount(); i++)
            ExpectNear(r.points()[i], gcVec3_c(3 * i + 1, 3 * i + 2, 3 * i + 3));
        r.releaseAll();
    }
}

TEST(WireCurves, TwoDimensionalPointsArePlaced)
{
    WireCurveForm c = ThreePoints();
    c.coords = {1, 2, 3, 4, 5, 6};
    ArchiveWriter w;
    docwriter::WriteWireCurve(w, c, 5000);
    ASSERT_EQ(w.size(), 16 + 24 + 1 + 4 + 20u);
    const Bytes bytes = WithSentinel([&](ArchiveWriter& out) { out.raw(w.bytes()); });
    for (bool placed : {false, true}) {
        VersionedStream s(bytes, 5000);
        uoWireState(s.ar).points2D = 1;
        if (placed)
            *uoWireState(s.ar).placement.translation() = gcVec3_c(10, 0, 0);
        uoWireCurve_c r;
        r.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        ASSERT_EQ(r.pointCount(), 3);
        for (int i = 0; i < 3; i++)
            ExpectNear(r.points()[i], gcVec3_c(2 * i + 1 + (placed ? 10 : 0), 2 * i + 2, 0));
        r.releaseAll();
    }
}

TEST(WireCurves, LineFontIsOwnedAndCopied)
{
    WireCurveForm c = ThreePoints();
    c.lineFont = docwriter::LFEntryForm{u"Dashed", {}, 4, 1};
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteWireCurve(w, c, 5000); });
    uoWireCurve_c r = ReadCurve(bytes, 5000);
    ASSERT_NE(r.lineFont, nullptr);
    EXPECT_EQ(r.lineFont->name, u"Dashed");
    EXPECT_EQ(r.lineFont->value, 4);
    uoWireCurve_c copy;
    copy.setLineFont(r.lineFont);
    ASSERT_NE(copy.lineFont, nullptr);
    EXPECT_NE(copy.lineFont, r.lineFont);
    EXPECT_EQ(copy.lineFont->name, u"Dashed");
    copy.setLineFont(nullptr);
    EXPECT_EQ(copy.lineFont, nullptr);
    r.releaseAll();
    EXPECT_EQ(r.lineFont, nullptr);
    EXPECT_EQ(r.pointsArray, nullptr);
}

TEST(WireCurves, GroupsByVersion)
{
    docwriter::WireGroupForm g;
    g.curves = {ThreePoints(), WireCurveForm{}};
    for (unsigned version : {1859u, 1860u, 1863u, 1866u, 1867u}) {
        SCOPED_TRACE(version);
        const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteWireGroup(w, g, version); });
        VersionedStream s(bytes, version);
        uoWireCurveGroup_c group(0, 0, 0, 0);
        EXPECT_EQ(group.values[1], 6);
        group.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(group.values[0], 11);
        EXPECT_EQ(group.values[4], 15);
        ASSERT_EQ(amDynamicArrayCount(group.curves), 2);
        EXPECT_EQ(static_cast<uoWireCurve_c*>(group.curves)[0].pointCount(), 3);
        EXPECT_EQ(amDynamicArrayCount(group.secondCurves), 0);
        group.release();
    }
}

TEST(WireCurves, CountsBeyondTheStreamAndCutsFailCleanly)
{
    struct Case
    {
        const char* name;
        std::function<void(ArchiveWriter&)> write;
    };
    const Case cases[] = {
        {"point count", [](ArchiveWriter& w) { w.i32(1).i32(2).i32(3).i32(0x7FFFFFFF).f32(1); }},
        {"parameter count",
         [](ArchiveWriter& w) {
             w.i32(1).i32(2).i32(3).i32(1).f32(0).f32(0).f32(0).u8(0).i32(1).i32(0x10000000).f64(1);
         }},
        {"list count", [](ArchiveWriter& w) { w.i32(11).i32(12).i32(13).i32(14).i32(15).i32(1000000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter w;
        c.write(w);
        EXPECT_EQ(ReadCause(w.bytes(), 5000,
                            [](CArchive& ar) {
                                uoWireCurveGroup_c g(0, 0, 0, 0);
                                try {
                                    if (ar.remaining() > 24) {
                                        uoWireCurve_c r;
                                        try {
                                            r.serializeIn(ar);
                                        } catch (...) {
                                            r.releaseAll();
                                            throw;
                                        }
                                    } else {
                                        g.serializeIn(ar);
                                    }
                                } catch (...) {
                                    g.release();
                                    throw;
                                }
                                g.release();
                            }),
                  CArchiveException::endOfFile);
    }
    docwriter::WireGroupForm g;
    WireCurveForm kind1 = ThreePoints();
    kind1.kind = 1;
    kind1.parameters = {1, 2};
    kind1.lineFont = docwriter::LFEntryForm{u"L", {}, 1, 1};
    g.curves = {kind1, ThreePoints()};
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteWireGroup(w, g, 5000); });
    ExpectEveryCutEndsAtEndOfFile(bytes, 5000, [](CArchive& ar) {
        uoWireCurveGroup_c group(0, 0, 0, 0);
        try {
            group.serializeIn(ar);
        } catch (...) {
            group.release();
            throw;
        }
        group.release();
    });
}
