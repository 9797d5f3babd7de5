// tpipe_pipe_test.cpp -- tool pipes: order by task, cooperating tasks and
// replaced tools, index errors, moving, activation, evaluation, the
// packet-use tests, and undo of the changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <capture.h>

#include <sollum/attrib.h>
#include <sollum/config.h>
#include <sollum/undo.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::EvalLog;
using tpipefx::TPipeFixture;
using List = std::vector<std::string>;

class Pipes : public TPipeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TPipeFixture::SetUp());
        pipe = ToolPipeCreate();
        ASSERT_MADE(pipe);
    }
    void TearDown() override
    {
        UndoSysClear();
        ToolPipeDestroy(pipe);
        TPipeFixture::TearDown();
    }
    void Add(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            ASSERT_MADE(ToolPipeAdd(pipe, n)) << n;
    }
    // The names of the tool cache's entries and of their tools.
    static List Cached()
    {
        List out;
        ConfigParm* cache = ConfigFindParm(nullptr, "ToolPresetLists/ToolCache");
        ConfigParm* tool = ConfigFindParm(cache, "Tool");
        ConfigValue* lists = ConfigFindAtom(nullptr, ConfigFindParm(nullptr, "ToolPresetLists"), 0);
        const int n = lists ? ConfigHashCount(lists, cache) : 0;
        for (int i = 0; i < n; ++i) {
            ConfigValue* entry = ConfigHashByIndex(lists, cache, i);
            const char* key = nullptr;
            ConfigGetHash(entry, &key);
            std::string text = key ? key : "?";
            for (int k = 0; k < ConfigListCount(entry, tool); ++k) {
                const char* name = nullptr;
                ConfigGet(ConfigListByIndex(entry, tool, k), &name, nullptr, nullptr);
                text += std::string(":") + (name ? name : "?");
            }
            out.push_back(text);
        }
        return out;
    }
    ToolPipe* pipe = nullptr;
};

TEST_F(Pipes, TasksStandInEvaluationOrder)
{
    std::vector<const char*> tools = {"t.actor", "t.weight", "t.center", "t.snap"};
    std::sort(tools.begin(), tools.end());
    do {
        ToolPipeClearTask(pipe, 0);
        for (const char* n : tools)
            ASSERT_MADE(ToolPipeAdd(pipe, n));
        EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center", "t.weight", "t.actor"}));
    } while (std::next_permutation(tools.begin(), tools.end()));
}

TEST_F(Pipes, CooperatingTasksStayOthersRetire)
{
    ASSERT_NO_FATAL_FAILURE(Add({"t.weight", "t.weight2", "t.actor"}));
    EXPECT_EQ(Names(pipe), (List{"t.weight", "t.weight2", "t.actor"}));
    // A second actor retires the first, whose settings go to the cache.
    AttribSet(ToolPipeTool(pipe, 2), 0, std::array<int32_t, 1>{9}.data());
    ASSERT_MADE(ToolPipeAdd(pipe, "t.actor2"));
    EXPECT_EQ(Names(pipe), (List{"t.weight", "t.weight2", "t.actor2"}));
    EXPECT_EQ(Cached(), (List{"t.actor:t.actor"}));
    EXPECT_EQ(ToolPipeToolRestore(pipe, 2, "t.actor", 1), 0); // t.actor2 has no item there
    // A same-named tool replaces the old entry, cooperating or not.
    ASSERT_MADE(ToolPipeAdd(pipe, "t.weight"));
    EXPECT_EQ(Names(pipe), (List{"t.weight2", "t.weight", "t.actor2"}));
    EXPECT_EQ(Cached(), (List{"t.actor:t.actor", "t.weight:t.weight"}));
    EXPECT_EQ(ToolPipeAdd(pipe, "no.such"), nullptr);
    EXPECT_EQ(ToolPipeCount(pipe), 3);
}

TEST_F(Pipes, IndexErrorsAnswerNeutralValues)
{
    ASSERT_NO_FATAL_FAILURE(Add({"t.actor"}));
    DebugCapture log;
    DBenable(1);
    EXPECT_STREQ(ToolPipeName(pipe, -1), "NO_TOOL");
    EXPECT_EQ(ToolPipeTool(pipe, 1), nullptr);
    EXPECT_EQ(ToolPipeAttrs(pipe, 1), nullptr);
    EXPECT_EQ(ToolPipeTask(pipe, 1), 0u);
    const std::string logged = log.str();
    log.clear();
    EXPECT_EQ(ToolPipeFlags(pipe, -1), 0u);
    DBenable(0);
    for (const char* op : {"ToolPipeName():", "ToolPipeTool():", "ToolPipeAttrs():", "ToolPipeTask():"})
        EXPECT_NE(logged.find(std::string(op) + " index out of range"), std::string::npos) << op;
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(ToolPipeFlags(pipe, 0), static_cast<uint32_t>(TOOLF_NEW));
    EXPECT_STREQ(ToolPipePresetName(pipe, 0), "t.actor");
}

TEST_F(Pipes, MoveAndItsUndo)
{
    ASSERT_NO_FATAL_FAILURE(Add({"t.snap"}));
    void* snap = ToolPipeTool(pipe, 0);
    EXPECT_EQ(ToolPipeMove(pipe, snap, 0), 0); // the only entry
    ASSERT_NO_FATAL_FAILURE(Add({"t.center", "t.actor"}));
    snap = ToolPipeTool(pipe, 0);
    EXPECT_EQ(ToolPipeMove(pipe, snap, 0), 0); // its own index
    EXPECT_EQ(ToolPipeMove(pipe, snap, 3), -1);
    EXPECT_EQ(ToolPipeMove(pipe, nullptr, 1), -1);
    Step([&] { EXPECT_EQ(ToolPipeMove(pipe, snap, 1), 0); });
    EXPECT_EQ(Names(pipe), (List{"t.center", "t.snap", "t.actor"}));
    // The new order string lies between its neighbours' (0x60 and 0xF0):
    // later insertions sort against it.
    Step([&] { ASSERT_MADE(ToolPipeAdd(pipe, "t.axis")); });
    EXPECT_EQ(Names(pipe), (List{"t.center", "t.axis", "t.snap", "t.actor"}));
    ASSERT_EQ(UndoSysUndo(0), 1); // the axis
    ASSERT_EQ(UndoSysUndo(0), 1); // the move
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center", "t.actor"}));
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Names(pipe), (List{"t.center", "t.snap", "t.actor"}));
}

TEST_F(Pipes, AddRemoveAndClearUndo)
{
    Step([&] { ASSERT_NO_FATAL_FAILURE(Add({"t.weight", "t.actor"})); });
    Step([&] { ToolPipeRemove(pipe, 0); });
    EXPECT_EQ(Names(pipe), (List{"t.actor"}));
    ToolPipeSetFlags(pipe, 0, TOOLF_NEW | TOOLF_AUTOACTIVE);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Names(pipe), (List{"t.weight", "t.actor"}));
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Names(pipe), (List{"t.actor"}));
    Step([&] { ToolPipeClearTask(pipe, 0); });
    EXPECT_EQ(ToolPipeCount(pipe), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    // Recreated by name with the flags it had.
    EXPECT_EQ(Names(pipe), (List{"t.actor"}));
    EXPECT_EQ(ToolPipeFlags(pipe, 0), static_cast<uint32_t>(TOOLF_NEW | TOOLF_AUTOACTIVE));
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(ToolPipeCount(pipe), 0);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Names(pipe), (List{"t.weight", "t.actor"}));

    // Nothing is recorded while undo is suspended.
    UndoSuspendBegin();
    Step([&] { ASSERT_NO_FATAL_FAILURE(Add({"t.snap"})); });
    UndoSuspendEnd();
    UndoSysUndo(0);
    EXPECT_GE(ToolPipeNameIndex(pipe, "t.snap"), 0);
}

struct Calls
{
    std::vector<std::pair<int, int>> seen;
};

void Record(void* client, int index, int self)
{
    static_cast<Calls*>(client)->seen.push_back({index, self});
}

TEST_F(Pipes, ActivationFollowsThePacketsRead)
{
    // snap (writes xfrm), center (writes action centre), weight (writes
    // falloff), axis (reads the action centre), actor (reads falloff and
    // action centre).
    ASSERT_NO_FATAL_FAILURE(Add({"t.snap", "t.center", "t.axis", "t.weight", "t.actor"}));
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center", "t.axis", "t.weight", "t.actor"}));
    // The axis, activated on its own, takes the centre with it.
    ToolPipeActivate(pipe, 2);
    EXPECT_EQ(ToolPipeFlags(pipe, 1) & 0x22u, 0x22u);
    Calls calls;
    ToolPipeClientActivate(pipe, 4, Record, &calls);
    ToolPipeClientActivate(pipe, 4, Record, &calls); // already active
    EXPECT_EQ(calls.seen, (std::vector<std::pair<int, int>>{{3, 0}, {4, 1}}));
    EXPECT_NE(ToolPipeIsActive(pipe, 3), 0u);
    EXPECT_EQ(ToolPipeIsActive(pipe, 0), 0u);
    // Deactivating the actor clears the dependencies it reads (the weight,
    // and the centre, a dependency too), not the axis activated on its own.
    ToolPipeDeactivate(pipe, 4);
    EXPECT_EQ(ToolPipeIsActive(pipe, 4), 0u);
    EXPECT_EQ(ToolPipeIsActive(pipe, 3), 0u);
    EXPECT_NE(ToolPipeIsActive(pipe, 2), 0u);
    EXPECT_EQ(ToolPipeIsActive(pipe, 1), 0u);

    // Evaluation: enabled entries in order; activeOnly only the active ones.
    ToolPipeSetFlags(pipe, 0, ToolPipeFlags(pipe, 0) & ~static_cast<uint32_t>(TOOLF_ENABLED));
    GenVector* v = GVCreate("tool", nullptr, 0);
    ASSERT_MADE(v);
    EvalLog().clear();
    ToolPipeEvaluate(pipe, v, 0);
    EXPECT_EQ(EvalLog(), (List{"t.center", "t.axis", "t.weight", "t.actor"}));
    EvalLog().clear();
    ToolPipeSetFlags(pipe, 0, ToolPipeFlags(pipe, 0) | TOOLF_ACTIVE); // active but not enabled
    ToolPipeEvaluate(pipe, v, 1);
    EXPECT_EQ(EvalLog(), (List{"t.axis"}));
    EvalLog().clear();
    const uint32_t tasks[] = {ZT_TOOLTASK_ACTR, ZT_TOOLTASK_ACEN, 0};
    ToolPipeEvaluateTask(pipe, v, tasks, 0);
    EXPECT_EQ(EvalLog(), (List{"t.center", "t.actor"}));
    EvalLog().clear();
    const uint32_t none[] = {0};
    ToolPipeEvaluateTask(pipe, v, none, 0);
    EXPECT_TRUE(EvalLog().empty());
    GVDestroy(v);
}

TEST_F(Pipes, PacketUseTests)
{
    ASSERT_NO_FATAL_FAILURE(Add({"t.snap", "t.center", "t.weight", "t.actor"}));
    EXPECT_EQ(ToolPipeIsRequired(pipe, 3), 1); // the actor
    EXPECT_EQ(ToolPipeIsRequired(pipe, 1), 1); // the actor reads the centre
    EXPECT_EQ(ToolPipeIsRequired(pipe, 0), 0); // nobody reads the transform
    EXPECT_EQ(ToolPipeIsUsed(pipe, 3, 0), 0);
    EXPECT_EQ(ToolPipeIsUsed(pipe, 2, 0), 1);
    EXPECT_EQ(ToolPipeIsUsed(pipe, 2, TOOLF_AUTOACTIVE), 0); // no later entry has A
    EXPECT_EQ(ToolPipePacketUsed(pipe, "tool.falloff", 0), 1);
    EXPECT_EQ(ToolPipePacketUsed(pipe, "tool.xfrm", 0), 0);
    EXPECT_EQ(ToolPipePacketIsSet(pipe, "tool.xfrm", 0), 1);
    EXPECT_EQ(ToolPipePacketIsSet(pipe, "tool.axis", 0), 0);
    int index = -1;
    EXPECT_EQ(ToolPipeHasTask(pipe, ZT_TOOLTASK_WGHT, &index), 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(ToolPipeHasActor(pipe, &index), 1);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(ToolPipeIsAutoActive(pipe, &index), 0);
    EXPECT_EQ(ToolPipeTaskShouldBeAttr(pipe, ZT_TOOLTASK_WGHT), 0);
    EXPECT_EQ(ToolPipeNameIndex(pipe, "t.weight"), 2);
    EXPECT_EQ(ToolPipeFindIndex(pipe, ToolPipeLookupTool(pipe, "t.weight")), 2);
    EXPECT_STREQ(ToolPipeFindName(pipe, ToolPipeTool(pipe, 1)), "t.center");
}

} // namespace
