// net_socket.cpp -- blocking TCP sockets over POSIX: connect, listen,
// accept, shutdown, close and destroy, reads and writes with their "all"
// loops, the list of open sockets, and the mapping of system errors to
// result codes.
//
// Sections: Errors, Records and the open list, Connect and listen,
// Reading and writing.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "net_internal.h"

// `closed` is set by whichever thread closes the socket while another may
// be blocked on it, so it is read and written atomically (Closed()).
struct NetSocket
{
    int32_t closed;
    int fd;
    int32_t listening;
    int32_t shutDown;
};

namespace {

std::atomic_ref<int32_t> Closed(NetSocket* s)
{
    return std::atomic_ref<int32_t>(s->closed);
}

} // namespace

// --- Errors ---

namespace {

struct ErrorRow
{
    int error;
    const char* name;
    ZTresult result;
};

// EWOULDBLOCK is EAGAIN and ENOTSUP is EOPNOTSUPP on Linux; EPIPE is a reset
// peer as far as the caller is concerned.
constexpr ErrorRow kErrors[] = {
    {EMFILE, "EMFILE", ZTe_NET_OUT_OF_SOCKETS},
    {ENFILE, "ENFILE", ZTe_NET_OUT_OF_SOCKETS},
    {ENETDOWN, "ENETDOWN", ZTe_NET_NETWORK_DOWN},
    {ENETUNREACH, "ENETUNREACH", ZTe_NET_HOST_UNREACHABLE},
    {EHOSTUNREACH, "EHOSTUNREACH", ZTe_NET_HOST_UNREACHABLE},
    {ECONNRESET, "ECONNRESET", ZTe_NET_CLOSED_HARD},
    {EPIPE, "EPIPE", ZTe_NET_CLOSED_HARD},
    {ETIMEDOUT, "ETIMEDOUT", ZTe_NET_TIMED_OUT},
    {ECONNREFUSED, "ECONNREFUSED", ZTe_NET_CONNECTION_REFUSED},
    {ENOBUFS, "ENOBUFS", ZTe_NET_TRY_AGAIN},
    {EINTR, "EINTR", ZTe_FAILED},
    {EACCES, "EACCES", ZTe_FAILED},
    {EFAULT, "EFAULT", ZTe_FAILED},
    {EINVAL, "EINVAL", ZTe_FAILED},
    {EAGAIN, "EWOULDBLOCK", ZTe_FAILED},
    {EINPROGRESS, "EINPROGRESS", ZTe_FAILED},
    {EALREADY, "EALREADY", ZTe_FAILED},
    {ENOTSOCK, "ENOTSOCK", ZTe_FAILED},
    {EAFNOSUPPORT, "EAFNOSUPPORT", ZTe_FAILED},
    {EADDRINUSE, "EADDRINUSE", ZTe_FAILED},
    {EADDRNOTAVAIL, "EADDRNOTAVAIL", ZTe_FAILED},
    {EISCONN, "EISCONN", ZTe_FAILED},
};

} // namespace

ZTresult NetSocketError(const char* label, int error, bool inCreate)
{
    for (const ErrorRow& row : kErrors) {
        if (row.error != error)
            continue;
        if (error == ENETDOWN)
            DBprintf("%s: ERROR:  ENETDOWN -- this should never happen\n", label);
        else
            DBprintf("%s: ERROR:  %s\n", label, row.name);
        // A creating step that ran out of buffer space has failed (its record
        // is gone): it is not a call to try again.
        if (error == ENOBUFS && inCreate)
            return ZTe_NET_OUT_OF_SOCKETS;
        return row.result;
    }
    DBprintf("%s: ERROR:  Unknown; errno reports %d\n", label, error);
    return ZTe_FAILED;
}

// --- Records and the open list ---

namespace {

std::mutex s_openLock;
std::vector<NetSocket*> s_open;
uint32_t s_listenAddress = htonl(INADDR_LOOPBACK);

NetSocket* NewRecord()
{
    NetSocket* s =
        CkptGuard<NetSocket*>(nullptr, [] { return static_cast<NetSocket*>(StdAlloc(sizeof(NetSocket))); });
    if (s)
        s->fd = -1;
    return s;
}

void FreeRecord(NetSocket* s)
{
    if (s->fd >= 0)
        close(s->fd);
    FreeHeap(s, sizeof(NetSocket));
}

// Puts a socket on the open list; answers 0 when the list cannot grow.
bool AddOpen(NetSocket* s)
{
    std::lock_guard<std::mutex> hold(s_openLock);
    try {
        s_open.push_back(s);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RemoveOpen(NetSocket* s)
{
    std::lock_guard<std::mutex> hold(s_openLock);
    for (size_t i = 0; i < s_open.size(); i++) {
        if (s_open[i] == s) {
            s_open.erase(s_open.begin() + long(i));
            return;
        }
    }
}

// A failed creating step: the record is freed and the out value cleared.
ZTresult Fail(NetSocket* s, NetSocket** out, const char* label, int error)
{
    const ZTresult code = NetSocketError(label, error, true);
    FreeRecord(s);
    *out = nullptr;
    return code;
}

int NewTcpSocket()
{
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

} // namespace

int32_t NetSocketCloseAll(void)
{
    std::vector<NetSocket*> open;
    {
        std::lock_guard<std::mutex> hold(s_openLock);
        open.swap(s_open);
    }
    if (!open.empty())
        DBprintf("ERROR:  %d sockets still open; sockets will be forcibly closed.\n", int(open.size()));
    for (NetSocket* s : open) {
        // A thread still blocked in accept or recv on it returns (a close
        // alone does not wake it on Linux).
        if (s->fd >= 0 && !Closed(s).load())
            shutdown(s->fd, SHUT_RDWR);
        FreeRecord(s);
    }
    return int32_t(open.size());
}

int32_t NetSocketOpenCount(void)
{
    std::lock_guard<std::mutex> hold(s_openLock);
    return int32_t(s_open.size());
}

void NetSetListenAddress(uint32_t address)
{
    s_listenAddress = address;
}

uint32_t NetListenAddress(void)
{
    return s_listenAddress;
}

// --- Connect and listen ---

ZTresult NetSocketConnect(uint32_t address, int32_t port, NetSocket** out)
{
    if (!out)
        return ZTe_INVALIDARG;
    *out = nullptr;
    if (address == 0)
        return ZTe_NET_INVALID_IP;
    if (port <= 0 || port > 65535)
        return ZTe_NET_INVALID_PORT;
    NetSocket* s = NewRecord();
    if (!s)
        return ZTe_OUTOFMEMORY;
    if (!NetSupportIsEnabled()) {
        FreeRecord(s);
        return ZTe_NET_NETWORKING_DISABLED;
    }
    s->fd = NewTcpSocket();
    if (s->fd < 0)
        return Fail(s, out, "NetSocketConnect():  socket() failed", errno);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = address;
    if (connect(s->fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        int error = errno;
        if (error == EINTR) {
            // The connection goes on in the background: wait for its end.
            pollfd p{s->fd, POLLOUT, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
            socklen_t length = sizeof error;
            getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
        if (error != 0)
            return Fail(s, out, "NetSocketConnect():  connect() failed", error);
    }
    if (!AddOpen(s)) {
        FreeRecord(s);
        return ZTe_OUTOFMEMORY;
    }
    *out = s;
    return ZTe_NET_CONNECTED;
}

ZTresult NetSocketListen(int32_t port, NetSocket** out)
{
    if (!out)
        return ZTe_INVALIDARG;
    *out = nullptr;
    if (port < 0 || port > 65535)
        return ZTe_NET_INVALID_PORT;
    if (!NetSupportIsEnabled())
        return ZTe_NET_NETWORKING_DISABLED;
    NetSocket* s = NewRecord();
    if (!s)
        return ZTe_OUTOFMEMORY;
    s->fd = NewTcpSocket();
    if (s->fd < 0)
        return Fail(s, out, "NetSocketListen():  socket() failed", errno);
    const int on = 1;
    setsockopt(s->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    at.sin_addr.s_addr = s_listenAddress;
    if (bind(s->fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return Fail(s, out, "NetSocketListen():  bind() failed", errno);
    if (listen(s->fd, SOMAXCONN) != 0)
        return Fail(s, out, "NetSocketListen():  listen() failed", errno);
    s->listening = 1;
    if (!AddOpen(s)) {
        FreeRecord(s);
        return ZTe_OUTOFMEMORY;
    }
    *out = s;
    return ZTe_OK;
}

ZTresult NetSocketAccept(NetSocket* listening, NetSocket** out, uint32_t* address)
{
    if (!out)
        return ZTe_INVALIDARG;
    *out = nullptr;
    if (!listening || listening->fd < 0 || Closed(listening).load())
        return ZTe_NET_NOT_CONNECTED;
    NetSocket* s = NewRecord();
    if (!s)
        return ZTe_OUTOFMEMORY;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    while ((s->fd = accept4(listening->fd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC)) < 0
           && errno == EINTR) {
        length = sizeof from;
    }
    if (s->fd < 0) {
        const ZTresult code = NetSocketError("NetSocketAccept():  accept() failed", errno, false);
        FreeRecord(s);
        return code;
    }
    if (!AddOpen(s)) {
        FreeRecord(s);
        return ZTe_OUTOFMEMORY;
    }
    if (address)
        *address = from.sin_addr.s_addr;
    *out = s;
    return ZTe_NET_ACCEPTED;
}

ZTresult NetSocketShutdown(NetSocket* socket)
{
    if (!socket)
        return ZTe_INVALIDARG;
    socket->shutDown = 1;
    if (socket->listening || Closed(socket).load())
        return ZTe_OK;
    if (shutdown(socket->fd, SHUT_WR) != 0)
        return NetSocketError("NetSocketShutdown():  shutdown() failed", errno, false);
    return ZTe_OK;
}

// A close alone does not wake a thread blocked in accept or recv on Linux,
// and a descriptor closed under such a thread could be reused by the next
// open: the socket is shut down both ways (the blocked call returns, later
// calls fail), and its descriptor is given back when it is destroyed.
ZTresult NetSocketClose(NetSocket* socket)
{
    if (!socket)
        return ZTe_INVALIDARG;
    if (Closed(socket).exchange(1) == 0 && socket->fd >= 0)
        shutdown(socket->fd, SHUT_RDWR);
    return ZTe_OK;
}

int32_t NetSocketIsClosed(NetSocket* socket)
{
    return socket ? Closed(socket).load() : 1;
}

ZTresult NetSocketDestroy(NetSocket* socket)
{
    if (!socket)
        return ZTe_INVALIDARG;
    RemoveOpen(socket);
    const ZTresult code = socket->shutDown ? ZTe_OK : ZTe_NET_CLOSED_HARD;
    // A socket destroyed without its close still gives its descriptor back.
    FreeRecord(socket);
    return code;
}

int NetSocketDescriptor(NetSocket* socket)
{
    return socket && !Closed(socket).load() ? socket->fd : -1;
}

// --- Reading and writing ---

namespace {

ZTresult ReadOnce(NetSocket* s, uint8_t* buffer, int32_t size, int32_t* count)
{
    *count = 0;
    ssize_t n;
    while ((n = recv(s->fd, buffer, size_t(size), 0)) < 0 && errno == EINTR) {}
    if (n > 0) {
        *count = int32_t(n);
        return ZTe_OK;
    }
    if (n == 0)
        return ZTe_NET_NOTHING_LEFT_TO_READ;
    if (errno == EAGAIN) {
        DBprintf("NetSocketRead():  recv() failed: ERROR:  WSAEWOULDBLOCK (no data to read)\n");
        return ZTe_NET_NOTHING_LEFT_TO_READ;
    }
    return NetSocketError("NetSocketRead():  recv() failed", errno, false);
}

ZTresult WriteOnce(NetSocket* s, const uint8_t* bytes, int32_t size, int32_t* count)
{
    *count = 0;
    ssize_t n;
    while ((n = send(s->fd, bytes, size_t(size), MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    if (n >= 0) {
        *count = int32_t(n);
        return n == size ? ZTe_OK : ZTe_NET_TRY_AGAIN;
    }
    if (errno == EAGAIN) {
        DBprintf("NetSocketWrite():  recv() failed: ERROR:  WSAEWOULDBLOCK (write buffer full)\n");
        return ZTe_NET_TRY_AGAIN;
    }
    return NetSocketError("NetSocketWrite():  send() failed", errno, false);
}

bool Usable(NetSocket* s, const void* buffer, int32_t size)
{
    return s && s->fd >= 0 && !Closed(s).load() && size >= 0 && (buffer || size == 0);
}

} // namespace

ZTresult NetSocketRead(NetSocket* socket, void* buffer, int32_t size, int32_t* count, int32_t all)
{
    int32_t ignored = 0;
    if (!count)
        count = &ignored;
    *count = 0;
    if (!Usable(socket, buffer, size))
        return socket && Closed(socket).load() ? ZTe_NET_NOT_CONNECTED : ZTe_INVALIDARG;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (!all)
        return ReadOnce(socket, bytes, size, count);
    return NetReadAll(
        [&](uint8_t* at, int32_t left, int32_t* got) { return ReadOnce(socket, at, left, got); }, bytes, size,
        count);
}

ZTresult NetSocketWrite(NetSocket* socket, const void* bytes, int32_t size, int32_t* count, int32_t all)
{
    int32_t ignored = 0;
    if (!count)
        count = &ignored;
    *count = 0;
    if (!Usable(socket, bytes, size))
        return socket && Closed(socket).load() ? ZTe_NET_NOT_CONNECTED : ZTe_INVALIDARG;
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (!all)
        return WriteOnce(socket, data, size, count);
    int32_t done = 0;
    ZTresult code = ZTe_OK;
    for (;;) {
        int32_t sent = 0;
        code = WriteOnce(socket, data + done, size - done, &sent);
        done += sent;
        if (code != ZTe_NET_TRY_AGAIN)
            break;
        if (sent == 0) {
            // A socket that would block: wait for room before the next try.
            pollfd p{socket->fd, POLLOUT, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
        }
    }
    *count = ZT_FAILED(code) ? done : size;
    return code;
}

ZTresult NetSocketCkptRead(NetSocket* socket, void* buffer, int32_t size, int32_t* count, int32_t all)
{
    return NetRaiseFailure(NetSocketRead(socket, buffer, size, count, all));
}

ZTresult NetSocketCkptWrite(NetSocket* socket, const void* bytes, int32_t size, int32_t* count, int32_t all)
{
    return NetRaiseFailure(NetSocketWrite(socket, bytes, size, count, all));
}

ZTresult NetRaiseFailure(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
    return code;
}
