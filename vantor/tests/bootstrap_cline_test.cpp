// Program arguments: classification, option matching, the built-in debug
// options and the icon hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vantor/bootstrap.h>

#include <sollum/debug.h>
#include <sollum/list.h>

namespace {

struct Call
{
    uintptr_t user;
    std::string value; // "(null)" for none
};
std::vector<Call> g_calls;

void Record(uintptr_t user, const char* value)
{
    g_calls.push_back({user, value ? value : "(null)"});
}

void Parse(std::vector<const char*> args)
{
    CLineStripArgs(static_cast<int>(args.size()), args.data());
}

std::vector<std::string> Texts(const OrdArray* list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list->count; ++i)
        out.push_back(static_cast<const char*>(list->items[i]));
    return out;
}

class CLine : public ::testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override
    {
        DBenable(0);
        DBselect("x:y", 0);
        DBselect("chan", 0);
    }
};

TEST_F(CLine, BuiltInDebugOptions)
{
    struct Case
    {
        const char* arg;
        int level;      // the debug level after parsing (-1: unchanged)
        uint32_t flags; // the argument's flags
    };
    const Case cases[] = {
        {"-DEBUG:verbose", 4, CLINE_OPTION | CLINE_MATCHED},
        {"-debug", 2, CLINE_OPTION | CLINE_MATCHED},
        {"-debug:trace", 3, CLINE_OPTION | CLINE_MATCHED},
        {"-debug:1", 1, CLINE_OPTION | CLINE_MATCHED},
        {"-dblog", -1, CLINE_OPTION | CLINE_MATCHED | CLINE_NOVALUE},
        {"-deb", -1, CLINE_OPTION},
        {"-debugx", -1, CLINE_OPTION},
        {"-", -1, CLINE_OPTION},
        {"scene.zto", -1, CLINE_DATA},
    };
    for (const Case& c : cases) {
        DBenable(0);
        Parse({"prog", c.arg});
        EXPECT_EQ(DBlevel(), c.level < 0 ? 0 : c.level) << c.arg;
        EXPECT_EQ(CLineFlags(1), c.flags) << c.arg;
        EXPECT_EQ(CLineFlags(0), 0u) << c.arg;
    }

    Parse({"prog", "-dbon:x:y", "-dbon:chan"});
    EXPECT_TRUE(DBtest("x:y"));
    EXPECT_TRUE(DBtest("chan"));
    Parse({"prog", "-dboff:chan"});
    EXPECT_FALSE(DBtest("chan"));
}

TEST_F(CLine, ShellOptionsMatchOnceAndGetTheirValue)
{
    const CLineOption table[] = {
        {"debug", 1, Record}, // taken by the built-in table already
        {":config", 2, Record}, {"nowin", 3, Record},
        {":telnet", 4, Record}, {"nowin", 5, Record}, // a later entry never takes a matched argument
        {nullptr, 0, nullptr},
    };
    Parse({"-debug", "a.zto", "-DEBUG:verbose", "-Config:My:File", "-NoWin:x", "b.zto", "-telnet",
           "-nowindow"});
    DBenable(0);
    CLineParseOptions(table);

    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].user, 2u);
    EXPECT_EQ(g_calls[0].value, "My:File"); // unchanged, after the first ":"
    EXPECT_EQ(g_calls[1].user, 3u);
    EXPECT_EQ(g_calls[1].value, "x");
    EXPECT_EQ(CLineFlags(6), CLINE_OPTION | CLINE_MATCHED | CLINE_NOVALUE);
    EXPECT_EQ(CLineFlags(7), CLINE_OPTION);

    // Element 0 is the program name even when it looks like an option.
    EXPECT_EQ(Texts(CLineFullArguments()).front(), "-debug");
    EXPECT_EQ(Texts(CLineDataArguments()), (std::vector<std::string>{"a.zto", "b.zto"}));
}

TEST_F(CLine, NoArgumentsBesidesTheProgram)
{
    const CLineOption table[] = {{"nowin", 3, Record}, {nullptr, 0, nullptr}};
    Parse({"prog"});
    CLineParseOptions(table);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(CLineDataArguments()->count, 0u);
    EXPECT_EQ(CLineFullArguments()->count, 1u);
}

TEST_F(CLine, NamesDecideOnTheirFirst32Characters)
{
    const std::string name(40, 'n');
    const std::string shortName(32, 'n');
    const CLineOption table[] = {{name.c_str(), 7, Record}, {nullptr, 0, nullptr}};
    Parse({"prog", ("-" + shortName + "x:v").c_str(), ("-" + std::string(31, 'n')).c_str()});
    CLineParseOptions(table);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].value, "v");
    EXPECT_EQ(CLineFlags(2), CLINE_OPTION);
}

TEST_F(CLine, ArgumentsInsertedAfterValidationAreNotOptions)
{
    const CLineOption table[] = {{"late", 1, Record}, {nullptr, 0, nullptr}};
    Parse({"prog"});
    CLineInsert("-late");
    CLineParseOptions(table);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(CLineFlags(1), 0u);
}

TEST_F(CLine, GlobalCleanupFreesTheLists)
{
    Parse({"prog", "doc"});
    GlobalListCleanup();
    EXPECT_EQ(CLineFullArguments()->count, 0u);
    EXPECT_EQ(CLineDataArguments()->count, 0u);
    EXPECT_EQ(CLineFlags(1), 0u);
    Parse({"prog", "again"}); // registers its clean-up anew
    EXPECT_EQ(Texts(CLineDataArguments()), (std::vector<std::string>{"again"}));
    GlobalListCleanup();
}

int g_icon = 0;
int SetIcon(int resource)
{
    g_icon = resource;
    return resource + 1;
}

TEST(PCApp, IconHook)
{
    EXPECT_EQ(PCAppSetIconResource(5), 0);
    PCAppSetIconFunc(SetIcon);
    EXPECT_EQ(PCAppSetIconResource(5), 6);
    EXPECT_EQ(g_icon, 5);
    PCAppSetIconFunc(nullptr);
    EXPECT_EQ(PCAppSetIconResource(9), 0);
    EXPECT_EQ(g_icon, 5);
}

} // namespace
