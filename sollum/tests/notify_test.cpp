// Notifiers: spawning and sharing by name and arguments, clients, and
// notifier servers made from global ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/notify.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "fault_points.h"

namespace {

std::vector<std::string> g_calls;
int g_heard = 0;

void* Decode(const char* args)
{
    g_calls.push_back(std::string("decode ") + (args ? args : "(null)"));
    return StringCopy(args ? args : "");
}

void FreeState(void* state)
{
    g_calls.push_back(std::string("free ") + static_cast<char*>(state));
    StringFree(static_cast<char*>(state));
}

int EventTest(void*, void*, uint32_t code, void*)
{
    return code == 1;
}

ZTresult Call(void*, void*)
{
    ++g_heard;
    return ZTe_OK;
}

struct ClientTable
{
    ZT_COMMON_SLOTS;
};
ClientTable s_clientTable = {nullptr, nullptr, nullptr};

class NotifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(NotifyStartup(), 1);
        g_calls.clear();
        g_heard = 0;
        if (!XCOMSetPacket("test.client", 0, nullptr, nullptr)) {
            XCOMDefineObject("test.client", nullptr);
            XCOMAddInterface("test.client",
                             GUIDSetAlias("testclient", "D2000000-0000-0000-0000-000000000001"),
                             &s_clientTable);
        }
        NotifierFromGlobalPort("port.notifier", "testport", "testclient", Decode, FreeState, EventTest, Call);
        port = GlobalPortAcquire("testport", nullptr, &portKey, nullptr);
    }
    void TearDown() override { NotifyShutdown(); }
    Port* port = nullptr;
    char portKey = 0;
};

// A spawn that fails at any step leaves no instance and no record of one
// (a port notifier whose port could not take it as a listener leaked it).
TEST_F(NotifyTest, ASpawnThatFailsLeavesNothing)
{
    for (long n = 1;; ++n) {
        void* made = nullptr;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            made = NotifySysSpawn("port.notifier", "sel");
            fired = faults.fired();
        }
        if (!fired) {
            ASSERT_NE(made, nullptr);
            XObjectRelease(made);
            break;
        }
        if (made)
            XObjectRelease(made); // a failure the spawn could bear
        else
            EXPECT_EQ(NotifySysCount(), 0) << "point " << n;
        ASSERT_LT(n, 1000);
    }
    EXPECT_EQ(NotifySysCount(), 1);
}

TEST_F(NotifyTest, SpawnedInstancesAreShared)
{
    void* a = NotifySysSpawn("port.notifier", "sel");
    ASSERT_NE(a, nullptr);
    void* b = NotifySysSpawn("port.notifier", "sel");
    EXPECT_EQ(a, b);
    EXPECT_EQ(NotifySysCount(), 1);
    EXPECT_STREQ(NotifierName(a), "port.notifier");
    EXPECT_STREQ(NotifierArgs(a), "sel");

    void* none = NotifySysSpawn("port.notifier", nullptr);
    void* empty = NotifySysSpawn("port.notifier", "");
    EXPECT_EQ(none, empty);
    EXPECT_EQ(NotifySysCount(), 2);
    EXPECT_EQ(NotifySysSpawn("no.such.notifier", "x"), nullptr);

    // Changing the arguments moves the instance to its new place.
    EXPECT_EQ(NotifierSetArgs(none, "zz"), ZTe_OK);
    void* found = NotifySysLookup("port.notifier", "zz");
    EXPECT_EQ(found, none);
    XObjectRelease(found);
    EXPECT_EQ(NotifySysLookup("port.notifier", ""), nullptr);
    void* first = NotifySysByIndex(0);
    EXPECT_EQ(first, a); // "sel" before "zz"
    XObjectRelease(first);
    EXPECT_EQ(NotifySysByIndex(2), nullptr);

    // The service on "global" answers the same.
    static int application;
    void* global = XObjectAllocate("global", &application, nullptr);
    void* service = XObjectQuery(global, GUIDLookup(ZT_GUID_NOTIFYSERVICE));
    ASSERT_NE(service, nullptr);
    auto* table = static_cast<const IZtNotifyServiceTable*>(static_cast<ZtEntry*>(service)->table);
    void* out = nullptr;
    EXPECT_EQ(table->Spawn(service, "no.such.notifier", "", &out), ZTe_NOTFOUND);
    EXPECT_EQ(table->Lookup(service, "port.notifier", "sel", &out), ZTe_OK);
    EXPECT_EQ(out, a);
    XObjectRelease(out);
    const char* name = nullptr;
    EXPECT_EQ(table->NameByIndex(service, 1, &name), ZTe_OK);
    EXPECT_STREQ(name, "port.notifier");
    EXPECT_EQ(table->ByIndex(service, 5, &out), ZTe_OUTOFBOUNDS);
    XObjectRelease(service);
    XObjectRelease(global);

    for (void* n : {a, b, none, empty})
        XObjectRelease(n);
}

TEST_F(NotifyTest, ClientsHearThePortEventsTheTestLetsThrough)
{
    void* n = NotifySysSpawn("port.notifier", "x");
    static int data;
    void* client = XObjectAllocate("test.client", &data, nullptr);
    EXPECT_EQ(NotifierAddClient(n, client), ZTe_OK);
    EXPECT_EQ(NotifierAddClient(n, client), ZTe_INVALIDARG);
    PortNotify(port, &portKey, 2, nullptr);
    EXPECT_EQ(g_heard, 0);
    PortNotify(port, &portKey, 1, nullptr);
    EXPECT_EQ(g_heard, 1);
    EXPECT_EQ(NotifierRemoveClient(n, client), ZTe_OK);
    EXPECT_EQ(NotifierRemoveClient(n, client), ZTe_NOTFOUND);
    PortNotify(port, &portKey, 1, nullptr);
    EXPECT_EQ(g_heard, 1);

    // A client without the interface is refused.
    void* global = XObjectAllocate("global", &data, nullptr);
    EXPECT_NE(NotifierAddClient(n, global), ZTe_OK);
    XObjectRelease(global);

    // New arguments free the old state before decoding the new text.
    g_calls.clear();
    EXPECT_EQ(NotifierSetArgs(n, "y"), ZTe_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"free x", "decode y"}));
    XObjectRelease(client);
    XObjectRelease(n);
}

} // namespace
