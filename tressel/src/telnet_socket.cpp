// telnet_socket.cpp -- the TCP side of the telnet port: the accept thread,
// the reader and writer of a connection, the optional secret that must
// open each connection, and the end of a connection.
//
// Sections: Lines and the secret, Accepting, Reading, Writing, The end of
// a connection.
#include <stdio.h>
#include <string.h>

#include <sollum/debug.h>
#include <sollum/heap.h>

#include "telnet_internal.h"

namespace {

constexpr int32_t kChunk = 2048;
constexpr size_t kSentLogMax = 5119;

// --- Lines and the secret ---

// What the reader of one connection keeps.
struct ReaderState
{
    bool rejected; // the first line was not the secret: nothing more is read
};

// Compares without an early exit, so that the time taken tells nothing of
// how much of the secret a guess got right.
bool SecretMatches(const char* line, int32_t length)
{
    TelnetHold hold(g_telnet.socketLock);
    const char* secret = g_telnet.secret;
    if (!secret)
        return true;
    const size_t n = strlen(secret);
    uint8_t differ = size_t(length) == n ? 0 : 1;
    for (size_t i = 0; i < size_t(length); ++i)
        differ |= uint8_t(uint8_t(line[i]) ^ uint8_t(i < n ? secret[i] : 0));
    return differ == 0;
}

} // namespace

void TelnetLineDone(void* user, const char* line, int32_t length)
{
    auto* state = static_cast<ReaderState*>(user);
    if (state && state->rejected)
        return;
    if (state && !g_telnet.authenticated.load()) {
        // The first line of a connection: consumed, never queued or logged.
        if (SecretMatches(line, length))
            g_telnet.authenticated.store(1);
        else
            state->rejected = true;
        return;
    }
    TelnetQueueLine(line);
}

// --- Accepting ---

int32_t TelnetAcceptThread(MTThread*, void*)
{
    TelnetSession& s = g_telnet;
    NetSocket* listening = s.listen.load();
    for (;;) {
        NetSocket* client = nullptr;
        uint32_t address = 0;
        if (NetSocketAccept(listening, &client, &address) != ZTe_NET_ACCEPTED || MTThreadStopRequested()) {
            if (client)
                NetSocketDestroy(client);
            break;
        }
        // Tested and taken under the socket lock: the end of a connection
        // clears it there only after the connection's state is reset. The
        // command pipe excludes TCP clients (they would share its line). A
        // client that comes while the one before is ending (its reader has
        // ended) waits for that end, or for the listen to stop, instead of
        // being turned away.
        bool taken = false;
        for (;;) {
            bool ending = false;
            {
                TelnetHold hold(s.socketLock);
                if (!s.connected.load() && !s.pipeIn.load() && !s.pipeOut.load()) {
                    s.authenticated.store(s.secret ? 0 : 1);
                    s.connected.store(client);
                    taken = true;
                } else {
                    ending = s.connected.load() && s.readerEnded.load() && !NetSocketIsClosed(listening);
                }
            }
            if (!ending)
                break;
            MTSignalWait(s.ended);
        }
        if (!taken) {
            NetSocketDestroy(client);
            TelnetLog(TLOG_ONLY_ONE_CONNECTION, ZTe_ALREADYEXISTS);
            continue;
        }
        // The threads of the connection before may still be on their way out.
        MTThreadWait(s.readerThread);
        MTThreadWait(s.writerThread);
        char text[20];
        snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF,
                 (address >> 16) & 0xFF, (address >> 24) & 0xFF);
        TelnetLog(TLOG_HOST_CONNECTED, 1, text);
        TelnetPost(TELNETEV_CONNECTED, address);
        if (MTThreadRun(s.readerThread) != 0) {
            // Without a reader the writer ends the connection at once.
            s.readerEnded.store(1);
        }
        if (MTThreadRun(s.writerThread) != 0)
            DBLprintf(1, "telnet: the writer of a connection did not start\n");
    }
    {
        TelnetHold hold(s.socketLock);
        NetSocketDestroy(listening);
        s.listen.store(nullptr);
    }
    TelnetLog(TLOG_LISTEN_STOPPED, 0);
    return 0;
}

// --- Reading ---

int32_t TelnetReaderThread(MTThread*, void*)
{
    TelnetSession& s = g_telnet;
    NetSocket* c = s.connected.load();
    TelnetLog(TLOG_CONNECTION_ESTABLISHED, 1);
    ReaderState state{false};
    uint8_t buffer[kChunk];
    ZTresult code;
    for (;;) {
        int32_t count = 0;
        code = NetSocketRead(c, buffer, kChunk, &count, 0);
        if (code != ZTe_OK)
            break;
        s.assembler.Feed(buffer, size_t(count), s.raw.load() != 0, TelnetLineDone, &state);
        if (state.rejected)
            break;
    }
    if (!state.rejected && code != ZTe_NET_NOTHING_LEFT_TO_READ)
        TelnetLog(TLOG_ERROR_READING, code);
    s.readerEnded.store(1);
    MTSignalSignal(s.wake);
    return 0;
}

// --- Writing ---

namespace {

// Sends one queued reply: raw lines with their NUL; telnet lines with every
// byte 255 doubled, so that the client does not read it as a command.
ZTresult Send(NetSocket* c, const char* text)
{
    const size_t length = strlen(text);
    if (g_telnet.raw.load())
        return NetSocketWrite(c, text, int32_t(length + 1), nullptr, 1);
    static const char kDoubled[2] = {char(0xFF), char(0xFF)};
    size_t from = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && uint8_t(text[i]) != 0xFF)
            continue;
        if (i > from) {
            const ZTresult code = NetSocketWrite(c, text + from, int32_t(i - from), nullptr, 1);
            if (ZT_FAILED(code))
                return code;
        }
        if (i < length) {
            const ZTresult code = NetSocketWrite(c, kDoubled, 2, nullptr, 1);
            if (ZT_FAILED(code))
                return code;
        }
        from = i + 1;
    }
    return ZTe_OK;
}

void LogSent(const char* text)
{
    if (g_telnet.raw.load()) {
        TelnetLog(TLOG_SENT_LINE, 1, text);
        return;
    }
    // Without its CR LF, at most 5119 characters.
    char shown[kSentLogMax + 1];
    size_t n = strlen(text);
    if (n >= 2)
        n -= 2;
    if (n > kSentLogMax)
        n = kSentLogMax;
    memcpy(shown, text, n);
    shown[n] = '\0';
    TelnetLog(TLOG_SENT_LINE, 1, shown);
}

void EndConnection(NetSocket* c);

} // namespace

int32_t TelnetWriterThread(MTThread*, void*)
{
    TelnetSession& s = g_telnet;
    NetSocket* c = s.connected.load();
    for (;;) {
        if (!s.sendShutDown.load()) {
            if (s.outputPending.load()) {
                TelnetLine* line = TelnetTakeReply();
                if (!line)
                    continue;
                const ZTresult code = Send(c, line->text);
                if (ZT_FAILED(code))
                    TelnetLog(TLOG_ERROR_SENDING, code);
                else
                    LogSent(line->text);
                TelnetFreeLine(line);
                if (ZT_FAILED(code) && s.readerEnded.load())
                    break;
                continue;
            }
            if (s.readerEnded.load())
                break;
            if (s.closing.load()) {
                // The replies went out: the graceful close goes on.
                if (ZT_FAILED(
                        TelnetShutSendingSide(TLOG_CONNECTION_CLOSED, TLOG_CONNECTION_GRACEFULLY_CLOSED)))
                    break;
                TelnetPost(TELNETEV_DISCONNECTED, 1);
                continue;
            }
        } else if (s.readerEnded.load()) {
            break;
        }
        MTSignalWait(s.wake);
    }
    EndConnection(c);
    return 0;
}

// --- The end of a connection ---

ZTresult TelnetShutSendingSide(TelnetLogKey done, TelnetLogKey failed)
{
    ZTresult code = ZTe_OK;
    {
        TelnetHold hold(g_telnet.socketLock);
        NetSocket* c = g_telnet.connected.load();
        if (c && !g_telnet.sendShutDown.load()) {
            code = NetSocketShutdown(c);
            if (!ZT_FAILED(code))
                g_telnet.sendShutDown.store(1);
        }
    }
    if (ZT_FAILED(code))
        TelnetLog(failed, code);
    else
        TelnetLog(done, done == TLOG_CONNECTION_CLOSED ? code : 1);
    return code;
}

namespace {

void EndConnection(NetSocket* c)
{
    TelnetSession& s = g_telnet;
    bool clean = true;
    if (!s.sendShutDown.load())
        clean = !ZT_FAILED(TelnetShutSendingSide(TLOG_CONNECTION_CLOSED, TLOG_CONNECTION_GRACEFULLY_CLOSED));
    // The reader must be done with the socket and the line before either
    // goes: a reader still reading is woken.
    if (!s.readerEnded.load()) {
        TelnetHold hold(s.socketLock);
        NetSocketClose(c);
    }
    MTThreadWait(s.readerThread);
    {
        // The state is reset before the socket is let go, under all three
        // locks: a client accepted next, and a reply sent meanwhile, find
        // either this connection or none.
        TelnetHold socket(s.socketLock);
        TelnetHold input(s.inputLock);
        TelnetHold output(s.outputLock);
        s.readerEnded.store(0);
        s.closing.store(0);
        s.sendShutDown.store(0);
        s.assembler.Reset();
        TelnetFreeQueues();
        s.connected.store(nullptr);
    }
    NetSocketDestroy(c);
    TelnetPost(TELNETEV_DISCONNECTED, clean ? 1 : 0);
    MTSignalSignal(s.ended);
}

} // namespace
