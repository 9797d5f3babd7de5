// Container commands and their membership: the master enable builds the
// member lists from the members' tags (non-containers refused, failing
// argument strings skipped, type codes kept once), servers added later get
// an entry but no membership, and a container runs the member that applies.
#include "cmds2_exec_test_util.h"

#include <stdlib.h>

#include <filesystem>

#include <vector>

#include <vantor/cmds2notify.h>
#include <vantor/cmds2start.h>

#include <sollum/config.h>
#include <sollum/host.h>

namespace {

using cmdtest::Held;
using exectest::Events;

constexpr uint32_t kMesh = 0x4D455348; // 'MESH'
constexpr uint32_t kItem = 0x4954454D; // 'ITEM'

std::vector<std::string> g_ran;
std::vector<uint32_t> g_codesSeen;
uint32_t g_current = 0; // the type code that applies now

// Each member notes its name when it runs.
template <const char* const* Name>
void Record(void*, int32_t)
{
    g_ran.push_back(*Name);
}

#define MEMBER(id, text)                                                                                     \
    const char* const k_##id = text;                                                                         \
    constexpr auto Run_##id = Record<&k_##id>;
MEMBER(first, "m.first")
MEMBER(second, "m.second")
MEMBER(bad, "m.bad")
MEMBER(codeA, "m.codeA")
MEMBER(codeB, "m.codeB")
MEMBER(late, "m.late")
MEMBER(plain, "m.plain")
#undef MEMBER

// Applies when the current code is among the container's codes.
ZTresult Applies(void*, void* argument)
{
    g_codesSeen.clear();
    bool found = false;
    for (auto* c = static_cast<const uint32_t*>(argument); *c != CMD_CONTAINER_END; ++c) {
        g_codesSeen.push_back(*c);
        found = found || *c == g_current;
    }
    g_codesSeen.push_back(CMD_CONTAINER_END);
    return found ? ZTe_OK : ZTe_FAILED;
}

// Applies only to 'ITEM'.
ZTresult AppliesToItems(void*, void*)
{
    return g_current == kItem ? ZTe_OK : ZTe_FAILED;
}

class Containers : public exectest::Fixture
{
protected:
    void Start()
    {
        exectest::Fixture::Start();
        g_ran.clear();
        g_codesSeen.clear();
        g_current = 0;
        // t.box: two members without codes.
        CmdDefine("m.first", Run_first);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefineContainer("t.box", nullptr, nullptr, CMD_CONTAINER_END);
        // test.echo is an ordinary command: refused there, t.box still joined.
        CmdDefine("m.second", Run_second);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefineContainer("test.echo  t.box", "", nullptr, CMD_CONTAINER_END);
        // Bad arguments: joins nothing.
        CmdDefine("m.bad", Run_bad);
        CmdDefineContainer("t.box\tt.typed", "nosuch:1", nullptr, CMD_CONTAINER_END);
        // t.typed: codes declared twice are kept once.
        CmdDefine("m.codeA", Run_codeA);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefineContainer("t.typed", nullptr, Applies, kMesh, kItem, CMD_CONTAINER_END);
        CmdDefine("m.codeB", Run_codeB);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        CmdDefineContainer("t.typed", nullptr, AppliesToItems, kItem, CMD_CONTAINER_END);
        // t.tbox: the toggle command, set up "on".
        CmdDefine("m.toggle", exectest::ToggleExecute);
        CmdDefineArgs(exectest::kToggleArgs, 0, exectest::ToggleQuery);
        CmdDefineFlags(ZTfCMD_UI, nullptr);
        const int32_t off = 0;
        CmdDefineToggle(0, &off);
        CmdDefineContainer("t.tbox", "on:1", nullptr, CMD_CONTAINER_END);
    }
};

TEST_F(Containers, MasterEnableBuildsMembership)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const int32_t before = CmdSysCommandCount();
    EXPECT_EQ(CmdSysMasterStatus(), 0);
    EXPECT_EQ(CmdSysLookup("t.box"), 0);
    Events events;
    {
        cmdtest::ErrorLines lines;
        DebugCapture capture;
        CmdSysMasterEnable();
        const std::string& out = capture.str();
        EXPECT_NE(
            out.find("CmdSys_UpdateContainers() Error:  Cannot add command \"m.second\" to non-container "
                     "\"test.echo\" failed"),
            std::string::npos)
            << out;
        for (const char* box : {"t.box", "t.typed"})
            EXPECT_NE(
                out.find(std::string("Error parsing arguments while adding command \"m.bad\" to container \"")
                         + box + "\""),
                std::string::npos)
                << out;
    }
    EXPECT_EQ(CmdSysMasterStatus(), 1);
    EXPECT_GT(CmdSysCommandCount(), before + 5);
    ASSERT_FALSE(events.codes.empty());
    EXPECT_EQ(events.codes.back(), 0x50001u);

    // No codes: the last member runs; test.echo gained nothing.
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "t.box"), ZTe_OK);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], "m.second");
    {
        Held box(CmdSysSpawn(0, "t.box"));
        Held echo(CmdSysSpawn(0, "test.echo"));
        EXPECT_EQ(CmdSysIsContainer(box), 1);
        EXPECT_EQ(CmdSysIsContainer(echo), 0);
    }

    // Codes: each member asked in order; 'ITEM' kept once, 'NULL' at the end.
    g_current = kItem;
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "t.typed"), ZTe_OK);
    EXPECT_EQ(g_ran.back(), "m.codeA");
    EXPECT_EQ(g_codesSeen, (std::vector<uint32_t>{kMesh, kItem, CMD_CONTAINER_END}));
    g_current = 0x41424344;
    CompStandardReset();
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "t.typed"), ZTe_CMD_DISABLED);
    EXPECT_EQ(g_ran.size(), 2u);
    Held typed(CmdSysSpawn(0, "t.typed"));
    EXPECT_EQ(CommandUserNameOnly(typed), nullptr);
    Held message(MsgObjectAllocate());
    EXPECT_EQ(CommandEnable(typed, message), ZTe_CMD_DISABLED);
    EXPECT_EQ(MsgObjIDCode(message), ZTe_CMD_DISABLED);

    // A server added later: an entry and 0x10001, no membership.
    events.codes.clear();
    EXPECT_NE(CmdDefine("m.late", Run_late), 0);
    CmdDefineContainer("t.box", nullptr, nullptr, CMD_CONTAINER_END);
    EXPECT_EQ(events.codes, std::vector<uint32_t>{0x10001u});
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "t.box"), ZTe_OK);
    EXPECT_EQ(g_ran.back(), "m.second");
}

TEST_F(Containers, StateDecidesTheMembersToggle)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdSysMasterEnable();
    // The member is set up "on" (its value differs from the toggle value 0).
    const struct
    {
        const char* line;
        int32_t live;
    } cases[] = {
        {"t.tbox state:1", 1}, // the member's state: its argument stays
        {"t.tbox state:0", 0}, // the other state: set to the toggle value
        {"t.tbox", 0},         // unset: flips
    };
    for (const auto& c : cases) {
        exectest::g_live = -5;
        EXPECT_EQ(CmdSysExecuteArgString(0, 0, c.line), ZTe_OK) << c.line;
        EXPECT_EQ(exectest::g_live, c.live) << c.line;
    }
    // A query of "state" gives one integer: the member's state.
    Held box(CmdSysSpawn(0, "t.tbox"));
    exectest::g_live = 1;
    Held values(CmdSysQuery(box, 0));
    ASSERT_NE(values.object, nullptr);
    EXPECT_EQ(QueryValCount(values), 1);
    EXPECT_EQ(QueryValGetInt(values, 0, -1), 1);
    EXPECT_EQ(CommandArgFlags(box, 0), 3u);
}

TEST_F(Containers, DefineContainerWritesItsTags)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdDefine("m.plain", Run_plain);
    CmdDefineContainer("t.a t.b", nullptr, nullptr, CMD_CONTAINER_END);
    ServerRecord* plain = HostLookupServer("command", "m.plain", 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(ServerGetInfoTag(plain, "command.container.name"), "t.a t.b");
    EXPECT_STREQ(ServerGetInfoTag(plain, "command.container.args"), "");
    EXPECT_EQ(ServerGetInfoTag(plain, "command.container.types"), nullptr);

    CmdDefine("m.coded", Run_plain);
    CmdDefineContainer("t.a", "x", nullptr, kMesh, kItem, CMD_CONTAINER_END);
    EXPECT_STREQ(ServerGetInfoTag(HostLookupServer("command", "m.coded", 0), "command.container.types"),
                 "MESH ITEM ");

    // More than 102 codes: the first 102 are kept, with an assertion line.
    cmdtest::ErrorLines lines;
    DebugCapture capture;
    CmdDefine("m.many", Run_plain);
#define CODES10 kMesh, kMesh, kMesh, kMesh, kMesh, kMesh, kMesh, kMesh, kMesh, kMesh
    CmdDefineContainer("t.a", nullptr, nullptr, CODES10, CODES10, CODES10, CODES10, CODES10, CODES10, CODES10,
                       CODES10, CODES10, CODES10, kItem, kItem, kItem, CMD_CONTAINER_END);
#undef CODES10
    const char* types = ServerGetInfoTag(HostLookupServer("command", "m.many", 0), "command.container.types");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(strlen(types), 102u * 5);
    EXPECT_STREQ(types + 100 * 5, "ITEM ITEM ");
    EXPECT_NE(capture.str().find("#[fail] <front/cmds2>"), std::string::npos);
}

// Plug-in command servers: the master enable gives them entries and
// container membership; a module added later gets entries and 0x10001.
TEST_F(Containers, PluginServersJoinAtMasterEnable)
{
    // The first module sits in the module folder, which the plug-in
    // database scans at the start.
    const std::string dir = COMMAND_MODULE_DIR;
    std::filesystem::copy_file(dir + "/command_module.zt", folder + "/module/command_module.zt");
    ASSERT_NO_FATAL_FAILURE(Start());
    ConfigValidate();
    ASSERT_NE(HostLookupServer("command", "plug.first", 0), nullptr);
    EXPECT_EQ(CmdSysLookup("plug.first"), 0);
    CmdSysMasterEnable();
    EXPECT_NE(CmdSysLookup("plug.first"), 0);
    EXPECT_NE(CmdSysLookup("plug.second"), 0);
    {
        Held box(CmdSysSpawn(0, "plug.box"));
        ASSERT_NE(box.object, nullptr);
        EXPECT_EQ(CmdSysIsContainer(box), 1);
        Held message(MsgObjectAllocate());
        EXPECT_EQ(CommandEnable(box, message), ZTe_OK); // a member applies
        EXPECT_EQ(CommandFlags(box), ZTfCMD_UI);        // the member's flags
    }
    // The last member runs (its module's server records were listed again
    // when the module loaded: the entries follow them).
    unsetenv("PLUGCMD_RAN");
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "plug.box"), ZTe_OK);
    const char* ran = getenv("PLUGCMD_RAN");
    EXPECT_STREQ(ran ? ran : "", "plug.second");

    Events events;
    ASSERT_EQ(HostAddModule((dir + "/command_module2.zt").c_str(), nullptr, 1), 2);
    EXPECT_NE(CmdSysLookup("plug.first2"), 0);
    EXPECT_EQ(events.codes, (std::vector<uint32_t>{0x10001u, 0x10001u}));
    unsetenv("PLUGCMD_RAN");
    EXPECT_EQ(CmdSysExecuteArgString(0, 0, "plug.second2"), ZTe_OK);
    ran = getenv("PLUGCMD_RAN");
    EXPECT_STREQ(ran ? ran : "", "plug.second2");
}

} // namespace
