// psys_vector_test.cpp -- particle vectors (growth, kill, delete, copy,
// packet access), the two generators, and vector stacks with their cache
// and shared entries.
#include <memory>
#include <set>

#include <sollum/scan.h>

#include <quillon/svec.h>

#include "psys_fixture.h"

namespace {

// A vector destroyed when the test leaves it.
struct Vec
{
    PVector* pv;
    explicit Vec(PVector* p) : pv(p) {}
    ~Vec() { PVDestroy(pv); }
    Vec(const Vec&) = delete;
    Vec& operator=(const Vec&) = delete;
};

void AddWithIds(PVector* pv, int n)
{
    for (int i = 0; i < n; ++i) {
        const int at = PVAddParticle(pv);
        ASSERT_GE(at, 0);
        PSysState* s = PVStatePacket(pv, at);
        ASSERT_MADE(s);
        s->id = at;
    }
}

TEST_F(PSysTest, PacketsAreDeclaredForSampleAndParticleVectors)
{
    const char* const names[4] = {PSYS_PACKET_STATE, PSYS_PACKET_DYNA, PSYS_PACKET_SHAPE, PSYS_PACKET_COLOR};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(VPacketOffset(PSYS_CATEGORY, names[i]), i);
        EXPECT_GE(VPacketOffset("sample", names[i]), 0);
    }
    EXPECT_EQ(VPacketSize(PSYS_CATEGORY, 1), static_cast<int>(sizeof(PSysDynamics)));
}

TEST_F(PSysTest, TheTwoHundredAndFirstParticleGrowsEveryArray)
{
    Vec v(PVCreate());
    ASSERT_MADE(v.pv);
    ASSERT_NO_FATAL_FAILURE(AddWithIds(v.pv, 200));
    PSysDynamics* d = PVDynaPacket(v.pv, 7);
    ASSERT_MADE(d);
    EXPECT_EQ(d->weight, 1.0f); // initialised by the packet
    d->position[0] = 3.0f;
    EXPECT_EQ(PVPacket(v.pv, 200, 0), nullptr); // past the arrays: no record
    EXPECT_EQ(PVAddParticle(v.pv), 200);
    EXPECT_EQ(PVDynaPacket(v.pv, 7)->position[0], 3.0f);
    EXPECT_EQ(PVStatePacket(v.pv, 199)->id, 199);
    ASSERT_MADE(PVPacket(v.pv, 399, 1));
    EXPECT_EQ(PVDynaPacket(v.pv, 300)->weight, 1.0f);
    EXPECT_EQ(PVPacket(v.pv, 400, 1), nullptr);
    EXPECT_EQ(PVGetPacket(v.pv, 300, 1), nullptr); // past the count
    EXPECT_EQ(PVGetPacket(v.pv, 5, 3), nullptr);   // colour never made
    ASSERT_MADE(PVColorPacket(v.pv, 0));
    EXPECT_EQ(PVColorPacket(v.pv, 250)->rgba[3], 1.0f);
}

TEST_F(PSysTest, KilledParticlesStayAndDeletedOnesCloseTheGap)
{
    Vec v(PVCreate());
    ASSERT_MADE(v.pv);
    ASSERT_NO_FATAL_FAILURE(AddWithIds(v.pv, 3));
    PVKillParticle(v.pv, 1);
    EXPECT_EQ(PVParticleCount(v.pv), 3);
    EXPECT_EQ(PVStatePacket(v.pv, 1)->state, PSYS_KILLED);
    EXPECT_EQ(PVDelParticle(v.pv, 0), 2);
    EXPECT_EQ(PVStatePacket(v.pv, 0)->id, 1);
    EXPECT_EQ(PVStatePacket(v.pv, 1)->id, 2);
    EXPECT_EQ(PVDelParticle(v.pv, 2), 2); // past the count: nothing
    EXPECT_EQ(PVDelParticle(v.pv, -1), 2);
}

TEST_F(PSysTest, CopyTakesTheSourceOnlyWhenItHasArrays)
{
    Vec src(PVCreate()), dst(PVCreate()), empty(PVCreate());
    ASSERT_MADE(src.pv);
    ASSERT_MADE(dst.pv);
    ASSERT_MADE(empty.pv);
    ASSERT_NO_FATAL_FAILURE(AddWithIds(dst.pv, 2));
    PVCopy(dst.pv, empty.pv);
    EXPECT_EQ(PVParticleCount(dst.pv), 2);
    ASSERT_MADE(PVShapePacket(dst.pv, 1));
    PVShapePacket(dst.pv, 1)->size[0] = 9.0f;
    ASSERT_NO_FATAL_FAILURE(AddWithIds(src.pv, 250));
    PVCopy(dst.pv, src.pv);
    EXPECT_EQ(PVParticleCount(dst.pv), 250);
    EXPECT_EQ(PVStatePacket(dst.pv, 249)->id, 249);
    // The shape array src lacks stays, at the new capacity.
    EXPECT_EQ(PVShapePacket(dst.pv, 1)->size[0], 9.0f);
    ASSERT_MADE(PVShapePacket(dst.pv, 399));
    PVInvalidate(dst.pv);
    EXPECT_TRUE(PVDirty(dst.pv));
    PVClear(dst.pv);
    EXPECT_FALSE(PVDirty(dst.pv));
    EXPECT_EQ(PVParticleCount(dst.pv), 0);
}

TEST_F(PSysTest, GeneratorsGiveAGridAndTheSameRandomSet)
{
    Vec plane(PlaneParticles(1.0f, 1.0f, 0.5f));
    ASSERT_MADE(plane.pv);
    ASSERT_EQ(PVParticleCount(plane.pv), 16);
    std::set<float> xs, zs;
    for (int i = 0; i < 16; ++i) {
        const PSysDynamics* d = PVDynaPacket(plane.pv, i);
        xs.insert(d->position[0]);
        zs.insert(d->position[2]);
        EXPECT_EQ(d->position[1], 0.0f);
        EXPECT_EQ(PVStatePacket(plane.pv, i)->id, i);
        EXPECT_EQ(PVStatePacket(plane.pv, i)->state, PSYS_ALIVE);
    }
    const std::set<float> grid = {-1.0f, -0.5f, 0.0f, 0.5f};
    EXPECT_EQ(xs, grid);
    EXPECT_EQ(zs, grid);
    for (float step : {0.0f, -1.0f}) {
        Vec none(PlaneParticles(1.0f, 1.0f, step));
        ASSERT_MADE(none.pv);
        EXPECT_EQ(PVParticleCount(none.pv), 0);
    }

    SeedRandom(77);
    const float next = FRandom();
    SeedRandom(77);
    Vec a(RandomParticles(1.0f, 0.5f, 42)), b(RandomParticles(1.0f, 0.5f, 42));
    EXPECT_EQ(FRandom(), next); // the global sequence is left alone
    ASSERT_MADE(a.pv);
    ASSERT_MADE(b.pv);
    ASSERT_EQ(PVParticleCount(a.pv), 100);
    int32_t state = 0;
    const float x0 = (2.0f * NextRandom(&state) - 1.0f) * 2.5f;
    EXPECT_FLOAT_EQ(PVDynaPacket(a.pv, 0)->position[0], x0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(memcmp(PVDynaPacket(a.pv, i), PVDynaPacket(b.pv, i), sizeof(PSysDynamics)), 0);
        EXPECT_EQ(memcmp(PVShapePacket(a.pv, i), PVShapePacket(b.pv, i), sizeof(PSysShape)), 0);
        EXPECT_EQ(PVStatePacket(a.pv, i)->value, 42u);
    }
}

TEST_F(PSysTest, ParticlesCopyIntoSampleVectorsByPacketName)
{
    Vec plane(PlaneParticles(1.0f, 1.0f, 1.0f));
    ASSERT_MADE(plane.pv);
    ASSERT_EQ(PVParticleCount(plane.pv), 4);
    GenVector* v = ParticleToSampleVector(plane.pv, 3, nullptr);
    std::unique_ptr<GenVector, void (*)(GenVector*)> hold(v, GVDestroy);
    ASSERT_MADE(v);
    EXPECT_STREQ(GVCategory(v), "sample");
    ASSERT_MADE(SVPDynaPacket(v));
    EXPECT_EQ(memcmp(SVPDynaPacket(v), PVDynaPacket(plane.pv, 3), sizeof(PSysDynamics)), 0);
    EXPECT_EQ(SVPStatePacket(v)->id, 3);
    EXPECT_EQ(ParticleToSampleVector(plane.pv, 9, v), v); // past the count: nothing copied
    EXPECT_EQ(SVPStatePacket(v)->id, 3);
}

// A filter that appends one particle and counts its runs.
struct Adder
{
    int runs = 0;
    int sawNull = 0;
};

void AddOne(void* data, PVector* pv)
{
    auto* a = static_cast<Adder*>(data);
    ++a->runs;
    if (!pv) {
        ++a->sawNull;
        return;
    }
    PVAddParticle(pv);
}

const PVStackFilter kAdder = {nullptr, AddOne};

TEST_F(PSysTest, StacksCacheTheirResultAndCopyASharedLowerResult)
{
    Adder bottom, top;
    PVStack* a = PVStackCreate();
    ASSERT_MADE(a);
    Vec three(PVCreate());
    ASSERT_MADE(three.pv);
    ASSERT_NO_FATAL_FAILURE(AddWithIds(three.pv, 3));
    PVector* given = PVCreate();
    ASSERT_MADE(given);
    PVCopy(given, three.pv);
    EXPECT_EQ(PVStackApplyPVec(a, given), 1);
    EXPECT_EQ(PVStackAddFilter(a, &kAdder, &bottom), 1);
    PVStack* b = PVStackCopy(a);
    ASSERT_MADE(b);
    EXPECT_EQ(PVStackAddFilter(b, &kAdder, &top), 1);

    PVector* rb = PVStackEvaluate(b);
    ASSERT_MADE(rb);
    EXPECT_EQ(PVParticleCount(rb), 5);
    EXPECT_EQ(PVStackEvaluate(b), rb); // cached
    EXPECT_EQ(top.sawNull, 0);
    PVector* ra = PVStackEvaluate(a); // the shared entry kept its own result
    ASSERT_MADE(ra);
    EXPECT_NE(ra, rb);
    EXPECT_EQ(PVParticleCount(ra), 4);
    EXPECT_EQ(bottom.runs, 1);
    EXPECT_EQ(top.runs, 1);
    PVStackDestroy(b);
    PVStackDestroy(a);
    PVStack* empty = PVStackCreate();
    ASSERT_MADE(empty);
    EXPECT_EQ(PVStackEvaluate(empty), nullptr);
    PVStackDestroy(empty);
}

} // namespace
