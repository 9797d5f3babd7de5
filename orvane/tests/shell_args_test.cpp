// shell_args_test.cpp -- the application's command-line options and the
// settings they write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/shell.h>

namespace {

const ShellSettings* Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "appName");
    CLineStripArgs(static_cast<int>(args.size()), args.data());
    ShellClearSettings();
    ShellParseArguments();
    return ShellGetSettings();
}

TEST(ShellArgs, TelnetOptionChoosesPortModeOrPipe)
{
    const struct
    {
        std::vector<const char*> args;
        int port;
        int raw;
        int pipe;
        const char* pipeName;
    } cases[] = {
        {{"-telnet:12345"}, 12345, 0, 0, ""},
        {{"-telnet:raw@12345"}, 12345, 1, 0, ""},
        {{"-telnet:RAW@12345"}, 12345, 1, 0, ""},
        {{"-telnet:foo@99"}, 99, 0, 0, ""},
        {{"-telnet:pipe@cmds"}, -1, 0, 1, "cmds"},
        // Out of range or not wholly decimal: nothing changes.
        {{"-telnet:70000"}, -1, 0, 0, ""},
        {{"-telnet:-1"}, -1, 0, 0, ""},
        {{"-telnet:abc"}, -1, 0, 0, ""},
        {{"-telnet:12ab"}, -1, 0, 0, ""},
        {{"-telnet:"}, -1, 0, 0, ""},
        {{"-telnet:12345", "-telnet:abc"}, 12345, 0, 0, ""},
        {{"-telnet:pipe@cmds", "-telnet:7"}, 7, 0, 0, "cmds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ShellSettings* s = Parse(c.args);
        EXPECT_EQ(s->telnetPort, c.port);
        EXPECT_EQ(s->raw, c.raw);
        EXPECT_EQ(s->pipe, c.pipe);
        EXPECT_STREQ(s->pipeName, c.pipeName);
    }
    // A word of more than 30 characters or a pipe name over 255 is ignored.
    const std::string longWord = "-telnet:" + std::string(31, 'w') + "@80";
    EXPECT_EQ(Parse({longWord.c_str()})->telnetPort, -1);
    const std::string longPipe = "-telnet:pipe@" + std::string(256, 'p');
    EXPECT_EQ(Parse({longPipe.c_str()})->pipe, 0);
}

TEST(ShellArgs, TelnetBindNamesTheListenAddress)
{
    const struct
    {
        std::vector<const char*> args;
        const char* bind; // null: loopback
        int port;
    } cases[] = {
        {{"-telnetbind:0.0.0.0", "-telnet:5"}, "0.0.0.0", 5},
        {{"-TELNETBIND:10.0.0.1"}, "10.0.0.1", -1},
        {{"-telnetbind:10.0.0.1", "-telnetbind:"}, nullptr, -1},
        {{"-telnetbind"}, nullptr, -1},
        {{"-telnet:7"}, nullptr, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ShellSettings* s = Parse(c.args);
        EXPECT_STREQ(s->telnetBind, c.bind);
        EXPECT_EQ(s->telnetPort, c.port);
    }
}

TEST(ShellArgs, PromptCommandAndConfiguration)
{
    const ShellSettings* s = Parse({"-prompt:tulo> ", "-CMD:a", "-cmd:b", "-config:/x/y.cfg", "doc.zto"});
    EXPECT_STREQ(s->prompt, "tulo> ");
    EXPECT_STREQ(s->cmd, "b");
    EXPECT_STREQ(s->config, "/x/y.cfg");
    EXPECT_EQ(Parse({"-prompt:"})->prompt, nullptr);
    EXPECT_EQ(Parse({"-prompt"})->prompt, nullptr);
    EXPECT_EQ(Parse({"-scene.zto"})->cmd, nullptr);
}

} // namespace
