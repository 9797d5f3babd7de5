// frame_check.cpp -- the per-test check of checkpoint frames: a GoogleTest
// listener that fails a test leaving frames open or actions armed.
#include "frame_check.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include <sollum/ckpt.h>

namespace {

int s_failures = 0; // imbalances found so far (tests and the end)

class FrameCheck : public ::testing::EmptyTestEventListener
{
    int depth_ = -1;
    int armed_ = 0;

    void OnTestStart(const ::testing::TestInfo&) override
    {
        depth_ = CkptLevel();
        armed_ = CkptArmed();
    }

    // End events reach the listeners newest first, so this runs before the
    // result printer and the failure counts as the test's own.
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const int depth = CkptLevel();
        const int armed = CkptArmed();
        if (depth == depth_ && armed == armed_)
            return;
        ++s_failures;
        ADD_FAILURE() << "checkpoint frames unbalanced by " << test.test_suite_name() << "." << test.name()
                      << ": frame depth " << depth_ << " -> " << depth << ", armed actions " << armed_
                      << " -> " << armed;
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (CkptLevel() == -1 && CkptArmed() == 0)
            return;
        ++s_failures;
        fprintf(stderr, "checkpoint frames open at exit: frame depth %d, armed actions %d\n", CkptLevel(),
                CkptArmed());
    }
};

} // namespace

void FrameCheckInstall()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FrameCheck);
}

int FrameCheckFailures()
{
    return s_failures;
}
