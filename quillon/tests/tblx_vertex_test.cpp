// tblx_vertex_test.cpp -- vertex descriptions, an element's description,
// and sampling surface elements through triangle soups.
#include "tblx_fixture.h"

#include <cmath>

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
