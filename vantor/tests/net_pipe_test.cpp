// net_pipe_test.cpp -- named pipes in a per-user folder of the test's own:
// names, one instance per name, connecting, messages read in parts, and a
// client that vanished.
#include "net_test_util.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

namespace {

class Pipes : public awintest::Headless
{
protected:
    void SetUp() override
    {
        awintest::Headless::SetUp();
        folder_ = nettest::FreshFolder("pipes");
        ASSERT_FALSE(folder_.empty());
        const char* old = getenv("XDG_RUNTIME_DIR");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadOld_)
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        nettest::RemoveTree(folder_);
        awintest::Headless::TearDown();
    }
    // A client end: a sequenced-packet socket connected to the pipe's file.
    static int Client(const char* name)
    {
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        if (!NetPipePath(name, to.sun_path, sizeof to.sun_path))
            return -1;
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    std::string folder_, old_;
    bool hadOld_ = false;
};

TEST_F(Pipes, NamesAndOneInstancePerName)
{
    NetPipe* pipe = nullptr;
    EXPECT_EQ(NetPipeCreate("", &pipe), ZTe_NET_PIPE_NO_NAME);
    EXPECT_EQ(NetPipeCreate(nullptr, &pipe), ZTe_NET_PIPE_NO_NAME);

    // A long name becomes a short file in the private folder.
    const std::string name(251, 'n');
    ASSERT_EQ(NetPipeCreate(name.c_str(), &pipe), ZTe_OK);
    char path[108];
    ASSERT_EQ(NetPipePath(name.c_str(), path, sizeof path), 1);
    EXPECT_EQ(std::string(path).rfind(folder_ + "/orvane-pipes/", 0), 0u) << path;
    struct stat st
    {};
    ASSERT_EQ(stat((folder_ + "/orvane-pipes").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    NetPipe* second = nullptr;
    nettest::LineCapture capture;
    EXPECT_EQ(NetPipeCreate(name.c_str(), &second), ZTe_NET_CONNECTION_FAILED);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(capture.str().rfind("NetPipeCreate() failed (98) : ", 0), 0u) << capture.str();
    EXPECT_EQ(NetPipeDestroy(pipe), ZTe_OK);
    ASSERT_EQ(NetPipeCreate(name.c_str(), &second), ZTe_OK); // the name is free again
    NetPipeDestroy(second);
}

TEST_F(Pipes, AFolderOthersCanEnterOrALinkIsRefused)
{
    const std::string pipes = folder_ + "/orvane-pipes";
    NetPipe* pipe = nullptr;
    ASSERT_EQ(NetPipeCreate("orvane-cmd", &pipe), ZTe_OK);
    NetPipeDestroy(pipe);
    ASSERT_EQ(chmod(pipes.c_str(), 0755), 0);
    EXPECT_EQ(NetPipeCreate("orvane-cmd", &pipe), ZTe_NET_CONNECTION_FAILED);
    ASSERT_EQ(rename(pipes.c_str(), (folder_ + "/elsewhere").c_str()), 0);
    ASSERT_EQ(chmod((folder_ + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((folder_ + "/elsewhere").c_str(), pipes.c_str()), 0);
    EXPECT_EQ(NetPipeCreate("orvane-cmd", &pipe), ZTe_NET_CONNECTION_FAILED);
    EXPECT_EQ(pipe, nullptr);
}

TEST_F(Pipes, ConnectMessagesInPartsAndAVanishedClient)
{
    NetPipe* pipe = nullptr;
    ASSERT_EQ(NetPipeCreate("orvane-cmd", &pipe), ZTe_OK);
    int client = -1;
    std::thread connector([&] { client = Client("orvane-cmd"); });
    EXPECT_EQ(NetPipeConnect(pipe), ZTe_NET_ACCEPTED);
    connector.join();
    ASSERT_GE(client, 0);
    EXPECT_EQ(NetPipeConnect(pipe), ZTe_NET_CONNECTED);

    // One message read in two parts: nothing of it is lost.
    ASSERT_EQ(send(client, "hello world", 11, 0), 11);
    ASSERT_EQ(send(client, "!", 1, 0), 1);
    char in[16] = {};
    int32_t count = 0;
    EXPECT_EQ(NetPipeRead(pipe, in, 5, &count, 1), ZTe_OK);
    EXPECT_EQ(std::string(in, size_t(count)), "hello");
    EXPECT_EQ(NetPipeRead(pipe, in, 7, &count, 1), ZTe_OK);
    EXPECT_EQ(std::string(in, size_t(count)), " world!");

    // A write longer than the pipe's buffer arrives whole.
    std::vector<char> out(40000);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = char(i * 13);
    std::vector<char> got;
    std::thread reader([&] {
        char buffer[65536];
        while (got.size() < out.size()) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
    });
    EXPECT_EQ(NetPipeWrite(pipe, out.data(), int32_t(out.size()), &count, 1), ZTe_OK);
    reader.join();
    EXPECT_EQ(count, int32_t(out.size()));
    EXPECT_TRUE(got == out);

    // The client goes: reading and writing meet a broken pipe.
    close(client);
    nettest::LineCapture capture;
    EXPECT_EQ(NetPipeRead(pipe, in, 4, &count, 0), ZTe_NET_CLOSED_HARD);
    EXPECT_EQ(NetPipeWrite(pipe, "x", 1, &count, 0), ZTe_NET_CLOSED_HARD);
    EXPECT_EQ(capture.str(),
              "NetPipeRead() failed : ERROR_BROKEN_PIPE\nNetPipeWrite() failed : ERROR_BROKEN_PIPE\n");
    EXPECT_EQ(NetPipeDisconnect(pipe), ZTe_OK);
    EXPECT_EQ(NetPipeDisconnect(pipe), ZTe_NET_NOT_CONNECTED);
    EXPECT_EQ(NetPipeDestroy(pipe), ZTe_OK);
}

TEST_F(Pipes, AShutdownWakesABlockedConnectAndRead)
{
    NetPipe* pipe = nullptr;
    ASSERT_EQ(NetPipeCreate("wake", &pipe), ZTe_OK);
    // Blocked in connect: the shutdown makes it fail, and every later one.
    ZTresult connected = ZTe_OK;
    std::thread waiter([&] { connected = NetPipeConnect(pipe); });
    EXPECT_EQ(NetPipeShutdown(pipe), ZTe_OK);
    waiter.join();
    EXPECT_EQ(connected, ZTe_NET_NOT_CONNECTED);
    EXPECT_EQ(NetPipeDestroy(pipe), ZTe_OK);

    // Blocked in a read of a connected client.
    ASSERT_EQ(NetPipeCreate("wake", &pipe), ZTe_OK);
    const int client = Client("wake");
    ASSERT_GE(client, 0);
    ASSERT_EQ(NetPipeConnect(pipe), ZTe_NET_ACCEPTED);
    ZTresult read = ZTe_OK;
    std::thread reader([&] {
        char in[8];
        int32_t count = 0;
        read = NetPipeRead(pipe, in, 8, &count, 0);
    });
    EXPECT_EQ(NetPipeShutdown(pipe), ZTe_OK);
    reader.join();
    EXPECT_EQ(read, ZTe_NET_CLOSED_HARD);
    EXPECT_EQ(NetPipeDestroy(pipe), ZTe_OK);
    close(client);
}

} // namespace
