// mbin_bin_test.cpp -- mesh bins of a mesh item in a scene with a render
// item: keys from the groups a polygon's tags pass (any number of groups,
// any index), whole selection-set elements, mask objects, the end of a
// pass and its events, the signature, the shading action, tag objects,
// display names, and binning without a render item.
#include "imesh_fixture.h"
#include "item_fixture.h"

#include <capture.h>

#include <algorithm>
#include <array>
#include <string>

#include <ztscene.h>

#include <sollum/evalstack.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include <quillon/itemtype.h>
#include <quillon/mbin.h>
#include <quillon/meshtag.h>
#include <quillon/pvmathot.h>
#include <quillon/shade.h>
#include <quillon/action.h>

#include "../src/mbin_internal.h"

namespace {

std::vector<MBinGroupNode> g_tree;

void ReadTree(EvalStack*, std::vector<MBinGroupNode>* out)
{
    *out = g_tree;
}

MBinGroupNode Group(uint32_t index, uint32_t type, const char* tag, CineItem* object = nullptr,
                    CineItem* item = nullptr)
{
    MBinGroupNode node;
    node.groupIndex = index;
    node.tagType = type;
    node.tag = tag ? tag : "";
    node.maskObject = object;
    node.groupItem = item ? item : reinterpret_cast<CineItem*>(static_cast<uintptr_t>(0x1000 + index * 16));
    return node;
}

class MeshBinTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        ASSERT_EQ(MBinStartup(), 1);
        started = true;
        g_tree.clear();
        previous = MBinSetGroupReader(ReadTree);
        ASSERT_MADE(render = Make(CineLookupType("polyRender")));
        ASSERT_MADE(item = Make(IMESH_TYPE_MESH));
        ASSERT_MADE(mesh = Stored(item));
        GlobalPortAttach("mbinPort", &events, EventLog::Hear);
    }
    void TearDown() override
    {
        GlobalPortDetach("mbinPort", &events);
        if (started) {
            MBinSetGroupReader(previous);
            g_tree.clear();
        }
        IMeshTest::TearDown();
        if (started)
            MBinShutdown();
    }

    // A face tagged with the material, part and selection sets (null: none).
    MeshPolygon* Face(const char* material, const char* part = nullptr, const char* pick = nullptr)
    {
        const double x = static_cast<double>(next++);
        MeshPolygon* p = AddFace(mesh, {Vertex(mesh, x, 0), Vertex(mesh, x + 1, 0), Vertex(mesh, x, 1)});
        if (p && material)
            PTagSet(p, MBIN_TAG_MATERIAL, material);
        if (p && part)
            PTagSet(p, MBIN_TAG_PART, part);
        if (p && pick)
            PTagSet(p, MBIN_TAG_PICK, pick);
        return p;
    }
    MeshBin* Bin(MeshPolygon* p) { return static_cast<MeshBin*>(MeshOTPolyBin(mesh, p)); }
    void Bin() { MeshOTValidatePCount(mesh, nullptr); }
    // A new pass after the tree or the tags changed.
    void Rebin()
    {
        MeshOTInvalidateAll(mesh);
        for (MeshBin* b : Bins())
            b->set->groupsValid = 0;
        Bin();
    }
    std::vector<MeshBin*> Bins()
    {
        std::vector<MeshBin*> out;
        if (OrdArray* list = MeshBinList(mesh))
            for (uint32_t i = 0; i < list->count; ++i)
                out.push_back(static_cast<MeshBin*>(list->items[i]));
        return out;
    }

    bool started = false;
    MBinGroupReaderFn previous = nullptr;
    CineItem* render = nullptr;
    CineItem* item = nullptr;
    Mesh* mesh = nullptr;
    EventLog events;
    int next = 0;
};

TEST_F(MeshBinTest, PolygonsShareABinWhenTheyPassTheSameGroups)
{
    struct Case
    {
        const char* name;
        std::vector<MBinGroupNode> tree;
        std::vector<std::array<const char*, 3>> faces; // material, part, selection sets
        std::vector<int> binOf;                       // the bin number of each face, by first use
    };
    const uint32_t M = MBIN_TAG_MATERIAL, P = MBIN_TAG_PART, S = MBIN_TAG_PICK;
    const Case cases[] = {
        {"no groups: one bin with the empty key", {}, {{"steel", "a", nullptr}, {"brass", nullptr, "red"}}, {0, 0}},
        {"a part group selects two materials alike",
         {Group(0, P, "bolt")},
         {{"steel", "bolt", nullptr}, {"brass", "bolt", nullptr}, {"steel", "nut", nullptr}},
         {0, 0, 1}},
        {"selection sets match whole elements",
         {Group(0, S, "red")},
         {{nullptr, nullptr, "blue;red"}, {nullptr, nullptr, "reddish"}, {nullptr, nullptr, "red"},
          {nullptr, nullptr, "red;"}},
         {0, 1, 0, 0}},
        {"inner groups are tested only under a passing group",
         {[] {
             MBinGroupNode g = Group(0, M, "steel");
             g.children.push_back(Group(1, P, "bolt"));
             return g;
         }(),
          Group(2, P, "bolt")},
         {{"steel", "bolt", nullptr}, {"brass", "bolt", nullptr}, {"steel", "nut", nullptr}},
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_tree = c.tree;
        std::vector<MeshPolygon*> faces;
        for (const auto& f : c.faces)
            ASSERT_MADE(faces.emplace_back(Face(f[0], f[1], f[2])));
        Rebin();
        std::vector<MeshBin*> numbered;
        for (size_t i = 0; i < faces.size(); ++i) {
            MeshBin* bin = Bin(faces[i]);
            ASSERT_NE(bin, nullptr);
            auto at = std::find(numbered.begin(), numbered.end(), bin);
            if (at == numbered.end())
                numbered.push_back(bin);
            EXPECT_EQ(std::find(numbered.begin(), numbered.end(), bin) - numbered.begin(), c.binOf[i]) << i;
            EXPECT_EQ(MeshBinFromPol(item, faces[i]), bin) << i;
            EXPECT_EQ(MeshBinTestPol(bin, faces[i], nullptr), 1) << i;
        }
        EXPECT_EQ(Bins().size(), numbered.size());
        for (MeshPolygon* p : faces)
            MeshFreePolygon(mesh, p);
    }
}

TEST_F(MeshBinTest, ABinKeepsOnlyTheTagsItsGroupsTest)
{
    g_tree = {Group(0, MBIN_TAG_PART, "bolt"), Group(1, MBIN_TAG_PICK, "red")};
    MeshPolygon* a;
    MeshPolygon* b;
    ASSERT_MADE(a = Face("steel", "bolt", "red;blue"));
    ASSERT_MADE(b = Face("brass", "bolt", "green;red"));
    Bin();
    MeshBin* bin = Bin(a);
    ASSERT_EQ(Bin(b), bin);
    EXPECT_EQ(MeshBinMaterialPTag(bin), nullptr);
    EXPECT_STREQ(MeshBinPartPTag(bin), "bolt");
    EXPECT_NE(MeshBinPickPTag(bin), nullptr);
    EXPECT_EQ(MeshBinNumPol(bin), 2);

    void* tags = MeshBinAcquireTags(bin);
    ASSERT_MADE(tags);
    auto* ifc = static_cast<IZtStringTag*>(tags);
    int32_t count = 0;
    EXPECT_EQ(ifc->table->Count(ifc, &count), ZTe_OK);
    EXPECT_EQ(count, 3);
    uint32_t type = 0;
    const char* text = nullptr;
    EXPECT_EQ(ifc->table->ByIndex(ifc, 1, &type, &text), ZTe_OK);
    EXPECT_EQ(type, MBIN_TAG_PART);
    EXPECT_STREQ(text, "bolt");
    EXPECT_EQ(ifc->table->ByIndex(ifc, 3, &type, &text), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(ifc->table->Get(ifc, 0x41424344u, &text), ZTe_NOTFOUND);
    XObjectRelease(tags);
}

// A polygon belongs to the bin only when its selection set passes the
// bin's groups as a whole element: "reddish" is not in the "red" bin, so the
// bin found for it is its own.
TEST_F(MeshBinTest, APolygonsBinIsDecidedByItsKeyNotBySubstrings)
{
    g_tree = {Group(0, MBIN_TAG_PICK, "red")};
    MeshPolygon* red;
    MeshPolygon* reddish;
    ASSERT_MADE(red = Face(nullptr, nullptr, "red"));
    ASSERT_MADE(reddish = Face(nullptr, nullptr, "reddish"));
    Bin();
    MeshBin* redBin = Bin(red);
    ASSERT_NE(redBin, Bin(reddish));
    EXPECT_EQ(MeshBinTestPol(redBin, reddish, nullptr), 0);
    EXPECT_EQ(MeshBinFromPol(nullptr, reddish), Bin(reddish));
}

// Keys hold group indexes, not bytes: more than 1023 passing groups and
// indexes from 16384 and 32640 on keep different group sets apart.
TEST_F(MeshBinTest, KeysKeepAnyNumberOfGroupsAndAnyIndexApart)
{
    for (uint32_t i = 0; i < 1100; ++i)
        g_tree.push_back(Group(i, 0, nullptr));
    g_tree.push_back(Group(16384, MBIN_TAG_MATERIAL, "a"));
    g_tree.push_back(Group(32640, MBIN_TAG_MATERIAL, "b"));
    g_tree.push_back(Group(32768, MBIN_TAG_MATERIAL, "c"));
    MeshPolygon* p[4];
    ASSERT_MADE(p[0] = Face("a"));
    ASSERT_MADE(p[1] = Face("b"));
    ASSERT_MADE(p[2] = Face("c"));
    ASSERT_MADE(p[3] = Face("d"));
    Bin();
    std::vector<MeshBin*> bins;
    for (MeshPolygon* polygon : p)
        bins.push_back(Bin(polygon));
    std::sort(bins.begin(), bins.end());
    EXPECT_EQ(std::unique(bins.begin(), bins.end()) - bins.begin(), 4);
    EXPECT_EQ(Bins().size(), 4u);
    EXPECT_STREQ(MeshBinMaterialPTag(Bin(p[1])), "b");
    EXPECT_EQ(MeshBinMaterialPTag(Bin(p[3])), nullptr);
}

TEST_F(MeshBinTest, AGroupRestrictedToAnInstanceAppliesToItsSourcesBins)
{
    CineItem* instance = Instance(item);
    CineItem* other = Make(IMESH_TYPE_MESH);
    ASSERT_TRUE(instance && other);
    g_tree = {Group(0, 0, nullptr, instance), Group(1, 0, nullptr, other)};
    MeshPolygon* p;
    ASSERT_MADE(p = Face("steel"));
    Bin();
    MeshBin* bin = Bin(p);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(MeshBinNumObject(bin), 1) << "only the instance's group passed";
    EXPECT_EQ(MeshBinTestObject(bin, item), 1) << "the set's own item";
    EXPECT_EQ(MeshBinHasMaskObject(bin, instance), 1);
    EXPECT_EQ(MeshBinHasMaskObject(bin, other), 0);
}

TEST_F(MeshBinTest, APassDestroysEmptyBinsAndReportsTheOthers)
{
    g_tree = {Group(0, MBIN_TAG_MATERIAL, "a")};
    MeshPolygon* a;
    MeshPolygon* b1;
    MeshPolygon* b2;
    ASSERT_MADE(a = Face("a"));
    ASSERT_MADE(b1 = Face("b"));
    ASSERT_MADE(b2 = Face("b"));
    Bin();
    MeshBin* aBin = Bin(a);
    MeshBin* bBin = Bin(b1);
    ASSERT_TRUE(aBin && bBin && aBin != bBin);
    EXPECT_EQ(events.Count(MBIN_EVENT_CREATE), 2u);
    // The signature is the wrapping sum of the polygons' identifiers.
    const uint32_t sum = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b1)) +
                         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b2));
    EXPECT_EQ(MeshBinSignature(bBin), sum);
    EXPECT_EQ(MeshBinAVBIsValid(bBin), 0) << "nothing saved yet";

    // The same polygons again: the vertex buffer stays valid.
    MeshOTInvalidateAll(mesh);
    Bin();
    EXPECT_EQ(MeshBinAVBIsValid(bBin), 1);

    events.Clear();
    PTagSet(a, MBIN_TAG_MATERIAL, "b");
    MeshOTInvalidateAll(mesh);
    Bin();
    EXPECT_EQ(events.DataOf(MBIN_EVENT_DESTROY), (std::vector<void*>{aBin}));
    EXPECT_EQ(events.DataOf(MBIN_EVENT_CHANGED), (std::vector<void*>{bBin}));
    EXPECT_EQ(Bins(), (std::vector<MeshBin*>{bBin}));
    EXPECT_EQ(Bin(a), bBin);
}

TEST_F(MeshBinTest, TheShadingActionOfTheSameSceneReBinsNothing)
{
    MeshPolygon* p;
    ASSERT_MADE(p = Face("a"));
    Bin();
    MeshBin* bin = Bin(p);
    ASSERT_NE(MeshBinSignature(bin), 0u);
    CineAction* edit = CineActionGetDefault(scene, 9);
    ASSERT_NE(edit, nullptr);
    ShadeSetAction(scene, setup, 0.0);
    ShadeSetAction(scene, setup, 2.0);
    ShadeSetAction(scene, edit, 0.0);
    EXPECT_NE(MeshBinSignature(bin), 0u) << "no re-binning cleared it";
    ShadeClearAction(edit);
}

TEST_F(MeshBinTest, WithoutARenderItemEveryPolygonLandsInTheEmptyKeyBin)
{
    Step([&] { CineItemDestroy(render); });
    g_tree = {Group(0, MBIN_TAG_MATERIAL, "a")};
    MeshPolygon* a;
    MeshPolygon* b;
    ASSERT_MADE(a = Face("a"));
    ASSERT_MADE(b = Face("b"));
    DebugCapture capture;
    const int level = DBlevel();
    DBenable(1);
    Bin();
    DBenable(level);
    EXPECT_NE(capture.str().find("#[fail] <quillon/mbin>:1655 MeshBin_EvalValidate: Can't find rootItem, this is bad for regular mesh items but it is valid for "
                                 "preview mesh bins"),
              std::string::npos)
        << capture.str();
    ASSERT_NE(Bin(a), nullptr);
    EXPECT_EQ(Bin(a), Bin(b));
    EXPECT_EQ(MeshNumBins(mesh), 0) << "sets without a render item are not listed";
}

TEST_F(MeshBinTest, ABinIsNamedAfterItsGroups)
{
    CineItem* red = Make(ILOC_TYPE_LOCATOR);
    CineItem* metal = Make(ILOC_TYPE_LOCATOR);
    ASSERT_TRUE(red && metal);
    Step([&] {
        CineItemSetName(red, "Red");
        CineItemSetName(metal, "Metal");
    });
    CineItem* first = red < metal ? red : metal; // group items are kept by handle
    CineItem* second = red < metal ? metal : red;
    g_tree = {Group(0, 0, nullptr, nullptr, red), Group(1, 0, nullptr, nullptr, metal)};
    MeshPolygon* p;
    ASSERT_MADE(p = Face(nullptr));
    Bin();
    const std::string expected =
        std::string("Surf(") + CineItemUniqueName(first) + "\\" + CineItemUniqueName(second) + ")";
    EXPECT_EQ(MeshBinSynthName(Bin(p)), expected);
    g_tree.clear();
    Rebin();
    EXPECT_STREQ(MeshBinSynthName(Bin(p)), "Surf()");

    int valid = -1;
    EXPECT_EQ(MeshBinTCData(Bin(p), &valid), nullptr);
    EXPECT_EQ(valid, 0);
    MeshBinSetTCData(Bin(p), &valid);
    EXPECT_EQ(MeshBinTCData(Bin(p), &valid), &valid);
    EXPECT_EQ(valid, 1);
}

} // namespace

namespace {

// The whole road: groups of the shader tree under the render item fill
// its "binStack", and binning reads their tags from there.
class ShaderTreeBinTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        ASSERT_EQ(ShadeStartup(), 1);
        shadeStarted = true;
        ASSERT_MADE(render = Make(CineLookupType("polyRender")));
        ASSERT_MADE(item = Make(IMESH_TYPE_MESH));
        ASSERT_MADE(mesh = Stored(item));
    }
    void TearDown() override
    {
        UndoSysClear();
        CinemaCleanup();
        if (shadeStarted)
            ShadeShutdown();
        IMeshTest::TearDown();
    }
    CineItem* Group(const char* type, const char* tag)
    {
        CineItem* g = Make(CineLookupType("mask"));
        if (!g)
            return nullptr;
        Step([&] {
            CineItemSetParent(g, render, -1);
            CineActionSetString(setup, g, CineItemLookupChannel(g, "ptyp"), type);
            CineActionSetString(setup, g, CineItemLookupChannel(g, "ptag"), tag);
        });
        return g;
    }
    MeshPolygon* Face(uint32_t type, const char* tag)
    {
        const double x = static_cast<double>(next++);
        MeshPolygon* p = AddFace(mesh, {Vertex(mesh, x, 0), Vertex(mesh, x + 1, 0), Vertex(mesh, x, 1)});
        if (p)
            PTagSet(p, type, tag);
        return p;
    }
    MeshBin* Bin(MeshPolygon* p) { return static_cast<MeshBin*>(MeshOTPolyBin(mesh, p)); }

    bool shadeStarted = false;
    CineItem* render = nullptr;
    CineItem* item = nullptr;
    Mesh* mesh = nullptr;
    int next = 0;
};

TEST_F(ShaderTreeBinTest, GroupsOfTheRenderItemKeyTheBins)
{
    CineItem* red = Group("Selection Set", "red");
    CineItem* steel = Group("Material", "steel");
    ASSERT_TRUE(red && steel);
    MeshPolygon* p[4];
    ASSERT_MADE(p[0] = Face(MBIN_TAG_PICK, "blue;red"));
    ASSERT_MADE(p[1] = Face(MBIN_TAG_PICK, "reddish"));
    ASSERT_MADE(p[2] = Face(MBIN_TAG_MATERIAL, "steel"));
    ASSERT_MADE(p[3] = Face(MBIN_TAG_MATERIAL, "brass"));
    MeshOTValidatePCount(mesh, nullptr);
    ASSERT_NE(Bin(p[0]), nullptr);
    EXPECT_NE(Bin(p[0]), Bin(p[1]));
    EXPECT_EQ(Bin(p[1]), Bin(p[3])) << "neither passes a group";
    EXPECT_STREQ(MeshBinPickPTag(Bin(p[0])), "blue;red");
    EXPECT_STREQ(MeshBinMaterialPTag(Bin(p[2])), "steel");
    EXPECT_EQ(MeshBinHasMaskItem(Bin(p[0]), red), 1);
    EXPECT_EQ(MeshBinHasMaskItem(Bin(p[2]), steel), 1);
    EXPECT_EQ(MeshNumBins(mesh), 3);

    // The group scan over the bin's key, through the groups' own masks.
    CineEval* eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    auto* stack = static_cast<EvalStack*>(CineEvalChannelVal(eval, render, CineItemLookupChannel(render, "binStack")));
    ASSERT_NE(stack, nullptr);
    void* redMask = EvalStackPath(EvalStackSource(stack), ShadeStackPathNumber(SHADE_PATH_MASK));
    void* steelMask = EvalStackPath(stack, ShadeStackPathNumber(SHADE_PATH_MASK));
    ASSERT_TRUE(redMask && steelMask);
    MeshBin* bin = Bin(p[0]);
    MeshBinScanInit(bin);
    MeshBinScanSetNode(bin, red);
    EXPECT_EQ(MeshBinTestMask(bin, redMask, nullptr, 1), 1);
    MeshBinScanSetNode(bin, steel);
    EXPECT_EQ(MeshBinTestMask(bin, steelMask, nullptr, 1), 0);
    CineEvalDestroy(eval);
}

} // namespace
