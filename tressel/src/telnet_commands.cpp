// telnet_commands.cpp -- the commands of the telnet port and the command
// pipe: "telnet.listen", "telnet.close", "telnet.quitOnDisconnect" and
// "cmdpipe.listen".
#include <stdio.h>
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include <vantor/awin.h>
#include <vantor/cmds2query.h>
#include <vantor/cmdsi.h>
#include <vantor/command.h>
#include <vantor/imsgobject.h>

#include "telnet_internal.h"

namespace {

constexpr uint32_t kOpt = ZTfCMDARG_OPTIONAL;
constexpr uint32_t kOptQuery = ZTfCMDARG_OPTIONAL | ZTfCMDARG_QUERY;
constexpr size_t kPipeNameMax = 251;
constexpr ZTresult kNotAnswered = ZT_RESULT(0x80000000);

const CmdArgDef kListenArgs[] = {
    {"port", "integer", kOpt, nullptr},      {"raw", "boolean", kOpt, nullptr},
    {"open", "boolean", kOptQuery, nullptr}, {"bind", "string", kOpt, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
const CmdArgDef kCloseArgs[] = {{"force", "boolean", kOpt, nullptr}, {nullptr, nullptr, 0, nullptr}};
const CmdArgDef kQuitArgs[] = {{"state", "boolean", kOpt, nullptr}, {nullptr, nullptr, 0, nullptr}};
const CmdArgDef kPipeArgs[] = {
    {"pipe", "string", kOpt, nullptr},
    {"open", "boolean", kOptQuery, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void Fail(void* command, ZTresult code)
{
    if (void* message = CommandMessage(command)) {
        MsgObjIDSetCode(message, code);
        XObjectRelease(message);
    }
}

bool IsSet(void* command, int32_t index)
{
    return (CommandArgFlags(command, index) & ZTfCMDARG_VALUESET) != 0;
}

bool PipesExist()
{
    return g_telnet.pipeIn.load() || g_telnet.pipeOut.load();
}

// A listen of either kind is refused in a headless program whose loop has
// started, and while the other transport is in use: both would feed one line.
bool ListenAvailable()
{
    return !(WManIsHeadless() && g_telnet.headlessLoopStarted);
}

// --- telnet.listen ---

ZTresult StartListening(void* command)
{
    TelnetSession& s = g_telnet;
    if (!ListenAvailable() || PipesExist())
        return ZTe_CMD_NOT_AVAILABLE;
    NetSocket* listening = nullptr;
    int32_t port = -1;
    {
        TelnetHold hold(s.socketLock);
        if (s.listen.load())
            return ZTe_ALREADYEXISTS;
        port = CommandArgGetInt(command, nullptr, 0, -1);
        if (port < 0 || port > 65535) {
            s.listeningPort.store(-1);
            return ZTe_NET_INVALID_PORT;
        }
        // Another address than the default (loopback) only when asked for.
        const uint32_t standard = NetListenAddress();
        uint32_t address = standard;
        char bind[64] = "";
        if (IsSet(command, 3)) {
            CommandArgGetString(command, nullptr, 3, bind, sizeof bind);
            if (ZT_FAILED(NetStringToIP4(bind, &address)))
                return ZTe_NET_INVALID_IP;
        }
        NetSetListenAddress(address);
        const ZTresult code = NetSocketListen(port, &listening);
        NetSetListenAddress(standard);
        if (ZT_FAILED(code)) {
            // Nothing listens: a loop asking where to wait reads its input.
            s.listeningPort.store(-1);
            return code;
        }
        if (address != standard) {
            fprintf(
                stderr,
                "Warning: the telnet port listens on %s: every host that reaches it can run any command.\n",
                bind);
            TelnetLog(TLOG_LISTEN_ADDRESS, ZTe_WARNING, bind);
        }
        // The secret of this listen's connections, read now (never logged).
        if (s.secret) {
            StringFree(s.secret);
            s.secret = nullptr;
        }
        const char* secret = ZEZE_EnvVar(TELNET_SECRET_VARIABLE);
        if (secret && *secret)
            s.secret = CkptGuard<char*>(nullptr, [&] { return StringCopy(secret); });
        s.listeningPort.store(port);
        s.listen.store(listening);
        // A connection left by an earlier listen keeps its mode.
        if (!s.connected.load())
            s.raw.store(CommandArgGetInt(command, nullptr, 1, 0) ? 1 : 0);
    }
    char text[16];
    snprintf(text, sizeof text, "%d", int(port));
    TelnetLog(TLOG_LISTEN_STARTED, 1, text);
    TelnetPost(TELNETEV_LISTENING, uintptr_t((uint32_t(s.raw.load()) << 16) | uint32_t(port)));
    MTThreadWait(s.acceptThread); // the thread of a listen that ended
    if (MTThreadRun(s.acceptThread) != 0) {
        TelnetHold hold(s.socketLock);
        s.listen.store(nullptr);
        NetSocketDestroy(listening);
        return ZTe_FAILED;
    }
    return ZTe_OK;
}

ZTresult StopListening()
{
    TelnetSession& s = g_telnet;
    {
        TelnetHold hold(s.socketLock);
        NetSocket* listening = s.listen.load();
        if (!listening)
            return ZTe_NOTFOUND;
        NetSocketClose(listening);
    }
    TelnetLog(TLOG_LISTEN_STOPPING, 1);
    TelnetPost(TELNETEV_STOPPED, 0);
    // The accept thread lets go of the socket as it ends (also when it was
    // waiting for a connection to end).
    MTSignalSignal(s.ended);
    MTThreadWait(s.acceptThread);
    return ZTe_OK;
}

void ListenExecute(void* command, int32_t)
{
    const ZTresult code =
        CommandArgGetInt(command, nullptr, 2, 1) ? StartListening(command) : StopListening();
    if (ZT_FAILED(code))
        Fail(command, code);
}

ZTresult ListenQuery(void*, int32_t index, void* values)
{
    if (index != 2)
        return kNotAnswered;
    return QueryValAddInt(values, g_telnet.listen.load() ? 1 : 0);
}

// --- telnet.close ---

void CloseExecute(void* command, int32_t)
{
    TelnetSession& s = g_telnet;
    NetSocket* c = s.connected.load();
    if (!c) {
        Fail(command, ZTe_NOTFOUND);
        return;
    }
    if (CommandArgGetInt(command, nullptr, 0, 0)) {
        TelnetLog(TLOG_FORCIBLY_CLOSED, ZT_RESULT(0x80000000));
        TelnetHold hold(s.socketLock);
        if (NetSocket* now = s.connected.load())
            NetSocketClose(now); // the reader's read fails and the connection ends
        return;
    }
    bool waiting = false;
    {
        TelnetHold input(s.inputLock);
        if (s.outputPending.load()) {
            // The writer sends what is queued, then shuts the sending side.
            while (ListNode* n = RemHead(&s.input))
                TelnetFreeLine(ListOwner<TelnetLine>(n));
            s.closing.store(1);
            waiting = true;
        }
    }
    if (waiting) {
        TelnetLog(TLOG_WAITING_FOR_SEND, 1);
        MTSignalSignal(s.wake);
        return;
    }
    const ZTresult code = TelnetShutSendingSide(TLOG_GRACEFULLY_DISCONNECTING, TLOG_DISCONNECTING);
    TelnetPost(TELNETEV_DISCONNECTED, ZT_FAILED(code) ? 0 : 1);
}

// --- telnet.quitOnDisconnect ---

void QuitExecute(void* command, int32_t)
{
    g_telnet.quitOnDisconnect.store(CommandArgGetInt(command, nullptr, 0, 0) ? 1 : 0);
}

// --- cmdpipe.listen ---

ZTresult OpenPipes(void* command)
{
    TelnetSession& s = g_telnet;
    if (!ListenAvailable() || s.listen.load() || s.connected.load())
        return ZTe_CMD_NOT_AVAILABLE;
    TelnetHold hold(s.socketLock);
    if (PipesExist())
        return ZTe_ALREADYEXISTS;
    char name[256] = "";
    if (IsSet(command, 0))
        CommandArgGetString(command, nullptr, 0, name, sizeof name);
    const size_t length = strlen(name);
    if (length == 0 || length > kPipeNameMax)
        return ZTe_NET_PIPE_NO_NAME;
    memcpy(s.pipeName, name, length + 1);
    const std::string base(name);
    NetPipe* in = nullptr;
    ZTresult code = NetPipeCreate((base + ".cmd").c_str(), &in);
    if (ZT_FAILED(code))
        return code;
    NetPipe* out = nullptr;
    code = NetPipeCreate((base + ".out").c_str(), &out);
    if (ZT_FAILED(code)) {
        NetPipeDestroy(in);
        return code;
    }
    s.pipeIn.store(in);
    s.pipeOut.store(out);
    s.raw.store(1);
    s.pipeHostGone.store(0);
    TelnetLog(TLOG_PIPE_STARTED, 1, s.pipeName);
    s.listeningPort.store(TELNET_PIPE_PORT);
    TelnetPost(TELNETEV_LISTENING, TELNET_PIPE_PORT);
    MTThreadRun(s.pipeReaderThread);
    MTThreadRun(s.pipeWriterThread);
    return ZTe_OK;
}

ZTresult ClosePipes()
{
    if (!PipesExist())
        return ZTe_NOTFOUND;
    TelnetPipeStop();
    TelnetLog(TLOG_PIPE_STOPPED, 1);
    TelnetPost(TELNETEV_STOPPED, 0);
    return ZTe_OK;
}

void PipeExecute(void* command, int32_t)
{
    const ZTresult code = CommandArgGetInt(command, nullptr, 1, 1) ? OpenPipes(command) : ClosePipes();
    if (ZT_FAILED(code))
        Fail(command, code);
}

ZTresult PipeQuery(void*, int32_t index, void* values)
{
    if (index != 1)
        return kNotAnswered;
    return QueryValAddInt(values, g_telnet.pipeIn.load() && g_telnet.pipeOut.load() ? 1 : 0);
}

} // namespace

void TelnetDefineCommands()
{
    // The definitions live as long as the command system; a restart of
    // this module alone finds them.
    if (HostTestServer("command", "telnet.listen"))
        return;
    CmdDefine("telnet.listen", ListenExecute);
    CmdDefineArgs(kListenArgs, 0, ListenQuery);
    CmdDefineFlags(0, nullptr);
    CmdDefine("telnet.close", CloseExecute);
    CmdDefineArgs(kCloseArgs, 0, nullptr);
    CmdDefineFlags(0, nullptr);
    CmdDefine("telnet.quitOnDisconnect", QuitExecute);
    CmdDefineArgs(kQuitArgs, 0, nullptr);
    CmdDefineFlags(0, nullptr);
    CmdDefine("cmdpipe.listen", PipeExecute);
    CmdDefineArgs(kPipeArgs, 0, PipeQuery);
    CmdDefineFlags(0, nullptr);
}
