// shade_group_test.cpp -- groups of the shader tree: the tag type of a
// group, the samples a group shades (surface kind, fur layers), its group
// mask and blend of its children, the stack of its children's filters, a
// destroyed mesh bin, and which layers count as opaque.
#include <gtest/gtest.h>

#include <sollum/port.h>

#include <quillon/action.h>
#include <quillon/tblx.h>

#include "capture.h"
#include "shade_fixture.h"

namespace {

constexpr uint32_t kMaterial = 0x4D415452, kPart = 0x50415254, kPick = 0x5049434B;

TEST(ShadeGroup, TagTypeFollowsTheTypeName)
{
    const struct
    {
        const char* ptyp;
        uint32_t code;
    } cases[] = {{nullptr, kMaterial}, {"", kMaterial},    {"Material", kMaterial}, {"Part", kPart},
                 {"Selection Set", kPick}, {"x", 0}, {"material", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PTagTypeCode(c.ptyp), c.code) << (c.ptyp ? c.ptyp : "(null)");
}

// A node of a test's nested shader: writes diffAmount, or the group mask.
struct Node
{
    enum Kind { kValue, kGroupMask } kind;
    float value;
    int runs = 0;
};

void NodeEvaluate(void* data, GenVector* vector, void*)
{
    auto* node = static_cast<Node*>(data);
    ++node->runs;
    if (node->kind == Node::kValue)
        SVParmsPacket(vector)->diffAmount = node->value;
    else
        SVMaskPacket(vector)->groupMask = node->value;
}

const LayerNodeMethods kNodeMethods = {nullptr, NodeEvaluate, nullptr, nullptr, nullptr, nullptr};

class GroupTest : public ShadeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShadeTest::SetUp());
        ASSERT_EQ(TableauStartup(), 1);
        tableau = true;
        mask = CineLookupType("mask");
        ASSERT_GT(mask, 0);
        sampleType = VTypeAllocate("sample");
        for (const char* name : {"sample.mask", "shaderType", "groupLayer", "sample.parms", "sample.groupMask"})
            ASSERT_EQ(VTypeAddPacket(sampleType, name, VTYPE_SET | VTYPE_GET), 1) << name;
        requested = VTypeAllocate("sample");
        VTypeAddPacket(requested, "sample.parms", VTYPE_SET);
        VTypeAddPacket(requested, "sample.mask", VTYPE_SET);
        vector = GVCreate("sample", sampleType, 0);
        ASSERT_NE(vector, nullptr);
    }
    void TearDown() override
    {
        for (void* f : filters)
            XObjectRelease(f);
        if (vector)
            GVDestroy(vector);
        for (void* t : {sampleType, requested})
            if (t)
                XObjectRelease(t);
        if (tableau)
            TableauShutdown();
        ShadeTest::TearDown();
    }

    // The attributes of the filter form: enable, opacity, blend, invert,
    // effect, (filter), ptag, ptyp, submask, surfType, addLayer.
    static TableAttrs Settings(double opacity = 1.0, int blend = 0, int surfType = 0, int submask = 0)
    {
        TableAttrs a;
        a.Set(0, 1).Set(1, opacity).Set(2, blend).Set(3, 0).Text(4, "diffAmount");
        a.Set(8, submask).Set(9, surfType).Set(10, 1);
        return a;
    }

    // A group item's filter from the attributes, released at the end.
    void* Group(const TableAttrs& a, CineItem* item = nullptr, int32_t form = 5, int32_t* used = nullptr)
    {
        if (!item)
            item = CineItemCreate(scene, mask);
        int32_t counter = 0;
        void* f = GroupFilterMake(a, &counter, item, form);
        if (f)
            filters.push_back(f);
        if (used)
            *used = counter;
        return f;
    }

    // Gives the group a nested shader of the nodes for the bin and surface
    // kind, as the layered-shader build does, and answers the pass for the
    // test's requested type.
    int32_t Prepare(void* group, std::vector<Node>& nodes, int32_t kind = 1)
    {
        GroupBinEntry* entry = GroupFilterEntry(group, bin, item, kind);
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return -1;
        void* shader = LShaderAllocate("sample", nullptr, nullptr, nullptr);
        EXPECT_NE(shader, nullptr);
        for (Node& n : nodes) {
            LShaderAddLayer(shader, 0, &kNodeMethods, nullptr, 0, &n);
            LShaderAddPacket(shader, n.kind == Node::kValue ? "sample.parms" : "sample.groupMask", VTYPE_SET);
            if (n.kind == Node::kGroupMask)
                LShaderAddPacket(shader, "sample.mask", VTYPE_SET);
        }
        entry->shader = shader;
        ShadeSetGroupContext(bin, item);
        return Eval(group)->PassIndex(group, requested, nullptr, bin, kind);
    }

    static const IZtTextureEvalTable* Eval(void* f) { return *static_cast<IZtTextureEvalTable* const*>(f); }

    // Evaluates the group on a fresh sample of the surface kind and fur layer.
    float Shade(void* group, int32_t pass, float base = 0.0f, int32_t kind = 1, int32_t furLayer = 0)
    {
        GVReset(vector);
        SVParmsPacket(vector)->diffAmount = base;
        *SVShaderType(vector) = {kind, furLayer};
        *SVGroupLayer(vector) = {};
        Eval(group)->Evaluate(group, vector, pass);
        return SVParmsPacket(vector)->diffAmount;
    }

    static int Scratches(void* group, MeshBin* b, CineItem* i, int32_t kind = 1)
    {
        return ShadeScratchCount(static_cast<ShadeScratch*>(GroupFilterEntry(group, b, i, kind)->scratch));
    }

    bool tableau = false;
    int32_t mask = 0;
    void* sampleType = nullptr;
    void* requested = nullptr;
    GenVector* vector = nullptr;
    std::vector<void*> filters;
    int binToken = 0;
    MeshBin* bin = reinterpret_cast<MeshBin*>(&binToken);
    CineItem* item = nullptr;
};

TEST_F(GroupTest, SurfaceKindChoosesTheSamplesAGroupShades)
{
    const struct
    {
        int surfType, kind;
        bool shaded;
    } cases[] = {{0, 1, true}, {0, 2, true}, {1, 1, true}, {1, 2, false}, {2, 1, false}};
    for (const auto& c : cases) {
        std::vector<Node> nodes = {{Node::kValue, 0.7f}};
        void* g = Group(Settings(1.0, 0, c.surfType));
        ASSERT_NE(g, nullptr);
        const int32_t pass = Prepare(g, nodes, c.kind);
        ASSERT_EQ(pass, 0);
        EXPECT_FLOAT_EQ(Shade(g, pass, 0.2f, c.kind), c.shaded ? 0.7f : 0.2f)
            << "surfType " << c.surfType << " kind " << c.kind;
    }
}

TEST_F(GroupTest, OpacityBlendsTheChildrenAndOnlyThenCopiesPackets)
{
    std::vector<Node> plain = {{Node::kValue, 1.0f}}, half = {{Node::kValue, 1.0f}};
    void* g = Group(Settings(1.0));
    void* h = Group(Settings(0.5));
    ASSERT_TRUE(g && h);
    const int32_t p = Prepare(g, plain), q = Prepare(h, half);
    ASSERT_TRUE(p == 0 && q == 0);
    EXPECT_FLOAT_EQ(Shade(g, p, 0.2f), 1.0f);
    EXPECT_EQ(Scratches(g, bin, item), 0); // no copy was taken
    EXPECT_FLOAT_EQ(Shade(h, q, 0.2f), 0.6f);
    EXPECT_EQ(Scratches(h, bin, item), 1);
    // Out of range passes, a disabled group and opacity 0 leave the sample.
    EXPECT_FLOAT_EQ(Shade(g, 1, 0.2f), 0.2f);
    EXPECT_FLOAT_EQ(Shade(g, -1, 0.2f), 0.2f);
    TableAttrs off = Settings(1.0);
    off.Set(0, 0);
    std::vector<Node> more = {{Node::kValue, 1.0f}}, still = {{Node::kValue, 1.0f}};
    void* d = Group(off);
    void* z = Group(Settings(0.0));
    ASSERT_TRUE(d && z);
    const int32_t pd = Prepare(d, more), pz = Prepare(z, still);
    EXPECT_FLOAT_EQ(Shade(d, pd, 0.2f), 0.2f);
    EXPECT_FLOAT_EQ(Shade(z, pz, 0.2f), 0.2f);
    EXPECT_EQ(more[0].runs + still[0].runs, 0);
}

TEST_F(GroupTest, ASubMaskWeighsOnlyWhatItsGroupMaskLayersRaise)
{
    // Without a group mask layer the sub-mask starts at 0 and weighs 0.
    std::vector<Node> bare = {{Node::kValue, 1.0f}};
    void* g = Group(Settings(1.0, 0, 0, 1));
    ASSERT_NE(g, nullptr);
    const int32_t p = Prepare(g, bare);
    ASSERT_EQ(p, 0);
    EXPECT_FLOAT_EQ(Shade(g, p, 0.0f), 0.0f);
    EXPECT_EQ(bare[0].runs, 1);
    EXPECT_FLOAT_EQ(SVMaskPacket(vector)->groupMask, 0.0f); // written back

    // A layer raising the group mask to 0.5: weight 0.5 from the mask pass,
    // times 0.5 the children leave.
    std::vector<Node> masked = {{Node::kGroupMask, 0.5f}, {Node::kValue, 1.0f}};
    void* h = Group(Settings(1.0, 0, 0, 1));
    ASSERT_NE(h, nullptr);
    const int32_t q = Prepare(h, masked);
    ASSERT_EQ(q, 0);
    EXPECT_FLOAT_EQ(Shade(h, q, 0.0f), 0.25f);
    EXPECT_EQ(masked[0].runs, 2); // the mask pass and the children's
    EXPECT_FLOAT_EQ(SVMaskPacket(vector)->groupMask, 0.0f);

    // A tag makes the group value start at 1.
    TableAttrs tagged = Settings(1.0, 0, 0, 1);
    tagged.Text(6, "red");
    std::vector<Node> full = {{Node::kValue, 1.0f}};
    void* t = Group(tagged);
    ASSERT_NE(t, nullptr);
    const int32_t r = Prepare(t, full);
    EXPECT_FLOAT_EQ(Shade(t, r, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(SVMaskPacket(vector)->groupMask, 1.0f);
}

TEST_F(GroupTest, TwoFurGroupsShadeOneFurLayerEach)
{
    std::vector<Node> first = {{Node::kValue, 0.3f}}, second = {{Node::kValue, 0.6f}};
    void* a = Group(Settings(1.0, 0, 2));
    void* b = Group(Settings(1.0, 0, 2));
    ASSERT_TRUE(a && b);
    const int32_t pa = Prepare(a, first, 2), pb = Prepare(b, second, 2);
    ASSERT_TRUE(pa == 0 && pb == 0);
    for (int32_t layer : {0, 1}) {
        GVReset(vector);
        *SVShaderType(vector) = {2, layer};
        *SVGroupLayer(vector) = {};
        first[0].runs = second[0].runs = 0;
        Eval(a)->Evaluate(a, vector, pa);
        Eval(b)->Evaluate(b, vector, pb);
        EXPECT_EQ(first[0].runs, layer == 0 ? 1 : 0) << layer;
        EXPECT_EQ(second[0].runs, layer == 1 ? 1 : 0) << layer;
        EXPECT_EQ(SVGroupLayer(vector)->count3, 1) << layer; // one fur group counted
    }
}

TEST_F(GroupTest, ADestroyedBinDropsItsEntriesAndItsPassIsSkipped)
{
    std::vector<Node> nodes = {{Node::kValue, 1.0f}};
    void* g = Group(Settings(1.0));
    ASSERT_NE(g, nullptr);
    const int32_t pass = Prepare(g, nodes);
    ASSERT_EQ(pass, 0);
    int otherToken = 0;
    auto* other = reinterpret_cast<MeshBin*>(&otherToken);
    ASSERT_NE(GroupFilterEntry(g, other, item, 1), nullptr);

    Port* port = GlobalPortAcquire("mbinPort", nullptr, nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    PortNotify(port, nullptr, 1, bin);
    DebugCapture capture;
    DBenable(1);
    EXPECT_FLOAT_EQ(Shade(g, pass, 0.2f), 0.2f);
    DBenable(0);
    EXPECT_EQ(capture.str(), "#[fail] <quillon/shade>:3232 Group_Eval() has no shader evaluation path. That means "
                             "that a mesh bin was destroyed independently of its mesh item.\n");
    EXPECT_EQ(nodes[0].runs, 0);
    // The other bin's entry stays; the dropped bin gets a new one.
    EXPECT_EQ(GroupFilterEntry(g, other, item, 1), GroupFilterEntry(g, other, item, 1));
    GroupBinEntry* again = GroupFilterEntry(g, bin, item, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->shader, nullptr);
}

TEST_F(GroupTest, ChildStacksHoldTheChildrensFiltersInOrder)
{
    ASSERT_NO_FATAL_FAILURE(DefineLinkTargets());
    CineTypeAddTag(mesh, "isMaskItem", "1"); // a mask item type, before the list is first made
    const int32_t plain = Layer("procedural", "flat");
    const int32_t output = CineLookupType("renderOutput");
    ASSERT_TRUE(plain > 0 && output > 0);
    CineItem* outer = CineItemCreate(scene, mask);
    CineItem* group = CineItemCreate(scene, mask);
    CineItem* masked = CineItemCreate(scene, plain);
    CineItem* maskLayer = CineItemCreate(scene, plain);
    CineItem* second = CineItemCreate(scene, plain);
    CineItem* render = CineItemCreate(scene, output);
    CineItem* inner = CineItemCreate(scene, mask);
    CineItem* target = CineItemCreate(scene, mesh);
    ASSERT_TRUE(outer && group && masked && maskLayer && second && render && inner && target);
    ASSERT_EQ(CineItemSetParent(group, outer, -1), ZTe_OK);
    for (CineItem* child : {masked, render, second, inner})
        ASSERT_EQ(CineItemSetParent(child, group, -1), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(Links(), masked, maskLayer), ZTe_OK);

    ScriptedFilter records[4];
    void* made[4];
    CineItem* items[4] = {maskLayer, masked, second, inner};
    for (int i = 0; i < 4; ++i) {
        records[i].item = items[i];
        made[i] = ScriptedFilter::Make(&records[i]);
        ASSERT_NE(made[i], nullptr);
        filters.push_back(made[i]);
    }
    // Filter form: the parent's submask at 11, then the mask layer's filter
    // before its layer's; the render output has no attribute.
    TableAttrs a = Settings();
    a.Text(6, "red").Text(7, "Part").Set(11, 1);
    for (int i = 0; i < 4; ++i)
        a.Filter(12 + i, made[i]);
    int32_t used = 0;
    void* f = Group(a, group, 5, &used);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(used, 16);
    auto* m = static_cast<void*>(XObjectQuery(f, ShadeMaskGuid()));
    ASSERT_NE(m, nullptr);
    const auto* mt = *static_cast<IZtTextureMaskTable* const*>(m);
    EXPECT_EQ(mt->TagType(m), kPart);
    const char* tag = nullptr;
    EXPECT_EQ(mt->Tag(m, &tag), ZTe_OK);
    EXPECT_STREQ(tag, "red");
    EvalStack* stack = nullptr;
    ASSERT_EQ(mt->ChildStack(m, &stack), ZTe_OK);
    std::vector<CineItem*> order; // top first
    for (EvalStack* s = stack; s && EvalStackPath(s, ShadeStackPathNumber(SHADE_PATH_EVAL));
         s = EvalStackSource(s)) {
        void* eval = EvalStackPath(s, ShadeStackPathNumber(SHADE_PATH_EVAL));
        CineItem* it = nullptr;
        Eval(eval)->Item(eval, &it);
        order.push_back(it);
    }
    EXPECT_EQ(order, (std::vector<CineItem*>{inner, second, masked, maskLayer}));
    XObjectRelease(m);

    // Bin form: only child groups count; the linked mesh (a mask item type)
    // is the group's mask item.
    ASSERT_EQ(HyGraphAddLink(Links(), group, target), ZTe_OK);
    TableAttrs b;
    b.Set(0, 1).Set(1, 2.0).Filter(12, made[3]);
    void* binForm = Group(b, group, 0, &used);
    ASSERT_NE(binForm, nullptr);
    EXPECT_EQ(used, 13);
    m = XObjectQuery(binForm, ShadeMaskGuid());
    ASSERT_NE(m, nullptr);
    CineItem* linked = nullptr;
    EXPECT_EQ(mt->MaskItem(m, &linked), ZTe_OK);
    EXPECT_EQ(linked, target);
    ASSERT_EQ(mt->ChildStack(m, &stack), ZTe_OK);
    void* top = EvalStackPath(stack, ShadeStackPathNumber(SHADE_PATH_EVAL));
    ASSERT_NE(top, nullptr);
    CineItem* it = nullptr;
    Eval(top)->Item(top, &it);
    EXPECT_EQ(it, inner);
    EXPECT_EQ(EvalStackPath(EvalStackSource(stack), ShadeStackPathNumber(SHADE_PATH_EVAL)), nullptr);
    XObjectRelease(m);
    double opacity = 0.0;
    int32_t invert = -1, mode = -1;
    EXPECT_EQ(Eval(binForm)->BlendInfo(binForm, &opacity, &invert, &mode), 1);
    EXPECT_EQ(opacity, 1.0); // clamped
}

TEST_F(GroupTest, OnlyAnUnmaskedFullNormalLayerIsOpaque)
{
    const int32_t textured = Layer("procedural", "tex", TLAYER_FLAG_EFFECT);
    ASSERT_GT(textured, 0);
    CineItem* group = CineItemCreate(scene, mask);
    CineItem* layer = CineItemCreate(scene, textured);
    CineItem* sibling = CineItemCreate(scene, textured);
    CineItem* loose = CineItemCreate(scene, textured);
    ASSERT_TRUE(group && layer && sibling && loose);
    ASSERT_EQ(CineItemSetParent(layer, group, -1), ZTe_OK);
    ASSERT_EQ(CineItemSetParent(sibling, group, -1), ZTe_OK);
    CineAction* setup = CineActionGetDefault(scene, 0);
    ASSERT_NE(setup, nullptr);

    EXPECT_EQ(TLayerIsOpaque(1.0, 0, layer), 1);
    EXPECT_EQ(TLayerIsOpaque(0.999, 0, layer), 0);
    EXPECT_EQ(TLayerIsOpaque(1.0, 6, layer), 0);
    EXPECT_EQ(TLayerIsOpaque(1.0, 0, loose), 1); // no parent
    for (const char* effect : {"groupMask", "layerMask"}) {
        ASSERT_EQ(CineActionSetString(setup, sibling, 4, effect), 1);
        EXPECT_EQ(TLayerIsOpaque(1.0, 0, layer), 0) << effect;
    }
    ASSERT_EQ(CineActionSetString(setup, sibling, 4, "diffColor"), 1);
    EXPECT_EQ(TLayerIsOpaque(1.0, 0, layer), 1);
    ASSERT_EQ(HyGraphAddLink(Links(), layer, loose), ZTe_OK); // a mask layer
    EXPECT_EQ(TLayerIsOpaque(1.0, 0, layer), 0);
}

} // namespace
