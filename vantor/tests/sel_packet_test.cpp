// The selection's faces in the object model: the "selPacket" object, the
// service and lookup interfaces of "global" through their raw slots, and
// the listener translator's time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ztselect.h>

#include <vantor/sel.h>
#include <vantor/selpacket.h>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/xcom.h>

#include "sel_test_util.h"

namespace {

class Service : public SelFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SelFixture::SetUp());
        service = GlobalService(GUIDLookup(ZT_GUID_SELECTIONSERVICE));
        ASSERT_NE(service, nullptr);
        lookup = GlobalService(GUIDLookup(SEL_GUID_LOOKUP));
        ASSERT_NE(lookup, nullptr);
    }

    void TearDown() override
    {
        if (service)
            XObjectRelease(service);
        if (lookup)
            XObjectRelease(lookup);
        SelFixture::TearDown();
    }

    const SelServiceTable* S() const
    {
        return static_cast<const SelServiceTable*>(static_cast<ZtEntry*>(service)->table);
    }
    const SelLookupTable* L() const
    {
        return static_cast<const SelLookupTable*>(static_cast<ZtEntry*>(lookup)->table);
    }

    std::vector<int> Loop(bool queued, uint32_t type)
    {
        std::vector<int> out;
        void* packet = nullptr;
        void* h = nullptr;
        do {
            h = queued ? S()->QueuedWalk(service, h, type, &packet)
                       : S()->LoopWalk(service, h, type, &packet);
            if (h)
                out.push_back(static_cast<Vert*>(packet)->index);
        } while (h);
        EXPECT_EQ(packet, nullptr);
        return out;
    }

    void* service = nullptr;
    void* lookup = nullptr;
};

TEST_F(Service, SlotsReachTheSelection)
{
    Vert a{1, 1, 0}, b{2, 2, 0}, c{1, 3, 0};
    // Changes through slots 10 to 14.
    for (Vert* v : {&a, &b, &c})
        EXPECT_EQ(S()->Select(service, kVerx, v), ZTe_OK);
    EXPECT_EQ(SelNumElements(kVerx), 3);
    EXPECT_EQ(S()->Deselect(service, kVerx, &b), ZTe_OK);
    EXPECT_EQ(SelTestElement(kVerx, &b), 16);
    EXPECT_EQ(S()->Remove(service, kVerx, &b), ZTe_OK);
    EXPECT_EQ(SelTestElement(kVerx, &b), 0);
    EXPECT_EQ(S()->Toggle(service, kVerx, &b), ZTe_OK);
    EXPECT_EQ(SelCheckElement(kVerx, &b), 1);
    EXPECT_EQ(S()->Select(service, 0x564D4150, &b), ZTe_OK); // nobody's type: nothing
    for (const SelEventRecord& e : events)
        EXPECT_EQ(e.type, kVerx);

    // Queries.
    EXPECT_EQ(S()->Count(service, kVerx), 3);
    EXPECT_EQ(IndexOf(S()->Primary(service, kVerx)), 1);
    EXPECT_EQ(IndexOf(S()->ByIndex(service, kVerx, 1)), 3);
    EXPECT_EQ(IndexOf(S()->ByIndex(service, kVerx, 2)), 2);
    EXPECT_EQ(S()->ByIndex(service, kVerx, 3), nullptr);
    EXPECT_EQ(S()->Test(service, kVerx, &c), 10);
    EXPECT_EQ(S()->Test(service, kVerx, &b), 14);
    EXPECT_EQ(Loop(false, kVerx), (std::vector<int>{1, 3, 2}));
    // The queued loop visits the subtypes of the subpriority queue.
    EXPECT_EQ(Loop(true, kVerx), (std::vector<int>{1, 3, 2}));
    ClientScope scope(nullptr);
    SelClient* client = scope.client;
    ASSERT_NE(client, nullptr);
    SelClientSetType(client, 0, kVerx);
    SelClientSetFilter(client, [](void*, int32_t, uint32_t sub) { return sub == 2 ? 1 : 0; });
    SelClientSetTopmost(client, 0);
    EXPECT_EQ(Loop(true, kVerx), std::vector<int>{2});
    EXPECT_TRUE(Loop(true, 0x564D4150).empty());

    EXPECT_EQ(S()->Drop(service, kVerx), ZTe_OK);
    EXPECT_EQ(SelNumElements(kVerx), 0);
    EXPECT_EQ(S()->Reserved3(service), ZTe_NOTIMPL);
    EXPECT_EQ(S()->Reserved15(service), ZTe_NOTIMPL);
    EXPECT_EQ(S()->Reserved17(service), ZTe_NOTIMPL);
}

TEST_F(Service, LookupsAndTypeObjects)
{
    for (int lookupIfc = 0; lookupIfc < 2; ++lookupIfc) {
        SCOPED_TRACE(lookupIfc ? "lookup" : "service");
        void* self = lookupIfc ? lookup : service;
        auto name = lookupIfc ? L()->TypeName : S()->TypeName;
        auto code = lookupIfc ? L()->TypeCode : S()->TypeCode;
        auto object = lookupIfc ? L()->TypeObject : S()->TypeObject;
        EXPECT_STREQ(name(self, kVerx), "vertex");
        EXPECT_EQ(name(self, 0x564D4150), nullptr);
        EXPECT_EQ(code(self, "vertex"), kVerx);
        EXPECT_EQ(code(self, "Vertex"), 0u);
        void* out = &out;
        EXPECT_EQ(object(self, "nothing", &out), ZTe_NOTFOUND);
        EXPECT_EQ(out, &out);
        ASSERT_EQ(object(self, "vertex", &out), ZTe_OK);
        const auto* t = static_cast<const SelectionTypeTable*>(static_cast<ZtEntry*>(out)->table);
        EXPECT_EQ(t->PacketSize(out), sizeof(Vert));
        EXPECT_EQ(t->Flags(out), 1u);
        EXPECT_EQ(t->Table(out), nullptr);
        Vert a{1, 1, 0}, b{1, 2, 0}, c{7, 0, 0};
        EXPECT_EQ(t->Compare(out, &a, &b), -1);
        EXPECT_EQ(t->Subtype(out, &c), 7u);
        XObjectRelease(out);
    }
    EXPECT_EQ(L()->Reserved3(lookup), ZTe_NOTIMPL);
    // Without a compare function, packets compare by address.
    void* item = nullptr;
    ASSERT_EQ(L()->TypeObject(lookup, "item", &item), ZTe_OK);
    int x, y;
    const auto* t = static_cast<const SelectionTypeTable*>(static_cast<ZtEntry*>(item)->table);
    EXPECT_EQ(t->Compare(item, &x, &y), &x < &y ? -1 : 1);
    EXPECT_EQ(t->Subtype(item, &x), 0u);
    XObjectRelease(item);
}

double g_time = -1;

TEST_F(Service, ListenerHearsTheTime)
{
    static IZtSelectionListenerTable table = {};
    table.Time = [](void*, double time) { g_time = time; };
    ZtEntry listener = {&table, nullptr};
    SelSetTime(4.25);
    SelListenerTranslate(&listener, nullptr, SELEV_TIME, nullptr);
    EXPECT_EQ(g_time, 4.25);
    // Events a listener object does not hear.
    for (uint32_t code : {SELEV_IMPLICIT, SELEV_TIMESET, SELEV_KEYTIME})
        SelListenerTranslate(&listener, nullptr, code, nullptr);
}

} // namespace
