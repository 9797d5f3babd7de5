// telnet_pipe_test.cpp -- the command pipe: NAME.cmd and NAME.out serve
// NUL-terminated lines both ways, one host after another; name lengths;
// stopping it ends its host and its threads wherever they wait.
#include "telnet_test_util.h"

namespace {

using telnettest::Client;

class Pipe : public telnettest::Fixture
{
protected:
    // A host: connected to NAME.cmd and NAME.out.
    struct Host
    {
        Client cmd, out;
    };
    bool Connect(Host& h, const std::string& name)
    {
        return h.cmd.ConnectPipe(name + ".cmd") && h.out.ConnectPipe(name + ".out");
    }
    static bool Exists(const std::string& name)
    {
        char path[256];
        return NetPipePath(name.c_str(), path, sizeof path) && access(path, F_OK) == 0;
    }
};

TEST_F(Pipe, ServesOneHostAfterAnother)
{
    ASSERT_EQ(Run("cmdpipe.listen pipe:cp"), ZTe_OK);
    EXPECT_EQ(TelnetListeningOnPort(), TELNET_PIPE_PORT);
    EXPECT_EQ(TelnetIsConnected(), 1);
    const std::string nul(1, '\0');
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Host h;
        ASSERT_TRUE(Connect(h, "cp"));
        h.cmd.Send("t.say text:hi" + std::to_string(i) + nul);
        ASSERT_TRUE(Await(h.out, "+ ok" + nul));
        EXPECT_EQ(h.out.in, "hi" + std::to_string(i) + nul + "+ ok" + nul);
        h.cmd.Close();
        h.out.Close();
        ASSERT_TRUE(Pump([&] { return Data(TELNETEV_DISCONNECTED).size() == size_t(i + 1); }));
    }
    EXPECT_EQ(Data(TELNETEV_LISTENING), std::vector<uintptr_t>{TELNET_PIPE_PORT});
    EXPECT_EQ(Data(TELNETEV_CONNECTED), (std::vector<uintptr_t>{0, 0}));
    EXPECT_EQ(Data(TELNETEV_DISCONNECTED), (std::vector<uintptr_t>{0, 0}));
    EXPECT_TRUE(Logged("Command pipe listening on cp", 1));
    EXPECT_TRUE(Logged("Command pipe cp: commands connected", 1));
    EXPECT_TRUE(Logged("Command pipe cp: replies connected", 1));
    EXPECT_TRUE(Logged("Sent line: hi1", 1));
}

TEST_F(Pipe, NameLengths)
{
    const std::string longest(251, 'n');
    EXPECT_EQ(Run("cmdpipe.listen pipe:" + longest), ZTe_OK);
    EXPECT_TRUE(Exists(longest + ".cmd"));
    EXPECT_TRUE(Exists(longest + ".out"));
    EXPECT_EQ(Run("cmdpipe.listen open:false"), ZTe_OK);
    EXPECT_FALSE(Exists(longest + ".cmd"));
    const std::string tooLong(252, 'n');
    for (const std::string& line : {"cmdpipe.listen pipe:" + tooLong, std::string("cmdpipe.listen pipe:\"\""),
                                    std::string("cmdpipe.listen")})
        EXPECT_EQ(Run(line), ZTe_NET_PIPE_NO_NAME) << line.substr(0, 40);
    EXPECT_FALSE(Exists(tooLong + ".cmd"));
    EXPECT_EQ(Run("cmdpipe.listen open:false"), ZTe_NOTFOUND);
}

TEST_F(Pipe, StoppingEndsItsHostAndThreadsWhereverTheyWait)
{
    // Threads waiting for a host.
    ASSERT_EQ(Run("cmdpipe.listen pipe:st"), ZTe_OK);
    EXPECT_EQ(Run("cmdpipe.listen open:false"), ZTe_OK);
    EXPECT_FALSE(Exists("st.cmd"));
    EXPECT_EQ(TelnetSendLine("x"), ZTe_NET_NOT_CONNECTED);

    // Threads reading from, and writing to, a host.
    ASSERT_EQ(Run("cmdpipe.listen pipe:st"), ZTe_OK);
    Host h;
    ASSERT_TRUE(Connect(h, "st"));
    h.cmd.Send(std::string("t.say text:up") + '\0');
    ASSERT_TRUE(Await(h.out, std::string("+ ok") + '\0'));
    // The writer blocks on a host that reads no more.
    EXPECT_EQ(TelnetSendLine(std::string(1 << 20, 'w').c_str()), ZTe_OK);
    EXPECT_EQ(Run("cmdpipe.listen open:false"), ZTe_OK);
    EXPECT_TRUE(AwaitClose(h.cmd));
    EXPECT_TRUE(AwaitClose(h.out));
    EXPECT_TRUE(Logged("Command pipe stopped", 1));
    EXPECT_EQ(TelnetIsConnected(), 0);
    // And the pipe opens again.
    EXPECT_EQ(Run("cmdpipe.listen pipe:st"), ZTe_OK);
}

} // namespace
