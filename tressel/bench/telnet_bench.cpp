// The telnet port and the command pipe: the round trip of one line over
// loopback in telnet, raw and pipe mode (client to reader thread, the port
// "telnet" to the loop, TelnetSendLine to the writer thread and back; the
// writers are woken by a signal, not a 100 ms poll), and the line
// assembler's throughput on random bytes against a plain memchr split.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/heap.h>
#include <sollum/path.h>
#include <sollum/port.h>
#include <sollum/zezefile.h>

#include <vantor/awin.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2start.h>
#include <vantor/net.h>
#include <vantor/opalnt.h>

#include <tressel/telnet.h>

#include "../src/telnet_internal.h"

namespace {

// The module started headless over an empty configuration in a folder of
// its own; the loop echoes every line.
struct Started
{
    std::string folder;

    static void Echo(void*, void*, uint32_t code, void*)
    {
        if (code != TELNETEV_COMMAND)
            return;
        while (char* line = TelnetGetCommand()) {
            TelnetSendLine(line);
            StringFree(line);
        }
    }

    Started()
    {
        static bool s_frames = false; // the benchmark thread's checkpoint stack, once
        if (!s_frames)
            CkptInitialize();
        s_frames = true;
        char pattern[] = "/tmp/tbenchXXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"res", "module", "user"})
            std::filesystem::create_directories(folder + "/" + sub);
        FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (folder + "/res").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_MODULE, (folder + "/module").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_USER, (folder + "/user").c_str());
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        const std::string file = folder + "/user.cfg";
        FILE* f = fopen(file.c_str(), "w");
        fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n</configuration>\n");
        fclose(f);
        ConfigSetDatabase("", "", file.c_str());
        WManSetHeadless(1);
        CmdSysStartup();
        TelnetStartup();
        ConfigMasterEnable();
        CmdSysMasterEnable();
        GlobalPortAttach("telnet", this, Echo);
    }
    ~Started()
    {
        GlobalPortDetach("telnet", this);
        TelnetShutdown();
        CmdSysShutdown();
        WManSetHeadless(0);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
};

int32_t FreePort()
{
    NetSocket* s = nullptr;
    NetSocketListen(0, &s);
    sockaddr_in at{};
    socklen_t length = sizeof at;
    getsockname(NetSocketDescriptor(s), reinterpret_cast<sockaddr*>(&at), &length);
    NetSocketDestroy(s);
    return ntohs(at.sin_port);
}

int ConnectPipe(const std::string& name)
{
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    NetPipePath(name.c_str(), to.sun_path, sizeof to.sun_path);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

enum Mode { kTelnet, kRaw, kPipe };

// One line out, the loop run until it has echoed it, the echo read back.
void RoundTrip(benchmark::State& state, Mode mode)
{
    Started started;
    int in = -1, out = -1;
    if (mode == kPipe) {
        CmdSysExecuteArgString(0, 0, "cmdpipe.listen pipe:bench");
        in = ConnectPipe("bench.cmd");
        out = ConnectPipe("bench.out");
    } else {
        const int32_t port = FreePort();
        const std::string line =
            "telnet.listen port:" + std::to_string(port) + (mode == kRaw ? " raw:true" : "");
        CmdSysExecuteArgString(0, 0, line.c_str());
        in = out = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(in, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(in, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    const std::string line =
        mode == kTelnet ? std::string("ping 0123456789\r\n") : std::string("ping 0123456789", 16);
    // The reply is read by the loop itself: its socket is watched, so that
    // a waiting loop wakes for the port's event or for the reply.
    struct Reply
    {
        int fd;
        size_t got;
    } r{out, 0};
    ZEZE_WatchDescriptor(
        out, POLLIN,
        [](void* data, int, int16_t) {
            auto* r = static_cast<Reply*>(data);
            char buffer[256];
            ssize_t n;
            while ((n = recv(r->fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                r->got += size_t(n);
        },
        &r);
    for (auto _ : state) {
        send(in, line.data(), line.size(), MSG_NOSIGNAL);
        const size_t want = r.got + line.size(); // the echo ends as the line does
        while (r.got < want)
            WManGetInput(nullptr, 1);
    }
    ZEZE_UnwatchDescriptor(out);
    close(in);
    if (out != in)
        close(out);
}

void BM_RoundTripTelnet(benchmark::State& state)
{
    RoundTrip(state, kTelnet);
}
void BM_RoundTripRaw(benchmark::State& state)
{
    RoundTrip(state, kRaw);
}
void BM_RoundTripPipe(benchmark::State& state)
{
    RoundTrip(state, kPipe);
}
BENCHMARK(BM_RoundTripTelnet)->UseRealTime();
BENCHMARK(BM_RoundTripRaw)->UseRealTime();
BENCHMARK(BM_RoundTripPipe)->UseRealTime();

// 1 MiB of random bytes, one line end in about 64.
std::vector<uint8_t> RandomBytes(uint8_t end)
{
    std::mt19937 random(89);
    std::vector<uint8_t> bytes(1 << 20);
    for (uint8_t& b : bytes) {
        b = uint8_t(random());
        if (random() % 64 == 0)
            b = end;
    }
    return bytes;
}

void Count(void* user, const char*, int32_t)
{
    ++*static_cast<int64_t*>(user);
}

// Feeds the bytes in the reader's 2048-byte chunks.
void Assemble(benchmark::State& state, bool raw)
{
    const std::vector<uint8_t> bytes = RandomBytes(raw ? 0 : '\n');
    TelnetAssembler a;
    a.Reset();
    int64_t lines = 0;
    for (auto _ : state)
        for (size_t at = 0; at < bytes.size(); at += 2048)
            a.Feed(bytes.data() + at, std::min<size_t>(2048, bytes.size() - at), raw, Count, &lines);
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK_CAPTURE(Assemble, telnet, false);
BENCHMARK_CAPTURE(Assemble, raw, true);

// The plain split the assembler is measured against: memchr for NUL.
void BM_MemchrSplit(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = RandomBytes(0);
    int64_t lines = 0;
    for (auto _ : state) {
        const uint8_t* p = bytes.data();
        const uint8_t* end = p + bytes.size();
        while (const void* hit = memchr(p, 0, size_t(end - p))) {
            ++lines;
            p = static_cast<const uint8_t*>(hit) + 1;
        }
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemchrSplit);

} // namespace
