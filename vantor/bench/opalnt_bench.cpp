// The event loop: worker-to-main wake-up latency (a worker queues a port
// event, the main thread's blocking WManGetInput delivers it and answers
// through an eventfd) against a bare eventfd ping-pong between two threads;
// and one idle WManGetInput(none, 0) step.
#include <benchmark/benchmark.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <vantor/awin.h>
#include <vantor/opalnt.h>

#include <sollum/port.h>

#include "bench_util.h"

namespace {

void Signal(int fd)
{
    const uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
}

void Wait(int fd)
{
    uint64_t value;
    (void)!read(fd, &value, sizeof value);
}

void BM_EventFdPingPong(benchmark::State& state)
{
    const int ping = eventfd(0, EFD_CLOEXEC), pong = eventfd(0, EFD_CLOEXEC);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        for (;;) {
            Wait(ping);
            if (stop)
                return;
            Signal(pong);
        }
    });
    for (auto _ : state) {
        Signal(ping);
        Wait(pong);
    }
    stop = true;
    Signal(ping);
    peer.join();
    close(ping);
    close(pong);
}
BENCHMARK(BM_EventFdPingPong)->UseRealTime();

void Answer(void* user, void*, uint32_t, void*)
{
    Signal(*static_cast<int*>(user));
}

void BM_WorkerWakesTheLoop(benchmark::State& state)
{
    BenchHeadless started;
    int owner = 0;
    int back = eventfd(0, EFD_CLOEXEC);
    const int go = eventfd(0, EFD_CLOEXEC);
    Port* port = PortCreate(nullptr, &owner, nullptr);
    PortSetAsync(port, nullptr);
    PortAttach(port, &back, Answer);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (;;) {
            Wait(go);
            if (stop)
                return;
            PortNotify(port, &owner, 1, nullptr);
            Wait(back);
        }
    });
    for (auto _ : state) {
        Signal(go);
        WManGetInput(nullptr, 1);
    }
    stop = true;
    Signal(go);
    worker.join();
    PortDestroy(port);
    close(back);
    close(go);
}
BENCHMARK(BM_WorkerWakesTheLoop)->UseRealTime();

void BM_IdleStep(benchmark::State& state)
{
    BenchHeadless started;
    for (auto _ : state)
        benchmark::DoNotOptimize(WManGetInput(nullptr, 0));
}
BENCHMARK(BM_IdleStep);

} // namespace
