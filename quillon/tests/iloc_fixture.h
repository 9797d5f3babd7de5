// iloc_fixture.h -- what the locator module's tests share: a fixture that
// runs each test with the module started, undo recording and one scene,
// and small helpers to make items and read their "setup" values.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include <undo_step.h>

#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/iloc.h>
#include <quillon/item.h>

// A fixture that runs each test with a module started (Startup, Shutdown),
// undo recording and one scene; the item modules' fixtures derive from it.
template <auto Startup, auto Shutdown>
class SceneModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Startup(), 1);
        started = true;
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        scene = CinemaCreate(ILOC_TYPE_SCENE);
        ASSERT_NE(scene, nullptr);
        setup = CineActionGetDefault(scene, 0);
        ASSERT_NE(setup, nullptr);
    }
    void TearDown() override
    {
        UndoSysClear();
        CinemaCleanup();
        if (started)
            Shutdown();
    }

    // Runs the changes as one undo step (stops the test where the block
    // could not begin).
    template <class Changes>
    static void Step(Changes&& changes)
    {
        UndoStep(changes);
    }

    // A new item of the type, made as one undo step; stops the test (an
    // exception) where it could not be made.
    CineItem* Make(int32_t type)
    {
        CineItem* item = nullptr;
        Step([&] { item = CineItemCreate(scene, type); });
        if (!item)
            throw std::runtime_error("the item was not made");
        return item;
    }

    // A context over the "setup" action at time 0, evaluated (the caller destroys it).
    CineEval* Evaluation()
    {
        CineEval* eval = CineEvalCreate(scene);
        if (!eval)
            return nullptr;
        CineEvalSetAction(eval, setup);
        CineEvalSetTime(eval, 0.0);
        CinemaEvaluate(eval);
        return eval;
    }

    double Setup(CineItem* item, int32_t channel) { return CineActionValue(setup, item, channel, 0.0); }
    int32_t SetupInt(CineItem* item, int32_t channel)
    {
        return CineActionValueInt(setup, item, channel, 0.0);
    }

    bool started = false;
    Cinema* scene = nullptr;
    CineAction* setup = nullptr;
};

class ILocTest : public SceneModuleTest<ILocatorStartup, ILocatorShutdown>
{
};
