// mbin_bin_test.cpp -- mesh bins: binning a mesh's polygons by material and
// part, a polygon's bin, the bins of surface items and their tag objects.
#include "mesh_fixture.h"

#include <string>

#include <ztscene.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/itemiface.h>
#include <quillon/mbin.h>
#include <quillon/meshinst.h>
#include <quillon/pvmathot.h>

#include "iloc_fixture.h"

namespace {

class MeshBinTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        ASSERT_EQ(MBinStartup(), 1);
        started = true;
    }
    void TearDown() override
    {
        OneMeshTest::TearDown();
        if (started)
            MBinShutdown();
    }
    MeshPolygon* Tagged(double x, const char* material, const char* part)
    {
        MeshPolygon* p = AddFace(mesh, {Vertex(mesh, x, 0), Vertex(mesh, x + 1, 0), Vertex(mesh, x, 1)});
        if (p && material)
            PTagSet(p, MBIN_TAG_MATERIAL, material);
        if (p && part)
            PTagSet(p, MBIN_TAG_PART, part);
        return p;
    }
    bool started = false;
};

TEST_F(MeshBinTest, PolygonsShareABinWhenMaterialAndPartAreEqual)
{
    MeshSetDefaultTag(mesh, MBIN_TAG_MATERIAL, "steel");
    MeshSetDefaultTag(mesh, MBIN_TAG_PART, nullptr);
    MeshPolygon* p[5];
    ASSERT_MADE(p[0] = Tagged(0, "steel", "bolt"));
    ASSERT_MADE(p[1] = Tagged(2, nullptr, "bolt")); // the default material
    ASSERT_MADE(p[2] = Tagged(4, "steel", nullptr));
    ASSERT_MADE(p[3] = Tagged(6, "brass", "bolt"));
    ASSERT_MADE(p[4] = Tagged(8, "steel", "bolt"));
    EXPECT_EQ(MeshNumBins(mesh), 0); // never binned
    EXPECT_EQ(MeshBinFromPol(nullptr, p[0]), nullptr);

    ASSERT_MADE(MeshOTValidatePCount(mesh, nullptr));
    ASSERT_EQ(MeshNumBins(mesh), 3);
    MeshBin* bolt = MeshBinFromPol(nullptr, p[0]);
    ASSERT_MADE(bolt);
    EXPECT_EQ(MeshBinFromPol(nullptr, p[1]), bolt);
    EXPECT_EQ(MeshBinFromPol(nullptr, p[4]), bolt);
    EXPECT_EQ(MeshOTPolyBin(mesh, p[4]), bolt);
    EXPECT_EQ(MeshBinNumPol(bolt), 3);
    EXPECT_STREQ(MeshBinMaterialPTag(bolt), "steel");
    EXPECT_STREQ(MeshBinPartPTag(bolt), "bolt");
    EXPECT_EQ(MeshBinPartPTag(MeshBinFromPol(nullptr, p[2])), nullptr);
    EXPECT_STREQ(MeshBinMaterialPTag(MeshBinFromPol(nullptr, p[3])), "brass");
    EXPECT_EQ(MeshBinGetMesh(bolt), mesh);
    EXPECT_EQ(MeshBinIsFurry(bolt, 0), 0);
    EXPECT_EQ(MeshBinSmoothing(bolt, 0), nullptr);

    std::vector<MeshBin*> seen;
    MeshBinEnumerate(mesh, [](void* data, MeshBin* bin) { static_cast<std::vector<MeshBin*>*>(data)->push_back(bin); },
                     &seen, 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], bolt);
    EXPECT_EQ(MeshBinList(mesh)->items[0], bolt);
}

TEST_F(MeshBinTest, ABinWithoutPolygonsLeavesTheListAndKeepsItsAddress)
{
    MeshPolygon* a = Tagged(0, "a", nullptr);
    MeshPolygon* b = Tagged(2, "b", nullptr);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ASSERT_MADE(MeshOTValidatePCount(mesh, nullptr));
    ASSERT_EQ(MeshNumBins(mesh), 2);
    MeshBin* first = MeshBinFromPol(nullptr, a);
    PTagSet(b, MBIN_TAG_MATERIAL, "a");
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    MeshOTBinInvalidate(mesh);
    ASSERT_MADE(MeshOTValidatePCount(mesh, nullptr));
    EXPECT_EQ(MeshNumBins(mesh), 1);
    EXPECT_EQ(MeshBinFromPol(nullptr, b), first);
    EXPECT_EQ(MeshBinNumPol(first), 2);
}

class ItemBinTest : public ILocTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ILocTest::SetUp());
        ASSERT_EQ(MBinStartup(), 1);
        started = true;
        ASSERT_EQ(IZtItemStartup(), 1);
        items = true;
        item = Make(ILOC_TYPE_LOCATOR);
        ASSERT_MADE(item);
    }
    void TearDown() override
    {
        if (items)
            IZtItemShutdown();
        if (started)
            MBinShutdown();
        ILocTest::TearDown();
    }
    bool started = false;
    bool items = false;
    CineItem* item = nullptr;
};

TEST_F(ItemBinTest, AnItemHasOneBinPerTagSetAndItsTagObjectAnswersThree)
{
    // The item's own tags serve as a tag set (its object answers IZtStringTag).
    MeshBin* none = MeshBinLookup(item, nullptr);
    ASSERT_MADE(none);
    EXPECT_EQ(MeshBinLookup(item, nullptr), none);
    ASSERT_EQ(CineItemSetTag(item, MBIN_TAG_MATERIAL, "glass"), 1);
    MeshBin* glass = MeshBinLookupObj(item, CineItemAsXObject(item));
    ASSERT_MADE(glass);
    EXPECT_NE(glass, none);
    EXPECT_EQ(MeshBinLookupObj(item, CineItemAsXObject(item)), glass);
    EXPECT_EQ(MeshBinGetItem(glass), item);

    auto* tags = static_cast<IZtStringTag*>(MeshBinAcquireTags(glass));
    ASSERT_MADE(tags);
    // The bin's tags make the same bin again.
    EXPECT_EQ(MeshBinLookup(item, tags), glass);
    int32_t count = 0;
    EXPECT_EQ(tags->table->Count(tags, &count), ZTe_OK);
    EXPECT_EQ(count, 3);
    const char* text = nullptr;
    uint32_t type = 0;
    EXPECT_EQ(tags->table->ByIndex(tags, 0, &type, &text), ZTe_OK);
    EXPECT_EQ(type, MBIN_TAG_MATERIAL);
    EXPECT_STREQ(text, "glass");
    EXPECT_EQ(tags->table->ByIndex(tags, 3, &type, &text), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(tags->table->Get(tags, MBIN_TAG_PART, &text), ZTe_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(tags->table->Get(tags, 0x41424344u, &text), ZTe_NOTFOUND);
    XObjectRelease(tags);

    MeshBinSetLock(glass, 1);
    EXPECT_EQ(MeshBinGetLock(glass), 1);
}

} // namespace
