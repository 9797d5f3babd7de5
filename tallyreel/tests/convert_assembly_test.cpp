// convert_assembly_test.cpp -- assembly documents into the model: parts per
// tessellation and configuration, instances per component, names, looks,
// decals, the environment flag, the sample assembly end to end (golden
// dump) and a load stopped between components.
#include <gtest/gtest.h>

#include <tallyreel/component.h>
#include <tallyreel/convert.h>
#include <tallyreel/dlists.h>
#include <tallyreel/model.h>
#include <tallyreel/reader.h>

#include <docwriter/componentrecords.h>
#include <docwriter/describe.h>
#include <docwriter/displistrecords.h>
#include <docwriter/document.h>

#include "modeldump.h"
#include "testdoc.h"
#include "testobj.h"

using namespace docwriter;

namespace {

// A bracket of two faces (ids 1 and 2) with looks under configurations 0
// and 1, and a plate of one face without looks of its own.
DisplayListsForm TwoParts()
{
    DisplayListsForm f = SampleAssemblyLists();
    f.components.components.clear();
    return f;
}

ShadedComponentForm Placing(const std::u16string& name, int tess, int32_t configIndex)
{
    ShadedComponentForm c;
    c.viewer.name = name;
    c.tess = tess;
    c.configIndex = configIndex;
    return c;
}

std::unique_ptr<dlModel> ReadAssembly(const TempFolder& folder, const DisplayListsForm& lists,
                                      const std::string& name = "frame.ilfasm")
{
    DocumentLayout layout;
    layout.displayLists = WriteDisplayLists(lists, 5000);
    return std::unique_ptr<dlModel>(dlModel::ReadModel(folder.file(name, BuildDocument(layout).build())));
}

} // namespace

TEST(AssemblyConversion, PartsPerTessellationAndConfiguration)
{
    TempFolder folder;
    DisplayListsForm f = TwoParts();
    f.components.components = {Placing(u"A-1@F", 0, 0), Placing(u"A-2@F", 0, 0), Placing(u"A-3@F", 0, 1),
                               Placing(u"P-1@F", 1, 5),
                               // Left out: no tessellation; a configuration without a look.
                               Placing(u"X-1@F", -1, 0), Placing(u"A-4@F", 0, 2)};
    std::unique_ptr<dlModel> m = ReadAssembly(folder, f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IsPartDocument, 0);
    ASSERT_EQ(m->InstanceCount, 4);
    const dlInstance* in = m->Instances.get();
    EXPECT_EQ(in[0].Part, in[1].Part);
    EXPECT_NE(in[0].Part, in[2].Part);
    EXPECT_EQ(in[0].Part->InstanceCount, 2);
    EXPECT_EQ(in[2].Part->InstanceCount, 1);
    EXPECT_EQ(in[3].Part->InstanceCount, 1); // a part without looks takes any configuration
    std::vector<dlPart*> parts;
    m->getAllDLParts(parts);
    ASSERT_EQ(parts.size(), 3u);
    // Parts come in the order of their first component, configurations ascending.
    EXPECT_EQ(parts[0], in[0].Part);
    EXPECT_EQ(parts[1], in[2].Part);
    EXPECT_EQ(parts[2], in[3].Part);
    EXPECT_EQ(in[0].Part->Bodies[0].FaceCount, 2);
    EXPECT_EQ(in[0].Part->Material.Name, "Steel");
    EXPECT_EQ(in[2].Part->Material.Name, "Dark steel");
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(in[i].ConfigurationName, "part.ilfprt");
}

TEST(AssemblyConversion, NamesLooksVisibilityAndDecals)
{
    TempFolder folder;
    DisplayListsForm f = TwoParts();
    const std::pair<std::u16string, std::string> names[] = {
        {u"render", "render##TOP##"}, {u"RENDER", "RENDER##TOP##"},  {u"ReNdEr", "ReNdEr##TOP##"},
        {u"Renderer", "Renderer"},    {u"Render-1@A", "Render-1@A"}, {u"Gr\u00fcn-1@A", "Gr\xC3\xBCn-1@A"}};
    for (const auto& [name, expected] : names)
        f.components.components.push_back(Placing(name, 1, 0));
    ShadedComponentForm& looked = *f.components.components[0];
    looked.viewer.visual = Look(0x00FF00, u"Green");
    looked.viewer.visible = 0;
    ShadedComponentForm& unapplied = *f.components.components[1];
    unapplied.viewer.visual = Look(0x00FF00, u"Unapplied");
    std::get<VisualPropertiesForm>(unapplied.viewer.visual).applied = 0;
    DecalRecordForm badge;
    badge.mappingType = 5;
    badge.decalId = 3;
    badge.placements = {PlacementForm{1, 0.5f, 0, 0, 0, 0, 0, 0}, PlacementForm{1, 0.25f, 0, 0, 0, 0, 0, 0},
                        PlacementForm{9, 0, 0, 0, 0, 0, 0, 0}};
    f.components.components[2]->decals = {badge};
    f.components.components[2]->viewer.transform.translation[0] = 7;

    std::unique_ptr<dlModel> m = ReadAssembly(folder, f);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->InstanceCount, 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(m->Instances[i].PathName, names[i].second);
    const dlInstance* in = m->Instances.get();
    ASSERT_NE(in[0].OverrideMaterial, nullptr);
    EXPECT_EQ(in[0].OverrideMaterial->Name, "Green");
    EXPECT_EQ(in[0].getVisible(), 0);
    EXPECT_EQ(in[1].OverrideMaterial, nullptr);
    EXPECT_EQ(in[1].getVisible(), 1);
    // A face named twice gives two decals of the instance; a missing face none.
    ASSERT_EQ(in[2].Decals.size(), 2u);
    EXPECT_EQ(in[2].Decals[0]->getFaceId(), 1);
    EXPECT_EQ(in[2].Decals[1]->TextureTransU, 0.25f);
    EXPECT_EQ(in[2].Decals[0]->UODecalId, 3);
    EXPECT_TRUE(in[2].Part->Bodies[0].Faces[0].Decals.empty());
    EXPECT_EQ(in[2].Transform.Matrix[3][0], 7.0f);

    // Without an instance the component's decals go on the part's faces.
    dlPart* part = in[2].Part;
    uoTempAssemblySHDData_c component;
    component.decals.push_back(std::make_unique<uoAppearanceData>());
    component.decals[0]->placements = {uoDecalPlacement{1}, uoDecalPlacement{1}};
    component.applyDecals(nullptr, part, u"");
    EXPECT_EQ(part->Bodies[0].Faces[0].Decals.size(), 2u);
    component.applyDecals(nullptr, nullptr, u""); // nothing for no part
}

TEST(AssemblyConversion, EmptyAssemblyKeepsLightsViewAndDefaultScene)
{
    TempFolder folder;
    DisplayListsForm f = TwoParts(); // lists with a light, a view scale of 2 and a scene
    std::unique_ptr<dlModel> m = ReadAssembly(folder, f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->InstanceCount, 0);
    EXPECT_TRUE(m->Parts.empty());
    EXPECT_EQ(m->LightCount, 1);
    EXPECT_EQ(m->ViewScale, 2.0);
    const dlScene defaults;
    EXPECT_EQ(m->Scene.getBackgroundType(), defaults.getBackgroundType());
    EXPECT_EQ(m->Scene.getBackgroundTypeStr(), defaults.getBackgroundTypeStr());
    EXPECT_EQ(m->Scene.getFloorOrient(), defaults.getFloorOrient());
}

TEST(AssemblyConversion, EnvironmentFlagFollowsTheTexturedAppearance)
{
    TempFolder folder;
    struct Case
    {
        bool appearance, texture, renderer;
        int flag;
    };
    for (const Case& c :
         {Case{false, false, false, 0}, Case{true, false, false, 0}, Case{true, true, false, 0},
          Case{true, false, true, 0}, Case{true, true, true, 1}}) {
        DisplayListsForm f = TwoParts();
        f.components.components = {Placing(u"P-1@F", 1, 0)};
        f.appearance.reset();
        if (c.appearance) {
            f.appearance = Look(0xFFFFFF, u"Scene");
            if (c.texture)
                f.appearance->material.texture = TextureForm{};
            if (c.renderer)
                f.appearance->material.appearance = AppearanceForm{};
        }
        std::unique_ptr<dlModel> m = ReadAssembly(folder, f);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->AssemblyEnvFlag, c.flag) << c.appearance << c.texture << c.renderer;
    }
}

TEST(AssemblyConversion, SampleAssemblyEndToEnd)
{
    TempFolder folder;
    std::unique_ptr<dlModel> m = ReadAssembly(folder, SampleAssemblyLists());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->InstanceCount, 5);
    EXPECT_EQ(m->AssemblyEnvFlag, 1);
    ASSERT_NE(m->AssemblyRoot, nullptr);
    EXPECT_EQ(m->Instances[4].PathName, "Render##TOP##");
    ExpectGolden("convert_assembly", DumpModel(*m) + DumpAssembly(*m));

    // The writer's command makes the same assembly from a description.
    const std::string described = folder.path() + "/described.ilfasm";
    ASSERT_TRUE(Describe("model 5000\naux\nstorage ThirdPtyStore\nstream Contents/DisplayLists zlb\n"
                         "  record assemblylists\nend\n")
                    .write(described));
    std::unique_ptr<dlModel> again(dlModel::ReadModel(described));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(DumpAssembly(*again), DumpAssembly(*m));
}

#if GLISTEN_FAULT_INJECTION
TEST(AssemblyConversion, StopBetweenComponentsGivesNoModel)
{
    TempFolder folder;
    static int stopAt;
    for (int at : {0, 1, 3}) {
        stopAt = at;
        dlSetAssemblyComponentHook([](int counted) {
            if (counted == stopAt)
                g_terminateLoad = true;
        });
        std::unique_ptr<dlModel> m = ReadAssembly(folder, SampleAssemblyLists());
        dlSetAssemblyComponentHook(nullptr);
        g_terminateLoad = false;
        EXPECT_EQ(m, nullptr) << at; // LeakSanitizer checks what was made
    }
    // The conversion itself gives the counted instances, left empty.
    VersionedStream s(WriteDisplayLists(SampleAssemblyLists(), 5000), 5000);
    CAssmDisplayLists lists;
    gcXform_c modelXform;
    int32_t configValue = 0;
    bool configFlag = false;
    lists.read(s.ar, modelXform, configValue, configFlag);
    stopAt = 2;
    dlSetAssemblyComponentHook([](int counted) {
        if (counted == stopAt)
            g_terminateLoad = true;
    });
    dlModel model;
    EXPECT_TRUE(lists.convert(&model, u""));
    dlSetAssemblyComponentHook(nullptr);
    g_terminateLoad = false;
    EXPECT_EQ(model.InstanceCount, 2);
    EXPECT_EQ(model.Instances[0].Part, nullptr);
    EXPECT_EQ(model.LightCount, 0);
}
#endif
