// apphost_test.cpp -- the console program's host: the raw slots of the
// local client that the engine reads, the engine started once through the
// host, application servers registered only after start-up, and failed
// starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system_folders.h"

#include <ztsdk.h>
#include <ztwrap/guid.h>
#include <ztwrap/module.h>

#include <sollum/host.h>

#include <orvane/shell.h>

#include "../apphost.h"

namespace {

constexpr ZtGUID kRun = ZtGuidOf(ZT_GUID_APPLICATIONRUN);
constexpr ZtGUID kValues = ZtGuidOf(ZT_GUID_VALUEARRAY);

// Clients that override what the base class answers by default.
class WindowedClient : public CZtApplicationClient
{
public:
    const char* AppName() override { return "winapp"; }
    int32_t AppVersion() override { return 7; }
    uint32_t BootFlags() override { return 0x2; }
    bool UseGUI() override { return true; }
};

TEST(AppHost, LocalClientAnswersTheEngineFromTheClient)
{
    CTuloClient tulo;
    AppHostCreateBare(&tulo);
    auto* c = static_cast<IZtApplicationClient*>(AppHostLocalClient());
    ASSERT_NE(c, nullptr);
    const IZtApplicationClientTable* t = c->table;
    EXPECT_EQ(t->Flags(c), 0x4000000au);
    EXPECT_EQ(t->Version(c), 5);
    const char* text = nullptr;
    ASSERT_EQ(t->Name(c, &text), ZTe_OK);
    EXPECT_STREQ(text, "tulo_cl");
    ASSERT_EQ(t->DefaultSceneFormat(c, &text), ZTe_OK);
    EXPECT_STREQ(text, "$ZTOB");
    int32_t number = -1;
    EXPECT_EQ(t->Reserved9(c, &number), ZTe_OK);
    EXPECT_EQ(number, 0);
    // What the client does not provide answers "not implemented".
    const char* name = nullptr;
    EXPECT_EQ(t->ConfigName(c, &text), ZTe_NOTIMPL);
    EXPECT_EQ(t->ConfigVersion(c, &text), ZTe_NOTIMPL);
    EXPECT_EQ(t->Reserved8(c), ZTe_NOTIMPL);
    EXPECT_EQ(t->Message(c, nullptr), ZTe_NOTIMPL);
    EXPECT_EQ(t->IconResource(c, &number), ZTe_NOTIMPL);
    EXPECT_EQ(t->TitleFormat(c, 0, &text), ZTe_NOTIMPL);
    EXPECT_EQ(t->PathAlias(c, &name, &text), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(t->Reserved15(c), ZTe_NOTIMPL);
    AppHostDestroy();

    WindowedClient windowed;
    AppHostCreateBare(&windowed);
    c = static_cast<IZtApplicationClient*>(AppHostLocalClient());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->table->Flags(c), 0x3u); // the graphical interface added
    EXPECT_EQ(c->table->Version(c), 7);
    EXPECT_EQ(c->table->DefaultSceneFormat(c, &text), ZTe_NOTIMPL);
    AppHostDestroy();
}

TEST(AppHost, ArgumentsAreAnArrayOfStrings)
{
    CTuloClient tulo;
    std::string fits(510, 'a');
    std::string tooLong(511, 'b');
    std::vector<char*> argv = {const_cast<char*>("glisten"), const_cast<char*>("-cmd:x"), fits.data(),
                               tooLong.data()};
    AppHostCreate(&tulo, static_cast<int>(argv.size()), argv.data());
    auto* c = static_cast<IZtUnknown*>(AppHostLocalClient());
    ASSERT_NE(c, nullptr);
    void* out = nullptr;
    ASSERT_EQ(c->table->Query(c, &kValues, &out), ZTe_OK);
    auto* values = static_cast<IZtValueArray*>(out);
    const IZtValueArrayTable* t = values->table;
    EXPECT_EQ(t->Count(values), 3); // without the program's own name
    int32_t kind = 0;
    const char* typeName = nullptr;
    EXPECT_EQ(t->Type(values, &kind), ZTe_OK);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(t->TypeName(values, &typeName), ZTe_OK);
    EXPECT_STREQ(typeName, "string");
    // The engine reads each into 511 bytes: 510 characters fit, 511 do not.
    char buffer[511];
    ASSERT_EQ(t->GetText(values, 0, buffer, sizeof buffer), ZTe_OK);
    EXPECT_STREQ(buffer, "-cmd:x");
    ASSERT_EQ(t->GetText(values, 1, buffer, sizeof buffer), ZTe_OK);
    EXPECT_EQ(std::string(buffer), fits);
    EXPECT_EQ(t->GetText(values, 2, buffer, sizeof buffer), ZTe_INVALIDARG);
    EXPECT_EQ(t->GetText(values, 3, buffer, sizeof buffer), ZTe_OUTOFBOUNDS);
    int32_t number = 0;
    EXPECT_EQ(t->AddInt(values, 1), ZTe_NOTIMPL);
    EXPECT_EQ(t->GetInt(values, 0, &number), ZTe_NOTIMPL);
    EXPECT_EQ(t->Reset(values), ZTe_NOTIMPL);
    t->Release(values);
    AppHostDestroy();
}

// A server of the application: a loader that loads nothing.
struct NullLoader
{
    virtual ~NullLoader() = default;
};

// A client that starts the engine in a test (embedded: the test owns the
// thread's checkpoint stack) and registers its server in PostStartup.
class EmbeddedClient : public CTuloClient
{
public:
    uint32_t BootFlags() override { return 0x4010000a; }
    void PostStartup() override
    {
        ++postStartups;
        added = AppHostAddServer("nullLoader", &loaders);
    }

    CZtPolymorph<NullLoader> loaders;
    int postStartups = 0;
    ZTresult added = ZTe_FAILED;
};

class AppHostEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeSystemFolders("apphost");
        ASSERT_FALSE(folder.empty());
        auto* loader = new CZtInterface<IZtLoaderTable>(ZtGuidOf(ZT_GUID_LOADER));
        client.loaders.addInterface(loader);
        ShellBootReset();
    }
    void TearDown() override
    {
        AppHostDestroy();
        ShellBootFailAt(-1);
        ShellBootReset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    EmbeddedClient client;
    std::string folder;
};

TEST_F(AppHostEngine, StartsOnceAndTakesServersOnlyInPostStartup)
{
    AppHostCreateBare(&client);
    EXPECT_EQ(AppHostAddServer("early", &client.loaders), ZTe_DISABLED);
    ShellBootFailAt(-1); // clears the start log
    auto* run = static_cast<IZtApplicationRun*>(AppHostGetGlobal(&kRun));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(client.postStartups, 1);
    EXPECT_EQ(client.added, ZTe_OK);
    EXPECT_NE(HostLookupServer("loader", "nullLoader", 0), nullptr);
    EXPECT_EQ(AppHostAddServer("late", &client.loaders), ZTe_DISABLED);
    EXPECT_EQ(HostLookupServer("loader", "late", 0), nullptr);
    // A second request reads the cache: no second start.
    int trace[200];
    const int starts = ShellBootTrace(trace, 200);
    EXPECT_EQ(AppHostGetGlobal(&kRun), run);
    EXPECT_EQ(ShellBootTrace(trace, 200), starts);
    EXPECT_EQ(client.postStartups, 1);
    EXPECT_EQ(run->table->Reserved3(run), ZTe_NOTIMPL);
    EXPECT_NE(AppHostLookupGUID("applicationrun"), nullptr);
    // The end stops the engine.
    AppHostDestroy();
    EXPECT_GT(ShellBootTrace(trace, 200), starts);
    EXPECT_LT(trace[starts], 0);
}

TEST_F(AppHostEngine, FailedStartsThrowTheStartUpCode)
{
    const struct
    {
        bool withClient;
        int failAt;
    } cases[] = {{false, -1}, {true, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        AppHostCreateBare(c.withClient ? &client : nullptr);
        ShellBootFailAt(c.failAt);
        ZTresult code = ZTe_OK;
        try {
            AppHostGetGlobal(&kRun);
        } catch (const CZtFailure& failure) {
            code = failure.code;
        }
        EXPECT_EQ(code, ZTe_STARTUP);
        EXPECT_EQ(client.postStartups, 0);
        AppHostDestroy();
    }
}

} // namespace
