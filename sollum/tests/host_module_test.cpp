// Plug-in modules: adding the servers of a module file, loading the module
// only when one of its servers is first needed, busy and kept modules, bad
// module files, and the rule that a module cannot replace a built-in server.
#include "host_test_util.h"

#include <stdlib.h>

#include <sollum/ckpt.h>

#include "test_module.h"

using namespace plugtest;

namespace {

std::string ModulePath(const char* name)
{
    return std::string(TEST_MODULE_DIR) + "/" + name;
}

ZTresult LoadDoc(void* data, ZtLoadRequest*)
{
    *static_cast<void**>(data) = LoaderLoadObject();
    return *static_cast<void**>(data) ? ZTe_OK : ZTe_FAILED;
}

class Modules : public HostTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostTest::SetUp());
        GUIDSetAlias(TESTDOC_CLASS, TESTDOC_GUID);
        GUIDSetClass(TESTDOC_CLASS, TESTDOC_CLASS);
        HostPathSet(TEST_MODULE_DIR);
        unsetenv(TESTMOD_KEEP_ENV);
    }
    void TearDown() override
    {
        unsetenv(TESTMOD_KEEP_ENV);
        HostTest::TearDown();
    }
};

TEST_F(Modules, AddsTheServersOfAModuleWithTheirOwnTags)
{
    static std::vector<std::string> added;
    added.clear();
    DebugCapture cap;
    EXPECT_EQ(
        HostAddModule(
            ModulePath("good_module.zt").c_str(), [](ServerRecord* s) { added.push_back(ServerName(s)); }, 1),
        2);
    EXPECT_EQ(added, (std::vector<std::string>{TESTMOD_LOADER, TESTMOD_SAVER}));
    ServerRecord* loader = HostLookupServer("loader", TESTMOD_LOADER, 0);
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(ServerModule(loader), "good_module.zt"); // kept relative to the module folder
    EXPECT_TRUE(ServerFlags(loader) & SERVER_DIRECT);
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.classList"), TESTDOC_CLASS);
    EXPECT_STREQ(ServerUserName(HostLookupServer("saver", TESTMOD_SAVER, 0)), "Test Document");
    const std::string& out = cap.str();
    EXPECT_NE(out.find("[plugin] added server <loader:tdoc.loader>\n[plugin] ALLOC loader:tdoc.loader\n"
                       "[plugin] DELETE loader:tdoc.loader\n"),
              std::string::npos)
        << out;
    // Added again while idle: the same records are refreshed.
    EXPECT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), 2);
    EXPECT_EQ(HostLookupServer("loader", TESTMOD_LOADER, 0), loader);
    EXPECT_FALSE(ServerFlags(loader) & SERVER_DIRECT);
}

TEST_F(Modules, ModuleLoadsWhenItsServerIsFirstNeededAndIsBusyWhileUsed)
{
    ASSERT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), 2);
    const std::string doc = TempFile("one.tdoc", TESTDOC_MAGIC " one");
    void* object = nullptr;
    EXPECT_EQ(LoaderFind(doc.c_str(), TESTDOC_CLASS, LoadDoc, &object, 0), 1);
    ASSERT_NE(object, nullptr);
    static_cast<IZtUnknown*>(object)->table->Release(object);
    // The loader list keeps the loader's instance: its module is busy.
    EXPECT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), -2);

    // Save through the module's saver.
    const std::string out = std::string(::testing::TempDir()) + "saved.tdoc";
    ZTresult code = ZTe_FAILED;
    int thing = 1;
    EXPECT_EQ(SaverSave(out.c_str(), TESTMOD_SAVER, &thing, nullptr, &code), 1);
    EXPECT_EQ(code, ZTe_OK);
    EXPECT_EQ(SaverVerify(TESTMOD_SAVER, &thing, nullptr), 1);
    object = nullptr;
    EXPECT_EQ(LoaderFind(out.c_str(), TESTDOC_CLASS, LoadDoc, &object, 0), 1);
    ASSERT_NE(object, nullptr);
    static_cast<IZtUnknown*>(object)->table->Release(object);
}

TEST_F(Modules, KeptModuleStaysLoadedUntilItLetsGo)
{
    setenv(TESTMOD_KEEP_ENV, "1", 1);
    ASSERT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), 2);
    EXPECT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), -2); // still loaded
    HostFlush();
    EXPECT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), -2);
    unsetenv(TESTMOD_KEEP_ENV);
    HostFlush();
    EXPECT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), 2);
}

TEST_F(Modules, BadModuleFilesAreNotLoaded)
{
    for (const char* name : {"x.zt", "no_entry.zt", "null_entry.zt", "missing.zt"}) {
        SCOPED_TRACE(name);
        DebugCapture cap;
        EXPECT_EQ(HostAddModule(ModulePath(name).c_str(), nullptr, 0), -1);
        EXPECT_NE(cap.str().find(std::string("could not load module ") + name + "\n"), std::string::npos);
    }
}

TEST_F(Modules, ModuleCannotReplaceABuiltInServer)
{
    FakeLoader l{"X", "image"};
    ServerRecord* builtIn = AddLoader(TESTMOD_LOADER, &l, "image");
    DebugCapture cap;
    EXPECT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), 1);
    EXPECT_NE(cap.str().find("attempt to replace built-in server loader:tdoc.loader\n"), std::string::npos);
    EXPECT_EQ(HostLookupServer("loader", TESTMOD_LOADER, 0), builtIn);
    EXPECT_EQ(ServerModule(builtIn), nullptr);
    EXPECT_STREQ(ServerGetInfoTag(builtIn, "loader.classList"), "image");
}

TEST_F(Modules, InstanceOfAnUnloadableModuleFails)
{
    ASSERT_EQ(HostAddModule(ModulePath("good_module.zt").c_str(), nullptr, 0), 2);
    HostPathSet("/nonexistent");
    ServerRecord* saver = HostLookupServer("saver", TESTMOD_SAVER, 0);
    void* out = nullptr;
    DebugCapture cap;
    EXPECT_EQ(ServerAllocateErr(saver, &out), ZTe_PLUGIN_LOAD);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(cap.str().find("could not load module good_module.zt\n"), std::string::npos);
}

} // namespace

namespace {

bool Loaded(const std::string& id)
{
    const char* v = getenv((std::string(TESTMOD_LOADED_ENV) + id).c_str());
    return v && v[0] == '1';
}

// Makes an instance of a module's loader and releases it again: one module load.
void Use(const std::string& id)
{
    ServerRecord* s = HostLookupServer("loader", (std::string(TESTMOD_LOADER) + id).c_str(), 0);
    ASSERT_NE(s, nullptr) << id;
    void* instance = ServerAllocate(s);
    ASSERT_NE(instance, nullptr) << id;
    ServerDelete(instance);
}

TEST_F(Modules, IdleModulesUnloadAtTheThreshold)
{
    // Threshold 2 with 5 modules: an idle module unloads when a module is
    // loaded after more than 10 loads since it was last loaded itself.
    const std::vector<std::string> ids = {"", "2", "3", "4", "5"};
    for (const std::string& id : ids) {
        ASSERT_EQ(HostAddModule(ModulePath(("good_module" + id + ".zt").c_str()).c_str(), nullptr, 0), 2)
            << id;
        EXPECT_FALSE(Loaded(id)) << id;
    }
    HostAutoFlush(2);
    ServerRecord* busy = HostLookupServer("loader", TESTMOD_LOADER "4", 0);
    void* held = ServerAllocate(busy); // load 1: module 4 stays busy throughout
    ASSERT_NE(held, nullptr);
    Use(""); // load 2: module "" becomes idle, age 0
    for (int i = 0; i < 9; ++i)
        Use("2"); // loads 3-11
    EXPECT_TRUE(Loaded("")) << "9 loads later";
    Use("3"); // age 10: not past the threshold yet
    EXPECT_TRUE(Loaded(""));
    EXPECT_TRUE(Loaded("2"));
    Use("5"); // age 11: the idle module unloads; the busy one does not
    EXPECT_FALSE(Loaded(""));
    EXPECT_TRUE(Loaded("2"));
    EXPECT_TRUE(Loaded("3"));
    EXPECT_TRUE(Loaded("4"));
    EXPECT_TRUE(Loaded("5"));
    // Used again, it loads again.
    Use("");
    EXPECT_TRUE(Loaded(""));
    ServerDelete(held);
    HostFlush();
    for (const std::string& id : ids)
        EXPECT_FALSE(Loaded(id)) << id;
}

} // namespace
