// shell_telnet_test.cpp -- the console program serving a telnet port or a
// command pipe: the real glisten binary started with -telnet:, driven by a
// loopback client or a pipe client while it runs, with what the client got
// and the program's standard output compared byte for byte. Ports are free
// ones picked at run time; every wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <vantor/net.h>

#include <line_client.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

// The program under the sanitizers starts slowly on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(60);

const std::string kStart = "@start  tulo_cl [50200]  Brightforge LLC\n";

// The texts of the port's messages the tests read back.
const char kTelnetTexts[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<configuration>
  <atom type="Messages">
    <hash type="Table" key="network.telnet.en_US">
      <hash type="T" key="TelnetListenStartedOnPort">Telnet listening on port %1</hash>
      <hash type="T" key="PipeListenStartedOnPipe">Command pipe listening on %1</hash>
      <hash type="T" key="TelnetListenStopping">Telnet listen stopping</hash>
      <hash type="T" key="ReadLine">Read line: %1</hash>
    </hash>
  </atom>
</configuration>
)";

// A loopback port nothing listens on now.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
        port = ntohs(at.sin_port);
    close(fd);
    return port;
}

std::string ReadFile(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// One end of a client; a pipe end connects by the pipe's name.
struct Client : LineClient
{
    bool ConnectPipe(const std::string& name)
    {
        char path[sizeof(sockaddr_un::sun_path)];
        return NetPipePath(name.c_str(), path, sizeof path) && ConnectUnix(path);
    }
    std::string ReadAll() { return ReadToEnd(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)); }
};

class GlistenTelnet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "glistentelXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        for (const char* sub : {"home", "resrc", "tmp", "run"})
            std::filesystem::create_directories(dir + "/" + sub);
        std::ofstream(dir + "/resrc/telnet.cfg") << kTelnetTexts;
        // The pipe's socket files lie where both ends look.
        const char* old = getenv("XDG_RUNTIME_DIR");
        hadRuntime = old != nullptr;
        oldRuntime = old ? old : "";
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    }
    void TearDown() override
    {
        if (pid > 0) { // a run left going by a failed step
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts glisten with the arguments and standard input; a fresh home
    // each time, so that the resource folder's texts are read.
    void Launch(const std::vector<std::string>& args, const std::string& input)
    {
        std::error_code ec;
        std::filesystem::remove_all(dir + "/home", ec);
        std::filesystem::create_directories(dir + "/home");
        std::ofstream(dir + "/in") << input;
        std::vector<std::string> words = {"env",
                                          "HOME=" + dir + "/home",
                                          "XDG_CONFIG_HOME=" + dir + "/home",
                                          "XDG_DATA_HOME=" + dir + "/home",
                                          "XDG_RUNTIME_DIR=" + dir + "/run",
                                          "TMPDIR=" + dir + "/tmp",
                                          "ORVANE_RESRC=" + dir + "/resrc",
                                          "ASAN_OPTIONS=detect_leaks=0",
                                          GLISTEN_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (dir + "/in").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawnp(&pid, "env", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
    }

    // Waits until standard output holds text (or the program ended).
    bool AwaitOutput(const std::string& text)
    {
        const auto until = Clock::now() + kPatience;
        while (Clock::now() < until) {
            if (ReadFile(dir + "/out").find(text) != std::string::npos)
                return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return ReadFile(dir + "/out").find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The exit status once the program ended (bounded), -1 otherwise.
    int Finish()
    {
        const auto until = Clock::now() + kPatience;
        while (pid > 0 && Clock::now() < until) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    std::string Out() const { return ReadFile(dir + "/out"); }

    std::string dir, oldRuntime;
    bool hadRuntime = false;
    pid_t pid = -1;
};

// A client's lines run one at a time; each answer, prompt and "@exit" go to
// the client (CR LF in telnet mode, NUL in raw mode and over the pipe) and
// to standard output, where the client's lines are echoed. Standard input
// is left unread.
TEST_F(GlistenTelnet, ServesAClientInsteadOfStandardInput)
{
    const std::string name = "glisten-test-" + std::to_string(getpid());
    const struct
    {
        const char* transport; // "telnet", "raw", "pipe", or an address for telnet
        std::string lines;
        std::string toClient;
        std::string output; // after the started text
    } cases[] = {
        {"telnet", "# note\r\nnosuch.cmd\r\ntelnet.listen open:?\r\napp.quit\r\n",
         "> \r\n# note\r\n> \r\n- error: unknown command\r\n> \r\n: true\r\n+ ok\r\n> \r\n+ ok\r\n> \r\n@exit\r\n",
         "> # note\n# note\n> nosuch.cmd\n- error: unknown command\n> telnet.listen open:?\n: true\n+ ok\n> "
         "app.quit\n+ ok\n> @exit\n"},
        {"raw", "telnet.listen port:?\0app.quit\0"s,
         "> \0- error 8480000d: (unknown ZtResult code)\0> \0+ ok\0> \0@exit\0"s,
         "> telnet.listen port:?\n- error 8480000d: (unknown ZtResult code)\n> app.quit\n+ ok\n> @exit\n"},
        {"pipe", "app.quit\0"s, "> \0+ ok\0> \0@exit\0"s,
         "> app.quit\n+ ok\n> @exit\n"},
        // -telnetbind reaches the listen: only that address answers.
        {"127.0.0.2", "app.quit\r\n", "> \r\n+ ok\r\n> \r\n@exit\r\n", "> app.quit\n+ ok\n> @exit\n"},
    };
    for (const auto& c : cases) {
        const std::string transport = c.transport;
        SCOPED_TRACE(transport);
        const int port = FreePort();
        ASSERT_GT(port, 0);
        std::vector<std::string> args;
        std::string started;
        if (transport == "pipe") {
            args = {"-telnet:pipe@" + name};
            started = "Command pipe listening on " + name + "\n";
        } else {
            args = {(transport == "raw" ? "-telnet:raw@" : "-telnet:") + std::to_string(port)};
            if (transport != "telnet" && transport != "raw")
                args.push_back("-telnetbind:" + transport);
            started = "Telnet listening on port " + std::to_string(port) + "\n";
        }
        ASSERT_NO_FATAL_FAILURE(Launch(args, "nosuch.stdin\n"));
        ASSERT_TRUE(AwaitOutput(started)) << Out();
        Client client, replies;
        if (transport == "pipe") {
            ASSERT_TRUE(replies.ConnectPipe(name + ".out"));
            ASSERT_TRUE(client.ConnectPipe(name + ".cmd"));
        } else {
            const char* address = transport == "telnet" || transport == "raw" ? "127.0.0.1" : c.transport;
            ASSERT_TRUE(client.ConnectTcp(port, address));
        }
        ASSERT_NO_FATAL_FAILURE(client.Send(c.lines));
        EXPECT_EQ((transport == "pipe" ? replies : client).ReadAll(), c.toClient);
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(Out(), kStart + started + c.output);
    }
}

// A listen that fails at start-up prints nothing and leaves the program
// answering standard input: a port already taken, or a bind address that
// is none. Once the loop runs, no new listen opens.
TEST_F(GlistenTelnet, FailedListenFallsBackToStandardInput)
{
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&at), &length), 0);
    const std::string port = std::to_string(ntohs(at.sin_port));
    const std::vector<std::vector<std::string>> cases = {
        {"-telnet:" + port},
        {"-telnet:" + std::to_string(FreePort()), "-telnetbind:nowhere"},
        {"-telnet:pipe@" + std::string(252, 'p')}, // a name the pipe refuses
        {"-nowin"},                                 // no listen asked for
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const std::string free = std::to_string(FreePort());
        ASSERT_NO_FATAL_FAILURE(Launch(args, "telnet.listen port:" + free + "\napp.quit\n"));
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(Out(), kStart + "> - error 84800003: (unknown ZtResult code)\n> + ok\n@exit\n");
    }
    close(taken);
}

// With "telnet.quitOnDisconnect" on, a client that leaves ends the run.
TEST_F(GlistenTelnet, ClientLeavingQuitsWhenAsked)
{
    const int port = FreePort();
    ASSERT_GT(port, 0);
    ASSERT_NO_FATAL_FAILURE(Launch({"-telnet:" + std::to_string(port)}, ""));
    const std::string started = "Telnet listening on port " + std::to_string(port) + "\n";
    ASSERT_TRUE(AwaitOutput(started)) << Out();
    {
        Client client;
        ASSERT_TRUE(client.ConnectTcp(port));
        ASSERT_NO_FATAL_FAILURE(client.Send("telnet.quitOnDisconnect state:true\r\n"));
        const auto until = Clock::now() + kPatience;
        while (client.in != "> \r\n+ ok\r\n> \r\n" && !client.closed && Clock::now() < until) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(client.in, "> \r\n+ ok\r\n> \r\n");
    }
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Out(), kStart + started + "> telnet.quitOnDisconnect state:true\n+ ok\n> @exit\n");
}

// The port's own log lines reach standard output but never the client
// (stopping the listen logs while the client's line runs).
TEST_F(GlistenTelnet, TelnetLogNeverReachesTheClient)
{
    const int port = FreePort();
    ASSERT_GT(port, 0);
    ASSERT_NO_FATAL_FAILURE(Launch({"-telnet:" + std::to_string(port), "-dbon:enableConsoleLogging",
                                    "-dbon:enableTelnetLogging"},
                                   ""));
    ASSERT_TRUE(AwaitOutput("Telnet listening on port " + std::to_string(port) + "\n")) << Out();
    Client client;
    ASSERT_TRUE(client.ConnectTcp(port));
    ASSERT_NO_FATAL_FAILURE(client.Send("telnet.listen open:0\r\napp.quit\r\n"));
    EXPECT_EQ(client.ReadAll(), "> \r\n+ ok\r\n> \r\n+ ok\r\n> \r\n@exit\r\n");
    EXPECT_EQ(Finish(), 0);
    const std::string out = Out();
    EXPECT_NE(out.find("! (telnet) Telnet listen stopping\n"), std::string::npos) << out;
    EXPECT_NE(out.find("! (telnet) Read line: app.quit\n"), std::string::npos) << out;
}

} // namespace
