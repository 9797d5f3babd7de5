// Tests of the evaluation access objects: "cineeval" reads and its owned
// context, "eval.cache" overrides in one cache, and "eval.prep" declarations,
// its time entry and its text reads.
#include <string.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "eval_mod_fixture.h"

namespace {

int Contexts(CineEvalData* data)
{
    return EListCount(&data->contexts);
}

TEST_F(ModTest, TheContextReaderAndItsOwnedContext)
{
    CineEval* c = Context(0.0);
    auto* read = static_cast<IZtChannelRead*>(CineEvalToExport(c, 0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(CineEvalFromExport(read), c);
    void* object = CineItemAsXObject(m1);
    double x = 0.0;
    int32_t n = 0;
    EXPECT_EQ(read->table->Double(read, object, CH_S0, &x), ZTe_OK);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(read->table->Integer(read, object, CH_COUNT, &n), ZTe_OK);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(read->table->Integer(read, object, CH_S0, &n), ZTe_NOACCESS);
    EXPECT_EQ(read->table->Integer(read, object, CH_TOTAL + 3, &n), ZTe_NOTFOUND);
    EXPECT_EQ(read->table->Double(read, object, CH_COUNT, &x), ZTe_NOACCESS);
    EXPECT_EQ(read->table->Time(read), 0.0);
    XObjectRelease(read);
    EXPECT_EQ(Contexts(data), 1); // not owned: the context stays

    CineEval* owned = CineEvalCreate(scene);
    ASSERT_NE(owned, nullptr);
    void* ownedObject = CineEvalToExport(owned, 1);
    ASSERT_NE(ownedObject, nullptr);
    EXPECT_EQ(Contexts(data), 2);
    XObjectRelease(ownedObject);
    EXPECT_EQ(Contexts(data), 1);
}

TEST_F(ModTest, ADriverOverridesAChannelInOneCacheOnly)
{
    ModRecipe* r = Recipe("double", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}},
                          [](IZtAttributes* a) { SetF(a, 1, 2.0 * GetF(a, 0)); });
    ASSERT_TRUE(r->Define("Mesh"));
    CineEval* a = Context(1.0);
    CineEval* b = Context(2.0);
    ASSERT_NE(a->cache, b->cache);
    EXPECT_EQ(CineEvalChannel(a, m1, CH_S1), 6.0);
    EXPECT_EQ(CineEvalChannel(b, m1, CH_S1), 6.0);

    auto* driver = static_cast<IZtChannelWrite*>(CineEvalGetDriver(a));
    ASSERT_NE(driver, nullptr);
    void* object = CineItemAsXObject(m1);
    EXPECT_EQ(driver->table->Double(driver, object, CH_S0, 5.0), ZTe_OK);
    EXPECT_EQ(driver->table->Integer(driver, object, CH_S0, 5), ZTe_INVALIDARG);
    EXPECT_EQ(driver->table->Double(driver, object, CH_TOTAL + 1, 5.0), ZTe_INVALIDARG);
    XObjectRelease(driver);
    EXPECT_EQ(CineEvalChannel(a, m1, CH_S0), 5.0);
    EXPECT_EQ(CineEvalChannel(a, m1, CH_S1), 10.0);
    EXPECT_EQ(CineEvalChannel(b, m1, CH_S1), 6.0);
    EXPECT_EQ(r->runs.load(), 3);
    EXPECT_EQ(CineEvalIsAnimated(a, m1, CH_S0), 0);
}

TEST_F(ModTest, APrepObjectReadsWhatItDeclared)
{
    ASSERT_EQ(CineActionSetString(edit, m1, CH_LABEL, "abcd"), 1);
    CineEval* c = Context(1.5);
    void* prep = CineEvalGeneratePrepObject(c);
    ASSERT_NE(prep, nullptr);
    auto* e = static_cast<IZtEvaluation*>(prep);
    void* object = CineItemAsXObject(m1);
    int32_t s0 = -1, time = -1, label = -1, refused = -1;
    EXPECT_EQ(e->table->AddChannel(e, object, CH_S0, CINEMOD_READ, &s0), ZTe_OK);
    EXPECT_EQ(e->table->AddChannel(e, object, CH_S1, CINEMOD_READ | CINEMOD_WRITE, &refused), ZTe_NOACCESS);
    EXPECT_EQ(e->table->AddTime(e, &time), ZTe_OK);
    EXPECT_EQ(e->table->AddChannelName(e, object, "label", CINEMOD_READ, &label), ZTe_OK);
    EXPECT_EQ(e->table->AddChannelName(e, object, "nothing", CINEMOD_READ, &refused), ZTe_NOTFOUND);
    EXPECT_EQ(e->table->SetAlternateTime(e, 1.0), ZTe_NOTIMPL);
    EXPECT_EQ(e->table->CacheFlags(e), 0u);
    EXPECT_EQ(refused, -1);
    ASSERT_EQ(s0, 0);
    ASSERT_EQ(time, 1);
    ASSERT_EQ(label, 2);

    auto* a = static_cast<IZtAttributes*>(XObjectQuery(prep, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->table->Count(a), 3);
    double x = 0.0;
    int32_t n = 0;
    EXPECT_EQ(a->table->GetFlt(a, 0, &x), ZTe_OK);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(a->table->GetFlt(a, 1, &x), ZTe_OK);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(a->table->GetInt(a, 1, &n), ZTe_NOTIMPL);
    char text[8];
    EXPECT_EQ(a->table->GetString(a, 1, text, sizeof text), ZTe_NOTIMPL);
    void* value = nullptr;
    EXPECT_EQ(a->table->Value(a, 1, &value, 0), ZTe_NOTIMPL);
    EXPECT_EQ(a->table->Value(a, 0, &value, 1), ZTe_NOACCESS);
    EXPECT_EQ(a->table->GetFlt(a, 3, &x), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(a->table->SetFlt(a, 0, 1.0), ZTe_NOTIMPL);
    // Text needs room for its terminating zero.
    EXPECT_EQ(a->table->GetString(a, 2, text, 4), ZTe_TRUNCATED);
    EXPECT_EQ(static_cast<uint32_t>(ZTe_TRUNCATED), 0x8000001eu);
    EXPECT_EQ(a->table->GetString(a, 2, text, 5), ZTe_OK);
    EXPECT_STREQ(text, "abcd");

    CineEvalResetPrepObject(prep);
    EXPECT_EQ(a->table->Count(a), 0);
    XObjectRelease(a);
    XObjectRelease(prep);

    // Over an action at a time.
    void* actionPrep = CineEvalGeneratePrepObjectAction(edit, 4.0);
    ASSERT_NE(actionPrep, nullptr);
    auto* ea = static_cast<IZtEvaluation*>(actionPrep);
    EXPECT_EQ(ea->table->AddTime(ea, &time), ZTe_OK);
    auto* aa = static_cast<IZtAttributes*>(XObjectQuery(actionPrep, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->table->GetFlt(aa, 0, &x), ZTe_OK);
    EXPECT_EQ(x, 4.0);
    XObjectRelease(aa);
    XObjectRelease(actionPrep);
}

} // namespace
