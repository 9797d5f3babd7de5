// The main of every test program: the test thread becomes the engine's main
// thread (it opens its checkpoint stack first), then the tests run, each
// followed by the check of its checkpoint frames. With GLISTEN_SWEEP set the
// program sweeps its tests with faults injected instead (fault_sweep.h).
//
// A test program holds the tests of several files (one program per family).
// --glisten_test_file=NAME runs only the tests written in the file NAME, unless
// a filter of Google Test's own is given (death tests run again that way); the
// sweeps take the same selection.
// Checks that every test of every program must pass hook in here.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include <sollum/ckpt.h>

#include "fault_sweep.h"
#include "frame_check.h"

namespace {

constexpr const char kFileFlag[] = "--glisten_test_file=";

// The value of --glisten_test_file, taken out of the arguments; null when not given.
const char* TakeFileFlag(int* argc, char** argv)
{
    const char* file = nullptr;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (strncmp(argv[i], kFileFlag, sizeof(kFileFlag) - 1) == 0)
            file = argv[i] + sizeof(kFileFlag) - 1;
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    argv[kept] = nullptr;
    return file;
}

bool WrittenIn(const char* path, const std::string& file)
{
    const std::string p = path ? path : "";
    return p == file
        || (p.size() > file.size() && p.compare(p.size() - file.size(), file.size(), file) == 0
            && p[p.size() - file.size() - 1] == '/');
}

// Narrows the run to the tests written in the file; false when the program
// holds none of them (a test file that runs nothing is a fault of the build).
bool FilterByFile(const std::string& file)
{
    std::string filter;
    testing::UnitTest* unit = testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const testing::TestSuite* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const testing::TestInfo* test = suite->GetTestInfo(j);
            if (!WrittenIn(test->file(), file))
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(suite->name()) + "." + test->name();
        }
    }
    GTEST_FLAG_SET(filter, filter);
    return !filter.empty();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Google Test keeps the original arguments for the death tests' second
    // run; its own filter then names the one test to run.
    if (const char* file = TakeFileFlag(&argc, argv);
        file && GTEST_FLAG_GET(filter) == "*" && !FilterByFile(file)) {
        fprintf(stderr, "no test of %s in %s\n", file, argv[0]);
        return 1;
    }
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
