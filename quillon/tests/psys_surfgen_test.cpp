// psys_surfgen_test.cpp -- surface generators: points over a mesh item's
// square, the log lines, the maximum count, the minimum distance, hidden
// surfaces, repeatability, and the generator as a particle source.
#include <math.h>

#include <array>
#include <memory>
#include <string>

#include <sollum/evalstack.h>
#include <sollum/log.h>

#include <quillon/iloc.h>
#include <quillon/itemtype.h>
#include <quillon/meshstack.h>
#include <quillon/meshvmap.h>

#include "psys_fixture.h"
#include "mbin_fixture.h"

namespace {

struct Points
{
    std::vector<std::array<double, 3>> at;
    std::vector<double> normalLength;
};

class SurfGenTest : public PSysTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PSysTest::SetUp());
        groups = std::make_unique<MaterialGroups>(scene, std::initializer_list<const char*>{});
        log = LogSubSystemLookup("surfGen");
        ASSERT_MADE(log);
        LogSubSystemClearAll(log);
        square = Make(IMESH_TYPE_MESH);
        Mesh* mesh = square ? Stored(square) : nullptr;
        ASSERT_MADE(mesh);
        std::vector<MeshVertex*> v;
        const double corners[4][2] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
        for (const auto& c : corners)
            ASSERT_MADE(v.emplace_back(Vertex(mesh, c[0], 0.0, c[1])));
        ASSERT_MADE(Face(mesh, v));
        gen = Make(SurfGenItemType());
        ASSERT_MADE(gen);
        // A layer applies to the bins under the render item's shader tree.
        CineItem* render = CineItemByIndex(scene, CineLookupType("render"), 0);
        ASSERT_MADE(render);
        Step([&] { CineItemSetParent(gen, render, -1); });
    }
    void TearDown() override
    {
        if (log)
            XObjectRelease(log);
        groups.reset();
        PSysTest::TearDown();
    }
    std::unique_ptr<MaterialGroups> groups;

    void Set(CineItem* item, const char* channel, double value)
    {
        const int32_t c = CineItemLookupChannel(item, channel);
        ASSERT_GE(c, 0) << channel;
        Step([&] { CineActionSetConstant(setup, item, c, value); });
    }

    // The generated points, read from a new evaluation.
    Points Generate()
    {
        Points out;
        CineEval* eval = Evaluation();
        if (!eval)
            return out;
        auto* stack = static_cast<EvalStack*>(CineEvalChannelVal(eval, gen, CineItemLookupChannel(gen, "mesh")));
        Mesh* mesh = stack ? MeshStackEvaluate(stack) : nullptr;
        EXPECT_NE(mesh, nullptr);
        VMap* normals = mesh ? VMapFindPublic(mesh, VMAP_NORMAL, "normals", 0) : nullptr;
        for (int i = 0; mesh && i < MeshNumVrts(mesh); ++i) {
            MeshVertex* v = MeshVrtByIndex(mesh, static_cast<uint32_t>(i));
            double p[3];
            MeshVertexPos(mesh, v, p);
            out.at.push_back({p[0], p[1], p[2]});
            const float* n = normals ? VMapGet(normals, v) : nullptr;
            out.normalLength.push_back(n ? sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) : -1.0);
        }
        CineEvalDestroy(eval);
        return out;
    }

    // The message and type of the newest log entry, or "" when there is none.
    std::string LastLine(ZTresult* type = nullptr)
    {
        const int32_t n = LogSubSystemEntryCount(log);
        if (n <= 0)
            return "";
        LogEntry* e = LogSubSystemPeekEntryByIndex(log, n - 1);
        if (type)
            *type = LogEntryType(e);
        const char* text = e ? LogEntryMessage(e) : nullptr;
        return text ? text : "";
    }

    LogSubSystem* log = nullptr;
    CineItem* square = nullptr;
    CineItem* gen = nullptr;
};

TEST_F(SurfGenTest, PointsCoverTheSurfacesAndTheLogCountsThem)
{
    ASSERT_NO_FATAL_FAILURE(Set(gen, "spacing", 0.5));
    const Points got = Generate();
    ASSERT_FALSE(got.at.empty());
    for (size_t i = 0; i < got.at.size(); ++i) {
        EXPECT_NEAR(got.at[i][1], 0.0, 1e-5);
        EXPECT_GE(got.at[i][0], -1e-5);
        EXPECT_LE(got.at[i][0], 4.0 + 1e-5);
        EXPECT_NEAR(got.normalLength[i], 1.0, 1e-5); // the scale of every point
    }
    ZTresult type = 0;
    const std::string name = CineItemUniqueName(gen);
    EXPECT_EQ(LastLine(&type), "Generator '" + name + "': " + std::to_string(got.at.size()) + " particles created\n");
    EXPECT_EQ(type, 1);
    const Points again = Generate();
    ASSERT_EQ(again.at.size(), got.at.size());
    for (size_t i = 0; i < got.at.size(); ++i)
        EXPECT_EQ(again.at[i], got.at[i]); // one seed, the same points

    // As a particle source: one particle per point.
    EXPECT_TRUE(ReplicatorTestParticle(SurfGenItemType()));
    EXPECT_EQ(Sample(gen, 0, 1).size(), got.at.size());
}

TEST_F(SurfGenTest, DisabledGivesAnEmptyMeshWithoutALogLine)
{
    ASSERT_NO_FATAL_FAILURE(Set(gen, "enable", 0));
    EXPECT_TRUE(Generate().at.empty());
    EXPECT_EQ(LogSubSystemEntryCount(log), 0);
}

TEST_F(SurfGenTest, TheMaximumCountCapsThePointsAndIsLogged)
{
    ASSERT_NO_FATAL_FAILURE(Set(gen, "spacing", 0.5));
    const std::string ceiling = "Generator '" + std::string(CineItemUniqueName(gen)) + "': particle ceiling exceeded\n";
    for (int max : {0, 5}) {
        SCOPED_TRACE(max);
        ASSERT_NO_FATAL_FAILURE(Set(gen, "maxCount", max));
        EXPECT_EQ(Generate().at.size(), static_cast<size_t>(max));
        ZTresult type = 0;
        EXPECT_EQ(LastLine(&type), ceiling);
        EXPECT_EQ(type, 2);
    }
}

TEST_F(SurfGenTest, TheMinimumDistanceIsAtMostTheSpacingAndZeroSetsNone)
{
    ASSERT_NO_FATAL_FAILURE(Set(gen, "spacing", 0.5));
    ASSERT_NO_FATAL_FAILURE(Set(gen, "minDist", 0.5));
    const Points spaced = Generate();
    ASSERT_FALSE(spaced.at.empty());
    for (size_t i = 0; i < spaced.at.size(); ++i)
        for (size_t j = i + 1; j < spaced.at.size(); ++j) {
            const double dx = spaced.at[i][0] - spaced.at[j][0], dz = spaced.at[i][2] - spaced.at[j][2];
            EXPECT_GE(sqrt(dx * dx + dz * dz), 0.5 - 1e-6);
        }
    ASSERT_NO_FATAL_FAILURE(Set(gen, "minDist", 3.0));
    const Points larger = Generate();
    ASSERT_EQ(larger.at.size(), spaced.at.size());
    for (size_t i = 0; i < spaced.at.size(); ++i)
        EXPECT_EQ(larger.at[i], spaced.at[i]);
    ASSERT_NO_FATAL_FAILURE(Set(gen, "minDist", 0.0));
    EXPECT_GT(Generate().at.size(), spaced.at.size());
}

TEST_F(SurfGenTest, AHiddenSurfaceLosesItsPoints)
{
    ASSERT_NO_FATAL_FAILURE(Set(gen, "spacing", 0.5));
    ASSERT_FALSE(Generate().at.empty());
    Step([&] { CineActionSetConstantInt(setup, square, ILOC_CHAN_HVISIBLE, 4); });
    EXPECT_TRUE(Generate().at.empty());
}

} // namespace
