// A whole scene through the toy module and back: the toy loader builds a
// file into the recording scene, the toy saver writes the scene again, and
// the text is the file read; a failed save leaves the old file in place.
#include <ztfake/folder.h>
#include <ztfake/plugin.h>
#include <ztfake/services.h>

#include "saver_fixture.h"

namespace {

using namespace savertest;

// In the order the toy saver writes: the known types in turn, each item's
// parent, tag and channels, the mesh with its faces and UV corners, and the
// parent of the camera (the mesh, written after it) at the end.
const char* const kToyFile = R"(toyscene
item groupLocator Root
tag NOTE imported from a toy
item toyItem Lamp
parent 0
tag NOTE warm
float focal 0.05
int resX 640
string label front view
flag shadow 1
hint mode spot
color tint 0.5 0.25 1
item camera Eye
float focalLen 0.035
int resX 1920
mesh Plate
parent 0
point 0 0 0
point 1 0 0
point 1 1 0.25
point 0 1 0
poly 0 1 2
ptag 0 MATR Steel
poly 0 2 3
vmap TXUV Texture
uv 0 0 0 0 0
uv 0 1 0 1 0
uv 0 2 0 1 1
uv 0 0 1 0.5 0
uv 0 2 1 1 1
uv 0 3 1 0 1
select 2
parent 3
)";

const ztfake::ValueService::Hint kModes[] = {{0, "off"}, {1, "point"}, {2, "spot"}, {0, nullptr}};

class ToySave : public SceneSaver
{
protected:
    void SetUp() override
    {
        SceneSaver::SetUp();
        engine.service<ztfake::ValueService>();
        const auto I = ztfake::ChannelKind::Integer, F = ztfake::ChannelKind::Float;
        engine.types().add("toyItem", "locator",
                           {{"focal", F},
                            {"resX", I},
                            {"label", ztfake::ChannelKind::String},
                            {"shadow", I},
                            {"mode", I},
                            {"tint.R", F},
                            {"tint.G", F},
                            {"tint.B", F}});
        engine.types().setHints("toyItem", "mode", kModes);
    }
    ztfake::TempFolder folder;
};

TEST_F(ToySave, TheSaverWritesTheFileTheLoaderRead)
{
    folder.write("in.toy", kToyFile);
    ztfake::PluginFile plugin(TOY_LOADER, engine);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    ztfake::Hold loader(plugin.spawn("toyscene", ztfake::Guid(ZT_GUID_LOADER)));
    ztfake::Hold saver(plugin.spawn("toyscene", ztfake::Guid(ZT_GUID_SAVER)));
    ASSERT_NE(loader.get(), nullptr);
    ASSERT_NE(saver.get(), nullptr);
    const std::string in = folder.path("in.toy");
    ztfake::LoadRun run = ztfake::RunSideEffectLoader(loader.get(), in.c_str(), nullptr, scene->first());
    ASSERT_EQ(run.loaded, ZTe_OK);

    // With a monitor: both passes walk alike, so the monitor ends at its total.
    const std::string out = folder.path("out.toy");
    auto* monitor = new ztfake::Monitor;
    EXPECT_EQ(ztfake::RunSaver(saver.get(), scene->first(), out.c_str(), monitor->first()), ZTe_OK);
    EXPECT_EQ(folder.read("out.toy"), kToyFile);
    EXPECT_GT(monitor->total(), 0u);
    EXPECT_EQ(monitor->steps(), static_cast<int>(monitor->total()));
    monitor->release();

    // A mesh whose mesh cannot be found fails the save, and the file written
    // before stays as it was, with no temporary file beside it.
    scene->find("Plate")->failSlot(ZtGuids::Item, 24, ZTe_NOTFOUND);
    EXPECT_EQ(ztfake::RunSaver(saver.get(), scene->first(), out.c_str()), ZTe_NOTFOUND);
    EXPECT_EQ(folder.read("out.toy"), kToyFile);
    EXPECT_EQ(folder.count(), 2);
}

} // namespace
