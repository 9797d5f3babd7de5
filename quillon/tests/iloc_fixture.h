// iloc_fixture.h -- what the locator module's tests share: a fixture that
// runs each test with the module started, undo recording and one scene,
// and small helpers to make items and read their "setup" values.
#pragma once

#include <gtest/gtest.h>

#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/iloc.h>
#include <quillon/item.h>

class ILocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ILocatorStartup(), 1);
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
            ILocatorShutdown();
    }

    // A new item of the type, made as one undo step.
    CineItem* Make(int32_t type)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        CineItem* item = CineItemCreate(scene, type);
        UndoBlockEnd();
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
