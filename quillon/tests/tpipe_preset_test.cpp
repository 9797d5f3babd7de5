// tpipe_preset_test.cpp -- presets in memory: creation, names and lookups,
// inserting, removing, breaking and testing presets in a pipe, snapshots,
// and the events of the "tool-presets" port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sollum/attrib.h>
#include <sollum/port.h>
#include <sollum/undo.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;
using List = std::vector<std::string>;

class Presets : public TPipeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TPipeFixture::SetUp());
        pipe = ToolPipeCreate();
        source = ToolPipeCreate();
        ASSERT_MADE(pipe);
        ASSERT_MADE(source);
    }
    void TearDown() override
    {
        UndoSysClear();
        ToolPipeDestroy(pipe);
        ToolPipeDestroy(source);
        TPipeFixture::TearDown();
    }
    // A preset made from a pipe of the named tools.
    ToolPipe* Preset(const char* name, std::initializer_list<const char*> tools)
    {
        ToolPipeClearTask(source, 0);
        for (const char* t : tools)
            if (!ToolPipeAdd(source, t))
                return nullptr;
        return ToolPresetCreate(name, source, 0);
    }
    std::vector<std::string> PresetNames(ToolPipe* p)
    {
        std::vector<std::string> out;
        for (int i = 0; i < ToolPipeCount(p); ++i)
            out.push_back(ToolPipePresetName(p, i));
        return out;
    }
    int32_t Count(ToolPipe* p, int index)
    {
        int32_t v = -1;
        AttribGet(ToolPipeTool(p, index), 0, &v);
        return v;
    }
    ToolPipe* pipe = nullptr;
    ToolPipe* source = nullptr;
};

TEST_F(Presets, InsertReplacesTheToolsAlreadyThere)
{
    ToolPipe* preset = Preset("p.move", {"t.actor", "t.weight"});
    ASSERT_MADE(preset);
    EXPECT_EQ(Names(preset), (List{"t.weight", "t.actor"}));
    ASSERT_MADE(ToolPipeAdd(pipe, "t.snap"));
    ASSERT_MADE(ToolPipeAdd(pipe, "t.actor"));
    ASSERT_MADE(ToolPipeAdd(pipe, "t.weight"));
    const int32_t nine = 9;
    AttribSet(ToolPipeTool(pipe, 2), 0, &nine); // the actor's count
    EXPECT_EQ(ToolPipeInsertPreset(pipe, preset, 0), 1);
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.weight", "t.actor"}));
    EXPECT_EQ(PresetNames(pipe), (List{"t.snap", "p.move", "p.move"}));
    EXPECT_EQ(Count(pipe, 2), 0); // the preset's own value
    EXPECT_EQ(ToolPipeTestPreset(pipe, preset), 2);
    // The replaced actor went to the cache first.
    EXPECT_EQ(ToolPipeToolRestore(pipe, 2, "t.actor", 1), 3);
    EXPECT_EQ(Count(pipe, 2), 9);
}

TEST_F(Presets, InsertWithACooperatingTaskKeepsTheOthers)
{
    ToolPipe* preset = Preset("p.snap", {"t.snap2"});
    ASSERT_MADE(preset);
    ASSERT_MADE(ToolPipeAdd(pipe, "t.snap"));
    ToolPipeInsertPreset(pipe, preset, ZT_TOOLTASK_SNAP);
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.snap2"}));
    // A task that does not cooperate is cleared first.
    ToolPipe* actor = Preset("p.actor", {"t.actor2"});
    ASSERT_MADE(ToolPipeAdd(pipe, "t.actor"));
    ToolPipeInsertPreset(pipe, actor, ZT_TOOLTASK_ACTR);
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.snap2", "t.actor2"}));
}

TEST_F(Presets, InsertEnablesWhatTheActorReadsUndoably)
{
    ToolPipe* preset = Preset("p.actor", {"t.actor"});
    ASSERT_MADE(preset);
    ASSERT_MADE(ToolPipeAdd(pipe, "t.center"));
    ASSERT_MADE(ToolPipeAdd(pipe, "t.snap"));
    ToolPipeSetFlags(pipe, 1, ToolPipeFlags(pipe, 1) & ~static_cast<uint32_t>(TOOLF_ENABLED)); // the centre
    ToolPipeSetFlags(pipe, 0, ToolPipeFlags(pipe, 0) & ~static_cast<uint32_t>(TOOLF_ENABLED)); // the snap
    Step([&] { ToolPipeInsertPreset(pipe, preset, 0); });
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center", "t.actor"}));
    EXPECT_NE(ToolPipeFlags(pipe, 1) & TOOLF_ENABLED, 0u);
    EXPECT_EQ(ToolPipeFlags(pipe, 0) & TOOLF_ENABLED, 0u); // not read by the actor
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center"}));
    EXPECT_EQ(ToolPipeFlags(pipe, 1) & TOOLF_ENABLED, 0u);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center", "t.actor"}));
}

TEST_F(Presets, RemoveTakesExactlyItsTools)
{
    ToolPipe* a = Preset("p.a", {"t.weight", "t.actor"});
    ToolPipe* b = Preset("p.b", {"t.center"});
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ToolPipeInsertPreset(pipe, a, 0);
    ToolPipeInsertPreset(pipe, b, 0);
    ASSERT_MADE(ToolPipeAdd(pipe, "t.snap"));
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center", "t.weight", "t.actor"}));
    ToolPipeRemovePreset(pipe, a);
    EXPECT_EQ(Names(pipe), (List{"t.snap", "t.center"}));
    EXPECT_EQ(PresetNames(pipe), (List{"t.snap", "p.b"}));
}

TEST_F(Presets, BreakingGivesSingleToolPresets)
{
    ToolPipe* preset = Preset("p.three", {"t.snap", "t.center", "t.actor"});
    ASSERT_MADE(preset);
    ToolPipeInsertPreset(pipe, preset, 0);
    EXPECT_EQ(ToolPipeTestPreset(pipe, preset), 3);
    const int before = ToolPresetCount();
    Step([&] { EXPECT_EQ(ToolPipeBreakPreset(pipe, "p.three"), 3); });
    EXPECT_EQ(PresetNames(pipe), (List{"t.snap", "t.center", "t.actor"}));
    EXPECT_EQ(ToolPresetCount(), before + 3);
    for (const char* single : {"t.snap", "t.center", "t.actor"}) {
        ToolPipe* p = ToolPresetLookup(single, 0);
        ASSERT_MADE(p);
        EXPECT_EQ(Names(p), (List{single}));
    }
    EXPECT_EQ(ToolPipeTestPreset(pipe, preset), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(ToolPipeTestPreset(pipe, preset), 3);
}

TEST_F(Presets, NamesAndLookups)
{
    EXPECT_EQ(ToolPresetLookup("no.such", 1), nullptr);
    EXPECT_EQ(ToolPresetCount(), 0);
    ToolPipe* first = ToolPresetCreate("same", nullptr, 0);
    ToolPipe* second = ToolPresetCreate("same", nullptr, 0);
    ASSERT_MADE(first);
    ASSERT_MADE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(ToolPresetLookup("same", 0), first);
    EXPECT_EQ(ToolPresetByIndex(1), second);
    EXPECT_EQ(ToolPresetByIndex(2), nullptr);
    // A tool server's name makes its single-tool preset.
    ToolPipe* single = ToolPresetLookup("t.axis", 1);
    ASSERT_MADE(single);
    EXPECT_EQ(Names(single), (List{"t.axis"}));
    EXPECT_STREQ(ToolPresetName(single), "t.axis");
    EXPECT_EQ(ToolPresetName(pipe), nullptr);
    // Destroying is undoable.
    Step([&] { ToolPresetDestroy(first); });
    EXPECT_EQ(ToolPresetLookup("same", 0), second);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(ToolPresetCount(), 3);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(ToolPresetCount(), 2);
}

TEST_F(Presets, SnapshotUndoRestoresThePrevious)
{
    ASSERT_MADE(ToolPipeAdd(pipe, "t.weight"));
    ToolPipeTakeSnapShot(pipe);
    EXPECT_EQ(Names(ToolPipeSnapShot()), (List{"t.weight"}));
    EXPECT_STREQ(ToolPresetName(ToolPipeSnapShot()), ".last");
    ASSERT_MADE(ToolPipeAdd(pipe, "t.actor"));
    Step([&] { ToolPipeTakeSnapShot(pipe); });
    EXPECT_EQ(Names(ToolPipeSnapShot()), (List{"t.weight", "t.actor"}));
    // The snapshot tests by name alone.
    EXPECT_EQ(ToolPipeTestPreset(pipe, ToolPipeSnapShot()), 2);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Names(ToolPipeSnapShot()), (List{"t.weight"}));
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Names(ToolPipeSnapShot()), (List{"t.weight"}));
}

struct Heard
{
    std::vector<uint32_t> codes;
};

void Listen(void* user, void*, uint32_t code, void*)
{
    static_cast<Heard*>(user)->codes.push_back(code);
}

TEST_F(Presets, EventsReachListeners)
{
    Heard heard;
    ASSERT_EQ(GlobalPortAttach("tool-presets", &heard, Listen), 1);
    ToolPipe* p = Preset("p.events", {"t.weight"});
    ASSERT_MADE(p);
    Step([&] { ToolPresetSetName(p, "p.renamed"); });
    EXPECT_STREQ(ToolPresetName(p), "p.renamed");
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_STREQ(ToolPresetName(p), "p.events");
    ToolPresetNotify(TOOLPRESET_RELOADED, const_cast<char*>("p.events"));
    ToolPresetNotify(TOOLPRESET_USER, nullptr);
    ToolPresetNotify(7, nullptr); // ignored
    ToolPresetDestroy(p);
    GlobalPortDetach("tool-presets", &heard);
    EXPECT_EQ(heard.codes, (std::vector<uint32_t>{0, 2, 2, 3, 4, 1}));
}

} // namespace
