// config_test_util.h -- a configuration database in a temporary folder for the
// configuration tests: the system folders it imports point into the folder.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/path.h>

#include "file_test_util.h"

inline std::string ConfData()
{
    const char* root = getenv("GLISTEN_TEST_DATA");
    return std::string(root ? root : "sollum/tests/data") + "/config";
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The merged values of a list parm, as text.
inline std::vector<std::string> ListTexts(ConfigValue* parent, ConfigParm* parm)
{
    std::vector<std::string> out;
    const int n = ConfigListCount(parent, parm);
    for (int i = 0; i < n; ++i) {
        const char* t = ConfigRawGet(ConfigListByIndex(parent, parm, i));
        out.push_back(t ? t : "(null)");
    }
    return out;
}

// Points the resource, module, user and prefs folders into a temporary
// folder; the database is started by the test.
class ConfFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PointSystemFoldersAt(tmp);
        env.Set("CONF_TEST_RES", ConfData() + "/res");
        env.Set("CONF_TEST_EXTRA", ConfData() + "/extra");
        DBenable(1);
    }
    void TearDown() override
    {
        if (started)
            ConfigShutdown();
        ConfigSetPlatformProfile(0);
        DBenable(0);
    }

    // Starts with a fresh user database (no file) in the prefs folder.
    void StartFresh()
    {
        ConfigSetDatabase("", "test", (tmp / "prefs").c_str());
        ASSERT_EQ(ConfigStartup(), 1);
        started = true;
    }

    // Starts with a copy of the fixture's user database.
    void StartFixture()
    {
        const std::string user = tmp / "user.cfg";
        std::filesystem::copy_file(ConfData() + "/user.cfg", user);
        ConfigSetDatabase("", "", user.c_str());
        ASSERT_EQ(ConfigStartup(), 1);
        started = true;
    }

    // The schema of the fixture files.
    void DeclareFixture()
    {
        prefs = ConfigAddParm(nullptr, "prefs", CONFIG_ATOM, nullptr);
        name = ConfigAddParm(prefs, "name", CONFIG_ATOM, "s");
        size = ConfigAddParm(prefs, "size", CONFIG_ATOM, "i");
        menu = ConfigAddParm(nullptr, "menu", CONFIG_LIST, "s");
        colour = ConfigAddParm(nullptr, "colour", CONFIG_HASH, "sfff");
        kitval = ConfigAddParm(nullptr, "kitval", CONFIG_ATOM, "s");
        extra = ConfigAddParm(nullptr, "extra", CONFIG_ATOM, "s");
    }

    TempFolder tmp;
    EnvGuard env;
    bool started = false;
    ConfigParm *prefs = nullptr, *name = nullptr, *size = nullptr, *menu = nullptr, *colour = nullptr,
               *kitval = nullptr, *extra = nullptr;
};
