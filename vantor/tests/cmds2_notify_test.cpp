// Command notifiers and event clients: shared definitions, clients attached
// to commands (twice, to commands without notifiers), firing, and the
// container update notifier that hears only its own container.
#include "cmds2_exec_test_util.h"

#include <vantor/cmds2notify.h>
#include <vantor/cmds2start.h>

#include <sollum/notify.h>

namespace {

using cmdtest::Held;

int g_madeByA = 0;
int g_madeByB = 0;

void* DefA(void*, void* data, int32_t code)
{
    if (code == 1)
        ++g_madeByA;
    return data;
}

void* DefB(void*, void* data, int32_t code)
{
    if (code == 1)
        ++g_madeByB;
    return data;
}

struct Heard
{
    int calls = 0;
    uint32_t flags = 0;
};

void Hear(void* data, uint32_t flags, void*)
{
    auto* h = static_cast<Heard*>(data);
    h->calls++;
    h->flags = flags;
}

class Notifiers : public exectest::Fixture
{
protected:
    void Start()
    {
        exectest::Fixture::Start();
        g_madeByA = g_madeByB = 0;
        CmdDefine("n.one", cmdtest::Nothing);
        CmdDefineNotifier("notifier.test", DefA, nullptr);
        CmdDefine("n.two", cmdtest::Nothing);
        CmdDefineNotifier("notifier.test", DefB, nullptr);
        CmdDefineContainer("n.boxA", nullptr, nullptr, CMD_CONTAINER_END);
        CmdDefine("n.other", cmdtest::Nothing);
        CmdDefineNotifier("notifier.other", DefB, nullptr);
        CmdDefineContainer("n.boxB", nullptr, nullptr, CMD_CONTAINER_END);
    }
};

TEST_F(Notifiers, ClientsOfCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Heard heard;
    Held client(CommandNotify_CreateClientObject("test client", &heard, Hear));
    ASSERT_NE(client.object, nullptr);
    Held two(CmdSysSpawn(0, "n.two"));
    ASSERT_NE(two.object, nullptr);
    // Twice: the client sits in the notifier twice.
    EXPECT_EQ(CommandNotifyAddClient(two, -1, client), ZTe_OK);
    EXPECT_EQ(CommandNotifyAddClient(two, -1, client), ZTe_OK);
    // One definition per name: the first one's function made the instance.
    EXPECT_EQ(g_madeByA, 1);
    EXPECT_EQ(g_madeByB, 0);
    Held notifier(NotifySysLookup("notifier.test", nullptr));
    ASSERT_NE(notifier.object, nullptr);
    CmdNotify(notifier, 0x40);
    EXPECT_EQ(heard.calls, 2);
    EXPECT_EQ(heard.flags, 0x40u);
    // One detach removes one entry; a client the command does not hold is ignored.
    EXPECT_EQ(CommandNotifyRemoveClient(two, client), ZTe_OK);
    heard.calls = 0;
    CmdNotify(notifier, 1);
    EXPECT_EQ(heard.calls, 1);
    Held stranger(CommandNotify_CreateClientObject("stranger", &heard, Hear));
    EXPECT_EQ(CommandNotifyRemoveClient(two, stranger), ZTe_OK);
    // A command without notifiers takes clients too.
    Held echo(CmdSysSpawn(0, "test.echo"));
    EXPECT_EQ(CommandNotifyAddClient(echo, 0, client), ZTe_OK);
    // Releasing the command takes its clients off the notifier.
    XObjectRelease(two.object);
    two.object = nullptr;
    heard.calls = 0;
    CmdNotify(notifier, 1);
    EXPECT_EQ(heard.calls, 0);
}

TEST_F(Notifiers, ContainerUpdatesHearTheirOwnContainer)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdSysMasterEnable();
    Held boxA(CmdSysSpawn(0, "n.boxA"));
    Held boxB(CmdSysSpawn(0, "n.boxB"));
    ASSERT_NE(boxA.object, nullptr);
    ASSERT_NE(boxB.object, nullptr);
    Heard onA;
    Heard onB;
    Held clientA(CommandNotify_CreateClientObject("on A", &onA, Hear));
    Held clientB(CommandNotify_CreateClientObject("on B", &onB, Hear));
    EXPECT_EQ(CommandNotifyAddClient(boxA, 0, clientA), ZTe_OK);
    EXPECT_EQ(CommandNotifyAddClient(boxB, 0, clientB), ZTe_OK);
    // A member of A changes: A's clients hear it with 0x6 added, B's do not.
    Held notifier(NotifySysLookup("notifier.test", nullptr));
    ASSERT_NE(notifier.object, nullptr);
    CmdNotify(notifier, 0x100);
    EXPECT_EQ(onA.calls, 1);
    EXPECT_EQ(onA.flags, 0x106u);
    EXPECT_EQ(onB.calls, 0);
    EXPECT_EQ(CommandNotifyRemoveClient(boxA, clientA), ZTe_OK);
    CmdNotify(notifier, 0x100);
    EXPECT_EQ(onA.calls, 1);
}

TEST_F(Notifiers, LeftoversAreReportedAtTheLastStop)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Heard heard;
    void* client = CommandNotify_CreateClientObject("forgotten", &heard, Hear);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(CmdSysSandboxBegin(0), ZTe_OK);
    cmdtest::ErrorLines lines;
    DebugCapture capture;
    Stop();
    EXPECT_NE(capture.str().find("ERROR:  1 command sandboxes still on the stack"), std::string::npos);
    EXPECT_NE(capture.str().find("CmdSysShutdown():  \"forgotten\" NICD data not released!"),
              std::string::npos);
    XObjectRelease(client);
}

} // namespace
