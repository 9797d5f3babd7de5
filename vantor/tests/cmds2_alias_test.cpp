// Command aliases: spawning the target with preset arguments, aliases on
// existing names, deleting, keys, cycles, and the configuration round trip.
#include "cmds2_exec_test_util.h"

#include <stdlib.h>
#include <time.h>

#include <vantor/cmds2start.h>

#include <sollum/config.h>

#include "../src/cmds2_internal.h"

namespace {

using cmdtest::Held;
using exectest::Events;

constexpr time_t kMonday = 1767607872; // 2026-01-05 10:11:12 UTC

time_t FixedClock(time_t* out)
{
    if (out)
        *out = kMonday;
    return kMonday;
}

class Aliases : public exectest::Fixture
{
protected:
    void Start()
    {
        exectest::Fixture::Start();
        CmdSysMasterEnable();
    }
    void TearDown() override
    {
        CmdAliasSetClock(nullptr);
        exectest::Fixture::TearDown();
    }

    static int32_t Volume(const char* line)
    {
        Held command(Spawn(line));
        return command.object ? CommandArgGetInt(command, nullptr, 1, -1) : -2;
    }

    static ConfigValue* AliasHash(const char* key)
    {
        ConfigValue* root = ConfigFindAtom(nullptr, ConfigFindParm(nullptr, "CmdSysAliases"), 0);
        return root ? ConfigFindHash(root, ConfigFindParm(nullptr, "CmdSysAliases/Alias"), key) : nullptr;
    }
};

TEST_F(Aliases, NewNameSpawnsItsTarget)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Events events;
    ASSERT_EQ(CmdSysAliasCreate("t.say", nullptr, 0, "test.echo", "volume:2 count:5"), ZTe_OK);
    EXPECT_EQ(events.codes, std::vector<uint32_t>{0x10003u});
    Held say(Spawn("t.say hello volume:3"));
    ASSERT_NE(say.object, nullptr);
    EXPECT_STREQ(CommandName(say), "t.say");
    EXPECT_EQ(CmdSysIsAliased(say), 1);
    // The line's value wins; the alias fills what the line leaves.
    EXPECT_EQ(CommandArgGetInt(say, nullptr, 1, -1), 3);
    EXPECT_EQ(CommandArgGetInt(say, nullptr, 2, -1), 5);
    EXPECT_EQ(Volume("t.say hi"), 2);
    // A copy keeps the alias.
    void* copy = nullptr;
    ASSERT_EQ(CmdSysSpawnFromCommandAlt(say, &copy), ZTe_OK);
    EXPECT_STREQ(CommandName(copy), "t.say");
    XObjectRelease(copy);

    // Deleting through the command; the name is gone, the command it
    // was spawned from stays readable.
    events.codes.clear();
    EXPECT_EQ(CmdSysAliasDelete(say, 0, nullptr), ZTe_OK);
    EXPECT_EQ(events.codes, std::vector<uint32_t>{0x10004u});
    EXPECT_EQ(CmdSysLookup("t.say"), 0);
    EXPECT_STREQ(CommandName(say), "t.say");
    // Not an alias: 0x84800013; unknown: not found.
    Held echo(Spawn("test.echo hi"));
    EXPECT_EQ(CmdSysAliasDelete(echo, 0, nullptr), ZTe_CMD_NOT_ALIASED);
    EXPECT_EQ(CmdSysAliasDelete(nullptr, 0, "test.echo"), ZTe_CMD_NOT_ALIASED);
    EXPECT_EQ(CmdSysAliasDelete(nullptr, 0, "t.nothing"), ZTe_NOTFOUND);
    EXPECT_EQ(CmdSysAliasCreate("t.x", nullptr, 0, "t.nothing", nullptr), ZTe_NOTFOUND);
}

TEST_F(Aliases, OnAnExistingName)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Events events;
    ASSERT_EQ(CmdSysAliasCreate("test.popup", nullptr, 0, "test.echo", "volume:loud"), ZTe_OK);
    EXPECT_EQ(events.codes, std::vector<uint32_t>{0x20010003u});
    EXPECT_EQ(Volume("test.popup hi"), 2);
    events.codes.clear();
    EXPECT_EQ(CmdSysAliasDelete(nullptr, 0, "test.popup"), ZTe_OK);
    EXPECT_EQ(events.codes, std::vector<uint32_t>{0x20010004u});
    // The command is itself again.
    Held popup(Spawn("test.popup color:red"));
    ASSERT_NE(popup.object, nullptr);
    EXPECT_EQ(CmdSysIsAliased(popup), 0);
    EXPECT_EQ(CommandArgGetInt(popup, nullptr, 0, -1), 0);
}

TEST_F(Aliases, ChainsThatComeBackAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(CmdSysAliasCreate("t.a", nullptr, 0, "test.echo", nullptr), ZTe_OK);
    ASSERT_EQ(CmdSysAliasCreate("t.b", nullptr, 0, "t.a", "volume:3"), ZTe_OK);
    EXPECT_EQ(Volume("t.b hi"), 3);
    EXPECT_EQ(CmdSysAliasCreate("t.a", nullptr, 0, "t.b", nullptr), ZTe_INVALIDARG);
    EXPECT_EQ(CmdSysAliasCreate("t.c", nullptr, 0, "t.c", nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(CmdSysAliasCreate("test.echo", nullptr, 0, "test.echo", nullptr), ZTe_INVALIDARG);
    // Aliases of aliases: eight behind a name at most.
    char name[16];
    char target[16] = "test.echo";
    for (int i = 0; i < 9; ++i) {
        snprintf(name, sizeof name, "t.c%d", i);
        ASSERT_EQ(CmdSysAliasCreate(name, nullptr, 0, target, "volume:2"), ZTe_OK) << name;
        snprintf(target, sizeof target, "%s", name);
    }
    EXPECT_EQ(Volume("t.c8 hi"), 2);
    EXPECT_EQ(CmdSysAliasCreate("t.c9", nullptr, 0, "t.c8", nullptr), ZTe_INVALIDARG);
}

TEST_F(Aliases, KeysAndTheConfiguration)
{
    const char* tz = getenv("TZ");
    const std::string savedTz = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    char key[128];
    EXPECT_STREQ(CmdAliasKey("My.Alias", kMonday, key, sizeof key),
                 "{command alias} My.Alias (Mon Jan  5 10:11:12 2026)");

    ASSERT_NO_FATAL_FAILURE(Start());
    CmdAliasSetClock(FixedClock);
    // Two in one second share the key: the second replaces the first.
    ASSERT_EQ(CmdSysAliasCreate("t.twice", nullptr, 0, "test.popup", nullptr), ZTe_OK);
    ASSERT_EQ(CmdSysAliasCreate("t.twice", nullptr, 0, "test.echo", "volume:whisper"), ZTe_OK);
    ASSERT_EQ(ConfigSave(), 1);
    ConfigValue* entry = AliasHash("{command alias} t.twice (Mon Jan  5 10:11:12 2026)");
    ASSERT_NE(entry, nullptr);
    ConfigRevert();
    ConfigValidate();
    // Read back from the configuration.
    EXPECT_EQ(Volume("t.twice hi"), 3);
    Held twice(Spawn("t.twice hi"));
    EXPECT_EQ(CmdSysIsAliased(twice), 1);

    // An entry without "Name": the assertion line, nothing made.
    ConfigValue* root = ConfigFindAtom(nullptr, ConfigFindParm(nullptr, "CmdSysAliases"), 1);
    ConfigValue* bad = ConfigAddHash(root, ConfigFindParm(nullptr, "CmdSysAliases/Alias"), "nameless");
    ASSERT_NE(bad, nullptr);
    ConfigSet(ConfigFindAtom(bad, ConfigFindParm(nullptr, "CmdSysAliases/Alias/Target"), 1), "test.echo");
    const int32_t count = CmdSysCommandCount();
    {
        cmdtest::ErrorLines lines;
        DebugCapture capture;
        ASSERT_EQ(ConfigSave(), 1);
        ConfigRevert();
        ConfigValidate(); // the rebuild runs on the next read
        EXPECT_NE(capture.str().find("Cmd_SyncAliases():  Alias missing name."), std::string::npos);
    }
    EXPECT_EQ(CmdSysCommandCount(), count);
    EXPECT_EQ(Volume("t.twice hi"), 3);

    // Deleting removes the configuration entry.
    EXPECT_EQ(CmdSysAliasDelete(nullptr, 0, "t.twice"), ZTe_OK);
    EXPECT_EQ(AliasHash("{command alias} t.twice (Mon Jan  5 10:11:12 2026)"), nullptr);
    if (tz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(Aliases, CyclesReadFromTheConfigurationAreDropped)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdAliasSetClock(FixedClock);
    ASSERT_EQ(CmdSysAliasCreate("t.p", nullptr, 0, "test.echo", nullptr), ZTe_OK);
    ASSERT_EQ(CmdSysAliasCreate("t.q", nullptr, 0, "t.p", nullptr), ZTe_OK);
    ASSERT_EQ(ConfigSave(), 1);
    ConfigRevert(); // read back: from now on the configuration holds them
    ConfigValidate();
    // The stored target of t.p becomes t.q: a cycle.
    char key[128];
    ConfigValue* p = AliasHash(CmdAliasKey("t.p", kMonday, key, sizeof key));
    ASSERT_NE(p, nullptr);
    ConfigSet(ConfigFindAtom(p, ConfigFindParm(nullptr, "CmdSysAliases/Alias/Target"), 1), "t.q");
    ASSERT_EQ(ConfigSave(), 1);
    cmdtest::ErrorLines lines;
    DebugCapture capture;
    ConfigRevert();
    ConfigValidate();
    EXPECT_NE(capture.str().find("Alias names itself through its targets:"), std::string::npos)
        << capture.str();
    // The alias read second closes the cycle and is dropped; the first one
    // names a target that is gone.
    EXPECT_NE(CmdSysLookup("t.p") == 0, CmdSysLookup("t.q") == 0);
    Held p2(Spawn("t.p hi"));
    Held q2(Spawn("t.q hi"));
    EXPECT_EQ(p2.object, nullptr);
    EXPECT_EQ(q2.object, nullptr);
}

} // namespace
