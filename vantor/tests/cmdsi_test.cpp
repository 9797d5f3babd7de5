// Command definitions: registration, arguments and their types, the
// setters of the current definition, toggles, defaults, changes and
// datatypes of instances, the module's counted start; and the UI hints and
// value hints of arguments.
#include "cmds2_test_util.h"

#include <string.h>

#include <capture.h>

#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/host.h>

namespace {

using cmdtest::Held;
using Definitions = cmdtest::Fixture;

const CmdArgDef kBadType[] = {{"thing", "nosuchtype", 0, nullptr}, {nullptr, nullptr, 0, nullptr}};

TEST_F(Definitions, DefineRegistersACommandServer)
{
    Start();
    EXPECT_EQ(CmdDefine("test.fresh", cmdtest::Nothing), 0); // the table does not know it yet
    EXPECT_NE(HostLookupServer("command", "test.fresh", 0), nullptr);
    EXPECT_EQ(CmdSysLookup("test.fresh"), 0);
    Held proto(CmdSysProto(0, "test.fresh")); // made on demand from the host's server
    ASSERT_NE(proto.object, nullptr);
    const uint16_t tag = CmdSysLookup("test.fresh");
    EXPECT_NE(tag, 0);
    EXPECT_EQ(CommandTag(proto), tag);
    EXPECT_EQ(CmdDefine("test.fresh2", cmdtest::Nothing), 0);
}

TEST_F(Definitions, ArgumentTables)
{
    Start();
    Held none(CmdSysSpawn(0, "test.noargs"));
    ASSERT_NE(none.object, nullptr);
    EXPECT_EQ(AttribCount(none), 0);
    EXPECT_EQ(CommandArgFlags(none, 0), 0u);

    CmdDefine("test.badtype", cmdtest::Nothing);
    CmdDefineArgs(kBadType, 0, nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CmdSysSpawn(0, "test.badtype"), nullptr);
    EXPECT_EQ(cmdtest::Fixture::Spawn("test.badtype x"), nullptr);
    EXPECT_EQ(CmdSysProto(0, "test.badtype"), nullptr);
}

TEST_F(Definitions, SettersFillOnlyTheCurrentDefinition)
{
    Start();
    CmdDefine("test.first", cmdtest::Nothing);
    CmdDefineFlags(ZTfCMD_MODEL, nullptr);
    CmdDefine("test.second", cmdtest::Nothing);
    CmdDefineFlags(ZTfCMD_UI | ZTfCMD_QUIET, nullptr);
    Held first(CmdSysProto(0, "test.first"));
    Held second(CmdSysProto(0, "test.second"));
    EXPECT_EQ(CommandFlags(first), ZTfCMD_MODEL);
    EXPECT_EQ(CommandFlags(second), ZTfCMD_UI | ZTfCMD_QUIET);
}

// A value type that exists only once the test registers it.
ExoType s_later;

const CmdArgDef kToggleArgs[] = {
    {"late", "test.later", 0, nullptr}, {"on", "boolean", 0, nullptr}, {nullptr, nullptr, 0, nullptr}};

TEST_F(Definitions, ToggleArguments)
{
    Start();
    const int32_t one = 1;
    CmdDefine("test.toggle", cmdtest::Nothing);
    CmdDefineArgs(kToggleArgs, 0, nullptr);
    CmdDefineToggle(1, &one);
    CmdDefine("test.untoggled", cmdtest::Nothing);
    CmdDefineArgs(kToggleArgs, 0, nullptr);
    CmdDefineToggle(0, &one); // an unknown type: no toggle argument

    s_later = *ExoTypeLookup(0, "integer");
    s_later.name = "test.later";
    s_later.code = 0;
    ASSERT_NE(ExoTypeDefine(&s_later), 0);

    Held toggle(CmdSysSpawn(0, "test.toggle"));
    void* value = nullptr;
    int32_t kind = 0;
    const char* type = nullptr;
    EXPECT_EQ(CommandToggleArg(toggle, &value, &kind, &type), 1);
    EXPECT_EQ(kind, EXOKIND_INTEGER);
    EXPECT_STREQ(type, "boolean");
    ASSERT_NE(value, nullptr);
    int32_t on = 0;
    static_cast<IZtValue*>(value)->table->GetInt(value, &on);
    EXPECT_EQ(on, 1);
    XObjectRelease(value);

    Held untoggled(CmdSysSpawn(0, "test.untoggled"));
    ASSERT_NE(untoggled.object, nullptr);
    EXPECT_EQ(CommandToggleArg(untoggled, nullptr, nullptr, nullptr), -1);
}

const CmdArgDef kDefaultArgs[] = {{"size", "integer", 0, nullptr},
                                  {"name", "string", 0, nullptr},
                                  {"length", "distance", 0, nullptr},
                                  {"tint", "color", ZTfCMDARG_OPTIONAL, nullptr},
                                  {nullptr, nullptr, 0, nullptr}};

void Defaults(CmdInstance* instance)
{
    const int32_t size = 12;
    const double length = 0.5;
    const double tint[3] = {0.25, 0.5, 0.75};
    CommandArgDefaultTo(instance, 0, &size);
    CommandArgDefaultTo(instance, 1, "default");
    CommandArgDefaultTo(instance, 2, &length);
    CommandArgDefaultTo(instance, 3, tint);
}

const CmdArgDef kRequiredArgs[] = {{"kind", "string", ZTfCMDARG_REQFORVARIABLE, nullptr},
                                   {"size", "integer", 0, nullptr},
                                   {nullptr, nullptr, 0, nullptr}};

void RequiredDefaults(CmdInstance* instance)
{
    const int32_t size = 3;
    CommandArgDefaultTo(instance, 1, &size);
    CommandArgDefaultTo(instance, 0, "mesh");
}

TEST_F(Definitions, DefaultsArePresentButNotSet)
{
    Start();
    CmdDefine("test.defaults", cmdtest::Nothing);
    CmdDefineArgs(kDefaultArgs, 0, nullptr);
    CmdDefineArgChange(nullptr, Defaults, nullptr, nullptr);
    Held command(CmdSysSpawn(0, "test.defaults"));
    ASSERT_NE(command.object, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CommandArgFlags(command, i) & ZTfCMDARG_VALUESET, 0u) << i;
    int32_t size = 0;
    EXPECT_EQ(AttribGet(command, 0, &size), 1);
    EXPECT_EQ(size, 12);
    char name[32];
    ExoTextBuf text = {name, sizeof name};
    AttribGet(command, 1, &text);
    EXPECT_STREQ(name, "default");
    EXPECT_EQ(CommandArgGetInt(command, nullptr, 0, -1), -1); // the accessors want the value set

    cmdtest::ErrorLines errors;
    DebugCapture capture;
    CmdDefine("test.required", cmdtest::Nothing);
    CmdDefineArgs(kRequiredArgs, 0, nullptr);
    CmdDefineArgChange(nullptr, RequiredDefaults, nullptr, nullptr);
    Held required(CmdSysSpawn(0, "test.required"));
    ASSERT_NE(required.object, nullptr);
    EXPECT_NE(capture.str().find("#[fail] <front/cmdsi>"), std::string::npos);
    EXPECT_NE(capture.str().find("CommandArgDefaultTo() Error:  All ReqForVariable args must be set first."),
              std::string::npos);
    EXPECT_NE(capture.str().find(
                  "CommandArgDefaultTo() Error:  Default values are not supported for ReqForVariable "
                  "args."),
              std::string::npos);
    size = -1;
    AttribGet(required, 1, &size);
    EXPECT_EQ(size, 0);
}

TEST_F(Definitions, ChangesAndDatatypes)
{
    Start();
    Held command(cmdtest::Fixture::Spawn("test.echo hi number:4"));
    ASSERT_NE(command.object, nullptr);
    EXPECT_EQ(CommandArgFlags(command, 4), cmdtest::kOQ | ZTfCMDARG_VALUESET);
    EXPECT_EQ(*static_cast<int32_t*>(CommandArgGetVal(command, nullptr, 4)), 4);
    const int32_t seven = 7;
    CommandArgChangeTo(command, 4, &seven);
    EXPECT_EQ(CommandArgFlags(command, 4), cmdtest::kOQ | ZTfCMDARG_CHANGED);
    int32_t v = 0;
    AttribGet(command, 4, &v);
    EXPECT_EQ(v, 7);

    EXPECT_EQ(CommandArgGetVal(command, nullptr, 4), nullptr); // changed, not set
    EXPECT_STREQ(static_cast<const char*>(CommandArgGetValueID(command, nullptr, 0)), "hi");
    EXPECT_EQ(CommandArgGetVal(command, nullptr, 2), nullptr); // not set
    const int32_t five = 5;
    EXPECT_EQ(CommandArgSetVal(command, nullptr, 2, &five), 1);
    EXPECT_EQ(CommandArgGetInt(command, nullptr, 2, -1), 5);

    CommandArgSetDatatype(command, 4, 0, "integer"); // the same type keeps the value
    AttribGet(command, 4, &v);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(CommandArgFlags(command, 4), cmdtest::kOQ | ZTfCMDARG_CHANGED);
    CommandArgSetDatatype(command, 4, EXOCODE_DISTANCE, nullptr); // another drops it
    EXPECT_STREQ(AttribTypeName(command, 4), "distance");
    EXPECT_EQ(CommandArgFlags(command, 4), cmdtest::kOQ);
    double d = -1.0;
    AttribGet(command, 4, &d);
    EXPECT_EQ(d, 0.0);
    CommandArgSetDatatype(command, 4, 0, "nosuchtype");
    EXPECT_STREQ(AttribTypeName(command, 4), "distance");
}

const CmdArgDef kStateFlagArgs[] = {{"odd", "integer", 0x10002, nullptr}, {nullptr, nullptr, 0, nullptr}};

TEST_F(Definitions, InitFlagsAboveSixteenBitsAreADefinitionError)
{
    Start();
    CmdDefine("test.stateflags", cmdtest::Nothing);
    CmdDefineArgs(kStateFlagArgs, 0, nullptr);
    Held command(CmdSysSpawn(0, "test.stateflags"));
    cmdtest::ErrorLines errors;
    DebugCapture capture;
    EXPECT_EQ(CommandArgFlags(command, 0), 0x2u);
    EXPECT_NE(
        capture.str().find("IZtCommand::ICmd_ArgFlags() ERROR:  state flags set for command arguments; only "
                           "init flags should be set"),
        std::string::npos);
}

TEST_F(Definitions, TwoStartsAndOneStopKeepTheModuleRunning)
{
    Start();
    ASSERT_EQ(CmdIntStartup(), 1);
    CmdIntShutdown();
    Held command(CmdSysSpawn(0, "test.echo"));
    EXPECT_NE(command.object, nullptr);
    EXPECT_STREQ(CommandName(command), "test.echo");
}

// --- UI hints ----------------------------------------------------------------------------------

class UIHints : public cmdtest::Fixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(cmdtest::Fixture::SetUp());
        Start();
        command = CmdSysSpawn(0, "test.popup");
        ASSERT_NE(command, nullptr);
    }
    void TearDown() override
    {
        if (command)
            XObjectRelease(command);
        cmdtest::Fixture::TearDown();
    }
    const char* ClassOf(int32_t index)
    {
        Held hints(CmdSysUIHintsAllocate(command, index));
        const CmdUIHints* h = CmdUIHintsRecord(hints);
        className = h && (h->flags & CMDUIHINT_CLASS) ? h->className : "(none)";
        return className.c_str();
    }
    uint32_t ValueHintFlags(int32_t index)
    {
        void* vh = nullptr;
        if (ZT_FAILED(AttribUIValueHints(command, index, &vh)) || !vh)
            return 0xDEAD;
        const uint32_t flags = static_cast<IZtValueHints*>(vh)->table->Flags(vh);
        XObjectRelease(vh);
        return flags;
    }
    void* command = nullptr;
    std::string className;
};

TEST_F(UIHints, ClassesFromThePopups)
{
    EXPECT_STREQ(ClassOf(0), "iPopChoice");
    EXPECT_STREQ(ClassOf(1), "sPresetText");
    EXPECT_STREQ(ClassOf(2), "iPopChoice");
    EXPECT_STREQ(ClassOf(3), "iCustom");
    EXPECT_STREQ(ClassOf(6), "(none)");
    Held hints(CmdSysUIHintsAllocate(command, 0));
    const CmdUIHints* h = CmdUIHintsRecord(hints);
    EXPECT_EQ(h->flags & (CMDUIHINT_POPUP | CMDUIHINT_CLASS), uint32_t(CMDUIHINT_POPUP | CMDUIHINT_CLASS));
    EXPECT_NE(h->valueHints, nullptr);
    Held message(XObjectQuery(hints, GUIDLookup("message")));
    EXPECT_EQ(message.object, h->message) << "answers its message object";

    Held plain(CmdSysUIHintsAllocate(command, 6));
    const CmdUIHints* p = CmdUIHintsRecord(plain);
    EXPECT_STREQ(p->label, "Plain");
    EXPECT_EQ(p->maxFloat, 1.5);
    EXPECT_EQ(p->flags, uint32_t(CMDUIHINT_LABEL | CMDUIHINT_MAXFLOAT)); // the null text H cleared its bit
    EXPECT_EQ(p->valueHints, nullptr);

    Held bare(CmdSysUIHintsAllocate(nullptr, 0));
    ASSERT_NE(bare.object, nullptr);
    EXPECT_EQ(CmdUIHintsRecord(bare)->flags, 0u);
    EXPECT_EQ(CmdSysUIHintsAllocate(command, 99), nullptr);
}

TEST_F(UIHints, ValueHints)
{
    EXPECT_EQ(ValueHintFlags(4), uint32_t(ZTfVALHINT_ITEMFILTER | ZTfVALHINT_ITEMFILTERFLAG));
    EXPECT_EQ(ValueHintFlags(5), uint32_t(ZTfVALHINT_ITEMFILTER));
    EXPECT_EQ(ValueHintFlags(1), uint32_t(ZTfVALHINT_POPUP | ZTfVALHINT_DIRECTTEXT));
    EXPECT_EQ(AttribUIValueHints(command, 6, nullptr), ZTe_NOTFOUND);

    void* vh = nullptr;
    ASSERT_EQ(AttribUIValueHints(command, 0, &vh), ZTe_OK);
    Held color(vh);
    const IZtValueHintsTable* t = static_cast<IZtValueHints*>(vh)->table;
    EXPECT_EQ(t->Count(vh), 3);
    EXPECT_STREQ(t->Name(vh, 1), "green");
    EXPECT_STREQ(t->UserName(vh, 0), "Red!");
    const char* category = nullptr;
    EXPECT_EQ(t->Category(vh, &category), ZTe_OK);
    EXPECT_STREQ(category, "Colors/Basic"); // the function answered null
    uint32_t type = 0;
    EXPECT_EQ(t->Type(vh, 0, &type), ZTe_NOTIMPL);
    int32_t n = 0;
    EXPECT_EQ(t->FormCommandCount(vh, &n), ZTe_NOTIMPL);

    ASSERT_EQ(AttribUIValueHints(command, 2, &vh), ZTe_OK);
    Held shape(vh);
    EXPECT_STREQ(t->UserName(vh, 2), "blue"); // no user name function: the name
    EXPECT_EQ(t->Category(vh, &category), ZTe_NOTIMPL);

    ASSERT_EQ(AttribUIValueHints(command, 4, &vh), ZTe_OK);
    Held item(vh);
    EXPECT_EQ(t->ItemTest(vh, nullptr), 0); // the filter refuses every item
}

} // namespace
