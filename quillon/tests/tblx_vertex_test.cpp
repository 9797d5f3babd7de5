// tblx_vertex_test.cpp -- vertex descriptions, an element's description,
// and sampling surface elements through triangle soups.
#include "tblx_fixture.h"

#include <cmath>

#include <ztvector.h>

#include <quillon/svec.h>

namespace {

constexpr uint32_t kTXUV = 0x54585556u;
constexpr uint32_t kPRTI = 0x70727469u;
constexpr uint32_t kWGHT = 0x57474854u;

TEST_F(TblxTest, AVertexDescriptionPlacesFeaturesByTheirFixedSizes)
{
    auto* v = static_cast<IZtTableauVertex*>(TableauVertexAllocate());
    ASSERT_MADE(v);
    struct Row
    {
        uint32_t type;
        const char* name;
        uint32_t offset;
    };
    const Row rows[] = {
        {TABLEAU_FEATURE_VRT, "pos", 0}, {TABLEAU_FEATURE_VRT, "rad", 3},  {TABLEAU_FEATURE_DPDU, "uv", 4},
        {kTXUV, "uv", 10},               {kPRTI, "xfrm", 12},              {kPRTI, "pos", 21},
        {kPRTI, "id", 24},               {kWGHT, "w", 25},                 {TABLEAU_FEATURE_VRT, "plen", 26},
    };
    for (const Row& r : rows) {
        uint32_t index = 99;
        ASSERT_EQ(v->table->AddFeature(v, r.type, r.name, &index), ZTe_OK) << r.name;
        EXPECT_EQ(index, static_cast<uint32_t>(&r - rows));
    }
    EXPECT_EQ(v->table->Size(v), 27u);
    EXPECT_EQ(v->table->Count(v), 9u);
    for (const Row& r : rows) {
        uint32_t offset = 99;
        EXPECT_EQ(v->table->LookupFeature(v, r.type, r.name, &offset), ZTe_OK);
        EXPECT_EQ(offset, r.offset) << r.name;
    }
    // Present again: no change, no index written; unknown type; absent; past the end.
    uint32_t index = 99;
    EXPECT_EQ(v->table->AddFeature(v, TABLEAU_FEATURE_VRT, "pos", &index), ZTe_OK);
    EXPECT_EQ(index, 99u);
    EXPECT_EQ(v->table->AddFeature(v, 0x41424344u, "x", nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(v->table->LookupFeature(v, kTXUV, "other", nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(v->table->Size(v), 27u);
    EXPECT_EQ(v->table->ByIndex(v, 9, nullptr, nullptr, nullptr), ZTe_OUTOFBOUNDS);
    uint32_t type = 0, offset = 0;
    const char* name = nullptr;
    ASSERT_EQ(v->table->ByIndex(v, 3, &type, &name, &offset), ZTe_OK);
    EXPECT_EQ(type, kTXUV);
    EXPECT_STREQ(name, "uv");
    EXPECT_EQ(offset, 10u);
    XObjectRelease(v);
}

class SampleTest : public TblxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TblxTest::SetUp());
        tableau = TableauCreate(0.0f, 0.0f);
        ASSERT_MADE(tableau);
    }
    void TearDown() override
    {
        TableauDestroy(tableau);
        TblxTest::TearDown();
    }
    TableauElt* Add(ScriptedElement* data)
    {
        void* element = Element("tblxTest.surface", data);
        if (!element)
            return nullptr;
        TableauAddElement(tableau, element, nullptr);
        XObjectRelease(element);
        return TableauEltByIndex(tableau, TABLEAU_SURFACE, TableauEltCount(tableau, TABLEAU_SURFACE) - 1);
    }
    Tableau* tableau = nullptr;
};

TEST_F(SampleTest, TheDescriptionHasTheFourStandardFeaturesAndTheRadiusOrLength)
{
    ScriptedElement data;
    data.vrtFeatures = {"pos", "opos", "norm", "vel", "weight", "rad"};
    TableauElt* elt = Add(&data);
    ASSERT_MADE(elt);
    auto* v = static_cast<IZtTableauVertex*>(TableauEltVertex(elt));
    ASSERT_MADE(v);
    EXPECT_EQ(TableauEltVertex(elt), v); // built once
    EXPECT_EQ(data.vertex, v);           // and handed to the element
    EXPECT_EQ(v->table->Count(v), 5u);
    uint32_t offset = 0;
    for (auto [name, at] : {std::pair{"pos", 0u}, {"opos", 3u}, {"norm", 6u}, {"vel", 9u}, {"rad", 12u}}) {
        EXPECT_EQ(v->table->LookupFeature(v, TABLEAU_FEATURE_VRT, name, &offset), ZTe_OK);
        EXPECT_EQ(offset, at) << name;
    }
    EXPECT_EQ(v->table->LookupFeature(v, TABLEAU_FEATURE_VRT, "weight", &offset), ZTe_NOTFOUND);
    EXPECT_EQ(TableauEltRadiusOffset(elt), 12);
    EXPECT_EQ(TableauEltParamLengthOffset(elt), -1);
}

// A shader that declares 'TXUV' features and whose vector type holds
// "sample.xfrm" or not.
struct ScriptedShader
{
    std::vector<std::string> uvs;
    int xfrm = 0; // the flags its type gives "sample.xfrm"
};

ScriptedShader* ShaderOf(void* self)
{
    return static_cast<ScriptedShader*>(XObjectPtr(self));
}

ZTresult ShaderDeclare(void* self, void*, void* vertex) noexcept
{
    auto* v = static_cast<IZtTableauVertex*>(vertex);
    for (const std::string& uv : ShaderOf(self)->uvs)
        if (ZT_FAILED(v->table->AddFeature(v, kTXUV, uv.c_str(), nullptr)))
            return ZTe_FAILED;
    return ZTe_OK;
}

ZTresult ShaderSlice(void*, void*, void*, void** slice) noexcept
{
    *slice = nullptr;
    return ZTe_NOTFOUND;
}

const char* TypeCategory(void*) noexcept
{
    return "sample";
}

int32_t TypeFlags(void* self, int32_t index) noexcept
{
    return index == VPacketOffset("sample", "sample.xfrm") ? ShaderOf(self)->xfrm : 0;
}

IZtTableauShaderTable s_shader = {nullptr, nullptr, nullptr, ShaderDeclare, ShaderSlice};
IZtVectorTypeTable s_type = {nullptr, nullptr, nullptr, TypeCategory, TypeFlags, nullptr, nullptr};

TEST_F(SampleTest, UVGradientsAreTheUVOffsetsLessTwelveOnlyForTransformShadersOrTheBakeMap)
{
    if (!XCOMSetPacket("tblxTest.shader", 0, nullptr, nullptr)) {
        XCOMDefineObject("tblxTest.shader", nullptr);
        XCOMAddInterface("tblxTest.shader", GUIDLookup("tableauShader"), &s_shader);
        XCOMAddInterface("tblxTest.shader", GUIDLookup(ZT_GUID_VECTORTYPE), &s_type);
    }
    if (VPacketOffset("sample", "sample.xfrm") < 0)
        VPacketDefine("sample", "sample.xfrm", nullptr, 72);
    ASSERT_GE(VPacketOffset("sample", "sample.xfrm"), 0);

    ScriptedShader plain{{"a"}, 0}, transforms{{"a"}, 2}, bakeOnly{{}, 0}, both{{"a"}, 0};
    struct Case
    {
        const char* what;
        const char* bake;
        ScriptedShader* shader;
        ScriptedShader* instanceShader; // an instance's override, or null
        int bakeOK;
        std::vector<int32_t> gradients;
    };
    const Case cases[] = {
        {"a shader without sample.xfrm", nullptr, &plain, nullptr, 0, {}},
        {"a shader with sample.xfrm", nullptr, &transforms, nullptr, 0, {0}},
        {"an instance's shader with sample.xfrm", nullptr, &plain, &transforms, 0, {0}},
        {"the bake map", "uv2", &bakeOnly, nullptr, 1, {0}},          // 'TXUV' uv2 at 12, 'dpdu' at 14
        {"the bake map and a shader's map", "uv2", &both, nullptr, 1, {0, 8}}, // 'TXUV' a at 20
        {"a bake map the element lacks", "none", &transforms, nullptr, 0, {0}}, // only the shader's map
        {"a bake map the element lacks, no transforms", "none", &plain, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        Tableau* t = TableauCreate(0.0f, 0.0f);
        ASSERT_MADE(t);
        TableauSetBakeUV(t, c.bake);
        ScriptedElement data, placed;
        data.uvFeatures = {"uv1", "uv2"};
        void* element = Element("tblxTest.surface", &data);
        void* instance = Element("tblxTest.surface", &placed);
        void* shader = XObjectAllocate("tblxTest.shader", c.shader, nullptr);
        void* override = c.instanceShader ? XObjectAllocate("tblxTest.shader", c.instanceShader, nullptr) : nullptr;
        ASSERT_MADE(element);
        ASSERT_MADE(instance);
        ASSERT_MADE(shader);
        TableauAddElement(t, element, shader);
        TableauAddInstance(t, element, instance, override);
        TableauElt* elt = TableauEltByIndex(t, TABLEAU_SURFACE, 0);
        ASSERT_MADE(elt);
        ASSERT_EQ(TableauInstCount(elt), 1);
        ASSERT_MADE(TableauEltVertex(elt));
        EXPECT_EQ(TableauEltBakeOK(elt), c.bakeOK) << c.what;
        int count = -1;
        const int32_t* offsets = TableauEltUVGradient(elt, &count);
        EXPECT_EQ(std::vector<int32_t>(offsets, offsets + count), c.gradients) << c.what;
        uint32_t at = 0;
        auto* v = static_cast<IZtTableauVertex*>(TableauEltVertex(elt));
        EXPECT_EQ(v->table->LookupFeature(v, kTXUV, "uv2", &at) == ZTe_OK, c.bakeOK == 1) << c.what;
        TableauDestroy(t);
        for (void* o : {element, instance, shader, override})
            if (o)
                XObjectRelease(o);
    }

    // A layered shader whose nodes write "sample.xfrm" asks for gradients
    // (of the map an instance's shader declares).
    void* layered = LShaderAllocate("sample", nullptr, nullptr, nullptr);
    ASSERT_MADE(layered);
    const float xfrm[18] = {};
    LShaderAddStatic(layered, 0, "sample.xfrm", xfrm, sizeof(xfrm));
    ScriptedElement data, placed;
    void* element = Element("tblxTest.surface", &data);
    void* instance = Element("tblxTest.surface", &placed);
    void* declares = XObjectAllocate("tblxTest.shader", &plain, nullptr);
    ASSERT_MADE(element);
    ASSERT_MADE(instance);
    ASSERT_MADE(declares);
    TableauAddElement(tableau, element, layered);
    TableauAddInstance(tableau, element, instance, declares);
    for (void* o : {element, instance, declares, layered})
        XObjectRelease(o);
    TableauElt* elt = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
    ASSERT_MADE(elt);
    ASSERT_EQ(TableauInstCount(elt), 1);
    ASSERT_MADE(TableauEltVertex(elt));
    int count = 0;
    const int32_t* offsets = TableauEltUVGradient(elt, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(offsets[0], 0);
}

TEST_F(SampleTest, SegmentsNumberTheirVerticesFromZeroAndARejectedOneIsSkipped)
{
    ScriptedElement data;
    data.segments = {{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 1, 2}}, {{{0}, {0}, {0}}, {0, 2, 1}},
                     {{{10}, {11}, {12}, {13}}, {0, 1, 2, 0, 2, 3}}};
    TableauElt* elt = Add(&data);
    ASSERT_MADE(elt);
    RecordingSoup soup;
    soup.rejected = {1};
    soup.Sample(elt);
    ASSERT_EQ(soup.segments.size(), 2u);
    EXPECT_EQ(soup.segments[0].id, 0u);
    EXPECT_EQ(soup.segments[0].kind, 3u);
    EXPECT_EQ(soup.segments[0].vertices[2][0], 7.0f);
    EXPECT_EQ(soup.segments[0].vertices[2].size(), 12u);
    EXPECT_EQ(soup.segments[1].id, 2u);
    EXPECT_EQ(soup.segments[1].vertices.size(), 4u);
    EXPECT_EQ(soup.segments[1].triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(SampleTest, WithoutABoxTheElementsBoundIsUsedAndAFailingOneSamplesNothing)
{
    ScriptedElement bounded, unbounded, failing;
    unbounded.boundCode = ZT_TABLEAU_UNBOUNDED;
    failing.boundCode = ZTe_FAILED;
    TableauElt* a = Add(&bounded);
    TableauElt* b = Add(&unbounded);
    TableauElt* c = Add(&failing);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ASSERT_MADE(c);
    RecordingSoup soup;
    for (TableauElt* elt : {a, b, c})
        soup.Sample(elt);
    EXPECT_EQ(bounded.sampledBox[4], 1.0f);
    EXPECT_EQ(unbounded.sampledBox[0], -1e10f);
    EXPECT_EQ(unbounded.sampledBox[5], 1e10f);
    EXPECT_EQ(failing.sampleCalls, 0);

    const float box[6] = {5, 5, 5, 6, 6, 6};
    TableauSampleSurface(a, box, 2.0f, soup.Ops(), &soup);
    EXPECT_EQ(bounded.sampledBox[0], 5.0f);
}

} // namespace

namespace {

TEST_F(SampleTest, AllSurfacesSamplesWhatABoxScanVisitsAndTheFilterKeeps)
{
    ScriptedElement inside, outside, unbounded, filtered;
    outside.bound[0] = 10;
    outside.bound[3] = 11;
    unbounded.boundCode = ZT_TABLEAU_UNBOUNDED;
    TableauElt* elts[4] = {Add(&inside), Add(&outside), Add(&unbounded), Add(&filtered)};
    for (TableauElt* elt : elts)
        ASSERT_MADE(elt);
    struct Seen
    {
        TableauElt* skip;
        int filtered = 0;
    } seen{elts[3]};
    const TriangleSoupOps ops = {nullptr,
                                 [](void* data, TableauElt* elt) {
                                     auto* s = static_cast<Seen*>(data);
                                     ++s->filtered;
                                     return elt == s->skip ? 0 : 1;
                                 },
                                 [](void*, uint32_t, uint32_t) { return 1; },
                                 [](void*, const float*) {},
                                 [](void*, uint32_t, uint32_t, uint32_t) {},
                                 nullptr};
    const float box[6] = {0, 0, 0, 2, 2, 2};
    TableauAllSurfaces(tableau, box, &ops, &seen);
    EXPECT_EQ(seen.filtered, 3); // the outside element is not visited
    EXPECT_EQ(inside.sampleCalls, 1);
    EXPECT_EQ(unbounded.sampleCalls, 1);
    EXPECT_EQ(unbounded.sampledBox[3], 2.0f); // the box given, not its own
    EXPECT_EQ(outside.sampleCalls, 0);
    EXPECT_EQ(filtered.sampleCalls, 0);
    EXPECT_EQ(filtered.vertex, nullptr); // nothing built for a filtered element

    TableauAllSurfaces(tableau, nullptr, &ops, &seen);
    EXPECT_EQ(outside.sampleCalls, 1);
    EXPECT_EQ(outside.sampledBox[0], 10.0f);
}

} // namespace
