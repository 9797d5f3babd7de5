// tpipe_help_test.cpp -- tool help texts with the English fallback, the
// tool stacks, and the tool evaluation context.
#include <gtest/gtest.h>

#include <string>

#include <lingra/lang.h>

#include <sollum/config.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;

class ToolHelp : public TPipeFixture
{
protected:
    void TearDown() override
    {
        LingraSetLanguage("en_US");
        TPipeFixture::TearDown();
    }
    // Writes an atom of a help entry keyed "tool@language" (of its
    // "Attribute" entry when attribute is given).
    static void Put(const char* key, const char* attribute, const char* atom, const char* text)
    {
        ConfigParm* help = ConfigFindParm(nullptr, "CommandHelp");
        ConfigParm* tool = ConfigFindParm(help, "Tool");
        ConfigValue* entry = ConfigAddHash(ConfigFindAtom(nullptr, help, 1), tool, key);
        ASSERT_MADE(entry);
        ConfigParm* parent = tool;
        if (attribute) {
            parent = ConfigFindParm(tool, "Attribute");
            entry = ConfigAddHash(entry, parent, attribute);
            ASSERT_MADE(entry);
        }
        ConfigValue* value = ConfigFindAtom(entry, ConfigFindParm(parent, atom), 1);
        ASSERT_MADE(value);
        ASSERT_EQ(ConfigSet(value, text), 1);
    }
    static std::string Or(const char* text)
    {
        return text ? text : "(null)";
    }
};

TEST_F(ToolHelp, EnglishIsTheFallback)
{
    ASSERT_NO_FATAL_FAILURE(Put("t.actor@en_US", nullptr, "UserName", "Move"));
    ASSERT_NO_FATAL_FAILURE(Put("t.actor@en_US", nullptr, "Desc", "Moves things"));
    ASSERT_NO_FATAL_FAILURE(Put("t.actor@de_DE", nullptr, "Tooltip", "Bewegen"));
    ASSERT_NO_FATAL_FAILURE(Put("t.actor@en_US", "count", "UserName", "Count"));
    ASSERT_EQ(LingraSetLanguage("de_DE"), 1);
    EXPECT_EQ(Or(ToolHelpTooltip("t.actor")), "Bewegen");
    // The German entry has no user name: the English one is not consulted
    // then, only when the German entry is missing.
    EXPECT_EQ(Or(ToolHelpUserName("t.actor")), "(null)");
    EXPECT_EQ(Or(ToolHelpUserNameL("t.actor", "fr_FR")), "Move");
    EXPECT_EQ(Or(ToolHelpUserNameL("t.actor", "en_US")), "Move");
    ASSERT_EQ(LingraSetLanguage("en_US"), 1);
    EXPECT_EQ(Or(ToolHelpUserName("t.actor")), "Move");
    EXPECT_EQ(Or(ToolHelpUserName("t.weight")), "(null)");
    EXPECT_EQ(Or(ToolHelpAttrUserName("t.actor", "count")), "Count");
    // An attribute without "Desc" answers null although the tool has one.
    EXPECT_EQ(Or(ToolHelpAttrDesc("t.actor", "count")), "(null)");
    EXPECT_EQ(Or(ToolHelpAttrDesc("t.actor", "amount")), "(null)");
    // A key too long for its buffer finds nothing.
    const std::string longName(200, 'x');
    ASSERT_NO_FATAL_FAILURE(Put((longName + "@en_US").c_str(), nullptr, "UserName", "Long"));
    EXPECT_EQ(Or(ToolHelpUserName(longName.c_str())), "(null)");
}

TEST_F(ToolHelp, StacksPerTask)
{
    ToolPipe* a = ToolPresetCreate("p.a", nullptr, 0);
    ToolPipe* b = ToolPresetCreate("p.b", nullptr, 0);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ASSERT_MADE(ToolPipeAdd(a, "t.snap"));
    ASSERT_MADE(ToolPipeAdd(b, "t.snap2"));
    ToolPipe* pipe = ToolPipeCreate();
    ASSERT_MADE(pipe);
    ToolPipeInsertPreset(pipe, a, 0);
    EXPECT_EQ(ToolStackPush(ZT_TOOLTASK_SNAP, pipe), 1);
    ToolPipeClearTask(pipe, 0);
    ToolPipeInsertPreset(pipe, b, 0);
    EXPECT_EQ(ToolStackPush(ZT_TOOLTASK_SNAP, pipe), 2);
    EXPECT_EQ(ToolStackRefer(ZT_TOOLTASK_SNAP), b);
    EXPECT_EQ(ToolStackPop(ZT_TOOLTASK_SNAP), b);
    EXPECT_EQ(ToolStackPop(ZT_TOOLTASK_SNAP), a);
    EXPECT_EQ(ToolStackPop(ZT_TOOLTASK_SNAP), nullptr);
    // Tasks outside the fifteen.
    EXPECT_EQ(ToolStackPush(ZT_ID4('N', 'O', 'N', 'E'), pipe), -1);
    EXPECT_EQ(ToolStackPop(ZT_ID4('N', 'O', 'N', 'E')), nullptr);
    // Clearing every stack.
    EXPECT_EQ(ToolStackPush(ZT_TOOLTASK_ACTR, pipe), 1);
    EXPECT_EQ(ToolStackPush(ZT_TOOLTASK_WGHT, pipe), 1);
    ToolStackClear(0);
    EXPECT_EQ(ToolStackPop(ZT_TOOLTASK_ACTR), nullptr);
    EXPECT_EQ(ToolStackPop(ZT_TOOLTASK_WGHT), nullptr);
    // A tool's own name comes back as its new single-tool preset.
    ToolPipeClearTask(pipe, 0);
    ASSERT_MADE(ToolPipeAdd(pipe, "t.center"));
    EXPECT_EQ(ToolStackPush(ZT_TOOLTASK_ACEN, pipe), 1);
    EXPECT_EQ(ToolPresetLookup("t.center", 0), nullptr);
    ToolPipe* single = ToolStackPop(ZT_TOOLTASK_ACEN);
    ASSERT_MADE(single);
    EXPECT_STREQ(ToolPresetName(single), "t.center");
    EXPECT_EQ(Names(single), (std::vector<std::string>{"t.center"}));
    ToolPipeDestroy(pipe);
    UndoSysClear();
}

TEST_F(ToolHelp, EvaluationContext)
{
    ASSERT_EQ(CinemaStartup(), 1);
    Cinema* scene = CinemaCreate(0);
    ASSERT_MADE(scene);
    CineActionCreateDefaults(scene);
    CineAction* action = CineActionFirst(scene);
    EXPECT_EQ(ToolEvalContext(), nullptr);
    CineEval* context = ToolEvalContextCreate(scene, action);
    ASSERT_MADE(context);
    EXPECT_EQ(ToolEvalContext(), context);
    EXPECT_EQ(CineEvalContext(context), scene);
    EXPECT_EQ(CineEvalAction(context), action);
    EXPECT_EQ(CineEvalTime(context), 0.0);
    ToolEvalContextDestroy();
    EXPECT_EQ(ToolEvalContext(), nullptr);
    UndoSysClear();
    CinemaCleanup();
    CinemaShutdown();
}

} // namespace
