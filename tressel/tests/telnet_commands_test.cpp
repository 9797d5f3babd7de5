// telnet_commands_test.cpp -- the results of the four commands: ports out
// of range, listens refused while another listen or the other transport is
// up or after the headless loop started, stops without a listen, closes
// without a client, and the "open" queries.
#include "telnet_test_util.h"

#include <vantor/cmds2.h>
#include <vantor/cmds2query.h>

namespace {

using telnettest::Client;

class Commands : public telnettest::Fixture
{
protected:
    // The answer of "NAME open:?": 1 or 0, -1 when it did not answer.
    static int32_t QueryOpen(const char* name)
    {
        void* command = CmdSysSpawn(0, name);
        if (!command)
            return -1;
        void* values = nullptr;
        int32_t index = -1;
        const std::string line = std::string(name) + " open:?";
        CmdSysQueryArgString(command, -1, line.c_str(), &values, &index, 1);
        const int32_t answer = values ? QueryValGetInt(values, 0, -1) : -1;
        if (values)
            XObjectRelease(values);
        XObjectRelease(command);
        return answer;
    }
};

TEST_F(Commands, Results)
{
    const std::string port = std::to_string(telnettest::FreePort());
    struct Step
    {
        std::string line;
        ZTresult code;
    };
    const Step steps[] = {
        {"telnet.listen port:70000", ZTe_NET_INVALID_PORT},
        {"telnet.listen", ZTe_NET_INVALID_PORT},
        {"telnet.listen open:false", ZTe_NOTFOUND},
        {"telnet.close", ZTe_NOTFOUND},
        {"cmdpipe.listen open:false", ZTe_NOTFOUND},
        {"telnet.listen port:" + port, ZTe_OK},
        {"telnet.listen port:" + port + " raw:true", ZTe_ALREADYEXISTS},
        {"cmdpipe.listen pipe:p", ZTe_CMD_NOT_AVAILABLE},
        {"telnet.listen open:false", ZTe_OK},
        {"telnet.listen open:false", ZTe_NOTFOUND},
        {"cmdpipe.listen pipe:p", ZTe_OK},
        {"cmdpipe.listen pipe:q", ZTe_ALREADYEXISTS},
        {"telnet.listen port:" + port, ZTe_CMD_NOT_AVAILABLE},
        {"cmdpipe.listen open:false", ZTe_OK},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Run(step.line), step.code) << step.line;
        if (step.code == ZTe_NET_INVALID_PORT) {
            EXPECT_EQ(TelnetListeningOnPort(), -1) << step.line;
        }
    }
    EXPECT_EQ(TelnetListeningOnPort(), TELNET_PIPE_PORT);
}

TEST_F(Commands, AListenThatFailsLeavesNoPortToWaitFor)
{
    NetSocket* taken = nullptr;
    ASSERT_EQ(NetSocketListen(0, &taken), ZTe_OK);
    sockaddr_in at{};
    socklen_t length = sizeof at;
    getsockname(NetSocketDescriptor(taken), reinterpret_cast<sockaddr*>(&at), &length);
    EXPECT_TRUE(ZT_FAILED(Run("telnet.listen port:" + std::to_string(ntohs(at.sin_port)))));
    EXPECT_EQ(TelnetListeningOnPort(), -1);
    EXPECT_EQ(QueryOpen("telnet.listen"), 0);
    NetSocketDestroy(taken);
}

TEST_F(Commands, AClientOutlivesItsListenAndKeepsItsMode)
{
    const int32_t port = Listen();
    ASSERT_GT(port, 0);
    EXPECT_EQ(QueryOpen("telnet.listen"), 1);
    Client c;
    ASSERT_TRUE(c.ConnectTcp(port));
    ASSERT_TRUE(Pump([] { return TelnetIsConnected() == 1; }));
    EXPECT_EQ(Run("telnet.listen port:" + std::to_string(port) + " raw:true"), ZTe_ALREADYEXISTS);
    EXPECT_EQ(Run("telnet.listen open:false"), ZTe_OK);
    EXPECT_EQ(QueryOpen("telnet.listen"), 0);
    EXPECT_EQ(Data(TELNETEV_STOPPED).size(), 0u); // queued until the loop runs
    c.Send("t.say text:still\r\n");
    ASSERT_TRUE(Await(c, "+ ok\r\n"));
    EXPECT_EQ(c.in, "still\r\n+ ok\r\n");
    EXPECT_EQ(Data(TELNETEV_STOPPED).size(), 1u);
    // The command pipe would share the client's line: refused.
    EXPECT_EQ(Run("cmdpipe.listen pipe:p"), ZTe_CMD_NOT_AVAILABLE);
    // A listen made while the client is still there keeps its mode.
    const int32_t other = telnettest::FreePort();
    EXPECT_EQ(Run("telnet.listen port:" + std::to_string(other) + " raw:true"), ZTe_OK);
    c.in.clear();
    c.Send("t.say text:mode\r\n");
    ASSERT_TRUE(Await(c, "+ ok\r\n"));
    EXPECT_EQ(c.in, "mode\r\n+ ok\r\n");
}

TEST_F(Commands, AfterTheHeadlessLoopStartedNoListenIsTaken)
{
    TelnetHeadlessMainLoopHasStarted();
    const std::string port = std::to_string(telnettest::FreePort());
    EXPECT_EQ(Run("telnet.listen port:" + port), ZTe_CMD_NOT_AVAILABLE);
    EXPECT_EQ(Run("cmdpipe.listen pipe:p"), ZTe_CMD_NOT_AVAILABLE);
    // With windows, the loop's start refuses nothing.
    WManSetHeadless(0);
    EXPECT_EQ(Run("telnet.listen port:" + port), ZTe_OK);
}

} // namespace
