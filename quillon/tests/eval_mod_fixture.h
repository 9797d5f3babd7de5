// eval_mod_fixture.h -- what the channel modifier tests share: a recipe that
// defines a built-in modifier server on the test item types (the channels it
// declares, what its run computes, its test, node test, affected and link
// functions), and a fixture of "Mesh" items with a context to read through.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <zteval.h>

#include <quillon/evalmod.h>

#include "../src/eval_internal.h"
#include "eval_fixture.h"

// One declaration: a channel of the master item (or of `on`), or the time.
struct ModDecl
{
    int32_t channel;
    int32_t flags;
    CineItem* on = nullptr;
    bool time = false;
};

// A modifier server described by its declarations and functions.
struct ModRecipe
{
    std::string name;
    std::vector<ModDecl> decls;
    // The run: reads and writes through the attributes.
    std::function<void(IZtAttributes*)> run;
    std::function<bool(CineItem*)> test;              // null: every item of the type
    std::function<int(CineItem*)> testNode;           // null: the node always fits
    std::function<int(CineItem*, int32_t)> affected;  // null: every change affects
    std::function<CineItem*(int32_t, int32_t*)> link; // with links > 0
    int32_t links = 0;
    bool failAllocate = false;
    void* keptEvaluation = nullptr; // the evaluation object, kept when asked for
    bool keepEvaluation = false;
    std::atomic<int> runs{0};
    std::atomic<int> allocations{0};
    std::atomic<int> tests{0};

    ~ModRecipe()
    {
        if (keptEvaluation)
            XObjectRelease(keptEvaluation);
    }

    static ModRecipe* Of(void* client) { return static_cast<ModRecipe*>(client); }

    static int Test(void* client, CineItem* item)
    {
        ModRecipe* r = Of(client);
        r->tests++;
        return !r->test || r->test(item) ? 1 : 0;
    }
    static void* Allocate(void* client, void* evaluation, CineItem* item)
    {
        ModRecipe* r = Of(client);
        r->allocations++;
        if (r->keepEvaluation && !r->keptEvaluation)
            r->keptEvaluation = XObjectAddRef(evaluation);
        if (r->failAllocate)
            CkptRecover(ZTe_FAILED);
        for (const ModDecl& d : r->decls) {
            if (d.time)
                CineEval2AddTime(evaluation);
            else
                CineEval2AddChannel(evaluation, d.on ? d.on : item, d.channel, d.flags);
        }
        return item;
    }
    static void Evaluate(void* client, void*, void* attributes)
    {
        ModRecipe* r = Of(client);
        r->runs++;
        if (r->run)
            r->run(static_cast<IZtAttributes*>(attributes));
    }
    static int TestNode(void* client, void*, CineItem* item)
    {
        ModRecipe* r = Of(client);
        return r->testNode ? r->testNode(item) : 1;
    }
    static int Affected(void* client, void*, CineItem* item, int32_t channel)
    {
        return Of(client)->affected(item, channel);
    }
    static int32_t LinkCount(void* client, void*) { return Of(client)->links; }
    static CineItem* Link(void* client, void*, int32_t index, int32_t* attribute)
    {
        return Of(client)->link(index, attribute);
    }

    // Defines the server with the type list (and graph list).
    bool Define(const char* typeList, const char* graphList = nullptr)
    {
        ModifierFuncs funcs{};
        funcs.test = Test;
        funcs.allocate = Allocate;
        funcs.evaluate = Evaluate;
        funcs.testNode = TestNode;
        if (affected)
            funcs.affected = Affected;
        if (links) {
            funcs.linkCount = LinkCount;
            funcs.link = Link;
        }
        return CineMod2Define(name.c_str(), typeList, graphList, &funcs, this) == 1;
    }
};

// Reading and writing through the attributes of a run.
inline double GetF(IZtAttributes* a, uint32_t i)
{
    double x = -1.0;
    EXPECT_EQ(a->table->GetFlt(a, i, &x), ZTe_OK);
    return x;
}

inline void SetF(IZtAttributes* a, uint32_t i, double x)
{
    EXPECT_EQ(a->table->SetFlt(a, i, x), ZTe_OK);
}

class ModTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        if (HasFatalFailure())
            return;
        data = scene->actionData->eval;
        m1 = CineItemCreate(scene, mesh);
        ASSERT_NE(m1, nullptr);
        ASSERT_EQ(CineChannelCount(m1), CH_TOTAL);
        ASSERT_EQ(CineActionSetConstant(setup, m1, CH_S0, 3.0), 1);
    }
    void TearDown() override
    {
        for (CineEval* c : contexts)
            CineEvalDestroy(c);
        for (auto& r : recipes)
            if (r->keptEvaluation) {
                XObjectRelease(r->keptEvaluation);
                r->keptEvaluation = nullptr;
            }
        ActionTest::TearDown();
        recipes.clear();
    }

    ModRecipe* Recipe(const char* name, std::vector<ModDecl> decls, std::function<void(IZtAttributes*)> run)
    {
        recipes.push_back(std::make_unique<ModRecipe>());
        ModRecipe* r = recipes.back().get();
        r->name = name;
        r->decls = std::move(decls);
        r->run = std::move(run);
        return r;
    }

    CineEval* Context(double time = 0.0, CineAction* action = nullptr, int32_t mode = 0)
    {
        CineEval* c = mode ? CineEvalCreateSpecial(scene, mode) : CineEvalCreate(scene);
        if (!c)
            throw std::runtime_error("the context was not made");
        contexts.push_back(c);
        CineEvalSetAction(c, action ? action : edit);
        CineEvalSetTime(c, time);
        EXPECT_EQ(CinemaEvaluate(c), 1);
        return c;
    }

    CineModifierType* TypeOf(const char* name)
    {
        for (CineModifierType* t : data->modifierTypes)
            if (std::string(ServerName(t->server)) == name)
                return t;
        return nullptr;
    }

    // The modifiers of the order, by server name.
    std::vector<std::string> Order()
    {
        std::vector<std::string> names;
        for (ListNode* n = data->order.head; n->succ; n = n->succ)
            names.push_back(CineModName(reinterpret_cast<CineModifier*>(n)));
        return names;
    }

    CineEvalData* data = nullptr;
    CineItem* m1 = nullptr;
    std::vector<CineEval*> contexts;
    std::vector<std::unique_ptr<ModRecipe>> recipes;
};
