// imsg_test_util.h -- the message module over a fixture configuration: a
// user database in a temporary folder that imports data/messages.cfg, the
// system folders pointed into the folder, and the language of the test.
#pragma once

#include <gtest/gtest.h>

#include "system_folders.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <vantor/imsg.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

#include <lingra/lang.h>

inline std::string MsgTestData()
{
    const char* root = getenv("GLISTEN_TEST_DATA");
    return std::string(root ? root : "vantor/tests/data");
}

class MsgFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeSystemFolders("vmsg");
        ASSERT_FALSE(folder.empty());
    }

    void TearDown() override
    {
        while (started > 0)
            Stop();
        for (const char* channel : {"msgtrak", "bugme", "babel"})
            DBselect(channel, 0);
        DBenable(0);
        LingraSetLanguage("en_US");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Starts the module in a language, with `user` as the user database's
    // own values (after the import of the fixture).
    void Start(const char* language = "en_US", const std::string& user = "")
    {
        LingraSetLanguage(language);
        const std::string path = folder + "/user.cfg";
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n  <import>"
                            << MsgTestData() << "/messages.cfg</import>\n"
                            << user << "</configuration>\n";
        ConfigSetDatabase("", "", path.c_str());
        ASSERT_EQ(MsgTableStartup(), 1);
        ConfigMasterEnable();
        ++started;
    }

    void Stop()
    {
        MsgTableShutdown();
        --started;
    }

    std::string folder;
    int started = 0;
};
