// The host service on "global", factory objects (which keep a removed
// server's record alive), the script query object and external value types.
#include "host_test_util.h"

#include <stdlib.h>

#include <sollum/exotype.h>

#include <strings_array.h>

using namespace plugtest;

namespace {

class Service : public HostTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostTest::SetUp());
        TestStringsDefine();
        global = GlobalService(GUIDLookup("hostservice"));
        ASSERT_NE(global, nullptr);
        hs = static_cast<IZtHostService*>(global)->table;
    }
    void TearDown() override
    {
        XObjectRelease(global);
        HostTest::TearDown();
    }
    std::vector<std::string> Ask(void* query, const char* attribute, ZTresult expect = ZTe_OK)
    {
        TestStrings s;
        void* array = TestStringsArray(s);
        auto* q = static_cast<IZtScriptQuery*>(query);
        EXPECT_EQ(q->table->QueryValues(query, attribute, array), expect) << attribute;
        XObjectRelease(array);
        return s.items;
    }
    void* global = nullptr;
    const IZtHostServiceTable* hs = nullptr;
};

TEST_F(Service, LooksUpCountsAndIndexesServers)
{
    FakeLoader l;
    AddLoader("one", &l, "image");
    EXPECT_EQ(hs->Test(global, "loader", "one"), ZTe_OK);
    EXPECT_EQ(hs->Test(global, "loader", "two"), ZTe_NOTFOUND);
    EXPECT_EQ(hs->Count(global, "loader"), 2);
    EXPECT_EQ(hs->Count(global, "nothing"), 0);
    int32_t index = -5;
    EXPECT_EQ(hs->Index(global, "loader", "one", &index), ZTe_OK);
    EXPECT_EQ(index, 1);
    void* factory = nullptr;
    EXPECT_EQ(hs->ByIndex(global, "loader", 2, &factory), ZTe_FAILED);
    EXPECT_EQ(factory, nullptr);
    ASSERT_EQ(hs->Lookup(global, "loader", "one", 0, &factory), ZTe_OK);
    auto* f = static_cast<IZtFactory*>(factory)->table;
    const char* text = nullptr;
    EXPECT_EQ(f->Name(factory, &text), ZTe_OK);
    EXPECT_STREQ(text, "one");
    EXPECT_EQ(f->Module(factory, &text), ZTe_FAILED);
    EXPECT_EQ(f->InfoTag(factory, "loader.classList", &text), ZTe_OK);
    EXPECT_STREQ(text, "image");
    int32_t count = 0;
    EXPECT_EQ(f->TagCount(factory, &count), ZTe_OK);
    EXPECT_EQ(count, 1);
    void* instance = nullptr;
    EXPECT_EQ(f->Spawn(factory, &instance), ZTe_OK);
    ServerDelete(instance);

    // The server is removed while the factory still stands for it: its
    // record stays valid and the factory answers "not found".
    ServerRemove(HostLookupServer("loader", "one", 0));
    EXPECT_EQ(f->Name(factory, &text), ZTe_FAILED);
    EXPECT_EQ(f->Spawn(factory, &instance), ZTe_NOTFOUND);
    XObjectRelease(factory);
    EXPECT_EQ(hs->SpawningForReal(global), 1);
    EXPECT_EQ(hs->DefaultPath(global, &text), ZTe_OK);
    EXPECT_STREQ(text, HostPathGet());
}

TEST_F(Service, ScriptQuerySelectsAndAnswers)
{
    void* query = nullptr;
    ASSERT_EQ(hs->ScriptQuery(global, &query), ZTe_OK);
    auto* q = static_cast<IZtScriptQuery*>(query)->table;
    EXPECT_EQ(Ask(query, "classes"), (std::vector<std::string>{"loader"}));
    EXPECT_EQ(Ask(query, "servers"), (std::vector<std::string>{"loader/$ZEZE"}));
    EXPECT_EQ(Ask(query, "").size(), 10u);
    EXPECT_EQ(Ask(query, "server.name", ZTe_QUERY_MISMATCHED_SELECTION).size(), 0u);

    EXPECT_EQ(q->Select(query, "server", "loader"), ZTe_QUERY_SELECT_FAILED);
    EXPECT_EQ(q->Select(query, "server", "loader/$ZEZE"), ZTe_OK);
    EXPECT_EQ(Ask(query, "server.infoTagList"),
              (std::vector<std::string>{"loader.classList", "loader.dosPattern"}));
    EXPECT_EQ(Ask(query, "SERVER.NAME"), (std::vector<std::string>{"$ZEZE"}));
    EXPECT_EQ(q->Select(query, "server.infoTag", "loader.classList"), ZTe_OK);
    EXPECT_EQ(Ask(query, "server.infoTag"), (std::vector<std::string>{"module"}));

    EXPECT_EQ(q->Select(query, "class", "loader"), ZTe_OK);
    EXPECT_EQ(Ask(query, "server.name", ZTe_QUERY_MISMATCHED_SELECTION).size(), 0u);
    EXPECT_EQ(Ask(query, "class.servers"), (std::vector<std::string>{"loader/$ZEZE"}));
    EXPECT_EQ(q->Select(query, "nonsense", "x"), ZTe_QUERY_UNKNOWN_ATTRIBUTE);
    int32_t type = 0;
    EXPECT_EQ(q->Type(query, "classes", &type), ZTe_OK);
    EXPECT_EQ(type, 3);

    TestStrings ints;
    ints.type = "integer";
    void* array = TestStringsArray(ints);
    EXPECT_EQ(q->QueryValues(query, "classes", array), ZTe_QUERY_MISMATCHED_TYPE);
    XObjectRelease(array);
    XObjectRelease(query);
}

TEST_F(Service, PlusTypesComeFromValueServers)
{
    DebugCapture cap;
    EXPECT_EQ(ExoTypeLookup(0, "+nosuch"), nullptr);
    EXPECT_NE(cap.str().find("can't find value:nosuch -- no such server\n"), std::string::npos);
}

// A "value" server whose instances hold one integer.
int32_t g_counters[8];
int g_nextCounter;

int32_t& Counter(void* self)
{
    return *static_cast<int32_t*>(XObjectPtr(self));
}
ZTresult Counter_Copy(void* self, void* source) noexcept
{
    Counter(self) = Counter(source);
    return ZTe_OK;
}
ZTresult Counter_Compare(void* self, void* other, int32_t* order) noexcept
{
    *order = Counter(self) < Counter(other) ? -1 : Counter(self) > Counter(other) ? 1 : 0;
    return ZTe_OK;
}
int32_t Counter_Type(void*) noexcept
{
    return 1;
}
ZTresult Counter_SetInt(void* self, int32_t value) noexcept
{
    Counter(self) = value;
    return ZTe_OK;
}
void* Counter_Raw(void* self) noexcept
{
    return &Counter(self);
}
ZTresult Counter_Encode(void* self, char* buffer, int32_t size) noexcept
{
    snprintf(buffer, static_cast<size_t>(size), "%d", Counter(self));
    return ZTe_OK;
}
ZTresult Counter_Decode(void* self, const char* text) noexcept
{
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (end == text || *end)
        return ZTe_INVALIDARG;
    Counter(self) = static_cast<int32_t>(v);
    return ZTe_OK;
}
IZtValueTable g_counterValue = {nullptr,         nullptr,      nullptr, nullptr,        Counter_Copy,
                                Counter_Compare, Counter_Type, nullptr, Counter_SetInt, nullptr,
                                nullptr,         nullptr,      nullptr, Counter_Raw};
IZtValueTextTable g_counterText = {nullptr, nullptr, nullptr, Counter_Encode, Counter_Decode};

void* MakeCounter(void*)
{
    int32_t* slot = &g_counters[g_nextCounter++ % 8];
    *slot = 0;
    return XObjectAllocate("test.counter", slot, GUIDLookup(ZT_GUID_VALUE));
}

TEST_F(Service, PlusTypeMapsValueOperationsOntoTheValueServer)
{
    XCOMDefineObject("test.counter", nullptr);
    XCOMAddInterface("test.counter", GUIDLookup(ZT_GUID_VALUE), &g_counterValue);
    XCOMAddInterface("test.counter", GUIDLookup(ZT_GUID_VALUETEXT), &g_counterText);
    ASSERT_NE(HostAddBuiltIn("value", "counter", MakeCounter, nullptr), nullptr);

    ExoType* t = ExoTypeLookup(0, "+counter");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "+counter");
    EXPECT_EQ(ExoTypeLookup(0, "+counter"), t); // defined once
    void* a = ExoAlloc(t);
    void* b = ExoAlloc(t);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(t->modify(t, a, EXOOP_TEXT, const_cast<char*>("41")), 1);
    char text[16] = {};
    ExoTextBuf buf{text, sizeof(text)};
    EXPECT_EQ(t->query(t, a, EXOOP_TEXT, &buf), reinterpret_cast<intptr_t>(text));
    EXPECT_STREQ(text, "41");
    EXPECT_EQ(t->modify(t, a, EXOOP_TEXT, const_cast<char*>("forty")), -2); // the object's failure
    EXPECT_EQ(t->modify(t, b, EXOOP_COMPARE, a), -1);
    EXPECT_EQ(t->modify(t, b, EXOOP_COPY, a), 1);
    EXPECT_EQ(t->modify(t, b, EXOOP_COMPARE, a), 0);
    int32_t seven = 7;
    EXPECT_EQ(t->modify(t, b, EXOOP_RAW, &seven), 1);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(t->query(t, b, EXOOP_RAW, nullptr)), 7);
    EXPECT_EQ(t->modify(t, b, EXOOP_STEP, nullptr), -1); // no step interface
    void* object = reinterpret_cast<void*>(t->query(t, a, EXOOP_OBJECT, nullptr));
    EXPECT_EQ(object, a);
    XObjectRelease(object);
    DebugCapture cap;
    ExoFree(t, a);
    ExoFree(t, b);
    EXPECT_EQ(cap.str(), "[plugin] DELETE value:counter\n[plugin] DELETE value:counter\n");
}

} // namespace
