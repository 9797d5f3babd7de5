// telnet_session_test.cpp -- the module's start and stop: counted, the last
// stop ends every thread (a client's, the accept thread, the pipe's) and
// delivers no event afterwards, and a restart in the same process works.
#include "telnet_test_util.h"

namespace {

using telnettest::Client;

class Session : public telnettest::Fixture
{};

TEST_F(Session, TheLastStopEndsEverythingAndARestartWorks)
{
    // Counted: an inner stop changes nothing.
    ASSERT_EQ(TelnetStartup(), 1);
    TelnetShutdown();
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    Client c;
    ASSERT_TRUE(c.ConnectTcp(port));
    c.Send("t.say text:before\r\n");
    ASSERT_TRUE(Await(c, "+ ok\r\n"));
    EXPECT_EQ(TelnetGetCommand(), nullptr);

    // Lines queued but not yet taken, a client, a listen: the last stop
    // ends them all and nothing is delivered after it.
    c.Send("t.say text:never\r\n");
    TelnetShutdown();
    telnetStarted = false;
    EXPECT_TRUE(AwaitClose(c));
    const size_t seen = events.size();
    for (int i = 0; i < 5; ++i)
        WManGetInput(nullptr, 0);
    EXPECT_EQ(events.size(), seen);
    EXPECT_EQ(TelnetGetCommand(), nullptr);
    EXPECT_EQ(TelnetSendLine("x"), ZTe_NET_NOT_CONNECTED);

    // A restart in the same process: the port is taken again.
    ASSERT_EQ(TelnetStartup(), 1);
    telnetStarted = true;
    ASSERT_TRUE(GlobalPortAttach("telnet", this, Listener));
    EXPECT_EQ(TelnetListeningOnPort(), -1);
    Client again;
    ASSERT_EQ(Run("telnet.listen port:" + std::to_string(port)), ZTe_OK);
    ASSERT_TRUE(again.ConnectTcp(port));
    again.Send("t.say text:after\r\n");
    ASSERT_TRUE(Await(again, "+ ok\r\n"));
    EXPECT_EQ(again.in, "after\r\n+ ok\r\n");
}

TEST_F(Session, TheLastStopEndsThePipeThreads)
{
    ASSERT_EQ(Run("cmdpipe.listen pipe:sd"), ZTe_OK);
    Client cmd;
    ASSERT_TRUE(cmd.ConnectPipe("sd.cmd"));
    TelnetShutdown();
    telnetStarted = false;
    EXPECT_TRUE(AwaitClose(cmd));
    char path[256];
    ASSERT_TRUE(NetPipePath("sd.cmd", path, sizeof path));
    EXPECT_NE(access(path, F_OK), 0);
}

} // namespace
