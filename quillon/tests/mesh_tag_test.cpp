// Polygon tags: shared records, type order, removal and duplication, and the
// normalised smoothing groups.
#include <string>

#include "mesh_fixture.h"

namespace {

class MeshTagTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        MeshSetDefaultTag(mesh, MESH_TAG_MATERIAL, nullptr);
        MeshSetDefaultTag(mesh, MESH_TAG_PART, nullptr);
        for (int i = 0; i < 3; ++i)
            v.push_back(Vertex(mesh, i));
    }
    MeshPolygon* NewPolygon() { return AddFace(mesh, v); }
    std::vector<MeshVertex*> v;
};

TEST_F(MeshTagTest, EqualTagsShareOneRecordThatGoesWithItsLastPolygon)
{
    MeshPolygon* a = NewPolygon();
    MeshPolygon* b = NewPolygon();
    EXPECT_EQ(PTagCount(a), 0);
    EXPECT_EQ(a->tags, nullptr);
    PTagSet(a, MESH_TAG_MATERIAL, "Steel");
    PTagSet(b, MESH_TAG_MATERIAL, "Steel");
    ASSERT_EQ(a->tags[0], b->tags[0]);
    PTagRecord* shared = a->tags[0];
    EXPECT_EQ(shared->refs, 2);
    PTagSet(b, MESH_TAG_PART, "Steel"); // another type: another record
    EXPECT_NE(b->tags[1], shared);

    PTagSet(a, MESH_TAG_MATERIAL, nullptr);
    EXPECT_EQ(shared->refs, 1);
    EXPECT_EQ(PTagCount(a), 0);
    PTagSet(a, MESH_TAG_MATERIAL, nullptr); // nothing to remove
    EXPECT_EQ(PTagCount(a), 0);
    PTagSet(b, MESH_TAG_MATERIAL, "Copper"); // replaced in place
    EXPECT_STREQ(PTagGet(b, MESH_TAG_MATERIAL), "Copper");
    EXPECT_EQ(PTagCount(b), 2);
    // The record for "Steel" is gone: a new one starts at 1.
    PTagSet(a, MESH_TAG_MATERIAL, "Steel");
    EXPECT_EQ(a->tags[0]->refs, 1);
}

TEST_F(MeshTagTest, TagsAreListedInTypeOrder)
{
    MeshPolygon* p = NewPolygon();
    PTagSet(p, MESH_TAG_SMOOTHING, "a");
    PTagSet(p, MESH_TAG_MATERIAL, "m");
    PTagSet(p, MESH_TAG_PART, "p");
    const uint32_t expected[] = {MESH_TAG_MATERIAL, MESH_TAG_PART, MESH_TAG_SMOOTHING};
    for (int i = 0; i < 3; ++i) {
        uint32_t type = 0;
        ASSERT_NE(PTagGetByIndex(p, i, &type), nullptr);
        EXPECT_EQ(type, expected[i]);
    }
    uint32_t untouched = 7;
    EXPECT_EQ(PTagGetByIndex(p, 3, &untouched), nullptr);
    EXPECT_EQ(PTagGetByIndex(p, -1, &untouched), nullptr);
    EXPECT_EQ(untouched, 7u);

    // Removing the middle one keeps the others in order.
    PTagSet(p, MESH_TAG_PART, nullptr);
    uint32_t type = 0;
    EXPECT_STREQ(PTagGetByIndex(p, 1, &type), "a");
    EXPECT_EQ(type, MESH_TAG_SMOOTHING);

    // Duplication gives exactly the other polygon's tags.
    MeshPolygon* q = NewPolygon();
    PTagSet(q, MESH_TAG_PART, "q");
    PTagDuplicate(q, p);
    EXPECT_EQ(PTagCount(q), 2);
    EXPECT_EQ(PTagGet(q, MESH_TAG_PART), nullptr);
    EXPECT_EQ(q->tags[0], p->tags[0]);
    PTagDuplicate(q, NewPolygon()); // one without tags
    EXPECT_EQ(PTagCount(q), 0);
    EXPECT_EQ(q->tags, nullptr);
    PTagDuplicate(p, p);
    EXPECT_EQ(PTagCount(p), 2);
    PTagDelete(p);
    EXPECT_EQ(PTagCount(p), 0);
}

TEST_F(MeshTagTest, SmoothingGroupsAreStoredSortedAndCompareByGroup)
{
    MeshPolygon* p = NewPolygon();
    MeshPolygon* none = NewPolygon();
    PTagSet(p, MESH_TAG_SMOOTHING, "cabca");
    EXPECT_STREQ(PTagGet(p, MESH_TAG_SMOOTHING), "abc");

    struct Case
    {
        MeshPolygon* polygon;
        const char* groups;
        int different;
    } cases[] = {
        {p, "cx", 0}, {p, "xyz", 1}, {p, "", 1}, {p, nullptr, 1}, {none, nullptr, 0}, {none, "a", 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(SMGPTagsAreDifferent(k.polygon, k.groups), k.different) << (k.groups ? k.groups : "(null)");

    // Groups above 0x7F sort after the letters and still meet.
    MeshPolygon* high = NewPolygon();
    PTagSet(high, MESH_TAG_SMOOTHING,
            "\x81"
            "a");
    EXPECT_STREQ(PTagGet(high, MESH_TAG_SMOOTHING), "a\x81");
    EXPECT_EQ(SMGPTagsAreDifferent(high, "\x81"), 0);
    EXPECT_EQ(SMGPTagsAreDifferent(high, "\x82"), 1);
}

TEST_F(MeshTagTest, SmoothingGroupsKeepTheFirst127)
{
    std::string groups;
    for (int c = 200; c >= 1; --c)
        groups += static_cast<char>(c);
    MeshPolygon* p = NewPolygon();
    PTagSet(p, MESH_TAG_SMOOTHING, groups.c_str());
    std::string expected;
    for (int c = 1; c <= MESH_SMGP_MAX; ++c)
        expected += static_cast<char>(c);
    EXPECT_EQ(std::string(PTagGet(p, MESH_TAG_SMOOTHING)), expected);
}

} // namespace
