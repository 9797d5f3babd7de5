// shell_run_test.cpp -- the console program end to end: the real glisten
// binary run with arguments and standard input, its standard output compared
// byte for byte, with a temporary home and resource folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome
{
    std::string out;
    int status;
    std::string err;
};

class Glisten : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "glistenXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        for (const char* sub : {"home", "tmp"})
            std::filesystem::create_directories(dir + "/" + sub);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Without a resource folder named, the program finds the one shipped
    // beside it.
    Outcome Start(const std::string& args, const std::string& input, const std::string& resource = "",
                  const std::string& env = "")
    {
        std::ofstream(dir + "/in") << input;
        const std::string resrc = (resource.empty() ? " -u ORVANE_RESRC" : " ORVANE_RESRC=" + resource) + env;
        std::string command = "env" + resrc + " HOME=" + dir + "/home XDG_CONFIG_HOME=" + dir + "/home XDG_DATA_HOME=" +
                              dir + "/home TMPDIR=" + dir + "/tmp" +
                              " ASAN_OPTIONS=detect_leaks=0 timeout 60 " + GLISTEN_BINARY + " " + args + " <" + dir +
                              "/in >" + dir + "/out 2>" + dir + "/err";
        int raw = std::system(command.c_str());
        std::stringstream text;
        text << std::ifstream(dir + "/out").rdbuf();
        std::stringstream err;
        err << std::ifstream(dir + "/err").rdbuf();
        return {text.str(), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err.str()};
    }

    std::string dir;
};

const std::string kStart = "@start  tulo_cl [50200]  Brightforge LLC\n";

TEST_F(Glisten, AnswersLinesOfStandardInput)
{
    const std::string longLine(2100, 'x');
    const struct
    {
        std::string args;
        std::string input;
        std::string output;
    } cases[] = {
        {"", "app.quit\n", kStart + "> + ok\n@exit\n"},
        {"", "", kStart + "> @exit\n"},
        {"-cmd:app.quit", "never.read\n", kStart + "@exit\n"},
        {"-CMD:app.quit", "", kStart + "@exit\n"},
        {"-cmd:a -cmd:app.quit", "", kStart + "@exit\n"},
        {"'-prompt:tulo> '", "app.quit\n", kStart + "tulo> + ok\n@exit\n"},
        {"-prompt:", "", kStart + "> @exit\n"},
        // An argument of 510 characters reaches the engine, one of 511 is
        // skipped (the default prompt stays).
        {"-prompt:" + std::string(502, 'p'), "", kStart + std::string(502, 'p') + "@exit\n"},
        {"-prompt:" + std::string(503, 'p'), "", kStart + "> @exit\n"},
        {"-scene.zto", "app.quit\n", kStart + "> + ok\n@exit\n"},
        // Comments come back, unknown and empty lines are refused, a
        // carriage return before the line feed is dropped.
        {"", "# note\nnosuch.cmd\n\napp.quit\r\n", kStart + "> # note\n> - error: unknown command\n> - error: unknown command\n> + ok\n@exit\n"},
        // Failure codes in lower-case hex without padding; a bad argument runs nothing.
        {"", "telnet.listen port:?\ntelnet.listen bogus:1\n",
         kStart + "> - error 8480000d: Argument cannot be queried\n> - error 8480000a: Unknown argument\n> @exit\n"},
        // A query prints each value and then "+ ok".
        {"", "telnet.listen open:?\n", kStart + "> : false\n+ ok\n> @exit\n"},
        // A line longer than the buffer is answered once and skipped whole.
        {"", longLine + " \napp.quit\n", kStart + "> - error 80000015: Out of bounds\n> + ok\n@exit\n"},
        // Input that ends without a line feed still runs.
        {"", "app.quit", kStart + "> + ok\n@exit\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " | " + c.input.substr(0, 40));
        Outcome run = Start(c.args, c.input);
        EXPECT_EQ(run.out, c.output);
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(Glisten, MissingResourceFolderStopsWithStatus10)
{
    Outcome run = Start("", "app.quit\n", dir + "/nowhere");
    EXPECT_EQ(run.out, "#PANIC EXIT -- System paths incorrect\n");
    EXPECT_EQ(run.status, 10);
}

TEST_F(Glisten, SavesTheConfigurationAtTheEnd)
{
    ASSERT_EQ(Start("-config:" + dir + "/user.cfg", "app.quit\n").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/user.cfg"));
    ASSERT_EQ(Start("-config:" + dir + "/other.cfg -dbon:noconfig", "app.quit\n").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/other.cfg"));
}

TEST_F(Glisten, FailedStartPrintsTheCodeAndEndsWithStatus1)
{
    Outcome run = Start("", "app.quit\n", "", " ORVANE_TEST_BOOT_FAIL=30");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("glisten: engine start-up failed (80000018)\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("@start"), std::string::npos);
}

} // namespace
