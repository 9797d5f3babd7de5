// Tests of envelope and key records: adding keys (new and merged), lookup
// around a key's own time, deleting, clearing, destroying and copying with
// undo, and the key accessors and flags.
#include <string>
#include <vector>

#include <capture.h>
#include <sollum/debug.h>

#include "env_fixture.h"
#include "fault_points.h"

namespace {

std::vector<double> Times(Env* env)
{
    std::vector<double> out;
    for (ListNode* n = EnvGetKeyList(env)->head; n->succ; n = n->succ)
        out.push_back(reinterpret_cast<EnvKey*>(n)->time);
    return out;
}

TEST_F(EnvTest, AddingKeysNewAndMerged)
{
    Env* env = Make();
    EnvKey* b = Ready(EnvAddKey(env, 2.0, 20.0));
    EnvKey* a = Ready(EnvAddKey(env, 0.0, 5.0));
    EnvKey* c = Ready(EnvAddKey(env, 3.5, 1.0));
    ASSERT_EQ(Codes(),
              (std::vector<uint32_t>{ENVEV_KEY_ADD, ENVEV_KEY_ADD, ENVEV_KEY_ADD})); // no change events
    EXPECT_EQ(heard[0].key, b);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 2.0, 3.5}));

    // A key 0.00005 s away takes the value of the key that is there.
    heard.clear();
    EXPECT_EQ(EnvAddKey(env, 2.00005, 7.0), b);
    EXPECT_EQ(EnvKeyValue(b), 7.0);
    EXPECT_EQ(Times(env).size(), 3u);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENVEV_KEY_CHANGE}));

    // New keys take the default slope type on both sides and a third of their spans as weights.
    EXPECT_EQ(EnvKeyGetSlopeType(b, 0), ENV_SLOPE_AUTO);
    EXPECT_EQ(EnvKeyGetSlopeType(b, 1), ENV_SLOPE_AUTO);
    EXPECT_EQ(c->in.weight, 0.5); // stored when the key came
    EXPECT_EQ(b->in.weight, 0.0);
    EXPECT_EQ(EnvKeyGetWeightValue(b, 0), 2.0 / 3.0); // automatic
    EXPECT_EQ(EnvKeyGetWeightValue(b, 1), 0.5);
    EXPECT_EQ(EnvKeyGetWeightType(b, 1), 0);

    // Lookup at and around a key's own time.
    struct Case
    {
        double time;
        EnvKey* at;
        EnvKey* next;
        EnvKey* prev;
    };
    const Case cases[] = {
        {-1.0, nullptr, a, nullptr}, {0.0, a, b, nullptr}, {1.0, nullptr, b, a},       {2.0, b, c, a},
        {2.00009, b, c, a},          {3.5, c, nullptr, b}, {9.0, nullptr, nullptr, c},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(EnvGetKey(env, t.time), t.at) << t.time;
        EXPECT_EQ(EnvNextKey(env, t.time), t.next) << t.time;
        EXPECT_EQ(EnvPrevKey(env, t.time), t.prev) << t.time;
    }
    EXPECT_EQ(EnvFirstKey(env), a);
    EXPECT_EQ(EnvLastKey(env), c);
    EXPECT_EQ(EnvKeyGetSpan(a, 0), 0.0);
    EXPECT_EQ(EnvKeyGetSpan(b, 1), 1.5);
    EXPECT_EQ(EnvIsAnimated(env), 1);
}

TEST_F(EnvTest, IntegerAndFloatKeysStayApart)
{
    Env* floats = Make();
    Env* ints = Make(true);
    EXPECT_EQ(EnvAddKey(ints, 0.0, 1.0), nullptr);
    EXPECT_EQ(EnvAddKeyInt(floats, 0.0, 1), nullptr);
    EXPECT_EQ(EnvFirstKey(floats), nullptr);
    EXPECT_EQ(EnvIsAnimated(floats), 0);
    EnvKey* key = Ready(EnvAddKeyInt(ints, 1.0, 42));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EnvKeyValueInt(key), 42);
    EXPECT_EQ(EnvAddKeyInt(ints, 1.0, -3), key);
    EXPECT_EQ(EnvKeyGetTangentValueInt(key, 0), -3);
    EXPECT_EQ(EnvType(ints), ENV_INTEGER);
    EXPECT_EQ(EnvKeyValue(nullptr), 0.0);
}

TEST_F(EnvTest, DeletingAndClearingWithUndo)
{
    Env* env = Make();
    Ready(EnvAddKey(env, 0.0, 1.0));
    EnvKey* key = Ready(EnvAddKey(env, 1.0, 2.0));
    heard.clear();
    Step([&] { EnvDelKey(env, key); });
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENVEV_KEY_REMOVE, ENVEV_BULK}));
    EXPECT_EQ(Times(env), (std::vector<double>{0.0}));
    heard.clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENVEV_KEY_ADD}));
    EXPECT_EQ(EnvGetKey(env, 1.0), key);

    // A clear inside a block comes back on undo; outside one it warns.
    Step([&] { EnvClearKeys(env); });
    EXPECT_EQ(EnvFirstKey(env), nullptr);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(EnvNextKey(env, 0.0), key);
    DebugCapture capture;
    DBenable(2);
    EnvClearKeys(env);
    DBenable(0);
    EXPECT_NE(capture.str().find("Envelope Warning: Keys_ClearAll() called outside Undo Block\n"),
              std::string::npos);
    EXPECT_EQ(EnvFirstKey(env), nullptr);
}

TEST_F(EnvTest, DestroyedInAnUndoBlockComesBackWithItsKeys)
{
    Env* env = Ready(EnvCreate(nullptr));
    made.push_back(env); // the test's until the destroy stands
    EnvSetPort(env, port);
    Ready(EnvAddKey(env, 0.0, 1.0));
    Ready(EnvAddKey(env, 1.0, 3.0));
    heard.clear();
    ASSERT_TRUE(Done([&] { EnvDestroy(env); }));
    made.pop_back();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENVEV_DESTROY, ENVEV_BULK}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(EnvEvaluate(env, 1.0), 3.0);
    ASSERT_EQ(UndoSysRedo(0), 1);
    // The destruction stands: clearing the history frees the record and its keys.
    UndoSysClear();

    // Outside a block it goes at once.
    Env* other = Ready(EnvCreateInt(nullptr));
    made.push_back(other);
    Ready(EnvAddKeyInt(other, 0.0, 1));
    made.pop_back();
    EnvDestroy(other);
}

// A destroy whose step cannot be made changes nothing: the envelope keeps its
// keys and hears nothing, and stays its caller's. Outside a block a destroy
// needs no allocation, so it cannot fail.
TEST_F(EnvTest, ADestroyThatFailsChangesNothing)
{
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        Env* env = Make();
        Ready(EnvAddKey(env, 0.0, 1.0));
        Ready(EnvAddKey(env, 1.0, 3.0));
        heard.clear();
        bool done = false;
        bool fired = false;
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        {
            FaultPoints faults(FaultKind::Alloc, n); // the destroy's own points
            done = CkptInner<bool>(false, [&] {
                EnvDestroy(env);
                return true;
            });
            fired = FaultPoints::fired();
        }
        UndoBlockEnd();
        if (!fired) {
            ASSERT_TRUE(done);
            made.pop_back();
            break;
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(Codes(), std::vector<uint32_t>{});
        EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0}));
        UndoSysClear();
    }
    UndoSysClear();

    Env* other = Make(true);
    Ready(EnvAddKeyInt(other, 0.0, 1));
    made.pop_back();
    FaultPoints counting(FaultKind::Alloc, 0);
    EnvDestroy(other);
    EXPECT_EQ(FaultPoints::count(), 0);
}

TEST_F(EnvTest, CopyingConvertsValuesBetweenTypes)
{
    Env* ints = Make(true);
    Ready(EnvAddKeyInt(ints, 0.0, 4));
    EnvKey* broken = Ready(EnvAddKeyInt(ints, 1.0, -7));
    broken->flags |= ENVKEY_BROKEN_VALUE | ENVKEY_OUT_ACTIVE;
    broken->out.valueInt = 9;
    ints->preBehavior = ENV_REPEAT;
    ints->interpolation = ENV_STEPPED;
    Env* floats = Make();
    Ready(EnvAddKey(floats, 5.0, 1.5));
    DebugCapture capture;
    DBenable(1);
    const bool copied = Done([&] { EnvCopy(floats, ints); });
    DBenable(0);
    ASSERT_TRUE(copied);
    EXPECT_NE(capture.str().find("<quillon/env>:2283 copying envelopes of different types!"),
              std::string::npos);
    EXPECT_EQ(Times(floats), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(EnvEvaluate(floats, 0.0), 4.0);
    EXPECT_EQ(EnvEvaluate(floats, 1.0), 9.0); // the active out side
    EXPECT_EQ(EnvKeyGetTangentValue(EnvLastKey(floats), 0), -7.0);
    EXPECT_EQ(floats->preBehavior, ENV_REPEAT);
    EXPECT_EQ(floats->interpolation, ENV_STEPPED);
    EXPECT_EQ(EnvType(floats), ENV_FLOAT);

    // Undo restores the settings and the old key.
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(floats), (std::vector<double>{5.0}));
    EXPECT_EQ(floats->preBehavior, ENV_CONSTANT);
    EXPECT_EQ(floats->interpolation, ENV_CURVE);

    // And back: float values are cut toward zero.
    Env* back = Make(true);
    EnvCopy(back, Keyed({{2.0, -2.75}, {3.0, 1e12}}));
    EXPECT_EQ(EnvEvaluateInt(back, 2.0), -2);
    EXPECT_EQ(EnvEvaluateInt(back, 3.0), INT32_MAX);
}

TEST_F(EnvTest, KeyFlagsAndDefaults)
{
    Env* env = Make();
    EnvKey* key = Ready(EnvAddKey(env, 0.0, 1.0));
    EXPECT_EQ(EnvKeyGetActiveValue(key), 0);
    EXPECT_EQ(EnvKeySetUserFlag(env, key, 0x10000), 1);
    EXPECT_EQ(EnvKeySetUserFlag(env, key, 0x10000), 0);
    EXPECT_EQ(EnvKeyGetUserFlag(key, 0x10000), 1);
    EXPECT_EQ(EnvKeyGetActiveValue(key), 0); // user flags do not break a key
    EXPECT_EQ(EnvKeyClearUserFlag(env, key, 0x10000), 1);
    EXPECT_EQ(EnvKeyClearUserFlag(env, key, 0x10000), 0);

    EnvKeyTangentSetUserFlag(key, 1, 0x20000);
    EXPECT_EQ(EnvKeyTangentGetUserFlag(key, 1, 0x20000), -1);
    EnvKeyTangentSetUserFlag(key, 0, 0x20000);
    EXPECT_EQ(EnvKeyTangentGetUserFlag(key, 0, 0x20000), 1);
    key->flags |= ENVKEY_BROKEN_SLOPE | ENVKEY_OUT_ACTIVE;
    EXPECT_EQ(EnvKeyIsBroken(key, ENVKEY_BROKEN_VALUE), 0);
    EXPECT_EQ(EnvKeyGetBreakTypes(key), static_cast<uint32_t>(ENVKEY_BROKEN_SLOPE));
    EXPECT_EQ(EnvKeyGetActiveValue(key), 1);
    EXPECT_EQ(EnvKeyTangentGetUserFlag(key, 1, 0x20000), 0);
    EnvKeyTangentSetUserFlag(key, 1, 0x20000);
    EnvKeyTangentClearUserFlag(key, 0, 0x20000);
    EXPECT_EQ(EnvKeyTangentGetUserFlag(key, 1, 0x20000), 1);
    EXPECT_EQ(EnvKeyTangentGetUserFlag(key, 0, 0x20000), 0);

    EnvKey* copy = Ready(EnvKeyCopy(key));
    EXPECT_EQ(copy->time, key->time);
    EXPECT_EQ(copy->out.flags, key->out.flags);
    EnvKeyFree(copy);

    // The default slope type of new keys is undoable.
    ASSERT_TRUE(Done([] { EnvKeySetDefaultSlopeType(ENV_SLOPE_FLAT); }));
    EXPECT_EQ(EnvKeyGetSlopeType(Ready(EnvAddKey(env, 1.0, 0.0)), 0), ENV_SLOPE_FLAT);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(EnvKeyDefaultSlopeType(), ENV_SLOPE_AUTO);
}

} // namespace
