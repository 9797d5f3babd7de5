// Vectors: typed and untyped stacks (copy on first access, reads of lower
// levels, pops), lists (fresh elements, clear, current), level 0 of typed
// vectors, object packets, setting packets, indexes outside a vector, copy,
// blend and invert, and failing packet methods.
#include <gtest/gtest.h>

#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

#include "svec_fixture.h"

namespace {

using svecfx::Calls;
using svecfx::Index;
using svecfx::kCategory;
using svecfx::MakeType;
using svecfx::Value;

class SVecVectorTest : public svecfx::SVecTest
{
protected:
    void TearDown() override
    {
        for (GenVector* v : vectors_)
            GVDestroy(v);
        for (void* t : types_)
            XObjectRelease(t);
    }
    GenVector* Keep(GenVector* v)
    {
        EXPECT_NE(v, nullptr);
        if (v)
            vectors_.push_back(v);
        return v;
    }
    void* KeepType(void* t)
    {
        EXPECT_NE(t, nullptr);
        if (t)
            types_.push_back(t);
        return t;
    }
    // A typed vector of every test packet.
    GenVector* Typed(int list)
    {
        void* type = KeepType(MakeType({"svt.value", "svt.plain", "svt.ident", "svt.object"}));
        return Keep(GVCreate(kCategory, type, list));
    }
    Value* At(GenVector* v, int flags) { return static_cast<Value*>(GVPacket(v, Index().value, flags)); }

    std::vector<GenVector*> vectors_;
    std::vector<void*> types_;
};

TEST_F(SVecVectorTest, TypedStackCopiesOnFirstAccessAndPopKeepsLevelZero)
{
    GenVector* v = Typed(0);
    ASSERT_NE(v, nullptr);
    Value* level0 = At(v, GV_WRITE);
    ASSERT_NE(level0, nullptr);
    level0->v = 1.0f;
    EXPECT_EQ(GVPush(v), v);
    EXPECT_EQ(Calls().copies, 0); // pushing costs nothing
    Value* level1 = At(v, GV_READ);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(level1->v, 1.0f);
    EXPECT_EQ(Calls().copies, 1); // the level was copied on its first access
    EXPECT_EQ(Calls().inits, 1);  // after the new level was initialised
    level1->v = 2.0f;
    EXPECT_EQ(At(v, GV_READ)->v, 2.0f);
    EXPECT_EQ(GVPop(v), 0);
    EXPECT_EQ(Calls().resets, 1); // the vacated level
    EXPECT_EQ(At(v, GV_READ)->v, 1.0f);
    EXPECT_EQ(GVPop(v), 0); // refused at level 0
    EXPECT_EQ(At(v, GV_READ)->v, 1.0f);
    EXPECT_EQ(GVPacketBlock(v),
              static_cast<void*>(reinterpret_cast<uint8_t*>(At(v, 0))
                                 - VTypePacketOffset(types_[0], Index().value)));
}

TEST_F(SVecVectorTest, UntypedStackReadsLowerLevelsAndCopiesOnWrite)
{
    GenVector* v = Keep(GVCreate(kCategory, nullptr, 0));
    ASSERT_NE(v, nullptr);
    Value* level0 = At(v, GV_WRITE);
    ASSERT_NE(level0, nullptr);
    level0->v = 3.0f;
    GVPush(GVPush(v));
    EXPECT_EQ(At(v, GV_READ), level0); // level 0's data, nothing copied
    EXPECT_EQ(Calls().copies, 0);
    Value* level2 = At(v, GV_WRITE | GV_READ);
    ASSERT_NE(level2, nullptr);
    EXPECT_NE(level2, level0);
    EXPECT_EQ(level2->v, 3.0f);
    EXPECT_EQ(Calls().copies, 2); // levels 1 and 2
    EXPECT_EQ(Calls().inits, 3);
    level2->v = 5.0f;
    EXPECT_EQ(GVPop(v), 1);
    EXPECT_EQ(At(v, GV_READ)->v, 3.0f); // level 1 holds its copy
    EXPECT_EQ(GVPop(v), 0);
    EXPECT_EQ(At(v, GV_READ)->v, 3.0f);
}

TEST_F(SVecVectorTest, UntouchedUntypedPacketsAnswerNullOrFreshData)
{
    GenVector* v = Keep(GVCreate(kCategory, nullptr, 0));
    ASSERT_NE(v, nullptr);
    GVPush(v);
    EXPECT_EQ(At(v, GV_READ | GV_PRESENT), nullptr);
    EXPECT_EQ(GVPacketFast(v, Index().value), nullptr);
    EXPECT_EQ(Calls().inits, 0);
    Value* fresh = At(v, GV_READ);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->initialised, 7);
    EXPECT_EQ(Calls().inits, 2); // levels 0 and 1
    EXPECT_EQ(Calls().copies, 0);
    EXPECT_EQ(GVPacketFast(v, Index().value), fresh);
    EXPECT_EQ(GVPacketBlock(v), nullptr);
    // The other packets are still untouched.
    EXPECT_EQ(GVPacket(v, Index().plain, GV_READ | GV_PRESENT), nullptr);
}

TEST_F(SVecVectorTest, TypedLevelZeroIsZerosAndLaterElementsAreInitialised)
{
    GenVector* v = Typed(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(GVAppend(v), 0);
    const double* m0 = static_cast<const double*>(GVPacket(v, Index().ident, GV_READ));
    ASSERT_NE(m0, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m0[i], 0.0) << i;
    EXPECT_EQ(GVPacket(v, Index().object, GV_READ), nullptr);
    EXPECT_EQ(At(v, GV_READ)->initialised, 0);
    EXPECT_EQ(Calls().inits, 0);

    EXPECT_EQ(GVAppend(v), 1);
    EXPECT_EQ(GVCount(v), 2);
    EXPECT_EQ(GVCurrent(v), 1);
    const double* m1 = static_cast<const double*>(GVPacket(v, Index().ident, GV_READ));
    ASSERT_NE(m1, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m1[i], i % 4 == 0 ? 1.0 : 0.0) << i;
    void* object = GVPacket(v, Index().object, GV_READ);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(XObjectPtr(object), &svecfx::s_defaultData);
    EXPECT_EQ(At(v, GV_READ)->initialised, 7);
    // Elements are independent: nothing was copied.
    EXPECT_EQ(Calls().copies, 0);
}

TEST_F(SVecVectorTest, ListsSelectClearAndStartAfresh)
{
    for (int typed = 0; typed < 2; ++typed) {
        SCOPED_TRACE(typed ? "typed" : "untyped");
        GenVector* v = typed ? Typed(1) : Keep(GVCreate(kCategory, nullptr, 1));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(GVAppend(v), i);
            Value* p = At(v, GV_WRITE);
            ASSERT_NE(p, nullptr);
            p->id = 10 + i;
        }
        GVSetCurrent(v, 1);
        EXPECT_EQ(At(v, GV_READ)->id, 11);
        GVSetCurrent(v, 9);
        EXPECT_EQ(GVCurrent(v), 3);
        GVSetCurrent(v, 0);
        EXPECT_EQ(At(v, GV_READ)->id, 10);
        int cleanupsBefore = Calls().cleanups;
        GVClear(v);
        EXPECT_EQ(Calls().cleanups - cleanupsBefore, 3);
        EXPECT_EQ(GVCount(v), 0);
        EXPECT_EQ(GVCurrent(v), 0);
        EXPECT_EQ(GVAppend(v), 0);
        Value* again = At(v, GV_READ);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->id, 0);
        EXPECT_EQ(again->initialised, 7);
    }
}

TEST_F(SVecVectorTest, ObjectPacketsAndSettingPackets)
{
    GenVector* v = Keep(GVCreate(kCategory, nullptr, 0));
    ASSERT_NE(v, nullptr);
    void* fallback = GVPacket(v, Index().object, GV_READ);
    ASSERT_NE(fallback, nullptr); // the default object
    EXPECT_EQ(GVPacketFast(v, Index().object), GVPacketFast(v, Index().object));
    EXPECT_EQ(*static_cast<void**>(GVPacketFast(v, Index().object)), fallback);

    static int mine;
    void* object = XObjectAllocate("svtest.obj", &mine, svecfx::ObjGuid());
    void* other = XObjectAllocate("svtest.other", &mine, svecfx::OtherGuid());
    ASSERT_TRUE(object && other);
    EXPECT_EQ(GVSetPacket(v, Index().object, other), ZTe_FAILED);
    EXPECT_EQ(GVPacket(v, Index().object, GV_READ), fallback);
    EXPECT_EQ(GVSetObject(v, Index().object, object), ZTe_OK);
    void* held = GVPacket(v, Index().object, GV_READ);
    EXPECT_EQ(XObjectPtr(held), &mine);
    // A pushed level takes its own reference; popping releases it.
    GVPush(v);
    EXPECT_EQ(XObjectPtr(GVPacket(v, Index().object, GV_WRITE)), &mine);
    EXPECT_EQ(GVPop(v), 0);
    EXPECT_EQ(XObjectPtr(GVPacket(v, Index().object, GV_READ)), &mine);
    // Reset gives the default object back.
    GVReset(v);
    EXPECT_EQ(GVPacket(v, Index().object, GV_READ), fallback);
    XObjectRelease(object);
    XObjectRelease(other);

    // Data packets: SetPacket copies through the copy method; SetObject is
    // refused with its assertion.
    Value source{4.0f, 0.0f, 9, 0};
    EXPECT_EQ(GVSetPacket(v, Index().value, &source), ZTe_OK);
    EXPECT_EQ(Calls().copies, 1);
    EXPECT_EQ(At(v, GV_READ)->id, 9);
    svecfx::Asserts capture;
    EXPECT_EQ(GVSetObject(v, Index().value, &source), ZTe_FALSE);
    EXPECT_EQ(capture.str(), "#[fail] <svec>:8209 Object packet has no interface ! \n");
    EXPECT_EQ(At(v, GV_READ)->id, 9);
}

// Untyped vectors take any packet index: those outside their slots answer
// nothing and change nothing, as typed vectors do for packets their type
// does not hold.
TEST_F(SVecVectorTest, IndexesOutsideTheVectorAnswerNothing)
{
    GenVector* untyped = Keep(GVCreate(kCategory, nullptr, 0));
    void* type = KeepType(MakeType({"svt.plain"}));
    GenVector* typed = Keep(GVCreate(kCategory, type, 0));
    ASSERT_TRUE(untyped && typed);
    Value source{};
    const int outside = VPacketDefCount(kCategory);
    for (GenVector* v : {untyped, typed}) {
        for (int index : {-1, outside, outside + 1000, 1 << 30}) {
            SCOPED_TRACE(index);
            EXPECT_EQ(GVPacket(v, index, GV_WRITE | GV_READ), nullptr);
            EXPECT_EQ(GVPacket(v, index, GV_READ | GV_PRESENT), nullptr);
            EXPECT_EQ(GVPacketFast(v, index), nullptr);
            EXPECT_EQ(GVSetPacket(v, index, &source), ZTe_FAILED);
            EXPECT_EQ(GVSetObject(v, index, &source), ZTe_FAILED);
        }
    }
    // A packet the type does not hold.
    EXPECT_EQ(GVPacket(typed, Index().value, GV_WRITE), nullptr);
    EXPECT_EQ(GVSetPacket(typed, Index().value, &source), ZTe_FAILED);
    EXPECT_EQ(Calls().inits + Calls().copies, 0);
    // A packet declared after the untyped vector was made has no slot there.
    if (VPacketOffset(kCategory, "svt.late") < 0)
        VPacketDefine(kCategory, "svt.late", nullptr, 4);
    int late = VPacketOffset(kCategory, "svt.late");
    ASSERT_GE(late, 0);
    EXPECT_EQ(GVPacket(untyped, late, GV_WRITE), nullptr);
}

TEST_F(SVecVectorTest, CopyBlendAndInvert)
{
    void* type = KeepType(MakeType({"svt.value", "svt.plain"}));
    GenVector* a = Keep(GVCreate(kCategory, type, 0));
    GenVector* b = Keep(GVCreate(kCategory, type, 0));
    GenVector* out = Keep(GVCreate(kCategory, type, 0));
    ASSERT_TRUE(a && b && out);
    At(a, GV_WRITE)->v = 0.0f;
    At(b, GV_WRITE)->v = 1.0f;
    GVBlend(out, a, b, 0.25, 0, type);
    EXPECT_EQ(At(out, GV_READ)->v, 0.25f);
    GVBlendTypeFast(out, out, b, 0.5, 0, type); // out may be a
    EXPECT_EQ(At(out, GV_READ)->v, 0.625f);
    GVInvert(out, type);
    EXPECT_EQ(At(out, GV_READ)->v, 0.375f);
    GVInvertTypeFast(out, type);
    EXPECT_EQ(At(out, GV_READ)->v, 0.625f);
    GVInvertTypeFast(out, nullptr);
    EXPECT_EQ(Calls().blends, 2);
    EXPECT_EQ(Calls().inverts, 2);
    static_cast<double*>(GVPacket(a, Index().plain, GV_WRITE))[1] = 2.5;
    GVCopyType(b, a, type);
    EXPECT_EQ(static_cast<double*>(GVPacket(b, Index().plain, GV_READ))[1], 2.5);
    EXPECT_EQ(At(b, GV_READ)->v, 0.0f);
    At(a, GV_WRITE)->v = 7.0f;
    GVCopyTypeFast(out, a, type);
    EXPECT_EQ(At(out, GV_READ)->v, 7.0f);

    // Untyped: only the packets the vectors have.
    GenVector* ua = Keep(GVCreate(kCategory, nullptr, 0));
    GenVector* ub = Keep(GVCreate(kCategory, nullptr, 0));
    GenVector* uo = Keep(GVCreate(kCategory, nullptr, 0));
    ASSERT_TRUE(ua && ub && uo);
    At(ua, GV_WRITE)->v = 1.0f;
    GVCopy(uo, ua);
    EXPECT_EQ(At(uo, GV_READ | GV_PRESENT)->v, 1.0f);
    EXPECT_EQ(GVPacket(uo, Index().plain, GV_READ | GV_PRESENT), nullptr);
    At(ub, GV_WRITE)->v = 3.0f;
    GVBlend(uo, ua, ub, 0.5, 0, nullptr);
    EXPECT_EQ(At(uo, GV_READ)->v, 2.0f);
    GVInvert(uo, nullptr);
    EXPECT_EQ(At(uo, GV_READ)->v, -1.0f);
    EXPECT_EQ(GVPacket(uo, Index().plain, GV_READ | GV_PRESENT), nullptr);
}

TEST_F(SVecVectorTest, DestroyEndsEveryInitialisedLevel)
{
    GenVector* v = GVCreate(kCategory, nullptr, 0);
    ASSERT_NE(v, nullptr);
    GVPush(GVPush(v));
    ASSERT_NE(At(v, GV_WRITE), nullptr);
    EXPECT_EQ(GVPop(v), 1);
    GVDestroy(v);
    EXPECT_EQ(Calls().inits, 3);
    EXPECT_EQ(Calls().cleanups, 3);
}

// A copy method that fails makes the access answer null and leaves the
// vector usable.
TEST_F(SVecVectorTest, FailingCopyAnswersNull)
{
    static bool fail;
    static const VPacketHandlers kFailing = {nullptr,
                                             nullptr,
                                             [](void* d, const void* s) {
                                                 memcpy(d, s, 4);
                                                 return fail ? 0 : 1;
                                             },
                                             nullptr,
                                             {},
                                             nullptr,
                                             nullptr};
    if (VPacketOffset(kCategory, "svt.failing") < 0)
        VPacketDefine(kCategory, "svt.failing", &kFailing, 4);
    void* type = KeepType(MakeType({"svt.failing"}));
    GenVector* v = Keep(GVCreate(kCategory, type, 0));
    ASSERT_NE(v, nullptr);
    int index = VPacketOffset(kCategory, "svt.failing");
    GVPush(v);
    fail = true;
    EXPECT_EQ(GVPacket(v, index, GV_READ), nullptr);
    fail = false;
    EXPECT_NE(GVPacket(v, index, GV_READ), nullptr);
    EXPECT_EQ(GVPop(v), 0);
}

} // namespace
