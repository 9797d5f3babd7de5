// glisten_bench.cpp -- costs of the console program, each against a
// reference measured in the same run:
// - the time from starting glisten to its start line, against starting a
//   program that links the same libraries and ends at once;
// - no-op lines of standard input (comments, echoed back) per second,
//   against a bare line-reading loop over the same input.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A scratch home for the runs, made once.
const std::string& Scratch()
{
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "glistenbenchXXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return std::string();
        setenv("HOME", pattern.c_str(), 1);
        setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        setenv("XDG_DATA_HOME", pattern.c_str(), 1);
        setenv("TMPDIR", pattern.c_str(), 1);
        unsetenv("ORVANE_RESRC");
        return pattern;
    }();
    return dir;
}

// Starts a program with standard input from a file (or a pipe kept open
// when input is empty) and standard output into a pipe; answers its pid.
pid_t Spawn(const char* program, const std::string& input, int* out, int* in)
{
    int o[2], i[2] = {-1, -1};
    if (pipe(o) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input.empty()) {
        if (pipe(i) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, i[0], 0);
        posix_spawn_file_actions_addclose(&actions, i[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, o[1], 1);
    posix_spawn_file_actions_addclose(&actions, o[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("-dbon:noconfig"), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(o[1]);
    if (i[0] >= 0)
        close(i[0]);
    *out = o[0];
    *in = i[1];
    return pid;
}

// Reads until the first line feed (the start line); false at the end.
bool ReadLine(int fd)
{
    char c;
    while (read(fd, &c, 1) == 1)
        if (c == '\n')
            return true;
    return false;
}

void Drain(int fd)
{
    char buffer[65536];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

void StartLine(benchmark::State& state)
{
    if (Scratch().empty())
        state.SkipWithError("no scratch folder");
    for (auto _ : state) {
        int out = -1, in = -1;
        pid_t pid = Spawn(GLISTEN_BINARY, "", &out, &in);
        if (pid < 0 || !ReadLine(out)) {
            state.SkipWithError("glisten did not start");
            break;
        }
        state.PauseTiming();
        close(in); // the end of input ends the program
        Drain(out);
        close(out);
        waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(StartLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void StartLineReference(benchmark::State& state)
{
    if (Scratch().empty())
        state.SkipWithError("no scratch folder");
    for (auto _ : state) {
        int out = -1, in = -1;
        pid_t pid = Spawn(GLISTEN_NULL_BINARY, "", &out, &in);
        if (pid < 0) {
            state.SkipWithError("the reference did not start");
            break;
        }
        close(in);
        Drain(out);
        close(out);
        waitpid(pid, nullptr, 0);
    }
}
BENCHMARK(StartLineReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

constexpr int kLines = 20000;

const std::string& NoOpInput()
{
    static const std::string path = [] {
        std::string file = Scratch() + "/noop.in";
        std::ofstream out(file);
        for (int i = 0; i < kLines; ++i)
            out << "# no-op line " << i << "\n";
        return file;
    }();
    return path;
}

void NoOpLines(benchmark::State& state)
{
    const std::string& input = NoOpInput();
    for (auto _ : state) {
        state.PauseTiming();
        int out = -1, in = -1;
        pid_t pid = Spawn(GLISTEN_BINARY, input, &out, &in);
        if (pid < 0 || !ReadLine(out)) {
            state.SkipWithError("glisten did not start");
            break;
        }
        state.ResumeTiming();
        Drain(out); // every line is answered, then "@exit"
        state.PauseTiming();
        close(out);
        waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(NoOpLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void NoOpLinesReference(benchmark::State& state)
{
    const std::string& input = NoOpInput();
    for (auto _ : state) {
        FILE* in = fopen(input.c_str(), "r");
        FILE* out = fopen("/dev/null", "w");
        char* line = nullptr;
        size_t size = 0;
        while (getline(&line, &size, in) > 0) {
            fputs("> ", out);
            fputs(line, out);
            fflush(out);
        }
        free(line);
        fclose(out);
        fclose(in);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(NoOpLinesReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
