// tpipe_config_test.cpp -- presets in the configuration: stored flags and
// settings, tools that no longer exist, the N flag, clearing the cache,
// and loading the stored presets at the first synchronisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sollum/attrib.h>
#include <sollum/config.h>
#include <sollum/host.h>
#include <sollum/undo.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;
using List = std::vector<std::string>;

class PresetConfig : public TPipeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TPipeFixture::SetUp());
        ASSERT_MADE(Lists());
    }
    static ConfigValue* Lists()
    {
        return ConfigFindAtom(nullptr, ConfigFindParm(nullptr, "ToolPresetLists"), 1);
    }
    // The raw texts of the "Tool" items of a stored (cache 0) or cached
    // entry, each followed by its "Attr" items.
    static List Items(int cache, const char* name)
    {
        ConfigParm* hash = ConfigFindParm(nullptr, cache ? "ToolPresetLists/ToolCache" : "ToolPresetLists/ToolPreset");
        ConfigParm* tool = ConfigFindParm(hash, "Tool");
        ConfigParm* attr = ConfigFindParm(tool, "Attr");
        ConfigValue* entry = ConfigFindHash(Lists(), hash, name);
        List out;
        for (int i = 0; entry && i < ConfigListCount(entry, tool); ++i) {
            ConfigValue* item = ConfigListByIndex(entry, tool, i);
            const char* raw = ConfigRawGet(item);
            out.push_back(raw ? raw : "(unread)");
            for (int k = 0; k < ConfigListCount(item, attr); ++k) {
                const char* text = ConfigRawGet(ConfigListByIndex(item, attr, k));
                out.push_back(std::string("  ") + (text ? text : "(unread)"));
            }
        }
        return out;
    }
    ToolPipe* Made(const char* name, std::initializer_list<const char*> tools)
    {
        ToolPipe* p = ToolPresetCreate(name, nullptr, 0);
        for (const char* t : tools)
            if (!p || !ToolPipeAdd(p, t))
                return nullptr;
        return p;
    }
};

TEST_F(PresetConfig, FlagsAndSettingsRoundTrip)
{
    ToolPipe* p = Made("p.round", {"t.actor"});
    ASSERT_MADE(p);
    ToolPipeSetFlags(p, 0, 0x33000011 | TOOLF_ACTIVE); // the runtime bit is not stored
    const double amount = 0.1234567;
    AttribSet(ToolPipeTool(p, 0), 1, &amount);
    AttribSet(ToolPipeTool(p, 0), 2, "hello world");
    ASSERT_EQ(ToolPresetStore(p, 0), 0);
    EXPECT_EQ(Items(0, "p.round"),
              (List{"t.actor +EASFQG 'ACTR'", "  count integer 0", "  amount float 0.123457",
                    "  label string hello world"}));
    // Recalled into the preset of the name, which gets its stored state.
    ToolPipeSetFlags(p, 0, TOOLF_ENABLED);
    const double other = 5.0;
    AttribSet(ToolPipeTool(p, 0), 1, &other);
    ASSERT_EQ(ToolPresetRecall("p.round"), 0);
    ToolPipe* back = ToolPresetLookup("p.round", 0);
    ASSERT_EQ(back, p);
    ASSERT_EQ(ToolPipeCount(back), 1);
    EXPECT_EQ(ToolPipeFlags(back, 0), 0x33000011u);
    double d = 0;
    AttribGet(ToolPipeTool(back, 0), 1, &d);
    EXPECT_EQ(d, 0.123457);
    EXPECT_EQ(ToolPresetRecall("no.such"), static_cast<ZTresult>(ZTe_FAILED));
    EXPECT_EQ(ToolPresetStashCount(), 1);
    EXPECT_STREQ(ToolPresetStashName(0), "p.round");
    EXPECT_EQ(ToolPresetStashName(1), nullptr);
}

TEST_F(PresetConfig, MissingToolIsSkipped)
{
    ToolPipe* p = Made("p.three", {"t.snap", "t.center", "t.actor"});
    ASSERT_MADE(p);
    ASSERT_EQ(ToolPresetStore(p, 0), 0);
    ToolPipeClearTask(p, 0);
    ServerRemove(HostLookupServer("tool", "t.center", 0));
    ASSERT_EQ(ToolPresetRecall("p.three"), 0);
    EXPECT_EQ(Names(ToolPresetLookup("p.three", 0)), (List{"t.snap", "t.actor"}));
}

TEST_F(PresetConfig, NoAttributesFlag)
{
    ToolPipe* p = Made("p.n", {"t.weight"});
    ASSERT_MADE(p);
    ToolPipeSetFlags(p, 0, TOOLF_ENABLED | TOOLF_NOATTRS);
    ASSERT_EQ(ToolPresetStore(p, 0), 0);
    EXPECT_EQ(Items(0, "p.n"), (List{"t.weight +EN 'WGHT'"}));
    // A retired tool with N is cached with its settings all the same.
    ToolPipe* pipe = ToolPipeCreate();
    ASSERT_MADE(pipe);
    ToolPipeInsertPreset(pipe, p, 0);
    ToolPipeSetFlags(pipe, 0, TOOLF_ENABLED | TOOLF_NOATTRS);
    ToolPipeClearTask(pipe, 0);
    EXPECT_EQ(Items(1, "p.n").size(), 4u);
    ToolPipeDestroy(pipe);
    UndoSysClear();
}

TEST_F(PresetConfig, ClearingTheCache)
{
    ToolPipe* pipe = ToolPipeCreate();
    ASSERT_MADE(pipe);
    ASSERT_MADE(ToolPipeAdd(pipe, "t.actor"));
    ASSERT_MADE(ToolPipeAdd(pipe, "t.weight"));
    ToolPipeClearTask(pipe, 0);
    ToolPipeDestroy(pipe);
    UndoSysClear();
    EXPECT_EQ(Items(1, "t.actor").size(), 4u);
    // With a name and reset but no stored preset: 0, the entry stays.
    EXPECT_EQ(ToolPresetClearCache("t.actor", 1), 0);
    EXPECT_EQ(Items(1, "t.actor").size(), 4u);
    EXPECT_EQ(ToolPresetClearCache("t.actor", 0), 1);
    EXPECT_TRUE(Items(1, "t.actor").empty());
    EXPECT_EQ(ToolPresetClearCache(nullptr, 0), 1);
    EXPECT_TRUE(Items(1, "t.weight").empty());
    // Reset takes the stored preset's items.
    ToolPipe* p = Made("p.reset", {"t.snap"});
    ASSERT_MADE(p);
    ASSERT_EQ(ToolPresetStore(p, 1), 0);
    ASSERT_EQ(ToolPresetWriteCache(p), 0);
    EXPECT_EQ(Items(1, "p.reset").size(), 4u);
    EXPECT_EQ(ToolPresetClearCache("p.reset", 1), 1);
    EXPECT_EQ(Items(1, "p.reset"), Items(0, "p.reset"));
    EXPECT_EQ(ToolPresetPurge("p.reset"), 1);
    EXPECT_TRUE(Items(0, "p.reset").empty());
}

TEST_F(PresetConfig, FirstSynchronisationLoadsStoredPresets)
{
    ToolPipe* p = Made("p.saved", {"t.center", "t.actor"});
    ASSERT_MADE(p);
    ToolPipeSetFlags(p, 1, TOOLF_NEW | TOOLF_LOCKED);
    ASSERT_EQ(ToolPresetStore(p, 0), 0);
    ASSERT_EQ(ConfigSave(), 1);
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    ToolPipe* back = ToolPresetLookup("p.saved", 0);
    ASSERT_MADE(back);
    EXPECT_EQ(Names(back), (List{"t.center", "t.actor"}));
    EXPECT_EQ(ToolPipeFlags(back, 1), static_cast<uint32_t>(TOOLF_NEW | TOOLF_LOCKED));
}

} // namespace
