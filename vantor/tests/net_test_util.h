// net_test_util.h -- networking tests: the window manager started headless
// (the layer's start makes the networking port), a fresh temporary folder,
// and a connected pair of loopback sockets.
#pragma once

#include "awin_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <thread>

#include <capture.h>

#include <vantor/net.h>

namespace nettest {

// Collects the debug output at the level that shows the networking's lines.
class LineCapture : public DebugCapture
{
public:
    LineCapture()
        : old_(DBlevel())
    {
        DBenable(2);
    }
    ~LineCapture() { DBenable(old_); }

private:
    int old_;
};

// A folder of its own under the test's temporary folder, removed at the end.
inline std::string FreshFolder(const char* stem)
{
    std::string templ = testing::TempDir() + stem + "-XXXXXX";
    return mkdtemp(templ.data()) ? templ : std::string();
}

inline void RemoveTree(const std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

// The port a listening socket was given.
inline int32_t PortOf(NetSocket* s)
{
    sockaddr_in at{};
    socklen_t length = sizeof at;
    getsockname(NetSocketDescriptor(s), reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

struct Pair
{
    NetSocket* listening = nullptr;
    NetSocket* client = nullptr; // connected
    NetSocket* server = nullptr; // accepted
    uint32_t peer = 0;
};

// Connects a client to a fresh listener on 127.0.0.1 and accepts it.
inline void Connect(Pair* p)
{
    ASSERT_EQ(NetSocketListen(0, &p->listening), ZTe_OK);
    ZTresult accepted = ZTe_FAILED;
    std::thread acceptor([&] { accepted = NetSocketAccept(p->listening, &p->server, &p->peer); });
    const ZTresult connected = NetSocketConnect(htonl(INADDR_LOOPBACK), PortOf(p->listening), &p->client);
    acceptor.join();
    ASSERT_EQ(connected, ZTe_NET_CONNECTED);
    ASSERT_EQ(accepted, ZTe_NET_ACCEPTED);
}

inline void Destroy(Pair* p)
{
    for (NetSocket* s : {p->client, p->server, p->listening})
        if (s)
            NetSocketDestroy(s);
    *p = Pair{};
}

} // namespace nettest
