// The plug-in database: the first run scans the module folder and records
// every module server; a later run with no folder changed knows the servers
// from the database alone and loads no module.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <capture.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/fileref.h>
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
        PointSystemFoldersAt(tmp);
        std::filesystem::copy_file(std::string(TEST_MODULE_DIR) + "/good_module.zt",
                                   std::filesystem::path(tmp / "module") / "good.zt");
        std::filesystem::copy_file(std::string(TEST_MODULE_DIR) + "/x.zt",
                                   std::filesystem::path(tmp / "module") / "x.zt");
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
    EXPECT_EQ(ConfigListCount(ConfigLookupAtom(nullptr, "Extensions32", 0),
                              ConfigFindParm(nullptr, "Extensions32.AutoScan")),
              1);
    EXPECT_STREQ(ConfigRawGet(ConfigLookupAtom(nullptr, "Extensions32.Init", 0)), "1");
    EXPECT_EQ(ConfigHashCount(ConfigLookupAtom(nullptr, "Extensions32", 0),
                              ConfigFindParm(nullptr, "Extensions32.ScanTime")),
              1);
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

TEST_F(Database, ChangedFolderKeepsDirectEntriesAndDropsVanishedModules)
{
    const std::filesystem::path folder = tmp / "module";
    std::filesystem::copy_file(std::string(TEST_MODULE_DIR) + "/good_module2.zt", folder / "good2.zt");
    Start();
    ASSERT_NE(HostLookupServer("loader", TESTMOD_LOADER "2", 0), nullptr);
    // A module outside the scanned folders, added directly.
    const std::string direct = std::string(TEST_MODULE_DIR) + "/good_module3.zt";
    ASSERT_EQ(HostAddModule(direct.c_str(), nullptr, 1), 2);
    ASSERT_EQ(ConfigSave(), 1);

    // One module leaves the folder, whose date changes.
    std::filesystem::remove(folder / "good2.zt");
    std::filesystem::last_write_time(folder,
                                     std::filesystem::last_write_time(folder) + std::chrono::hours(1));
    const std::string date = FileDateString(folder.c_str());
    {
        DebugCapture cap;
        ASSERT_EQ(ConfigRevert(), 1);
        ConfigValidate();
        const std::string& out = cap.str();
        EXPECT_NE(out.find("ALLOC loader:tdoc.loader\n"), std::string::npos) << out; // the folder was scanned
        EXPECT_EQ(out.find("ALLOC loader:tdoc.loader3"), std::string::npos)
            << out; // the direct one was not loaded
        EXPECT_NE(out.find("[plugin] removed server <loader:tdoc.loader2>\n"), std::string::npos) << out;
        EXPECT_NE(out.find("[plugin] removed server <saver:tdoc.saver2>\n"), std::string::npos) << out;
    }
    EXPECT_EQ(HostLookupServer("loader", TESTMOD_LOADER "2", 0), nullptr);
    ServerRecord* kept = HostLookupServer("loader", TESTMOD_LOADER "3", 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(ServerModule(kept), direct.c_str());
    EXPECT_TRUE(ServerFlags(kept) & SERVER_DIRECT);
    EXPECT_STREQ(ServerGetInfoTag(kept, "loader.classList"), TESTDOC_CLASS);
    EXPECT_NE(HostLookupServer("loader", TESTMOD_LOADER, 0), nullptr);
    ConfigValue* root = ConfigLookupAtom(nullptr, "Extensions32", 0);
    ConfigValue* time =
        ConfigFindHash(root, ConfigFindParm(nullptr, "Extensions32.ScanTime"), folder.c_str());
    ASSERT_NE(time, nullptr);
    EXPECT_STREQ(ConfigRawGet(time), date.c_str());
    ASSERT_EQ(ConfigSave(), 1);
    HostShutdown();

    // The next start finds nothing changed: the database alone, direct entry included.
    DebugCapture cap;
    Start();
    EXPECT_EQ(cap.str().find("ALLOC"), std::string::npos) << cap.str();
    EXPECT_EQ(HostLookupServer("loader", TESTMOD_LOADER "2", 0), nullptr);
    kept = HostLookupServer("loader", TESTMOD_LOADER "3", 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(ServerFlags(kept) & SERVER_DIRECT);
    HostShutdown();
}

} // namespace
