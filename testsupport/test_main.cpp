// The main of every test program: the test thread becomes the engine's main
// thread (it opens its checkpoint stack first), then the tests run, each
// followed by the check of its checkpoint frames. With GLISTEN_SWEEP set the
// program sweeps its tests with faults injected instead (fault_sweep.h).
#include <gtest/gtest.h>

#include <sollum/ckpt.h>

#include "fault_sweep.h"
#include "frame_check.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-runs the program for them, which is
    // sound with the engine's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FrameCheckInstall();
    const int swept = FaultSweepMain(argc, argv);
    if (swept >= 0)
        return swept;
    CkptInitialize();
    const int failed = RUN_ALL_TESTS();
    return failed || FrameCheckFailures() ? 1 : 0;
}
