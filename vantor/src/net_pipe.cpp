// net_pipe.cpp -- named pipes: Unix sequenced-packet sockets in a per-user
// folder (mode 0700) under XDG_RUNTIME_DIR, else under the temporary folder.
// A pipe's name becomes a short file name (a hash of the name), the same for
// the server and its client; a lock file beside it, held while the pipe
// lives, makes the pipe the one instance of its name and lets a later
// server replace the socket file of one that ended without removing it.
//
// Messages carry the bytes of one write; a read takes from the next message
// and keeps what did not fit for the next read, so no byte is lost.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

#include "net_internal.h"

// A pipe is used by one thread (its client's); only NetPipeShutdown comes
// from another, so the client descriptor changes, and is read there, under
// `lock`.
struct NetPipe
{
    int32_t connected;
    int listenFd;
    int clientFd;
    int lockFd;
    std::string path;
    std::vector<uint8_t> rest; // bytes of a message a read did not take
    size_t restAt;
    std::mutex lock;
    bool shut; // NetPipeShutdown ran: no client is taken any more
};

namespace {

constexpr int kBufferSize = 32768;

// The per-user folder: made with mode 0700 when missing; one that is a link,
// belongs to another user or is open to others is refused.
bool PipeFolder(std::string* folder)
{
    const char* runtime = ZEZE_EnvVar("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && FileTestType(runtime) == 2) {
        *folder = std::string(runtime) + "/orvane-pipes";
    } else {
        const char* temp = ZEZE_FileSysPath(ZEZE_SYSPATH_TEMP);
        *folder = std::string(temp && *temp ? temp : "/tmp") + "/orvane-pipes-" + std::to_string(getuid());
    }
    if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {};
    if (lstat(folder->c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

// FNV-1a, 64 bits: the file name of a pipe name.
std::string FileName(const char* name)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (const char* p = name; *p; p++) {
        h ^= uint8_t(*p);
        h *= 0x100000001B3ull;
    }
    char text[24];
    snprintf(text, sizeof text, "p%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool SocketPath(const char* name, std::string* path)
{
    std::string folder;
    if (!PipeFolder(&folder))
        return false;
    *path = folder + "/" + FileName(name) + ".sock";
    if (path->size() >= sizeof(sockaddr_un::sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

ZTresult CreateFailed(int error)
{
    DBprintf("NetPipeCreate() failed (%d) : %s\n", error, strerror(error));
    return ZTe_NET_CONNECTION_FAILED;
}

void CloseFd(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

// A failed single read or write: a vanished client is a broken pipe.
ZTresult PipeFailed(const char* what, int error)
{
    if (error == EPIPE || error == ECONNRESET || error == 0) {
        DBprintf("%s failed : ERROR_BROKEN_PIPE\n", what);
        return ZTe_NET_CLOSED_HARD;
    }
    DBprintf("%s failed (%d) : %s\n", what, error, strerror(error));
    return ZTe_FAILED;
}

ZTresult ReadOnce(NetPipe* p, uint8_t* buffer, int32_t size, int32_t* count)
{
    *count = 0;
    if (size == 0)
        return ZTe_OK;
    if (p->restAt < p->rest.size()) {
        const size_t n = std::min(size_t(size), p->rest.size() - p->restAt);
        memcpy(buffer, p->rest.data() + p->restAt, n);
        p->restAt += n;
        *count = int32_t(n);
        return ZTe_OK;
    }
    if (p->clientFd < 0)
        return PipeFailed("NetPipeRead()", ENOTCONN);
    // The next message's length, without taking it.
    ssize_t length;
    while ((length = recv(p->clientFd, nullptr, 0, MSG_PEEK | MSG_TRUNC)) < 0 && errno == EINTR) {}
    if (length <= 0)
        return PipeFailed("NetPipeRead()", length < 0 ? errno : 0);
    uint8_t* into = buffer;
    if (length > size) {
        try {
            p->rest.resize(size_t(length));
        } catch (const std::bad_alloc&) {
            return PipeFailed("NetPipeRead()", ENOMEM);
        }
        into = p->rest.data();
    }
    ssize_t n;
    while ((n = recv(p->clientFd, into, size_t(length), 0)) < 0 && errno == EINTR) {}
    if (n <= 0)
        return PipeFailed("NetPipeRead()", n < 0 ? errno : 0);
    if (into != buffer) {
        p->rest.resize(size_t(n));
        const size_t taken = std::min(size_t(size), size_t(n));
        memcpy(buffer, p->rest.data(), taken);
        p->restAt = taken;
        n = ssize_t(taken);
    }
    *count = int32_t(n);
    return ZTe_OK;
}

} // namespace

int NetPipePath(const char* name, char* buffer, size_t size)
{
    std::string path;
    if (!name || !*name || !buffer || !SocketPath(name, &path) || path.size() >= size)
        return 0;
    memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

ZTresult NetPipeCreate(const char* name, NetPipe** out)
{
    if (!out)
        return ZTe_INVALIDARG;
    *out = nullptr;
    if (!name || !*name)
        return ZTe_NET_PIPE_NO_NAME;
    NetPipe* p = new (std::nothrow) NetPipe{0, -1, -1, -1, {}, {}, 0, {}, false};
    if (!p)
        return ZTe_OUTOFMEMORY;
    int error = 0;
    try {
        if (!SocketPath(name, &p->path))
            error = errno;
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (!error) {
        const std::string lockPath = p->path.substr(0, p->path.size() - 5) + ".lock";
        p->lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (p->lockFd < 0)
            error = errno;
        else if (flock(p->lockFd, LOCK_EX | LOCK_NB) != 0)
            error = errno == EWOULDBLOCK ? EADDRINUSE : errno; // another instance lives
    }
    if (!error) {
        // The lock is ours: a socket file left by an ended server goes.
        unlink(p->path.c_str());
        p->listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        memcpy(at.sun_path, p->path.c_str(), p->path.size() + 1);
        if (p->listenFd < 0 || bind(p->listenFd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0
            || listen(p->listenFd, 1) != 0)
            error = errno;
    }
    if (error) {
        const bool bound = p->listenFd >= 0 && error != EADDRINUSE;
        CloseFd(&p->listenFd);
        if (bound && p->lockFd >= 0)
            unlink(p->path.c_str());
        CloseFd(&p->lockFd);
        delete p;
        return CreateFailed(error);
    }
    *out = p;
    return ZTe_OK;
}

ZTresult NetPipeConnect(NetPipe* pipe)
{
    if (!pipe)
        return ZTe_INVALIDARG;
    if (pipe->connected)
        return ZTe_NET_CONNECTED;
    int fd;
    while ((fd = accept4(pipe->listenFd, nullptr, nullptr, SOCK_CLOEXEC)) < 0 && errno == EINTR) {}
    if (fd < 0)
        return ZTe_NET_NOT_CONNECTED;
    const int size = kBufferSize;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    std::lock_guard<std::mutex> hold(pipe->lock);
    if (pipe->shut) {
        close(fd);
        return ZTe_NET_NOT_CONNECTED;
    }
    pipe->clientFd = fd;
    pipe->rest.clear();
    pipe->restAt = 0;
    pipe->connected = 1;
    return ZTe_NET_ACCEPTED;
}

ZTresult NetPipeDisconnect(NetPipe* pipe)
{
    if (!pipe || !pipe->connected)
        return ZTe_NET_NOT_CONNECTED;
    int fd;
    {
        std::lock_guard<std::mutex> hold(pipe->lock);
        fd = pipe->clientFd;
        pipe->clientFd = -1;
    }
    pipe->connected = 0;
    pipe->rest.clear();
    pipe->restAt = 0;
    return close(fd) == 0 ? ZTe_OK : ZTe_FAILED;
}

ZTresult NetPipeShutdown(NetPipe* pipe)
{
    if (!pipe)
        return ZTe_INVALIDARG;
    std::lock_guard<std::mutex> hold(pipe->lock);
    pipe->shut = true;
    // A listening Unix socket shut down wakes its accept (EINVAL); the
    // client's wakes a blocked read or write.
    if (pipe->listenFd >= 0)
        shutdown(pipe->listenFd, SHUT_RDWR);
    if (pipe->clientFd >= 0)
        shutdown(pipe->clientFd, SHUT_RDWR);
    return ZTe_OK;
}

ZTresult NetPipeDestroy(NetPipe* pipe)
{
    if (!pipe)
        return ZTe_INVALIDARG;
    if (pipe->connected)
        NetPipeDisconnect(pipe);
    CloseFd(&pipe->listenFd);
    unlink(pipe->path.c_str()); // ours while the lock is held
    CloseFd(&pipe->lockFd);
    delete pipe;
    return ZTe_OK;
}

ZTresult NetPipeRead(NetPipe* pipe, void* buffer, int32_t size, int32_t* count, int32_t all)
{
    int32_t ignored = 0;
    if (!count)
        count = &ignored;
    *count = 0;
    if (!pipe || size < 0 || (!buffer && size > 0))
        return ZTe_INVALIDARG;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (!all)
        return ReadOnce(pipe, bytes, size, count);
    return NetReadAll([&](uint8_t* at, int32_t left, int32_t* got) { return ReadOnce(pipe, at, left, got); },
                      bytes, size, count);
}

ZTresult NetPipeWrite(NetPipe* pipe, const void* bytes, int32_t size, int32_t* count, int32_t)
{
    int32_t ignored = 0;
    if (!count)
        count = &ignored;
    *count = 0;
    if (!pipe || size < 0 || (!bytes && size > 0))
        return ZTe_INVALIDARG;
    if (pipe->clientFd < 0)
        return PipeFailed("NetPipeWrite()", ENOTCONN);
    if (size == 0)
        return ZTe_OK;
    // A write is one message, or several of the buffer's size when longer;
    // it is done whole or it fails.
    const auto* data = static_cast<const uint8_t*>(bytes);
    int32_t done = 0;
    do {
        const int32_t part = std::min(size - done, kBufferSize);
        ssize_t n;
        while ((n = send(pipe->clientFd, data + done, size_t(part), MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
        if (n != part) {
            *count = done;
            return PipeFailed("NetPipeWrite()", n < 0 ? errno : EIO);
        }
        done += part;
    } while (done < size);
    *count = size;
    return ZTe_OK;
}

ZTresult NetPipeCkptRead(NetPipe* pipe, void* buffer, int32_t size, int32_t* count, int32_t all)
{
    return NetRaiseFailure(NetPipeRead(pipe, buffer, size, count, all));
}

ZTresult NetPipeCkptWrite(NetPipe* pipe, const void* bytes, int32_t size, int32_t* count, int32_t all)
{
    return NetRaiseFailure(NetPipeWrite(pipe, bytes, size, count, all));
}
