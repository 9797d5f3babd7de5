// eval_fixture.h -- what the action and evaluation tests share: the scene
// fixture with channels on "Locator" (nine scalar floats s0-s8, a position
// vector, an integer and a string value object), its standard actions, and a
// recorder of action events.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <capture.h>

#include <quillon/action.h>
#include <quillon/eval.h>
#include <quillon/grad.h>

#include "item_fixture.h"

// Channel indices of a "Locator" item.
enum {
    CH_S0 = 0, // s0 ... s8: scalar floats, defaults 0.5 * index
    CH_S1,
    CH_S2,
    CH_S3,
    CH_S4,
    CH_S5,
    CH_S6,
    CH_S7,
    CH_S8,
    CH_POS_X = 9, // the position vector, defaults 0
    CH_POS_Y = 10,
    CH_POS_Z = 11,
    CH_COUNT = 12, // integer, default 7
    CH_LABEL = 13, // string value object
    CH_TOTAL = 14,
};

// Collects the failure lines (debug level 1) printed while it is alive.
class FailLines
{
public:
    FailLines()
        : level_(DBlevel())
    {
        DBenable(1);
    }
    ~FailLines() { DBenable(level_); }
    bool Has(const std::string& text) const { return capture_.str().find(text) != std::string::npos; }
    void clear() { capture_.clear(); }
    const std::string& Text() const { return capture_.str(); }

private:
    int level_;
    DebugCapture capture_;
};

// The action events a port delivers, copied.
struct ActionLog
{
    std::vector<CineActionEvent> events;
    static void Hear(void* user, void*, uint32_t, void* data)
    {
        static_cast<ActionLog*>(user)->events.push_back(*static_cast<CineActionEvent*>(data));
    }
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> out;
        for (const auto& e : events)
            out.push_back(e.code);
        return out;
    }
    void Clear() { events.clear(); }
};

class ActionTest : public SceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CinePackageAddChannel("Locator", 1, "s0", 0, "float", 4, 0.0, 1, "s1", 0, "float", 4, 0.5,
                                        1, "s2", 0, "float", 4, 1.0, 1, "s3", 0, "float", 4, 1.5, 1, "s4", 0,
                                        "float", 4, 2.0, 1, "s5", 0, "float", 4, 2.5, 1, "s6", 0, "float", 4,
                                        3.0, 1, "s7", 0, "float", 4, 3.5, 1, "s8", 0, "float", 4, 4.0, 1,
                                        "pos", 0, "distance", 6, 2, 1, "count", 0, "integer", 5, 7, 1,
                                        "label", 0, "string", 3, 0, "string", 1, nullptr),
                  1);
        setup = CineActionGetDefault(scene, 0);
        sceneAction = CineActionGetDefault(scene, 1);
        edit = CineActionGetDefault(scene, 9);
        ASSERT_TRUE(setup && sceneAction && edit);
        item = CineItemCreate(scene, locator);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(CineChannelCount(item), CH_TOTAL);
    }

    // Runs body as one undo step (for the writers' undo); stops the test
    // where the block could not begin.
    template <class Body>
    static void Undoable(Body&& body)
    {
        UndoStep(body);
    }

    CineAction* setup = nullptr;
    CineAction* sceneAction = nullptr;
    CineAction* edit = nullptr;
    CineItem* item = nullptr;
};

// A gradient channel "ramp" (default 2.5) on the "Mesh" package: index 14
// of a mesh item.
class GradientChannelTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CinePackageAddChannel("Mesh", 1, "ramp", 2, nullptr, 3, 0, nullptr, 4, 2.5, 1, nullptr), 1);
        Step([&] { ramped = CineItemCreate(scene, mesh); });
        ASSERT_NE(ramped, nullptr);
        int32_t input = 0, output = 0;
        ASSERT_EQ(CineChannelGradient(ramped, kRamp, &input, &output), 1);
    }
    // A curve of (input, value) keys, made without undo steps.
    static Env* Curve(const std::vector<std::pair<double, double>>& keys)
    {
        Env* env = EnvCreate(nullptr);
        if (!env)
            throw std::runtime_error("the envelope was not made");
        UndoSuspendBegin();
        for (const auto& k : keys)
            EnvAddKey(env, k.first, k.second);
        UndoSuspendEnd();
        return env;
    }
    static constexpr int32_t kRamp = CH_TOTAL;
    CineItem* ramped = nullptr;
};
