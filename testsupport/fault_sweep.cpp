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
#include <functional>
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
            const std::string testName = suite->GetTestInfo(j)->name();
            if (FaultSweepRunsTest(suiteName, testName, filter, GTEST_FLAG_GET(also_run_disabled_tests)))
                names.push_back(suiteName + "." + testName);
        }
    }
    return names;
}

// --- Injection in the child ---

// What the child tells the parent, one record at a time, so that the parent
// knows how far a child that crashed or hung got: the point after the last
// repetition it reported is the one that stopped it.
struct Record
{
    int32_t end;        // 0: one repetition of the test ended; 1: the run ended
    int32_t fatal;      // repetition: a fatal check of the test stopped it
    int32_t unbalanced; // repetition: it left checkpoint frames unbalanced
    int32_t leaked;     // end: the leak check found leaks
    int64_t count;      // repetition: the fault points it passed
};

std::vector<long> s_points; // the fault point of each repetition (0: none)
int s_reportFd = -1;

void Send(const Record& r)
{
    if (write(s_reportFd, &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        _exit(3);
}

// Each repetition of the test gets its own fault point. Counting starts
// when the test starts and stops when it ends, so that the set-up of the
// program and of the suite is not swept. A repetition is reported when its
// iteration ends, after the frame check (an older listener, so it sees the
// end of the test after this one) has judged it.
class Counting : public ::testing::EmptyTestEventListener
{
    size_t iteration_ = 0;
    int imbalances_ = 0; // the frame check's count when the repetition began
    Record current_{};

    void OnTestIterationStart(const ::testing::UnitTest&, int iteration) override
    {
        iteration_ = static_cast<size_t>(iteration);
        current_ = Record{};
        imbalances_ = FrameCheckFailures();
    }
    void OnTestStart(const ::testing::TestInfo&) override { FaultPoints::Restart(s_points[iteration_]); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        FaultPoints::Stop();
        current_.count = FaultPoints::count();
        current_.fatal = test.result()->HasFatalFailure() ? 1 : 0;
    }
    void OnTestIterationEnd(const ::testing::UnitTest&, int) override
    {
        current_.unbalanced = FrameCheckFailures() > imbalances_ ? 1 : 0;
        fflush(stdout);
        fflush(stderr);
        Send(current_);
    }
};

// Runs the test once per fault point in s_points, in this process, and
// reports each repetition, then the end of the run, to reportFd.
[[noreturn]] void RunChild(Mode mode, const std::string& test, int reportFd, int outputFd)
{
    s_reportFd = reportFd;
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
    CkptInitialize();
    GTEST_FLAG_SET(filter, test);
    GTEST_FLAG_SET(repeat, static_cast<int32_t>(s_points.size()));
    GTEST_FLAG_SET(shuffle, false);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Counting);
    FaultPoints points(mode == Mode::Alloc ? FaultKind::Alloc : FaultKind::Io, 0);
    FaultPoints::Stop();
    const int failed = RUN_ALL_TESTS(); // the verdict may differ under faults
    (void)failed;
    FaultPoints::Stop();
    Record end{};
    end.end = 1;
#ifdef SWEEP_LEAK_CHECK
    end.leaked = __lsan_do_recoverable_leak_check();
#endif
    fflush(stdout);
    fflush(stderr);
    Send(end);
    _exit(0);
}

// --- One run ---

struct Outcome
{
    std::vector<Record> repetitions; // those that ended, in order
    bool finished = false;           // the end record arrived
    bool leaked = false;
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

// Reads one record; false at the end of the pipe (or a torn record), and
// sets `hung` when none came within the timeout.
bool ReadRecord(int fd, Record& r, long timeout, bool& hung)
{
    auto* p = reinterpret_cast<char*>(&r);
    size_t size = sizeof r;
    while (size > 0) {
        pollfd poller{fd, POLLIN, 0};
        const int ready = poll(&poller, 1, static_cast<int>(timeout * 1000));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            hung = true;
            return false;
        }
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
// A repetition may take up to `timeout` seconds.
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
    bool hung = false;
    Record r{};
    while (!out.finished && ReadRecord(fds[0], r, timeout, hung)) {
        if (r.end) {
            out.finished = true;
            out.leaked = r.leaked != 0;
        } else {
            out.repetitions.push_back(r);
        }
    }
    if (hung)
        kill(pid, SIGKILL);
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
    } else if (!out.finished || WEXITSTATUS(status) != 0) {
        const std::string output = OutputOf(outputFd);
        if (output.find("Sanitizer") != std::string::npos
            || output.find("runtime error") != std::string::npos) {
            out.fault = "sanitizer report";
            out.testsOwn = TestsOwn(output);
        } else {
            snprintf(text, sizeof text, "ended early (exit code %d)", WEXITSTATUS(status));
            out.fault = text;
        }
    } else if (std::any_of(out.repetitions.begin(), out.repetitions.end(),
                           [](const Record& one) { return one.unbalanced != 0; })) {
        out.fault = "checkpoint frames unbalanced";
    } else if (out.leaked) {
        // A test stopped by a fatal check skips its own clean-up: what it
        // leaks then is not the engine's.
        if (std::any_of(out.repetitions.begin(), out.repetitions.end(),
                        [](const Record& one) { return one.fatal != 0; }))
            out.leakedAfterFatal = true;
        else
            out.fault = "leak";
    }
    return out;
}

size_t s_keepOutput = 12000; // bytes of a run's output shown (its end)
long s_from = 0, s_to = 0;   // only the points in [s_from, s_to] (0: all)

bool InRange(long point)
{
    return point == 0 || ((s_from <= 0 || point >= s_from) && (s_to <= 0 || point <= s_to));
}

void PrintFault(const char* kind, const std::string& test, long failAt, long points, const Outcome& o,
                int outputFd, bool withOutput, const std::string& batchOutput = std::string())
{
    const char* whose = o.testsOwn ? "TEST FAULT" : "FAULT";
    if (failAt)
        printf("%s %s %ld/%ld %s: %s\n", whose, kind, failAt, points, test.c_str(), o.fault.c_str());
    else
        printf("%s %s (no fault injected) %s: %s\n", whose, kind, test.c_str(), o.fault.c_str());
    if (!withOutput)
        return;
    // A fault seen only after the earlier points of a batch shows the
    // batch's output: the point alone ran clean.
    std::string output = batchOutput.empty() ? OutputOf(outputFd) : batchOutput;
    const size_t keep = s_keepOutput;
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

// Sweeps one test: runs the points in batches, each batch in one child.
// A point that showed a fault in its batch (it crashed, hung or stopped on
// a report, or left frames unbalanced) is run again alone in a fresh child,
// so that every fault is named by its point and seen in a clean process; a
// batch that stopped early goes on after the point that stopped it. A leak
// is seen only for a whole batch: its points are run again one by one (a
// leak seen only with fatal checks needs only the points whose test ran to
// its end).
void SweepTest(Mode mode, const char* kind, const std::string& test, long max, long offset, long batch,
               long timeout, int outputFd, Tally& tally)
{
    ++tally.tests;
    int shown = 0;
    long count = -1; // known after the first batch
    int shownTests = 0;
    auto report = [&](long point, const Outcome& o, const std::string& batchOutput = std::string()) {
        if (o.testsOwn) {
            ++tally.testFaults;
            PrintFault(kind, test, point, count, o, outputFd, shownTests++ < 1, batchOutput);
        } else {
            ++tally.faults;
            PrintFault(kind, test, point, count, o, outputFd, shown++ < 2, batchOutput);
        }
    };
    // Runs one point alone; `inBatch` is what its batch showed (empty: only
    // a leak of the batch as a whole).
    auto alone = [&](long point, const std::string& inBatch) -> bool {
        const std::string batchOutput = inBatch.empty() ? std::string() : OutputOf(outputFd);
        Outcome one = Run(mode, test, {point}, outputFd, timeout);
        ++tally.runs;
        if (point == 0 && !one.repetitions.empty())
            count = one.repetitions[0].count;
        tally.leaksAfterFatal += one.leakedAfterFatal;
        if (!one.fault.empty()) {
            report(point, one);
        } else if (!inBatch.empty()) {
            // Seen only after the earlier points of the batch: a fault that
            // an earlier failure left behind in the process.
            // Whose fault it is shows in the batch's report.
            one.fault = inBatch + ", only after the earlier points of its batch";
            one.testsOwn = TestsOwn(batchOutput);
            report(point, one, batchOutput);
        } else {
            return false;
        }
        return true;
    };
    std::function<void(const std::vector<long>&)> runBatch = [&](const std::vector<long>& points) {
        if (points.empty())
            return;
        const Outcome o = Run(mode, test, points, outputFd, timeout);
        const size_t done = o.repetitions.size();
        if (count < 0 && done > 0)
            count = o.repetitions[0].count;
        if (points.size() == 1) {
            ++tally.runs;
            tally.leaksAfterFatal += o.leakedAfterFatal;
            if (!o.fault.empty())
                report(points[0], o);
            return;
        }
        if (!o.finished && done < points.size()) {
            // The point after the last one reported stopped the child. The
            // points before it ran again as a batch (their leaks were not
            // checked), the rest go on.
            tally.runs += static_cast<long>(done);
            alone(points[done], o.fault);
            if (points[done] == 0)
                return; // the run without a fault failed: nothing to count
            runBatch(std::vector<long>(points.begin(), points.begin() + static_cast<long>(done)));
            runBatch(std::vector<long>(points.begin() + static_cast<long>(done) + 1, points.end()));
            return;
        }
        tally.runs += static_cast<long>(points.size());
        if (o.fault.empty() && !o.leakedAfterFatal)
            return;
        const std::string batchOutput = OutputOf(outputFd); // the runs alone replace it
        bool named = false;
        for (size_t i = 0; i < points.size(); ++i) {
            if (count >= 0 && points[i] > count)
                break; // past the last point: nothing was injected
            if (i < done && o.repetitions[i].unbalanced)
                named = alone(points[i], "checkpoint frames unbalanced") || named;
            else if (!o.finished)
                named = alone(points[i], "") || named; // it stopped after its last repetition
            else if (o.leaked && i < done && o.repetitions[i].fatal)
                ++tally.leaksAfterFatal;
            else if (o.leaked)
                named = alone(points[i], "") || named;
        }
        if (!named && !o.fault.empty()) {
            // No point shows it alone: the batch as a whole is the fault.
            Outcome whole = o;
            whole.fault += ", only after all the points of its batch";
            report(points.back(), whole, batchOutput);
        }
    };
    // A short first batch starts with a run without a fault, which counts
    // the points, and goes on from point 1.
    const long firstBatch = std::min(batch, 8L);
    std::vector<long> first{0};
    for (long p = 1; p < firstBatch; ++p)
        if (InRange(p))
            first.push_back(p);
    runBatch(first);
    if (count < 0)
        return; // the run without a fault failed: reported above
    tally.total += count;
    tally.points += std::min(count, static_cast<long>(first.size()) - 1);
    std::vector<long> rest =
        Points(firstBatch, count, max > 0 ? std::max(1L, max - (firstBatch - 1)) : 0, offset);
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](long p) { return !InRange(p); }), rest.end());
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
    s_from = Setting("GLISTEN_SWEEP_FROM", 0);
    s_to = Setting("GLISTEN_SWEEP_TO", 0);
    s_keepOutput = static_cast<size_t>(std::max(1000L, Setting("GLISTEN_SWEEP_OUTPUT", 12000)));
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

bool FaultSweepRunsTest(const std::string& suite, const std::string& test, const std::string& filter,
                        bool alsoRunDisabled)
{
    const auto disabled = [](const std::string& n) { return n.rfind(kFaultSweepOffPrefix, 0) == 0; };
    if (!alsoRunDisabled && (disabled(suite) || disabled(test)))
        return false;
    return Selected(filter, suite + "." + test);
}
