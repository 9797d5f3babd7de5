// Programs and documents: starting programs without a shell, opening and
// revealing documents through xdg-open.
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

// A program that writes its arguments, one per line, into a file.
std::string ArgsScript(const TempFolder& dir, const std::string& name, const std::string& out)
{
    std::string path = dir / name;
    WriteFile(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                  + out
                  + ".part'\n"
                    "mv '"
                  + out + ".part' '" + out + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST(FileLaunch, ExecuteWithoutShell)
{
    TempFolder dir;
    std::string out = dir / "args";
    std::string program = ArgsScript(dir, "prog", out);

    // Words reach the program as they are: quotes, blanks and shell
    // characters are not interpreted.
    const char* words[] = {program.c_str(), "plain", "with \"quote\" and blank",
                           "$(touch x); *", "",      nullptr};
    ASSERT_EQ(FileExecute(words, 0), 1);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadFile(out), "plain\nwith \"quote\" and blank\n$(touch x); *\n\n");
    EXPECT_EQ(FileTestType((dir / "x").c_str()), 0);

    const char* none[] = {nullptr};
    EXPECT_EQ(FileExecute(none, 1), 0);
    EXPECT_EQ(FileExecute(nullptr, 1), 0);

    // More than 128 words start nothing.
    std::string out2 = dir / "args2";
    std::string program2 = ArgsScript(dir, "prog2", out2);
    std::vector<const char*> many(130, "w");
    many[0] = program2.c_str();
    many[129] = nullptr;
    EXPECT_EQ(FileExecute(many.data(), 0), 0);
    many[128] = nullptr; // 128 words are fine
    EXPECT_EQ(FileExecute(many.data(), 0), 1);
    ASSERT_TRUE(WaitForFile(out2));
    std::string expected;
    for (int i = 1; i < 128; ++i)
        expected += "w\n";
    EXPECT_EQ(ReadFile(out2), expected);

    DebugLevel level(2);
    DebugCapture cap;
    std::string missing = dir / "no-such-program";
    const char* bad[] = {missing.c_str(), nullptr};
    EXPECT_EQ(FileExecute(bad, 1), 0);
    EXPECT_NE(cap.str().find("FileExecute() call to CreateProcess() failed with error code 2\n"),
              std::string::npos)
        << cap.str();
}

TEST(FileLaunch, OpenAndRevealThroughXdgOpen)
{
    TempFolder dir;
    EnvGuard env;
    // No desktop opener on the search path: nothing is started.
    mkdir((dir / "empty-bin").c_str(), 0755);
    env.Set("PATH", dir / "empty-bin");
    EXPECT_EQ(FileOpenWithDefaultApp("/tmp/doc.txt"), 0);
    EXPECT_EQ(FileRevealInFileViewer("/tmp/doc.txt"), 0);

    mkdir((dir / "bin").c_str(), 0755);
    std::string out = dir / "opened";
    ArgsScript(dir, "bin/xdg-open", out);
    env.Set("PATH", (dir / "bin") + ":/usr/bin:/bin");
    std::string doc = dir / "my doc.txt";
    EXPECT_EQ(FileOpenWithDefaultApp(doc.c_str()), 1);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadFile(out), doc + "\n");
    unlink(out.c_str());
    EXPECT_EQ(FileRevealInFileViewer(doc.c_str()), 1);
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadFile(out), dir.str() + "\n");
    EXPECT_EQ(FileOpenWithDefaultApp(""), 0);
    MacSetFileType(doc.c_str(), 0x54455854);
}

} // namespace
