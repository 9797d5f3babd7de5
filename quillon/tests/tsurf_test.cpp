// tsurf_test.cpp -- the triangle-surface module as plug-ins see it: a C
// guest module fills a surface of a "triSurf" item's group and reads the
// item back through raw slots only (the group, surface, string-tag,
// surfaceItem, surface and surfaceBin tables).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sollum/guid.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/item.h>

#include "modules/tsurf_guest.h"
#include "tsurf_fixture.h"

namespace {

using GuestTest = TSurfSceneTest;

TEST_F(GuestTest, AGuestFillsAndReadsASurfaceThroughRawSlots)
{
    CineItem* item = Make(TriGroupItemType());
    ASSERT_MADE(item);
    auto* g = static_cast<TriGroup*>(CineActionWriteCustom2(setup, item, TRISURF_CHAN_SURF));
    ASSERT_MADE(g);
    GuestTriSurfRun r = {};
    ASSERT_NO_FATAL_FAILURE(RunGuest(item, g, &r));

    // Filling.
    EXPECT_EQ(r.added, ZTe_OK);
    EXPECT_EQ(r.badSize, ZTe_INVALIDARG);
    EXPECT_EQ(r.sized, ZTe_OK);
    EXPECT_EQ(r.unknownVector, ZTe_INVALIDARG);
    EXPECT_EQ(r.uvAdded, ZTe_OK);
    EXPECT_EQ(r.uvIndex, 1);
    EXPECT_EQ(r.accessRefused, 1);
    EXPECT_EQ(r.normals, ZTe_OK);
    EXPECT_EQ(r.sizes, ZTe_OK);
    EXPECT_EQ(r.vertices, 4);
    EXPECT_EQ(r.triangles, 2);
    const int32_t tris[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.triangleData[i], tris[i]) << i;
    EXPECT_EQ(r.normalInfo, ZTe_OK);
    EXPECT_EQ(r.normalType, VMAP_NORMAL);
    EXPECT_EQ(r.normalDimension, 3);
    EXPECT_STREQ(r.normalName, "Normals");
    EXPECT_EQ(r.infoPastEnd, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(r.normal[2], 1.0f);
    EXPECT_EQ(r.dataPastEndNull, 1);
    EXPECT_EQ(r.tagSet[0], ZTe_OK);
    EXPECT_EQ(r.tagSet[1], ZTe_OK);
    EXPECT_EQ(r.tagCount, 2);
    EXPECT_EQ(r.tagPastEnd, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(r.byIndex, ZTe_OK);
    EXPECT_EQ(r.byIndexPastEnd, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(r.byIndexPastEndNull, 1);
    ASSERT_EQ(TriGroupCount(g), 1);
    EXPECT_STREQ(TriSurfGetTag(TriGroupByIndex(g, 0), ZT_ID4('P', 'A', 'R', 'T')), "bolt");

    // Reading back.
    EXPECT_EQ(r.got, ZTe_OK);
    EXPECT_EQ(r.bound, ZTe_OK);
    const double box[12] = {0, 0, 0, 1, 1, 0, 1, 1, 0, 0.5, 0.5, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.box[i], box[i]) << i;
        EXPECT_EQ(r.frontBox[i], box[i]) << i;
    }
    EXPECT_EQ(r.front, ZTe_OK);
    EXPECT_EQ(r.cast, ZTe_OK);
    EXPECT_DOUBLE_EQ(r.hitDistance, 2.0);
    EXPECT_DOUBLE_EQ(r.hitU, 0.5);
    EXPECT_DOUBLE_EQ(r.hitV, 0.25);
    EXPECT_EQ(r.binCount, ZTe_OK);
    EXPECT_EQ(r.bins, 1);
    EXPECT_EQ(r.bin, ZTe_OK);
    EXPECT_EQ(r.binPastEnd, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(r.binBound, ZTe_OK);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.binBox[i], box[i]) << i;
    EXPECT_EQ(r.binFront, ZTe_OK);
    EXPECT_EQ(r.tagCountSurface, ZTe_OK);
    EXPECT_EQ(r.surfaceTags, 1);
    EXPECT_EQ(r.tagText, ZTe_OK);
    EXPECT_STREQ(r.tagValue, "steel");
    EXPECT_EQ(r.tagTextPastEnd, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(r.glCount, ZTe_OK);
    EXPECT_EQ(r.gl, 2);
    EXPECT_EQ(r.prepared, ZTe_OK);
    EXPECT_EQ(r.evaluated, ZTe_OK);
    EXPECT_EQ(r.evaluatedGL, 2);
}

} // namespace
