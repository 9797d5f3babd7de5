// model_test.cpp -- the assembly hierarchy, the model's box and part names,
// finishing and reading a model, singletons and the part map.
#include <gtest/gtest.h>

#include <cstring>

#include <tallyreel/model.h>
#include <tallyreel/runtime.h>

#include <docwriter/document.h>

#include "testdoc.h"

namespace {

struct Placement
{
    std::string path;
    dlPart* part;
    std::string configuration;
};

// A model whose instances place the parts along the paths.
std::unique_ptr<dlModel> Assembly(const std::vector<Placement>& placements)
{
    auto model = std::make_unique<dlModel>();
    model->InstanceCount = static_cast<int32_t>(placements.size());
    model->Instances = std::make_unique<dlInstance[]>(placements.size());
    for (size_t i = 0; i < placements.size(); i++) {
        dlInstance& instance = model->Instances[i];
        instance.PathName = placements[i].path;
        instance.Part = placements[i].part;
        instance.ConfigurationName = placements[i].configuration;
    }
    return model;
}

dlPart* AddPart(dlModel& model, dlPartKey key, int32_t configuration = -1)
{
    auto part = std::make_unique<dlPart>();
    dlPart* raw = part.get();
    model.addDLPart(key, std::move(part), configuration);
    return raw;
}

} // namespace

TEST(Model, AssemblyHierarchy)
{
    dlModel parts;
    dlPart* base = AddPart(parts, 1);
    dlPart* gear = AddPart(parts, 2);
    auto model = Assembly({{"Base-1@Top", base, "cfg"},
                           {"Sub-1@Top/Gear-1@Sub", gear, "cfg"},
                           {"Sub-1@Top/Gear-2@Sub", gear, "other"}});
    model->createAssemblyHierarchy();

    const dlAssemblyNode& root = *model->AssemblyRoot;
    EXPECT_EQ(root.Name, "Top");
    EXPECT_EQ(root.Path, "");
    EXPECT_EQ(root.Parent, nullptr);
    EXPECT_EQ(root.Depth, 0);
    EXPECT_EQ(root.DirectInstanceCount, 1);
    EXPECT_EQ(root.SubtreeInstanceCount, 3);
    ASSERT_EQ(root.StoredInstanceCount, 1);
    EXPECT_EQ(root.NodeInstances[0], &model->Instances[0]);
    ASSERT_EQ(root.Children.size(), 1u);

    const dlAssemblyNode& sub = *root.Children.at("Sub-1@Top");
    EXPECT_EQ(sub.Name, "Sub");
    EXPECT_EQ(sub.Path, "Sub-1@Top");
    EXPECT_EQ(sub.Parent, &root);
    EXPECT_EQ(sub.Depth, 1);
    EXPECT_EQ(sub.DirectInstanceCount, 2);
    EXPECT_EQ(sub.SubtreeInstanceCount, 2);
    ASSERT_EQ(sub.StoredInstanceCount, 2);
    EXPECT_EQ(sub.NodeInstances[0], &model->Instances[1]);
    EXPECT_EQ(sub.NodeInstances[1], &model->Instances[2]);
    EXPECT_TRUE(sub.Children.empty());

    EXPECT_EQ(model->Instances[0].InstanceName, "Base-1@Top");
    EXPECT_EQ(model->Instances[2].InstanceName, "Gear-2@Sub");
    EXPECT_EQ(model->Instances[2].Node, &sub);
    // The first instance names a part.
    EXPECT_EQ(gear->Name, "<cfg>Gear");
    EXPECT_EQ(gear->ComponentName, "Gear");
    EXPECT_EQ(base->Name, "<cfg>Base");
}

TEST(Model, PathTokens)
{
    struct Case
    {
        const char* token;
        const char* component;
        const char* owner;
    };
    const Case cases[] = {
        {"Gear-2@Drive", "Gear", "Drive"},
        {"Nut-M4-3@Box@X", "Nut-M4", "Box@X"},
        {"Gear2@Drive", "", "Drive"},
        {"Gear-2", "", ""},
        {"root", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dlModel::getComponentName(c.token), c.component) << c.token;
        EXPECT_EQ(dlModel::getOwnerName(c.token), c.owner) << c.token;
    }

    // Runs of separators count as one; a quote in the configuration text
    // becomes "$#$"; a path without a token is an instance of the root; an
    // instance without a part names nothing.
    dlModel parts;
    dlPart* bolt = AddPart(parts, 1);
    auto model = Assembly({{"//A-1@Top///Bolt-1@A/", bolt, "say \"hi\""},
                           {"///", nullptr, ""},
                           {"", bolt, "late"},
                           {"Loose", nullptr, ""}});
    model->createAssemblyHierarchy();
    const dlAssemblyNode& root = *model->AssemblyRoot;
    EXPECT_EQ(root.Name, "");
    EXPECT_EQ(root.DirectInstanceCount, 3);
    EXPECT_EQ(root.SubtreeInstanceCount, 4);
    EXPECT_EQ(root.Depth, 0);
    const dlAssemblyNode& a = *root.Children.at("A-1@Top");
    EXPECT_EQ(a.Path, "A-1@Top");
    EXPECT_EQ(a.Depth, 1);
    EXPECT_EQ(model->Instances[0].InstanceName, "Bolt-1@A");
    EXPECT_EQ(model->Instances[1].InstanceName, "");
    EXPECT_EQ(model->Instances[1].Node, &root);
    EXPECT_EQ(model->Instances[3].InstanceName, "Loose");
    EXPECT_EQ(bolt->Name, "<say $#$hi$#$>Bolt");
    EXPECT_EQ(model->BoundingBox.isSet(), 0);
}

TEST(Model, DeepPathsNameEveryLevel)
{
    dlModel parts;
    dlPart* leaf = AddPart(parts, 1);
    std::string path;
    for (int level = 0; level < 300; level++) // well past 2048 bytes
        path += "S-1@L" + std::to_string(level) + "/";
    path += "Leaf-1@L300";
    auto model = Assembly({{path, leaf, ""}});
    model->createAssemblyHierarchy();
    const dlInstance& instance = model->Instances[0];
    EXPECT_EQ(instance.Node->Depth, 300);
    EXPECT_EQ(instance.Node->Path + "/" + instance.InstanceName, path);
    EXPECT_EQ(model->AssemblyRoot->SubtreeInstanceCount, 1);
    EXPECT_EQ(leaf->Name, "<>Leaf");
}

TEST(Model, BoundingBoxOfPlacedParts)
{
    dlModel parts;
    dlPart* block = AddPart(parts, 1);
    dlPart* empty = AddPart(parts, 2);
    const float low[3] = {0, 0, 0}, high[3] = {1, 2, 3};
    block->BoundingBox.addPoint(low);
    block->BoundingBox.addPoint(high);
    auto model = Assembly({{"Block-1@Top", block, ""}, {"Empty-1@Top", empty, ""}});
    // Rotation rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), translation (10, 0, 0).
    const float rotated[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
    std::memcpy(model->Instances[0].Transform.Matrix, rotated, sizeof rotated);
    model->Instances[1].Transform.Matrix[3][0] = 1000;
    model->createAssemblyHierarchy();
    const dlBBox& box = model->BoundingBox;
    const float min[3] = {8, 0, 0}, max[3] = {10, 1, 3};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(box.Minimum[i], min[i]) << i;
        EXPECT_EQ(box.Maximum[i], max[i]) << i;
    }
}

TEST(Model, FinishingAPartDocument)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\docs/models\\bracket.ilfprt", "bracket.ilfprt"},
        {"/home/me/models/bracket.ilfprt", "bracket.ilfprt"},
        {"bracket.ilfprt", "bracket.ilfprt"},
        {"models/", ""},
    };
    for (const Case& c : cases) {
        auto model = std::make_unique<dlModel>();
        model->IsPartDocument = 1;
        dlPart* part = AddPart(*model, 7);
        model->InstanceCount = 1;
        model->Instances = std::make_unique<dlInstance[]>(1);
        model->Instances[0].PathName = "root";
        model->Instances[0].Part = part;
        dlModel* finished = dlModel::finishModel(model.release(), c.path);
        std::unique_ptr<dlModel> owner(finished);
        ASSERT_NE(finished, nullptr);
        EXPECT_EQ(finished->ModelName, c.name) << c.path;
        EXPECT_EQ(part->Name, c.name) << c.path;
        EXPECT_EQ(part->ComponentName, "");
        const dlAssemblyNode& root = *finished->AssemblyRoot;
        EXPECT_EQ(root.Name, "");
        EXPECT_EQ(root.Depth, 0);
        EXPECT_EQ(root.DirectInstanceCount, 1);
        EXPECT_EQ(root.SubtreeInstanceCount, 1);
        EXPECT_EQ(finished->Instances[0].InstanceName, "root");
        EXPECT_EQ(finished->SingletonCount, 1);
    }
    EXPECT_EQ(dlModel::finishModel(nullptr, "a.ilfprt"), nullptr);
}

TEST(Model, ReadModelReadsADocument)
{
    TempFolder folder;
    docwriter::DocumentLayout layout;
    layout.modelVersion = 4000;
    layout.displayLists = docwriter::EmptyDisplayLists();
    std::string path = folder.file("part \xFF.ilfprt", docwriter::BuildDocument(layout).build());
    std::unique_ptr<dlModel> model(dlModel::ReadModel(path));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->HasNoDisplayLists, 1);
    EXPECT_EQ(model->ModelName, "part \xFF.ilfprt");
    EXPECT_EQ(model->InstanceCount, 0);
    ASSERT_NE(model->AssemblyRoot, nullptr);
    EXPECT_EQ(model->AssemblyRoot->SubtreeInstanceCount, 0);

    EXPECT_EQ(dlModel::ReadModel(folder.path() + "/missing.ilfprt"), nullptr);
}

TEST(Model, SingletonsAndThePartMap)
{
    dlModel model;
    const std::pair<dlPartKey, int32_t> pairs[] = {{3, 1}, {1, 2}, {3, -1}, {1, 0}};
    int instances = 0;
    for (auto [key, configuration] : pairs)
        AddPart(model, key, configuration)->InstanceCount = instances++; // 0, 1, 2, 3
    model.Parts[0];                                                      // a key without parts
    model.addDLPart(9, nullptr, 0);

    std::vector<dlPart*> all{nullptr};
    model.getAllDLParts(all);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], nullptr);
    EXPECT_EQ(all[1], model.getDLPart(1, 0));
    EXPECT_EQ(all[2], model.getDLPart(1, 2));
    EXPECT_EQ(all[3], model.getDLPart(3, -1));
    EXPECT_EQ(all[4], model.getDLPart(3, 1));
    EXPECT_EQ(model.getDLPart(3, 0), nullptr);
    EXPECT_EQ(model.getDLPart(2, 0), nullptr);
    EXPECT_EQ(model.getDLPart(9, 0), nullptr);

    model.SingletonCount = 5;
    model.updateSingletons(); // the parts placed 0 and 1 times
    EXPECT_EQ(model.SingletonCount, 7);

    model.updateFirstModelName("first");
    EXPECT_EQ(model.getDLPart(1, 0)->Name, "first");
    dlModel none;
    none.updateFirstModelName("nothing");
}

TEST(Model, OwnedObjectsAreFreedOnce)
{
    auto model = std::make_unique<dlModel>();
    dlPart* part = AddPart(*model, suNextSerial());
    part->BodyCount = 2;
    part->Bodies = std::make_unique<dlBody[]>(2);
    part->Bodies[1].Material = std::make_unique<dlMaterial>();
    part->Bodies[1].FaceCount = 2;
    part->Bodies[1].Faces = std::make_unique<dlFace[]>(2);
    dlFace& face = part->Bodies[1].Faces[1];
    face.VertexCount = 3;
    face.Vertices = std::make_unique<float[]>(18);
    face.TexCoords = std::make_unique<float[]>(6);
    face.StripCount = 1;
    face.StripStarts = std::make_unique<int32_t[]>(1);
    face.StripLengths = std::make_unique<int32_t[]>(1);
    auto decal = std::make_shared<dlDecal>();
    face.addDecal(decal);
    face.Material = std::make_unique<dlMaterial>();
    face.Material->addDecals(decal);
    part->Material = *face.Material; // shares the decal a third time

    model->InstanceCount = 2;
    model->Instances = std::make_unique<dlInstance[]>(2);
    for (int i = 0; i < 2; i++) {
        dlInstance& instance = model->Instances[i];
        instance.Part = part;
        instance.PathName = "Sub-1@Top/Part-" + std::to_string(i + 1) + "@Sub";
        instance.addDecal(std::make_shared<dlDecal>());
        part->addAssociatedInstance(&instance);
    }
    model->Instances[1].OverrideMaterial = std::make_unique<dlDecal>();
    std::weak_ptr<dlDecal> watch = decal;
    decal.reset();
    auto finished = std::unique_ptr<dlModel>(dlModel::finishModel(model.release(), "top.ilfasm"));
    ASSERT_NE(finished, nullptr);
    EXPECT_FALSE(watch.expired());
    finished.reset();
    EXPECT_TRUE(watch.expired());
}
