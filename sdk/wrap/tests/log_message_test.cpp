// Log messages of plug-in servers: the two-level entries, their titles from
// the message table "common", and what happens without a subsystem.
#include "wrap_test_util.h"

#include <string>
#include <thread>

#include <ztfake/services.h>
#include <ztwrap/log.h>

namespace {

struct TestLog final : CZtBrightforgeLogMessage
{
    TestLog()
        : CZtBrightforgeLogMessage("io-status")
    {}
    const char* name() override { return "T"; }
};

class LogMessages : public wraptest::FakeHost
{
protected:
    void SetUp() override
    {
        auto& messages = engine.service<ztfake::MessageService>();
        messages.setText("common", "2402", "Loading");
        messages.setText("common", "2401", "Problem");
    }
    ztfake::LogService& logs = engine.service<ztfake::LogService>();
};

TEST_F(LogMessages, InformationAndErrorEntriesCarryTheirTitleAndText)
{
    auto& io = logs.addSubsystem("io-status");
    TestLog log;
    EXPECT_STREQ(log.version(), "5");
    EXPECT_NE(log.copyright(), nullptr);
    EXPECT_TRUE(log.info("x"));
    EXPECT_TRUE(log.error("y"));
    EXPECT_EQ(io.lines(),
              (std::vector<std::string>{"[1] T: Loading", "  [1] x", "[2] T: Problem", "  [1] y"}));
}

TEST_F(LogMessages, AppendAddsLinesUnderTheLastTitleOrPostsOne)
{
    auto& io = logs.addSubsystem("io-status");
    TestLog first;
    EXPECT_TRUE(first.append("y")); // before any post: as info
    first.error("x");
    EXPECT_TRUE(first.append("z"));
    EXPECT_TRUE(first.postAppend(ZTe_INFO, "Other", "title", "w"));
    TestLog second;
    EXPECT_TRUE(second.postAppend(ZTe_WARNING, "Other", "", "v")); // the prefix alone
    EXPECT_EQ(io.lines(),
              (std::vector<std::string>{"[1] T: Loading", "  [1] y", "[2] T: Problem", "  [1] x", "  [1] z",
                                        "  [1] w", "[2] Other", "  [1] v"}));
}

TEST_F(LogMessages, WithoutTheSubsystemNothingIsPostedUntilItExists)
{
    TestLog log;
    EXPECT_FALSE(log.ensureLog());
    EXPECT_FALSE(log.info("lost"));
    EXPECT_FALSE(log.append("lost"));
    auto& io = logs.addSubsystem("io-status");
    EXPECT_TRUE(log.error("found"));
    EXPECT_EQ(io.lines(), (std::vector<std::string>{"[2] T: Problem", "  [1] found"}));
}

TEST_F(LogMessages, TitlesFirstMadeOnAWorkerStayEnglish)
{
    auto& io = logs.addSubsystem("io-status");
    TestLog log;
    std::thread([&] { log.info("a"); }).join();
    log.info("b");
    EXPECT_EQ(io.lines(),
              (std::vector<std::string>{"[1] T: load/save", "  [1] a", "[1] T: load/save", "  [1] b"}));
}

TEST_F(LogMessages, ALongTitleTextComesWhole)
{
    const std::string text(3000, 'w');
    engine.service<ztfake::MessageService>().setText("common", "2401", text.c_str());
    auto& io = logs.addSubsystem("io-status");
    TestLog log;
    log.error("z");
    ASSERT_FALSE(io.lines().empty());
    EXPECT_EQ(io.lines()[0], "[2] T: " + text);
}

} // namespace
