// Command strings: prefix characters, the command table's lookups and name
// separators, and one table of lines with the arguments they set or the
// code they fail with; the reports of parse failures; the length limits.
#include "cmds2_test_util.h"

#include <stdio.h>

#include <string>

#include <vantor/imsgobject.h>

namespace {

using cmdtest::Held;
using Strings = cmdtest::Fixture;

// The set arguments of a command as "name=value" words (numbers "%g").
std::string SetArguments(void* command)
{
    std::string out;
    const int count = AttribCount(command);
    for (int i = 0; i < count; ++i) {
        if (!(CommandArgFlags(command, i) & ZTfCMDARG_VALUESET))
            continue;
        char text[256] = "";
        switch (AttribType(command, i)) {
        case EXOKIND_INTEGER:
            snprintf(text, sizeof text, "%d", CommandArgGetInt(command, nullptr, i, -999));
            break;
        case EXOKIND_FLOAT:
            snprintf(text, sizeof text, "%g", CommandArgGetFloat(command, nullptr, i, -999.0));
            break;
        default:
            CommandArgGetString(command, nullptr, i, text, sizeof text);
            break;
        }
        out += (out.empty() ? "" : " ") + std::string(AttribName(command, i)) + "=" + text;
    }
    return out;
}

TEST_F(Strings, PrefixCharacters)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const int32_t P = ZTfCMDEXEC_PREFIXED;
    const struct
    {
        int32_t flags;
        const char* text;
        int32_t expect;
    } cases[] = {
        {0, "x", 0},
        {-1, "x", 0x8109},
        {0, "!x", P},
        {0x303, "!x", P},
        {0, "!!x", 0x404 | P},
        {0, "!!!x", 0x404 | P},
        {0, "!!+x", 0x101 | P},
        {0, "+x", 0x101 | P},
        {0x606, "+x", 0x101 | P},
        {0, "++x", 0x202 | P},
        {0x505, "++x", 0x202 | P},
        {0, "+++x", 0x101 | P},
        {0, "?x", 0x800},
        {-1, "?!x", 0x8808 | P},
    };
    for (const auto& c : cases) {
        int32_t flags = 0x7777;
        const char* rest = nullptr;
        EXPECT_EQ(CmdSysProcessStringFlags(c.flags, c.text, &flags, &rest), ZTe_OK);
        EXPECT_EQ(flags, c.expect) << c.text;
        EXPECT_STREQ(rest, "x") << c.text;
    }
    for (const char* only : {"!!", "+?", ""}) {
        int32_t flags = 0x7777;
        const char* rest = "untouched";
        CmdSysProcessStringFlags(0, only, &flags, &rest);
        EXPECT_EQ(flags, 0x7777) << only;
        EXPECT_STREQ(rest, "untouched");
    }

    int32_t flags = -1;
    Held echo(CmdSysSpawnFromString("  ++test.echo hi", &flags, nullptr));
    ASSERT_NE(echo.object, nullptr);
    EXPECT_EQ(flags, 0x8000 | 0x8 | 0x202 | P); // resolved, then the prefix
    flags = -1;
    EXPECT_EQ(CmdSysSpawnFromString("!!", &flags, nullptr), nullptr);
    EXPECT_EQ(flags, -1); // the text ended inside the prefixes
}

TEST_F(Strings, TheTable)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(CmdSysCommandCount(), 0);
    Held echo(CmdSysSpawn(0, "test.echo"));
    Held var(CmdSysSpawn(0, "test.var"));
    Held again(CmdSysSpawn(0, "Test.Echo"));
    EXPECT_EQ(CmdSysCommandCount(), 2);
    const uint16_t tag = CmdSysLookup("test.echo");
    ASSERT_NE(tag, 0);
    EXPECT_NE(CmdSysLookup("test.var"), tag);
    for (const char* name :
         {"test/echo", "test:echo", "test\\echo", "TEST.ECHO", "  test.echo x", "!+test.echo"})
        EXPECT_EQ(CmdSysLookup(name), tag) << name;
    EXPECT_EQ(CmdSysLookup("test.echo\tx"), 0); // a tab does not end the name
    EXPECT_EQ(CmdSysLookup("test.nope"), 0);
    Held byTag(CmdSysProto(tag, nullptr));
    Held byName(CmdSysProto(0, "TEST/ECHO"));
    EXPECT_EQ(byTag.object, byName.object);
    Held fromCommand(CmdSysProtoFromCommand(echo));
    EXPECT_EQ(fromCommand.object, byTag.object);
    EXPECT_EQ(CmdSysProto(0xFFF0, nullptr), nullptr);
    EXPECT_EQ(CmdSysSpawn(0, "test.nope"), nullptr);

    EXPECT_EQ(CmdSysNameSeparator(), 0);
    const char* names[] = {"test.echo", "test\\echo", "test/echo", "test:echo"};
    for (int32_t style = 0; style < 4; ++style) {
        EXPECT_EQ(CmdSysSetNameSeparator(style), 1);
        EXPECT_STREQ(CommandName(echo), names[style]);
        EXPECT_EQ(CmdSysLookup("test.echo"), tag); // reading accepts every separator
    }
    EXPECT_EQ(CmdSysSetNameSeparator(4), 0);
    EXPECT_EQ(CmdSysSetNameSeparator(-1), 0);
    EXPECT_EQ(CmdSysNameSeparator(), 3);
    CmdSysSetNameSeparator(0);
}

TEST_F(Strings, Lines)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct
    {
        const char* line;
        ZTresult code;
        const char* set;
    } cases[] = {
        {"test.echo hello", ZTe_OK, "text=hello"},
        {"test/echo hello", ZTe_OK, "text=hello"},
        {"test.echo", ZTe_OK, ""},
        {"test.echo \"hello world\" 2", ZTe_OK, "text=hello world volume=2"},
        {"test.echo {a {b c}} volume:loud", ZTe_OK, "text=a {b c} volume=2"},
        {"test.echo {say \"hi\"}", ZTe_OK, "text=say \"hi\""},
        {"test.echo x volume:3 count:-5 number:12", ZTe_OK, "text=x volume=3 count=2 number=12"},
        {"test.echo x count:50 scale:0.25", ZTe_OK, "text=x count=10 scale=0.25"},
        {"test.echo x length:[50 cm]", ZTe_OK, "text=x length=0.5"},
        {"test.echo x length:2", ZTe_OK, "text=x length=2"},
        {"test.echo x count:3 7", ZTe_OK, "text=x count=3"},
        {"test.echo x number:4 TEXT:y", ZTe_CMD_ARGUMENT_ALREADY_SET, nullptr},
        {"test.echo text:y ?", ZTe_OK, "text=y"},
        {"test.echo x ?", ZTe_OK, "text=x"},
        {"test.var value:7 kind:integer", ZTe_OK, "kind=integer value=7"},
        {"test.var kind:float value:7.5", ZTe_OK, "kind=float value=7.5"},
        {"test.var kind:nosuchtype value:1", ZTe_NOTFOUND, nullptr},
        {"test.var value:1", ZTe_CMD_MISSING_ARGS, nullptr},
        {"test.nope x", ZTe_CMD_UNKNOWN_COMMAND, nullptr},
        {"test.echo {abc", ZTe_CMD_UNBALANCED_BRACES, nullptr},
        {"test.echo \"abc", ZTe_CMD_UNBALANCED_BRACES, nullptr},
        {"test.echo [2 m", ZTe_CMD_UNBALANCED_BRACES, nullptr},
        {"test.echo ab{c}", ZTe_CMD_EXPECTED_OPENING_BRACE, nullptr},
        {"test.echo bogus:1", ZTe_CMD_UNKNOWN_ARGUMENT, nullptr},
        {"test.echo a 1 2 3 4 5 6 7", ZTe_CMD_TOO_MANY_ARGUMENTS, nullptr},
        {"test.echo a text:b", ZTe_CMD_ARGUMENT_ALREADY_SET, nullptr},
        {"test.echo count:", ZTe_CMD_MISSING_VALUE, nullptr},
        {"test.echo count: 3", ZTe_CMD_MISSING_VALUE, nullptr},
        {"@script.py x", ZTe_NOTIMPL, nullptr},
        {"test.echo x \"@a\"", ZTe_OK, "text=x volume=0"}, // no choice: the table's default
    };
    for (const auto& c : cases) {
        int32_t flags = 0;
        void* command = nullptr;
        EXPECT_EQ(CmdSysSpawnFromStringAlt(c.line, &flags, nullptr, &command), c.code) << c.line;
        Held held(command);
        if (c.set)
            EXPECT_EQ(SetArguments(command), c.set) << c.line;
        else
            EXPECT_EQ(command, nullptr) << c.line;
    }

    // The parse of a command the caller holds: the arguments set so far stay.
    Held echo(CmdSysSpawn(0, "test.echo"));
    EXPECT_EQ(CmdSysParseArgString(echo, 0, "x number:3 text:y"), ZTe_CMD_ARGUMENT_ALREADY_SET);
    EXPECT_EQ(SetArguments(echo), "text=x number=3");
    EXPECT_EQ(CmdSysParseArgString(echo, 0, "x number:3 bogus:1"),
              ZTe_CMD_UNKNOWN_ARGUMENT); // the first pass
    EXPECT_EQ(SetArguments(echo), "");
    EXPECT_EQ(CmdSysParseArgString(echo, 0, "y"), ZTe_OK); // reset first
    EXPECT_EQ(SetArguments(echo), "text=y");
}

TEST_F(Strings, TextsOverTheLimitsAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string name(256, 'n');
    const std::string value(4096, 'v');
    const std::string argName(128, 'a');
    const struct
    {
        std::string line;
        ZTresult code;
    } cases[] = {
        {name, ZTe_INVALIDARG},
        {std::string(255, 'n'), ZTe_CMD_UNKNOWN_COMMAND},
        {"test.echo " + value, ZTe_INVALIDARG},
        {"test.echo {" + value + "}", ZTe_INVALIDARG},
        {"test.echo " + value.substr(1), ZTe_OK},
        {"test.echo x " + argName + ":1", ZTe_INVALIDARG},
        {"test.echo x " + argName.substr(1) + ":1", ZTe_CMD_UNKNOWN_ARGUMENT},
    };
    for (const auto& c : cases) {
        int32_t flags = 0;
        void* command = nullptr;
        EXPECT_EQ(CmdSysSpawnFromStringAlt(c.line.c_str(), &flags, nullptr, &command), c.code)
            << c.line.size();
        Held held(command);
    }
    EXPECT_EQ(CmdSysLookup(name.c_str()), 0);
}

TEST_F(Strings, ParseFailuresAreReported)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(cmdtest::Fixture::Spawn("test.echo bogus:1", 0), nullptr);
    EXPECT_EQ(CompStandardCount(), 0); // reported only when asked

    EXPECT_EQ(cmdtest::Fixture::Spawn("test.echo bogus:1", ZTfCMDEXEC_REPORT_SPAWN), nullptr);
    ASSERT_EQ(CompStandardCount(), 1);
    const CompRequest* r = CompStandardAt(0);
    EXPECT_EQ(r->kind, COMPREQ_COMPOSE);
    EXPECT_EQ(r->code, ZTe_CMD_UNKNOWN_ARGUMENT);
    EXPECT_STREQ(r->table, "command.system");
    EXPECT_STREQ(r->key, "ArgParsingErrorUnknownName");
    EXPECT_STREQ(r->title, "Echo");
    EXPECT_STREQ(r->help, "command:test.echo");
    ASSERT_EQ(r->argCount, 2);
    EXPECT_STREQ(r->args[1], "bogus");
    EXPECT_STREQ(r->text, "test.echo has no argument named bogus");

    CompStandardReset();
    const struct
    {
        const char* line;
        const char* key;
    } keys[] = {
        {"test.echo a 1 2 3 4 5 6 7", "ArgParsingErrorTooMany"},
        {"test.echo a text:b", "ArgParsingErrorAlreadySet"},
        {"test.echo count:", "NamedArgMissingValue"},
    };
    for (const auto& k : keys) {
        CompStandardReset();
        EXPECT_EQ(cmdtest::Fixture::Spawn(k.line, ZTfCMDEXEC_REPORT_SPAWN), nullptr);
        ASSERT_EQ(CompStandardCount(), 1) << k.line;
        EXPECT_STREQ(CompStandardAt(0)->key, k.key);
    }

    CompStandardReset();
    EXPECT_EQ(cmdtest::Fixture::Spawn("test.var value:1", ZTfCMDEXEC_REPORT_SPAWN), nullptr);
    ASSERT_EQ(CompStandardCount(), 1);
    r = CompStandardAt(0);
    EXPECT_EQ(r->kind, COMPREQ_MESSAGE);
    EXPECT_EQ(r->code, ZTe_CMD_MISSING_ARGS);
    EXPECT_STREQ(r->key, "MissingReqArg");
    EXPECT_STREQ(r->text, "The argument kind must be set");

    Held var(CmdSysSpawn(0, "test.var"));
    EXPECT_EQ(CmdSysParseArgString(var, 0, "value:1"), ZTe_CMD_MISSING_ARGS);
    Held message(CommandMessage(var));
    EXPECT_EQ(MsgObjIDCode(message), ZTe_CMD_MISSING_ARGS);
    EXPECT_STREQ(MsgObjIDIdent(message), "MissingReqArg");
}

} // namespace
