// Message tables over the fixture configuration: language sequences and
// fallbacks, dictionaries, sources, the markers of misses, result codes,
// tracking, references and lines.
#include "imsg_test_util.h"

#include <string.h>

#include <string>
#include <vector>

#include <capture.h>

namespace {

std::vector<std::string> Sequence()
{
    std::vector<std::string> out;
    for (const char* const* p = LanguageSequence(); *p; ++p)
        out.push_back(*p);
    return out;
}

using MsgTables = MsgFixture;

TEST_F(MsgTables, LanguageSequenceAndFallback)
{
    struct Case
    {
        const char* language;
        std::vector<std::string> sequence;
        const char* one;   // key 1: in common.en_US, .de, .de_DE and .fr
        const char* seven; // key 7: in common.en_US and common.de
    };
    const Case cases[] = {
        {"en_US", {"en_US", "en"}, "One", "Seven"},
        {"de_DE", {"de_DE", "de", "en_US"}, "Eins (DE)", "Sieben"},
        {"fr", {"fr", "en_US"}, "Un", "Seven"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start(c.language););
        EXPECT_EQ(Sequence(), c.sequence) << c.language;
        MsgTable* common = MsgTableFind(nullptr, nullptr);
        EXPECT_STREQ(MsgTableMessageInt(common, 1), c.one) << c.language;
        EXPECT_STREQ(MsgTableMessage(common, "7"), c.seven) << c.language;
        EXPECT_STREQ(MsgTableMessageInt(common, 10), "Hello World") << c.language;
        Stop();
    }
}

TEST_F(MsgTables, ExplicitLanguageTablesUseTheirOwnLanguage)
{
    ASSERT_NO_FATAL_FAILURE(Start("en_US"););
    EXPECT_STREQ(MsgTableMessageInt(MsgTableFind("common", "de_DE"), 7), "Sieben");
    EXPECT_STREQ(MsgTableMessageInt(MsgTableFind("common", nullptr), 7), "Seven");
    EXPECT_EQ(MsgTableFind("common", "de_DE"), MsgTableFind("common", "de_DE"));
    EXPECT_NE(MsgTableFind("common", "de_DE"), MsgTableFind("common", "en_US"));
}

TEST_F(MsgTables, DictionaryRedirectsKeysAndEndsCycles)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    MsgTable* common = MsgTableFind(nullptr, nullptr);
    EXPECT_STREQ(MsgTableMessageInt(common, 43), "One");
    EXPECT_STREQ(MsgTableMessageInt(common, 44), "One"); // 44 -> 43 -> 1
    EXPECT_STREQ(MsgTableAlternate(common, "cycleA", "none"), "none");
}

const char* Source(const char* table, const char* key)
{
    return strcmp(table, "common") == 0 && strcmp(key, "1") == 0 ? "From the source" : nullptr;
}

TEST_F(MsgTables, SourcesAreAskedFirst)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    MsgTableAddService(Source);
    MsgTable* common = MsgTableFind(nullptr, nullptr);
    EXPECT_STREQ(MsgTableMessageInt(common, 1), "From the source");
    EXPECT_STREQ(MsgTableMessageInt(common, 7), "Seven");
}

TEST_F(MsgTables, EscapesAndMasking)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    DBselect("babel", 1);
    MsgTable* common = MsgTableFind(nullptr, nullptr);
    EXPECT_STREQ(MsgTableMessageInt(common, 8), "mmmmm\nmmmmmm");
    EXPECT_STREQ(MsgTableMessageInt(common, 10), "Mmmmm Mmmmm");
}

TEST_F(MsgTables, MissesAnswerMarkersOrAlternates)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    DBenable(3);
    DebugCapture log;
    MsgTable* common = MsgTableFind(nullptr, nullptr);

    const char* marker = MsgTableMessageInt(common, 42);
    EXPECT_STREQ(marker, "!common:42");
    EXPECT_NE(log.str().find("Message: can't find common message 42"), std::string::npos);
    EXPECT_EQ(MsgTableMessage(common, "42"), marker); // stored once
    EXPECT_EQ(CommonMsg(42), marker);
    EXPECT_EQ(MessageCacheTableInt(nullptr, "common", 42), marker);

    log.clear();
    EXPECT_EQ(MessageLookup("common", 42), marker);
    EXPECT_EQ(MessageDictLookup("common", "42"), marker);
    EXPECT_EQ(log.str(), ""); // the lookups by name log nothing

    EXPECT_STREQ(MsgTableAlternate(common, "42", "alt"), "alt");
    EXPECT_EQ(MsgTableAlternateInt(common, 42, nullptr), nullptr);
    EXPECT_EQ(MsgTableAlternate(nullptr, "1", "alt"), std::string("alt"));
    EXPECT_STREQ(MessageAltLookup("common", 42, "alt"), "alt");
    EXPECT_STREQ(MessageDictAltLookup("common", "42", nullptr), nullptr);
    MsgTable* slot = nullptr;
    EXPECT_STREQ(MessageCacheTable(&slot, "common", "nokey"), "nokey");
    EXPECT_EQ(slot, common);
    EXPECT_STREQ(MessageCacheTable(&slot, "ignored", "7"), "Seven");

    DBselect("bugme", 1);
    EXPECT_STREQ(MsgTableMessageInt(common, 42), "!common:42=BUG!");
    DBselect("bugme", 0);

    // A marker longer than the limit is cut, never overrun.
    const std::string key(300, 'k');
    EXPECT_EQ(strlen(MsgTableMessage(common, key.c_str())), static_cast<size_t>(MSG_MARKER_LIMIT));
}

TEST_F(MsgTables, LastTableRule)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    EXPECT_STREQ(MessageLookup(nullptr, 1), "One"); // no last table: "common"
    EXPECT_STREQ(MessageDictLookup("render", "9"), "Rendering");
    EXPECT_STREQ(MessageLookup(nullptr, 9), "Rendering");
    EXPECT_STREQ(MessageDictAltLookup(nullptr, "1", "alt"), "alt");
}

TEST_F(MsgTables, ResultCodes)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    EXPECT_STREQ(ZtResultMsgHash(ZT_RESULT(0x84800005)), "84800005");
    EXPECT_STREQ(ZtResultMsg(ZT_RESULT(0x84800005)), "Unknown command");
    EXPECT_STREQ(ZtResultMsg(ZT_RESULT(0x84800006)), MSG_UNKNOWN_RESULT);
    EXPECT_STREQ(ZtResultMsg(0), MSG_UNKNOWN_RESULT);
}

TEST_F(MsgTables, TrackingShowsTableAndKey)
{
    DBselect("msgtrak", 1);
    ASSERT_NO_FATAL_FAILURE(Start(););
    DBselect("msgtrak", 0); // read at start only
    MsgTable* common = MsgTableFind(nullptr, nullptr);
    EXPECT_STREQ(MsgTableMessageInt(common, 1), "common:1");
    EXPECT_STREQ(MsgTableMessageInt(common, 42), "!common:42");
    EXPECT_STREQ(MsgTableAlternateInt(common, 43, "alt"), "common:43");
    EXPECT_STREQ(MessageDecode("@render@@9@"), "render:9");
    EXPECT_STREQ(MessageDecode("plain"), "[ALT] <no@>:<no@>");
}

TEST_F(MsgTables, References)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    EXPECT_STREQ(MessageDecode("@prefs.messages@AutoSaveTimeTooltip@"), "Minutes between automatic saves");
    EXPECT_STREQ(MessageDecode("@render@@9@"), "Rendering");
    EXPECT_STREQ(MessageDecode("@render@9"), "Rendering"); // the closing "@" may be left out

    const char* plain = "Plain text";
    const char* missing = "@render@@77@";
    const std::string longTable = "@" + std::string(100, 't') + "@1@";
    const std::string longKey = "@common@" + std::string(100, 'k') + "@";
    for (const char* text : {plain, missing, longTable.c_str(), longKey.c_str()})
        EXPECT_EQ(MessageDecode(text), text);

    const char* noKey = "@render";
    EXPECT_STREQ(MessageDecode(noKey), "@render");
    EXPECT_NE(MessageDecode(noKey), noKey); // the stored marker
    DBselect("bugme", 1);
    EXPECT_STREQ(MessageDecode(noKey), "@render=BUG!");
    const std::string longNoKey = "@" + std::string(200, 'x');
    EXPECT_EQ(MessageDecode(longNoKey.c_str()), longNoKey.c_str());
}

TEST_F(MsgTables, Lines)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    MsgTable* common = MsgTableFind(nullptr, nullptr);
    struct Case
    {
        const char* key;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"5", {"Line one", "Line two"}}, {"6", {"Only line"}}, {"1", {"One"}},
        {"8", {"first", "second"}},      {"42", {}},
    };
    for (const Case& c : cases) {
        const int n = MsgTableNumLines(common, c.key);
        ASSERT_EQ(n, static_cast<int>(c.lines.size())) << c.key;
        for (int i = 0; i < n; ++i)
            EXPECT_STREQ(MsgTableGetLine(common, c.key, i), c.lines[i].c_str()) << c.key;
        EXPECT_EQ(MsgTableGetLine(common, c.key, n), nullptr) << c.key;
        EXPECT_EQ(MsgTableGetLine(common, c.key, -1), nullptr) << c.key;
    }
}

TEST_F(MsgTables, NothingAnswersBeforeStart)
{
    EXPECT_EQ(MsgTableFind("common", "en_US"), nullptr);
    EXPECT_STREQ(MsgTableMessageInt(nullptr, 1), MSG_MISSING_TABLE);
    EXPECT_STREQ(MessageLookup("common", 1), MSG_MISSING_TABLE);
    EXPECT_STREQ(ZtResultMsg(ZT_RESULT(0x84800005)), MSG_UNKNOWN_RESULT);
    const char* text = "@render@@9@";
    EXPECT_EQ(MessageDecode(text), text);
}

int Alert(void* data, uintptr_t a, uintptr_t b, uintptr_t c)
{
    *static_cast<int*>(data) += 1;
    return static_cast<int>(a + b + c);
}

TEST(CommonAlert, CallsTheHook)
{
    EXPECT_EQ(CommonAlert(1, 2, 3), 0);
    int calls = 0;
    CommonAlertOverride(Alert, &calls);
    EXPECT_EQ(CommonAlert(1, 2, 3), 6);
    EXPECT_EQ(calls, 1);
    CommonAlertOverride(nullptr, nullptr);
    EXPECT_EQ(CommonAlert(1, 2, 3), 0);
}

} // namespace
