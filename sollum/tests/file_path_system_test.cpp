// The system folders of the installation as the environment and the program
// place them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sollum/debug.h>
#include <sollum/path.h>

#include "capture.h"
#include "file_test_util.h"

namespace {

TEST(FileSystemFolders, TempProgramAndFixedFolders)
{
    EnvGuard env;
    EXPECT_EQ(ZEZE_FileSysPath(17), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(-1), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(4), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(ZEZE_SYSPATH_PROJECT), nullptr);

    env.Set("TMPDIR", "/t/dir/");
    env.Set("TEMP", "/t/temp");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/t/dir"); // one trailing "/" goes
    env.Unset("TMPDIR");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/t/temp");
    env.Unset("TEMP");
    env.Set("TMP", "/");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/"); // the root keeps its "/"
    env.Unset("TMP");
    EXPECT_STREQ(ZEZE_FileSysPath(3), "/tmp");

    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    EXPECT_STREQ(ZEZE_FileSysPath(0), exe);
    std::string program(exe, strrchr(exe, '/'));
    EXPECT_EQ(std::string(ZEZE_FileSysPath(1)), program);
    EXPECT_EQ(ZEZE_EnvVar("ZFILE_SURELY_UNSET"), nullptr);
    env.Set("ZFILE_SET", "v");
    EXPECT_STREQ(ZEZE_EnvVar("ZFILE_SET"), "v");

    // The test program's folder holds no console program, help, extra or
    // resource folder.
    EXPECT_EQ(ZEZE_FileSysPath(5), nullptr);
    EXPECT_EQ(ZEZE_FileSysPath(6), nullptr);
    DebugLevel level(1);
    DBselect("registry", 1);
    {
        DebugCapture cap;
        EXPECT_EQ(std::string(ZEZE_FileSysPath(7)), program);
        EXPECT_EQ(cap.str(),
                  "[registry] Looking for base registry key \"SOFTWARE\\Brightforge\\Tulo\\5\" in default "
                  "registry\n"
                  "[registry] Key not found:\n"
                  "[registry] Looking for base registry key \"SOFTWARE\\Brightforge\\Tulo\\5\" in alternate "
                  "64-bit registry\n"
                  "[registry] Key not found:\n"
                  "[registry] Not found; failing.\n"
                  "Help/docs directory not found!\n");
    }
    DBselect("registry", 0);
    {
        DebugCapture cap;
        env.Unset("ORVANE_EXTRA");
        env.Unset("ORVANE_RESRC");
        EXPECT_EQ(std::string(ZEZE_FileSysPath(8)), program);
        EXPECT_EQ(std::string(ZEZE_FileSysPath(9)), program);
        EXPECT_EQ(cap.str(), "Module directory not found!\nResource directory not found!\n");
    }
    env.Set("ORVANE_EXTRA", "/opt/extra");
    env.Set("ORVANE_RESRC", "/opt/resrc/");
    EXPECT_STREQ(ZEZE_FileSysPath(8), "/opt/extra");
    EXPECT_STREQ(ZEZE_FileSysPath(9), "/opt/resrc");
}

TEST(FileSystemFolders, UserFolders)
{
    TempFolder dir;
    EnvGuard env;
    std::string home = dir / "home";
    mkdir(home.c_str(), 0755);
    env.Set("HOME", home);
    env.Unset("XDG_CONFIG_HOME");
    env.Unset("XDG_DATA_HOME");

    // The maker's folder under the configuration folder, made when missing.
    EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), home + "/.config/Brightforge");
    EXPECT_EQ(FileTestType((home + "/.config/Brightforge").c_str()), 2);
    EXPECT_EQ(std::string(ZEZE_FileSysPath(11)), home + "/.config/Brightforge");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(14)), home + "/.config/Brightforge/Configs");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(15)), home + "/.config/Brightforge/Scripts");
    EXPECT_EQ(FileTestType((home + "/.config/Brightforge/Scripts").c_str()), 2);
    env.Set("XDG_CONFIG_HOME", dir / "cfg");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), dir / "cfg/Brightforge");
    env.Set("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), home + "/.config/Brightforge");

    // Content and assets under the data folder.
    DebugLevel level(1);
    {
        DebugCapture cap;
        EXPECT_EQ(std::string(ZEZE_FileSysPath(12)), home + "/.local/share/Brightforge");
        EXPECT_EQ(FileTestType((home + "/.local/share/Brightforge").c_str()), 2);
        EXPECT_EQ(std::string(ZEZE_FileSysPath(13)), home + "/.local/share/Brightforge/Assets");
        EXPECT_EQ(cap.str(), "Asset directory not found!\n");
    }
    env.Set("XDG_DATA_HOME", dir / "data");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(12)), dir / "data/Brightforge");
    mkdir((dir / "data/Brightforge/Assets").c_str(), 0755);
    {
        DebugCapture cap;
        EXPECT_EQ(std::string(ZEZE_FileSysPath(13)), dir / "data/Brightforge/Assets");
        EXPECT_EQ(cap.str(), "");
    }

    // Documents: the user folder of the XDG list, else ~/Documents, made when
    // missing.
    env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(16)), home + "/Documents");
    EXPECT_EQ(FileTestType((home + "/Documents").c_str()), 2);
    WriteFile(home + "/.config/user-dirs.dirs",
              "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(std::string(ZEZE_FileSysPath(16)), home + "/Papers");
    EXPECT_EQ(FileTestType((home + "/Papers").c_str()), 2);

    // Without any home: the program folder for the maker's folder (with a
    // line), the content folder for documents.
    env.Unset("HOME");
    {
        DebugCapture cap;
        std::string program = ZEZE_FileSysPath(1);
        EXPECT_EQ(std::string(ZEZE_FileSysPath(10)), program);
        EXPECT_EQ(cap.str(), "User profile directory not found!\n");
    }
    EXPECT_EQ(std::string(ZEZE_FileSysPath(16)), dir / "data/Brightforge");
    env.Unset("XDG_DATA_HOME");
    EXPECT_STREQ(ZEZE_FileSysPath(12), "/");
}

} // namespace
