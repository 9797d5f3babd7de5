// net_resolve_test.cpp -- dotted addresses, host names resolved at once and
// by callback on the main thread, resolver errors and their lines, a late
// answer after the layer stopped, and the machine's own addresses.
#include "net_test_util.h"

#include <sched.h>
#include <string.h>

#include <atomic>

#include <sollum/mt.h>

#include "../src/net_internal.h"

namespace {

class Resolve : public awintest::Headless
{
protected:
    void TearDown() override
    {
        NetSetResolverHook(nullptr, nullptr);
        awintest::Headless::TearDown();
    }
};

TEST_F(Resolve, DottedAddresses)
{
    struct Case
    {
        const char* text;
        ZTresult code;
        uint32_t address; // host order
    };
    const Case cases[] = {
        {"127.0.0.1", ZTe_OK, 0x7F000001u},     {"10.1.2.3", ZTe_OK, 0x0A010203u},
        {"1.2.3", ZTe_FAILED, 0xFFFFFFFFu},     {"localhost", ZTe_FAILED, 0xFFFFFFFFu},
        {"256.1.1.1", ZTe_FAILED, 0xFFFFFFFFu}, {"", ZTe_FAILED, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(NetStringToIP4(c.text, &address), c.code) << c.text;
        EXPECT_EQ(address, htonl(c.address)) << c.text;
    }
}

struct Answer
{
    int calls = 0;
    std::string host;
    bool hasService = false;
    ZTresult result = 0;
    uint32_t address = 0;
    bool mainThread = false;
};

void Heard(void* data, const char* host, const char* service, ZTresult result, uint32_t address)
{
    auto* a = static_cast<Answer*>(data);
    a->calls++;
    a->host = host;
    a->hasService = service != nullptr;
    a->result = result;
    a->address = address;
    a->mainThread = MTSysMainThread() != 0;
}

TEST_F(Resolve, LocalhostAtOnceAndByCallbackOnTheMainThread)
{
    uint32_t address = 0;
    EXPECT_EQ(NetResolveHostNameToIP("localhost", nullptr, nullptr, nullptr, &address), ZTe_OK);
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));

    Answer answer;
    address = 1;
    ASSERT_EQ(NetResolveHostNameToIP("localhost", nullptr, Heard, &answer, &address), ZTe_OK);
    EXPECT_EQ(address, 0u); // cleared; the answer comes later
    while (answer.calls == 0)
        WManGetInput(nullptr, 1);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.host, "localhost");
    EXPECT_FALSE(answer.hasService);
    EXPECT_EQ(answer.result, ZTe_OK);
    EXPECT_EQ(answer.address, htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(answer.mainThread);

    Answer unknown;
    ASSERT_EQ(NetResolveHostNameToIP("nosuchhost.invalid", "80", Heard, &unknown, nullptr), ZTe_OK);
    while (unknown.calls == 0)
        WManGetInput(nullptr, 1);
    EXPECT_EQ(unknown.result, ZTe_NET_HOST_NOT_FOUND);
    EXPECT_TRUE(unknown.hasService);
    EXPECT_EQ(unknown.address, 0u);
}

// A resolver that answers what the test asks for.
int g_error = 0;
addrinfo g_result{};
sockaddr_in6 g_v6{};

int FakeResolve(const char*, const char*, const addrinfo*, addrinfo** result)
{
    *result = g_error ? nullptr : &g_result;
    return g_error;
}

void FakeFree(addrinfo*) {}

TEST_F(Resolve, ResolverErrorsAndAnswersWithoutIPv4)
{
    NetSetResolverHook(FakeResolve, FakeFree);
    struct Case
    {
        int error;
        ZTresult code;
        const char* line;
    };
    const Case cases[] = {
        {EAI_NONAME, ZTe_NET_HOST_NOT_FOUND, ": EAI_NODATA - No address associated with nodename.\n"},
        {EAI_AGAIN, ZTe_FAILED, ": EAI_AGAIN - Temporary failure in name resolution.\n"},
        {EAI_MEMORY, ZTe_FAILED, ": EAI_MEMORY - Memory allocation failure.\n"},
        {EAI_SYSTEM, ZTe_FAILED, "\n"}, // not in the table: the line ends after the host
    };
    for (const Case& c : cases) {
        g_error = c.error;
        nettest::LineCapture capture;
        uint32_t address = 5;
        EXPECT_EQ(NetResolveHostNameToIP("farm", nullptr, nullptr, nullptr, &address), c.code);
        EXPECT_EQ(address, 0u);
        EXPECT_EQ(capture.str(),
                  std::string("NetResolveHostNameToIP() failed:  Unable to resolve host \"farm\"") + c.line);
    }
    // Only an IPv6 address: host not found.
    g_error = 0;
    g_result = addrinfo{};
    g_result.ai_family = AF_INET6;
    g_result.ai_addr = reinterpret_cast<sockaddr*>(&g_v6);
    EXPECT_EQ(NetResolveHostNameToIP("farm", nullptr, nullptr, nullptr, nullptr), ZTe_NET_HOST_NOT_FOUND);
}

// Blocks until its worker is asked to stop, then answers late.
std::atomic<int> g_blocked{0};

int LateResolve(const char*, const char*, const addrinfo*, addrinfo** result)
{
    g_blocked = 1;
    while (!MTThreadStopRequested())
        sched_yield();
    *result = nullptr;
    return EAI_AGAIN;
}

TEST_F(Resolve, ALateAnswerAfterTheStopMeetsNoFreedState)
{
    NetSetResolverHook(LateResolve, FakeFree);
    Answer answer;
    ASSERT_EQ(NetResolveHostNameToIP("farm", "4000", Heard, &answer, nullptr), ZTe_OK);
    while (!g_blocked)
        sched_yield();
    WManShutdown(); // asks the worker to stop; its answer finds no port
    ASSERT_EQ(WManStartup(), 1);
    WManGetInput(nullptr, 0);
    EXPECT_EQ(answer.calls, 0);
}

TEST_F(Resolve, TheMachinesOwnAddresses)
{
    const uint32_t* own = NetLocalIP4Addresses();
    int n = 0;
    bool loopback = false;
    for (; own[n]; n++)
        loopback = loopback || own[n] == htonl(INADDR_LOOPBACK);
    EXPECT_TRUE(loopback); // the loopback interface
    EXPECT_LE(n, 31);
    EXPECT_EQ(NetLocalIP4Addresses(), own); // read once
}

} // namespace
