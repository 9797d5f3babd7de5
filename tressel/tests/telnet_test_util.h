// telnet_test_util.h -- the telnet tests' fixture: the command system over a
// configuration that holds the "network.telnet" messages (with the
// "telnet" log on), the module started, a fixture "app.quit" that counts,
// "t.say text:T" that sends T as a reply, and a small headless loop that
// drains the port "telnet" like the shell's: it takes each line with
// TelnetGetCommand, executes it and answers "+ ok" or "- error XXXXXXXX".
// Clients are plain loopback sockets and pipe clients, read without
// blocking while the loop runs.
#pragma once

#include <gtest/gtest.h>

#include "system_folders.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <eventually.h>
#include <line_client.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/log.h>
#include <sollum/path.h>
#include <sollum/port.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include <vantor/awin.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2start.h>
#include <vantor/cmdsi.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/net.h>
#include <vantor/opalnt.h>

#include <tressel/telnet.h>

namespace telnettest {

inline int g_quits = 0;

inline void QuitExecute(void*, int32_t)
{
    ++g_quits;
}

inline const CmdArgDef kSayArgs[] = {{"text", "string", 0, nullptr}, {nullptr, nullptr, 0, nullptr}};

inline void SayExecute(void* command, int32_t)
{
    char text[4096] = "";
    CommandArgGetString(command, nullptr, 0, text, sizeof text);
    TelnetSendLine(text);
}

struct Event
{
    uint32_t code;
    uintptr_t data;
    bool onMain;
};

// A port that nothing listens on now.
inline int32_t FreePort()
{
    NetSocket* s = nullptr;
    if (NetSocketListen(0, &s) != ZTe_OK)
        return -1;
    sockaddr_in at{};
    socklen_t length = sizeof at;
    getsockname(NetSocketDescriptor(s), reinterpret_cast<sockaddr*>(&at), &length);
    NetSocketDestroy(s);
    return ntohs(at.sin_port);
}

// One end of a client; a pipe end connects by the pipe's name.
struct Client : LineClient
{
    bool ConnectPipe(const std::string& name)
    {
        char path[sizeof(sockaddr_un::sun_path)];
        return NetPipePath(name.c_str(), path, sizeof path) && ConnectUnix(path);
    }
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv(TELNET_SECRET_VARIABLE);
        folder = MakeSystemFolders("telnet");
        ASSERT_FALSE(folder.empty());
        const char* old = getenv("XDG_RUNTIME_DIR");
        hadRuntime = old != nullptr;
        oldRuntime = old ? old : "";
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        const char* data = getenv("GLISTEN_TEST_DATA");
        const std::string path = folder + "/user.cfg";
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n  <import>"
                            << (data ? data : "tressel/tests/data")
                            << "/telnet.cfg</import>\n</configuration>\n";
        ConfigSetDatabase("", "", path.c_str());
        WManSetHeadless(1);
        DBselect("enableTelnetLogging", 1);
        CompSetGlobalAbort(0);
        g_quits = 0;
        ASSERT_EQ(CmdSysStartup(), 1);
        commandsStarted = true;
        if (!HostTestServer("command", "app.quit")) {
            CmdDefine("app.quit", QuitExecute);
            CmdDefineFlags(ZTfCMD_UI, nullptr);
            CmdDefine("t.say", SayExecute);
            CmdDefineArgs(kSayArgs, 0, nullptr);
            CmdDefineFlags(ZTfCMD_UI, nullptr);
        }
        ASSERT_EQ(TelnetStartup(), 1);
        telnetStarted = true;
        ConfigMasterEnable();
        CmdSysMasterEnable();
        ASSERT_TRUE(GlobalPortAttach("telnet", this, Listener));
    }

    void TearDown() override
    {
        GlobalPortDetach("telnet", this);
        if (telnetStarted)
            TelnetShutdown();
        if (commandsStarted)
            CmdSysShutdown();
        DBselect("enableTelnetLogging", 0);
        WManSetHeadless(0);
        CompSetGlobalAbort(0);
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        unsetenv(TELNET_SECRET_VARIABLE);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The loop's listener: records every event; runs the queued lines.
    static void Listener(void* user, void*, uint32_t code, void* data)
    {
        auto* self = static_cast<Fixture*>(user);
        self->events.push_back({code, reinterpret_cast<uintptr_t>(data), MTSysMainThread() != 0});
        if (code != TELNETEV_COMMAND)
            return;
        while (char* line = TelnetGetCommand()) {
            self->lines.push_back(line);
            const ZTresult result = CmdSysExecuteArgString(0, 0, line);
            StringFree(line);
            char answer[32];
            if (ZT_FAILED(result))
                snprintf(answer, sizeof answer, "- error %08x", unsigned(result));
            else
                snprintf(answer, sizeof answer, "+ ok");
            TelnetSendLine(answer);
        }
    }

    // Runs the loop until pred holds (about five seconds at most).
    template <class Pred>
    bool Pump(Pred pred)
    {
        return Eventually([&] {
            WManGetInput(nullptr, 0);
            return pred();
        });
    }

    // Runs the loop until the client has received text (or closed).
    bool Await(Client& c, const std::string& text)
    {
        return Pump([&] {
            c.Poll();
            return c.in.find(text) != std::string::npos;
        });
    }

    bool AwaitClose(Client& c)
    {
        return Pump([&] {
            c.Poll();
            return c.closed;
        });
    }

    // Executes a command line on the main thread: its result code.
    static ZTresult Run(const std::string& line) { return CmdSysExecuteArgString(0, 0, line.c_str()); }

    // Events with a code, in order.
    std::vector<uintptr_t> Data(uint32_t code) const
    {
        std::vector<uintptr_t> out;
        for (const Event& e : events)
            if (e.code == code)
                out.push_back(e.data);
        return out;
    }

    // The "telnet" log: (text, code) of each entry, oldest first.
    static std::vector<std::pair<std::string, ZTresult>> Log()
    {
        std::vector<std::pair<std::string, ZTresult>> out;
        LogSubSystem* log = LogSubSystemLookup("telnet");
        if (!log)
            return out;
        const int32_t n = LogSubSystemEntryCount(log);
        for (int32_t i = 0; i < n; ++i) {
            LogEntry* e = LogSubSystemPeekEntryByIndex(log, i);
            const char* text = LogEntryMessage(e);
            out.emplace_back(text ? text : "", LogEntryType(e));
        }
        XObjectRelease(log);
        return out;
    }

    static bool Logged(const std::string& text, ZTresult code)
    {
        for (const auto& entry : Log())
            if (entry.first == text && entry.second == code)
                return true;
        return false;
    }

    // Listens on a free port: the port, or -1.
    int32_t Listen(bool raw = false)
    {
        const int32_t port = FreePort();
        const ZTresult code = Run("telnet.listen port:" + std::to_string(port) + (raw ? " raw:true" : ""));
        return code == ZTe_OK ? port : -1;
    }

    std::string folder, oldRuntime;
    bool hadRuntime = false;
    bool commandsStarted = false;
    bool telnetStarted = false;
    std::vector<Event> events;
    std::vector<std::string> lines;
};

} // namespace telnettest
