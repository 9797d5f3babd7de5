// line_client.h -- one end of a test client of the telnet port or the
// command pipe: a loopback TCP connection or a Unix sequenced-packet socket
// (a pipe's socket file), read without blocking into `in`, or to its end
// with a bounded wait.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <string>

struct LineClient
{
    int fd = -1;
    std::string in;
    bool closed = false;

    LineClient() = default;
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;
    ~LineClient() { Close(); }

    bool ConnectTcp(int32_t port, const char* address = "127.0.0.1")
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        if (inet_pton(AF_INET, address, &to.sin_addr) != 1)
            return false;
        return connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    // path: the socket file of a pipe (NetPipePath).
    bool ConnectUnix(const char* path)
    {
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        if (!path || strlen(path) >= sizeof to.sun_path)
            return false;
        strcpy(to.sun_path, path);
        fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        return connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    void Send(const std::string& bytes) const
    {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Takes what has arrived; notes the peer's close.
    void Poll()
    {
        char buffer[8192];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                in.append(buffer, size_t(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                closed = true;
            return;
        }
    }
    // Takes everything until the peer closes or the time is up: `in`.
    const std::string& ReadToEnd(std::chrono::milliseconds patience)
    {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!closed && std::chrono::steady_clock::now() < until) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0)
                Poll();
        }
        return in;
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};
