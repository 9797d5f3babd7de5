// Tests of modifier validation and order: writers before readers, a reader
// placed between two writers of one channel through a link, cycles and how
// they are broken, items added and removed, graphs that make a server ask
// again, validation in flux, and the structural queries.
#include <sollum/hygraph.h>

#include "eval_mod_fixture.h"

namespace {

// The master item only.
std::function<bool(CineItem*)> Only(CineItem* item)
{
    return [item](CineItem* candidate) { return candidate == item; };
}

std::function<void(IZtAttributes*)> Copy(double add = 0.0)
{
    return [add](IZtAttributes* a) { SetF(a, 1, GetF(a, 0) + add); };
}

std::function<void(IZtAttributes*)> Constant(uint32_t at, double value)
{
    return [at, value](IZtAttributes* a) { SetF(a, at, value); };
}

TEST_F(ModTest, WritersComeBeforeReaders)
{
    // Defined reader first, so that the order has to change.
    ModRecipe* reader = Recipe("reader", {{CH_S5, CINEMOD_READ}, {CH_S6, CINEMOD_WRITE}}, Copy(1.0));
    ASSERT_TRUE(reader->Define("Mesh"));
    ModRecipe* writer = Recipe("writer", {{CH_S0, CINEMOD_READ}, {CH_S5, CINEMOD_WRITE}}, Copy(10.0));
    ASSERT_TRUE(writer->Define("Mesh"));
    CineEval* c = Context();
    EXPECT_EQ(Order(), (std::vector<std::string>{"writer", "reader"}));
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S6), 14.0);
    EXPECT_EQ(CinemaHasCycles(c), 0);
    EXPECT_TRUE(data->pending.head->succ == nullptr);

    // The order holds over a re-validation.
    CineMod2Invalidate(scene, "reader");
    CinemaEvaluate(c);
    EXPECT_EQ(Order(), (std::vector<std::string>{"writer", "reader"}));
}

TEST_F(ModTest, AReaderLinkedToTheFirstWriterSitsBetweenTwoWriters)
{
    CineItem* m2 = CineItemCreate(scene, mesh);
    CineItem* m3 = CineItemCreate(scene, mesh);
    ASSERT_TRUE(m2 && m3);
    // All three work on the channels of `item`.
    ModRecipe* first = Recipe("first", {{CH_S1, CINEMOD_WRITE, item}}, Constant(0, 100.0));
    first->test = Only(m1);
    ModRecipe* second =
        Recipe("second", {{CH_S7, CINEMOD_READ, item}, {CH_S1, CINEMOD_WRITE, item}}, Constant(1, 200.0));
    second->test = Only(m2);
    // The middle one reads s1 and links it to the first writer's item.
    ModRecipe* middle = Recipe("middle", {{CH_S1, CINEMOD_READ, item}, {CH_S7, CINEMOD_WRITE, item}}, Copy());
    middle->test = Only(m3);
    middle->links = 1;
    middle->link = [&](int32_t, int32_t* attribute) {
        *attribute = 0;
        return m1;
    };
    ASSERT_TRUE(second->Define("Mesh"));
    ASSERT_TRUE(middle->Define("Mesh"));
    ASSERT_TRUE(first->Define("Mesh"));
    CineEval* c = Context();
    EXPECT_EQ(Order(), (std::vector<std::string>{"first", "middle", "second"}));
    EXPECT_EQ(CinemaHasCycles(c), 0);
    EXPECT_EQ(CineEvalChannel(c, item, CH_S7), 100.0);
    EXPECT_EQ(CineEvalChannel(c, item, CH_S1), 200.0);
    // Both written channels are replaced: no writer reads their own base.
    EXPECT_EQ(CineChannelOutput(item, CH_S1), 2);
    EXPECT_EQ(CineChannelOutput(item, CH_S7), 2);
    EXPECT_EQ(CineChannelOutput(item, CH_S8), 0);
    EXPECT_EQ(CineEvalChannelOutput(c, item, CH_S1) & 0xffffffff, 2);
    EXPECT_EQ(CineChannelIsDriven(item, CH_S7, item, CH_S1), 0);
}

TEST_F(ModTest, ACycleIsReportedAndBroken)
{
    ModRecipe* a = Recipe("a", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Copy(1.0));
    ASSERT_TRUE(a->Define("Mesh"));
    bool withB = false;
    ModRecipe* b = Recipe("b", {{CH_S1, CINEMOD_READ}, {CH_S0, CINEMOD_WRITE}}, Copy(10.0));
    b->test = [&](CineItem*) { return withB; };
    ASSERT_TRUE(b->Define("Mesh"));
    CineEval* c = Context();
    EXPECT_EQ(Order(), (std::vector<std::string>{"a"}));

    withB = true;
    CineMod2Invalidate(scene, "b");
    FailLines lines;
    DBenable(2); // the cycle is printed at the debug output's level 2
    CinemaEvaluate(c);
    EXPECT_TRUE(lines.Has("found cycle:\n"));
    const std::string name = CineItemUniqueName(m1);
    EXPECT_TRUE(lines.Has("  1/0/0 (0): b:" + name + "\n")) << lines.Text();
    EXPECT_TRUE(lines.Has("  1/0/0 (1): a:" + name + "\n")) << lines.Text();
    EXPECT_EQ(CinemaHasCycles(c), 1);
    // The newcomer goes first and reads s1 before "a" wrote it.
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S0), 10.5);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 11.5);

    // It stays set until a validation meets no cycle.
    CinemaEvaluate(c);
    EXPECT_EQ(CinemaHasCycles(c), 1);
    withB = false;
    CineMod2Invalidate(scene, "b");
    CinemaEvaluate(c);
    EXPECT_EQ(CinemaHasCycles(c), 0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 4.0);
}

TEST_F(ModTest, ItemsComeAndGoWithTheirModifiers)
{
    ModRecipe* r = Recipe("copy", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Copy(1.0));
    ASSERT_TRUE(r->Define("Mesh"));
    CineEval* c = Context();
    CineModifierType* t = TypeOf("copy");
    ASSERT_EQ(t->instances.size(), 1u);

    CineItem* m2 = CineItemCreate(scene, mesh);
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(t->instances.size(), 1u);
    EXPECT_EQ(data->valid, 0);
    CinemaEvaluate(c);
    ASSERT_EQ(t->instances.size(), 2u);
    EXPECT_EQ(CineEvalChannel(c, m2, CH_S1), 1.0);

    // Removing the item destroys its modifier at once.
    Step([&] { CineItemDestroy(m2); });
    ASSERT_EQ(t->instances.size(), 1u);
    EXPECT_EQ(t->instances[0]->item, m1);
    CinemaEvaluate(c);
    EXPECT_EQ(Order().size(), 1u);
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 4.0);
    // Undo brings it back, and its modifier with the next validation.
    UndoSysUndo(1);
    CinemaEvaluate(c);
    EXPECT_EQ(t->instances.size(), 2u);
    EXPECT_EQ(CineEvalChannel(c, m2, CH_S1), 1.0);
}

TEST_F(ModTest, OnlyLinksOfListedGraphsMakeAServerAskAgain)
{
    CineItem* m2 = CineItemCreate(scene, mesh);
    ASSERT_NE(m2, nullptr);
    CinemaGraph* deform = CinemaGraphCreate(scene, "deform", CINEGRAPH_ITEM);
    CinemaGraph* other = CinemaGraphCreate(scene, "other", CINEGRAPH_ITEM);
    ASSERT_TRUE(deform && other);
    ModRecipe* r = Recipe("deformer", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Copy());
    ASSERT_TRUE(r->Define("Mesh", "deform"));
    CineEval* c = Context();
    const int asked = r->tests.load();
    ASSERT_GT(asked, 0);

    ASSERT_EQ(HyGraphAddLink(CinemaGraphHyGraph(other), m1, m2), ZTe_OK);
    CinemaEvaluate(c);
    EXPECT_EQ(r->tests.load(), asked);
    ASSERT_EQ(HyGraphAddLink(CinemaGraphHyGraph(deform), m1, m2), ZTe_OK);
    CinemaEvaluate(c);
    EXPECT_GT(r->tests.load(), asked);
}

TEST_F(ModTest, ValidatingInFluxIsLogged)
{
    ModRecipe* r = Recipe("copy", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}}, Copy());
    ASSERT_TRUE(r->Define("Mesh"));
    CineEval* c = Context();
    CineMod2Invalidate(scene, "copy");
    scene->changeDepth++;
    FailLines lines;
    CinemaEvaluate(c);
    EXPECT_EQ(CineChannelOutput(m1, CH_S1), -1);
    EXPECT_EQ(CineChannelIsModified(m1, CH_S1), -1);
    scene->changeDepth--;
    EXPECT_TRUE(lines.Has("<quillon/eval>:10734 Validating modifiers while cinema is in flux !"));
    EXPECT_EQ(CineEvalChannel(c, m1, CH_S1), 3.0);
}

} // namespace
