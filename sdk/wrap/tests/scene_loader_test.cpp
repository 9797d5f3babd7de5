// The scene loader base, with the toy scene loader: a whole file built into
// the recording scene through the module file (the golden dump),
// recognition and what it hands the host, how a load ends (parse failures,
// helper failures, readers, destinations) and paths relative to the file.
#include <sys/stat.h>

#include <string>

#include <ztfake/folder.h>
#include <ztfake/plugin.h>

#include "scene_fixture.h"
#include "toy_scene.h"

namespace {

using wraptest::SceneBuild;

// The toy file of the golden dump: every kind of line once or more.
const char* const kToyFile = R"(toyscene
item groupLocator Root
tag NOTE imported from a toy
package glstate
item locator Pivot
parent 0
transform 2 1 2 3
transform 1 0 90 0
link shadeLoc 0
mesh Plate
parent 1
flag visible 0
point 0 0 0
point 1 0 0
point 1 1 0
point 0 1 0
poly 0 1 2
poly 0 2 3
ptag 0 MATR Steel
ptag 1 MATR Steel
vmap TXUV Texture
uv 0 0 0 0 0
uv 0 1 0 1 0
uv 0 2 0 1 1
uv 0 0 1 0 0
uv 0 2 1 1 1
uv 0 3 1 0 1
uv 0 0 1 0.5 0
item camera Eye
float focalLen 0.05
int resX 640
material Steel
color diffCol 0.5 0.25 1
float diffAmt 0.8
rough 64
image tex/wood.tga diffColor Texture
)";

// What the toy file builds (IMAGE: the image's path).
const char* const kGolden = R"(item Eye setup focalLen=0.05
item Eye setup resX=640
item Eye type=camera parent=-
item Pivot type=locator parent=Root
item Pivot xfrm 0=translation#3
item Pivot xfrm 1=rotation#4
item Plate setup visible=0
item Plate type=mesh parent=Pivot
item Root package glstate
item Root tag NOTE=imported from a toy
item Root type=groupLocator parent=-
item advancedMaterial#9 setup diffAmt=0.8
item advancedMaterial#9 setup diffCol.B=1
item advancedMaterial#9 setup diffCol.G=0.25
item advancedMaterial#9 setup diffCol.R=0.5
item advancedMaterial#9 setup rough=0.6
item advancedMaterial#9 type=advancedMaterial parent=mask#8
item imageMap#11 setup effect="diffColor"
item imageMap#11 type=imageMap parent=mask#8
item mask#8 setup ptag="Steel"
item mask#8 type=mask parent=polyRender#7
item polyRender#7 type=polyRender parent=-
item rotation#4 setup rot.X=0
item rotation#4 setup rot.Y=90
item rotation#4 setup rot.Z=0
item rotation#4 type=rotation parent=-
item translation#3 setup pos.X=1
item translation#3 setup pos.Y=2
item translation#3 setup pos.Z=3
item translation#3 type=translation parent=-
item txtrLocator#12 setup projType=6
item txtrLocator#12 setup uvMap="Texture"
item txtrLocator#12 type=txtrLocator parent=-
item videoStill#10 setup filename="IMAGE"
item videoStill#10 type=videoStill parent=-
link shadeLoc Pivot -> Root
link shadeLoc imageMap#11 -> txtrLocator#12
link shadeLoc imageMap#11 -> videoStill#10
mesh Plate map TXUV "Texture"
mesh Plate map TXUV "Texture" corner 1/0 = 0.5 0
mesh Plate map TXUV "Texture" point 0 = 0 0
mesh Plate map TXUV "Texture" point 1 = 1 0
mesh Plate map TXUV "Texture" point 2 = 1 1
mesh Plate map TXUV "Texture" point 3 = 0 1
mesh Plate point 0 0 0 0
mesh Plate point 1 1 0 0
mesh Plate point 2 1 1 0
mesh Plate point 3 0 1 0
mesh Plate poly 0 FACE 0 1 2
mesh Plate poly 0 tag MATR=Steel
mesh Plate poly 1 FACE 0 2 3
mesh Plate poly 1 tag MATR=Steel
)";

class SceneLoad : public SceneBuild
{
protected:
    // A toy file in the test's folder.
    std::string Write(const char* text)
    {
        folder.write("scene.toy", text);
        return folder.path("scene.toy");
    }
    ztfake::TempFolder folder;
};

TEST_F(SceneLoad, TheToyFileBuildsItsSceneThroughTheModule)
{
    helper.reset();
    const std::string path = Write(kToyFile);
    ASSERT_EQ(mkdir(folder.path("tex").c_str(), 0755), 0);
    folder.write("tex/wood.tga", "pixels");
    ztfake::PluginFile plugin(TOY_LOADER, engine);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    ztfake::Hold loader(plugin.spawn("toyscene", ztfake::Guid(ZT_GUID_LOADER)));
    ASSERT_NE(loader.get(), nullptr);
    ztfake::LoadRun run = ztfake::RunSideEffectLoader(loader.get(), path.c_str(), nullptr, scene->first());
    EXPECT_EQ(run.recognized, ZTe_OK);
    EXPECT_EQ(run.loaded, ZTe_OK);
    EXPECT_EQ(run.cleaned, ZTe_OK);
    ASSERT_NE(run.klass, nullptr);
    EXPECT_TRUE(ztfake::SameGuid(run.klass, &ZtGuids::Scene));
    std::string dump = scene->dump();
    const std::string image = folder.path("tex/wood.tga");
    dump.replace(dump.find(image), image.size(), "IMAGE");
    EXPECT_EQ(dump, kGolden);
}

TEST_F(SceneLoad, RecognitionHandsTheHostTheSceneInterfaceAndTheMeshType)
{
    toyscene::Loader loader;
    ZtLoadRequest request = {};
    const std::string path = Write("toyscene\n");
    request.path = path.c_str();
    EXPECT_EQ(loader.recognize(&request), ZTe_OK);
    EXPECT_TRUE(ztfake::SameGuid(request.klass, &ZtGuids::Scene));
    EXPECT_EQ(request.loaderWord, 0u);
    const auto* types = static_cast<const int32_t*>(request.targetInfo);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types[0], engine.types().code("mesh"));
    EXPECT_EQ(types[1], 0);
    EXPECT_EQ(loader.reader.opens, loader.reader.closes);

    // Refusals close the reader too, also when recognition throws.
    for (const char* text : {"another format\n", "", "throw\n"}) {
        SCOPED_TRACE(text);
        const std::string refused = Write(text);
        request.path = refused.c_str();
        EXPECT_EQ(loader.recognize(&request), ZTe_FAILED);
        EXPECT_FALSE(loader.reader.isOpen());
        EXPECT_EQ(loader.reader.opens, loader.reader.closes);
    }
    const std::string missing = folder.path("missing.toy");
    request.path = missing.c_str();
    EXPECT_EQ(loader.recognize(&request), ZTe_FAILED);
    EXPECT_EQ(loader.cleanup(&request), ZTe_OK);
}

TEST_F(SceneLoad, ALoadEndsWithTheFirstFailureAndResetsTheHelper)
{
    helper.reset();
    struct Case
    {
        const char* text;
        ZTresult code;
        size_t items; // made in the scene
    };
    const Case cases[] = {
        {"toyscene\nitem locator\nitem camera\n", ZTe_OK, 2},
        {"toyscene\nitem locator\nfail 80000015\nitem locator\n", ZTe_OUTOFBOUNDS, 1},
        {"toyscene\nitem locator\nitem noSuchType\nitem locator\n", ZTe_NOTFOUND, 1},
        {"toyscene\nselect 3\n", ZTe_OUTOFBOUNDS, 0},
        {"toyscene\nitem locator\nbogus line\n", ZTe_INVALIDARG, 1},
        {"toyscene\nfail 1\nitem locator\n", ZTe_OK, 1}, // a status that is no failure
        {"other\n", ZTe_FAILED, 0},                      // beginScene refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ztfake::Scene* target = engine.newScene();
        toyscene::Loader loader;
        ztfake::Monitor monitor;
        ZtLoadRequest request = {};
        const std::string path = Write(c.text);
        request.path = path.c_str();
        request.monitor = monitor.first();
        EXPECT_EQ(loader.load(&request, target->first()), c.code);
        EXPECT_FALSE(loader.helper().hasState());
        EXPECT_EQ(loader.reader.monitor, monitor.first());
        EXPECT_EQ(target->items().size(), c.items);
        EXPECT_EQ(loader.cleanup(&request), ZTe_OK);
        EXPECT_FALSE(loader.reader.isOpen());
        target->release();
    }

    toyscene::Loader loader;
    ZtLoadRequest request = {};
    const std::string path = Write("toyscene\nitem locator\n");
    request.path = path.c_str();
    ztfake::Monitor notAScene;
    EXPECT_EQ(loader.load(&request, notAScene.first()), ZTe_INVALIDARG);
    EXPECT_FALSE(loader.helper().hasState());
    const std::string missing = folder.path("missing.toy");
    request.path = missing.c_str();
    EXPECT_EQ(loader.load(&request, scene->first()), ZTe_FAILED);
}

TEST_F(SceneLoad, PathsInTheFileAreResolvedAgainstItsFolder)
{
    toyscene::Loader loader;
    loader.reader.fileName = "/data/scenes/a.toy";
    std::string out;
    EXPECT_TRUE(loader.absolutePath("tex/wood.tga", out));
    EXPECT_EQ(out, "/data/scenes/tex/wood.tga");
    std::string path = "/abs/wood.tga";
    EXPECT_TRUE(loader.absolutePath(path));
    EXPECT_EQ(path, "/abs/wood.tga");
    // A name longer than any fixed buffer comes back whole.
    path = std::string(3000, 'n') + ".tga";
    EXPECT_TRUE(loader.absolutePath(path));
    EXPECT_EQ(path, "/data/scenes/" + std::string(3000, 'n') + ".tga");
}

} // namespace
