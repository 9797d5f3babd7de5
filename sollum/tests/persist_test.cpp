// Persistent entries: a definition declared through the persistence service
// becomes configuration parms; entry objects select, add and change values
// that survive a save and a reload.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <string>

#include <ztconfig.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/guid.h>
#include <sollum/persist.h>
#include <sollum/xcom.h>

#include "config_test_util.h"

namespace {

IZtPersistService* g_service;
IZtPersistEntry* g_servers;
IZtPersistEntry* g_path;
IZtPersistEntry* g_recent;
ZTresult g_second, g_badKind, g_nested;
bool g_fail;

// The definition; a step that should have worked and failed (an allocation)
// fails it, as a real visitor does.
ZTresult Evaluate(void*) noexcept
{
    IZtPersistService* s = g_service;
    ZTresult result = ZTe_OK;
    auto step = [&](ZTresult r) {
        if (ZT_FAILED(r) && !ZT_FAILED(result))
            result = r;
    };
    step(s->table->Start(s, "servers", ZT_PERSIST_HASH));
    step(s->table->AddValue(s, "integer"));
    step(s->table->Start(s, "path", ZT_PERSIST_ATOM));
    step(s->table->AddValue(s, "string"));
    step(s->table->End(s, reinterpret_cast<void**>(&g_path)));
    step(s->table->End(s, reinterpret_cast<void**>(&g_servers)));
    step(s->table->Start(s, "recent", ZT_PERSIST_LIST));
    step(s->table->AddValue(s, "float"));
    g_second = s->table->AddValue(s, "string");
    step(s->table->End(s, reinterpret_cast<void**>(&g_recent)));
    g_badKind = s->table->Start(s, "odd", 7);
    g_nested = s->table->Configure(s, "inner", nullptr);
    return g_fail ? ZTe_FAILED : result;
}

IZtPersistVisitorTable s_visitorTable;
int g_visitorData;

class Persist : public ConfFolders
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ConfFolders::SetUp());
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    void TearDown() override
    {
        Stop();
        ConfFolders::TearDown();
    }
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartFresh());
        ASSERT_EQ(PersistStartup(), 1);
        if (!XCOMSetPacket("test.visitor", 0, nullptr, nullptr)) {
            s_visitorTable.Evaluate = Evaluate;
            XCOMDefineObject("test.visitor", nullptr);
            XCOMAddInterface("test.visitor", GUIDLookup(ZT_GUID_PERSISTVISITOR), &s_visitorTable);
        }
        g_service = static_cast<IZtPersistService*>(
            XObjectAllocate("global", &g_visitorData, GUIDLookup(ZT_GUID_PERSISTSERVICE)));
        ASSERT_NE(g_service, nullptr);
        ConfigMasterEnable();
    }
    void Stop()
    {
        for (IZtPersistEntry** e : {&g_servers, &g_path, &g_recent})
            if (*e) {
                XObjectRelease(*e);
                *e = nullptr;
            }
        if (g_service)
            XObjectRelease(g_service);
        g_service = nullptr;
        PersistShutdown();
        if (started)
            ConfigShutdown();
        started = false;
    }
    // A failed definition takes its entries with it.
    ZTresult Configure()
    {
        void* visitor = XObjectAllocate("test.visitor", &g_visitorData, GUIDLookup(ZT_GUID_PERSISTVISITOR));
        const ZTresult r = g_service->table->Configure(g_service, "myplug", visitor);
        XObjectRelease(visitor);
        if (ZT_FAILED(r))
            g_servers = g_path = g_recent = nullptr;
        return r;
    }
    static IZtAttributes* Attr(IZtPersistEntry* e)
    {
        return static_cast<IZtAttributes*>(XObjectQuery(e, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    }
    // The attribute helpers answer ZTe_OUTOFMEMORY where the attribute
    // interface could not be had.
    static std::string GetString(IZtPersistEntry* e, ZTresult* code = nullptr)
    {
        IZtAttributes* a = Attr(e);
        if (!a) {
            if (code)
                *code = ZTe_OUTOFMEMORY;
            return "<no attributes>";
        }
        char buffer[64] = "";
        const ZTresult r = a->table->GetString(a, 0, buffer, sizeof buffer);
        XObjectRelease(a);
        if (code)
            *code = r;
        return buffer;
    }
    static ZTresult SetString(IZtPersistEntry* e, const char* text)
    {
        IZtAttributes* a = Attr(e);
        if (!a)
            return ZTe_OUTOFMEMORY;
        const ZTresult r = a->table->SetString(a, 0, text);
        XObjectRelease(a);
        return r;
    }
    static ZTresult SetInt(IZtPersistEntry* e, int32_t v)
    {
        IZtAttributes* a = Attr(e);
        if (!a)
            return ZTe_OUTOFMEMORY;
        const ZTresult r = a->table->SetInt(a, 0, v);
        XObjectRelease(a);
        return r;
    }
    static ZTresult GetInt(IZtPersistEntry* e, int32_t* v)
    {
        IZtAttributes* a = Attr(e);
        if (!a)
            return ZTe_OUTOFMEMORY;
        const ZTresult r = a->table->GetInt(a, 0, v);
        XObjectRelease(a);
        return r;
    }
};

TEST_F(Persist, DefinitionBecomesParms)
{
    ASSERT_EQ(Configure(), ZTe_OK);
    EXPECT_EQ(g_second, ZTe_NOACCESS);
    EXPECT_EQ(g_badKind, ZTe_INVALIDARG);
    EXPECT_EQ(g_nested, ZTe_NOACCESS);
    EXPECT_EQ(g_service->table->Start(g_service, "late", ZT_PERSIST_ATOM), ZTe_NOACCESS);
    EXPECT_EQ(g_service->table->AddValue(g_service, "integer"), ZTe_NOACCESS);
    EXPECT_EQ(g_service->table->ScriptQuery(g_service, nullptr), ZTe_NOTIMPL);
    EXPECT_EQ(ConfigParmType(ConfigFindParm(nullptr, "myplug.servers")), CONFIG_HASH);
    EXPECT_EQ(ConfigParmType(ConfigFindParm(nullptr, "myplug.servers.path")), CONFIG_ATOM);
    EXPECT_EQ(ConfigParmType(ConfigFindParm(nullptr, "myplug.recent")), CONFIG_LIST);

    IZtAttributes* a = Attr(g_recent);
    ASSERT_MADE(a);
    const char* typeName = nullptr;
    int32_t kind = 0;
    EXPECT_EQ(a->table->Count(a), 1);
    EXPECT_EQ(a->table->TypeName(a, 0, &typeName), ZTe_OK);
    EXPECT_STREQ(typeName, "float"); // the first value type stays
    EXPECT_EQ(a->table->Type(a, 0, &kind), ZTe_OK);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(a->table->Type(a, 1, &kind), ZTe_OUTOFBOUNDS);
    XObjectRelease(a);
}

TEST_F(Persist, RecordsSurviveASaveAndAReload)
{
    ASSERT_EQ(Configure(), ZTe_OK);
    IZtPersistEntry* s = g_servers;
    IZtPersistEntry* p = g_path;
    EXPECT_EQ(s->table->Append(s), ZTe_NOACCESS);
    ASSERT_EQ(s->table->Insert(s, "alpha"), ZTe_OK);
    EXPECT_EQ(SetInt(s, 5), ZTe_OK);
    EXPECT_EQ(SetString(s, "text"), ZTe_NOACCESS); // another kind
    ASSERT_EQ(p->table->Append(p), ZTe_OK);
    EXPECT_EQ(SetString(p, "/a/path"), ZTe_OK);
    ASSERT_EQ(s->table->Insert(s, "beta"), ZTe_OK);
    EXPECT_EQ(SetInt(s, 6), ZTe_OK);
    ASSERT_EQ(p->table->Append(p), ZTe_OK);
    EXPECT_EQ(SetString(p, "/b"), ZTe_OK);
    // The stored form: the key, then the integer.
    ConfigValue* alpha = ConfigFindHash(ConfigLookupAtom(nullptr, "myplug", 0),
                                        ConfigFindParm(nullptr, "myplug.servers"), "alpha");
    EXPECT_STREQ(ConfigRawGet(alpha), "5");

    // Selecting another item drops the child's selection.
    ASSERT_EQ(s->table->SelectByKey(s, "alpha"), ZTe_OK);
    EXPECT_EQ(GetString(p), "/a/path");
    EXPECT_EQ(s->table->SelectByKey(s, "gamma"), ZTe_NOTFOUND);
    uint32_t count = 0;
    EXPECT_EQ(s->table->Count(s, &count), ZTe_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(s->table->Select(s, 2), ZTe_OUTOFBOUNDS);

    IZtPersistEntry* r = g_recent;
    for (double v : {0.5, 1.5}) {
        ASSERT_EQ(r->table->Append(r), ZTe_OK);
        IZtAttributes* a = Attr(r);
        ASSERT_MADE(a);
        EXPECT_EQ(a->table->SetFlt(a, 0, v), ZTe_OK);
        XObjectRelease(a);
    }
    ASSERT_EQ(ConfigSave(), 1);
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Configure(), ZTe_OK);
    s = g_servers;
    p = g_path;
    r = g_recent;
    ASSERT_EQ(s->table->SelectByKey(s, "beta"), ZTe_OK);
    int32_t v = 0;
    EXPECT_EQ(GetInt(s, &v), ZTe_OK);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(p->table->Count(p, &count), ZTe_OK); // counting an atom selects it
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(GetString(p), "/b");
    ASSERT_EQ(r->table->Count(r, &count), ZTe_OK);
    EXPECT_EQ(count, 2u);

    // A rebuild of the configuration drops the selections.
    ASSERT_EQ(r->table->Select(r, 1), ZTe_OK);
    ConfigAddParm(nullptr, "unrelated", CONFIG_ATOM, nullptr);
    ConfigValidate();
    IZtAttributes* a = Attr(r);
    ASSERT_MADE(a);
    double f = 0;
    EXPECT_EQ(a->table->GetFlt(a, 0, &f), ZTe_NOTAVAILABLE);
    ASSERT_EQ(r->table->Select(r, 1), ZTe_OK);
    EXPECT_EQ(a->table->GetFlt(a, 0, &f), ZTe_OK);
    EXPECT_EQ(f, 1.5);
    XObjectRelease(a);

    // Deleting a stored item and clearing the list.
    ASSERT_EQ(s->table->SelectByKey(s, "alpha"), ZTe_OK);
    EXPECT_EQ(s->table->Delete(s), ZTe_OK);
    EXPECT_EQ(s->table->SelectByKey(s, "alpha"), ZTe_NOTFOUND);
    EXPECT_EQ(r->table->Clear(r), ZTe_OK);
    EXPECT_EQ(r->table->Count(r, &count), ZTe_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(Persist, FailingVisitorUndoesTheRoot)
{
    g_fail = true;
    EXPECT_EQ(Configure(), ZTe_FAILED);
    g_fail = false;
    // The entries and their objects went with the root.
    g_servers = g_path = g_recent = nullptr;
    EXPECT_EQ(ConfigFindParm(nullptr, "myplug.servers"), nullptr);
    EXPECT_EQ(Configure(), ZTe_OK); // the definition can run again
}

} // namespace
