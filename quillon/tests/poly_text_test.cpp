// The text polygon type: placement by the first three vertices, spacing,
// justification, letters with holes, curved outlines, freezing into faces,
// and polygons without text, font or a loadable font. The test font is a
// Type 1 file written on the spot: "I" is a 500 x 700 block with advance
// 600, "O" the same block with a 300 x 500 hole, "D" a 500 x 300 block
// under a cubic cap, "X" a 500 x 100 bar crossed by a 100 x 700 bar, "=" two
// 500 x 100 bars apart. (A closed contour leaves the current point where its
// last segment before the closing line ended.)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <font_writer.h>

#include <quillon/polytext.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmath.h>

#include "mesh_fixture.h"

namespace {

const std::string& TestFont()
{
    static const std::string path = [] {
        fonttest::Type1Recipe recipe;
        recipe.glyphs = {
            {".notdef", "0 250 hsbw endchar"},
            {"I", "0 600 hsbw 0 0 rmoveto 500 0 rlineto 0 700 rlineto -500 0 rlineto closepath endchar"},
            {"O",
             "0 600 hsbw 0 0 rmoveto 500 0 rlineto 0 700 rlineto -500 0 rlineto closepath "
             "100 -600 rmoveto 0 500 rlineto 300 0 rlineto 0 -500 rlineto closepath endchar"},
            {"D",
             "0 600 hsbw 0 0 rmoveto 500 0 rlineto 0 300 rlineto 0 300 -500 0 0 -300 rrcurveto "
             "closepath endchar"},
            {"X",
             "0 600 hsbw 0 300 rmoveto 500 0 rlineto 0 100 rlineto -500 0 rlineto closepath "
             "200 -400 rmoveto 100 0 rlineto 0 700 rlineto -100 0 rlineto closepath endchar"},
            {"equal",
             "0 600 hsbw 0 200 rmoveto 500 0 rlineto 0 100 rlineto -500 0 rlineto closepath "
             "0 100 rmoveto 500 0 rlineto 0 100 rlineto -500 0 rlineto closepath endchar"},
        };
        const auto file =
            std::filesystem::temp_directory_path() / ("texttest-" + std::to_string(getpid()) + ".pfa");
        std::ofstream(file, std::ios::binary) << fonttest::Plain(fonttest::Build(recipe));
        return file.string();
    }();
    static const struct Remover
    {
        ~Remover() { std::filesystem::remove(path); }
    } remover;
    return path;
}

constexpr uint32_t kText = ZT_ID4('T', 'E', 'X', 'T');
constexpr uint32_t kFont = ZT_ID4('F', 'O', 'N', 'T');
constexpr uint32_t kJust = ZT_ID4('J', 'U', 'S', 'T');

struct Box
{
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
};

class TextTest : public MeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MeshTest::SetUp());
        ASSERT_EQ(PVMathStartup(), 1);
        mesh = MeshCreate();
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override
    {
        MeshDestroy(mesh);
        PVMathShutdown();
        MeshTest::TearDown();
    }

    MeshPolygon* Text(const char* text,
                      std::vector<std::vector<double>> at = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                      const char* just = nullptr, const char* font = nullptr)
    {
        // Null (and a failure) when an element could not be made.
        std::vector<MeshVertex*> v;
        for (const auto& p : at) {
            v.push_back(Vertex(mesh, p[0], p[1], p[2]));
            if (!v.back()) {
                ADD_FAILURE() << "vertex not made";
                return nullptr;
            }
        }
        MeshPolygon* polygon =
            MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_TEXT), static_cast<int>(v.size()), v.data(), 0);
        if (!polygon) {
            ADD_FAILURE() << "polygon not made";
            return nullptr;
        }
        if (text)
            PTagSet(polygon, kText, text);
        PTagSet(polygon, kFont, font ? font : TestFont().c_str());
        if (just)
            PTagSet(polygon, kJust, just);
        return polygon;
    }

    PolyTess Tess(MeshPolygon* polygon)
    {
        PolyTess tess = {};
        tess.flags = 0x3;
        if (polygon)
            polygon->type->tessellate(polygon, mesh, &tess);
        return tess;
    }

    static Box BoxOf(const PolyTess& tess)
    {
        Box box;
        for (int i = 0; i < tess.vertexCount; ++i)
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = std::min(box.lo[k], double(tess.positions[3 * i + k]));
                box.hi[k] = std::max(box.hi[k], double(tess.positions[3 * i + k]));
            }
        return box;
    }

    static bool HasPoint(const PolyTess& tess, double x, double y, double z = 0)
    {
        for (int i = 0; i < tess.vertexCount; ++i)
            if (std::fabs(tess.positions[3 * i] - x) < 1e-5 && std::fabs(tess.positions[3 * i + 1] - y) < 1e-5
                && std::fabs(tess.positions[3 * i + 2] - z) < 1e-5)
                return true;
        return false;
    }

    // Signed areas of the triangles in the xy plane (positive: counter-clockwise).
    static std::vector<double> Areas(const PolyTess& tess)
    {
        std::vector<double> out;
        for (int t = 0; t < tess.elementCount; ++t) {
            const float* a = tess.positions + 3 * tess.elements[3 * t];
            const float* b = tess.positions + 3 * tess.elements[3 * t + 1];
            const float* c = tess.positions + 3 * tess.elements[3 * t + 2];
            out.push_back(((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2.0);
        }
        return out;
    }

    static double Sum(const std::vector<double>& v)
    {
        double s = 0;
        for (double x : v)
            s += x;
        return s;
    }

    Mesh* mesh = nullptr;
};

TEST_F(TextTest, VerticesPlaceAndSizeTheText)
{
    MeshPolygon* polygon = Text("II");
    ASSERT_MADE(polygon);
    TextPolyInfo info;
    ASSERT_EQ(TEXTGetPolyInfo(mesh, polygon, &info), 1);
    EXPECT_DOUBLE_EQ(info.height, 1.0);
    EXPECT_DOUBLE_EQ(info.spacing, 0.0);
    EXPECT_STREQ(info.text, "II");
    EXPECT_EQ(info.vertical, 2);
    EXPECT_EQ(info.horizontal, 0);
    EXPECT_DOUBLE_EQ(info.reading[0], 1.0);
    EXPECT_DOUBLE_EQ(info.up[1], 1.0);
    PolyTess tess = Tess(polygon);
    ASSERT_EQ(tess.vertexCount, 8);
    EXPECT_EQ(tess.elementCount, 4);
    EXPECT_TRUE(HasPoint(tess, 0.5, 0.7));          // (500, 700) of the first character
    EXPECT_TRUE(HasPoint(tess, 0.6 + 0.5, 0.7));    // and of the second, after its pen of 600
    EXPECT_NEAR(Sum(Areas(tess)), -2 * 0.35, 1e-5); // triangles face the normal (0, 0, -1)
    EXPECT_FLOAT_EQ(tess.normals[2], -1.0f);
    EXPECT_EQ(polygon->type->usable(polygon), 1);

    // A longer reading vector adds spacing after every character, not size.
    const double moved[3] = {1.2, 0, 0};
    MeshVertexSet(mesh, polygon->vertexList[1], moved);
    ASSERT_EQ(TEXTGetPolyInfo(mesh, polygon, &info), 1);
    EXPECT_NEAR(info.spacing, 0.2, 1e-6);
    tess = Tess(polygon);
    EXPECT_TRUE(HasPoint(tess, 0.5, 0.7));
    EXPECT_TRUE(HasPoint(tess, 0.6 + 0.2 + 0.5, 0.7));
    EXPECT_FALSE(HasPoint(tess, 0.6 + 0.5, 0.7));
}

TEST_F(TextTest, FewVerticesKeepTheDefaultPlacement)
{
    MeshPolygon* polygon = Text("I", {{2, 3, 4}, {5, 3, 4}});
    ASSERT_MADE(polygon);
    PolyTess tess = Tess(polygon);
    EXPECT_TRUE(HasPoint(tess, 2 + 0.5, 3 + 0.7, 4)); // size 0.001, identity orientation
}

TEST_F(TextTest, JustificationMovesTheBox)
{
    struct Row
    {
        const char* just;
        double xlo, xhi, ylo, yhi;
    } rows[] = {
        {"", 0, 0.5, 0, 0.7},         {"CT", -0.25, 0.25, -0.7, 0},  {"CTL", 0, 0.5, -0.7, 0},
        {"rm", -0.5, 0, -0.35, 0.35}, {"xB?c", -0.25, 0.25, 0, 0.7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.just);
        MeshPolygon* polygon = Text("I", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, row.just);
        ASSERT_MADE(polygon);
        const Box box = BoxOf(Tess(polygon));
        EXPECT_NEAR(box.lo[0], row.xlo, 1e-6);
        EXPECT_NEAR(box.hi[0], row.xhi, 1e-6);
        EXPECT_NEAR(box.lo[1], row.ylo, 1e-6);
        EXPECT_NEAR(box.hi[1], row.yhi, 1e-6);
        // The corners stay those of the left and baseline box.
        float c[4][3];
        ASSERT_EQ(TEXTGetCorners(mesh, polygon, c[0], c[1], c[2], c[3]), 1);
        const float want[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.7f}, {0, 0.7f}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(c[i][0], want[i][0], 1e-6);
            EXPECT_NEAR(c[i][1], want[i][1], 1e-6);
        }
    }
}

TEST_F(TextTest, FlipReversesTheTriangles)
{
    EXPECT_NEAR(Sum(Areas(Tess(Text("O", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "F")))), 0.2, 1e-5);
}

TEST_F(TextTest, HoleStaysOpen)
{
    MeshPolygon* polygon = Text("O");
    ASSERT_MADE(polygon);
    PolyTess tess = Tess(polygon);
    const std::vector<double> areas = Areas(tess);
    EXPECT_NEAR(Sum(areas), -(0.35 - 0.15), 1e-5);
    for (int t = 0; t < tess.elementCount; ++t) {
        EXPECT_LT(areas[static_cast<size_t>(t)], 0.0);
        double cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k) {
            cx += tess.positions[3 * tess.elements[3 * t + k]] / 3;
            cy += tess.positions[3 * tess.elements[3 * t + k] + 1] / 3;
        }
        EXPECT_FALSE(cx > 0.1 && cx < 0.4 && cy > 0.1 && cy < 0.6) << "triangle " << t << " in the hole";
    }
    // The outline edges are the glyph's own eight sides, no bridge.
    PolyEdgeGeom edges = {};
    polygon->type->edge(polygon, mesh, &edges);
    EXPECT_EQ(edges.pointCount, 16);
}

// Each letter's points, triangles, outline edges and the area its triangles
// cover (all facing the normal). The crossing bars of "X" are bridged into
// one face whose walk crosses itself: its triangles cover 0.2 where the bars
// cover 0.11. The bars of "=" are bridged too but stay two faces, as the
// walk turns away from the bridge.
TEST_F(TextTest, LettersTriangulateIntoTheirOutlines)
{
    struct Row
    {
        const char* text;
        int points, triangles, edges;
        double area;
    } rows[] = {
        {"I", 4, 2, 4, 0.35}, {"O", 8, 8, 8, 0.35 - 0.15}, {"D", 18, 16, 18, 0.2393345},
        {"X", 8, 6, 8, 0.2},  {"=", 8, 4, 8, 0.05 + 0.05}, {"IOD=X", 46, 36, 46, 1.0893346},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        MeshPolygon* polygon = Text(row.text);
        ASSERT_MADE(polygon);
        PolyTess tess = Tess(polygon);
        EXPECT_EQ(tess.vertexCount, row.points);
        EXPECT_EQ(tess.elementCount, row.triangles);
        const std::vector<double> areas = Areas(tess);
        EXPECT_NEAR(Sum(areas), -row.area, 1e-6);
        EXPECT_TRUE(std::all_of(areas.begin(), areas.end(), [](double a) { return a < 0; }));
        PolyEdgeGeom edges = {};
        polygon->type->edge(polygon, mesh, &edges);
        EXPECT_EQ(edges.pointCount, 2 * row.edges);
    }
}

struct FrozenFace
{
    int character;
    std::vector<float> points;
};

void CollectFace(void* data, MeshPolygon*, int count, const float* positions, int character)
{
    static_cast<std::vector<FrozenFace>*>(data)->push_back(
        {character, std::vector<float>(positions, positions + 3 * count)});
}

TEST_F(TextTest, FreezeHandsOverEachFaceReversed)
{
    MeshPolygon* polygon = Text("IO");
    ASSERT_MADE(polygon);
    std::vector<FrozenFace> faces;
    ASSERT_EQ(TEXTFreeze(mesh, polygon, CollectFace, &faces), 1);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].character, 0);
    EXPECT_EQ(faces[1].character, 1);
    EXPECT_EQ(faces[0].points.size(), 12u);
    EXPECT_EQ(faces[1].points.size(), 30u); // 4 + 4 corners, both bridge ends twice
    for (const FrozenFace& face : faces) {
        const size_t n = face.points.size() / 3;
        double area = 0;
        for (size_t i = 0; i < n; ++i) {
            const float* a = &face.points[3 * i];
            const float* b = &face.points[3 * ((i + 1) % n)];
            area += (a[0] * b[1] - b[0] * a[1]) / 2;
        }
        EXPECT_LT(area, 0.0); // clockwise: the reverse of the counter-clockwise outline
    }
    EXPECT_EQ(Tess(polygon).elementCount, 2 + 8);
}

TEST_F(TextTest, CurvedOutlineIsSampled)
{
    MeshPolygon* polygon = Text("D");
    ASSERT_MADE(polygon);
    PolyTess tess = Tess(polygon);
    EXPECT_GT(tess.vertexCount, 6);
    // The block (0.15) and most of the cap under the curve (0.09).
    const double area = -Sum(Areas(tess));
    EXPECT_GT(area, 0.15 + 0.085);
    EXPECT_LT(area, 0.15 + 0.09 + 1e-6);
    int lines = 0, curves = 0;
    auto line = [](void* d, const double*, const double*, int, int) { ++static_cast<int*>(d)[0]; };
    auto curve = [](void* d, const double*, const double*, const double*, const double*, int, int) {
        ++static_cast<int*>(d)[1];
    };
    int counts[2] = {0, 0};
    EXPECT_EQ(TEXTScanGlyphs(mesh, polygon, line, curve, counts), 1);
    lines = counts[0];
    curves = counts[1];
    EXPECT_GE(lines, 3);
    EXPECT_EQ(curves, 1);
}

TEST_F(TextTest, ScanGlyphsIgnoresJustification)
{
    MeshPolygon* polygon = Text("II", {{0, 0, 0}, {1.2, 0, 0}, {0, 1, 0}}, "CT");
    ASSERT_MADE(polygon);
    std::vector<double> xs;
    auto line = [](void* d, const double* a, const double*, int, int) {
        static_cast<std::vector<double>*>(d)->push_back(a[0]);
    };
    EXPECT_EQ(TEXTScanGlyphs(mesh, polygon, line, nullptr, &xs), 2);
    ASSERT_FALSE(xs.empty());
    EXPECT_NEAR(*std::max_element(xs.begin(), xs.end()), 0.6 + 0.2 + 0.5, 1e-6);
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), 0.0, 1e-6);
}

TEST_F(TextTest, EmptyTextIsBoundedByTheVertices)
{
    MeshPolygon* polygon = Text("", {{-1, -2, 0}, {1, 0, 0}, {0, 3, 1}});
    ASSERT_MADE(polygon);
    EXPECT_EQ(polygon->type->usable(polygon), 1);
    PolyTess tess = Tess(polygon);
    EXPECT_EQ(tess.vertexCount, 0);
    EXPECT_EQ(tess.elementCount, 0);
    float box[6];
    polygon->type->bound(polygon, mesh, nullptr, box);
    const float want[6] = {-1, -2, 0, 1, 3, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(box[k], want[k]);
}

TEST_F(TextTest, NoRecordWithoutTextFontOrLoadableFont)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-font.pfa").string();
    MeshPolygon* polygons[] = {Text(nullptr),
                               Text("I", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr, missing.c_str())};
    ASSERT_MADE(polygons[0]);
    ASSERT_MADE(polygons[1]);
    std::vector<MeshVertex*> v = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 0, 1)};
    for (MeshVertex* vertex : v)
        ASSERT_MADE(vertex);
    MeshPolygon* noFont = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_TEXT), 3, v.data(), 0);
    ASSERT_MADE(noFont);
    PTagSet(noFont, kText, "I");
    for (MeshPolygon* polygon : {polygons[0], polygons[1], noFont}) {
        EXPECT_EQ(polygon->type->usable(polygon), 0);
        TextPolyInfo info;
        EXPECT_EQ(TEXTGetPolyInfo(mesh, polygon, &info), 0);
        float c[4][3];
        EXPECT_EQ(TEXTGetCorners(mesh, polygon, c[0], c[1], c[2], c[3]), 0);
        EXPECT_EQ(TEXTFreeze(mesh, polygon, CollectFace, nullptr), 0);
        EXPECT_EQ(TEXTScanGlyphs(mesh, polygon, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(Tess(polygon).vertexCount, 0);
    }
}

TEST_F(TextTest, UVCornersFollowTheMapPlacement)
{
    MeshPolygon* polygon = Text("I");
    ASSERT_MADE(polygon);
    VMap* map = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    ASSERT_NE(map, nullptr);
    const float uv[3][2] = {{0.5f, 0.5f}, {2.5f, 0.5f}, {0.5f, 2.5f}}; // height 2, from (0.5, 0.5)
    for (int i = 0; i < 3; ++i)
        VMapSet(map, polygon->vertexList[i], uv[i]);
    float c[4][3];
    ASSERT_EQ(TEXTGetUVCorners(mesh, map, polygon, c[0], c[1], c[2], c[3]), 1);
    EXPECT_NEAR(c[0][0], 0.5, 1e-6);
    EXPECT_NEAR(c[0][1], 0.5, 1e-6);
    EXPECT_NEAR(c[2][0], 0.5 + 1.0, 1e-6);
    EXPECT_NEAR(c[2][1], 0.5 + 1.4, 1e-6);
}

} // namespace

namespace {

TEST_F(TextTest, VertexBuffersCarryPointsTrianglesAndOutlines)
{
    // Two polygons: the second one's indices start after the first one's 8 points.
    MeshPolygon* polygons[2] = {Text("II"), Text("I", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}})};
    ASSERT_MADE(polygons[0]);
    ASSERT_MADE(polygons[1]);
    PolyVBDesc d[4] = {};
    const int kinds[4][2] = {{POLYVB_SURFACE, POLYVB_TRIANGLES},
                             {POLYVB_WIRE, POLYVB_LINES},
                             {POLYVB_SURFACE, POLYVB_POSITIONS},
                             {POLYVB_SURFACE, POLYVB_NORMALS}};
    for (int i = 0; i < 4; ++i) {
        d[i].pass = kinds[i][0];
        d[i].kind = kinds[i][1];
    }
    PolyVBuf* buffer = PolyVBufCreate(mesh, d, 4);
    ASSERT_NE(buffer, nullptr);
    PolyVBufResetCount(buffer);
    for (MeshPolygon* polygon : polygons)
        PolyVBufCountPoly(polygon, buffer);
    EXPECT_EQ(d[0].elementCount, 6);
    EXPECT_EQ(d[1].elementCount, 12);
    EXPECT_EQ(d[2].vertexCount, 12);
    ASSERT_EQ(PolyVBufAllocate(buffer, 0), 1);
    PolyVBufResetCount(buffer);
    for (PolyVBDesc& desc : d)
        AVBUpdateBegin(desc.buffer, 0);
    for (MeshPolygon* polygon : polygons)
        PolyVBufGenPoly(polygon, buffer);
    for (PolyVBDesc& desc : d)
        AVBUpdateEnd(desc.buffer);
    PolyVBufDestroy(buffer);

    auto data = [](const PolyVBDesc& desc, int* n) {
        int components = 0, count = 0;
        void* p = AVBGetSystemData(desc.buffer, nullptr, &components, &count, nullptr);
        *n = components * count;
        return p;
    };
    int n = 0;
    const auto* triangles = static_cast<const uint32_t*>(data(d[0], &n));
    ASSERT_EQ(n, 18);
    for (int i = 0; i < 12; ++i)
        EXPECT_LT(triangles[i], 8u);
    for (int i = 12; i < 18; ++i)
        EXPECT_GE(triangles[i], 8u);
    const auto* positions = static_cast<const float*>(data(d[2], &n));
    ASSERT_EQ(n, 36);
    bool corner = false;
    for (int i = 8; i < 12; ++i)
        corner |= positions[3 * i] == 0.5f && std::fabs(positions[3 * i + 1] - 0.7f) < 1e-6f
            && positions[3 * i + 2] == 1.0f;
    EXPECT_TRUE(corner);
    const auto* normals = static_cast<const float*>(data(d[3], &n));
    EXPECT_FLOAT_EQ(normals[2], -1.0f);
    for (PolyVBDesc& desc : d)
        AVBDestroy(desc.buffer);
}

} // namespace
