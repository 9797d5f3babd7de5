// tpipe_packet_test.cpp -- the tool vector packets: the transform packet's
// operations and reset, the accessors, and the default-object tests.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;

ToolXfrmPacket Xfrm(uint32_t flags, const double* matrix)
{
    ToolXfrmPacket x;
    TVXfrmIdentity(&x);
    x.flags = flags;
    x.offset[0] = 1.0;
    x.offset[1] = -2.0;
    x.offset[2] = 0.5;
    if (matrix)
        memcpy(x.matrix, matrix, sizeof(x.matrix));
    return x;
}

TEST(ToolXfrm, FlagsChooseWhatApplies)
{
    const double scale[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4};
    struct Row
    {
        uint32_t flags;
        int answer;
        double x, y, z;
    };
    const Row rows[] = {
        {0, 0, 1, 1, 1},          // nothing
        {1, 1, 2, -1, 1.5},       // offset only
        {2, 1, 2, 3, 4},          // matrix only
        {3, 1, 3, 1, 4.5},        // matrix, then offset
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        ToolXfrmPacket x = Xfrm(r.flags, scale);
        double p[3] = {1, 1, 1};
        EXPECT_EQ(TVXfrmApply(&x, p), r.answer);
        EXPECT_EQ(p[0], r.x);
        EXPECT_EQ(p[1], r.y);
        EXPECT_EQ(p[2], r.z);
        float f[3] = {1, 1, 1};
        EXPECT_EQ(TVXfrmApplyF(&x, f), r.answer);
        EXPECT_EQ(f[2], static_cast<float>(r.z));
    }
}

TEST(ToolXfrm, InverseUndoesApply)
{
    // A rotation without the inverse bit uses the transpose.
    const double c = cos(0.7), s = sin(0.7);
    const double rotation[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    ToolXfrmPacket r = Xfrm(3, rotation);
    // Any invertible matrix with its inverse filled and bit 2 set.
    const double shear[9] = {1, 2, 0, 0, 1, 0, 0, 0, 2};
    const double shearInverse[9] = {1, -2, 0, 0, 1, 0, 0, 0, 0.5};
    ToolXfrmPacket m = Xfrm(7, shear);
    memcpy(m.inverse, shearInverse, sizeof(m.inverse));
    for (ToolXfrmPacket* x : {&r, &m}) {
        double p[3] = {0.3, -1.7, 2.2};
        TVXfrmApply(x, p);
        EXPECT_EQ(TVXfrmApplyInverse(x, p), 1);
        EXPECT_NEAR(p[0], 0.3, 1e-12);
        EXPECT_NEAR(p[1], -1.7, 1e-12);
        EXPECT_NEAR(p[2], 2.2, 1e-12);
        float f[3] = {0.3f, -1.7f, 2.2f};
        TVXfrmApplyF(x, f);
        TVXfrmApplyInverseF(x, f);
        EXPECT_NEAR(f[1], -1.7f, 1e-5);
    }
}

TEST(ToolXfrm, IdentityTest)
{
    ToolXfrmPacket x;
    EXPECT_EQ(TVXfrmIdentity(&x), 1);
    EXPECT_EQ(x.flags, 0u);
    EXPECT_EQ(TVXfrmIsIdentity(&x), 1);
    x.offset[1] = -0.0;
    x.flags = 3;           // not consulted
    x.inverse[1] = 5.0;    // not consulted
    EXPECT_EQ(TVXfrmIsIdentity(&x), 1);
    x.offset[2] = NAN;
    EXPECT_EQ(TVXfrmIsIdentity(&x), 0);
    x.offset[2] = 0.0;
    x.matrix[4] = nextafter(1.0, 2.0);
    EXPECT_EQ(TVXfrmIsIdentity(&x), 0);
    x.matrix[4] = 1.0;
    x.matrix[8] = NAN;
    EXPECT_EQ(TVXfrmIsIdentity(&x), 0);
}

class ToolPackets : public TPipeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TPipeFixture::SetUp());
        vector = GVCreate("tool", nullptr, 0);
        ASSERT_MADE(vector);
    }
    void TearDown() override
    {
        GVDestroy(vector);
        TPipeFixture::TearDown();
    }
    GenVector* vector = nullptr;
};

TEST_F(ToolPackets, ResetXfrmKeepsOffsetAndFlags)
{
    ToolXfrmPacket* x = TVXfrmPacket(vector);
    ASSERT_MADE(x);
    EXPECT_EQ(TVXfrmIsIdentity(x), 1); // initialised to identity
    x->offset[0] = 4.0;
    x->flags = 1;
    x->matrix[0] = 9.0;
    x->inverse[8] = 9.0;
    GVReset(vector);
    x = TVXfrmPacket(vector);
    EXPECT_EQ(x->offset[0], 4.0);
    EXPECT_EQ(x->flags, 1u);
    EXPECT_EQ(x->matrix[0], 1.0);
    EXPECT_EQ(x->inverse[8], 1.0);
}

TEST_F(ToolPackets, DataPacketsAndSetters)
{
    ASSERT_MADE(TVSubjectPacket(vector));
    ASSERT_MADE(TVAxisPacket(vector));
    double* center = TVActionCenterPacket(vector);
    ASSERT_MADE(center);
    center[1] = 2.0;
    EXPECT_EQ(TVActionCenterPacket(vector)[1], 2.0);
    unsigned char content[80] = {};
    content[0] = 0x5A;
    TVContentSetPacket(vector, content);
    EXPECT_EQ(static_cast<unsigned char*>(TVContentPacket(vector))[0], 0x5A);
    ASSERT_MADE(TVSymmetryPacket(vector));
    ASSERT_MADE(TVTexturePacket(vector));
}

// A falloff of a tool: its own weight method is never the default, even
// when it answers 1.0 too.
double OwnWeight(void*, const double*, void*, void*) noexcept
{
    return 1.0;
}
double OwnScreen(void*, void*, double, double) noexcept
{
    return 0.5;
}

TEST_F(ToolPackets, FalloffOfAToolIsNotDefault)
{
    static IZtFalloffTable table = {nullptr, nullptr, nullptr, OwnWeight, OwnScreen};
    if (!XCOMSetPacket("test.falloff", 0, nullptr, nullptr)) {
        XCOMDefineObject("test.falloff", nullptr);
        XCOMAddInterface("test.falloff", GUIDLookup(ZT_GUID_FALLOFF), &table);
    }
    void* own = XObjectAllocate("test.falloff", nullptr, nullptr);
    ASSERT_MADE(own);
    EXPECT_EQ(TVFalloffIsDefault(TVFalloffPacket(vector)), 1);
    ASSERT_EQ(GVSetPacket(vector, VPacketOffset("tool", "tool.falloff"), own), static_cast<ZTresult>(ZTe_OK));
    IZtFalloff* f = TVFalloffPacket(vector);
    EXPECT_EQ(f->table->Weight(f, nullptr, nullptr, nullptr), 1.0);
    EXPECT_EQ(TVFalloffIsDefault(f), 0);
    EXPECT_EQ(TVFalloffScreenIsDefault(f), 0);
    XObjectRelease(own);
}

} // namespace
