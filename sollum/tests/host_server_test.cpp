// The server registry: classes, servers and tags, lookups, the host port's
// announcements, instances under the host lock, factory servers whose tags
// come from a tags-only instance, and the rules for replacing servers.
#include "host_test_util.h"

#include <sollum/ckpt.h>

using namespace plugtest;

namespace {

void* g_made;
void* MakeNothing(void*)
{
    return nullptr;
}
void* MakeLoader(void* data)
{
    return g_made = MakeFakeLoader(data);
}

// A plug-in's factory object: a server "thing" of class "scene" whose
// instances describe two tags.
int g_spawns;
int g_realSpawns;

int32_t ThingTags_Count(void*) noexcept
{
    return 2;
}
ZTresult ThingTags_Describe(void*, int32_t i, ZtTagEntry* out) noexcept
{
    static const char* names[] = {"server.username", "thing.kind"};
    static const char* values[] = {"The Thing", "big"};
    out->name = names[i];
    out->value = values[i];
    out->klass = nullptr;
    return ZTe_OK;
}
IZtTagDescriptionTable g_thingTags = {nullptr, nullptr, nullptr, ThingTags_Count, ThingTags_Describe};

ZTresult Factory_Name(void*, const char** out) noexcept
{
    *out = "thing";
    return ZTe_OK;
}
// A plug-in's methods are boundaries: what fails inside them (the engine's
// calls raise into the caller's frame) answers a failure code.
ZTresult Factory_Class(void*, ZtGUID* out) noexcept
{
    const ZtGUID* scene = GUIDLookup("scene");
    if (!scene)
        return ZTe_FAILED;
    *out = *scene;
    return ZTe_OK;
}
ZTresult Factory_Spawn(void*, void** out) noexcept
{
    ++g_spawns;
    *out = nullptr;
    return CkptBoundary([&] {
        void* global = XObjectAllocate("global", nullptr, GUIDLookup("hostservice"));
        if (!global)
            return ZTe_FAILED;
        auto* hs = static_cast<IZtHostService*>(global);
        g_realSpawns += hs->table->SpawningForReal(global);
        XObjectRelease(global);
        *out = XObjectAllocate("test.thing", nullptr, GUIDLookup(ZT_GUID_TAGDESCRIPTION));
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}
IZtFactoryTable g_factoryTable = {
    nullptr, nullptr, nullptr, Factory_Name, nullptr,       Factory_Class,
    nullptr, nullptr, nullptr, nullptr,      Factory_Spawn,
};

class Registry : public HostTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostTest::SetUp());
        XCOMDefineObject("test.thing", nullptr);
        XCOMAddInterface("test.thing", GUIDLookup(ZT_GUID_TAGDESCRIPTION), &g_thingTags);
        XCOMDefineObject("test.factory", nullptr);
        XCOMAddInterface("test.factory", GUIDLookup("factory"), &g_factoryTable);
        g_spawns = g_realSpawns = 0;
    }
};

TEST_F(Registry, AddsLooksUpAndCountsServersInNameOrder)
{
    FakeLoader a, b, c;
    DebugCapture cap;
    ServerRecord* sb = AddLoader("b", &b, "image");
    ServerRecord* sa = AddLoader("a", &a, "image");
    ServerRecord* sc = HostAddBuiltIn("loader", "C", MakeFakeLoader, &c); // upper case sorts first
    ASSERT_TRUE(sa && sb && sc);
    EXPECT_NE(cap.str().find("[plugin] added server <loader:a>\n"), std::string::npos);

    EXPECT_EQ(HostLookupServer("loader", "a", 0), sa);
    EXPECT_EQ(HostTestServer("loader", "b"), 1);
    EXPECT_EQ(HostTestServer("loader", "zz"), 0);
    // $ZEZE is built in as well.
    EXPECT_EQ(HostNumServers("loader"), 4);
    EXPECT_EQ(ServerByIndex("loader", 0), HostLookupServer("loader", "$ZEZE", 0));
    EXPECT_EQ(ServerByIndex("loader", 1), sc);
    EXPECT_EQ(ServerByIndex("loader", 2), sa);
    EXPECT_EQ(ServerByIndex("loader", -1), nullptr);
    EXPECT_EQ(ServerByIndex("loader", 4), nullptr);
    EXPECT_EQ(ServerGetIndex("loader", "b"), 3);
    EXPECT_EQ(ServerGetIndex("loader", "nope"), -1);
    EXPECT_STREQ(ServerClass(sa), "loader");
    EXPECT_STREQ(ServerName(sa), "a");
    EXPECT_EQ(ServerModule(sa), nullptr);

    cap.clear();
    EXPECT_EQ(HostLookupServer("loader", "nope", 1), nullptr);
    EXPECT_EQ(cap.str(), "can't find loader:nope -- no such server\n");
    EXPECT_EQ(HostNumServers("saver"), 0);
}

TEST_F(Registry, TagsAndUserNames)
{
    FakeLoader l;
    ServerRecord* s = HostAddBuiltIn("loader", "tagged", MakeFakeLoader, &l);
    EXPECT_STREQ(ServerUserName(s), "tagged");
    EXPECT_EQ(HostAddTag(s, "x", nullptr), 0);
    EXPECT_EQ(ServerTagCount(s), 0);
    EXPECT_EQ(HostAddTag(s, "server.username", "Tagged"), 1);
    EXPECT_EQ(HostAddTag(s, "loader.classList", "image"), 1);
    EXPECT_EQ(HostAddTag(s, "server.username", "Renamed"), 1); // replaced in place
    EXPECT_EQ(ServerTagCount(s), 2);
    const char* name = nullptr;
    EXPECT_STREQ(ServerTagByIndex(s, 0, &name), "Renamed");
    EXPECT_STREQ(name, "server.username");
    name = "untouched";
    EXPECT_EQ(ServerTagByIndex(s, 2, &name), nullptr);
    EXPECT_STREQ(name, "untouched");
    EXPECT_STREQ(ServerGetInfoTag(s, "loader.classList"), "image");
    EXPECT_EQ(ServerGetInfoTag(s, "loader"), nullptr);

    EXPECT_STREQ(ServerUserName(s), "Renamed");
    HostSetUsernameFunc(
        [](const char* text) -> const char* { return strcmp(text, "Renamed") == 0 ? "Shown" : text; });
    EXPECT_STREQ(ServerUserName(s), "Shown");
    HostSetUsernameFunc(nullptr);
}

TEST_F(Registry, PortAnnouncesClassesServersTagsAndRemovals)
{
    FakeLoader l;
    ServerRecord* s = HostAddBuiltIn("saver", "one", MakeFakeLoader, &l);
    HostAddTag(s, "saver.dosType", "*.one");
    ServerRemove(s);
    std::vector<uint32_t> codes;
    for (const Heard& h : Events())
        codes.push_back(h.code);
    ASSERT_EQ(codes, (std::vector<uint32_t>{0x20000, 0x20001, 0x20003, 0x20004}));
    EXPECT_EQ(Events()[0].a, "saver");
    EXPECT_EQ(Events()[1].a, "saver");
    EXPECT_EQ(Events()[1].b, "one");
    EXPECT_EQ(HostTestServer("saver", "one"), 0);
}

TEST_F(Registry, EventTextIsBoundedForLongNames)
{
    std::string longName(2000, 'n');
    FakeLoader l;
    ASSERT_TRUE(HostAddBuiltIn("saver", longName.c_str(), MakeFakeLoader, &l));
    ASSERT_FALSE(Events().empty()); // an announcement that could not be made
    ASSERT_EQ(Events().back().code, 0x20001u);
    EXPECT_EQ(Events().back().a, "saver");
    EXPECT_EQ(Events().back().b.size(), 512u - 6 - 1); // "saver", two zero bytes
}

TEST_F(Registry, ClassManagerSeesExistingAndNewServers)
{
    static std::vector<std::string> managed;
    managed.clear();
    FakeLoader l;
    HostAddBuiltIn("saver", "old", MakeFakeLoader, &l);
    HostManageClass("saver", [](ServerRecord* s) { managed.push_back(ServerName(s)); });
    HostAddBuiltIn("saver", "new", MakeFakeLoader, &l);
    EXPECT_EQ(managed, (std::vector<std::string>{"old", "new"}));
    HostManageClass("saver", nullptr);
}

TEST_F(Registry, MissingServerFunctionIsRetriedWhileItSucceeds)
{
    static int calls;
    calls = 0;
    HostMissingFunc([](void*, const char*, const char*) { return ++calls == 1 ? 1 : 0; }, nullptr);
    DebugCapture cap;
    EXPECT_EQ(HostLookupServer("saver", "ghost", 1), nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(HostLookupServer("saver", "ghost", 0), nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(HostTestServer("saver", "ghost"), 0);
    EXPECT_EQ(calls, 2);
    HostMissingFunc(nullptr, nullptr);
}

TEST_F(Registry, InstancesAreMappedAndDeleted)
{
    FakeLoader l;
    ServerRecord* s = HostAddBuiltIn("loader", "made", MakeLoader, &l);
    DebugCapture cap;
    void* a = ServerAllocate(s);
    ASSERT_EQ(a, g_made);
    EXPECT_NE(cap.str().find("[plugin] ALLOC loader:made\n"), std::string::npos);
    cap.clear();
    ServerDelete(a);
    EXPECT_EQ(cap.str(), "[plugin] DELETE loader:made\n");

    // An interface the host did not make is left alone.
    void* foreign = MakeFakeLoader(&l);
    cap.clear();
    ServerDelete(foreign);
    EXPECT_EQ(cap.str(), "");
    EXPECT_EQ(XObjectRelease(foreign), 0);
}

TEST_F(Registry, CreationFunctionReturningNullFails)
{
    ServerRecord* s = HostAddBuiltIn("loader", "empty", MakeNothing, nullptr);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(ServerAllocateErr(s, &out), ZTe_FAILED);
    EXPECT_EQ(out, nullptr);
    // ServerAllocate raises into the caller's frame.
    const ZTresult code = CkptBoundary([&] {
        ServerAllocate(s);
        return ZTe_OK;
    });
    EXPECT_EQ(code, ZTe_FAILED);
}

TEST_F(Registry, BuiltInTakesOverAnExistingRecordAndClearsItsTags)
{
    FakeLoader l;
    ServerRecord* s = HostAddBuiltIn("loader", "dup", MakeFakeLoader, &l);
    HostAddTag(s, "a", "1");
    Events().clear();
    ServerRecord* again = HostAddBuiltIn("loader", "dup", MakeFakeLoader, &l);
    EXPECT_EQ(again, s);
    EXPECT_EQ(ServerTagCount(s), 0);
    for (const Heard& h : Events())
        EXPECT_NE(h.code, 0x20001u); // not new: no second announcement
}

TEST_F(Registry, FactoryServerReadsItsTagsFromATagsOnlyInstance)
{
    void* factory = XObjectAllocate("test.factory", nullptr, GUIDLookup("factory"));
    ServerRecord* s = HostAddFactory(factory);
    XObjectRelease(factory); // the registry keeps its own reference
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(ServerClass(s), "scene");
    EXPECT_EQ(g_spawns, 0);
    DebugCapture cap;
    EXPECT_STREQ(ServerUserName(s), "The Thing");
    EXPECT_EQ(g_spawns, 1);
    EXPECT_EQ(g_realSpawns, 0); // hostservice slot 11 answered 0 inside
    EXPECT_NE(cap.str().find("[plugin] DELETE scene:thing\n"), std::string::npos);
    EXPECT_STREQ(ServerGetInfoTag(s, "thing.kind"), "big");
    EXPECT_EQ(g_spawns, 1); // read once

    void* real = ServerAllocate(s);
    EXPECT_EQ(g_realSpawns, 1);
    ServerDelete(real);

    // A factory without the interface fails into the caller's frame.
    void* notFactory = MakeFakeLoader(nullptr);
    EXPECT_EQ(HostAddFactory(notFactory), nullptr);
    XObjectRelease(notFactory);
}

} // namespace
