// telnet_internal.h -- what the telnet sources share: the line assembler,
// the one session record with its locks, queues and threads, logging and
// the helpers the commands and threads use.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include <ztresult.h>

#include <sollum/list.h>
#include <sollum/log.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/port.h>

#include <vantor/net.h>

#include <tressel/export.h>
#include <tressel/telnet.h>

// --- Line assembly ---------------------------------------------------------------

#define TELNET_LINE_MAX 4095 // characters of a line; the rest is dropped

// Turns received bytes into command lines: raw (NUL-terminated lines, also
// the pipe's) or telnet (RFC 854: commands, options and subnegotiations are
// read and never answered). Not locked: one reader feeds it at a time.
struct TelnetAssembler
{
    char line[TELNET_LINE_MAX + 1];
    int32_t length;
    uint8_t pendingOption; // WILL, WONT, DO or DONT whose option byte comes next
    bool iacPending;
    bool inSubnegotiation;

    // Called with each complete line (terminated, never empty).
    using LineFn = void (*)(void* user, const char* line, int32_t length);

    TRESSEL_API void Reset();
    // Feeds bytes in order; Ctrl-C, Break and Interrupt Process set the
    // global abort flag.
    TRESSEL_API void Feed(const uint8_t* bytes, size_t count, bool raw, LineFn done, void* user);
};

// --- The session -----------------------------------------------------------------

// Keys of the log messages (table "network.telnet").
enum TelnetLogKey {
    TLOG_CONNECTION_CLOSED,
    TLOG_CONNECTION_GRACEFULLY_CLOSED,
    TLOG_READ_LINE,
    TLOG_CONNECTION_ESTABLISHED,
    TLOG_ERROR_READING,
    TLOG_ERROR_SENDING,
    TLOG_SENT_LINE,
    TLOG_LISTEN_STOPPED,
    TLOG_ONLY_ONE_CONNECTION,
    TLOG_HOST_CONNECTED,
    TLOG_LISTEN_STOPPING,
    TLOG_FORCIBLY_CLOSED,
    TLOG_DISCONNECTING,
    TLOG_GRACEFULLY_DISCONNECTING,
    TLOG_WAITING_FOR_SEND,
    TLOG_LISTEN_STARTED,
    TLOG_PIPE_STARTED,
    TLOG_PIPE_STOPPED,
    TLOG_PIPE_INCOMING,
    TLOG_PIPE_OUTGOING,
    TLOG_LISTEN_ADDRESS, // the listener binds an address other hosts reach
    TLOG_COUNT
};

// A queued line: an engine string.
struct TelnetLine
{
    ListNode link;
    char* text;
};

// The module's one record. Pointers and flags that threads read without a
// lock are atomic; `connected` changes under the socket lock (and, when it
// is cleared, under the input and output locks too), the pipe handles under
// the socket lock.
struct TelnetSession
{
    ZtModuleCount module;
    std::atomic<int32_t> listeningPort{-1};
    std::atomic<void*> messages[TLOG_COUNT];
    TelnetAssembler assembler;
    char pipeName[256];
    std::atomic<int32_t> quitOnDisconnect{0};
    std::atomic<NetSocket*> connected{nullptr};
    std::atomic<int32_t> raw{0};
    std::atomic<int32_t> closing{0};
    std::atomic<int32_t> readerEnded{0};
    std::atomic<int32_t> outputPending{0};
    std::atomic<int32_t> sendShutDown{0};
    std::atomic<int32_t> authenticated{1}; // the connection's first line was the secret
    std::atomic<int32_t> pipeHostGone{0};  // the pipe reader lost its client
    std::atomic<int32_t> pipeStopping{0};  // the pipes are being taken down
    void* inputLock;
    ListHeader input;
    Port* port;
    void* outputLock;
    ListHeader output;
    void* socketLock;
    void* wake;  // wakes the writers: output, closing, the reader's end
    void* ended; // wakes the accept thread: a connection ended, or the listen
    std::atomic<NetSocket*> listen{nullptr};
    MTThread* acceptThread;
    MTThread* readerThread;
    MTThread* writerThread;
    MTThread* pipeReaderThread;
    MTThread* pipeWriterThread;
    std::atomic<NetPipe*> pipeIn{nullptr};
    std::atomic<NetPipe*> pipeOut{nullptr};
    LogSubSystem* log;
    int32_t logOwned;
    int32_t headlessLoopStarted;
    char* secret; // read at listen time; never logged
};

extern TelnetSession g_telnet;

// A semaphore used as a mutex, held for a scope.
struct TelnetHold
{
    explicit TelnetHold(void* lock)
        : lock_(lock)
    {
        MTSemaphoreWait(lock_);
    }
    ~TelnetHold() { MTSemaphoreSignal(lock_); }
    TelnetHold(const TelnetHold&) = delete;
    TelnetHold& operator=(const TelnetHold&) = delete;

private:
    void* lock_;
};

// Logs a key with its code and, when given, its text argument (any thread).
void TelnetLog(TelnetLogKey key, ZTresult code, const char* text = nullptr);
// Posts an event on "telnet" (any thread).
void TelnetPost(uint32_t code, uintptr_t data);
// Queues a complete line from the reader, or drops it while closing or
// after the reader ended; announces it.
void TelnetQueueLine(const char* line);
// Takes the oldest reply under the output lock; null (and output pending
// cleared) when there is none.
TelnetLine* TelnetTakeReply();
// A line holding text followed by suffix; null when memory runs out.
TelnetLine* TelnetNewLine(const char* text, int32_t length, const char* suffix);
void TelnetFreeLine(TelnetLine* line);
// Frees every queued line (the caller holds both locks).
void TelnetFreeQueues();
// Shuts the connection's sending side down unless it already is (socket
// lock): the result, logged with `done` or with `failed` and its code.
ZTresult TelnetShutSendingSide(TelnetLogKey done, TelnetLogKey failed);
// The assembler's completion callback for the current transport.
void TelnetLineDone(void* user, const char* line, int32_t length);

// Threads (telnet_socket.cpp, telnet_pipe.cpp).
int32_t TelnetAcceptThread(MTThread* thread, void* argument);
int32_t TelnetReaderThread(MTThread* thread, void* argument);
int32_t TelnetWriterThread(MTThread* thread, void* argument);
int32_t CommandPipeReaderThread(MTThread* thread, void* argument);
int32_t CommandPipeWriterThread(MTThread* thread, void* argument);
// Stops the pipe threads and destroys both pipes (main thread).
void TelnetPipeStop();

// The four commands (telnet_commands.cpp).
void TelnetDefineCommands();
