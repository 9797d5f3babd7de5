// Tests of the envelope and key access objects: walking keys, the kind
// checks, writes through the undoable edits, the current key dropped when
// keys go (one or in bulk), and the slope-type numbering.
#include <ztenvelope.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "env_fixture.h"

namespace {

class EnvExportTest : public EnvTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EnvTest::SetUp());
        ASSERT_EQ(XCOMStartup(), 1);
    }
    void TearDown() override
    {
        XCOMShutdown();
        EnvTest::TearDown();
    }

    IZtEnvelopeAccess* Access(Env* env, int writable)
    {
        return Ready(static_cast<IZtEnvelopeAccess*>(EnvToExport(env, writable)));
    }
    static IZtKeyAccess* Keys(IZtEnvelopeAccess* access)
    {
        void* keys = nullptr;
        EXPECT_EQ(access->table->Keys(access, &keys), ZTe_OK);
        return Ready(static_cast<IZtKeyAccess*>(keys));
    }
    static double Time(IZtKeyAccess* keys)
    {
        double t = -1.0;
        EXPECT_EQ(keys->table->Time(keys, &t), ZTe_OK);
        return t;
    }
};

TEST_F(EnvExportTest, WalkingAndReading)
{
    Env* env = Make();
    for (double t : {0.0, 1.0, 2.0})
        Ready(EnvAddKey(env, t, 10.0 * t));
    IZtEnvelopeAccess* access = Access(env, 0);
    EXPECT_EQ(access->table->IsInt(access), 0);
    double v = 0.0;
    EXPECT_EQ(access->table->Value(access, 0.5, &v), ZTe_OK);
    EXPECT_EQ(v, EnvEvaluate(env, 0.5));
    int32_t i = 0;
    EXPECT_EQ(access->table->IntValue(access, 0.5, &i), ZTe_NOTAVAILABLE);
    EXPECT_EQ(access->table->Behavior(access, 1), ENV_CONSTANT);
    EXPECT_EQ(access->table->SetBehavior(access, ENV_REPEAT, 3), ZTe_NOACCESS);
    EXPECT_EQ(access->table->Clear(access), ZTe_NOACCESS);

    // Next on a fresh object lands on the second key, as First then Next does.
    IZtKeyAccess* keys = Keys(access);
    EXPECT_EQ(keys->table->Time(keys, &v), ZTe_NOTFOUND);
    EXPECT_EQ(keys->table->Next(keys), ZTe_OK);
    EXPECT_EQ(Time(keys), 1.0);
    EXPECT_EQ(keys->table->First(keys), ZTe_OK);
    EXPECT_EQ(keys->table->Next(keys), ZTe_OK);
    EXPECT_EQ(Time(keys), 1.0);
    EXPECT_EQ(keys->table->Next(keys), ZTe_OK);
    EXPECT_EQ(keys->table->Next(keys), ZTe_NOTFOUND);
    EXPECT_EQ(keys->table->Time(keys, &v), ZTe_NOTFOUND);
    EXPECT_EQ(keys->table->Prev(keys), ZTe_OK); // from no key: the last, then the one before
    EXPECT_EQ(Time(keys), 1.0);
    struct Case
    {
        double time;
        int32_t mode;
        double found; // -1: none
    };
    for (const Case& c :
         {Case{1.0, 0, 1.0}, Case{1.0, 1, 0.0}, Case{1.0, 2, 2.0}, Case{0.5, 0, -1.0}, Case{0.0, 1, -1.0}}) {
        const ZTresult r = keys->table->Find(keys, c.time, c.mode);
        if (c.found < 0.0) {
            EXPECT_EQ(r, ZTe_NOTFOUND);
        } else {
            EXPECT_EQ(r, ZTe_OK);
            EXPECT_EQ(Time(keys), c.found);
        }
    }
    keys->table->Last(keys);
    EXPECT_EQ(keys->table->Value(keys, &v, 0), ZTe_OK);
    EXPECT_EQ(v, 20.0);
    EXPECT_EQ(keys->table->IntValue(keys, &i, 0), ZTe_NOTAVAILABLE);
    EXPECT_EQ(keys->table->SetTime(keys, 5.0), ZTe_NOACCESS);
    EXPECT_EQ(keys->table->AddKey(keys, 5.0, 1.0), ZTe_NOACCESS);
    XObjectRelease(keys);
    XObjectRelease(access);

    // The other way round on an integer envelope.
    Env* ints = Make(true);
    Ready(EnvAddKeyInt(ints, 0.0, 4));
    IZtEnvelopeAccess* intAccess = Access(ints, 1);
    EXPECT_EQ(intAccess->table->IsInt(intAccess), 1);
    EXPECT_EQ(intAccess->table->Value(intAccess, 0.0, &v), ZTe_NOTAVAILABLE);
    EXPECT_EQ(intAccess->table->IntValue(intAccess, 0.0, &i), ZTe_OK);
    EXPECT_EQ(i, 4);
    IZtKeyAccess* intKeys = Keys(intAccess);
    intKeys->table->First(intKeys);
    EXPECT_EQ(intKeys->table->Value(intKeys, &v, 0), ZTe_NOTAVAILABLE);
    EXPECT_EQ(intKeys->table->SetIntValue(intKeys, 9, 3), ZTe_OK);
    EXPECT_EQ(EnvKeyValueInt(EnvFirstKey(ints)), 9);
    XObjectRelease(intKeys);
    XObjectRelease(intAccess);
}

TEST_F(EnvExportTest, WritingAndTheCurrentKey)
{
    Env* env = Make();
    IZtEnvelopeAccess* access = Access(env, 1);
    IZtKeyAccess* keys = Keys(access);
    Step([&] {
        EXPECT_EQ(keys->table->AddKey(keys, 0.0, 1.0), ZTe_OK);
        EXPECT_EQ(keys->table->AddKey(keys, 1.0, 2.0), ZTe_OK);
    });
    EXPECT_EQ(Time(keys), 1.0);

    // Setting the in value breaks the key and makes the out side active.
    Step([&] { EXPECT_EQ(keys->table->SetValue(keys, 5.0, 1), ZTe_OK); });
    int32_t types = 0, side = 0;
    EXPECT_EQ(keys->table->GetBroken(keys, &types, &side), ZTe_OK);
    EXPECT_EQ(types, ENVKEY_BROKEN_VALUE);
    EXPECT_EQ(side, 2);
    double v = 0.0;
    keys->table->Value(keys, &v, 1);
    EXPECT_EQ(v, 5.0);

    // Slope-type indices 0 to 6 are the slope-type bits, and back.
    const int32_t bits[7] = {0, 1, 2, 4, 8, 16, 32};
    for (int32_t index = 0; index < 7; ++index) {
        Step([&] { EXPECT_EQ(keys->table->SetSlopeType(keys, index, 2), ZTe_OK); });
        EXPECT_EQ(EnvKeyGetSlopeType(EnvLastKey(env), 1), bits[index]) << index;
        int32_t type = -1;
        EXPECT_EQ(keys->table->SlopeType(keys, &type, nullptr, 2), ZTe_OK);
        EXPECT_EQ(type, index);
    }
    EXPECT_EQ(keys->table->SetSlopeType(keys, 7, 2), ZTe_INVALIDARG);
    Step([&] { EXPECT_EQ(keys->table->SetWeight(keys, 0.25, 0, 3), ZTe_OK); });
    keys->table->Weight(keys, &v, 1);
    EXPECT_EQ(v, 0.25);

    Step([&] { EXPECT_EQ(keys->table->SetTime(keys, 3.0), ZTe_OK); });
    EXPECT_EQ(EnvLastKey(env)->time, 3.0);

    // Delete, and any removal of keys, leaves no current key.
    Step([&] { EXPECT_EQ(keys->table->Delete(keys), ZTe_OK); });
    EXPECT_EQ(keys->table->Time(keys, &v), ZTe_NOTFOUND);
    keys->table->First(keys);
    Step([&] { EXPECT_EQ(access->table->Clear(access), ZTe_OK); });
    EXPECT_EQ(keys->table->Time(keys, &v), ZTe_NOTFOUND);
    ASSERT_EQ(UndoSysUndo(0), 1);
    keys->table->First(keys);
    Step([&] { EnvDelKeyRange(env, -1.0, 1.0); });
    EXPECT_EQ(keys->table->Time(keys, &v), ZTe_NOTFOUND);

    EXPECT_EQ(access->table->SetBehavior(access, ENV_OSCILLATE, 2), ZTe_OK);
    EXPECT_EQ(EnvPostBehavior(env), ENV_OSCILLATE);
    EXPECT_EQ(EnvPreBehavior(env), ENV_CONSTANT);
    XObjectRelease(keys);
    XObjectRelease(access);
}

} // namespace
