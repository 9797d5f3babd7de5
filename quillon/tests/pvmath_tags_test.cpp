// Tag lists, selection-set strings, element indices, parts and UV islands:
// visible and hidden counts, 'PICK' names, removal from set lists, parts in
// vertex order, islands of a cube laid apart in UV and of faces touching at
// a corner, the drop after a map change, and the island display buffer.
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ord.h>

#include <sollum/ckpt.h>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathtags.h>
#include <quillon/pvmathvb.h>

#include "fault_points.h"
#include "pvmath_fixture.h"

namespace {

constexpr uint32_t kMatr = ZT_ID4('M', 'A', 'T', 'R');
constexpr uint32_t kPick = ZT_ID4('P', 'I', 'C', 'K');

class TagTest : public PVMathTest
{
protected:
    MeshPolygon* Tri(double x, const char* material)
    {
        MeshPolygon* p = AddFace(mesh, {Vertex(mesh, x, 0), Vertex(mesh, x + 1, 0), Vertex(mesh, x, 1)});
        if (material)
            PTagSet(p, kMatr, material);
        return p;
    }
    static std::vector<std::string> Values(const OrdArray* a)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < a->count; ++i)
            out.push_back(static_cast<const char*>(a->items[i]));
        return out;
    }
};

TEST_F(TagTest, MaterialListsCountVisibleOrAll)
{
    Tri(0, "b");
    Tri(2, "a");
    Tri(4, "b");
    MeshPolygon* hidden = Tri(6, "c");
    hidden->head.marks |= 0x8000;
    MeshTagLists* data = MeshMPValidate(mesh);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Values(MeshMaterialList(data)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(MeshTagCount(data, "a", kMatr), 1);
    EXPECT_EQ(MeshTagCount(data, "b", kMatr), 2);
    EXPECT_EQ(MeshTagCount(data, "c", kMatr), 0);
    EXPECT_EQ(MeshTagCount(data, nullptr, kMatr), 3);
    // The list of a type serves both forms: a fresh mesh for the All form.
    MeshPurgeMetaData(mesh);
    data = MeshMPValidate(mesh);
    EXPECT_EQ(Values(MeshMaterialListAll(data)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Values(MeshMaterialList(data)).size(), 3u);

    // A tag change refills the lists at the next validation.
    PTagSet(hidden, kMatr, "d");
    MeshChangeEvent(mesh, 0x4);
    data = MeshMPValidate(mesh);
    EXPECT_EQ(Values(MeshMaterialListAll(data)), (std::vector<std::string>{"a", "b", "d"}));
}

// Each allocation of making a list failing in turn: the next request
// makes the whole list.
TEST_F(TagTest, AFailedListIsMadeAgain)
{
    const char* names[] = {"d", "b", "a", "c", "b", "e", "a"};
    for (int i = 0; i < 7; ++i)
        Tri(2 * i, names[i]);
    MeshTagLists* data = MeshMPValidate(mesh);
    ASSERT_NE(data, nullptr);
    for (long k = 1;; ++k) {
        MeshPurgeMetaData(mesh);
        data = MeshMPValidate(mesh);
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, k);
            CkptBoundary([&] { MeshMaterialList(data); });
            fired = FaultPoints::fired();
        }
        EXPECT_EQ(Values(MeshMaterialList(data)), (std::vector<std::string>{"a", "b", "c", "d", "e"})) << k;
        EXPECT_EQ(MeshTagCount(data, "b", kMatr), 2) << k;
        if (!fired) {
            EXPECT_GT(k, 1);
            break;
        }
    }
}

TEST_F(TagTest, SelectionSets)
{
    MeshPolygon* p = Tri(0, nullptr);
    PTagSet(p, kPick, "set1;;set2");
    PTagSet(Tri(2, nullptr), kPick, "set2");
    MeshTagLists* data = MeshMPValidate(mesh);
    EXPECT_EQ(Values(MeshPTagList(data, kPick)), (std::vector<std::string>{"set1", "set2"}));
    EXPECT_EQ(MeshTagCount(data, "set1", kPick), 1);
    EXPECT_EQ(MeshTagCount(data, "set2", kPick), 2);

    struct Find
    {
        const char* sets;
        const char* name;
        int expect;
    };
    for (const Find& f : {Find{"a;bc", "b", 0}, Find{"a;bc", "bc", 1}, Find{"a", "a", 1},
                          Find{"a;bc", "a;bc", 1}, Find{nullptr, "a", 0}, Find{"a", nullptr, 0}})
        EXPECT_EQ(PickPTagFindName(f.sets, f.name), f.expect)
            << (f.sets ? f.sets : "-") << " " << (f.name ? f.name : "-");

    struct Remove
    {
        const char* sets;
        const char* name;
        int expect;
        const char* out;
    };
    for (const Remove& r :
         {Remove{"a;b;c", "a", 1, "b;c"}, Remove{"a;b;c", "b", 1, "a;c"}, Remove{"a;b;c", "c", 1, "a;b"},
          Remove{"a", "a", 1, ""}, Remove{"a;b", "c", 0, "untouched"}}) {
        char out[32];
        strcpy(out, "untouched");
        EXPECT_EQ(PickPTagRemoveName(r.sets, r.name, out), r.expect) << r.sets << " " << r.name;
        EXPECT_STREQ(out, r.out) << r.sets << " " << r.name;
    }

    // Names far longer than any fixed buffer are compared in place.
    const std::string longName(5000, 'x');
    const std::string sets = "a;" + longName + ";b";
    EXPECT_EQ(PickPTagFindName(sets.c_str(), longName.c_str()), 1);
    std::vector<char> out(sets.size() + 1);
    EXPECT_EQ(PickPTagRemoveName(sets.c_str(), longName.c_str(), out.data()), 1);
    EXPECT_STREQ(out.data(), "a;b");
}

TEST_F(TagTest, IndicesAndParts)
{
    std::vector<MeshVertex*> a, b;
    for (int i = 0; i < 4; ++i)
        a.push_back(Vertex(mesh, i % 2, i / 2));
    MeshVertex* alone = Vertex(mesh, 9, 9);
    for (int i = 0; i < 4; ++i)
        b.push_back(Vertex(mesh, 5 + i % 2, i / 2));
    MeshPolygon* p = AddFace(mesh, {a[0], a[1], a[3], a[2]});
    MeshPolygon* q = AddFace(mesh, {b[0], b[1], b[3], b[2]});
    MeshElementIndex* data = MeshIndexValidate(mesh);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(MeshVertexIndex(data, a[0]), 0);
    EXPECT_EQ(MeshVertexIndex(data, alone), 4);
    EXPECT_EQ(MeshPolygonIndex(data, q), 1);
    EXPECT_EQ(MeshElementPartCount(data), 3);
    EXPECT_EQ(MeshPolygonPart(data, p), 0);
    EXPECT_EQ(MeshVertexPart(data, alone), 1);
    EXPECT_EQ(MeshPolygonPart(data, q), 2);
    // Joining the quads makes one part after the next validation.
    AddFace(mesh, {a[1], b[0], b[2], a[3]});
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    data = MeshIndexValidate(mesh);
    EXPECT_EQ(MeshElementPartCount(data), 2);
    EXPECT_EQ(MeshVertexPart(data, b[3]), 0);
}

class IslandTest : public TagTest
{
protected:
    // A unit cube, each face with per-polygon UVs of its own unit square,
    // the squares laid out apart along u.
    std::vector<MeshPolygon*> Cube(VMap* uv)
    {
        std::vector<MeshVertex*> v;
        for (int i = 0; i < 8; ++i)
            v.push_back(Vertex(mesh, i & 1, (i >> 1) & 1, (i >> 2) & 1));
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        std::vector<MeshPolygon*> out;
        for (int f = 0; f < 6; ++f) {
            MeshPolygon* p = AddFace(mesh, {v[faces[f][0]], v[faces[f][1]], v[faces[f][2]], v[faces[f][3]]});
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; ++c) {
                const float value[2] = {corners[c][0] + 3.0f * f, corners[c][1]};
                VMapPSet(uv, v[faces[f][c]], p, value);
            }
            out.push_back(p);
        }
        return out;
    }
};

TEST_F(IslandTest, CubeFacesApartAndTouching)
{
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    std::vector<MeshPolygon*> faces = Cube(uv);
    MeshUVPartMap* part = MeshUVPartValidate(mesh, uv);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(MeshUVPartCount(part), 6);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(MeshPolygonUVPart(part, faces[f]), f + 1);

    // Face 2 shares vertices 0 and 1 with face 0; giving it face 0's UV at
    // vertex 0 only, one corner in common, makes the two one island.
    const float* at0 = VMapPGet(uv, faces[0]->vertexList[0], faces[0]);
    ASSERT_NE(at0, nullptr);
    const float shared[2] = {at0[0], at0[1]};
    VMapPSet(uv, faces[0]->vertexList[0], faces[2], shared);
    MeshChangeEvent(mesh, 0x200);
    part = MeshUVPartValidate(mesh, uv);
    EXPECT_EQ(MeshUVPartCount(part), 5);
    EXPECT_EQ(MeshPolygonUVPart(part, faces[2]), MeshPolygonUVPart(part, faces[0]));

    // A map change drops the records; the next request makes them again.
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    MeshUVPartMap* again = MeshUVPartValidate(mesh, uv);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(MeshUVPartCount(again), 5);
}

TEST_F(IslandTest, DisplayBufferCarriesIslands)
{
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    std::vector<MeshPolygon*> faces = Cube(uv);
    MeshOT* ot = MeshVBValidate(mesh);
    ASSERT_NE(ot, nullptr);
    HashCursor cursor;
    auto* bin = static_cast<MeshOTBin*>(HashIterate(ot->tables[1], &cursor, nullptr));
    ASSERT_NE(bin, nullptr);
    AVBuffer* islands = MeshVBGenerateUVPartAVB(mesh, bin->key, uv);
    ASSERT_NE(islands, nullptr);
    int count = 0;
    const auto* values =
        static_cast<const float*>(AVBGetSystemData(islands, nullptr, nullptr, &count, nullptr));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(count, bin->vertexCount);
    MeshUVPartMap* part = MeshUVPartValidate(mesh, uv);
    for (MeshPolygon* p : faces) {
        int start = -1;
        ASSERT_NE(MeshVBGetPolyAVB(p, ot, &start, nullptr, nullptr), nullptr);
        EXPECT_EQ(values[start], static_cast<float>(MeshPolygonUVPart(part, p)));
    }
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(values[i] >= 1.0f && values[i] <= 6.0f) << i;
    AVBDestroy(islands);
    EXPECT_EQ(MeshVBGenerateUVPartAVB(mesh, reinterpret_cast<void*>(0x1234), uv), nullptr);
}

} // namespace
