// telnet_pipe.cpp -- the command pipe: a reader thread that takes command
// lines from the pipe NAME.cmd and a writer thread that sends the replies
// to NAME.out, one host at a time, and the stop that takes both down.
#include <string.h>

#include "telnet_internal.h"

namespace {

constexpr int32_t kChunk = 2048;

bool Stopping()
{
    return g_telnet.pipeStopping.load() || MTThreadStopRequested();
}

} // namespace

int32_t CommandPipeReaderThread(MTThread*, void*)
{
    TelnetSession& s = g_telnet;
    NetPipe* pipe = s.pipeIn.load();
    uint8_t buffer[kChunk];
    while (!Stopping()) {
        ZTresult code = NetPipeConnect(pipe);
        if (ZT_FAILED(code))
            break; // shut down
        if (code == ZTe_NET_ACCEPTED) {
            TelnetPost(TELNETEV_CONNECTED, 0);
            TelnetLog(TLOG_PIPE_INCOMING, 1, s.pipeName);
        }
        TelnetLog(TLOG_CONNECTION_ESTABLISHED, 1);
        for (;;) {
            int32_t count = 0;
            code = NetPipeRead(pipe, buffer, kChunk, &count, 0);
            if (code != ZTe_OK)
                break;
            s.assembler.Feed(buffer, size_t(count), true, TelnetLineDone, nullptr);
        }
        // A line the host left unfinished is not spliced onto the next one's.
        s.assembler.Reset();
        if (Stopping())
            break;
        if (code != ZTe_NET_NOTHING_LEFT_TO_READ)
            TelnetLog(TLOG_ERROR_READING, code);
        s.pipeHostGone.store(1);
        MTSignalSignal(s.wake);
        TelnetPost(TELNETEV_DISCONNECTED, 0);
        NetPipeDisconnect(pipe);
    }
    return 0;
}

int32_t CommandPipeWriterThread(MTThread*, void*)
{
    TelnetSession& s = g_telnet;
    NetPipe* pipe = s.pipeOut.load();
    while (!Stopping()) {
        const ZTresult connected = NetPipeConnect(pipe);
        if (ZT_FAILED(connected))
            break; // shut down
        if (connected == ZTe_NET_ACCEPTED) {
            // A host that went before this one connected is no news to it.
            s.pipeHostGone.store(0);
            TelnetLog(TLOG_PIPE_OUTGOING, 1, s.pipeName);
        }
        while (!Stopping()) {
            // The host left (its command pipe ended): its reply pipe goes too,
            // so that the next host's replies reach the next host.
            if (s.pipeHostGone.exchange(0)) {
                NetPipeDisconnect(pipe);
                break;
            }
            if (!s.outputPending.load()) {
                MTSignalWait(s.wake);
                continue;
            }
            TelnetLine* line = TelnetTakeReply();
            if (!line)
                continue;
            const ZTresult code = NetPipeWrite(pipe, line->text, int32_t(strlen(line->text) + 1), nullptr, 1);
            if (ZT_FAILED(code)) {
                TelnetLog(TLOG_ERROR_SENDING, code);
                TelnetFreeLine(line);
                NetPipeDisconnect(pipe);
                break;
            }
            TelnetLog(TLOG_SENT_LINE, 1, line->text);
            TelnetFreeLine(line);
        }
    }
    return 0;
}

void TelnetPipeStop()
{
    TelnetSession& s = g_telnet;
    NetPipe* in = s.pipeIn.load();
    NetPipe* out = s.pipeOut.load();
    if (!in && !out)
        return;
    // The threads return from a blocked connect, read or write; only then
    // do the pipes go.
    s.pipeStopping.store(1);
    if (in)
        NetPipeShutdown(in);
    if (out)
        NetPipeShutdown(out);
    MTSignalSignal(s.wake);
    MTThreadStop(s.pipeReaderThread);
    MTThreadStop(s.pipeWriterThread);
    {
        TelnetHold hold(s.socketLock);
        s.pipeIn.store(nullptr);
        s.pipeOut.store(nullptr);
    }
    if (in)
        NetPipeDestroy(in);
    if (out)
        NetPipeDestroy(out);
    {
        // Lines of the host that is gone reach no later client.
        TelnetHold input(s.inputLock);
        TelnetHold output(s.outputLock);
        TelnetFreeQueues();
    }
    s.assembler.Reset();
    s.pipeHostGone.store(0);
    s.pipeStopping.store(0);
}
