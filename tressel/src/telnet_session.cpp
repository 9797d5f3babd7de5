// telnet_session.cpp -- the telnet module's one session: its start and stop,
// the input and output queues, logging to the "telnet" log, the events of
// the port "telnet" with the quit-on-disconnect listener, and the exported
// functions the headless loop calls.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2start.h>
#include <vantor/imsgobject.h>

#include "telnet_internal.h"

TelnetSession g_telnet;

namespace {

const char* const kLogKeys[TLOG_COUNT] = {
    "ConnectionClosed",
    "ConnectionGracefullyClosed",
    "ReadLine",
    "ConnectionEstablished",
    "ErrorReading",
    "ErrorSending",
    "SentLine",
    "TelnetListenStopped",
    "OnlyOneConnectionAllowed",
    "HostConnectedAtIP",
    "TelnetListenStopping",
    "TelnetConnectionForciblyClosed",
    "TelnetDisconnecting",
    "TelnetGracefullyDisconnecting",
    "TelnetWaitingForSendBeforeDisconnect",
    "TelnetListenStartedOnPort",
    "PipeListenStartedOnPipe",
    "PipeListenStopped",
    "PipeIncomingConnected",
    "PipeOutgoingConnected",
    "TelnetListenOnAddress",
};

// Event data are plain numbers.
void ReleaseNothing(void*, uint32_t) {}

// Once the configuration is enabled: one message object per log key.
void MakeMessages(void*)
{
    for (int i = 0; i < TLOG_COUNT; ++i) {
        if (g_telnet.messages[i].load())
            continue;
        void* m = MsgObjectAllocate();
        if (!m)
            continue;
        MsgObjSetMessage(m, "network.telnet", kLogKeys[i], 0);
        g_telnet.messages[i].store(m);
    }
}

void ReleaseMessages()
{
    for (auto& slot : g_telnet.messages)
        if (void* m = slot.exchange(nullptr))
            XObjectRelease(m);
}

// While "telnet.quitOnDisconnect" is on, every end of a connection quits.
void QuitListener(void*, void*, uint32_t code, void*)
{
    if (code == TELNETEV_DISCONNECTED && g_telnet.quitOnDisconnect.load())
        CmdSysExecuteNamedArgList(0, "app.quit", CMDEXEC_DEFAULT, nullptr);
}

void FreeThreadArm(void* thread)
{
    MTThreadDestroy(static_cast<MTThread*>(thread));
}

MTThread* NewThread(MTThreadFn fn)
{
    MTThread* t = MTThreadCreate(fn, nullptr, MT_PRIORITY_NORMAL);
    if (!t)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(0, FreeThreadArm, t);
    return t;
}

void* NewLock()
{
    void* lock = MTCreateSemaphore(1, 1);
    if (!lock)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(0, MTDestroySemaphore, lock);
    return lock;
}

void DestroyPortArm(void* port)
{
    GlobalPortDetach("telnet", &g_telnet);
    PortDestroy(static_cast<Port*>(port));
}

void StartWork()
{
    TelnetSession& s = g_telnet;
    ZtModuleRequire(LogStartup, LogShutdown);
    ZtModuleRequire(CmdSysStartup, CmdSysShutdown);
    s.listeningPort.store(-1);
    s.headlessLoopStarted = 0;
    s.quitOnDisconnect.store(0);
    s.pipeName[0] = '\0';
    s.assembler.Reset();
    NewList(&s.input);
    NewList(&s.output);
    s.inputLock = NewLock();
    s.outputLock = NewLock();
    s.socketLock = NewLock();
    s.wake = MTCreateSignal();
    if (!s.wake)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(0, MTDestroySignal, s.wake);
    s.ended = MTCreateSignal();
    if (!s.ended)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(0, MTDestroySignal, s.ended);
    s.acceptThread = NewThread(TelnetAcceptThread);
    s.readerThread = NewThread(TelnetReaderThread);
    s.writerThread = NewThread(TelnetWriterThread);
    s.pipeReaderThread = NewThread(CommandPipeReaderThread);
    s.pipeWriterThread = NewThread(CommandPipeWriterThread);
    s.port = GlobalPortAcquire("telnet", nullptr, &g_telnet, nullptr);
    if (!s.port)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(0, DestroyPortArm, s.port);
    PortSetAsync(s.port, ReleaseNothing);
    if (!GlobalPortAttach("telnet", &g_telnet, QuitListener))
        CkptRecover(ZTe_OUTOFMEMORY);
    // A restart while the log lives finds its subsystem registered.
    s.log = LogRegisterSubSystem("telnet");
    s.logOwned = 0;
    if (!s.log) {
        s.log = LogSubSystemLookup("telnet");
        s.logOwned = s.log != nullptr;
    }
    if (!DBtest("enableTelnetLogging"))
        LogSysEnableLogging("telnet", 0);
    TelnetDefineCommands();
    ConfigWaitForEnable(MakeMessages, nullptr);
}

} // namespace

// --- Logging and events ------------------------------------------------------------

void TelnetLog(TelnetLogKey key, ZTresult code, const char* text)
{
    TelnetSession& s = g_telnet;
    void* master = s.messages[key].load();
    if (!master || !s.log || !LogSysIsLoggingEnabled("telnet"))
        return;
    void* m = MsgObjDuplicate(master);
    if (!m)
        return;
    MsgObjSetCode(m, code);
    if (text)
        MsgObjSetArgumentString(m, 1, text);
    LogMessageFromMsgObj(s.log, m, nullptr);
    XObjectRelease(m);
}

void TelnetPost(uint32_t code, uintptr_t data)
{
    PortNotify(g_telnet.port, &g_telnet, code, reinterpret_cast<void*>(data));
}

// --- Queues --------------------------------------------------------------------------

namespace {

void FreeList(ListHeader* list)
{
    while (ListNode* n = RemHead(list))
        TelnetFreeLine(ListOwner<TelnetLine>(n));
}

} // namespace

TelnetLine* TelnetNewLine(const char* text, int32_t length, const char* suffix)
{
    const size_t extra = strlen(suffix);
    return CkptGuard<TelnetLine*>(nullptr, [&] {
        auto* l = static_cast<TelnetLine*>(StdAlloc(sizeof(TelnetLine)));
        CkptArm2PS(0, StdFreeArm, l, sizeof(TelnetLine));
        l->text = static_cast<char*>(StdAlloc(size_t(length) + extra + 1)); // zero-filled: terminated
        memcpy(l->text, text, size_t(length));
        memcpy(l->text + length, suffix, extra);
        return l;
    });
}

void TelnetFreeLine(TelnetLine* line)
{
    if (!line)
        return;
    FreeHeap(line->text, strlen(line->text) + 1);
    FreeHeap(line, sizeof(TelnetLine));
}

void TelnetFreeQueues()
{
    FreeList(&g_telnet.input);
    FreeList(&g_telnet.output);
    g_telnet.outputPending.store(0);
}

void TelnetQueueLine(const char* line)
{
    TelnetSession& s = g_telnet;
    bool queued = false;
    {
        TelnetHold hold(s.inputLock);
        if (!s.closing.load() && !s.readerEnded.load()) {
            if (TelnetLine* l = TelnetNewLine(line, int32_t(strlen(line)), "")) {
                AddTail(&s.input, &l->link);
                queued = true;
            }
        }
    }
    if (!queued)
        return;
    TelnetLog(TLOG_READ_LINE, 1, line);
    TelnetPost(TELNETEV_COMMAND, 0);
}

TelnetLine* TelnetTakeReply()
{
    TelnetSession& s = g_telnet;
    TelnetHold hold(s.outputLock);
    ListNode* n = RemHead(&s.output);
    if (!n) {
        s.outputPending.store(0);
        return nullptr;
    }
    return ListOwner<TelnetLine>(n);
}

// --- Start and stop ----------------------------------------------------------------

int TelnetStartup(void)
{
    return ZtModuleStart(g_telnet.module, StartWork);
}

void TelnetShutdown(void)
{
    ZtModuleStop(g_telnet.module, [] {
        TelnetSession& s = g_telnet;
        {
            TelnetHold input(s.inputLock);
            TelnetHold output(s.outputLock);
            TelnetFreeQueues();
        }
        // The reader and the accept thread return from their blocked calls;
        // the writer ends the connection when the reader has ended.
        {
            TelnetHold hold(s.socketLock);
            if (NetSocket* c = s.connected.load())
                NetSocketClose(c);
            if (NetSocket* l = s.listen.load())
                NetSocketClose(l);
        }
        MTSignalSignal(s.wake);
        MTSignalSignal(s.ended);
        MTThreadWait(s.acceptThread);
        MTThreadWait(s.writerThread);
        MTThreadWait(s.readerThread);
        TelnetPipeStop();
        for (MTThread* t :
             {s.acceptThread, s.readerThread, s.writerThread, s.pipeReaderThread, s.pipeWriterThread})
            MTThreadDestroy(t);
        s.acceptThread = s.readerThread = s.writerThread = s.pipeReaderThread = s.pipeWriterThread = nullptr;
        // A connection left behind by a thread that did not end is closed.
        if (NetSocket* c = s.connected.exchange(nullptr))
            NetSocketDestroy(c);
        {
            TelnetHold input(s.inputLock);
            TelnetHold output(s.outputLock);
            TelnetFreeQueues();
        }
        MTDestroySemaphore(s.inputLock);
        MTDestroySemaphore(s.outputLock);
        MTDestroySemaphore(s.socketLock);
        MTDestroySignal(s.wake);
        MTDestroySignal(s.ended);
        s.inputLock = s.outputLock = s.socketLock = s.wake = s.ended = nullptr;
        GlobalPortDetach("telnet", &g_telnet);
        PortDestroy(s.port); // discards the events still queued
        s.port = nullptr;
        ReleaseMessages();
        if (s.logOwned)
            XObjectRelease(s.log);
        s.log = nullptr;
        s.logOwned = 0;
        if (s.secret) {
            StringFree(s.secret);
            s.secret = nullptr;
        }
        s.closing.store(0);
        s.readerEnded.store(0);
        s.sendShutDown.store(0);
        s.raw.store(0);
        s.authenticated.store(1);
        CmdSysShutdown();
        LogShutdown();
    });
}

// --- Exported functions ----------------------------------------------------------------

char* TelnetGetCommand(void)
{
    TelnetSession& s = g_telnet;
    if (!s.inputLock)
        return nullptr;
    TelnetLine* l = nullptr;
    {
        TelnetHold hold(s.inputLock);
        if (ListNode* n = RemHead(&s.input))
            l = ListOwner<TelnetLine>(n);
    }
    if (!l)
        return nullptr;
    char* text = CkptGuard<char*>(nullptr, [&] { return StringCopy(l->text); });
    TelnetFreeLine(l);
    return text;
}

int32_t TelnetIsConnected(void)
{
    TelnetSession& s = g_telnet;
    if (s.closing.load() || s.readerEnded.load())
        return 0;
    if (s.connected.load())
        return s.authenticated.load() ? 1 : 0;
    return s.pipeIn.load() ? 1 : 0;
}

ZTresult TelnetSendLine(const char* text)
{
    TelnetSession& s = g_telnet;
    if (!text || !*text)
        return ZTe_OK;
    if (!s.outputLock)
        return ZTe_NET_NOT_CONNECTED;
    const int32_t length = int32_t(strlen(text));
    {
        // Under the output lock, which the end of a connection holds while
        // it resets the state and lets go of the socket.
        TelnetHold hold(s.outputLock);
        if (!TelnetIsConnected())
            return ZTe_NET_NOT_CONNECTED;
        TelnetLine* l = TelnetNewLine(text, length, s.raw.load() ? "" : "\r\n");
        if (!l)
            return ZTe_OUTOFMEMORY;
        AddTail(&s.output, &l->link);
        s.outputPending.store(1);
    }
    MTSignalSignal(s.wake);
    return ZTe_OK;
}

int32_t TelnetRepliesPending(void)
{
    return g_telnet.outputPending.load() ? 1 : 0;
}

int32_t TelnetListeningOnPort(void)
{
    return g_telnet.listeningPort.load();
}

void TelnetHeadlessMainLoopHasStarted(void)
{
    g_telnet.headlessLoopStarted = 1;
}
