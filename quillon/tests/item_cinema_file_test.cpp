// item_cinema_file_test.cpp -- the scene file: what the "$Cinema" saver
// writes (checked with xmllint), loading and importing, the safe save,
// file names, and saved scenes read back whole.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sollum/block.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/reftab.h>
#include <sollum/texthint.h>

#include <quillon/env.h>
#include <quillon/grad.h>
#include <quillon/mesh.h>
#include <quillon/meshblock.h>
#include <quillon/poly.h>

#include "eval_fixture.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The output of an xmllint command over the file (an XPath query or a check).
std::string XmlLint(const std::string& args, const std::string& path)
{
    const std::string command = "xmllint " + args + " '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe)
        return "no xmllint";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int status = pclose(pipe);
    if (status != 0)
        out += "[exit " + std::to_string(status) + "]";
    return out;
}

std::string XPath(const std::string& path, const std::string& query)
{
    std::string out = XmlLint("--xpath '" + query + "'", path);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string LabelOf(CineAction* action, CineItem* item)
{
    const auto* text = static_cast<const char*>(CineActionValueCust(action, item, CH_LABEL));
    return text ? text : "";
}

const TextHint kModes[] = {{0, "off"}, {1, "soft"}, {2, "hard"}, {0, nullptr}};

class SceneFileTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        if (HasFatalFailure())
            return;
        char pattern[] = "/tmp/scenefileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/scene.ovs";
        ASSERT_EQ(CinePackageAddChannel("Light", 1, "mode", 0, "integer", 8, kModes, 0, 1, nullptr), 1);
    }
    void TearDown() override
    {
        if (!folder.empty())
            system(("rm -rf '" + folder + "'").c_str());
        ActionTest::TearDown();
    }

    ZTresult Save(Cinema* s, const std::string& to)
    {
        ZTresult result = 0;
        CinemaExport(s, nullptr, to.c_str(), nullptr, &result);
        return result;
    }

    std::string folder;
    std::string path;
};

// --- Saving --------------------------------------------------------------------------------

TEST_F(SceneFileTest, EmptySceneWritesRootGraphsAndStandardActions)
{
    Cinema* empty = CinemaCreate(0);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(Save(empty, path), ZTe_OK);
    EXPECT_EQ(XmlLint("--noout", path), "");
    EXPECT_EQ(XPath(path, "count(/orvane-cinema/item)"), "0");
    EXPECT_EQ(XPath(path, "count(/orvane-cinema/graph)"), std::to_string(CinemaGraphCount(empty)));
    EXPECT_EQ(XPath(path, "count(//link)"), "0");
    // The standard actions, newest first, each naming its parent.
    EXPECT_EQ(XPath(path, "string(/orvane-cinema/action[1]/@name)"), "edit");
    EXPECT_EQ(XPath(path, "string(/orvane-cinema/action[2]/@name)"), "scene");
    EXPECT_EQ(XPath(path, "string(/orvane-cinema/action[3]/@name)"), "setup");
    EXPECT_EQ(XPath(path, "string(/orvane-cinema/action[1]/@id)"), "1");
    EXPECT_EQ(XPath(path, "string(/orvane-cinema/action[1]/@parent)"), "2");
    EXPECT_EQ(XPath(path, "string(/orvane-cinema/action[2]/@parent)"), "3");
    EXPECT_EQ(XPath(path, "count(/orvane-cinema/action[3]/@parent)"), "0");
}

TEST_F(SceneFileTest, ItemBlocksWriteNamesPackagesAndLinks)
{
    CineItem* child = CineItemCreate(scene, light);
    ASSERT_NE(child, nullptr);
    CineItemSetName(child, "lamp");
    ASSERT_EQ(CinePackageDefine("P1"), 1);
    ASSERT_EQ(CinePackageDefine("P2"), 1);
    ASSERT_EQ(CineItemAddPackage(child, CinePackageFind("P1")), 1);
    ASSERT_EQ(CineItemAddPackage(child, CinePackageFind("P2")), 1);
    CinemaGraph* parents = CinemaGraphLookup(scene, "parent");
    ASSERT_EQ(HyGraphAddLink(CinemaGraphHyGraph(parents), child, item), ZTe_OK);
    CinemaGraph* wires = CinemaGraphCreate(scene, "wires", CINEGRAPH_CHANNEL);
    ASSERT_NE(wires, nullptr);
    ASSERT_EQ(CineChannelRefAdd(wires, item, child, 0), 1);
    ASSERT_EQ(Save(scene, path), ZTe_OK);

    EXPECT_EQ(XmlLint("--noout", path), "");
    EXPECT_EQ(XPath(path, "count(/orvane-cinema/item)"), "2");
    // The unnamed item writes an empty name.
    EXPECT_EQ(XPath(path, "count(/orvane-cinema/item[@name=\"\"])"), "1");
    const std::string lamp = "/orvane-cinema/item[@name=\"lamp\"]";
    EXPECT_EQ(XPath(path, "string(" + lamp + "/@type)"), "Light");
    EXPECT_EQ(XPath(path, "string(" + lamp + "/package[1])"), "P2");
    EXPECT_EQ(XPath(path, "string(" + lamp + "/package[2])"), "P1");
    // Item IDs follow the item blocks: the locator is 1, the light 2.
    EXPECT_EQ(XPath(path, "count(/orvane-cinema/graph[@name=\"parent\"]/link[normalize-space()=\"2 1\"])"),
              "1");
    // Channel graph nodes have no IDs.
    const std::string chan = XPath(path, "normalize-space(/orvane-cinema/graph[@name=\"wires\"]/link[1])");
    EXPECT_NE(chan.find("ffffffff"), std::string::npos) << chan;
    EXPECT_EQ(chan.find_first_not_of("f "), std::string::npos) << chan;
}

TEST_F(SceneFileTest, ValuesAreWrittenByKind)
{
    CineItem* lamp = CineItemCreate(scene, light);
    ASSERT_NE(lamp, nullptr);
    const int32_t mode = CineItemLookupChannel(lamp, "mode");
    ASSERT_GE(mode, 0);
    Undoable([&] {
        CineActionSetConstantInt(setup, lamp, mode, 2);
        CineActionSetConstantInt(setup, lamp, CH_COUNT, 5);
        CineActionSetConstant(setup, lamp, CH_S1, 0.25);
        CineActionSetConstant(setup, lamp, CH_S2, 0.75);
        CineActionSetState(setup, lamp, CH_S2, ACTSTATE_DEAD, 0.0);
    });
    ASSERT_EQ(CineActionState(setup, lamp, CH_S2), ACTSTATE_DEAD);
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    const std::string setupBlock = "/orvane-cinema/action[@name=\"setup\"]";
    EXPECT_EQ(XPath(path, "string(" + setupBlock + "/ival[@chan=\"mode\"]/@val)"), "hard");
    EXPECT_EQ(XPath(path, "string(" + setupBlock + "/ival[@chan=\"count\"]/@val)"), "5");
    EXPECT_EQ(XPath(path, "string(" + setupBlock + "/fval[@chan=\"s1\"]/@val)"), "0.25");
    // The dead record is left out.
    EXPECT_EQ(XPath(path, "count(" + setupBlock + "/*[@chan=\"s2\"])"), "0");
}

TEST_F(SceneFileTest, FailedSaveKeepsTheOldFile)
{
    {
        std::ofstream old(path);
        old << "old contents";
    }
    // A scene-file client that fails while writing.
    ASSERT_EQ(CinemaIOClient(
                  "broken", nullptr, 5,
                  [](Cinema*, int32_t phase, CineTrans*) -> ZTresult {
                      if (phase == CINEIO_WRITE)
                          CkptRecover(ZTe_IO_ERROR);
                      return ZTe_OK;
                  },
                  nullptr),
              1);
    EXPECT_EQ(Save(scene, path), CINEMA_SAVE_FAILED);
    EXPECT_EQ(ReadAll(path), "old contents");
    EXPECT_EQ(Save(scene, folder + "/missing/x.ovs"), CINEMA_SAVE_NOFILE);
    // No temporary file is left beside it.
    EXPECT_EQ(XmlLint("--noout", path).empty(), false);
    EXPECT_EQ(system(("test $(ls -A '" + folder + "' | wc -l) -eq 1").c_str()), 0);
}

// --- Loading ---------------------------------------------------------------------------------

TEST_F(SceneFileTest, LoadMakesACleanNamedScene)
{
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    Listen();
    const int before = CinemaCount();
    Cinema* loaded = CinemaLoad(path.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(CinemaCount(), before + 1);
    EXPECT_STREQ(CinemaFilename(loaded), path.c_str());
    EXPECT_STREQ(CinemaFileFormat(loaded), "$Cinema");
    EXPECT_EQ(CinemaItemRootType(loaded), 0);
    EXPECT_EQ(CinemaLoadFlags(loaded), 2);
    EXPECT_EQ(CinemaHasChanged(loaded), 0);
    EXPECT_EQ(log.Count(CINEV_SCENE_ADD), 1u);
    // The standard actions are the scene's own three, not three more.
    int actions = 0;
    for (CineAction* a = CineActionFirst(loaded); a; a = CineActionNext(a))
        ++actions;
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(CinemaByFilename(path.c_str(), loaded), nullptr);
    EXPECT_EQ(CinemaByFilename(path.c_str(), nullptr), loaded);
}

// Children come back in their order whatever order the nodes live in: each
// new child goes first, so creation order and child order disagree.
TEST_F(SceneFileTest, ChildOrderSurvivesARoundTrip)
{
    CineItem* parent = CineItemCreate(scene, light);
    ASSERT_NE(parent, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        CineItem* child = CineItemCreate(scene, light);
        ASSERT_NE(child, nullptr);
        CineItemSetName(child, ("child " + std::to_string(i)).c_str());
        ASSERT_EQ(CineItemSetParent(child, parent, i % 3 ? 0 : -1), 0);
    }
    for (int i = 0; i < CineSubItemCount(scene, parent); ++i)
        names.push_back(CineItemName(CineSubItemByIndex(scene, parent, i)));
    const std::string parentIdent = CineItemIdentString(parent);
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    Cinema* loaded = CinemaLoad(path.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    CineItem* parent2 = CineLookupItem(loaded, parentIdent.c_str());
    ASSERT_NE(parent2, nullptr);
    ASSERT_EQ(CineSubItemCount(loaded, parent2), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(CineItemName(CineSubItemByIndex(loaded, parent2, static_cast<int>(i))), names[i].c_str())
            << i;
    // The file does not depend on where the nodes live: saving the loaded
    // scene writes the same graph blocks.
    const std::string again = folder + "/again.ovs";
    ASSERT_EQ(Save(loaded, again), ZTe_OK);
    EXPECT_EQ(XPath(again, "string(/orvane-cinema/graph[@name='parent'])"),
              XPath(path, "string(/orvane-cinema/graph[@name='parent'])"));
}

TEST_F(SceneFileTest, LongPathIsKeptWhole)
{
    std::string deep = folder;
    for (int i = 0; i < 6; ++i) {
        deep += "/" + std::string(100, 'a' + i);
        ASSERT_EQ(system(("mkdir '" + deep + "'").c_str()), 0);
    }
    const std::string file = deep + "/scene.ovs";
    ASSERT_GT(file.size(), 600u);
    ASSERT_EQ(Save(scene, file), ZTe_OK);
    Cinema* loaded = CinemaLoad(file.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(CinemaFilename(loaded), file);
    EXPECT_EQ(CinemaSave(loaded, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(SceneFileTest, RecognitionRefusesOtherRoots)
{
    {
        std::ofstream other(path);
        other << "<?xml version=\"1.0\"?>\n<other-scene><item id=\"a\"/></other-scene>\n";
    }
    const int before = CinemaCount();
    EXPECT_EQ(CinemaLoad(path.c_str(), 0), nullptr);
    EXPECT_EQ(CinemaCount(), before);
    // The loader's own answer at recognition.
    HostListRecord* list = HostListCreate("loader");
    auto* loader = static_cast<IZtLoader*>(HostListLookup(list, "$Cinema", 1));
    ASSERT_NE(loader, nullptr);
    ZtLoadRequest request = {};
    request.path = path.c_str();
    EXPECT_EQ(loader->table->Recognize(loader, &request), ZTe_NOTFOUND);
    loader->table->Cleanup(loader, &request);
    HostListDestroy(list);
    EXPECT_EQ(CinemaLoad((folder + "/none.ovs").c_str(), 0), nullptr);
}

TEST_F(SceneFileTest, ImportIsOneUndoStep)
{
    CineItem* lamp = CineItemCreate(scene, light);
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    Cinema* target = CinemaCreate(0);
    ASSERT_NE(target, nullptr);
    CinemaChanged(target, 0);
    ASSERT_EQ(CinemaImport(path.c_str(), target, 0), 1);
    EXPECT_EQ(CineItemCount(target, -1), 2);
    EXPECT_NE(CinemaHasChanged(target), 0);
    Listen();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineItemCount(target, -1), 0);
    EXPECT_EQ(log.Count(CINEV_ITEM_REMOVE), 2u);
}

TEST_F(SceneFileTest, ExportKeepsNameAndChangedState)
{
    CinemaSetFilename(scene, (folder + "/mine.ovs").c_str());
    CinemaChanged(scene, 1);
    ASSERT_EQ(CinemaExport(scene, nullptr, path.c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(std::string(CinemaFilename(scene)), folder + "/mine.ovs");
    EXPECT_NE(CinemaHasChanged(scene), 0);
    ASSERT_EQ(CinemaSave(scene, nullptr, path.c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(std::string(CinemaFilename(scene)), path);
    EXPECT_EQ(CinemaHasChanged(scene), 0);
}

TEST_F(SceneFileTest, FriendlyNameOfAnUntitledScene)
{
    Cinema* second = CinemaCreate(0);
    Cinema* third = CinemaCreate(0);
    ASSERT_TRUE(second && third);
    ASSERT_EQ(CinemaUntitledNumber(third), 3);
    CinemaChanged(third, 1);
    EXPECT_STREQ(CinemaFriendlyFilename(third, 3), "untitled (3)*");
    CinemaSetFilename(third, "/x/shot.final.ovs");
    EXPECT_STREQ(CinemaFriendlyFilename(third, 2), "shot.final");
}

TEST_F(SceneFileTest, ValueOfAMissingChannelIsDropped)
{
    CineItem* lamp = CineItemCreate(scene, light);
    ASSERT_NE(lamp, nullptr);
    Undoable([&] {
        CineActionSetConstant(setup, lamp, CH_S3, 1.25);
        CineActionSetConstant(setup, lamp, CH_S4, 2.5);
    });
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    std::string text = ReadAll(path);
    const size_t at = text.find("chan=\"s3\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "chan=\"zz\"");
    {
        std::ofstream out(path);
        out << text;
    }
    Cinema* loaded = CinemaLoad(path.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    CineItem* back = CineItemByIndex(loaded, light, 0);
    ASSERT_NE(back, nullptr);
    CineAction* loadedSetup = CineActionGetDefault(loaded, 0);
    EXPECT_EQ(CineActionState(loadedSetup, back, CH_S3), ACTSTATE_NONE);
    EXPECT_DOUBLE_EQ(CineActionValue(loadedSetup, back, CH_S4, 0.0), 2.5);
}

TEST_F(SceneFileTest, FileFormatGivesItsExtension)
{
    CinemaSetFilename(scene, "/shots/take.final.abc");
    CinemaSetFileFormat(scene, "Unknown"); // declares no extension
    EXPECT_STREQ(CinemaFilename(scene), "/shots/take.final.abc");
    Listen();
    CinemaSetFileFormat(scene, "$Cinema");
    EXPECT_STREQ(CinemaFileFormat(scene), "$Cinema");
    EXPECT_STREQ(CinemaFilename(scene), "/shots/take.final.ovs");
    EXPECT_EQ(log.Count(CINEV_SCENE_CHANGED), 1u);
    EXPECT_EQ(CinemaVerify(scene, nullptr, nullptr), 1);
}

// A custom load is bracketed as a load: a failure leaves no new scene.
TEST_F(SceneFileTest, CustomLoadMakesOrDropsTheScene)
{
    static int32_t type = 0;
    type = light;
    const int before = CinemaCount();
    Cinema* made = CinemaLoadCustom(
        nullptr,
        [](void*, Cinema* s) -> ZTresult {
            EXPECT_EQ(CinemaInFlux(s), 2);
            CineItem* fresh = CineItemCreate(s, type);
            EXPECT_EQ(CineItemWasLoaded(fresh), 2);
            return ZTe_OK;
        },
        nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CinemaCount(), before + 1);
    EXPECT_EQ(CineItemCount(made, -1), 1);
    EXPECT_EQ(CineItemWasLoaded(CineItemByIndex(made, light, 0)), 1);
    EXPECT_EQ(CinemaFilename(made), nullptr);
    EXPECT_EQ(CinemaLoadCustom(
                  nullptr,
                  [](void*, Cinema* s) -> ZTresult {
                      CineItemCreate(s, type);
                      return ZTe_FAILED;
                  },
                  nullptr),
              nullptr);
    EXPECT_EQ(CinemaCount(), before + 1);
}

// Clients are called by order, those of equal order in registration order,
// each with the transaction's one table of a name.
TEST_F(SceneFileTest, ClientsRunInOrderAndShareTables)
{
    static std::string calls;
    static RefTab* first = nullptr;
    calls.clear();
    first = nullptr;
    ASSERT_EQ(CinemaIOClient(
                  "late", nullptr, -19,
                  [](Cinema*, int32_t phase, CineTrans* trans) -> ZTresult {
                      calls += "L" + std::to_string(phase);
                      RefTab* table = CineTransRefTable(trans, "item");
                      if (phase == CINEIO_WRITE && table != first)
                          calls += "!";
                      return ZTe_OK;
                  },
                  nullptr),
              1);
    ASSERT_EQ(CinemaIOClient(
                  "early", nullptr, -20,
                  [](Cinema*, int32_t phase, CineTrans* trans) -> ZTresult {
                      calls += "E" + std::to_string(phase);
                      first = CineTransRefTable(trans, "item");
                      return ZTe_OK;
                  },
                  nullptr),
              1);
    EXPECT_STREQ(CinemaIOClientName(0), "early");
    EXPECT_STREQ(CinemaIOClientName(1), "item");
    EXPECT_STREQ(CinemaIOClientName(2), "late");
    EXPECT_EQ(CinemaIOExoBlock("item"), 0);
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    EXPECT_EQ(calls, "E1L1E3L3E4L4E2L2");
}

// --- Round trip --------------------------------------------------------------------------------

// A scene-file client "mesh" in the manner of the mesh items': it writes
// and reads one block per mesh of its table.
struct MeshClient
{
    static inline Mesh* written = nullptr;
    static inline Mesh* read = nullptr;
    static ZTresult Write(Cinema*, int32_t phase, CineTrans* trans)
    {
        if (phase == CINEIO_NUMBER && written) {
            RefTabAddPointer(CineTransRefTable(trans, "mesh"), written);
            RefTabAssignAuto(CineTransRefTable(trans, "mesh"), 1);
        } else if (phase == CINEIO_WRITE && written) {
            static const BlockDesc kMesh = {1, "mesh"};
            IZtBlockWrite* w = CineTransWriteStrm(trans);
            BlkWriteBlock(w, &kMesh, 0);
            MeshWrite(written, w);
            BlkWriteEnd(w);
        }
        return ZTe_OK;
    }
    static ZTresult Read(Cinema*, int32_t phase, CineTrans* trans)
    {
        if (phase == CINEIO_READ) {
            read = MeshCreate();
            MeshRead(read, CineTransReadStrm(trans));
        }
        return ZTe_OK;
    }
};

TEST_F(SceneFileTest, RoundTripKeepsItemsLinksAndValues)
{
    ASSERT_EQ(PolyTypeStartup(), 1);
    struct Stop
    {
        ~Stop() { PolyTypeShutdown(); }
    } stop;
    ASSERT_EQ(CinemaIOClient("mesh", "mesh", 0, MeshClient::Write, MeshClient::Read), 1);
    CineItem* lamp = CineItemCreate(scene, light);
    ASSERT_NE(lamp, nullptr);
    CineItemSetName(lamp, "key light");
    ASSERT_EQ(CineItemSetTag(lamp, 0x5A5A5A5Au, "last"), 1);
    ASSERT_EQ(CineItemSetTag(lamp, 0x41414141u, "first & <one>"), 1);
    ASSERT_EQ(CinePackageDefine("Extra"), 1);
    ASSERT_EQ(CineItemAddPackage(lamp, CinePackageFind("Extra")), 1);
    ASSERT_EQ(CineItemAddChannel(lamp, 1, "gain", 0, "percent", 1, nullptr), 1);
    const int32_t gain = CineItemLookupChannel(lamp, "gain");
    const int32_t mode = CineItemLookupChannel(lamp, "mode");
    ASSERT_TRUE(gain >= 0 && mode >= 0);
    CineItem* fill = CineItemCreate(scene, light);
    ASSERT_NE(fill, nullptr);
    CineItemSetName(fill, "fill");
    ASSERT_EQ(CineItemSetParent(fill, item, -1), 0);
    ASSERT_EQ(CineItemSetParent(lamp, item, 0), 0);
    CineAction* take = CineActionCreate(scene, sceneAction);
    ASSERT_NE(take, nullptr);
    CineActionSetName(take, "take two");
    Undoable([&] {
        CineActionSetConstant(setup, lamp, gain, 0.123456789);
        CineActionSetConstantInt(setup, lamp, mode, 1);
        CineActionSetValue(sceneAction, item, CH_S0, 1.0, 0.0, 0);
        CineActionSetValue(sceneAction, item, CH_S0, 3.0, 2.0, 0);
        CineActionSetConstant(take, item, CH_S5, 7.5);
        CineActionSetString(setup, item, CH_LABEL, "a <label> & \"text\"");
    });
    ASSERT_EQ(CineActionIsAnimated(sceneAction, item, CH_S0), 1);
    const std::string lampIdent = CineItemIdentString(lamp);
    const std::string itemIdent = CineItemIdentString(item);

    Mesh* mesh = MeshCreate();
    ASSERT_NE(mesh, nullptr);
    MeshClient::written = mesh;
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    EXPECT_EQ(XmlLint("--noout", path), "");
    Cinema* loaded = CinemaLoad(path.c_str(), 0);
    MeshClient::written = nullptr;
    MeshDestroy(mesh);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(MeshClient::read, nullptr);
    if (MeshClient::read)
        MeshDestroy(MeshClient::read);
    MeshClient::read = nullptr;

    ASSERT_EQ(CineItemCount(loaded, -1), 3);
    CineItem* lamp2 = CineLookupItem(loaded, lampIdent.c_str());
    CineItem* item2 = CineLookupItem(loaded, itemIdent.c_str());
    ASSERT_TRUE(lamp2 && item2);
    EXPECT_STREQ(CineItemName(lamp2), "key light");
    ASSERT_EQ(CineItemNumTags(lamp2), 2);
    EXPECT_STREQ(CineItemGetTag(lamp2, 0x41414141u), "first & <one>");
    EXPECT_STREQ(CineItemGetTag(lamp2, 0x5A5A5A5Au), "last");
    EXPECT_EQ(CineItemName(item2), nullptr);
    EXPECT_EQ(CineItemTestPackage(lamp2, CinePackageFind("Extra")), 1);
    EXPECT_EQ(CineItemLookupChannel(lamp2, "gain"), gain);
    // The hierarchy, with the children in their order.
    EXPECT_EQ(CineItemParent(lamp2), item2);
    EXPECT_EQ(CineItemParent(item2), nullptr);
    ASSERT_EQ(CineSubItemCount(loaded, item2), 2);
    EXPECT_EQ(CineSubItemByIndex(loaded, item2, 0), lamp2);
    EXPECT_STREQ(CineItemName(CineSubItemByIndex(loaded, item2, 1)), "fill");

    CineAction* setup2 = CineActionGetDefault(loaded, 0);
    CineAction* scene2 = CineActionGetDefault(loaded, 1);
    EXPECT_NEAR(CineActionValue(setup2, lamp2, gain, 0.0), 0.123456789, 1e-6);
    EXPECT_EQ(CineActionValueInt(setup2, lamp2, mode, 0.0), 1);
    EXPECT_EQ(CineActionIsAnimated(scene2, item2, CH_S0), 1);
    EXPECT_DOUBLE_EQ(CineActionValue(scene2, item2, CH_S0, 1.0),
                     CineActionValue(sceneAction, item, CH_S0, 1.0));
    CineAction* take2 = CineActionLookup(loaded, "take two");
    ASSERT_NE(take2, nullptr);
    EXPECT_EQ(CineActionParent(take2), scene2);
    EXPECT_DOUBLE_EQ(CineActionValue(take2, item2, CH_S5, 0.0), 7.5);
    EXPECT_EQ(LabelOf(setup2, item2), "a <label> & \"text\"");

    // Saving the loaded scene writes the same actions again, not more.
    const std::string again = folder + "/again.ovs";
    ASSERT_EQ(Save(loaded, again), ZTe_OK);
    EXPECT_EQ(XPath(again, "count(/orvane-cinema/action)"), "4");
}

TEST_F(SceneFileTest, GradientsRoundTrip)
{
    ASSERT_EQ(CinePackageAddChannel("Mesh", 1, "ramp", 2, nullptr, 3, 0, nullptr, 4, 2.5, 1, nullptr), 1);
    CineItem* ramped = nullptr;
    Step([&] { ramped = CineItemCreate(scene, mesh); });
    ASSERT_NE(ramped, nullptr);
    const int32_t ramp = CineItemLookupChannel(ramped, "ramp");
    Grad* grad = nullptr;
    Undoable([&] { grad = static_cast<Grad*>(CineActionWriteGradient(setup, ramped, ramp)); });
    ASSERT_NE(grad, nullptr);
    Env* curve = EnvCreate(nullptr);
    UndoSuspendBegin();
    EnvAddKey(curve, 0.0, 1.5);
    GradCreateKey(grad, curve, 0.5);
    UndoSuspendEnd();
    ASSERT_EQ(Save(scene, path), ZTe_OK);
    Cinema* loaded = CinemaLoad(path.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    CineItem* back = CineItemByIndex(loaded, mesh, 0);
    ASSERT_NE(back, nullptr);
    auto* grad2 = static_cast<Grad*>(CineActionGradient(CineActionGetDefault(loaded, 0), back, ramp));
    ASSERT_NE(grad2, nullptr);
    ASSERT_NE(GradLastKey(grad2), nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(GradKeyTime(GradLastKey(grad2))), 0.5f);
    EXPECT_DOUBLE_EQ(EnvEvaluate(GradKeyEnvelope(GradLastKey(grad2)), 0.0), 1.5);
}

// An application that keeps no scene format of the engine's own removes
// both servers from the host; the module's stop (TearDown) then lets go of
// the records it made without touching freed ones.
TEST_F(SceneFileTest, ServersRemovedFromTheHostStopCleanly)
{
    for (const char* kind : {"loader", "saver"}) {
        ServerRecord* server = HostLookupServer(kind, "$Cinema", 0);
        ASSERT_NE(server, nullptr) << kind;
        ServerRemove(server);
        EXPECT_EQ(HostLookupServer(kind, "$Cinema", 0), nullptr) << kind;
    }
}

} // namespace
