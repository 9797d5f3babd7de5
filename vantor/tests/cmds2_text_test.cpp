// Commands written back as text, the standard form of a command string,
// and arguments set from positional and named value lists.
#include "cmds2_exec_test_util.h"

#include <stdio.h>

#include <sollum/exotype.h>

namespace {

using Text = exectest::Fixture;
using cmdtest::Held;

const CmdArgDef kListArgs[] = {
    {"text", "string", ZTfCMDARG_OPTIONAL, nullptr},
    {"n", "integer", ZTfCMDARG_OPTIONAL, nullptr},
    {"f", "float", ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

std::string Written(void* command, int32_t withName = 0)
{
    char buffer[512];
    const char* text = CmdSysArgsAsString(command, buffer, sizeof buffer, withName);
    return text ? text : "(null)";
}

TEST_F(Text, ArgumentsAsText)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct
    {
        const char* line;
        const char* expect;
    } cases[] = {
        {"test.echo hi count:4", "hi count:4"},   {"test.echo \"a b\"", "\"a b\""},
        {"test.echo {say \"x\"}", "{say \"x\"}"}, {"test.echo \"\"", "\"\""},
        {"test.echo hi volume:loud", "hi loud"},  {"test.echo hi 3 scale:2.5", "hi whisper scale:2.5"},
    };
    for (const auto& c : cases) {
        Held command(Spawn(c.line));
        ASSERT_NE(command.object, nullptr) << c.line;
        EXPECT_EQ(Written(command), c.expect) << c.line;
        // Read back, the same arguments.
        const std::string again = "test.echo " + Written(command);
        Held back(Spawn(again.c_str()));
        ASSERT_NE(back.object, nullptr) << again;
        EXPECT_EQ(Written(back), c.expect) << again;
    }
    Held named(Spawn("!!test.echo hi"));
    EXPECT_EQ(Written(named, 1), "test.echo hi"); // no prefix until executed with one
    // A text that does not fit its buffer is refused, nothing written past it.
    Held echo(Spawn("test.echo hi"));
    EXPECT_EQ(CommandArgSetFloat(echo, nullptr, 3, 2.0), 1);
    char small[6];
    EXPECT_EQ(CmdSysArgsAsString(echo, small, sizeof small, 0), nullptr);
    char fits[16];
    EXPECT_STREQ(CmdSysArgsAsString(echo, fits, sizeof fits, 0), "hi scale:2.0");
    Held script(CmdSysSpawnImplicitScript("@\"my file\" a b"));
    EXPECT_EQ(Written(script, 0), "@{my file} a b");
}

// A value type whose raw text is whatever was last set (an empty text too).
char g_blankText[32] = "";

intptr_t BlankQuery(ExoType*, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_TEXT || op == EXOOP_RAWTEXT) {
        auto* buf = static_cast<ExoTextBuf*>(arg);
        snprintf(buf->buffer, static_cast<size_t>(buf->length), "%s", g_blankText);
        return reinterpret_cast<intptr_t>(buf->buffer);
    }
    if (op == EXOOP_KIND)
        return EXOKIND_OTHER;
    if (op == EXOOP_RAW)
        return reinterpret_cast<intptr_t>(value);
    return 0;
}

intptr_t BlankModify(ExoType*, void*, int32_t op, void* arg)
{
    if (op == EXOOP_TEXT || op == EXOOP_RAWTEXT) {
        snprintf(g_blankText, sizeof g_blankText, "%s", static_cast<const char*>(arg));
        return 1;
    }
    if (op == EXOOP_COMPARE)
        return 0;
    return op == EXOOP_COPY || op == EXOOP_RAW || op == EXOOP_CLEAR || op == EXOOP_SHUTDOWN ? 1 : -1;
}

ExoType s_blank = {"t.blank", 0, sizeof(int32_t), nullptr, nullptr, BlankQuery, BlankModify};

const CmdArgDef kBlankArgs[] = {{"b", "t.blank", ZTfCMDARG_OPTIONAL, nullptr},
                                {nullptr, nullptr, 0, nullptr}};

TEST_F(Text, OtherValuesAreBraced)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ExoTypeDefine(&s_blank);
    CmdDefine("t.blank", cmdtest::Nothing);
    CmdDefineArgs(kBlankArgs, 0, nullptr);
    Held blank(CmdSysSpawn(0, "t.blank"));
    ASSERT_NE(blank.object, nullptr);
    // Read from a line and written back: the same text.
    for (const char* text : {"{}", "{a b}", "{x:y}", "{say \"x\"}", "plain"}) {
        ASSERT_EQ(CmdSysParseArgString(blank, 0, text), ZTe_OK) << text;
        EXPECT_EQ(Written(blank), text);
    }
}

TEST_F(Text, StandardForms)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct
    {
        const char* line;
        const char* expect;
    } cases[] = {
        {"  test.echo hi count:4", "test.echo hi count:4"},
        {"test.echo hi volume:?+ count:4", "test.echo hi count:4 volume:?+"},
        {"+test.echo hi", "+test.echo hi"},
        {"!test.echo hi", "!test.echo hi"},
        {"?test.echo hi", "?test.echo hi"},
        {"  no.such.command a:{b", "no.such.command a:{b"},
        {"@file a", "@file a"},
    };
    for (const auto& c : cases) {
        char out[4096];
        EXPECT_STREQ(CmdSysStandardizeArgs(c.line, out), c.expect) << c.line;
    }
}

TEST_F(Text, UsageLines)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Held echo(CmdSysSpawn(0, "test.echo"));
    EXPECT_STREQ(CmdSysUsage(echo),
                 "test.echo text:string ?<volume:{quiet|loud|whisper}> ?<count:integer> "
                 "?<scale:float> ?<number:integer> ?<on:boolean> ?<length:distance>");
    Held toggle(CmdSysSpawn(0, "t.toggle"));
    EXPECT_STREQ(CmdSysUsage(toggle), "t.toggle ?on:integer!{0}");
    Held var(CmdSysSpawn(0, "test.var"));
    EXPECT_STREQ(CmdSysUsage(var), "test.var kind:string ?value:* <extra:integer>");
}

TEST_F(Text, ValueLists)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CmdDefine("t.list", cmdtest::Nothing);
    CmdDefineArgs(kListArgs, 0, nullptr);
    Held list(CmdSysSpawn(0, "t.list"));
    EXPECT_EQ(CmdSysParseArgList(list, 0, "a b", 3, 1.5), ZTe_OK);
    EXPECT_EQ(Written(list), "\"a b\" 3 1.5");
    Held echo(Spawn("test.echo"));
    EXPECT_EQ(CmdSysParseNamedArgList(echo, 0, "count", 3, "TEXT", "x", nullptr), ZTe_OK);
    EXPECT_EQ(Written(echo), "x count:3");
    // From another object's attributes, by name.
    Held copy(CmdSysSpawn(0, "t.list"));
    EXPECT_EQ(CmdSysParseAttributeArgs(copy, 0, list), ZTe_OK);
    EXPECT_EQ(Written(copy), "\"a b\" 3 1.5");
    EXPECT_EQ(CmdSysParseAttributeArgs(copy, 0, nullptr), ZTe_NOINTERFACE);
    // An unknown second name: the message, the first value kept.
    CompStandardReset();
    EXPECT_EQ(CmdSysParseNamedArgList(echo, 0, "count", 6, "nope", 1, nullptr), ZTe_OK);
    EXPECT_EQ(CommandArgGetInt(echo, nullptr, 2, -1), 6);
    ASSERT_EQ(CompStandardCount(), 1);
    EXPECT_STREQ(CompStandardAt(0)->key, "ArgParsingErrorUnknownName");
    EXPECT_STREQ(CompStandardAt(0)->text, "test.echo has no argument named nope");
    // Variable datatypes: the kind first, the value by its resolved type.
    Held var(CmdSysSpawn(0, "test.var"));
    EXPECT_EQ(CmdSysParseNamedArgList(var, 0, "kind", "float", "value", 2.5, nullptr), ZTe_OK);
    EXPECT_EQ(CommandArgGetFloat(var, nullptr, 1, 0.0), 2.5);
    EXPECT_EQ(CmdSysParseNamedArgList(var, 0, "value", 1, "kind", "integer", nullptr), ZTe_CMD_MISSING_ARGS);
}

} // namespace
