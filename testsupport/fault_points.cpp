// fault_points.cpp -- the fault points of the test build (fault_points.h):
// the allocation hook and the wrappers of the platform call table.
#include "fault_points.h"

#include <errno.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define FAULT_POINTS_TRACE 1
#endif

#include <sollum/heap.h>
#include <sollum/zezecall.h>

namespace {

std::atomic<bool> s_counting{false};
std::atomic<long> s_count{0};
std::atomic<long> s_failAt{0};
std::atomic<bool> s_fired{false};

ZezeCalls s_system;

// Counts one point; true when it must fail.
bool Fire()
{
    if (!s_counting.load(std::memory_order_relaxed))
        return false;
    if (s_count.fetch_add(1) + 1 != s_failAt.load(std::memory_order_relaxed))
        return false;
    s_fired = true;
#ifdef FAULT_POINTS_TRACE
    // GLISTEN_SWEEP_TRACE: where the fault is injected (to replay a point).
    static const bool trace = getenv("GLISTEN_SWEEP_TRACE") != nullptr;
    if (trace) {
        fprintf(stderr, "fault point %ld injected here:\n", s_failAt.load());
        __sanitizer_print_stack_trace();
    }
#endif
    return true;
}

int FailAllocation(size_t)
{
    return Fire() ? 1 : 0;
}

template <class T>
T Failed(int err, T value)
{
    errno = err;
    return value;
}

void InstallIo()
{
    s_system = zezeCalls;
    zezeCalls.open = [](const char* path, int flags, mode_t mode) -> int {
        return Fire() ? Failed(EACCES, -1) : s_system.open(path, flags, mode);
    };
    zezeCalls.openat = [](int folder, const char* name, int flags, mode_t mode) -> int {
        return Fire() ? Failed(EACCES, -1) : s_system.openat(folder, name, flags, mode);
    };
    zezeCalls.read = [](int fd, void* buffer, size_t size) -> ssize_t {
        return s_system.read(fd, buffer, Fire() ? size / 2 : size);
    };
    zezeCalls.write = [](int fd, const void* data, size_t size) -> ssize_t {
        return Fire() ? Failed<ssize_t>(ENOSPC, -1) : s_system.write(fd, data, size);
    };
    zezeCalls.fsync = [](int fd) -> int { return Fire() ? Failed(EIO, -1) : s_system.fsync(fd); };
    zezeCalls.rename = [](const char* from, const char* to) -> int {
        return Fire() ? Failed(EACCES, -1) : s_system.rename(from, to);
    };
    zezeCalls.renameat2 = [](int fromFolder, const char* from, int toFolder, const char* to,
                             unsigned flags) -> int {
        return Fire() ? Failed(EACCES, -1) : s_system.renameat2(fromFolder, from, toFolder, to, flags);
    };
    zezeCalls.fopen = [](const char* path, const char* mode) -> FILE* {
        return Fire() ? Failed<FILE*>(EACCES, nullptr) : s_system.fopen(path, mode);
    };
    zezeCalls.fread = [](void* buffer, size_t size, size_t count, FILE* file) -> size_t {
        return s_system.fread(buffer, size, Fire() ? count / 2 : count, file);
    };
    zezeCalls.fwrite = [](const void* data, size_t size, size_t count, FILE* file) -> size_t {
        if (!Fire())
            return s_system.fwrite(data, size, count, file);
        const size_t half = s_system.fwrite(data, size, count / 2, file);
        return Failed(ENOSPC, half);
    };
    zezeCalls.fgetc = [](FILE* file) -> int { return Fire() ? EOF : s_system.fgetc(file); };
    zezeCalls.fflush = [](FILE* file) -> int { return Fire() ? Failed(ENOSPC, EOF) : s_system.fflush(file); };
    // A close that fails to write back what was buffered: the file is
    // closed all the same, as the system does.
    zezeCalls.fclose = [](FILE* file) -> int {
        const bool fail = Fire();
        const int r = s_system.fclose(file);
        return fail ? Failed(ENOSPC, EOF) : r;
    };
}

} // namespace

namespace {
// Hooks of each kind in place; a test that walks faults itself inside a
// sweep nests its points in the sweep's, which keep their hooks.
int s_installed[2];
} // namespace

FaultPoints::FaultPoints(FaultKind kind, long failAt)
    : kind_(kind)
{
    if (s_installed[static_cast<int>(kind)]++ == 0) {
        if (kind == FaultKind::Alloc)
            StdSetAllocSweepHook(FailAllocation);
        else
            InstallIo();
    }
    Restart(failAt);
}

FaultPoints::~FaultPoints()
{
    Stop();
    if (--s_installed[static_cast<int>(kind_)] > 0)
        return;
    if (kind_ == FaultKind::Alloc)
        StdSetAllocSweepHook(nullptr);
    else
        zezeCalls = s_system;
}

void FaultPoints::Restart(long failAt)
{
    s_counting = false;
    s_count = 0;
    s_fired = false;
    s_failAt = failAt;
    s_counting = true;
}

void FaultPoints::Stop()
{
    s_counting = false;
}

long FaultPoints::count()
{
    return s_count.load();
}

bool FaultPoints::fired()
{
    return s_fired.load();
}
