// The plug-in database: the first run scans the module folder and records
// every module server; a later run with no folder changed knows the servers
// from the database alone and loads no module.
#include <gtest/gtest.h>

#include <filesystem>

#include <capture.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/host.h>
#include <sollum/path.h>

#include "file_test_util.h"
#include "test_module.h"

namespace {

class Database : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* sub : {"res", "module", "user", "prefs"})
            std::filesystem::create_directories(tmp / sub);
        FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (tmp / "res").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_MODULE, (tmp / "module").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_USER, (tmp / "user").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_PREFS, (tmp / "prefs").c_str());
        std::filesystem::copy_file(std::string(TEST_MODULE_DIR) + "/good_module.zt", std::filesystem::path(tmp / "module") / "good.zt");
        std::filesystem::copy_file(std::string(TEST_MODULE_DIR) + "/x.zt", std::filesystem::path(tmp / "module") / "x.zt");
        DBselect("plugin", 1);
    }
    void TearDown() override { DBselect("plugin", 0); }

    void Start()
    {
        ConfigSetDatabase("", "plugins", (tmp / "prefs").c_str());
        ASSERT_EQ(HostStartup(), 1);
        ConfigMasterEnable();
    }

    TempFolder tmp;
};

TEST_F(Database, FirstRunScansLaterRunsReadTheDatabase)
{
    {
        DebugCapture cap;
        Start();
        EXPECT_NE(cap.str().find("ALLOC loader:tdoc.loader"), std::string::npos) << cap.str();
    }
    ServerRecord* loader = HostLookupServer("loader", TESTMOD_LOADER, 0);
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(ServerModule(loader), "good.zt");
    EXPECT_EQ(ConfigListCount(ConfigLookupAtom(nullptr, "Extensions32", 0), ConfigFindParm(nullptr, "Extensions32.AutoScan")), 1);
    EXPECT_STREQ(ConfigRawGet(ConfigLookupAtom(nullptr, "Extensions32.Init", 0)), "1");
    EXPECT_EQ(ConfigHashCount(ConfigLookupAtom(nullptr, "Extensions32", 0), ConfigFindParm(nullptr, "Extensions32.ScanTime")), 1);
    EXPECT_EQ(ConfigSave(), 1);
    HostShutdown();

    DebugCapture cap;
    Start();
    EXPECT_EQ(cap.str().find("ALLOC"), std::string::npos) << cap.str();
    loader = HostLookupServer("loader", TESTMOD_LOADER, 0);
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.classList"), TESTDOC_CLASS);
    EXPECT_STREQ(ServerUserName(HostLookupServer("saver", TESTMOD_SAVER, 0)), "Test Document");
    HostShutdown();
}

} // namespace
