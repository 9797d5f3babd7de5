// Tests of channel modifier servers, instances and runs: instances per item
// of the listed type, servers never asked, node tests, failed allocations,
// declarations outside the allocation, one run per cache (also from many
// threads), pass-through attributes and unwritten outputs, the affected test,
// alternate times, the evaluation object's refusals outside a run, and a
// name defined again.
#include <thread>

#include <fault_points.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "eval_mod_fixture.h"

namespace {

// Reads s0 and writes twice it into s1.
std::function<void(IZtAttributes*)> Doubler()
{
    return [](IZtAttributes* a) { SetF(a, 1, 2.0 * GetF(a, 0)); };
}

TEST_F(ModTest, InstancesFollowTheServersTypes)
{
    CineItem* m2 = CineItemCreate(scene, mesh);
    ASSERT_NE(m2, nullptr);
    ModRecipe* d = Recipe("double", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Doubler());
    ASSERT_TRUE(d->Define("Mesh"));
    ModRecipe* idle = Recipe("idle", {{CH_S0, CINEMOD_READ}}, nullptr);
    ASSERT_TRUE(idle->Define("Light"));

    CineEval* c = Context();
    CineModifierType* t = TypeOf("double");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->instances.size(), 2u);
    for (CineModifier* m : t->instances) {
        int32_t index = -1;
        CineItem* master = CineModMasterChannel(m, &index);
        EXPECT_TRUE(master == m1 || master == m2);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(CineModContext(m), scene);
    }
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);
    EXPECT_EQ(CineEvalChannel(c, m2, CH_S1), 0.0); // twice s0's default
    // No "Light" item: up to date from the start, never asked for items.
    ASSERT_NE(TypeOf("idle"), nullptr);
    EXPECT_EQ(TypeOf("idle")->upToDate, 1);
    EXPECT_EQ(idle->tests.load(), 0);
    EXPECT_EQ(idle->allocations.load(), 0);

    // An unknown server leaves the valid flag alone.
    EXPECT_EQ(CineMod2Invalidate(scene, "nothing"), nullptr);
    EXPECT_EQ(data->valid, 1);

    // A node that no longer fits is made again.
    d->testNode = [&](CineItem* item) { return item == m2 ? 0 : 1; };
    EXPECT_EQ(CineMod2Invalidate(scene, "double"), t);
    EXPECT_EQ(data->valid, 0);
    const int before = d->allocations.load();
    CinemaEvaluate(c);
    EXPECT_EQ(d->allocations.load(), before + 1);
    EXPECT_EQ(t->instances.size(), 2u);
    EXPECT_EQ(CineEvalChannel(c, m2, CH_S1), 0.0);
}

TEST_F(ModTest, AFailedAllocationIsLoggedAndTheOthersGoOn)
{
    CineItem* m2 = CineItemCreate(scene, mesh);
    ASSERT_NE(m2, nullptr);
    ModRecipe* bad = Recipe("bad", {{CH_S0, CINEMOD_READ}}, nullptr);
    bad->failAllocate = true;
    ASSERT_TRUE(bad->Define("Mesh"));
    // A channel the item does not have fails the declaration, and so the allocation.
    ModRecipe* missing = Recipe("missing", {{CH_TOTAL + 5, CINEMOD_READ}}, nullptr);
    missing->test = [&](CineItem* item) { return item == m1; };
    ASSERT_TRUE(missing->Define("Mesh"));
    ModRecipe* good = Recipe("good", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Doubler());
    ASSERT_TRUE(good->Define("Mesh"));

    FailLines lines;
    CineEval* c = Context();
    EXPECT_TRUE(lines.Has(std::string("failed to create modifier: bad for ") + CineItemUniqueName(m1)));
    EXPECT_TRUE(lines.Has(std::string("failed to create modifier: bad for ") + CineItemUniqueName(m2)));
    EXPECT_TRUE(lines.Has(std::string("failed to create modifier: missing for ") + CineItemUniqueName(m1)));
    EXPECT_TRUE(TypeOf("bad")->instances.empty());
    EXPECT_TRUE(TypeOf("missing")->instances.empty());
    EXPECT_EQ(TypeOf("good")->instances.size(), 2u);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);
    // Nothing of the failed ones is left on the channels.
    auto* node = static_cast<EvalItemNode*>(m1->evalNode);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->slots.load()->slots[CH_S0].load()->users.readers.size(), 1u);
}

TEST_F(ModTest, TheEvaluationObjectRefusesOutsideItsTimes)
{
    ModRecipe* r = Recipe("keep", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Doubler());
    r->keepEvaluation = true;
    ASSERT_TRUE(r->Define("Mesh"));
    CineEval* c = Context();
    ASSERT_NE(r->keptEvaluation, nullptr);
    auto* e = static_cast<IZtEvaluation*>(r->keptEvaluation);
    int32_t index = -1;
    const size_t attributes = TypeOf("keep")->instances[0]->inputs.size();
    EXPECT_EQ(e->table->AddChannel(e, CineItemAsXObject(m1), CH_S2, CINEMOD_READ, &index), ZTe_NOACCESS);
    EXPECT_EQ(e->table->AddTime(e, &index), ZTe_NOACCESS);
    EXPECT_EQ(TypeOf("keep")->instances[0]->inputs.size(), attributes);
    // Outside a run there is no state to act on.
    EXPECT_EQ(e->table->CacheFlags(e), 0u);
    EXPECT_EQ(e->table->SetAlternateTime(e, 1.0), ZTe_NOACCESS);
    void* alternate = nullptr;
    EXPECT_EQ(e->table->SetAlternate(e, &alternate), ZTe_NOACCESS);
    EXPECT_EQ(alternate, nullptr);
    EXPECT_EQ(e->table->SetCacheData(e, e), ZTe_NOACCESS);
    EXPECT_EQ(CineEval2InterfaceContext(e), scene);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);

    // Flags without a read or write bit declare nothing.
    ModRecipe* none = Recipe("none", {{CH_S0, 0}}, nullptr);
    none->test = [&](CineItem* item) { return item == m1; };
    ASSERT_TRUE(none->Define("Mesh"));
    CineMod2Invalidate(scene, "keep"); // a new server waits for the next validation
    FailLines lines;
    CinemaEvaluate(c);
    EXPECT_TRUE(lines.Has("failed to create modifier: none for"));
}

TEST_F(ModTest, AnOutputIsComputedOncePerCache)
{
    ModRecipe* r = Recipe("double", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}, {CH_S2, CINEMOD_WRITE}},
                          [](IZtAttributes* a) { SetF(a, 1, 2.0 * GetF(a, 0)); });
    ASSERT_TRUE(r->Define("Mesh"));
    CineEval* c = Context(1.0);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);
    // An output the run leaves unwritten holds its type's reset value.
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S2), 0.0);
    EXPECT_EQ(r->runs.load(), 1);
    CineEval* other = Context(2.0);
    EXPECT_NE(other->cache, c->cache);
    EXPECT_EQ(CineEvalChannel(other, m1, CH_S1), 6.0);
    EXPECT_EQ(r->runs.load(), 2);

    // Eight threads reading one fresh cache run it once.
    CineEval* shared = Context(3.0);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                if (CineEvalChannel(shared, m1, CH_S1) != 6.0 || CineEvalChannel(shared, m1, CH_S2) != 0.0)
                    wrong++;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(r->runs.load(), 3);
}

TEST_F(ModTest, ReadAndWriteAttributesPassTheirInputThrough)
{
    ModRecipe* r = Recipe("pass", {{CH_S2, CINEMOD_READ | CINEMOD_WRITE}, {CH_COUNT, CINEMOD_READ}},
                          [](IZtAttributes* a) {
                              // Writing the kind it cannot take fails; nothing else is written.
                              EXPECT_EQ(a->table->SetString(a, 0, "x"), ZTe_FAILED);
                              EXPECT_EQ(a->table->SetFlt(a, 1, 1.0), ZTe_NOACCESS);
                              EXPECT_EQ(a->table->GetFlt(a, 2, nullptr), ZTe_OUTOFBOUNDS);
                              // An integer input read as a float, both ways.
                              EXPECT_EQ(GetF(a, 1), 7.0);
                              EXPECT_EQ(CineEval2AttrGetFloat(a, 1), 7.0);
                              EXPECT_EQ(CineEval2AttrGetInt(a, 1), 7);
                              int32_t kind = 0;
                              EXPECT_EQ(a->table->Type(a, 1, &kind), ZTe_OK);
                              EXPECT_EQ(kind, 1);
                              char text[32];
                              EXPECT_EQ(a->table->GetString(a, 1, text, sizeof text), ZTe_OK);
                              EXPECT_STREQ(text, "7");
                          });
    ASSERT_TRUE(r->Define("Mesh"));
    ASSERT_EQ(CineActionSetConstant(edit, m1, CH_S2, 4.5), 1);
    CineEval* c = Context();
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S2), 4.5);
    EXPECT_EQ(r->runs.load(), 1);
    EXPECT_EQ(CineChannelIsModified(m1, CH_S2), 1);
    EXPECT_EQ(CineChannelIsModified(m1, CH_S3), 0);
    // Read and rewritten: the final value comes from the channel's own value.
    EXPECT_EQ(CineChannelOutput(m1, CH_S2), 1);
    EXPECT_EQ(CineEvalChannelOutput(c, m1, CH_S2) & 0xffffffff, 1);
    EXPECT_EQ(CineChannelIsDriven(m1, CH_S2, m1, CH_S2), 1);
    EXPECT_EQ(CineChannelIsDriven(m1, CH_S2, m1, CH_S3), 0);
}

TEST_F(ModTest, TheAffectedTestStopsInvalidation)
{
    ModRecipe* r = Recipe("double", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Doubler());
    r->affected = [](CineItem*, int32_t) { return 0; };
    ASSERT_TRUE(r->Define("Mesh"));
    ModRecipe* always = Recipe("always", {{CH_S3, CINEMOD_READ}, {CH_S4, CINEMOD_WRITE}},
                               [](IZtAttributes* a) { SetF(a, 1, GetF(a, 0) + 1.0); });
    ASSERT_TRUE(always->Define("Mesh"));
    CineEval* c = Context();
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S4), 2.5);

    // Not affected: the old output stands and nothing runs again.
    ASSERT_EQ(CineActionSetConstant(edit, m1, CH_S0, 5.0), 1);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S0), 5.0);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);
    EXPECT_EQ(r->runs.load(), 1);

    // Without an affected function every change affects it, for good.
    ASSERT_EQ(CineActionSetConstant(edit, m1, CH_S3, 1.0), 1);
    CineModifierType* type = TypeOf("always");
    ASSERT_TRUE(type && !type->instances.empty());
    CineModifier* m = type->instances[0];
    ASSERT_MADE(c->cache);
    ASSERT_GT(m->states.size(), static_cast<size_t>(c->cache->id));
    ASSERT_MADE(m->states[c->cache->id]);
    EXPECT_TRUE(m->states[c->cache->id]->flags & MODSTATE_ALWAYS);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S4), 2.0);
    EXPECT_EQ(always->runs.load(), 2);
}

TEST_F(ModTest, AnAlternateTimeRunsTheWriterAgainInAPrivateCache)
{
    // s1 is animated in "scene": 0 at 0 s, 10 at 10 s.
    ASSERT_EQ(CineActionSetValue(sceneAction, m1, CH_S1, 0.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(sceneAction, m1, CH_S1, 10.0, 10.0, 0), 1);
    ModRecipe* copy = Recipe("copy", {{CH_S1, CINEMOD_READ}, {CH_S3, CINEMOD_WRITE}},
                             [](IZtAttributes* a) { SetF(a, 1, GetF(a, 0)); });
    ASSERT_TRUE(copy->Define("Mesh"));
    uint32_t flagsInRun = 0;
    ModRecipe* late =
        Recipe("late", {{CH_S3, CINEMOD_READ}, {CH_S4, CINEMOD_WRITE}, {CH_S5, CINEMOD_WRITE}},
               [&](IZtAttributes* a) {
                   auto* e = static_cast<IZtEvaluation*>(XObjectQuery(a, GUIDLookup(ZT_GUID_EVALUATION)));
                   const double now = GetF(a, 0);
                   CineEval2SetAlternateTime(e, 5.0);
                   SetF(a, 1, GetF(a, 0));
                   SetF(a, 2, now);
                   flagsInRun = e->table->CacheFlags(e);
                   XObjectRelease(e);
               });
    ASSERT_TRUE(late->Define("Mesh"));
    CineEval* c = Context(2.0);
    const double at2 = CineActionValue(edit, m1, CH_S1, 2.0), at5 = CineActionValue(edit, m1, CH_S1, 5.0);
    ASSERT_NE(at2, at5);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S4), at5);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S5), at2);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S3), at2);
    EXPECT_EQ(copy->runs.load(), 2); // once here, once at 5 s
    EXPECT_EQ(flagsInRun & (MODSTATE_ANIMATED | MODSTATE_ALTERNATE), MODSTATE_ANIMATED | MODSTATE_ALTERNATE);
    EXPECT_EQ(CineEvalIsAnimated(c, m1, CH_S4), 1);
    // The private cache went with the run.
    EXPECT_TRUE(data->specials.empty());
    EXPECT_EQ(TypeOf("late")->instances[0]->alternate, nullptr);

    // Readers on several threads: one run of each in the new cache.
    CineEval* busy = Context(3.0);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (CineEvalChannel(busy, m1, CH_S4) != at5 || CineEvalChannel(busy, m1, CH_S3) == at5)
                wrong++;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(late->runs.load(), 2);
    EXPECT_EQ(copy->runs.load(), 4);
    EXPECT_TRUE(data->specials.empty());
}

} // namespace

namespace {

TEST_F(ModTest, ModifiersCarryExtraData)
{
    bool on = true;
    ModRecipe* r = Recipe("copy", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, nullptr);
    r->test = [&](CineItem*) { return on; };
    ASSERT_TRUE(r->Define("Mesh"));
    CineEval* c = Context();
    CineModifier* m = TypeOf("copy")->instances.at(0);
    int freed = 0;
    XtraSlot* mine = CineModAllocXtra(scene, 16);
    XtraSlot* all = CineModAllocXtraF(
        nullptr, 8, [](void*, void* user) { ++*static_cast<int*>(user); }, &freed);
    ASSERT_TRUE(mine && all);
    auto* block = static_cast<char*>(XtraGet(mine, m));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 16), std::string(16, '\0'));
    ASSERT_NE(XtraGet(all, m), nullptr);
    // The blocks go with the modifier.
    on = false;
    CineMod2Invalidate(scene, "copy");
    CinemaEvaluate(c);
    EXPECT_TRUE(TypeOf("copy")->instances.empty());
    EXPECT_EQ(freed, 1);
    XtraFree(mine);
    XtraFree(all);
}

// The same definition again, with each of its allocations failing in turn,
// and then another definition of the name: the first server, its tags and
// its functions stay, and only the other definition is refused.
TEST_F(ModTest, ANameDefinedAgainKeepsItsServer)
{
    ModRecipe* d = Recipe("double", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Doubler());
    ASSERT_TRUE(d->Define("Mesh"));
    ServerRecord* server = HostLookupServer("evalModifier", "double", 0);
    ASSERT_NE(server, nullptr);
    for (long n = 1;; ++n) {
        const int level = CkptLevel();
        int defined = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            defined = CkptFrame([&] { return d->Define("Mesh") ? 1 : 0; }, [] { return -1; });
            fired = faults.fired();
        }
        Latched();
        EXPECT_EQ(CkptLevel(), level) << n;
        ASSERT_EQ(HostLookupServer("evalModifier", "double", 0), server) << n;
        ASSERT_STREQ(ServerGetInfoTag(server, "modifier.typeList"), "Mesh") << n;
        if (!fired) {
            EXPECT_EQ(defined, 1);
            break;
        }
    }
    ModRecipe* other = Recipe("double", {{CH_S0, CINEMOD_READ}}, nullptr);
    EXPECT_EQ(CkptFrame([&] { return other->Define("Light") ? 1 : 0; }, [] { return -1; }), -1);
    EXPECT_EQ(Latched(), ZTe_FAILED);
    ASSERT_EQ(HostLookupServer("evalModifier", "double", 0), server);
    EXPECT_STREQ(ServerGetInfoTag(server, "modifier.typeList"), "Mesh");

    CineEval* c = Context();
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 6.0);
    EXPECT_GT(d->runs.load(), 0);
    EXPECT_EQ(other->allocations.load(), 0);
}

} // namespace
