// The GUID registry: parsing, printing, names and aliases, order, classes
// and generation.
#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <set>
#include <string>

#include <capture.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

namespace {

class XcomGuid : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(XCOMStartup(), 1); }
    void TearDown() override { XCOMShutdown(); }
};

TEST(GuidDecode, AcceptsTheTextFormOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"0A9D5B42-1DA6-42A4-8FC4-01FCCE939AC1", true},
        {"0a9d5b42-1da6-42a4-8fc4-01fcce939ac1", true},
        {"0A9D5B42-1DA6-42A4-8FC4-01FCCE939AC1}", true}, // nothing after 36 characters is read
        {"0A9D5B42-1DA6-42A4-8FC4-01FCCE939AC", false},  // one digit short
        {"0A9D5B42-1DA6-42A48FC4-01FCCE939AC1", false},  // a missing "-"
        {"0A9D5B42-1DA6-42A4-8FC4-01FCCE939AG1", false},
        {"{0A9D5B42-1DA6-42A4-8FC4-01FCCE939AC1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        ZtGUID g{};
        EXPECT_EQ(GUIDDecode(&g, c.text) != nullptr, c.ok) << c.text;
    }
    ZtGUID g{};
    EXPECT_EQ(GUIDDecode(&g, nullptr), nullptr);
    ASSERT_EQ(GUIDDecode(&g, "0A9D5B42-1DA6-42A4-8FC4-01FCCE939AC1"), &g);
    EXPECT_EQ(g.Data1, 0x0A9D5B42u);
    EXPECT_EQ(g.Data2, 0x1DA6);
    EXPECT_EQ(g.Data3, 0x42A4);
    const uint8_t data4[8] = {0x8F, 0xC4, 0x01, 0xFC, 0xCE, 0x93, 0x9A, 0xC1};
    EXPECT_EQ(memcmp(g.Data4, data4, 8), 0);
}

TEST(GuidCompare, NullFirstThenUnsignedFields)
{
    ZtGUID low{0x7FFFFFFF, 0, 0, {0}};
    ZtGUID high{0x80000000, 0, 0, {0}};
    ZtGUID byteLow{1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 0x7F}};
    ZtGUID byteHigh{1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 0x80}};
    ZtGUID d2{1, 0xFFFF, 0, {0}};
    ZtGUID d3{1, 0, 0xFFFF, {0}};
    EXPECT_EQ(GUIDCompare(nullptr, &low), -1);
    EXPECT_EQ(GUIDCompare(&low, nullptr), 1);
    EXPECT_EQ(GUIDCompare(nullptr, nullptr), 0);
    EXPECT_EQ(GUIDCompare(&low, &high), -1);
    EXPECT_EQ(GUIDCompare(&high, &low), 1);
    EXPECT_EQ(GUIDCompare(&byteLow, &byteHigh), -1);
    EXPECT_EQ(GUIDCompare(&d3, &d2), -1);
    ZtGUID copy = byteHigh;
    EXPECT_EQ(GUIDCompare(&copy, &byteHigh), 0);
}

TEST_F(XcomGuid, NamesAndTextsLeadToOneRecord)
{
    const char* text = "399905EE-F36A-5206-9166-908AB196616A";
    const ZtGUID* named = GUIDSetAlias("threadservice", text);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(GUIDLookup("threadservice"), named);
    EXPECT_EQ(GUIDLookup(text), named);
    EXPECT_STREQ(GUIDGetName(named), "threadservice");
    EXPECT_STREQ(GUIDGetString(named), text);

    // A name keeps its first GUID.
    EXPECT_EQ(GUIDSetAlias("threadservice", "11111111-2222-3333-4444-555555555555"), named);
    EXPECT_EQ(GUIDLookup("11111111-2222-3333-4444-555555555555") == named, false);

    // The canonical record of a stack copy is the registry's own.
    ZtGUID copy = *named;
    EXPECT_EQ(GUIDCannonical(&copy), named);
    EXPECT_EQ(GUIDSetAlias("bad", "not a guid"), nullptr);

    // Of two names of one length, the earlier is the name.
    GUIDSetAlias("ab", "AAAAAAAA-0000-0000-0000-000000000001");
    GUIDSetAlias("cd", "AAAAAAAA-0000-0000-0000-000000000001");
    EXPECT_STREQ(GUIDGetName(GUIDLookup("cd")), "ab");
}

TEST_F(XcomGuid, UnknownValuesAreRegisteredUnderTheirUpperCaseText)
{
    const ZtGUID* lower = GUIDSetAlias("lowered", "abcdef01-2345-6789-abcd-ef0123456789");
    ASSERT_NE(lower, nullptr);
    // Only the alias was stored: the text form is formatted and registered.
    const char* text = GUIDGetString(lower);
    EXPECT_STREQ(text, "ABCDEF01-2345-6789-ABCD-EF0123456789");
    EXPECT_EQ(GUIDLookup(text), lower);
    EXPECT_STREQ(GUIDGetName(lower), "lowered");

    ZtGUID fresh{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    const ZtGUID* record = GUIDCannonical(&fresh);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record, &fresh);
    EXPECT_STREQ(GUIDGetName(&fresh), "12345678-9ABC-DEF0-0102-030405060708");
    EXPECT_EQ(GUIDLookup("12345678-9ABC-DEF0-0102-030405060708"), record);
}

TEST_F(XcomGuid, FailedLookupIsLogged)
{
    DBenable(1);
    DebugCapture capture;
    EXPECT_EQ(GUIDLookup("nosuchname"), nullptr);
    EXPECT_EQ(GUIDLookup(nullptr), nullptr);
    DBenable(0);
    EXPECT_EQ(capture.str(),
              "#[fail] <xcom>:2121 GUID lookup failed: nosuchname\n"
              "#[fail] <xcom>:2121 GUID lookup failed: \n");
}

// Before the object model starts (or after a start that failed) there is
// no registry: registering answers null and logs, and nothing is touched.
TEST(GuidRegistry, AbsentBeforeTheModelStarts)
{
    EXPECT_EQ(GUIDSetAlias("early", "0C4F1A35-7A57-4A6E-8B1E-2B56A7D9F0AA"), nullptr);
    EXPECT_EQ(GUIDLookup("0C4F1A35-7A57-4A6E-8B1E-2B56A7D9F0AA"), nullptr);
    EXPECT_EQ(XCOMDefineObject("early", nullptr), 0); // no type table yet
}

TEST_F(XcomGuid, Classes)
{
    GUIDSetAlias("loaderclass", "C0000000-0000-0000-0000-000000000001");
    GUIDSetAlias("ldr", "C0000000-0000-0000-0000-000000000001");
    GUIDSetAlias("imageloader", "C0000000-0000-0000-0000-000000000002");
    GUIDSetAlias("sceneloader", "C0000000-0000-0000-0000-000000000003");
    GUIDSetClass("imageloader", "loaderclass");
    GUIDSetClass("sceneloader", "loaderclass");

    const ZtGUID* klass = GUIDLookup("loaderclass");
    EXPECT_EQ(GUIDClass("imageloader"), klass);
    EXPECT_EQ(GUIDClass("loaderclass"), klass); // the class is its own member
    EXPECT_EQ(GUIDClassPtr(GUIDLookup("sceneloader")), klass);
    EXPECT_EQ(GUIDClass("unknownname"), nullptr);
    EXPECT_EQ(GUIDClass("guidservice"), nullptr);
    // The shortest name among all the class's members.
    EXPECT_STREQ(GUIDClassName(GUIDLookup("imageloader")), "ldr");
    EXPECT_EQ(GUIDClassName(GUIDLookup("guidservice")), nullptr);
}

TEST_F(XcomGuid, GeneratedGuidsAreVersion4AndLeaveIRandomAlone)
{
    const int32_t saved = SeedRandom(1);
    const int expected = IRandom(1000000);
    SeedRandom(1);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const ZtGUID* g = GUIDGenerate();
        ASSERT_NE(g, nullptr);
        const std::string text = GUIDGetString(g);
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(strchr("89AB", text[19]), nullptr) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(IRandom(1000000), expected);
    SeedRandom(saved);
}

} // namespace
