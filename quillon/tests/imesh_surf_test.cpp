// imesh_surf_test.cpp -- the surface interfaces of mesh items and mesh
// instances: surfaces from channel values and evaluated attributes (with
// and without the morph primary), empty surfaces, bins past the end, ray
// casts, polygon tags, and instances without a usable source.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <ztcom.h>
#include <ztscene.h>
#include <ztsurface.h>

#include <sollum/guid.h>
#include <sollum/hygraph.h>
#include <sollum/xcom.h>

#include <quillon/itemtype.h>
#include <quillon/meshinst.h>
#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>

#include "fault_points.h"
#include "imesh_fixture.h"
#include "mbin_fixture.h"

namespace {

template <class Table>
const Table* TableOf(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

// Evaluated attributes of the test's own: every index holds one value object.
struct FakeAttributes
{
    const IZtAttributesTable* table;
    void* value;
};

ZTresult AttrQuery(void* self, const ZtGUID*, void** out)
{
    *out = self;
    return ZTe_OK;
}

int32_t AttrRef(void*)
{
    return 1;
}

ZTresult AttrValue(void* self, uint32_t, void** out, int32_t)
{
    void* value = static_cast<FakeAttributes*>(self)->value;
    *out = value ? XObjectAddRef(value) : nullptr;
    return ZTe_OK;
}

IZtAttributesTable MakeAttributesTable()
{
    IZtAttributesTable t = {};
    t.Query = AttrQuery;
    t.AddRef = AttrRef;
    t.Release = AttrRef;
    t.Value = AttrValue;
    return t;
}

const IZtAttributesTable kAttributes = MakeAttributesTable();

class SurfaceTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        item = MeshItem(3); // (0, 0), (1, 1), (2, 4)
        ASSERT_NE(item, nullptr);
        surfaceItem = Keep(CineItemInterface(item, GUIDLookup(ZT_GUID_SURFACEITEM)));
        ASSERT_NE(surfaceItem, nullptr);
    }
    void TearDown() override
    {
        for (void* object : held)
            XObjectRelease(object);
        MeshMorphSetPrimary(0, nullptr);
        IMeshTest::TearDown();
    }

    // The item's surface from the "setup" values.
    void* FromValues(void* itemSurface, int32_t morph)
    {
        void* read = CineActionToExport(setup, 0.0);
        void* surface = nullptr;
        const ZTresult code =
            TableOf<IZtSurfaceItemTable>(itemSurface)->GetSurface(itemSurface, read, morph, &surface);
        XObjectRelease(read);
        EXPECT_EQ(code, ZTe_OK);
        return Keep(surface);
    }

    // The item's surface from an attribute holding the value object.
    void* FromAttribute(void* value)
    {
        FakeAttributes attributes{&kAttributes, value};
        void* surface = nullptr;
        EXPECT_EQ(TableOf<IZtSurfaceItemTable>(surfaceItem)->Evaluate(surfaceItem, &attributes, 0, &surface),
                  ZTe_OK);
        return Keep(surface);
    }

    void* Keep(void* object)
    {
        if (object)
            held.push_back(object);
        return object;
    }

    static double Top(void* surface)
    {
        ZtSurfaceBox box = {};
        EXPECT_EQ(TableOf<IZtSurfaceTable>(surface)->Bound(surface, &box), ZTe_OK);
        return box.max[1];
    }

    CineItem* item = nullptr;
    void* surfaceItem = nullptr;
    std::vector<void*> held;
};

TEST_F(SurfaceTest, TheMorphPrimaryAppliesWhereItIsAskedFor)
{
    Mesh* stored = IMeshGetMesh(item, setup);
    VMap* pose = VMapFindPublic(stored, VMAP_MORPH, "pose", 1);
    ASSERT_NE(pose, nullptr);
    const float up[3] = {0, 10, 0};
    VMapSet(pose, MeshVrtByIndex(stored, 2), up);
    MeshMorphSetPrimary(VMAP_MORPH, "pose");

    void* plain = FromValues(surfaceItem, 0);
    void* morphed = FromValues(surfaceItem, 1);
    ASSERT_TRUE(plain && morphed);
    EXPECT_DOUBLE_EQ(Top(plain), 4.0);
    EXPECT_DOUBLE_EQ(Top(morphed), 14.0);

    // Evaluate: a mesh value always morphs; a mesh stack's mesh never does.
    void* meshValue = Keep(MeshToExport(stored, 0));
    void* fromMesh = FromAttribute(meshValue);
    ASSERT_NE(fromMesh, nullptr);
    EXPECT_DOUBLE_EQ(Top(fromMesh), 14.0);
    CineEval* eval = CineEvalCreate(scene);
    ASSERT_NE(eval, nullptr);
    CineEvalSetAction(eval, setup);
    CinemaEvaluate(eval);
    auto* stack = static_cast<EvalStack*>(CineEvalChannelVal(eval, item, IMESH_CHAN_MESH));
    void* stackValue = stack ? Keep(EvalStackToExport(stack)) : nullptr;
    ASSERT_NE(stackValue, nullptr);
    void* fromStack = FromAttribute(stackValue);
    ASSERT_NE(fromStack, nullptr);
    EXPECT_DOUBLE_EQ(Top(fromStack), 4.0);
    CineEvalDestroy(eval);
}

// Each allocation of a first read of the item's mesh channel (its stack
// filled from the stored mesh) and of a surface evaluated from a value fails
// in turn: frames and armed actions balance, the operation works again
// afterwards, and nothing leaks (neither the stack nor a reference to the
// value).
TEST_F(SurfaceTest, EveryFailedAllocationOfAReadOrASurfaceLeavesNothing)
{
    void* meshValue = Keep(MeshToExport(IMeshGetMesh(item, setup), 0));
    ASSERT_NE(meshValue, nullptr);
    auto references = [&] { return XObjectRelease(XObjectAddRef(meshValue)); };
    const int kept = references();
    const std::pair<const char*, std::function<bool()>> operations[] = {
        {"mesh channel",
         [&] {
             CineEval* eval = CineEvalCreate(scene);
             if (!eval)
                 return false;
             CineEvalSetAction(eval, setup);
             CinemaEvaluate(eval);
             const int read = CkptFrame(
                 [&] { return CineEvalChannelVal(eval, item, IMESH_CHAN_MESH) ? 1 : 0; }, [] { return 0; });
             CineEvalDestroy(eval);
             return read == 1;
         }},
        {"surface",
         [&] {
             FakeAttributes attributes{&kAttributes, meshValue};
             void* surface = nullptr;
             const auto* t = TableOf<IZtSurfaceItemTable>(surfaceItem);
             if (t->Evaluate(surfaceItem, &attributes, 0, &surface) != ZTe_OK)
                 return false;
             XObjectRelease(surface);
             return true;
         }},
    };
    for (const auto& [name, operation] : operations) {
        long points = 0;
        for (long n = 1;; ++n) {
            const int level = CkptLevel();
            const int armed = CkptArmed();
            bool fired = false;
            bool done = false;
            {
                FaultPoints faults(FaultKind::Alloc, n);
                done = operation();
                fired = faults.fired();
            }
            CkptLatchCode();
            EXPECT_EQ(CkptLevel(), level) << name << " " << n;
            EXPECT_EQ(CkptArmed(), armed) << name << " " << n;
            EXPECT_EQ(references(), kept) << name << " " << n;
            if (!fired) {
                EXPECT_TRUE(done) << name;
                points = n - 1;
                break;
            }
            EXPECT_TRUE(operation()) << name << " " << n;
        }
        EXPECT_GT(points, 0) << name;
    }
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(SurfaceTest, EmptySurfacesCountNothingAndWriteNoBox)
{
    void* empty = FromAttribute(nullptr);
    ASSERT_NE(empty, nullptr);
    const auto* t = TableOf<IZtSurfaceTable>(empty);
    int32_t count = -1;
    EXPECT_EQ(t->BinCount(empty, &count), ZTe_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t->TagCount(empty, ZT_ID4('M', 'A', 'T', 'R'), &count), ZTe_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t->GLCount(empty, &count), ZTe_OK);
    EXPECT_EQ(count, 0);
    ZtSurfaceBox box;
    memset(&box, 0x5a, sizeof box);
    const ZtSurfaceBox before = box;
    EXPECT_EQ(t->Bound(empty, &box), ZTe_OK);
    EXPECT_EQ(memcmp(&box, &before, sizeof box), 0);
}

TEST_F(SurfaceTest, BinsTagsAndRaysOfAMeshSurface)
{
    MaterialGroups groups(scene, {MeshDefaultMaterialName()}); // the bin keeps the tag its group tests
    void* surface = FromValues(surfaceItem, 0);
    ASSERT_NE(surface, nullptr);
    const auto* t = TableOf<IZtSurfaceTable>(surface);
    int32_t bins = -1;
    ASSERT_EQ(t->BinCount(surface, &bins), ZTe_OK);
    ASSERT_EQ(bins, 1); // one material and part
    void* bin = surface;
    EXPECT_EQ(t->BinByIndex(surface, static_cast<uint32_t>(bins), &bin), ZT_RESULT(0x80000015));
    EXPECT_EQ(bin, nullptr);
    ASSERT_EQ(t->BinByIndex(surface, 0, &bin), ZTe_OK);
    ASSERT_NE(bin, nullptr);
    ZtSurfaceBox box = {};
    EXPECT_EQ(TableOf<IZtSurfaceBinTable>(bin)->Bound(bin, &box), ZTe_OK);
    EXPECT_DOUBLE_EQ(box.max[1], 4.0);
    void* binTags = XObjectQuery(bin, GUIDLookup("CECE293E-346B-5CA8-999C-270267394E57"));
    ASSERT_NE(binTags, nullptr); // the bin's tags, through the fallback
    const char* binMaterial = nullptr;
    EXPECT_EQ(TableOf<IZtStringTagTable>(binTags)->Get(binTags, ZT_ID4('M', 'A', 'T', 'R'), &binMaterial),
              ZTe_OK);
    EXPECT_STREQ(binMaterial, MeshDefaultMaterialName());
    XObjectRelease(binTags);
    XObjectRelease(bin);

    const uint32_t material = ZT_ID4('M', 'A', 'T', 'R');
    int32_t tags = 0;
    ASSERT_EQ(t->TagCount(surface, material, &tags), ZTe_OK);
    ASSERT_EQ(tags, 1);
    const char* text = nullptr;
    EXPECT_EQ(t->TagByIndex(surface, material, 0, &text), ZTe_OK);
    EXPECT_STREQ(text, MeshDefaultMaterialName());
    EXPECT_EQ(t->TagByIndex(surface, material, 1, &text), ZT_RESULT(0x80000015));
    EXPECT_EQ(text, nullptr);

    // A miss leaves the record as the caller set it; a hit fills it.
    ZtSurfaceRay ray = {{0.5, 5.0, 1.0}, {0, 0, -1}, 0, 0, nullptr, VMAP_TEXTURE}; // onto the front
    ZtSurfaceHit hit;
    memset(&hit, 0x33, sizeof hit);
    const ZtSurfaceHit before = hit;
    ASSERT_EQ(t->RayCast(surface, &ray, &hit), ZTe_OK);
    EXPECT_EQ(memcmp(hit.normal, before.normal, sizeof hit.normal), 0);
    EXPECT_EQ(memcmp(hit.uv, before.uv, sizeof hit.uv), 0);
    EXPECT_EQ(memcmp(&hit.distance, &before.distance, sizeof hit.distance), 0);
    EXPECT_EQ(hit.bin, before.bin);
    ray.origin[0] = 1.0; // inside the face (0, 0), (1, 1), (2, 4)
    ray.origin[1] = 1.5;
    hit.distance = 1e30;
    ASSERT_EQ(t->RayCast(surface, &ray, &hit), ZTe_OK);
    EXPECT_NEAR(hit.distance, 1.0, 1e-9);
    EXPECT_NEAR(hit.position[2], 0.0, 1e-9);
}

// An instance asks its source: none gives ZTe_NOTFOUND, a source without
// the interface ZTe_NOINTERFACE, a mesh its surface.
TEST_F(SurfaceTest, InstancesAnswerThroughTheirSource)
{
    CineItem* lonely = Make(IMESH_TYPE_INSTANCE);
    CineItem* onCamera = Make(IMESH_TYPE_INSTANCE);
    CineItem* camera = Make(ILOC_TYPE_CAMERA);
    CineItem* good = Instance(item);
    ASSERT_TRUE(lonely && onCamera && camera && good);
    HyGraph* graph = CinemaGraphHyGraph(CinemaGraphLookup(scene, IMESH_GRAPH_INSTANCE));
    ASSERT_NE(graph, nullptr);
    Step([&] { ASSERT_EQ(HyGraphAddLink(graph, camera, onCamera), ZTe_OK); });
    struct Case
    {
        CineItem* instance;
        ZTresult code;
    };
    for (const Case& c : {Case{lonely, ZT_RESULT(0x80000017)}, Case{onCamera, ZT_RESULT(0x80000004)}}) {
        void* ifc = Keep(CineItemInterface(c.instance, GUIDLookup(ZT_GUID_SURFACEITEM)));
        ASSERT_NE(ifc, nullptr);
        const auto* t = TableOf<IZtSurfaceItemTable>(ifc);
        void* read = CineActionToExport(setup, 0.0);
        void* surface = nullptr;
        int32_t index = 0;
        EXPECT_EQ(t->GetSurface(ifc, read, 0, &surface), c.code);
        EXPECT_EQ(t->Prepare(ifc, nullptr, &index), c.code);
        EXPECT_EQ(t->Evaluate(ifc, nullptr, 0, &surface), c.code);
        EXPECT_EQ(surface, nullptr);
        XObjectRelease(read);
    }
    void* ifc = Keep(CineItemInterface(good, GUIDLookup(ZT_GUID_SURFACEITEM)));
    ASSERT_NE(ifc, nullptr);
    void* surface = FromValues(ifc, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_DOUBLE_EQ(Top(surface), 4.0);
}

} // namespace
