// Message objects: a plug-in written in C works them through raw slots;
// the MsgObj functions on objects with and without the "message"
// interface; the message service's script query object; a restart of the
// module while the object model stays up.
#include "imsg_test_util.h"

#include <dlfcn.h>
#include <string.h>

#include <string>
#include <vector>

#include <vantor/imsgobject.h>

#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include <zthost.h>

#include <strings_array.h>

#include "c/message_guest.h"

namespace {

using MsgObjects = MsgFixture;

TEST_F(MsgObjects, GuestUsesMessagesThroughSlots)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    void* module = dlopen(GUEST_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto use = reinterpret_cast<GuestUseMessagesFn>(dlsym(module, MESSAGE_GUEST_ENTRY));
    ASSERT_NE(use, nullptr);

    void* global = XObjectAllocate("global", nullptr, nullptr);
    void* prepared = MsgObjectAllocate();
    MsgObjIDSetCode(prepared, ZT_RESULT(0x84800005));
    MsgObjIDSetMessage(prepared, "render", nullptr, 9);
    MsgObjIDSetMessageDirect(prepared, "abcdef");

    GuestMessageAnswers a{};
    ASSERT_EQ(use(global, prepared, &a), 1);
    EXPECT_EQ(a.newCode, 0);
    EXPECT_EQ(a.newTable, ZTe_FAILED);
    EXPECT_EQ(a.newKey, ZTe_FAILED);

    EXPECT_EQ(a.setMissing, ZTe_OK);
    EXPECT_STREQ(a.missingKey, "42");
    EXPECT_STREQ(a.missingTable, "common");
    EXPECT_STREQ(a.missingText, "!common:42");

    EXPECT_EQ(a.argInt, ZTe_OK);
    EXPECT_EQ(a.argString, ZTe_OK);
    EXPECT_EQ(a.argAgain, ZTe_FAILED);
    EXPECT_EQ(a.argTen, ZTe_FAILED);
    EXPECT_STREQ(a.savedText, "Saved 5 items to /tmp/out");
    EXPECT_EQ(a.argPercent, ZTe_OK);
    EXPECT_STREQ(a.percentText, "100%% of the scene done");

    EXPECT_EQ(a.resetCode, 0);
    EXPECT_EQ(a.resetText, ZTe_FAILED);
    EXPECT_STREQ(a.resetKey, "13"); // table and key stay

    EXPECT_EQ(a.cutResult, ZTe_TRUNCATED);
    EXPECT_STREQ(a.cutText, "abc");
    EXPECT_EQ(a.duplicated, ZTe_OK);
    EXPECT_EQ(a.duplicateCode, ZT_RESULT(0x84800005));
    EXPECT_EQ(a.duplicateTable, ZTe_FAILED);
    EXPECT_EQ(a.duplicateKey, ZTe_FAILED);
    EXPECT_STREQ(a.duplicateText, "abcdef");

    EXPECT_STREQ(a.decoded, "Rendering");
    EXPECT_STREQ(a.looked, "Rendering");
    EXPECT_EQ(a.releasedTo, 0);

    EXPECT_STREQ(MsgObjIDTable(prepared), "render"); // the copy took neither
    XObjectRelease(prepared);
    XObjectRelease(global);
    dlclose(module);
}

TEST_F(MsgObjects, MsgObjFormsReachAnyObject)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    void* global = XObjectAllocate("global", nullptr, nullptr);
    EXPECT_EQ(MsgObjCode(global), ZTe_NOINTERFACE);
    EXPECT_EQ(MsgObjSetCode(global, 1), ZTe_NOINTERFACE);
    EXPECT_EQ(MsgObjSetArgumentString(global, 1, "x"), ZTe_NOINTERFACE);
    EXPECT_EQ(MsgObjReset(global), ZTe_NOINTERFACE);
    EXPECT_EQ(MsgObjTable(global), nullptr);
    EXPECT_EQ(MsgObjIdent(global), nullptr);
    EXPECT_EQ(MsgObjMessage(global), nullptr);
    EXPECT_EQ(MsgObjDuplicate(global), nullptr);
    EXPECT_EQ(MsgObjCode(nullptr), ZTe_NOINTERFACE);

    // A sub-object answers for its master's interfaces too.
    void* m = MsgObjectSubAllocate(global);
    ASSERT_NE(m, nullptr);
    void* guids = XObjectQuery(m, GUIDLookup("guidservice"));
    EXPECT_NE(guids, nullptr);
    XObjectRelease(guids);

    EXPECT_EQ(MsgObjSetMessage(m, "render", nullptr, 9), ZTe_OK);
    EXPECT_STREQ(MsgObjMessage(m), "Rendering");
    EXPECT_STREQ(MsgObjTable(m), "render");
    EXPECT_STREQ(MsgObjIdent(m), "9");
    EXPECT_EQ(MsgObjSetCode(m, ZT_RESULT(0x84800005)), ZTe_OK);
    EXPECT_EQ(MsgObjCode(m), ZT_RESULT(0x84800005));
    const char* text = nullptr;
    EXPECT_EQ(MsgObjGetMessage(m, &text), ZTe_OK);
    EXPECT_STREQ(text, "Rendering");

    void* copy = MsgObjDuplicate(m);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(MsgObjIDCode(copy), ZT_RESULT(0x84800005));
    EXPECT_STREQ(MsgObjIDMessage(copy), "Rendering");
    EXPECT_EQ(MsgObjIDTable(copy), nullptr);
    EXPECT_EQ(MsgObjIDReset(copy), ZTe_OK);
    EXPECT_EQ(MsgObjIDMessage(copy), nullptr);
    EXPECT_EQ(MsgObjGetMessage(copy, &text), ZTe_OK);
    EXPECT_EQ(text, nullptr);
    XObjectRelease(copy);

    EXPECT_EQ(MsgObjSetMessage(m, "files", "12", 0), ZTe_OK);
    EXPECT_EQ(MsgObjSetArgumentFloat(m, 2, 0.25), ZTe_OK);
    EXPECT_EQ(MsgObjSetArgumentInt(m, 1, -3), ZTe_OK);
    EXPECT_STREQ(MsgObjMessage(m), "Saved -3 items to 0.25");
    XObjectRelease(m);
    XObjectRelease(global);
}

TEST_F(MsgObjects, ArgumentFromAValueObject)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    ASSERT_EQ(ExoTypeStartup(), 1);
    int32_t number = 42;
    void* value = ExoValueToExport(ExoTypeLookup(0, "integer"), &number, 0);
    ASSERT_NE(value, nullptr);
    void* m = MsgObjectAllocate();
    MsgObjIDSetMessage(m, "files", "12", 0);
    EXPECT_EQ(MsgObjIDSetArgumentObject(m, 1, value), ZTe_OK);
    void* global = XObjectAllocate("global", nullptr, nullptr);
    EXPECT_EQ(MsgObjIDSetArgumentObject(m, 2, global), ZTe_FAILED); // no value text
    EXPECT_EQ(MsgObjIDSetArgumentObject(m, 2, nullptr), ZTe_FAILED);
    EXPECT_STREQ(MsgObjIDMessage(m), "Saved 42 items to %2");
    XObjectRelease(global);
    XObjectRelease(m);
    XObjectRelease(value);
    ExoTypeShutdown();
}

// --- The script query object ----------------------------------------------------

class MsgQuery : public MsgFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MsgFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(Start(););
        TestStringsDefine();
        service = static_cast<IZtMessageService*>(GlobalService(GUIDLookup("messageservice")));
        ASSERT_NE(service, nullptr);
        ASSERT_EQ(service->table->ScriptQuery(service, &query), ZTe_OK);
        q = static_cast<IZtScriptQuery*>(query)->table;
    }
    void TearDown() override
    {
        XObjectRelease(query);
        XObjectRelease(service);
        MsgFixture::TearDown();
    }
    ZTresult Select(const char* attribute, const char* which) { return q->Select(query, attribute, which); }
    std::vector<std::string> Ask(const char* attribute, ZTresult expect = ZTe_OK, const char* type = "string")
    {
        TestStrings s;
        s.type = type;
        void* array = TestStringsArray(s);
        EXPECT_EQ(q->QueryValues(query, attribute, array), expect) << (attribute ? attribute : "(none)");
        XObjectRelease(array);
        return s.items;
    }
    using Texts = std::vector<std::string>;

    IZtMessageService* service = nullptr;
    void* query = nullptr;
    const IZtScriptQueryTable* q = nullptr;
};

TEST_F(MsgQuery, FindSubAndCompose)
{
    EXPECT_EQ(Ask("msgfind", ZTe_FAILED), Texts{}); // nothing selected yet
    EXPECT_EQ(Select("msgfind", "@render@@9@"), ZTe_OK);
    EXPECT_EQ(Ask("msgfind"), Texts{"Rendering"});
    EXPECT_EQ(Select("MsgFind.anything", "@common@42@"), ZTe_OK);
    EXPECT_EQ(Ask("MSGFIND"), Texts{"!common:42"});

    EXPECT_EQ(Select("msgfind", "@files@12@"), ZTe_OK);
    EXPECT_EQ(Select("msgsub", "5"), ZTe_OK);
    EXPECT_EQ(Select("msgsub", "/tmp"), ZTe_OK);
    EXPECT_EQ(Select("msgsub", "more"), ZTe_FAILED); // there is no %3
    EXPECT_EQ(Ask("msgsub"), Texts{"Saved 5 items to /tmp"});

    EXPECT_EQ(Select("msgcompose", "@files@12@ {a {b} c}\t{d}"), ZTe_OK);
    EXPECT_EQ(Ask("msgcompose"), Texts{"Saved a {b} c items to d"});
    EXPECT_EQ(Select("msgcompose", "@files@@12@"), ZTe_OK); // no groups: no arguments
    EXPECT_EQ(Ask("msgcompose"), Texts{"Saved %1 items to %2"});
}

TEST_F(MsgQuery, FailuresLeaveNoMessage)
{
    const char* const badCompose[] = {
        "@files@12@ {a} x",      // text outside the groups
        "@files@12@ {a",         // a group left open
        "@files@12@ {a} {b} {c}" // no %3
    };
    for (const char* selector : badCompose) {
        EXPECT_EQ(Select("msgfind", "@render@@9@"), ZTe_OK);
        EXPECT_EQ(Select("msgcompose", selector), ZTe_FAILED) << selector;
        EXPECT_EQ(Ask("msgcompose", ZTe_FAILED), Texts{}) << selector;
    }
    const std::string longGroup = "@files@12@ {" + std::string(1024, 'g') + "}";
    EXPECT_EQ(Select("msgcompose", longGroup.c_str()), ZTe_FAILED);
    for (const char* selector : {"render@9@", "@render@", "@@9@", "@render@@x@", "@render@9"}) {
        EXPECT_EQ(Select("msgfind", "@render@@9@"), ZTe_OK);
        EXPECT_EQ(Select("msgfind", selector), ZTe_FAILED) << selector;
        EXPECT_EQ(Select("msgsub", "x"), ZTe_FAILED) << selector;
    }
}

TEST_F(MsgQuery, AttributesAndTypes)
{
    EXPECT_EQ(Select("msgnothing", "x"), ZTe_QUERY_UNKNOWN_ATTRIBUTE);
    EXPECT_EQ(Ask("bogus", ZTe_QUERY_UNKNOWN_ATTRIBUTE), Texts{});
    EXPECT_EQ(Ask(nullptr), (Texts{"msgfind", "msgsub", "msgcompose"}));
    EXPECT_EQ(Ask("", ZTe_QUERY_MISMATCHED_TYPE, "integer"), Texts{});
    int32_t type = 0;
    const char* name = nullptr;
    EXPECT_EQ(q->Type(query, "msgsub", &type), ZTe_OK);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(q->Type(query, nullptr, &type), ZTe_OK);
    EXPECT_EQ(q->TypeName(query, "msgcompose", &name), ZTe_OK);
    EXPECT_STREQ(name, "string");
    EXPECT_EQ(q->Type(query, "bogus", &type), ZTe_QUERY_UNKNOWN_ATTRIBUTE);
    EXPECT_EQ(q->TypeName(query, "bogus", &name), ZTe_QUERY_UNKNOWN_ATTRIBUTE);
}

TEST_F(MsgObjects, RestartWhileTheObjectModelStaysUp)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    ASSERT_EQ(XCOMStartup(), 1);
    ASSERT_EQ(ConfigStartup(), 1);
    Stop();
    ASSERT_EQ(MsgTableStartup(), 1);
    ++started;
    EXPECT_STREQ(MsgTableMessageInt(MsgTableFind(nullptr, nullptr), 7), "Seven");
    void* m = MsgObjectAllocate();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MsgObjIDSetMessage(m, "render", "9", 0), ZTe_OK);
    EXPECT_STREQ(MsgObjIDMessage(m), "Rendering");
    XObjectRelease(m);
    void* service = GlobalService(GUIDLookup("messageservice"));
    EXPECT_NE(service, nullptr);
    XObjectRelease(service);
    Stop();
    ConfigShutdown();
    XCOMShutdown();
}

} // namespace
