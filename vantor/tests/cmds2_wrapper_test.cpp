// Command objects as a plug-in sees them: a guest module written in C
// works "command.wrapper" objects through the raw slots of the command
// interface and IZtAttributes: user texts from the configuration in the
// language sequence, help keys, prototypes, copies, variable datatypes,
// clamping, queries and the enable test.
#include "cmds2_test_util.h"

#include <dlfcn.h>

#include <capture.h>

#include <vantor/imsgobject.h>

#include <sollum/guid.h>

#include "c/command_guest.h"

namespace {

using cmdtest::Held;

class CommandObjects : public cmdtest::Fixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(cmdtest::Fixture::SetUp());
        module = dlopen(GUEST_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        table = reinterpret_cast<GuestCommandCallsFn>(dlsym(module, COMMAND_GUEST_ENTRY));
        ASSERT_NE(table, nullptr);
    }
    void StartGuest(const char* language = "en_US")
    {
        Start(language);
        guest = table(GUIDLookup(ZT_GUID_ATTRIBUTES), GUIDLookup(ZT_GUID_UIHELP));
    }
    // A text slot's answer, "(code)" on failure.
    std::string Text(void* command, int slot)
    {
        const char* out = nullptr;
        const ZTresult code = guest->Text(command, slot, &out);
        return ZT_FAILED(code) ? "(failed)" : (out ? out : "(null)");
    }
    void* module = nullptr;
    GuestCommandCallsFn table = nullptr;
    const GuestCommandCalls* guest = nullptr;
};

TEST_F(CommandObjects, TextsThroughRawSlots)
{
    StartGuest();
    Held echo(CmdSysSpawn(0, "test.echo"));
    ASSERT_NE(echo.object, nullptr);
    const struct
    {
        int slot;
        const char* text;
    } texts[] = {{4, "test.echo"},        {5, "Echo"},          {6, "Say"},
                 {7, "Repeats its text"}, {8, "Repeat a text"}, {9, "command:test.echo"},
                 {10, "test.echo hello"}, {11, "test.echo"}};
    for (const auto& t : texts)
        EXPECT_EQ(Text(echo, t.slot), t.text) << "slot " << t.slot;

    uint32_t word = 1;
    EXPECT_EQ(guest->Word(echo, 12, &word), ZTe_OK);
    EXPECT_EQ(word, ZTfCMD_UI);
    EXPECT_EQ(guest->Word(echo, 13, &word), ZTe_OK);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(guest->Word(echo, 15, &word), ZTe_NOTIMPL);
    uint16_t tag = 0;
    EXPECT_EQ(guest->Tag(echo, &tag), ZTe_OK);
    EXPECT_EQ(tag, CmdSysLookup("TEST.ECHO"));
    const ZtGUID* sandbox = GUIDLookup("command");
    EXPECT_EQ(guest->Sandbox(echo, &sandbox), ZTe_CMD_SANDBOX_GLOBAL);
    EXPECT_EQ(sandbox, nullptr);
    EXPECT_EQ(guest->AttrCount(echo), 7);

    const char* out = nullptr;
    EXPECT_EQ(guest->ArgText(echo, 28, 0, &out), ZTe_OK);
    EXPECT_STREQ(out, "Text");
    EXPECT_EQ(guest->ArgText(echo, 28, 1, &out), ZTe_CMD_NOT_AVAILABLE);
    EXPECT_STREQ(out, "volume");
    EXPECT_EQ(guest->ArgText(echo, 28, 99, &out), ZTe_OUTOFBOUNDS);
    EXPECT_STREQ(out, "(unknwown)");
    EXPECT_EQ(guest->ArgText(echo, 29, 0, &out), ZTe_OK);
    EXPECT_STREQ(out, "What to repeat");
    EXPECT_EQ(guest->ArgText(echo, 31, 1, &out), ZTe_OK);
    EXPECT_STREQ(out, "echovolume");
    EXPECT_EQ(guest->ArgText(echo, 32, 1, &out), ZTe_OK);
    EXPECT_STREQ(out, "Volume");
    EXPECT_EQ(guest->OptionText(echo, 34, 1, 1, &out), ZTe_OK);
    EXPECT_STREQ(out, "Loud");
    EXPECT_EQ(guest->OptionText(echo, 35, 1, 1, &out), ZTe_OK);
    EXPECT_STREQ(out, "As loud as it gets");
    EXPECT_EQ(guest->OptionText(echo, 34, 1, 0, &out), ZTe_OK);
    EXPECT_STREQ(out, "quiet");
    EXPECT_EQ(guest->OptionText(echo, 34, 1, 9, &out), ZTe_CMD_NOT_AVAILABLE);

    Held none(CmdSysSpawn(0, "test.noargs"));
    EXPECT_EQ(guest->Text(none, 5, &out), ZTe_CMD_NOT_AVAILABLE);
    EXPECT_STREQ(out, "test.noargs");
    EXPECT_STREQ(CommandUserName(none), "test.noargs");
    EXPECT_EQ(CommandUserNameOnly(none), nullptr);
    EXPECT_EQ(CommandDesc(none), nullptr);
    EXPECT_EQ(CommandHelp(none), nullptr);
    EXPECT_STREQ(CommandUserNameOnly(echo), "Echo");
    EXPECT_STREQ(CommandArgUserNameOnly(echo, 0), "Text");
    EXPECT_EQ(CommandArgUserNameOnly(echo, 1), nullptr);

    CmdDefine("test.empty", cmdtest::Nothing); // its help key is stored without a page
    Held empty(CmdSysSpawn(0, "test.empty"));
    EXPECT_EQ(CommandHelp(empty), nullptr);
}

TEST_F(CommandObjects, TheFirstLanguageWithAnEntryDecides)
{
    StartGuest("de_DE");
    Held only(CmdSysSpawn(0, "test.only"));
    EXPECT_STREQ(CommandUserName(only), "Only English");
    Held lang(CmdSysSpawn(0, "test.lang"));
    EXPECT_STREQ(CommandUserName(lang), "Deutscher Name");
    EXPECT_EQ(CommandDesc(lang), nullptr); // the de_DE entry has none; en_US is not asked
    Held echo(CmdSysSpawn(0, "test.echo"));
    EXPECT_STREQ(CommandArgUserName(echo, 0), "Text");
}

TEST_F(CommandObjects, PrototypesRefuseChanges)
{
    StartGuest();
    Held proto(CmdSysProto(0, "test.echo"));
    ASSERT_NE(proto.object, nullptr);
    EXPECT_EQ(guest->AttrSetInt(proto, 4, 1), ZTe_CMD_INVALID_ON_PROTO);
    EXPECT_EQ(guest->AttrSetString(proto, 0, "x"), ZTe_CMD_INVALID_ON_PROTO);
    EXPECT_EQ(guest->AttrValue(proto, 0, 1), ZTe_CMD_INVALID_ON_PROTO);
    EXPECT_EQ(guest->AttrValue(proto, 0, 0), ZTe_OK);
    EXPECT_EQ(guest->ArgClear(proto, 0), ZTe_CMD_INVALID_ON_PROTO);
    EXPECT_EQ(guest->ResetAll(proto), ZTe_CMD_INVALID_ON_PROTO);
    EXPECT_EQ(guest->UpdateDatatypes(proto), ZTe_CMD_INVALID_ON_PROTO);
    Held hints(CmdSysUIHintsAllocate(nullptr, 0));
    EXPECT_EQ(guest->UIHints(proto, 0, hints), ZTe_CMD_INVALID_ON_PROTO);
    EXPECT_EQ(Text(proto, 5), "Echo");
    Held again(CmdSysProto(CmdSysLookup("test.echo"), nullptr));
    EXPECT_EQ(again.object, proto.object);
}

TEST_F(CommandObjects, CopiesNeedTheSameTag)
{
    StartGuest();
    Held echo(Spawn("test.echo hi number:3"));
    Held none(CmdSysSpawn(0, "test.noargs"));
    EXPECT_EQ(guest->Copy(none, echo), ZTe_CMD_DIFFERENT_TYPES);
    EXPECT_EQ(guest->Copy(echo, none), ZTe_CMD_DIFFERENT_TYPES);
    EXPECT_EQ(CommandArgGetInt(echo, nullptr, 4, -1), 3);

    Held copy(CmdSysSpawn(0, "test.echo"));
    EXPECT_EQ(guest->Copy(copy, echo), ZTe_OK);
    EXPECT_EQ(CommandArgGetInt(copy, nullptr, 4, -1), 3);
    char text[16];
    EXPECT_STREQ(CommandArgGetString(copy, nullptr, 0, text, sizeof text), "hi");
    void* made = nullptr;
    ASSERT_EQ(CmdSysSpawnFromCommandAlt(echo, &made), ZTe_OK);
    Held spawned(made);
    EXPECT_EQ(CommandArgGetInt(spawned, nullptr, 4, -1), 3);
    EXPECT_EQ(CmdSysSpawnFromCommandAlt(nullptr, &made), ZTe_FAILED);
}

TEST_F(CommandObjects, VariableDatatypes)
{
    StartGuest();
    Held var(CmdSysSpawn(0, "test.var"));
    EXPECT_EQ(guest->AttrSetInt(var, 1, 5), ZTe_CMD_VARIABLE_DATATYPES_PENDING);
    EXPECT_EQ(guest->UpdateDatatypes(var), ZTe_CMD_MISSING_ARGS);
    EXPECT_EQ(guest->AttrSetString(var, 0, "float"), ZTe_OK);
    EXPECT_EQ(guest->UpdateDatatypes(var), ZTe_OK);
    EXPECT_EQ(guest->AttrSetString(var, 0, "integer"), ZTe_CMD_VARIABLE_DATATYPES_SET);
    EXPECT_EQ(guest->AttrSetFlt(var, 1, 2.5), ZTe_OK);
    EXPECT_STREQ(AttribTypeName(var, 1), "float");
    uint32_t flags = 0;
    EXPECT_EQ(guest->ArgFlags(var, 1, &flags), ZTe_OK);
    EXPECT_EQ(flags, ZTfCMDARG_VARIABLE | ZTfCMDARG_QUERY | ZTfCMDARG_VALUESET | ZTfCMDARG_RESOLVED);
    EXPECT_EQ(guest->ArgClear(var, 0), ZTe_OK); // re-opens the types
    EXPECT_EQ(guest->AttrSetInt(var, 1, 5), ZTe_CMD_VARIABLE_DATATYPES_PENDING);
    EXPECT_EQ(guest->AttrSetString(var, 0, "integer"), ZTe_OK);
}

TEST_F(CommandObjects, ValuesAreClampedAndConverted)
{
    StartGuest();
    Held echo(CmdSysSpawn(0, "test.echo"));
    int32_t v = 0;
    const struct
    {
        int32_t set;
        int32_t stored;
    } counts[] = {{-5, 2}, {50, 10}, {7, 7}}; // hint limits 0..10, then the UI minimum 2
    for (const auto& c : counts) {
        EXPECT_EQ(guest->AttrSetInt(echo, 2, c.set), ZTe_OK);
        guest->AttrGetInt(echo, 2, &v);
        EXPECT_EQ(v, c.stored) << c.set;
    }
    EXPECT_EQ(guest->AttrSetFlt(echo, 4, 2.7), ZTe_OK);
    guest->AttrGetInt(echo, 4, &v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(guest->AttrSetFlt(echo, 3, 2.5), ZTe_OK);
    guest->AttrGetInt(echo, 3, &v);
    EXPECT_EQ(v, 3);
    double d = 0.0;
    EXPECT_EQ(guest->AttrSetInt(echo, 3, 4), ZTe_OK);
    guest->AttrGetFlt(echo, 3, &d);
    EXPECT_EQ(d, 4.0);
    EXPECT_EQ(guest->AttrSetString(echo, 2, "x"), ZTe_FAILED);
    EXPECT_EQ(guest->AttrSetInt(echo, 0, 1), ZTe_FAILED);
    EXPECT_EQ(guest->AttrSetInt(echo, 7, 1), ZTe_OUTOFBOUNDS);
    Held none(CmdSysSpawn(0, "test.noargs"));
    EXPECT_EQ(guest->AttrSetInt(none, 0, 1), ZTe_CMD_HAS_NO_ARGUMENTS);
}

TEST_F(CommandObjects, QueriesAndValueArrays)
{
    StartGuest();
    Held echo(Spawn("test.echo hi number:4"));
    Held ints(CmdSysCreateQueryObject("integer"));
    Held floats(CmdSysCreateQueryObject("float"));
    EXPECT_EQ(guest->Query(echo, 4, ints), ZTe_OK);
    EXPECT_EQ(guest->ArrayCount(ints), 1);
    EXPECT_EQ(QueryValGetInt(ints, 0, -1), 4);
    EXPECT_EQ(guest->Query(echo, 4, floats), ZTe_CMD_QUERY_MISMATCHED_DATATYPES);
    EXPECT_EQ(guest->Query(echo, 9, ints), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(guest->ArrayAddString(ints, "12"), ZTe_FAILED);
    Held strings(CmdSysCreateQueryObject("string"));
    EXPECT_EQ(guest->ArrayAddInt(strings, 12), ZTe_FAILED);
    EXPECT_EQ(CmdSysCreateQueryObject("nosuchtype"), nullptr);

    const struct
    {
        const char* type;
        int32_t kind;
    } kinds[] = {{"integer", 1},  {"boolean", 1}, {"axis", 1},     {"pixel", 1},   {"string", 3},
                 {"filepath", 3}, {"float", 2},   {"distance", 2}, {"percent", 2}, {"angle", 2},
                 {"time", 2},     {"memory", 2},  {"color", 0}};
    for (const auto& k : kinds) {
        Held values(CmdSysCreateQueryObject(k.type));
        ASSERT_NE(values.object, nullptr) << k.type;
        int32_t kind = -1;
        EXPECT_EQ(guest->ArrayKind(values, &kind), ZTe_OK);
        EXPECT_EQ(kind, k.kind) << k.type;
    }
}

ZTresult RefuseQuietly(void*, void*)
{
    return ZTe_CMD_DISABLED;
}

ZTresult RefuseWithOwnMessage(void*, void* message)
{
    MsgObjIDSetCode(message, ZTe_FAILED);
    MsgObjIDSetMessage(message, "command.system", "MissingReqArg", 0);
    return ZTe_CMD_DISABLED;
}

TEST_F(CommandObjects, EnableTest)
{
    StartGuest();
    CmdDefine("test.off", cmdtest::Nothing);
    CmdDefineEnable(RefuseQuietly);
    CmdDefine("test.mixed", cmdtest::Nothing);
    CmdDefineEnable(RefuseWithOwnMessage);
    Held off(CmdSysSpawn(0, "test.off"));
    Held message(MsgObjectAllocate());
    MsgObjIDSetMessage(message, "command.system", "MissingReqArg", 0); // reset by the test
    EXPECT_EQ(guest->Enable(off, message), ZTe_CMD_DISABLED);
    EXPECT_EQ(MsgObjIDCode(message), ZTe_CMD_DISABLED);
    EXPECT_STREQ(MsgObjIDTable(message), "command.system");
    EXPECT_STREQ(MsgObjIDIdent(message), "Disabled");
    EXPECT_STREQ(MsgObjIDMessage(message), "The command is not available now");

    Held echo(CmdSysSpawn(0, "test.echo"));
    EXPECT_EQ(guest->Enable(echo, message), ZTe_OK);
    EXPECT_EQ(MsgObjIDCode(message), ZTe_OK);

    cmdtest::ErrorLines errors;
    DebugCapture capture;
    Held mixed(CmdSysSpawn(0, "test.mixed"));
    EXPECT_EQ(guest->Enable(mixed, message), ZTe_CMD_DISABLED);
    EXPECT_NE(capture.str().find("#[fail] <front/cmds2>"), std::string::npos);
    EXPECT_NE(capture.str().find(
                  "Enable() method returned different ZtResult codes; is this correct?   test.mixed"),
              std::string::npos);

    void* own = nullptr;
    EXPECT_EQ(guest->Message(echo, &own), ZTe_OK);
    Held ownMessage(own);
    Held queried(XObjectQuery(echo, GUIDLookup("message")));
    EXPECT_EQ(queried.object, own);
}

} // namespace
