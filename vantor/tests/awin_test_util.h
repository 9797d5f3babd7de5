// awin_test_util.h -- the window manager started headless, and a stepper
// that counts its steps on the shared idle stepper system.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include <vantor/awin.h>
#include <vantor/opalnt.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/seqsys.h>

namespace awintest {

class Headless : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        ConfigSetDatabase("", "", "");
        WManSetHeadless(1);
        ASSERT_EQ(WManStartup(), 1);
    }
    void TearDown() override
    {
        WManShutdown();
        WManSetHeadless(0);
        WManSetExecDepthProbe(nullptr);
    }
};

// A stepper that takes `steps` steps; each step advances the clock by `ms`
// and may fail.
struct Counter
{
    int steps = 1;
    uint32_t ms = 0;
    bool fail = false;
    int taken = 0;
};

inline int CounterStep(void* user, void*)
{
    auto* c = static_cast<Counter*>(user);
    ++c->taken;
    if (c->ms)
        ZEZEHeadless_AdvanceClock(c->ms);
    if (c->fail)
        CkptRecover(ZTe_FAILED);
    return c->taken < c->steps;
}

// Null when the stepper could not be made (the caller stops).
inline Stepper* AddCounter(Counter* c, int32_t priority)
{
    Stepper* s = StepperCreate(priority, nullptr, nullptr, CounterStep, c);
    if (!s)
        return nullptr;
    StepperAttach(s, WObjIdleStepper(nullptr));
    StepperReset(s); // ready to run
    return s;
}

} // namespace awintest
