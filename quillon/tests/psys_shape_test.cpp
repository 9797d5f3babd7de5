// psys_shape_test.cpp -- the particle shape filter over a shape item type
// the test defines (no module registers one): stretch with and without
// preserved volume, size randomness by id, orientation from velocity.
#include <math.h>

#include <string>
#include <vector>

#include <sollum/scan.h>

#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "psys_fixture.h"

namespace {

enum {
    kObjType = 38,
    kSize = 39,
    kRandom = 41,
    kStretch = 42,
    kAspect = 43,
    kPreserve = 45,
    kAlign = 46,
    kTwistAxis = 47,
    kTwist = 48,
};

// A "pshape" type under the locator with channels 23 to 48 (plain floats).
int32_t ShapeType()
{
    if (int32_t type = CineLookupType("pshape"); type > 0)
        return type;
    if (!CinePackageFind("pshape")) {
        if (!CinePackageDefine("pshape"))
            return 0;
        static std::vector<std::string> names;
        std::vector<CineChannelTag> tags;
        names.clear();
        for (int c = 23; c <= 48; ++c)
            names.push_back("c" + std::to_string(c));
        for (const std::string& n : names)
            tags.push_back({CINECHAN_BEGIN, n.c_str(), 0, 0.0, "float"});
        tags.push_back({CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr});
        if (!CinePackageAddChannelTags(nullptr, tags.data(), static_cast<int>(tags.size())))
            return 0;
    }
    return CineDefineType(0, ILOC_TYPE_LOCATOR, "pshape");
}

struct Case
{
    int mode;
    double aspect;
    int preserve;
    float want[3];
};

TEST_F(PSysTest, ShapeFilterStretchesScalesAndOrientsParticles)
{
    const int32_t type = ShapeType();
    ASSERT_GT(type, 0);
    CineItem* item = Make(type);
    ASSERT_MADE(item);
    const Case cases[] = {
        {2, 4.0, 1, {0.5f, 4.0f, 0.5f}},
        {2, 4.0, 0, {1.0f, 4.0f, 1.0f}},
        {4, 9.0, 1, {1.0f / 3.0f, 1.0f / 3.0f, 9.0f}},
        {0, 4.0, 1, {1.0f, 1.0f, 1.0f}},
        {7, 4.0, 0, {4.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Step([&] {
            CineActionSetConstant(setup, item, kStretch, c.mode);
            CineActionSetConstant(setup, item, kAspect, c.aspect);
            CineActionSetConstant(setup, item, kPreserve, c.preserve);
            CineActionSetConstant(setup, item, kSize, 1.0);
            CineActionSetConstant(setup, item, kRandom, 0.0);
            CineActionSetConstant(setup, item, kAlign, 1.0);
            CineActionSetConstant(setup, item, kObjType, 3.0);
        });
        CineEval* eval = Evaluation();
        ASSERT_MADE(eval);
        EXPECT_EQ(PShapeObjType(eval, item), 3);
        PVStack* stack = PVStackCreate();
        PVector* pv = PlaneParticles(1.0f, 0.5f, 1.0f); // two particles
        if (stack && pv) {
            for (int i = 0; i < 2; ++i)
                if (PSysShape* s = PVShapePacket(pv, i))
                    s->baseSize[0] = s->baseSize[1] = s->baseSize[2] = 1.0f;
            if (PSysDynamics* d = PVDynaPacket(pv, 1))
                d->velocity[2] = -3.0f;
            PVStackApplyPVec(stack, pv);
            pv = nullptr;
            PShapeModEvaluate(eval, item, stack);
            PVector* out = PVStackEvaluate(stack);
            EXPECT_NE(out, nullptr);
            if (out && PVParticleCount(out) == 2) {
                const PSysShape* still = PVShapePacket(out, 0);
                const PSysShape* moving = PVShapePacket(out, 1);
                for (int a = 0; a < 3; ++a) {
                    EXPECT_FLOAT_EQ(still->size[a], c.want[a]);
                    EXPECT_EQ(still->extent[a], 0.0f); // no velocity: no extent
                }
                // Along the velocity, as long as it is.
                const double length = sqrt(moving->extent[0] * moving->extent[0] +
                                           moving->extent[1] * moving->extent[1] +
                                           moving->extent[2] * moving->extent[2]);
                EXPECT_NEAR(length, 3.0, 1e-5);
                EXPECT_NEAR(moving->extent[2], -3.0f, 1e-5);
            }
        }
        PVDestroy(pv);
        PVStackDestroy(stack);
        CineEvalDestroy(eval);
        ASSERT_MADE(stack);
    }
}

TEST_F(PSysTest, ShapeRandomnessFollowsTheParticleId)
{
    const int32_t type = ShapeType();
    ASSERT_GT(type, 0);
    CineItem* item = Make(type);
    ASSERT_MADE(item);
    Step([&] {
        CineActionSetConstant(setup, item, kSize, 2.0);
        CineActionSetConstant(setup, item, kRandom, 0.5);
    });
    CineEval* eval = Evaluation();
    ASSERT_MADE(eval);
    PVStack* stack = PVStackCreate();
    PVector* pv = PlaneParticles(1.5f, 0.5f, 1.0f); // three particles
    if (stack && pv && PVParticleCount(pv) == 3) {
        const int ids[3] = {5, 9, 5};
        for (int i = 0; i < 3; ++i) {
            PVStatePacket(pv, i)->id = ids[i];
            PSysShape* s = PVShapePacket(pv, i);
            s->baseSize[0] = s->baseSize[1] = s->baseSize[2] = 1.0f;
        }
        PVStackApplyPVec(stack, pv);
        pv = nullptr;
        PShapeModEvaluate(eval, item, stack);
        PVector* out = PVStackEvaluate(stack);
        EXPECT_NE(out, nullptr);
        if (out) {
            int32_t state = 5;
            const double g = (NextRandom(&state) + 1.0) * 0.5 + 1.0;
            EXPECT_FLOAT_EQ(PVShapePacket(out, 0)->size[0], static_cast<float>(2.0 * g));
            EXPECT_EQ(PVShapePacket(out, 0)->size[1], PVShapePacket(out, 2)->size[1]);
            EXPECT_NE(PVShapePacket(out, 0)->size[1], PVShapePacket(out, 1)->size[1]);
        }
    }
    PVDestroy(pv);
    PVStackDestroy(stack);
    CineEvalDestroy(eval);
    ASSERT_MADE(stack);
}

} // namespace
