// net_socket_test.cpp -- sockets on loopback: connecting and accepting,
// reading and writing with and without "all", refusals and their lines, the
// mapping of system errors, destroying, and the sockets the layer's stop
// closes.
#include "net_test_util.h"

#include <errno.h>
#include <fcntl.h>

#include <vector>

#include "../src/net_internal.h"

namespace {

using Sockets = awintest::Headless;

TEST_F(Sockets, ConnectAcceptAndAPeerThatClosesEarly)
{
    nettest::Pair p;
    ASSERT_NO_FATAL_FAILURE(nettest::Connect(&p));
    EXPECT_EQ(p.peer, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(NetSocketOpenCount(), 3);

    // The listener binds to the loopback address alone.
    sockaddr_in at{};
    socklen_t length = sizeof at;
    getsockname(NetSocketDescriptor(p.listening), reinterpret_cast<sockaddr*>(&at), &length);
    EXPECT_EQ(at.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    // 40 bytes and the end: a read of 100 with "all" has nothing left.
    char out[40];
    for (int i = 0; i < 40; i++)
        out[i] = char('a' + i % 26);
    int32_t count = 0;
    EXPECT_EQ(NetSocketWrite(p.server, out, 40, &count, 0), ZTe_OK);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(NetSocketShutdown(p.server), ZTe_OK);
    EXPECT_EQ(NetSocketClose(p.server), ZTe_OK);
    EXPECT_EQ(NetSocketIsClosed(p.server), 1);
    EXPECT_EQ(NetSocketClose(p.server), ZTe_OK); // once only
    char in[100] = {};
    EXPECT_EQ(NetSocketRead(p.client, in, 100, &count, 1), ZTe_NET_NOTHING_LEFT_TO_READ);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(std::string(in, 40), std::string(out, 40));
    EXPECT_EQ(NetSocketRead(p.client, in, 100, &count, 0), ZTe_NET_NOTHING_LEFT_TO_READ);
    EXPECT_EQ(count, 0);
    // The checkpointed read raises the same code into the caller's frame.
    EXPECT_EQ(CkptBoundary([&] {
                  NetSocketCkptRead(p.client, in, 1, &count, 1);
                  return ZTe_OK;
              }),
              ZTe_NET_NOTHING_LEFT_TO_READ);

    // Destroying: after a shutdown and a close 0, else forcibly closed.
    EXPECT_EQ(NetSocketDestroy(p.server), ZTe_OK);
    EXPECT_EQ(NetSocketDestroy(p.client), ZTe_NET_CLOSED_HARD);
    EXPECT_EQ(NetSocketShutdown(p.listening), ZTe_OK); // a listener is only marked
    EXPECT_EQ(NetSocketDestroy(p.listening), ZTe_OK);
    EXPECT_EQ(NetSocketOpenCount(), 0);
}

TEST_F(Sockets, ACloseWakesABlockedAcceptAndRead)
{
    nettest::Pair p;
    ASSERT_NO_FATAL_FAILURE(nettest::Connect(&p));
    ZTresult read = ZTe_OK;
    std::thread reader([&] {
        char in[8];
        int32_t count = 0;
        read = NetSocketRead(p.server, in, 8, &count, 0);
    });
    NetSocket* extra = nullptr;
    ZTresult accepted = ZTe_OK;
    std::thread acceptor([&] { accepted = NetSocketAccept(p.listening, &extra, nullptr); });
    EXPECT_EQ(NetSocketClose(p.server), ZTe_OK);
    EXPECT_EQ(NetSocketClose(p.listening), ZTe_OK);
    reader.join();
    acceptor.join();
    // Woken in its receive, or refused when it came after the close.
    EXPECT_TRUE(read == ZTe_NET_NOTHING_LEFT_TO_READ || read == ZTe_NET_NOT_CONNECTED) << std::hex << read;
    EXPECT_TRUE(ZT_FAILED(accepted));
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(NetSocketDescriptor(p.server), -1);
    nettest::Destroy(&p);
    EXPECT_EQ(NetSocketOpenCount(), 0);
}

TEST_F(Sockets, RefusalsMakeNoSocket)
{
    NetSocket* s = reinterpret_cast<NetSocket*>(0x1);
    EXPECT_EQ(NetSocketConnect(0, 80, &s), ZTe_NET_INVALID_IP);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(NetSocketConnect(htonl(INADDR_LOOPBACK), 0, &s), ZTe_NET_INVALID_PORT);

    NetSupportEnable(0);
    EXPECT_EQ(NetSocketConnect(htonl(INADDR_LOOPBACK), 80, &s), ZTe_NET_NETWORKING_DISABLED);
    EXPECT_EQ(NetSocketListen(0, &s), ZTe_NET_NETWORKING_DISABLED);
    EXPECT_EQ(s, nullptr);
    NetSupportEnable(1);

    // A port nobody listens on: the one a listener had before it went.
    NetSocket* listening = nullptr;
    ASSERT_EQ(NetSocketListen(0, &listening), ZTe_OK);
    const int32_t port = nettest::PortOf(listening);
    NetSocketShutdown(listening);
    NetSocketClose(listening);
    NetSocketDestroy(listening);
    nettest::LineCapture capture;
    EXPECT_EQ(NetSocketConnect(htonl(INADDR_LOOPBACK), port, &s), ZTe_NET_CONNECTION_REFUSED);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(capture.str(), "NetSocketConnect():  connect() failed: ERROR:  ECONNREFUSED\n");
    EXPECT_EQ(NetSocketOpenCount(), 0);
}

TEST_F(Sockets, SystemErrorsMapToCodesAndLines)
{
    struct Case
    {
        int error;
        bool inCreate;
        ZTresult code;
        const char* line;
    };
    const Case cases[] = {
        {EMFILE, true, ZTe_NET_OUT_OF_SOCKETS, "L: ERROR:  EMFILE\n"},
        {ENOBUFS, true, ZTe_NET_OUT_OF_SOCKETS,
         "L: ERROR:  ENOBUFS\n"}, // not "try again" after the record went
        {ENOBUFS, false, ZTe_NET_TRY_AGAIN, "L: ERROR:  ENOBUFS\n"},
        {ENETDOWN, false, ZTe_NET_NETWORK_DOWN, "L: ERROR:  ENETDOWN -- this should never happen\n"},
        {EHOSTUNREACH, false, ZTe_NET_HOST_UNREACHABLE, "L: ERROR:  EHOSTUNREACH\n"},
        {ECONNRESET, false, ZTe_NET_CLOSED_HARD, "L: ERROR:  ECONNRESET\n"},
        {ETIMEDOUT, false, ZTe_NET_TIMED_OUT, "L: ERROR:  ETIMEDOUT\n"},
        {EADDRINUSE, true, ZTe_FAILED, "L: ERROR:  EADDRINUSE\n"},
        {EAGAIN, false, ZTe_FAILED, "L: ERROR:  EWOULDBLOCK\n"},
        {ENOSPC, false, ZTe_FAILED, "L: ERROR:  Unknown; errno reports 28\n"},
    };
    for (const Case& c : cases) {
        nettest::LineCapture capture;
        EXPECT_EQ(NetSocketError("L", c.error, c.inCreate), c.code) << c.line;
        EXPECT_EQ(capture.str(), c.line);
    }
}

TEST_F(Sockets, WritingAllIntoAFullBufferDeliversEveryByteOnceInOrder)
{
    nettest::Pair p;
    ASSERT_NO_FATAL_FAILURE(nettest::Connect(&p));
    // A socket that does not block, filled by single writes until one
    // reports the buffer full (count 0, try again).
    const int fd = NetSocketDescriptor(p.client);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int32_t size = 1 << 20;
    std::vector<uint8_t> out(size);
    for (int32_t i = 0; i < size; i++)
        out[size_t(i)] = uint8_t((i * 7) ^ (i >> 9));
    std::vector<uint8_t> expected;
    bool full = false;
    for (int i = 0; i < 10000 && !full; i++) {
        int32_t count = -1;
        const ZTresult code = NetSocketWrite(p.client, out.data() + 1000, 65536, &count, 0);
        ASSERT_TRUE(code == ZTe_OK || code == ZTe_NET_TRY_AGAIN) << code;
        expected.insert(expected.end(), out.begin() + 1000, out.begin() + 1000 + count);
        full = code == ZTe_NET_TRY_AGAIN && count == 0;
    }
    ASSERT_TRUE(full);
    expected.insert(expected.end(), out.begin(), out.end());

    std::vector<uint8_t> in(expected.size());
    ZTresult readCode = ZTe_FAILED;
    int32_t readCount = 0;
    std::thread reader(
        [&] { readCode = NetSocketRead(p.server, in.data(), int32_t(in.size()), &readCount, 1); });
    int32_t count = 0;
    const ZTresult code = NetSocketWrite(p.client, out.data(), size, &count, 1);
    NetSocketShutdown(p.client); // the reader ends also when the write did not
    reader.join();
    EXPECT_EQ(code, ZTe_OK);
    EXPECT_EQ(count, size);
    EXPECT_EQ(readCode, ZTe_OK);
    EXPECT_EQ(readCount, int32_t(in.size()));
    EXPECT_TRUE(in == expected);
    nettest::Destroy(&p);
}

TEST_F(Sockets, TheLayersStopClosesSocketsLeftOpen)
{
    NetSocket* listening = nullptr;
    ASSERT_EQ(NetSocketListen(0, &listening), ZTe_OK);
    nettest::LineCapture capture;
    WManShutdown();
    EXPECT_EQ(capture.str(), "ERROR:  1 sockets still open; sockets will be forcibly closed.\n");
    EXPECT_EQ(NetSocketOpenCount(), 0);
    ASSERT_EQ(WManStartup(), 1);
}

} // namespace
