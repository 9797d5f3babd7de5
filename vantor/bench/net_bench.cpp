// Networking on loopback: NetSocketWrite/NetSocketRead with "all" against
// plain send and recv, as throughput (1 MiB blocks) and as the latency of a
// small message's round trip; and resolving "localhost" by callback (a
// worker, the networking port and a blocking WManGetInput) against a
// direct getaddrinfo.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <thread>
#include <vector>

#include <vantor/awin.h>
#include <vantor/net.h>
#include <vantor/opalnt.h>

#include "bench_util.h"

namespace {

struct Pair
{
    NetSocket* listening = nullptr;
    NetSocket* client = nullptr;
    NetSocket* server = nullptr;

    Pair()
    {
        NetSocketListen(0, &listening);
        sockaddr_in at{};
        socklen_t length = sizeof at;
        getsockname(NetSocketDescriptor(listening), reinterpret_cast<sockaddr*>(&at), &length);
        std::thread acceptor([&] { NetSocketAccept(listening, &server, nullptr); });
        NetSocketConnect(htonl(INADDR_LOOPBACK), ntohs(at.sin_port), &client);
        acceptor.join();
    }
    ~Pair()
    {
        for (NetSocket* s : {client, server, listening})
            NetSocketDestroy(s);
    }
};

// Throughput: the main thread writes blocks, a peer reads them.
void Throughput(benchmark::State& state, bool plain)
{
    BenchHeadless started;
    Pair pair;
    const int32_t size = int32_t(state.range(0));
    std::vector<uint8_t> out(static_cast<size_t>(size), 0x5A), in(static_cast<size_t>(size));
    const int64_t blocks = 64;
    for (auto _ : state) {
        std::thread reader([&] {
            for (int64_t b = 0; b < blocks; b++) {
                int32_t count = 0;
                if (plain) {
                    for (int32_t got = 0; got < size;) {
                        const ssize_t n =
                            recv(NetSocketDescriptor(pair.server), in.data() + got, size_t(size - got), 0);
                        if (n <= 0)
                            return;
                        got += int32_t(n);
                    }
                } else {
                    NetSocketRead(pair.server, in.data(), size, &count, 1);
                }
            }
        });
        for (int64_t b = 0; b < blocks; b++) {
            int32_t count = 0;
            if (plain) {
                for (int32_t sent = 0; sent < size;) {
                    const ssize_t n = send(NetSocketDescriptor(pair.client), out.data() + sent,
                                           size_t(size - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += int32_t(n);
                }
            } else {
                NetSocketWrite(pair.client, out.data(), size, &count, 1);
            }
        }
        reader.join();
    }
    state.SetBytesProcessed(state.iterations() * blocks * size);
}

void BM_NetSocketThroughput(benchmark::State& state)
{
    Throughput(state, false);
}
BENCHMARK(BM_NetSocketThroughput)->Arg(1 << 20)->UseRealTime();

void BM_PlainSocketThroughput(benchmark::State& state)
{
    Throughput(state, true);
}
BENCHMARK(BM_PlainSocketThroughput)->Arg(1 << 20)->UseRealTime();

// Latency: a 32-byte message to an echoing peer and back.
void RoundTrip(benchmark::State& state, bool plain)
{
    BenchHeadless started;
    Pair pair;
    const int one = 1;
    setsockopt(NetSocketDescriptor(pair.client), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(NetSocketDescriptor(pair.server), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread echo([&] {
        char buffer[32];
        int32_t count = 0;
        while (NetSocketRead(pair.server, buffer, 32, &count, 1) == ZTe_OK)
            NetSocketWrite(pair.server, buffer, 32, &count, 1);
    });
    char message[32] = "ping";
    for (auto _ : state) {
        int32_t count = 0;
        if (plain) {
            send(NetSocketDescriptor(pair.client), message, 32, MSG_NOSIGNAL);
            for (ssize_t got = 0; got < 32;)
                got += recv(NetSocketDescriptor(pair.client), message + got, size_t(32 - got), 0);
        } else {
            NetSocketWrite(pair.client, message, 32, &count, 1);
            NetSocketRead(pair.client, message, 32, &count, 1);
        }
    }
    NetSocketShutdown(pair.client);
    echo.join();
}

void BM_NetSocketRoundTrip(benchmark::State& state)
{
    RoundTrip(state, false);
}
BENCHMARK(BM_NetSocketRoundTrip)->UseRealTime();

void BM_PlainSocketRoundTrip(benchmark::State& state)
{
    RoundTrip(state, true);
}
BENCHMARK(BM_PlainSocketRoundTrip)->UseRealTime();

void Heard(void* data, const char*, const char*, ZTresult, uint32_t)
{
    *static_cast<int*>(data) = 1;
}

void BM_ResolveLocalhostByCallback(benchmark::State& state)
{
    BenchHeadless started;
    for (auto _ : state) {
        int done = 0;
        NetResolveHostNameToIP("localhost", nullptr, Heard, &done, nullptr);
        while (!done)
            WManGetInput(nullptr, 1);
    }
}
BENCHMARK(BM_ResolveLocalhostByCallback)->UseRealTime();

void BM_GetAddrInfoLocalhost(benchmark::State& state)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    for (auto _ : state) {
        addrinfo* list = nullptr;
        getaddrinfo("localhost", nullptr, &hints, &list);
        freeaddrinfo(list);
    }
}
BENCHMARK(BM_GetAddrInfoLocalhost)->UseRealTime();

} // namespace
