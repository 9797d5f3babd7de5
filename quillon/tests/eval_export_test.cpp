// Tests of the "action.t" channel access objects: reads equal the action's
// values, the refusals by channel type and index, writes into the action,
// and the action and time kept in the object.
#include <ztenvelope.h>
#include <ztscene.h>

#include <sollum/xcom.h>

#include "eval_fixture.h"

namespace {

TEST_F(ActionTest, ReadingThroughAnActionObject)
{
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S1, 2.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S1, 6.0, 4.0, 0), 1);
    auto* read = static_cast<IZtChannelRead*>(CineActionToExport(edit, 1.5));
    ASSERT_NE(read, nullptr);
    void* object = CineItemAsXObject(item);
    for (int32_t ch : {CH_S0, CH_S1, CH_POS_Y}) {
        double value = -1.0;
        EXPECT_EQ(read->table->Double(read, object, ch, &value), ZTe_OK);
        EXPECT_EQ(value, CineActionValue(edit, item, ch, 1.5)) << ch;
    }
    int32_t count = -1;
    EXPECT_EQ(read->table->Integer(read, object, CH_COUNT, &count), ZTe_OK);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(read->table->Time(read), 1.5);

    int32_t untouched = 42;
    EXPECT_EQ(read->table->Integer(read, object, CH_S0, &untouched), ZTe_NOACCESS);
    EXPECT_EQ(untouched, 42);
    EXPECT_EQ(read->table->Integer(read, object, CH_TOTAL, &untouched), ZTe_OUTOFBOUNDS);
    void* value = nullptr;
    EXPECT_EQ(read->table->ValueObj(read, object, CH_LABEL, &value), ZTe_NOTFOUND);

    // The envelope that animates a channel, read-only.
    void* env = nullptr;
    EXPECT_EQ(read->table->Envelope(read, object, CH_S1, &env), ZTe_OK);
    auto* access = static_cast<IZtEnvelopeAccess*>(env);
    ASSERT_NE(access, nullptr);
    double v = 0.0;
    EXPECT_EQ(access->table->Value(access, 1.5, &v), ZTe_OK);
    EXPECT_EQ(v, CineActionValue(edit, item, CH_S1, 1.5));
    EXPECT_EQ(access->table->Clear(access), ZTe_NOACCESS);
    XObjectRelease(access);
    EXPECT_EQ(read->table->Envelope(read, object, CH_S0, &env), ZTe_NOTFOUND);
    EXPECT_EQ(read->table->Envelope(read, object, CH_LABEL, &env), ZTe_NOACCESS);
    XObjectRelease(read);
}

TEST_F(ActionTest, WritingThroughAnActionObject)
{
    ASSERT_EQ(CineActionSetValue(edit, item, CH_S2, 1.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(edit, item, CH_S2, 5.0, 4.0, 0), 1);
    auto* write = static_cast<IZtChannelWrite*>(CineActionWriteExport(edit));
    ASSERT_NE(write, nullptr);
    void* object = CineItemAsXObject(item);
    EXPECT_EQ(write->table->Double(write, object, CH_S2, 8.0), ZTe_OK);
    EXPECT_EQ(CineActionState(edit, item, CH_S2), ACTSTATE_CONSTANT); // collapsed first
    EXPECT_EQ(CineActionValue(edit, item, CH_S2, 3.0), 8.0);
    EXPECT_EQ(CineActionState(sceneAction, item, CH_S2), ACTSTATE_NONE); // never the parents
    EXPECT_EQ(write->table->Integer(write, object, CH_COUNT, 12), ZTe_OK);
    EXPECT_EQ(CineActionValueInt(edit, item, CH_COUNT, 0.0), 12);
    EXPECT_EQ(write->table->String(write, object, CH_LABEL, "named"), ZTe_OK);
    EXPECT_STREQ(static_cast<const char*>(CineActionValueCust(edit, item, CH_LABEL)), "named");
    EXPECT_EQ(write->table->Double(write, object, CH_COUNT, 1.0), ZTe_NOACCESS);
    // Envelope animates the channel and hands out its envelope, writable.
    void* env = nullptr;
    EXPECT_EQ(write->table->Envelope(write, object, CH_S2, &env), ZTe_OK);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(CineActionState(edit, item, CH_S2), ACTSTATE_ANIMATED);
    auto* access = static_cast<IZtEnvelopeAccess*>(env);
    double value = 0.0;
    EXPECT_EQ(access->table->Value(access, 3.0, &value), ZTe_OK);
    EXPECT_EQ(value, 8.0);
    EXPECT_EQ(access->table->SetBehavior(access, ENV_REPEAT, 1), ZTe_OK);
    EXPECT_EQ(EnvPreBehavior(CineActionEnv(edit, item, CH_S2)), ENV_REPEAT);
    XObjectRelease(access);
    EXPECT_EQ(write->table->Envelope(write, object, CH_LABEL, &env), ZTe_NOACCESS);

    double time = -1.0;
    EXPECT_EQ(CineActionExportExtract(write, &time), edit);
    EXPECT_EQ(time, 0.0);
    XObjectRelease(write);
}

// Each extraction takes only its own kind of object: the data of any other
// object is no action and no context.
TEST_F(ActionTest, ExtractionsRefuseOtherObjects)
{
    CineEval* context = CineEvalCreate(scene);
    ASSERT_NE(context, nullptr);
    void* evaluation = CineEvalToExport(context, 1);
    void* action = CineActionWriteExport(edit);
    ASSERT_TRUE(evaluation && action);
    EXPECT_EQ(CineEvalFromExport(evaluation), context);
    EXPECT_EQ(CineEvalFromExport(action), nullptr);
    EXPECT_EQ(CineActionExportExtract(evaluation, nullptr), nullptr);
    EXPECT_EQ(CineActionExportExtract(action, nullptr), edit);
    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_MADE(item);
    EXPECT_EQ(CineEvalFromExport(CineItemAsXObject(item)), nullptr);
    XObjectRelease(action);
    XObjectRelease(evaluation);
}

} // namespace
