// tsurf_item_test.cpp -- the "triSurf" item type and the surface interfaces
// of its items: the module's counted start, the type and its "surf"
// channel, groups shared by copied channel values, and the surfaceItem,
// surface and surfaceBin objects over an item's group.
#include <gtest/gtest.h>

#include <string.h>

#include <ztsurface.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/mbin.h>

#include "tsurf_fixture.h"
#include "mbin_fixture.h"

namespace {

const uint32_t kMatr = ZT_ID4('M', 'A', 'T', 'R');

class ItemTest : public TSurfSceneTest
{
protected:
    // A new "triSurf" item, made as one undo step.
    CineItem* Make() { return TSurfSceneTest::Make(TriGroupItemType()); }

    // The item's group in "setup", made writable there.
    TriGroup* SetupGroup(CineItem* item)
    {
        return static_cast<TriGroup*>(CineActionWriteCustom2(setup, item, TRISURF_CHAN_SURF));
    }

    // The item's surface through its surfaceItem and a reader of "setup".
    IZtSurface* Surface(CineItem* item)
    {
        auto* si = Hold(static_cast<IZtSurfaceItem*>(
            XObjectQuery(CineItemAsXObject(item), GUIDLookup(ZT_GUID_SURFACEITEM))));
        void* read = Hold(CineActionToExport(setup, 0.0));
        if (!si || !read)
            return nullptr;
        void* surface = nullptr;
        if (si->table->GetSurface(si, read, 0, &surface) != ZTe_OK)
            return nullptr;
        return Hold(static_cast<IZtSurface*>(surface));
    }

    // A surface of the group with one triangle (x, y) - (x + 1, y) - (x, y + 1)
    // at height z, facing +z, tagged with the material.
    TriSurf* Triangle(TriGroup* g, float x, float y, float z, const char* material)
    {
        TriSurf* s = TriGroupAddSurf(g);
        if (!s)
            return nullptr;
        auto* ifc = Hold(static_cast<IZtTriangleSurface*>(TriSurfToExport(s)));
        if (!Fill(ifc, {x, y, z, x + 1, y, z, x, y + 1, z}, {0, 1, 2}))
            return nullptr;
        TriSurfSetTag(s, kMatr, material);
        return s;
    }
};

TEST_F(ItemTest, TheTypeIsALocatorWithItsGroupInChannel23)
{
    ASSERT_EQ(TriSurfStartup(), 1) << "counted: a second start answers 1";
    TriSurfShutdown();
    const int32_t type = TriGroupItemType();
    ASSERT_GT(type, 0);
    EXPECT_EQ(CineLookupType("triSurf"), type);
    EXPECT_NE(CineTypeIsMask(type), 0);
    EXPECT_EQ(CineTypeCreateOK(type), 0);
    CineItem* item = Make();
    ASSERT_MADE(item);
    EXPECT_NE(CineItemTestType(item, ILOC_TYPE_LOCATOR), 0);
    EXPECT_STREQ(CineChannelName(item, TRISURF_CHAN_SURF), "surf");
    TriGroup* g = SetupGroup(item);
    ASSERT_MADE(g);
    EXPECT_EQ(TriGroupCount(g), 0);
    EXPECT_EQ(TriGroupFromItem(item, setup), g);
    EXPECT_NE(CineItemSupportIfc(item, GUIDLookup("surfaceItem")), 0);
    EXPECT_EQ(GUIDLookup("surface"), GUIDLookup(ZT_GUID_SURFACE));
    EXPECT_EQ(GUIDLookup("surfaceBin"), GUIDLookup(ZT_GUID_SURFACEBIN));
}

TEST_F(ItemTest, ACopiedChannelValueSharesTheGroup)
{
    CineItem* a = Make();
    CineItem* b = Make();
    ASSERT_TRUE(a && b);
    TriGroup* g = SetupGroup(a);
    ASSERT_MADE(g);
    ASSERT_MADE(TriGroupAddSurf(g));
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    const int copied = CineActionCopyChannel(setup, setup, b, a, "surf", 1);
    UndoBlockEnd();
    ASSERT_EQ(copied, 1);
    TriGroup* shared = TriGroupFromItem(b, setup);
    ASSERT_EQ(shared, g);
    ASSERT_MADE(TriGroupAddSurf(shared));
    EXPECT_EQ(TriGroupCount(TriGroupFromItem(a, setup)), 2);
}

TEST_F(ItemTest, TheSurfaceCountsBinsTagsAndTrianglesOfTheGroup)
{
    CineItem* item = Make();
    ASSERT_MADE(item);
    TriGroup* g = SetupGroup(item);
    ASSERT_MADE(g);
    for (float x : {0.0f, 2.0f, 4.0f})
        ASSERT_MADE(Triangle(g, x, 0, 0, "steel"));
    IZtSurface* s = Surface(item);
    ASSERT_MADE(s);
    int32_t count = -1;
    ASSERT_EQ(s->table->TagCount(s, kMatr, &count), ZTe_OK);
    EXPECT_EQ(count, 3);
    const char* text = nullptr;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(s->table->TagByIndex(s, kMatr, i, &text), ZTe_OK);
        EXPECT_STREQ(text, "steel");
    }
    EXPECT_EQ(s->table->TagByIndex(s, kMatr, 3, &text), ZTe_OUTOFBOUNDS);
    ASSERT_EQ(s->table->TagCount(s, ZT_ID4('P', 'A', 'R', 'T'), &count), ZTe_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s->table->TagByIndex(s, kMatr, 0, &text), ZTe_OUTOFBOUNDS);
    ASSERT_EQ(s->table->GLCount(s, &count), ZTe_OK);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(s->table->BinCount(s, &count), ZTe_OK);
    EXPECT_EQ(count, 3);
    void* bin = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->table->BinByIndex(s, 3, &bin), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(bin, nullptr);
    ASSERT_EQ(s->table->BinByIndex(s, 1, &bin), ZTe_OK);
    auto* b = Hold(static_cast<IZtSurfaceBin*>(bin));
    ASSERT_MADE(b);
    ZtSurfaceBox box;
    ASSERT_EQ(b->table->Bound(b, &box), ZTe_OK);
    EXPECT_EQ(box.min[0], 2.0);
    EXPECT_EQ(box.max[0], 3.0);
    EXPECT_EQ(box.center[0], 2.5);
    ASSERT_EQ(s->table->Bound(s, &box), ZTe_OK);
    EXPECT_EQ(box.min[0], 0.0);
    EXPECT_EQ(box.max[0], 5.0);
    EXPECT_EQ(box.extent[0], 5.0);
    EXPECT_EQ(box.center[1], 0.5);
}

TEST_F(ItemTest, ARayCastWritesDistanceNormalAndUVButNotThePosition)
{
    MaterialGroups groups(scene, {"a", "b"});
    CineItem* item = Make();
    ASSERT_MADE(item);
    TriGroup* g = SetupGroup(item);
    ASSERT_MADE(g);
    ASSERT_MADE(Triangle(g, 0, 0, 0, "a"));
    ASSERT_MADE(Triangle(g, 0, 0, 1, "b"));
    IZtSurface* s = Surface(item);
    ASSERT_MADE(s);
    ZtSurfaceRay ray = {{0.25, 0.5, 3.0}, {0.0, 0.0, -1.0}, 1, 1, nullptr, VMAP_TEXTURE};
    ZtSurfaceHit hit;
    memset(&hit, 0, sizeof(hit));
    hit.position[0] = 42.0;
    hit.uv[2] = 9.0;
    ASSERT_EQ(s->table->RayCast(s, &ray, &hit), ZTe_OK);
    EXPECT_DOUBLE_EQ(hit.distance, 2.0);
    EXPECT_DOUBLE_EQ(hit.normal[2], 1.0);
    EXPECT_DOUBLE_EQ(hit.uv[0], 0.25);
    EXPECT_DOUBLE_EQ(hit.uv[1], 0.5);
    EXPECT_EQ(hit.uv[2], 0.0);
    EXPECT_EQ(hit.position[0], 42.0);
    // The bin: the item's bin for the tags of the surface hit (the second).
    ASSERT_MADE(hit.bin);
    EXPECT_EQ(hit.bin, TriSurfMeshBin(TriGroupByIndex(g, 1), item));
    EXPECT_NE(hit.bin, TriSurfMeshBin(TriGroupByIndex(g, 0), item));
    // From below with culling every face looks away: nothing is written.
    ZtSurfaceRay below = {{0.25, 0.5, -3.0}, {0.0, 0.0, 1.0}, 1, 1, nullptr, VMAP_TEXTURE};
    hit.distance = -5.0;
    ASSERT_EQ(s->table->RayCast(s, &below, &hit), ZTe_OK);
    EXPECT_EQ(hit.distance, -5.0);
}

// Surfaces 0 and 2 carry one tag set and share a bin; a bin object locks
// its bin while it lives and answers the bin's tags.
TEST_F(ItemTest, BinObjectsLockTheirBinAndAnswerItsTags)
{
    MaterialGroups groups(scene, {"steel", "brass"});
    CineItem* item = Make();
    ASSERT_MADE(item);
    TriGroup* g = SetupGroup(item);
    ASSERT_MADE(g);
    ASSERT_MADE(Triangle(g, 0, 0, 0, "steel"));
    ASSERT_MADE(Triangle(g, 2, 0, 0, "brass"));
    ASSERT_MADE(Triangle(g, 4, 0, 0, "steel"));
    MeshBin* steel = TriSurfMeshBin(TriGroupByIndex(g, 0), item);
    ASSERT_MADE(steel);
    EXPECT_EQ(TriSurfMeshBin(TriGroupByIndex(g, 2), item), steel);
    EXPECT_NE(TriSurfMeshBin(TriGroupByIndex(g, 1), item), steel);
    IZtSurface* s = Surface(item);
    ASSERT_MADE(s);
    void* bin = nullptr;
    ASSERT_EQ(s->table->BinByIndex(s, 2, &bin), ZTe_OK);
    ASSERT_MADE(bin);
    EXPECT_EQ(MeshBinGetLock(steel), 1);
    auto* tags = static_cast<IZtStringTag*>(XObjectQuery(bin, GUIDLookup(ZT_GUID_STRINGTAG)));
    if (tags) {
        const char* text = nullptr;
        EXPECT_EQ(tags->table->Get(tags, kMatr, &text), ZTe_OK);
        EXPECT_STREQ(text, "steel");
        XObjectRelease(tags);
    }
    EXPECT_NE(tags, nullptr);
    EXPECT_EQ(XObjectQuery(bin, GUIDLookup(ZT_GUID_SURFACE)), nullptr);
    XObjectRelease(bin);
    EXPECT_EQ(MeshBinGetLock(steel), 0);
}

TEST_F(ItemTest, TheFrontBoxTakesTheGroupBoxOrTheTrianglesInFront)
{
    CineItem* item = Make();
    ASSERT_MADE(item);
    TriGroup* g = SetupGroup(item);
    ASSERT_MADE(g);
    IZtSurface* s = Surface(item);
    ASSERT_MADE(s);
    const double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    ZtSurfaceBox box;
    EXPECT_EQ(s->table->FrontBox(s, origin, up, &box), ZTe_NOTFOUND);
    ASSERT_MADE(Triangle(g, 0, 0, 2, "a"));
    ASSERT_MADE(Triangle(g, 5, 5, 4, "b"));
    ASSERT_EQ(s->table->FrontBox(s, origin, up, &box), ZTe_OK);
    EXPECT_EQ(box.min[2], 2.0);
    EXPECT_EQ(box.max[0], 6.0);
    // A plane at z = 3: only the second triangle lies in front; the box
    // grows from what it held, without a reset.
    const double plane[3] = {0, 0, 3};
    memset(&box, 0, sizeof(box));
    ASSERT_EQ(s->table->FrontBox(s, plane, up, &box), ZTe_OK);
    EXPECT_EQ(box.min[0], 0.0);
    EXPECT_EQ(box.min[2], 0.0);
    EXPECT_EQ(box.max[0], 6.0);
    EXPECT_EQ(box.max[2], 4.0);
    // The first surface's bin has nothing in front: its box stays.
    void* bin = nullptr;
    ASSERT_EQ(s->table->BinByIndex(s, 0, &bin), ZTe_OK);
    auto* b = Hold(static_cast<IZtSurfaceBin*>(bin));
    ASSERT_MADE(b);
    box.min[0] = -9.0;
    ASSERT_EQ(b->table->FrontBox(b, plane, up, &box), ZTe_OK);
    EXPECT_EQ(box.min[0], -9.0);
}

TEST_F(ItemTest, PrepareAndEvaluateReachTheGroupThroughAnEvaluation)
{
    CineItem* item = Make();
    ASSERT_MADE(item);
    TriGroup* g = SetupGroup(item);
    ASSERT_MADE(g);
    ASSERT_MADE(Triangle(g, 0, 0, 0, "a"));
    auto* si = Hold(static_cast<IZtSurfaceItem*>(
        XObjectQuery(CineItemAsXObject(item), GUIDLookup(ZT_GUID_SURFACEITEM))));
    ASSERT_MADE(si);
    void* prep = Hold(CineEvalGeneratePrepObjectAction(setup, 0.0));
    ASSERT_MADE(prep);
    int32_t index = -1;
    ASSERT_EQ(si->table->Prepare(si, prep, &index), ZTe_OK);
    ASSERT_GE(index, 0);
    void* surface = nullptr;
    ASSERT_EQ(si->table->Evaluate(si, prep, index, &surface), ZTe_OK);
    auto* s = Hold(static_cast<IZtSurface*>(surface));
    ASSERT_MADE(s);
    int32_t count = 0;
    s->table->GLCount(s, &count);
    EXPECT_EQ(count, 1);
    // Objects that are no reader, evaluation or attributes are refused.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_NE(si->table->GetSurface(si, CineItemAsXObject(item), 0, &none), ZTe_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(si->table->Prepare(si, CineItemAsXObject(item), &index), ZTe_OK);
}

} // namespace
