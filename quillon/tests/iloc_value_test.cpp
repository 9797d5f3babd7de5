// iloc_value_test.cpp -- the "glstate" and "layerXfrm" value types: their
// sizes and layouts, the values they start with, and whole-block copies.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include <sollum/exotype.h>

#include "iloc_fixture.h"

namespace {

using ILocValueTest = ILocTest;

bool IsIdentity(const double (*m)[3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != (r == c ? 1.0 : 0.0))
                return false;
    return true;
}

bool AllZero(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i])
            return false;
    return true;
}

TEST_F(ILocValueTest, BlocksKeepTheirLayout)
{
    EXPECT_EQ(offsetof(ILocGLState, m0), 24u);
    EXPECT_EQ(offsetof(ILocGLState, state1), 168u);
    EXPECT_EQ(offsetof(ILocGLState, m2), 208u);
    EXPECT_EQ(offsetof(ILocGLState, state2), 352u);
    EXPECT_EQ(offsetof(ILocGLState, flags), 368u);
    EXPECT_EQ(sizeof(ILocGLState), 376u);
    EXPECT_EQ(offsetof(ILocLayerXfrm, m0), 24u);
    EXPECT_EQ(offsetof(ILocLayerXfrm, state1), 168u);
    EXPECT_EQ(sizeof(ILocLayerXfrm), 184u);
}

TEST_F(ILocValueTest, NewValuesAreZeroWithIdentityMatrices)
{
    ExoType* gl = ExoTypeLookup(0, "glstate");
    ExoType* work = ExoTypeLookup(0, "layerXfrm");
    ASSERT_TRUE(gl && work);
    EXPECT_EQ(gl->size, 376u);
    EXPECT_EQ(work->size, 184u);

    auto* s = static_cast<ILocGLState*>(ExoAlloc(gl));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(IsIdentity(s->m0) && IsIdentity(s->m1) && IsIdentity(s->m2) && IsIdentity(s->m3));
    EXPECT_TRUE(AllZero(s->state0, 24) && AllZero(s->state1, 40) && AllZero(s->state2, 16));
    EXPECT_EQ(s->flags, 0u);
    EXPECT_TRUE(AllZero(s->state3, 4));
    ExoFree(gl, s);

    auto* w = static_cast<ILocLayerXfrm*>(ExoAlloc(work));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsIdentity(w->m0) && IsIdentity(w->m1));
    EXPECT_TRUE(AllZero(w->state0, 24) && AllZero(w->state1, 16));
    ExoFree(work, w);
}

// 0xFFF0 and 0xFFF1 copy the whole block; raw access answers the block; any
// other request fails with -1 and changes nothing.
TEST_F(ILocValueTest, AssignmentCopiesTheWholeBlock)
{
    for (const char* name : {"glstate", "layerXfrm"}) {
        SCOPED_TRACE(name);
        ExoType* type = ExoTypeLookup(0, name);
        ASSERT_NE(type, nullptr);
        void* a = ExoAlloc(type);
        void* b = ExoAlloc(type);
        ASSERT_TRUE(a && b);
        std::vector<uint8_t> pattern(type->size);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(i * 7 + 1);
        EXPECT_EQ(type->query(type, a, EXOOP_RAW, nullptr), reinterpret_cast<intptr_t>(a));
        for (int32_t op : {EXOOP_COPY, EXOOP_RAW}) {
            memset(b, 0, type->size);
            EXPECT_EQ(type->modify(type, b, op, pattern.data()), 1);
            EXPECT_EQ(memcmp(b, pattern.data(), type->size), 0);
        }
        memcpy(a, b, type->size);
        for (int32_t op : {int32_t{EXOOP_CLEAR}, int32_t{EXOOP_TEXT}, int32_t{0xFFF2}}) {
            EXPECT_EQ(type->modify(type, b, op, a), -1) << op;
            EXPECT_EQ(memcmp(a, b, type->size), 0);
        }
        ExoFree(type, a);
        ExoFree(type, b);
    }
}

// The channels that hold them start with the same values.
TEST_F(ILocValueTest, ChannelsHoldTheirBlocks)
{
    CineItem* locator = Make(ILOC_TYPE_LOCATOR);
    CineItem* sceneItem = Make(ILOC_TYPE_SCENE);
    ASSERT_TRUE(locator && sceneItem);
    CineEval* eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    auto* s = static_cast<ILocGLState*>(CineEvalChannelVal(eval, locator, ILOC_CHAN_GLSTATE));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(IsIdentity(s->m3));
    EXPECT_EQ(s->flags, 0u);
    auto* w = static_cast<ILocLayerXfrm*>(CineEvalChannelVal(eval, sceneItem, SCENE_CHAN_WORKPLANE));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsIdentity(w->m1));
    CineEvalDestroy(eval);
}

} // namespace
