// telnet_socket_test.cpp -- the TCP port over loopback with the test loop:
// listening, a client's lines executed and answered in telnet and raw mode,
// events on the main thread, a second client turned away, replies with byte
// 255, the secret, reconnecting at once, graceful and forced closes, and
// quitting on disconnect.
#include "telnet_test_util.h"

namespace {

using telnettest::Client;

class Port : public telnettest::Fixture
{};

TEST_F(Port, LinesAnsweredInBothModesEventsOnTheMainThreadOneClientAtATime)
{
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "telnet");
        events.clear();
        const int32_t port = Listen(raw);
        ASSERT_GT(port, 0);
        EXPECT_EQ(TelnetListeningOnPort(), port);
        const std::string end = raw ? std::string(1, '\0') : std::string("\r\n");
        Client first;
        ASSERT_TRUE(first.ConnectTcp(port));
        // Negotiations are read and never answered.
        const std::string negotiate = raw ? "" : "\xff\xfb\x18\xff\xfd\x01";
        first.Send(negotiate + "t.say text:hello" + end);
        ASSERT_TRUE(Await(first, "+ ok" + end));
        EXPECT_EQ(first.in, "hello" + end + "+ ok" + end);

        // A second client is closed at once; the first is undisturbed.
        Client second;
        ASSERT_TRUE(second.ConnectTcp(port));
        EXPECT_TRUE(AwaitClose(second));
        EXPECT_TRUE(Pump([] { return Logged("Only one connection allowed", ZTe_ALREADYEXISTS); }));
        first.in.clear();
        first.Send("t.say text:again" + end);
        ASSERT_TRUE(Await(first, "+ ok" + end));
        EXPECT_EQ(first.in, "again" + end + "+ ok" + end);

        first.Close();
        ASSERT_TRUE(Pump([&] { return !Data(TELNETEV_DISCONNECTED).empty(); }));
        EXPECT_EQ(Data(TELNETEV_LISTENING), std::vector<uintptr_t>{uintptr_t((raw ? 0x10000 : 0) | port)});
        EXPECT_EQ(Data(TELNETEV_CONNECTED), std::vector<uintptr_t>{uintptr_t(htonl(INADDR_LOOPBACK))});
        EXPECT_EQ(Data(TELNETEV_COMMAND).size(), 2u);
        for (const auto& e : events)
            EXPECT_TRUE(e.onMain) << e.code;
        EXPECT_TRUE(Logged("Telnet listening on port " + std::to_string(port), 1));
        EXPECT_TRUE(Logged("Host connected at 127.0.0.1", 1));
        EXPECT_TRUE(Logged("Read line: t.say text:hello", 1));
        EXPECT_TRUE(Logged("Sent line: hello", 1));
        EXPECT_EQ(Run("telnet.listen open:false"), ZTe_OK);
        EXPECT_TRUE(Pump([] { return Logged("Telnet listen stopped", 0); }));
    }
}

TEST_F(Port, RepliesAndTheirByte255)
{
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "telnet");
        // No client: nothing is queued.
        EXPECT_EQ(TelnetSendLine("lost"), ZTe_NET_NOT_CONNECTED);
        const int32_t port = Listen(raw);
        ASSERT_GT(port, 0);
        Client c;
        ASSERT_TRUE(c.ConnectTcp(port));
        ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
        EXPECT_EQ(TelnetSendLine(nullptr), ZTe_OK);
        EXPECT_EQ(TelnetSendLine(""), ZTe_OK);
        EXPECT_EQ(TelnetSendLine("a\xff"
                                 "b"),
                  ZTe_OK);
        EXPECT_EQ(TelnetSendLine("x"), ZTe_OK);
        const std::string want = raw ? std::string("a\xff"
                                                   "b\0x\0",
                                                   6)
                                     : std::string("a\xff\xff"
                                                   "b\r\nx\r\n");
        ASSERT_TRUE(Pump([&] {
            c.Poll();
            return c.in.size() >= want.size();
        }));
        EXPECT_EQ(c.in, want);
        c.Close();
        ASSERT_TRUE(Pump([&] { return !Data(TELNETEV_DISCONNECTED).empty(); }));
        EXPECT_EQ(Run("telnet.listen open:false"), ZTe_OK);
        events.clear();
    }
}

TEST_F(Port, AReconnectAsTheConnectionEndsIsAnsweredFiftyTimesInARow)
{
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    for (int i = 0; i < 50; ++i) {
        Client c;
        ASSERT_TRUE(c.ConnectTcp(port)) << i;
        const std::string word = "n" + std::to_string(i);
        c.Send("t.say text:" + word + "\r\n");
        ASSERT_TRUE(Await(c, "+ ok\r\n")) << i;
        EXPECT_EQ(c.in, word + "\r\n+ ok\r\n") << i;
        // The next client comes as soon as this one's reader has seen it go,
        // while its connection is still ending.
        c.Close();
        ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 0; })) << i;
    }
    EXPECT_EQ(lines.size(), 50u);
}

TEST_F(Port, StoppingTheListenWhileAClientWaitsForAnEndingConnection)
{
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    // A client that stops sending but does not read its long reply: its
    // connection ends only when the reply has gone.
    Client slow;
    slow.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    setsockopt(slow.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(slow.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
    const std::string big(8 << 20, 'b');
    EXPECT_EQ(TelnetSendLine(big.c_str()), ZTe_OK);
    shutdown(slow.fd, SHUT_WR);
    ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 0; }));
    // The next client waits for that end; stopping the listen does not.
    Client next;
    ASSERT_TRUE(next.ConnectTcp(port));
    EXPECT_EQ(Run("telnet.listen open:false"), ZTe_OK);
    EXPECT_TRUE(AwaitClose(next));
    EXPECT_TRUE(AwaitClose(slow));
    EXPECT_EQ(slow.in, big + "\r\n");
}

TEST_F(Port, TheSecretOpensEachConnectionAndIsNeverQueuedOrLogged)
{
    setenv(TELNET_SECRET_VARIABLE, "s3cret", 1);
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    {
        Client c;
        ASSERT_TRUE(c.ConnectTcp(port));
        c.Send("s3cret\r\nt.say text:in\r\n");
        ASSERT_TRUE(Await(c, "+ ok\r\n"));
        EXPECT_EQ(c.in, "in\r\n+ ok\r\n");
    }
    ASSERT_TRUE(Pump([&] { return !Data(TELNETEV_DISCONNECTED).empty(); }));
    {
        Client c;
        ASSERT_TRUE(c.ConnectTcp(port));
        c.Send("guess\r\nt.say text:out\r\n");
        EXPECT_TRUE(AwaitClose(c));
        EXPECT_EQ(c.in, "");
    }
    ASSERT_TRUE(Pump([&] { return Data(TELNETEV_DISCONNECTED).size() == 2; }));
    EXPECT_EQ(lines, std::vector<std::string>{"t.say text:in"});
    for (const auto& entry : Log()) {
        EXPECT_EQ(entry.first.find("s3cret"), std::string::npos) << entry.first;
        EXPECT_EQ(entry.first.find("guess"), std::string::npos) << entry.first;
    }
}

TEST_F(Port, AnotherBindAddressIsWarnedAbout)
{
    const int32_t port = telnettest::FreePort();
    ASSERT_EQ(Run("telnet.listen port:" + std::to_string(port) + " bind:127.0.0.2"), ZTe_OK);
    EXPECT_TRUE(Logged("Telnet port listening on 127.0.0.2, which other hosts reach", ZTe_WARNING));
    Client c;
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = inet_addr("127.0.0.2");
    ASSERT_EQ(connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    c.Send("t.say text:far\r\n");
    EXPECT_TRUE(Await(c, "+ ok\r\n"));
    EXPECT_EQ(Run("telnet.listen open:false"), ZTe_OK);
    EXPECT_EQ(Run("telnet.listen port:" + std::to_string(port) + " bind:nowhere"), ZTe_NET_INVALID_IP);
}

TEST_F(Port, AGracefulCloseWithNothingQueuedAndAForcedClose)
{
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    {
        Client c;
        ASSERT_TRUE(c.ConnectTcp(port));
        ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
        EXPECT_EQ(Run("telnet.close"), ZTe_OK);
        // Event 4 with 1 at once, and again when the client has closed.
        ASSERT_TRUE(Pump([&] { return Data(TELNETEV_DISCONNECTED).size() == 1; }));
        EXPECT_EQ(Data(TELNETEV_DISCONNECTED)[0], 1u);
        EXPECT_TRUE(AwaitClose(c));
        c.Close();
        ASSERT_TRUE(Pump([&] { return Data(TELNETEV_DISCONNECTED).size() == 2; }));
        EXPECT_EQ(Data(TELNETEV_DISCONNECTED)[1], 1u);
        EXPECT_TRUE(Logged("Telnet gracefully disconnecting", 1));
    }
    {
        Client c;
        ASSERT_TRUE(c.ConnectTcp(port));
        ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
        EXPECT_EQ(Run("telnet.close force:true"), ZTe_OK);
        EXPECT_TRUE(AwaitClose(c));
        ASSERT_TRUE(Pump([&] { return Data(TELNETEV_DISCONNECTED).size() == 3; }));
        EXPECT_TRUE(Logged("Telnet connection forcibly closed", ZT_RESULT(0x80000000)));
        EXPECT_EQ(TelnetIsConnected(), 0);
    }
}

TEST_F(Port, AGracefulCloseSendsTheQueuedRepliesFirst)
{
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    Client c;
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    setsockopt(c.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
    // A reply larger than the buffers on the way holds the writer until the
    // client reads; the next one waits in the queue.
    const std::string big(8 << 20, 'b');
    EXPECT_EQ(TelnetSendLine(big.c_str()), ZTe_OK);
    EXPECT_EQ(TelnetSendLine("last"), ZTe_OK);
    EXPECT_EQ(Run("telnet.close"), ZTe_OK);
    EXPECT_TRUE(Logged("Waiting for the replies before disconnecting", 1));
    EXPECT_EQ(TelnetSendLine("refused"), ZTe_NET_NOT_CONNECTED);
    EXPECT_EQ(TelnetIsConnected(), 0);
    // Lines that complete while closing are dropped.
    c.Send("t.say text:late\r\n");
    EXPECT_TRUE(AwaitClose(c));
    EXPECT_EQ(c.in, big + "\r\nlast\r\n");
    c.Close();
    ASSERT_TRUE(Pump([&] { return Data(TELNETEV_DISCONNECTED).size() == 2; }));
    EXPECT_EQ(Data(TELNETEV_DISCONNECTED), (std::vector<uintptr_t>{1, 1}));
    EXPECT_TRUE(lines.empty());
}

TEST_F(Port, QuitOnDisconnectRunsTheQuitCommandOnEveryEnd)
{
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    EXPECT_EQ(Run("telnet.quitOnDisconnect state:true"), ZTe_OK);
    for (int i = 1; i <= 2; ++i) {
        Client c;
        ASSERT_TRUE(c.ConnectTcp(port));
        ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
        c.Close();
        ASSERT_TRUE(Pump([&] { return telnettest::g_quits == i; }));
    }
    EXPECT_EQ(Run("telnet.quitOnDisconnect"), ZTe_OK); // off
    Client c;
    ASSERT_TRUE(c.ConnectTcp(port));
    ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
    c.Close();
    ASSERT_TRUE(Pump([&] { return Data(TELNETEV_DISCONNECTED).size() == 3; }));
    EXPECT_EQ(telnettest::g_quits, 2);
}

} // namespace
