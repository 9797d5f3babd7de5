// fault_sweep.cpp -- the allocation and I/O fault sweeps (see fault_sweep.h).
//
// Sections: settings and test selection; injection in the child; one run;
// the sweep.
#include "fault_sweep.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sollum/ckpt.h>

#include "fault_points.h"
#include "frame_check.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SWEEP_LEAK_CHECK 1
#endif

namespace {

// --- Settings and test selection ---

enum class Mode { None, Alloc, Io };

Mode ModeFromEnvironment()
{
    const char* v = getenv("GLISTEN_SWEEP");
    if (!v || !*v)
        return Mode::None;
    if (strcmp(v, "alloc") == 0)
        return Mode::Alloc;
    if (strcmp(v, "io") == 0)
        return Mode::Io;
    fprintf(stderr, "GLISTEN_SWEEP must be \"alloc\" or \"io\", not \"%s\"\n", v);
    exit(2);
}

long Setting(const char* name, long fallback)
{
    const char* v = getenv(name);
    return v && *v ? strtol(v, nullptr, 10) : fallback;
}

bool MatchesAny(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    for (;;) {
        const size_t end = patterns.find(':', start);
        const std::string one = patterns.substr(start, end == std::string::npos ? end : end - start);
        if (!one.empty() && fnmatch(one.c_str(), name.c_str(), 0) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// GoogleTest's filter: positive patterns, then "-" and negative ones.
bool Selected(const std::string& filter, const std::string& name)
{
    const size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
    if (positive.empty())
        positive = "*";
    return MatchesAny(positive, name) && !MatchesAny(negative, name);
}

std::vector<std::string> SelectedTests()
{
    const std::string filter = GTEST_FLAG_GET(filter);
    std::vector<std::string> names;
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(i);
        const std::string suiteName = suite->name();
        // Death tests run in processes of their own already.
        if (suiteName.size() >= 9 && suiteName.compare(suiteName.size() - 9, 9, "DeathTest") == 0)
            continue;
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const std::string name = suiteName + "." + suite->GetTestInfo(j)->name();
            if (name.find("DISABLED_") == std::string::npos && Selected(filter, name))
                names.push_back(name);
        }
    }
    return names;
}

// --- Injection in the child ---

// What one repetition of the test saw.
struct Repetition
{
    long count; // fault points it passed
    int fatal;  // a fatal check of the test stopped it
};

std::vector<long> s_points;            // the fault point of each repetition (0: none)
std::vector<Repetition> s_repetitions; // filled as they end
long s_failAt = 0;

// Each repetition of the test gets its own fault point. Counting starts
// when the test starts and stops when it ends, so that the set-up of the
// program and of the suite is not swept.
class Counting : public ::testing::EmptyTestEventListener
{
    void OnTestIterationStart(const ::testing::UnitTest&, int iteration) override
    {
        s_failAt = s_points[static_cast<size_t>(iteration)];
    }
    void OnTestStart(const ::testing::TestInfo&) override { FaultPoints::Restart(s_failAt); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        FaultPoints::Stop();
        s_repetitions.push_back({FaultPoints::count(), test.result()->HasFatalFailure() ? 1 : 0});
    }
};

// --- One run ---

struct Report
{
    int repetitions;
    int unbalanced;
    int leaked;
};

// Runs the test once per fault point in s_points, in this process, and
// writes the report and each repetition's record to reportFd.
[[noreturn]] void RunChild(Mode mode, const std::string& test, int reportFd, int outputFd)
{
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
    CkptInitialize();
    GTEST_FLAG_SET(filter, test);
    GTEST_FLAG_SET(repeat, static_cast<int32_t>(s_points.size()));
    GTEST_FLAG_SET(shuffle, false);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Counting);
    FaultPoints points(mode == Mode::Alloc ? FaultKind::Alloc : FaultKind::Io, 0);
    FaultPoints::Stop();
    s_repetitions.reserve(s_points.size());
    const int failed = RUN_ALL_TESTS(); // the verdict may differ under faults
    (void)failed;
    FaultPoints::Stop();
    Report report{};
    report.repetitions = static_cast<int>(s_repetitions.size());
    report.unbalanced = FrameCheckFailed();
#ifdef SWEEP_LEAK_CHECK
    report.leaked = __lsan_do_recoverable_leak_check();
#endif
    fflush(stdout);
    fflush(stderr);
    const size_t bytes = s_repetitions.size() * sizeof(Repetition);
    if (write(reportFd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)
        || (bytes && write(reportFd, s_repetitions.data(), bytes) != static_cast<ssize_t>(bytes)))
        _exit(3);
    _exit(0);
}

struct Outcome
{
    Report report{};
    std::vector<Repetition> repetitions;
    bool leakedAfterFatal = false; // a leak, but a fatal check stopped the test
    bool testsOwn = false;         // the fault lies in the test's code (see TestsOwn)
    std::string fault;             // empty when the runs were sound
};

// A report in the test's own code: the innermost frame of the code built
// here is a test file, or a null pointer faulted in one engine source called
// from a test file (the test went on with the null answer of a step that
// failed, and the engine function it handed it to touched it). A null
// pointer met after frames of several engine sources counts against the
// engine, as does every other report.
bool TestsOwn(const std::string& output)
{
    const size_t error = output.find("runtime error: ");
    const size_t asan = output.find("ERROR: AddressSanitizer: ");
    const size_t at = std::min(error, asan);
    if (at == std::string::npos)
        return false;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    const bool null = line.find("null pointer") != std::string::npos
        || line.find("SEGV on unknown address 0x000000000") != std::string::npos;
    // The sources of this build on the frames of the first report, innermost
    // first, up to the first test file; headers (inline helpers) are skipped.
    std::vector<std::string> engine;
    for (size_t p = output.find("\n    #", at); p != std::string::npos; p = output.find("\n    #", p + 1)) {
        const std::string frame = output.substr(p + 1, output.find('\n', p + 1) - p - 1);
        const size_t tests = frame.find("/tests/");
        if (tests != std::string::npos && frame.find("testsupport/") == std::string::npos)
            return engine.empty() || (null && engine.size() == 1);
        const size_t src = frame.find("/src/");
        if (src == std::string::npos || frame.find("/usr/") != std::string::npos)
            continue;
        const std::string file = frame.substr(src, frame.find(':', src) - src);
        if (std::find(engine.begin(), engine.end(), file) == engine.end())
            engine.push_back(file);
        if (frame.find("testsupport/") != std::string::npos)
            break;
    }
    return false;
}

std::string OutputOf(int fd)
{
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

bool ReadAll(int fd, void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Runs the test once for each fault point (0: none) in one child process.
Outcome Run(Mode mode, const std::string& test, const std::vector<long>& points, int outputFd, long timeout)
{
    Outcome out;
    if (ftruncate(outputFd, 0) != 0 || lseek(outputFd, 0, SEEK_SET) != 0) {
        out.fault = "cannot reset the output file";
        return out;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        out.fault = "no pipe";
        return out;
    }
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        s_points = points;
        RunChild(mode, test, fds[1], outputFd);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        out.fault = "fork failed";
        return out;
    }
    // The report arrives at the end; a crash closes the pipe without one.
    pollfd p{fds[0], POLLIN, 0};
    const bool hung = poll(&p, 1, static_cast<int>(timeout * 1000)) == 0;
    bool reported = false;
    if (hung) {
        kill(pid, SIGKILL);
    } else if (ReadAll(fds[0], &out.report, sizeof out.report) && out.report.repetitions >= 0) {
        out.repetitions.resize(static_cast<size_t>(out.report.repetitions));
        reported = ReadAll(fds[0], out.repetitions.data(), out.repetitions.size() * sizeof(Repetition));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}

    char text[128];
    if (hung) {
        snprintf(text, sizeof text, "hang (more than %ld s)", timeout);
        out.fault = text;
    } else if (WIFSIGNALED(status)) {
        snprintf(text, sizeof text, "crash (signal %d)", WTERMSIG(status));
        out.fault = text;
    } else if (!reported || WEXITSTATUS(status) != 0) {
        const std::string output = OutputOf(outputFd);
        if (output.find("Sanitizer") != std::string::npos
            || output.find("runtime error") != std::string::npos) {
            out.fault = "sanitizer report";
            out.testsOwn = TestsOwn(output);
        } else {
            snprintf(text, sizeof text, "ended early (exit code %d)", WEXITSTATUS(status));
            out.fault = text;
        }
    } else if (out.report.unbalanced) {
        out.fault = "checkpoint frames unbalanced";
    } else if (out.report.leaked) {
        // A test stopped by a fatal check skips its own clean-up: what it
        // leaks then is not the engine's.
        bool fatal = false;
        for (const Repetition& r : out.repetitions)
            fatal = fatal || r.fatal;
        if (fatal)
            out.leakedAfterFatal = true;
        else
            out.fault = "leak";
    }
    return out;
}

void PrintFault(const char* kind, const std::string& test, long failAt, long points, const Outcome& o,
                int outputFd, bool withOutput)
{
    const char* whose = o.testsOwn ? "TEST FAULT" : "FAULT";
    if (failAt)
        printf("%s %s %ld/%ld %s: %s\n", whose, kind, failAt, points, test.c_str(), o.fault.c_str());
    else
        printf("%s %s (no fault injected) %s: %s\n", whose, kind, test.c_str(), o.fault.c_str());
    if (!withOutput)
        return;
    std::string output = OutputOf(outputFd);
    const size_t keep = 12000;
    if (output.size() > keep)
        output = "...\n" + output.substr(output.size() - keep);
    printf("---- output of the run ----\n%s\n---- end of output ----\n", output.c_str());
}

// The fault points from `first` to `count`: all of them, or `max` spread
// evenly from `offset`.
std::vector<long> Points(long first, long count, long max, long offset)
{
    std::vector<long> points;
    const long n = count - first + 1;
    if (n <= 0)
        return points;
    if (max <= 0 || n <= max) {
        for (long p = first; p <= count; ++p)
            points.push_back(p);
        return points;
    }
    for (long i = 0; i < max; ++i)
        points.push_back(first + (offset + i * n / max) % n);
    return points;
}

struct Tally
{
    long tests = 0, points = 0, total = 0, runs = 0, faults = 0, testFaults = 0, leaksAfterFatal = 0;
};

// Sweeps one test: runs the points in batches, and a batch that shows a
// fault again point by point, each in a fresh child, so that every fault is
// named by its point and seen in a clean process.
void SweepTest(Mode mode, const char* kind, const std::string& test, long max, long offset, long batch,
               long timeout, int outputFd, Tally& tally)
{
    ++tally.tests;
    int shown = 0;
    long count = -1; // known after the first batch
    int shownTests = 0;
    auto report = [&](long point, const Outcome& o) {
        if (o.testsOwn) {
            ++tally.testFaults;
            PrintFault(kind, test, point, count, o, outputFd, shownTests++ < 1);
        } else {
            ++tally.faults;
            PrintFault(kind, test, point, count, o, outputFd, shown++ < 2);
        }
    };
    auto runBatch = [&](const std::vector<long>& points) {
        Outcome o = Run(mode, test, points, outputFd, timeout);
        tally.runs += static_cast<long>(points.size());
        if (count < 0 && !o.repetitions.empty())
            count = o.repetitions[0].count;
        if (o.fault.empty() && !o.leakedAfterFatal)
            return;
        if (points.size() == 1) {
            tally.leaksAfterFatal += o.leakedAfterFatal;
            if (!o.fault.empty())
                report(points[0], o);
            return;
        }
        // Again point by point; a leak seen only with fatal checks needs
        // only the points whose test ran to its end.
        for (size_t i = 0; i < points.size(); ++i) {
            if (o.fault.empty() && i < o.repetitions.size() && o.repetitions[i].fatal) {
                ++tally.leaksAfterFatal;
                continue;
            }
            if (count >= 0 && points[i] > count)
                break; // past the last point: nothing was injected
            const Outcome one = Run(mode, test, {points[i]}, outputFd, timeout);
            ++tally.runs;
            if (points[i] == 0 && !one.repetitions.empty())
                count = one.repetitions[0].count;
            tally.leaksAfterFatal += one.leakedAfterFatal;
            if (!one.fault.empty())
                report(points[i], one);
        }
    };
    // A short first batch starts with a run without a fault, which counts
    // the points, and goes on from point 1.
    const long firstBatch = std::min(batch, 8L);
    std::vector<long> first{0};
    for (long p = 1; p < firstBatch; ++p)
        first.push_back(p);
    runBatch(first);
    if (count < 0)
        return; // the run without a fault failed: reported above
    tally.total += count;
    tally.points += std::min(count, firstBatch - 1);
    const std::vector<long> rest =
        Points(firstBatch, count, max > 0 ? std::max(1L, max - (firstBatch - 1)) : 0, offset);
    tally.points += static_cast<long>(rest.size());
    for (size_t at = 0; at < rest.size(); at += static_cast<size_t>(batch)) {
        const size_t end = std::min(rest.size(), at + static_cast<size_t>(batch));
        runBatch(
            std::vector<long>(rest.begin() + static_cast<long>(at), rest.begin() + static_cast<long>(end)));
    }
}

} // namespace

// --- The sweep ---

int FaultSweepMain(int argc, char** argv)
{
    const Mode mode = ModeFromEnvironment();
    if (mode == Mode::None || !GTEST_FLAG_GET(internal_run_death_test).empty())
        return -1;
    const char* kind = mode == Mode::Alloc ? "alloc" : "io";
    const long max = Setting("GLISTEN_SWEEP_MAX", 0);
    const long offset = Setting("GLISTEN_SWEEP_OFFSET", 0);
    const long timeout = Setting("GLISTEN_SWEEP_TIMEOUT", 120);
    const long batch = std::max(1L, Setting("GLISTEN_SWEEP_BATCH", 32));
    const char* program = argc > 0 ? strrchr(argv[0], '/') : nullptr;
    program = program ? program + 1 : (argc > 0 ? argv[0] : "tests");

    FILE* output = tmpfile();
    if (!output) {
        perror("tmpfile");
        return 2;
    }
    const int outputFd = fileno(output);

    Tally tally;
    for (const std::string& test : SelectedTests()) {
        SweepTest(mode, kind, test, max, offset, batch, timeout, outputFd, tally);
        fflush(stdout);
    }
    fclose(output);
    printf("sweep: %s %s tests=%ld points=%ld of=%ld runs=%ld faults=%ld test-faults=%ld "
           "leaks-after-fatal=%ld\n",
           kind, program, tally.tests, tally.points, tally.total, tally.runs, tally.faults, tally.testFaults,
           tally.leaksAfterFatal);
    return tally.faults ? 1 : 0;
}
