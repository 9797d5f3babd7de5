// shell_test.cpp -- the engine as the shell's start-up leaves it: the scene
// formats, undo, the configuration database, the client's path aliases and
// the lock-downs of the boot flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"

#include <sollum/config.h>
#include <sollum/host.h>
#include <sollum/nfile.h>
#include <sollum/undo.h>

#include <quillon/cinema.h>

#include <vantor/bootstrap.h>
#include <vantor/net.h>

namespace {

using shelltest::kConsoleFlags;
using shelltest::kEmbedded;

class ShellStart : public shelltest::Engine
{
protected:
    void SetArguments(std::vector<const char*> args)
    {
        args.insert(args.begin(), "appName");
        CLineStripArgs(static_cast<int>(args.size()), args.data());
    }
};

TEST_F(ShellStart, LeavesTheClientsFormatUndoDatabaseAndAliases)
{
    SetArguments({});
    client.aliases = {{"demo", "/srv/demo"}, {"other", "/srv/other"}};
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    // The engine's own scene format is gone; the client's is the default.
    EXPECT_EQ(HostLookupServer("loader", "$Cinema", 0), nullptr);
    EXPECT_EQ(HostLookupServer("saver", "$Cinema", 0), nullptr);
    EXPECT_STREQ(CinemaDefaultFormat(), "$ZTOB");
    EXPECT_EQ(UndoSysGetMax(), 100);
    // The database is named after the application and its build.
    EXPECT_EQ(std::string(ConfigGetDatabase()), folder + "/prefs/TULO_CL_50200.CFG");
    EXPECT_EQ(PDIsHeadless(), 1);
    EXPECT_STREQ(PDAppName(), "tulo_cl");
    EXPECT_EQ(PDAppVersion(), 5);
    EXPECT_EQ(PDAppBuild(), 50200);
    EXPECT_STREQ(NFileGetAlias("demo", 0), "/srv/demo");
    EXPECT_STREQ(NFileGetAlias("other", 0), "/srv/other");
    EXPECT_EQ(NFileGetAlias("other", 1), nullptr);
}

TEST_F(ShellStart, ConfigOptionNamesTheDatabaseFile)
{
    const std::string option = "-config:/tmp/elsewhere/user.cfg";
    SetArguments({option.c_str()});
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    EXPECT_STREQ(ConfigGetDatabase(), "/tmp/elsewhere/user.cfg");
    SetArguments({});
}

TEST_F(ShellStart, BootFlagsLockFeaturesDown)
{
    SetArguments({});
    const struct
    {
        uint32_t flags;
        bool cinema;  // the engine's own scene servers stay
        int network;  // networking, service discovery
        int bonjour;
        int allowed;  // every stand-in switch at its open setting
    } cases[] = {
        {kConsoleFlags, false, 1, 0, 1},
        {kConsoleFlags | 0x10, false, 1, 1, 1},
        {(kConsoleFlags & ~0x8u) | 0x20 | 0x10 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x40000 | 0x80000 |
             0x200000,
         true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        NetSupportEnable(1);
        NetBonjourEnable(1);
        client.flags = c.flags | kEmbedded;
        ASSERT_NO_FATAL_FAILURE(StartEngine());
        EXPECT_EQ(HostLookupServer("loader", "$Cinema", 0) != nullptr, c.cinema);
        EXPECT_EQ(HostLookupServer("saver", "$Cinema", 0) != nullptr, c.cinema);
        EXPECT_EQ(NetSupportIsEnabled(), c.network);
        EXPECT_EQ(NetBonjourIsEnabled(), c.bonjour);
        const ShellSwitches* s = ShellGetSwitches();
        const int locked = c.allowed ? 0 : 1;
        EXPECT_EQ(s->monitorsAllowed, c.allowed);
        EXPECT_EQ(s->dropFallThrough, c.allowed);
        EXPECT_EQ(s->valuePresets, c.allowed);
        EXPECT_EQ(s->exposureControls, c.allowed);
        EXPECT_EQ(s->inAppList, c.allowed);
        EXPECT_EQ(s->framesLocked, locked);
        EXPECT_EQ(s->dirBrowserEdits, c.allowed);
        EXPECT_EQ(s->newDirControl, c.allowed);
        orvane_Shutdown();
        global = nullptr;
        TearDown();
        folder.clear();
    }
    NetSupportEnable(1);
    NetBonjourEnable(1);
}

} // namespace
