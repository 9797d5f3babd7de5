// The main of every test program: the test thread becomes the engine's main
// thread (it opens its checkpoint stack first), then the tests run.
#include <gtest/gtest.h>

#include <sollum/ckpt.h>

int main(int argc, char** argv)
{
    CkptInitialize();
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-runs the program for them, which is
    // sound with the engine's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
