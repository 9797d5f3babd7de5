// Toggle and boolean command lines, and implicit script lines.
#include "cmds2_exec_test_util.h"

namespace {

using exectest::g_live;
using exectest::g_script;
using Toggles = exectest::Fixture;
using cmdtest::Held;

TEST_F(Toggles, AToggleLineSwitchesBetweenItsValueAndTheToggleValue)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    g_live = 0; // equal to the toggle value: off
    EXPECT_EQ(CmdSysIsToggleArgString("t.toggle 7"), 1);
    EXPECT_EQ(CmdSysExecuteToggleArgString(CMDEXEC_DEFAULT, 0, "t.toggle 7", -1), ZTe_OK);
    EXPECT_EQ(g_live, 7);
    EXPECT_EQ(CmdSysExecuteToggleArgString(CMDEXEC_DEFAULT, 0, "t.toggle 7", -1), ZTe_OK);
    EXPECT_EQ(g_live, 0);
    // A requested state equal to the current one keeps the line's value.
    EXPECT_EQ(CmdSysExecuteToggleArgString(CMDEXEC_DEFAULT, 0, "t.toggle 3", 0), ZTe_OK);
    EXPECT_EQ(g_live, 3);
    EXPECT_EQ(CmdSysExecuteToggleNamedArgList(0, "t.toggle", CMDEXEC_DEFAULT, 0, "on", 9, nullptr), ZTe_OK);
    EXPECT_EQ(g_live, 0);
    EXPECT_EQ(CmdSysExecuteToggleArgList(0, "t.toggle", CMDEXEC_DEFAULT, 1, 4), ZTe_OK);
    EXPECT_EQ(g_live, 4);

    Held toggle(Spawn("t.toggle 5"));
    int32_t state = -1;
    void* value = nullptr;
    EXPECT_EQ(CmdSysGetToggleArgState(toggle, &state, &value), ZTe_OK);
    EXPECT_EQ(state, 1); // the live value 4 differs from the toggle value
    ASSERT_NE(value, nullptr);
    XObjectRelease(value);
    EXPECT_EQ(CmdSysSetToggleArgState(toggle, 0), ZTe_OK);
    EXPECT_EQ(CommandArgGetInt(toggle, nullptr, 0, -1), 0);

    // No toggle argument; a missing value.
    EXPECT_EQ(CmdSysIsToggleArgString("t.ui"), 0);
    EXPECT_EQ(CmdSysExecuteToggleArgString(CMDEXEC_DEFAULT, 0, "t.ui", -1), ZTe_CMD_NOT_AVAILABLE);
    EXPECT_EQ(CmdSysExecuteToggleArgString(0, 0, "t.toggle", -1), ZTe_FAILED);
    EXPECT_EQ(CmdSysExecuteToggleArgString(0, 0, "no.such", -1), ZTe_CMD_UNKNOWN_COMMAND);
}

TEST_F(Toggles, ABooleanLineFlipsItsMarkedArgument)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // test.echo answers the value in the line: on:1 flips to 0.
    EXPECT_EQ(CmdSysExecuteBooleanArgString(0, 0, "test.echo hi on:?"), ZTe_OK);
    EXPECT_EQ(CmdSysExecuteBooleanArgString(0, 0, "test.echo hi"), ZTe_NOTFOUND);
    EXPECT_EQ(CmdSysExecuteBooleanArgString(0, 0, "test.echo hi scale:?"), ZTe_FAILED);
}

TEST_F(Toggles, ImplicitScriptLines)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct
    {
        const char* line;
        const char* expect; // path|text, or null for no script call
    } cases[] = {
        {"@file a b", "file|a b"},
        {"@\"my file\" a", "my file|a"},
        {"@{my {nested} file} x", "my {nested} file|x"},
        {"!+@file", "file|"},
        {"@", "|"},
        {"@ a b", "|a b"},
        {"t.run @file", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        g_script = "(none)";
        const bool script = CmdSysIsImplicitScript(c.line) == ZTe_OK;
        EXPECT_EQ(script, c.expect != nullptr) << c.line;
        if (!c.expect)
            continue;
        EXPECT_EQ(CmdSysExecuteArgString(0, 0, c.line), ZTe_OK) << c.line;
        EXPECT_EQ(g_script, c.expect) << c.line;
    }
    EXPECT_EQ(CmdSysExecuteImplicitScript("@\"open", 0), ZTe_CMD_UNBALANCED_BRACES);
    Held spawned(CmdSysSpawnImplicitScript("@x y"));
    ASSERT_NE(spawned.object, nullptr);
    char text[64];
    EXPECT_STREQ(CommandArgGetString(spawned, nullptr, 1, text, sizeof text), "y");
}

} // namespace
