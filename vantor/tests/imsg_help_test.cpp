// Message dispositions, help texts of data types and argument types, option
// name lists, and the file types the message module offers the file type
// registry.
#include "imsg_test_util.h"

#include <string>
#include <tuple>
#include <vector>

#include <vantor/imsghelp.h>
#include <vantor/imsgobject.h>

#include <sollum/guid.h>
#include <sollum/nfile.h>
#include <sollum/xcom.h>

#include <capture.h>

namespace {

class MsgHelp : public MsgFixture
{
protected:
    void TearDown() override
    {
        for (void* m : messages)
            if (m) // null where the sweeps failed its making
                XObjectRelease(m);
        MsgFixture::TearDown();
    }
    // A message of table "files" and a key.
    void* Message(const char* key)
    {
        void* m = MsgObjectAllocate();
        MsgObjIDSetMessage(m, "files", key, 0);
        messages.push_back(m);
        return m;
    }
    std::vector<void*> messages;
};

TEST_F(MsgHelp, Dispositions)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    const int32_t none = 0x7fffffff; // not stored
    struct Case
    {
        int32_t global;
        int32_t plain;   // "D" without context
        int32_t context; // "D" under the context "export"
        int32_t expect;  // MessageDisposition with the context
    };
    const Case cases[] = {
        {none, none, none, 0x10000}, {0x101, none, 0, 0},
        {0x201, none, 0x103, 0x103}, {0x101, none, -1, 0x10101},
        {none, 0x104, none, 0x104}, // the context falls back to the plain key
        {0, none, 0x103, 0x103},     {0x101, none, 0x103, 0x10101},
        {0x101, none, 0x201, 0x201}, {0x102, none, 0x5, 0},
        {0x5, none, 0x6, 0x10005},   {-1, none, 0x6, 0x6}, // a stored -1 counts as no global value
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string key = "case" + std::to_string(n++);
        void* m = Message(key.c_str());
        if (c.global != none) {
            EXPECT_EQ(MessageSetGlobalDisposition(m, c.global), 1);
        }
        if (c.plain != none) {
            EXPECT_EQ(MessageSetDisposition(m, nullptr, c.plain), 1);
        }
        if (c.context != none) {
            EXPECT_EQ(MessageSetDisposition(m, "export", c.context), 1);
        }
        EXPECT_EQ(MessageDisposition(m, "export"), c.expect) << key;
    }

    void* m = Message("stored");
    EXPECT_EQ(MessageSetDisposition(m, nullptr, 0x10103), 1);
    EXPECT_EQ(MessageDisposition(m, nullptr), 0x103); // stored without 0x10000
    EXPECT_EQ(MessageGlobalDisposition(m), 0);
    EXPECT_EQ(MessageSetGlobalDisposition(m, -1), 1);
    EXPECT_EQ(MessageGlobalDisposition(m), 0);
    EXPECT_EQ(MessageGlobalDisposition(Message("13")), 0x10101); // from the shipped file

    // A message without table and key stores nothing.
    void* bare = MsgObjectAllocate();
    messages.push_back(bare);
    EXPECT_EQ(MessageSetDisposition(bare, nullptr, 0x101), 0);
    EXPECT_EQ(MessageDisposition(bare, nullptr), 0x10000);
}

TEST_F(MsgHelp, ResetAllKeepsWhatOverridesShippedValues)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    void* shipped = Message("13");
    void* own = Message("own");
    MessageSetGlobalDisposition(own, 0x101);
    MessageSetDisposition(own, "ctx", 0x103);
    MessageSetGlobalDisposition(shipped, 0x103);

    MessageDispositionResetAll(0);
    EXPECT_EQ(MessageGlobalDisposition(own), 0);
    EXPECT_EQ(MessageDisposition(own, "ctx"), 0x10000);
    EXPECT_EQ(MessageGlobalDisposition(shipped), 0x10103);

    MessageDispositionResetAll(1);
    EXPECT_EQ(MessageGlobalDisposition(shipped), 0x10000); // set to 0
}

TEST_F(MsgHelp, ArgumentTypeTexts)
{
    ASSERT_NO_FATAL_FAILURE(Start("de_DE"););
    DBenable(1);
    DebugCapture log;
    EXPECT_STREQ(ArgTypeUserName("axis"), "Axis"); // only en_US has one
    EXPECT_EQ(log.str(), "");
    const char* nothing = "nothing";
    EXPECT_EQ(ArgTypeUserName(nothing), nothing);
    EXPECT_NE(log.str().find("No user name for ArgType nothing"), std::string::npos);
    EXPECT_STREQ(ArgTypeDesc("axis"), "An axis of the work plane");
    EXPECT_EQ(ArgTypeHelpURL("axis"), nullptr);
    EXPECT_EQ(ArgTypeDesc("nothing"), nullptr);

    EXPECT_STREQ(ArgTypeOptionUserName("axis", "x"), "X Axis");
    EXPECT_STREQ(ArgTypeOptionUserName("axis", "y"), "y");
    EXPECT_STREQ(ArgTypeOptionDesc("axis", "x"), "Left to right");
    EXPECT_EQ(ArgTypeOptionDesc("axis", "y"), nullptr);

    const TextHint hints[] = {{0, "first"}, {1, "x"}, {0, nullptr}};
    char** names = ArgTypeCreateStringList("axis", hints);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "first");
    EXPECT_STREQ(names[1], "X Axis");
    EXPECT_EQ(names[2], nullptr);
    ArgTypeFreeStringList(names);
    names = ArgTypeCreateStringList(nullptr, hints);
    EXPECT_STREQ(names[1], "x");
    ArgTypeFreeStringList(names);
    ArgTypeFreeStringList(nullptr);
}

TEST_F(MsgHelp, DataTypeTexts)
{
    ASSERT_NO_FATAL_FAILURE(Start("de_DE"););
    EXPECT_STREQ(DatatypeUserName("percent"), "Prozent");
    EXPECT_STREQ(DatatypeUserName("distance"), "Distance"); // "*:distance@en_US"
    EXPECT_STREQ(DatatypeHelpURL("distance"), "help:distance");
    EXPECT_EQ(DatatypeDesc("distance"), nullptr);
    EXPECT_EQ(DatatypeIcon("distance"), 0);
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start("en_US"););
    EXPECT_EQ(DatatypeUserName("percent"), nullptr);
}

void Collect(void* data, const char* userName, const char* value, const char* name)
{
    static_cast<std::vector<std::tuple<std::string, std::string, std::string>>*>(data)->emplace_back(
        userName, value, name);
}

TEST_F(MsgHelp, FileTypes)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    GUIDSetAlias("scenefile", "D1000000-0000-0000-0000-000000000001");
    GUIDSetAlias("scenefile.other", "D1000000-0000-0000-0000-000000000002");
    GUIDSetClass("scenefile.other", "scenefile");

    EXPECT_STREQ(FileTypeLookup("scenefile", "scene", FILETYPE_DESCRIPTION), "Scene Files");
    EXPECT_STREQ(FileTypeLookup("scenefile", "scene", FILETYPE_PATTERN), "*.ovs");
    EXPECT_STREQ(FileTypeLookup("scenefile", "scene", FILETYPE_EXTENSION), "ovs");
    EXPECT_STREQ(FileTypeLookup("scenefile.other", "scene", FILETYPE_PATTERN), "*.ovs");
    EXPECT_EQ(FileTypeLookup("layoutfile", "scene", FILETYPE_PATTERN), nullptr);
    EXPECT_STREQ(FileTypeLookup("layoutfile", "layout", FILETYPE_DESCRIPTION), "layout");

    DBenable(2);
    DebugCapture log;
    EXPECT_EQ(FileTypeLookup("scenefile", "orphan", FILETYPE_PATTERN), nullptr);
    EXPECT_NE(log.str().find("FileType entry has no class: orphan"), std::string::npos);
    DBenable(0);

    std::vector<std::tuple<std::string, std::string, std::string>> found;
    FileTypeScan("scenefile", FILETYPE_PATTERN, Collect, &found);
    EXPECT_EQ(found, (decltype(found){{"Scene Files", "*.ovs", "scene"}}));
    found.clear();
    FileTypeScan("layoutfile", FILETYPE_EXTENSION, Collect, &found);
    EXPECT_TRUE(found.empty());
    FileTypeScan("layoutfile", FILETYPE_PATTERN, Collect, &found);
    EXPECT_EQ(found, (decltype(found){{"layout", "*.lyt", "layout"}}));

    // A restart while the configuration stays up offers the types once.
    ASSERT_EQ(ConfigStartup(), 1);
    Stop();
    ASSERT_EQ(MsgTableStartup(), 1);
    ++started;
    found.clear();
    FileTypeScan("scenefile", FILETYPE_PATTERN, Collect, &found);
    EXPECT_EQ(found.size(), 1u);
    ConfigShutdown();

    // Stopped, the module answers nothing.
    Stop();
    EXPECT_EQ(FileTypeLookup("scenefile", "scene", FILETYPE_PATTERN), nullptr);
}

} // namespace
