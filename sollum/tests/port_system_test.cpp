// Notification ports: filters, disable counts, changes to the listener list
// during a delivery, owner keys and owner events, object listeners, global
// and public ports, the asynchronous queue and the object-model faces.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <capture.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

namespace {

struct Heard
{
    void* user;
    uint32_t code;
    void* data;
};
std::vector<Heard> g_heard;

void Record(void* user, void* /*portData*/, uint32_t code, void* data)
{
    g_heard.push_back({user, code, data});
}

struct OwnerEvent
{
    int32_t event;
    void* key;
};
std::vector<OwnerEvent> g_owner;
void Owner(void* /*ownerKey*/, void* /*portData*/, int32_t event, void* key)
{
    g_owner.push_back({event, key});
}

std::vector<void*> Users()
{
    std::vector<void*> out;
    for (const Heard& h : g_heard)
        out.push_back(h.user);
    return out;
}

int g_key; // the owner key of the test ports
void* Key()
{
    return &g_key;
}

class Ports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PortsStartup(), 1);
        g_heard.clear();
        g_owner.clear();
        port = PortCreate(this, Key(), Owner);
        ASSERT_MADE(port);
    }
    void TearDown() override
    {
        PortDestroy(port);
        PortsShutdown();
    }
    Port* port = nullptr;
};

TEST_F(Ports, SendWithAnotherOwnerKeyDeliversAndQueuesNothing)
{
    int a = 0;
    PortAttach(port, &a, Record);
    PortNotify(port, nullptr, 1, nullptr);
    PortSetAsync(port, nullptr);
    PortNotify(port, &a, 2, nullptr);
    PortProcessQueued();
    EXPECT_TRUE(g_heard.empty());
    PortNotify(port, Key(), 3, &a);
    EXPECT_TRUE(g_heard.empty()) << "queued, not delivered";
    PortProcessQueued();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].code, 3u);
    EXPECT_EQ(g_heard[0].data, &a);
}

TEST_F(Ports, IncludeAndExcludeMasksAgainstEventCodes)
{
    struct Case
    {
        uint32_t include, exclude, code;
        bool heard;
    };
    const Case cases[] = {
        {0x6, 0x4, 0x2, true},  {0x6, 0x4, 0x4, false}, {0x6, 0x4, 0x6, false}, {0x6, 0x4, 0x1, false},
        {0x0, 0x0, 0x1, true},  {0x0, 0x1, 0x3, false}, {0x0, 0x1, 0x2, true},  {0x3, 0x0, 0x2, true},
        {0x3, 0x0, 0x4, false}, {0x0, 0x0, 0x0, true},  {0x1, 0x0, 0x0, false},
    };
    int a = 0;
    PortAttach(port, &a, Record);
    for (const Case& c : cases) {
        g_heard.clear();
        PortSetFilter(port, &a, c.include, c.exclude);
        PortNotify(port, Key(), c.code, nullptr);
        EXPECT_EQ(g_heard.size(), c.heard ? 1u : 0u)
            << "include " << c.include << " exclude " << c.exclude << " code " << c.code;
    }
    PortSetFilter(port, &g_heard, 0x1, 0); // unknown key: ignored
}

TEST_F(Ports, DisableCountsNest)
{
    int a = 0, b = 0;
    PortAttach(port, &a, Record);
    PortAttach(port, &b, Record);
    PortDisable(port, &a);
    PortDisable(port, &a);
    PortEnable(port, &a);
    PortNotify(port, Key(), 1, nullptr);
    EXPECT_EQ(Users(), std::vector<void*>{&b});
    PortEnable(port, &a);
    g_heard.clear();
    PortNotify(port, Key(), 1, nullptr);
    EXPECT_EQ(Users(), (std::vector<void*>{&a, &b}));
    PortDisable(port, &g_key); // unknown key: ignored
}

// Listeners that change the listener list while they hear an event.
struct Actor
{
    explicit Actor(Port* p)
        : port(p)
    {}
    Port* port;
    std::function<void(Actor&, uint32_t)> act;
    int heard = 0;
};
void Act(void* user, void*, uint32_t code, void* data)
{
    auto* actor = static_cast<Actor*>(user);
    actor->heard++;
    g_heard.push_back({user, code, data});
    if (actor->act)
        actor->act(*actor, code);
}

TEST_F(Ports, DetachDuringDeliveryStopsTheListenerAtOnce)
{
    Actor first{port}, second{port}, third{port};
    first.act = [&](Actor& self, uint32_t code) {
        if (code == 1) {
            PortDetach(self.port, &third);            // another listener
            PortDetach(self.port, &self);             // itself
            PortNotify(self.port, Key(), 2, nullptr); // nested send
        }
    };
    PortAttach(port, &first, Act);
    PortAttach(port, &second, Act);
    PortAttach(port, &third, Act);
    PortNotify(port, Key(), 1, nullptr);
    // first hears 1; the nested 2 reaches second only; then second hears 1.
    EXPECT_EQ(Users(), (std::vector<void*>{&first, &second, &second}));
    EXPECT_EQ(g_heard[1].code, 2u);
    EXPECT_EQ(g_heard[2].code, 1u);
    EXPECT_EQ(third.heard, 0);
    EXPECT_EQ(port->depth, 0);
    EXPECT_EQ(port->removalPending, 0);
    EXPECT_EQ(EListCount(&port->listeners), 1) << "detached records freed when the outer send ended";
    // The owner heard both detaches.
    ASSERT_EQ(g_owner.size(), 5u);
    EXPECT_EQ(g_owner[3].event, PORT_OWNER_DETACH);
    EXPECT_EQ(g_owner[3].key, &third);
    EXPECT_EQ(g_owner[4].key, &first);
}

TEST_F(Ports, ListenerAttachedDuringDeliveryHearsTheCurrentEvent)
{
    Actor first{port}, late{port};
    first.act = [&](Actor& self, uint32_t) { PortAttach(self.port, &late, Act); };
    PortAttach(port, &first, Act);
    PortNotify(port, Key(), 5, nullptr);
    EXPECT_EQ(Users(), (std::vector<void*>{&first, &late}));
    EXPECT_EQ(g_heard[1].code, 5u);
}

TEST_F(Ports, ReattachDuringDeliveryLeavesOneListener)
{
    Actor first{port}, second{port};
    first.act = [&](Actor& self, uint32_t) {
        if (self.heard == 1)
            PortAttach(self.port, &second, Act); // second is already attached
    };
    PortAttach(port, &first, Act);
    PortAttach(port, &second, Act);
    PortNotify(port, Key(), 1, nullptr);
    // The old record is skipped; the new one, at the tail, hears the event once.
    EXPECT_EQ(Users(), (std::vector<void*>{&first, &second}));
    EXPECT_EQ(EListCount(&port->listeners), 2);
}

TEST_F(Ports, AttachingTwiceKeepsTheNewerListenerWithoutDetachEvent)
{
    int a = 0, b = 0;
    auto other = [](void* user, void*, uint32_t code, void*) {
        g_heard.push_back({user, code + 100, nullptr});
    };
    PortAttach(port, &a, Record);
    PortAttach(port, &b, Record);
    PortAttach(port, &a, other);
    EXPECT_EQ(EListCount(&port->listeners), 2);
    PortNotify(port, Key(), 1, nullptr);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].user, &b);
    EXPECT_EQ(g_heard[1].user, &a);
    EXPECT_EQ(g_heard[1].code, 101u) << "the newer callback, now at the tail";
    ASSERT_EQ(g_owner.size(), 3u);
    for (const OwnerEvent& e : g_owner)
        EXPECT_EQ(e.event, PORT_OWNER_ATTACH);
    PortDetach(port, &a);
    PortDetach(port, &a); // unknown now: nothing
    EXPECT_EQ(PortDetachObject(port, &a), 0);
    EXPECT_EQ(g_owner.size(), 4u);
}

TEST_F(Ports, NotifyClientReachesOneListenerEvenOnAnAsynchronousPort)
{
    int a = 0, b = 0;
    PortAttach(port, &a, Record);
    PortAttach(port, &b, Record);
    PortSetAsync(port, nullptr);
    PortNotifyClient(port, Key(), &b, 7, nullptr);
    EXPECT_EQ(Users(), std::vector<void*>{&b});
    g_heard.clear();
    PortNotifyClient(port, Key(), nullptr, 7, nullptr);
    EXPECT_EQ(Users(), (std::vector<void*>{&a, &b}));
}

// --- Object listeners ------------------------------------------------------------

struct ListenTable
{
    ZT_COMMON_SLOTS;
    void (*Changed)(void* self, uint32_t code);
};
std::vector<std::pair<int, uint32_t>> g_objectHeard; // (which interface, code)
void ChangedA(void*, uint32_t code)
{
    g_objectHeard.push_back({1, code});
}
void ChangedB(void*, uint32_t code)
{
    g_objectHeard.push_back({2, code});
}
ListenTable s_a = {nullptr, nullptr, nullptr, ChangedA};
ListenTable s_b = {nullptr, nullptr, nullptr, ChangedB};
constexpr const char* kIfcA = "7B9F0A10-0000-4000-8000-00000000000A";
constexpr const char* kIfcB = "7B9F0A10-0000-4000-8000-00000000000B";
constexpr const char* kIfcC = "7B9F0A10-0000-4000-8000-00000000000C";

void Translate(void* ifc, void*, uint32_t code, void*)
{
    static_cast<const ListenTable*>(static_cast<ZtEntry*>(ifc)->table)->Changed(ifc, code);
}

std::vector<std::pair<void*, int>> g_refs;
void Reference(void* data, int flag)
{
    g_refs.push_back({data, flag});
}

class PortObjects : public Ports
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Ports::SetUp());
        g_objectHeard.clear();
        g_refs.clear();
        XCOMDefineObject("test.listener", Reference);
        XCOMAddInterface("test.listener", GUIDLookup(kIfcA), &s_a);
        XCOMAddInterface("test.listener", GUIDLookup(kIfcB), &s_b);
    }
};

TEST_F(PortObjects, FirstAnsweredTranslatorIsUsedAndReferencesAreKept)
{
    int data = 0;
    void* object = XObjectAllocate("test.listener", &data, nullptr);
    ASSERT_MADE(object);
    PortAddTranslator(port, GUIDLookup(kIfcC), Translate);
    EXPECT_EQ(PortAttachObject(port, object), 0) << "answers no translator";
    EXPECT_TRUE(g_owner.empty());

    PortAddTranslator(port, GUIDLookup(kIfcB), Translate);
    PortAddTranslator(port, GUIDLookup(kIfcA), Translate);
    EXPECT_EQ(PortAttachObject(port, object), 1);
    PortNotify(port, Key(), 9, nullptr);
    ASSERT_EQ(g_objectHeard.size(), 1u);
    EXPECT_EQ(g_objectHeard[0], (std::pair<int, uint32_t>{2, 9u}));

    XObjectRelease(object);
    EXPECT_EQ(g_refs.size(), 1u) << "the listener keeps the object alive";
    EXPECT_EQ(PortDetachObject(port, object), 1);
    ASSERT_EQ(g_refs.size(), 2u);
    EXPECT_EQ(g_refs[1].second, 0) << "released with its listener";
}

// --- Global and public ports -----------------------------------------------------

TEST_F(Ports, AttachBeforeAcquireIsReportedToTheOwner)
{
    int a = 0, b = 0;
    EXPECT_EQ(GlobalPortAttach("test.global", &a, Record), 1);
    EXPECT_EQ(GlobalPortAttach("test.global", &b, Record), 1);
    Port* global = GlobalPortAcquire("test.global", this, Key(), Owner);
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(g_owner.size(), 2u);
    EXPECT_EQ(g_owner[0].key, &a);
    EXPECT_EQ(g_owner[1].key, &b);
    EXPECT_EQ(GlobalPortAcquire("test.global", this, Key(), Owner), global) << "found by name";
    g_owner.clear();

    GlobalPortDisable("test.global", &a);
    PortNotify(global, Key(), 4, nullptr);
    GlobalPortEnable("test.global", &a);
    GlobalPortSetFilter("test.global", &b, 0x8, 0);
    PortNotify(global, Key(), 4, nullptr);
    EXPECT_EQ(Users(), (std::vector<void*>{&b, &a}));
    GlobalPortDetach("test.global", &a);
    GlobalPortDetach("no.such.port", &a);
    EXPECT_EQ(g_owner.size(), 1u);
}

TEST_F(Ports, PublicPortIsFreedWithItsLastListener)
{
    int a = 0, b = 0;
    PublicPortNotify("test.public", 1, nullptr); // does not create it
    EXPECT_EQ(PublicPortAttach("test.public", &a, Record), 1);
    EXPECT_EQ(PublicPortAttach("test.public", &b, Record), 1);
    PublicPortNotify("test.public", 1, nullptr);
    EXPECT_EQ(g_heard.size(), 2u);
    PublicPortDetach("test.public", &a);
    PublicPortNotify("test.public", 2, nullptr);
    EXPECT_EQ(g_heard.size(), 3u);
    PublicPortDetach("test.public", &b); // the last: the port goes
    PublicPortNotify("test.public", 3, nullptr);
    EXPECT_EQ(g_heard.size(), 3u);
    // A fresh attach makes a new port; the next sender's key is the public one again.
    EXPECT_EQ(PublicPortAttach("test.public", &a, Record), 1);
    PublicPortNotify("test.public", 4, nullptr);
    EXPECT_EQ(g_heard.size(), 4u);
    PublicPortDetach("test.public", &a);
}

TEST(PortsModule, ShutdownReportsUnfreedPublicPorts)
{
    ASSERT_EQ(PortsStartup(), 1);
    int a = 0;
    PublicPortAttach("left.open", &a, Record);
    GlobalPortAttach("a.global", &a, Record);
    DBenable(2);
    DebugCapture capture;
    PortsShutdown();
    DBenable(0);
    EXPECT_NE(capture.str().find("Public port left.open unfreed\n"), std::string::npos);
}

// --- The asynchronous queue ----------------------------------------------------------

std::vector<std::pair<void*, uint32_t>> g_released;
void Released(void* data, uint32_t code)
{
    g_released.push_back({data, code});
}

struct Sender
{
    Port* port;
    int base;
    int count;
};
int32_t SendFromWorker(MTThread*, void* arg)
{
    auto* s = static_cast<Sender*>(arg);
    for (int i = 0; i < s->count; ++i)
        PortNotify(s->port, Key(), static_cast<uint32_t>(s->base + i),
                   reinterpret_cast<void*>(intptr_t(i + 1)));
    return 0;
}

std::atomic<int> g_tickles{0};

TEST_F(Ports, WorkerEventsReachTheMainThreadInOrder)
{
    int a = 0;
    g_released.clear();
    g_tickles = 0;
    PortSetTickle([] { g_tickles++; });
    PortAttach(port, &a, Record);
    PortSetAsync(port, Released);
    Sender sender{port, 1000, 50};
    MTThread* t = MTThreadCreate(SendFromWorker, &sender, MT_PRIORITY_NORMAL);
    ASSERT_MADE(t);
    MTThreadRun(t);
    MTThreadWait(t);
    MTThreadDestroy(t);
    EXPECT_EQ(g_tickles.load(), 50);
    EXPECT_TRUE(g_heard.empty());
    PortProcessQueued();
    ASSERT_EQ(g_heard.size(), 50u);
    ASSERT_EQ(g_released.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(g_heard[i].code, uint32_t(1000 + i));
        EXPECT_EQ(g_released[i].second, uint32_t(1000 + i));
    }
    PortSetTickle(nullptr);
}

TEST_F(Ports, EventsQueuedDuringProcessingAreDeliveredInTheSameCall)
{
    Actor actor{port};
    actor.act = [](Actor& self, uint32_t code) {
        if (code == 1)
            PortNotify(self.port, Key(), 2, nullptr);
    };
    PortAttach(port, &actor, Act);
    PortSetAsync(port, nullptr);
    PortNotify(port, Key(), 1, nullptr);
    PortProcessQueued();
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].code, 2u);
}

TEST_F(Ports, ClearedEventsAreReleasedNotDelivered)
{
    int a = 0;
    g_released.clear();
    PortAttach(port, &a, Record);
    PortSetAsync(port, Released);
    Port* other = PortCreate(nullptr, Key(), nullptr);
    ASSERT_MADE(other);
    PortSetAsync(other, Released);
    int x = 0, y = 0;
    PortNotify(port, Key(), 1, &x);
    PortNotify(other, Key(), 2, &x); // another port's event with the same datum
    PortNotify(port, Key(), 3, &y);
    PortNotify(port, Key(), 4, &y);
    PortNotify(port, Key(), 5, &x);
    PortAsyncClearEvent(port, &x);
    ASSERT_EQ(g_released.size(), 2u);
    EXPECT_EQ(g_released[0].second, 1u);
    EXPECT_EQ(g_released[1].second, 5u);
    uint32_t three = 3;
    PortAsyncClearEvents(
        port, [](void* test, uint32_t code, void*) { return int(code == *static_cast<uint32_t*>(test)); },
        &three);
    EXPECT_EQ(g_released.size(), 3u);
    // Destroying a port discards what it still has queued.
    PortDestroy(other);
    EXPECT_EQ(g_released.size(), 4u);
    EXPECT_EQ(g_released[3].second, 2u);
    PortProcessQueued();
    EXPECT_EQ(Users(), std::vector<void*>{&a});
    EXPECT_EQ(g_heard[0].code, 4u);
    EXPECT_EQ(g_released.size(), 5u);
}

// --- Object-model faces ----------------------------------------------------------------

TEST_F(PortObjects, ServiceAndListenerInterfaces)
{
    int data = 0;
    void* object = XObjectAllocate("test.listener", &data, nullptr);
    ASSERT_MADE(object);
    Port* global = GlobalPortAcquire("svc.global", nullptr, Key(), nullptr);
    ASSERT_MADE(global);
    PortAddTranslator(global, GUIDLookup(kIfcA), Translate);
    PublicPortAddTranslator("svc.public", GUIDLookup(kIfcB), Translate);
    int user = 0;
    PublicPortAttach("svc.public", &user, Record);

    int g = 0;
    void* globalObject = XObjectAllocate("global", &g, GUIDLookup("portservice"));
    ASSERT_NE(globalObject, nullptr);
    auto* service = static_cast<IZtPortService*>(globalObject);
    EXPECT_EQ(service->table->Reserved(service), ZTe_NOTIMPL);
    EXPECT_EQ(service->table->AttachAll(service, object), ZTe_OK);
    PortNotify(global, Key(), 1, nullptr);
    PublicPortNotify("svc.public", 2, nullptr);
    EXPECT_EQ(g_objectHeard, (std::vector<std::pair<int, uint32_t>>{{1, 1u}, {2, 2u}}));
    EXPECT_EQ(service->table->DetachAll(service, object), ZTe_OK);
    PortNotify(global, Key(), 1, nullptr);
    EXPECT_EQ(g_objectHeard.size(), 2u);

    // A container hands plug-ins a listener face on one of its ports.
    PortAddTranslator(port, GUIDLookup(kIfcA), Translate);
    auto* face = static_cast<IZtPort*>(PortListenerIfc(object, nullptr, port));
    ASSERT_NE(face, nullptr);
    // (A null identifier asks for the listener face: the other one must be
    // had first.)
    const ZtGUID* other = GUIDLookup(kIfcC);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PortListenerIfc(object, other, port), nullptr);
    EXPECT_EQ(face->table->Detach(face, object), ZTe_NOTFOUND);
    EXPECT_EQ(face->table->Attach(face, object), ZTe_OK);
    PortNotify(port, Key(), 3, nullptr);
    EXPECT_EQ(g_objectHeard.back(), (std::pair<int, uint32_t>{1, 3u}));
    EXPECT_EQ(face->table->Detach(face, object), ZTe_OK);
    XObjectRelease(face);

    PublicPortDetach("svc.public", &user);
    XObjectRelease(globalObject);
    XObjectRelease(object);
}

} // namespace
