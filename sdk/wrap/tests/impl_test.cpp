// Server implementation bases and visitors: the defaults of the loader and
// saver bases, and the enumeration protocol between the engine's accessors and
// a plug-in visitor.
#include "wrap_test_util.h"

#include <ztwrap/impl.h>
#include <ztwrap/mesh.h>

namespace {

struct RecognizeOnly : CZtImpl_Loader
{
    ZTresult recognize(ZtLoadRequest*) override { return ZTe_OK; }
};

struct SaveOnly : CZtImpl_Saver
{
    ZTresult save(void*, const char*, void*) override { return ZTe_OK; }
};

void* Spawn(CZtGenericPolymorph& p, CZtInterfaceRecord* record)
{
    p.addInterface(record);
    return p.spawn(nullptr);
}

TEST(ImplBases, OverriddenOperationsOnlyAndTheRestNotImplemented)
{
    CZtPolymorph<RecognizeOnly> loaders;
    void* loader = Spawn(loaders, ZtLoaderInterface<RecognizeOnly>());
    const auto* l = static_cast<const IZtLoaderTable*>(static_cast<ZtEntry*>(loader)->table);
    ZtLoadRequest request = {};
    void* out = &out;
    EXPECT_EQ(l->Recognize(loader, &request), ZTe_OK);
    EXPECT_EQ(l->LoadObject(loader, &request, &out), ZTe_NOTIMPL);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(l->LoadInto(loader, &request, nullptr), ZTe_NOTIMPL);
    EXPECT_EQ(l->Cleanup(loader, &request), ZTe_NOTIMPL);
    l->Release(loader);

    CZtPolymorph<SaveOnly> savers;
    void* saver = Spawn(savers, ZtSaverInterface<SaveOnly>());
    const auto* s = static_cast<const IZtSaverTable*>(static_cast<ZtEntry*>(saver)->table);
    EXPECT_EQ(s->Verify(saver, nullptr, nullptr), ZTe_NOTIMPL); // which the host takes as yes
    EXPECT_EQ(s->Save(saver, nullptr, "x", nullptr), ZTe_OK);
    s->Release(saver);
}

class Walks : public ::testing::Test
{
protected:
    // A mesh of n points and its point accessor.
    void Make(int n)
    {
        auto data = std::make_shared<ztfake::MeshData>();
        for (int i = 0; i < n; ++i)
            data->points.push_back(ztfake::MeshData::Point{{double(i), 0, 0}});
        auto* mesh = new ztfake::Mesh(data, true);
        ASSERT_TRUE(m.adopt(mesh->first()));
        ASSERT_TRUE(m.GetPoints(points));
    }
    CZtUser_Mesh m;
    CZtUser_Point points;
};

TEST_F(Walks, TheVisitorsResultsDecideTheWalk)
{
    const struct
    {
        int points;
        ZTresult answer;
        int calls;
        ZTresult result;
    } cases[] = {
        {3, ZTe_FALSE, 3, ZTe_OK},      // any non-negative code goes on
        {3, ZTe_OK, 3, ZTe_OK},         //
        {3, ZTe_FAILED, 1, ZTe_FAILED}, // the first failure stops, and is the result
        {0, ZTe_FAILED, 0, ZTe_OK},     // an empty mesh never calls the visitor
    };
    for (const auto& c : cases) {
        Make(c.points);
        wraptest::CountingVisitor v;
        v.answer = c.answer;
        EXPECT_EQ(points.Enum(v), c.result) << c.points << " " << c.answer;
        EXPECT_EQ(v.calls, c.calls) << c.points << " " << c.answer;
    }
}

TEST_F(Walks, AMonitorThatAbortsStopsAfterTheCurrentElement)
{
    Make(4);
    wraptest::CountingVisitor v;
    auto* monitor = new ztfake::Monitor;
    monitor->abortAt(2);
    {
        CZtInst_OneVisitor<CZtGenericVisitor> walker(&v);
        EXPECT_EQ(points.Enumerate(0u, walker.visitorInterface(), monitor->first()), ZTe_OK);
    }
    EXPECT_EQ(v.calls, 2);
    monitor->release();
}

// A visitor reading the accessor it walks: the position of each point.
struct Positions : CZtImpl_AbstractVisitor
{
    explicit Positions(const CZtUser_Point& p)
        : points(p)
    {}
    ZTresult evaluate() override
    {
        float pos[3];
        const ZTresult code = points.Pos(pos);
        xs.push_back(pos[0]);
        return code;
    }
    const CZtUser_Point& points;
    std::vector<float> xs;
};

TEST_F(Walks, TheVisitorReadsTheElementTheAccessorStandsOn)
{
    Make(3);
    Positions v(points);
    EXPECT_EQ(points.Enum(v), ZTe_OK);
    EXPECT_EQ(v.xs, (std::vector<float>{0, 1, 2}));
}

} // namespace
