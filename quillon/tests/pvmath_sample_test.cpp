// Sample meshes, the displacement switch and UV distortion colours.
#include <string>
#include <vector>

#include "capture.h"
#include <sollum/debug.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathsample.h>

#include "pvmath_fixture.h"

namespace {

using SampleTest = PolyGeomTest;

TEST_F(SampleTest, SampleMeshesBelongToTheStartedLibrary)
{
    Mesh* early = MeshCreate();
    {
        DebugCapture cap;
        DBenable(1);
        EXPECT_EQ(AddSampleMesh(early, "early"), -1);
        DBenable(0);
        EXPECT_NE(cap.str().find("#[fail] <quillon/pvmath>:"), std::string::npos) << cap.str();
    }
    EXPECT_EQ(SampleMeshCount(), 0);
    MeshDestroy(early);

    ASSERT_EQ(PVMathStartup(), 1);
    Mesh* ball = MeshCreate();
    Mesh* cube = MeshCreate();
    EXPECT_EQ(AddSampleMesh(ball, "ball"), 1);
    EXPECT_EQ(AddSampleMesh(cube, "cube"), 2);
    EXPECT_EQ(SampleMeshLookup("cube"), cube);
    EXPECT_EQ(SampleMeshLookup("Cube"), nullptr);
    EXPECT_EQ(SampleMeshByIndex(0), ball);
    EXPECT_STREQ(SampleMeshName(1), "cube");
    PVMathShutdown(); // destroys both
    EXPECT_EQ(SampleMeshCount(), 0);
}

int s_refreshes;

TEST_F(SampleTest, DisplacementSwitch)
{
    EXPECT_EQ(GLDisplacement(), 1);
    const MeshBinDispFn old = MeshSetBinDispInvalidate([](void* bin, void* item) {
        EXPECT_EQ(bin, nullptr);
        EXPECT_EQ(item, nullptr);
        ++s_refreshes;
    });
    s_refreshes = 0;
    GLSetDisplacement(0);
    EXPECT_EQ(GLDisplacement(), 0);
    EXPECT_EQ(s_refreshes, 0);
    GLSetDisplacement(1);
    EXPECT_EQ(GLDisplacement(), 1);
    EXPECT_EQ(s_refreshes, 1);
    MeshSetBinDispInvalidate(old);
}

// Two rectangles of the given 3D widths (height 1) whose UVs are rectangles
// of the given widths; the colour of the first.
class DistortionTest : public PolyGeomTest
{
protected:
    std::vector<float> FirstColour(double w0, double w1, double u0, double u1, uint32_t colourType,
                                   int* result)
    {
        VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
        VMap* colour = VMapCreate(mesh, colourType);
        MeshPolygon* first = nullptr;
        double x = 0.0;
        for (auto [w, u] : {std::pair{w0, u0}, std::pair{w1, u1}}) {
            MeshPolygon* p = Polygon({{x, 0}, {x + w, 0}, {x + w, 1}, {x, 1}});
            const float values[4][2] = {{0, 0}, {float(u), 0}, {float(u), 1}, {0, 1}};
            for (int i = 0; i < 4; ++i)
                VMapSet(uv, p->vertexList[i], values[i]);
            first = first ? first : p;
            x += w + 1;
        }
        *result = VMapSetUVDistotionColor(mesh, uv, colour);
        const float* c = VMapEval(colour, first->vertexList[0], first);
        return c ? std::vector<float>(c, c + VMapDimension(colour)) : std::vector<float>{};
    }
};

TEST_F(DistortionTest, ColoursByTheShareOfUVRoom)
{
    const float c0 = 0.50196081f, g0 = 0.54901963f;
    struct Case
    {
        double w0, w1, u0, u1;
        uint32_t type;
        std::vector<float> colour;
    };
    const Case cases[] = {
        {1, 3, 4, 12, VMAP_RGB, {c0, g0, c0}},                           // uniformly scaled
        {1, 1, 1, 7, VMAP_RGB, {1, 0, 0}},                               // a quarter of its share
        {1, 7, 1, 1, VMAP_RGBA, {c0 / 2, g0 / 2, 0.5f + c0 / 2, -0.5f}}, // four times its share
    };
    for (const Case& c : cases) {
        MeshClear(mesh);
        int result = -2;
        const std::vector<float> got = FirstColour(c.w0, c.w1, c.u0, c.u1, c.type, &result);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(got.size(), c.colour.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.colour[i], 1e-6) << c.w1 << " #" << i;
    }
}

TEST_F(DistortionTest, RefusesWrongMapsAndZeroAreas)
{
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    VMap* rgb = VMapCreate(mesh, VMAP_RGB);
    MeshPolygon* p = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const float zero[2] = {0, 0}, grey[3] = {0.25f, 0.25f, 0.25f};
    for (int i = 0; i < 4; ++i)
        VMapSet(uv, p->vertexList[i], zero);
    VMapSet(rgb, p->vertexList[0], grey);
    EXPECT_EQ(VMapSetUVDistotionColor(mesh, rgb, rgb), -1);
    EXPECT_EQ(VMapSetUVDistotionColor(mesh, uv, uv), -1);
    EXPECT_EQ(VMapSetUVDistotionColor(mesh, uv, nullptr), -1);
    EXPECT_EQ(VMapSetUVDistotionColor(mesh, uv, rgb), 1); // no UV area
    ASSERT_NE(VMapGet(rgb, p->vertexList[0]), nullptr);
    EXPECT_EQ(VMapGet(rgb, p->vertexList[0])[0], 0.25f);
    EXPECT_EQ(VMapNumEntries(rgb), 1);
}

} // namespace
