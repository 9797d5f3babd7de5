// The scene interfaces for plug-ins: a C guest module building a scene and
// reading it back through raw slots, the item methods on channels and
// packages, the graph objects, the older scene interface (client object,
// actions, the clip path search) and the older scene service.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <ztcom.h>
#include <ztmesh.h>
#include <ztscene.h>

#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/hygraph.h>
#include <sollum/nfile.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include <quillon/eval.h>
#include <quillon/evalmod.h>
#include <quillon/itemiface.h>
#include <quillon/meshiface.h>
#include <quillon/poly.h>
#include <quillon/xfrm.h>

#include "capture.h"
#include "iloc_xfrm_fixture.h"
#include "item_fixture.h"
#include "modules/scene_guest.h"

namespace {

template <class Table>
const Table* T(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

// The interface of an object for a GUID text (one reference), or null.
void* Ifc(void* object, const char* guid)
{
    return XObjectQuery(object, GUIDLookup(guid));
}

class SceneIfcTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // The interfaces are added before the first scene object exists.
        ASSERT_EQ(IZtItemStartup(), 1);
        ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
        sceneIfc = Ifc(CinemaAsXObject(scene), ZT_GUID_SCENE);
        oldIfc = Ifc(CinemaAsXObject(scene), ZT_GUID_SCENE1);
        ASSERT_NE(sceneIfc, nullptr);
        ASSERT_NE(oldIfc, nullptr);
    }
    void TearDown() override
    {
        XObjectRelease(sceneIfc);
        XObjectRelease(oldIfc);
        SceneTest::TearDown();
        IZtItemShutdown();
    }

    // A new item's IZtItem interface (one reference).
    void* NewItem(int32_t type)
    {
        CineItem* item = CineItemCreate(scene, type);
        EXPECT_NE(item, nullptr);
        return item ? Ifc(CineItemAsXObject(item), ZT_GUID_ITEM) : nullptr;
    }

    void* sceneIfc = nullptr;
    void* oldIfc = nullptr;
};

TEST_F(SceneIfcTest, AGuestModuleBuildsASceneThroughRawSlots)
{
    void* module = dlopen(SCENE_GUEST, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto build = reinterpret_cast<GuestBuildSceneFn>(dlsym(module, GUEST_SCENE_ENTRY));
    ASSERT_NE(build, nullptr);
    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    ASSERT_NE(global, nullptr);

    GuestSceneAnswers a{};
    DebugCapture capture;
    DBenable(1);
    const int built = build(global, &a);
    DBenable(0);
    ASSERT_EQ(built, 1);
    auto* made = static_cast<Cinema*>(XObjectPtr(a.scene));
    ASSERT_NE(made, nullptr);

    // What the guest built is in the engine, and it read it back.
    EXPECT_EQ(a.locator, locator);
    EXPECT_EQ(a.unknownType, ZTe_NOTFOUND);
    EXPECT_EQ(a.added[0], ZTe_OK);
    EXPECT_EQ(a.added[1], ZTe_OK);
    EXPECT_EQ(a.named, ZTe_OK);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(CineItemCount(made, locator), 2);
    CineItem* first = CineItemByIndex(made, locator, 0);
    EXPECT_STREQ(CineItemName(first), "alpha");
    EXPECT_STREQ(a.readName, "alpha");
    EXPECT_STREQ(a.ident, CineItemIdentString(first));
    EXPECT_EQ(a.lookedUp, ZTe_OK);
    EXPECT_TRUE(a.lookedUpSame);
    EXPECT_EQ(a.tagSet, ZTe_OK);
    EXPECT_STREQ(a.tagRead, "built");
    EXPECT_STREQ(CinemaGetTag(made, 0x4E4F5445u), "built");

    // "anim" is the scene action at the time asked; "Setup" is no name.
    EXPECT_EQ(a.animChannels, ZTe_OK);
    double time = 0.0;
    EXPECT_EQ(CineActionExportExtract(a.animObject, &time), CineActionGetDefault(made, 1));
    EXPECT_EQ(time, 2.5);
    EXPECT_EQ(a.animTime, 2.5);
    EXPECT_EQ(a.setupCapital, ZTe_NOTFOUND);
    EXPECT_EQ(a.setupObject, nullptr);
    // No name: an evaluation of the edit action that owns its context (the
    // release frees it, as the leak check sees).
    EXPECT_EQ(a.evalChannels, ZTe_OK);
    CineEval* context = CineEvalFromExport(a.evalObject);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CineEvalAction(context), CineActionGetDefault(made, 9));
    EXPECT_EQ(CineEvalTime(context), 1.0);

    EXPECT_EQ(a.graphMissing, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(a.graphObject, nullptr);
    EXPECT_EQ(a.graphFound, ZTe_OK);
    EXPECT_STREQ(a.graphName, "parent");
    EXPECT_EQ(a.rootCount, 2);

    EXPECT_EQ(a.parent, ZTe_FALSE);
    EXPECT_EQ(a.parentObject, nullptr);
    EXPECT_EQ(a.packageTest, ZTe_INVALIDARG);
    EXPECT_NE(capture.str().find("#[fail] <quillon/iztitem>:3690"), std::string::npos) << capture.str();
    EXPECT_EQ(a.nullSubScene, ZTe_FAILED);

    EXPECT_EQ(a.oldCount, 0);
    EXPECT_EQ(a.oldCountAll, 2);
    EXPECT_EQ(a.oldByIndex, ZTe_INVALIDARG);
    EXPECT_EQ(a.oldCreate, ZTe_NOTFOUND);
    EXPECT_EQ(a.clipNothing, ZTe_OK);
    EXPECT_EQ(a.clipUntouched, &a.clipUntouched);
    EXPECT_EQ(a.clipByName, ZTe_NOTFOUND);

    XObjectRelease(a.animObject);
    XObjectRelease(a.evalObject);
    XObjectRelease(a.scene);
    XObjectRelease(global);
    dlclose(module);
}

// Channel methods answer their "none" code for an index the item lacks, and
// package methods refuse a name that names no package.
TEST_F(SceneIfcTest, ItemMethodsAnswerMissingChannelsAndPackages)
{
    ASSERT_EQ(CinePackageDefine("Extra"), 1);
    ASSERT_EQ(CinePackageAddChannel("Extra", CINECHAN_BEGIN, "size", EXOCODE_FLOAT, nullptr, CINECHAN_BEGIN,
                                    nullptr),
              1);
    void* item = NewItem(mesh);
    ASSERT_NE(item, nullptr);
    const IZtItemTable* t = T<IZtItemTable>(item);
    EXPECT_EQ(t->Type(item), mesh);
    EXPECT_EQ(t->TestType(item, locator), ZTe_OK);
    EXPECT_EQ(t->TestType(item, light), ZTe_FALSE);

    int32_t count = -1;
    EXPECT_EQ(t->ChannelCount(item, &count), ZTe_OK);
    const char* text = "x";
    int32_t value = 7;
    int32_t component = 0;
    EXPECT_EQ(t->ChannelName(item, count, &text), ZTe_NOTFOUND);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(t->ChannelType(item, -1, &value), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(t->ChannelVectorMode(item, count, &value, &component), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(t->ChannelStorageType(item, count, &text), ZTe_OUTOFBOUNDS);
    const char* input = "x";
    EXPECT_EQ(t->ChannelGradient(item, 0 + count, &input, &text), ZTe_FALSE);
    EXPECT_EQ(t->ChannelLookup(item, "noSuchChannel", &value), ZTe_NOTFOUND);
    EXPECT_EQ(value, -1);

    // An extra package: added, tested, its channels named and owned, removed.
    EXPECT_EQ(t->PackageTest(item, "Extra"), ZTe_FALSE);
    EXPECT_EQ(t->PackageAdd(item, "Extra"), ZTe_OK);
    EXPECT_EQ(t->PackageTest(item, "Extra"), ZTe_OK);
    int32_t start = -1;
    EXPECT_EQ(t->PackageStartIndex(item, "Extra", &start), ZTe_OK);
    EXPECT_EQ(start, count);
    EXPECT_EQ(t->ChannelName(item, start, &text), ZTe_OK);
    EXPECT_STREQ(text, "size");
    EXPECT_EQ(t->ChannelPackage(item, start, &text), ZTe_OK);
    EXPECT_STREQ(text, "Extra");
    EXPECT_EQ(t->ChannelStorageType(item, start, &text), ZTe_OK);
    EXPECT_STREQ(text, "float");
    EXPECT_EQ(t->PackageRemove(item, "Extra"), ZTe_OK);
    EXPECT_EQ(t->PackageRemove(item, "Extra"), ZTe_NOTFOUND);

    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(t->PackageAdd(item, "noSuchPackage"), ZTe_INVALIDARG);
    EXPECT_EQ(t->PackageRemove(item, "noSuchPackage"), ZTe_INVALIDARG);
    EXPECT_EQ(t->PackageStartIndex(item, "noSuchPackage", &start), ZTe_INVALIDARG);
    DBenable(0);
    const std::string lines = capture.str();
    for (const char* line : {":3650", ":3668", ":3707"})
        EXPECT_NE(lines.find(std::string("#[fail] <quillon/iztitem>") + line), std::string::npos) << lines;
    XObjectRelease(item);
}

// The hierarchy through IZtItem: a new parent makes the last child, and a
// parentless item has no root.
TEST_F(SceneIfcTest, ItemHierarchyThroughTheItemInterface)
{
    void* parent = NewItem(locator);
    void* first = NewItem(locator);
    void* second = NewItem(locator);
    ASSERT_TRUE(parent && first && second);
    const IZtItemTable* t = T<IZtItemTable>(parent);
    void* out = parent;
    EXPECT_EQ(t->Root(first, &out), ZTe_NOTFOUND);
    EXPECT_EQ(out, nullptr);
    Step([&] {
        EXPECT_EQ(t->SetParent(first, parent), ZTe_OK);
        EXPECT_EQ(t->SetParent(second, parent), ZTe_OK);
    });
    int32_t count = 0;
    EXPECT_EQ(t->SubCount(parent, &count), ZTe_OK);
    EXPECT_EQ(count, 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(t->SubByIndex(parent, i, &out), ZTe_OK);
        EXPECT_EQ(XObjectPtr(out), XObjectPtr(i ? second : first)) << i;
        XObjectRelease(out);
    }
    EXPECT_EQ(t->SubByIndex(parent, 2, &out), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t->Parent(second, &out), ZTe_OK);
    EXPECT_EQ(XObjectPtr(out), XObjectPtr(parent));
    XObjectRelease(out);
    EXPECT_EQ(t->Root(second, &out), ZTe_OK);
    EXPECT_EQ(XObjectPtr(out), XObjectPtr(parent));
    XObjectRelease(out);
    Step([&] { EXPECT_EQ(t->SetParent(second, nullptr), ZTe_OK); });
    EXPECT_EQ(t->Parent(second, &out), ZTe_FALSE);
    EXPECT_EQ(out, nullptr);
    for (void* item : {parent, first, second})
        XObjectRelease(item);
}

// Tags through IZtStringTag on items and scenes: in type order, a missing
// one ZTe_NOTFOUND, an index past the tags ZTe_OUTOFBOUNDS.
TEST_F(SceneIfcTest, StringTagsOfItemsAndScenes)
{
    void* item = NewItem(locator);
    ASSERT_NE(item, nullptr);
    for (void* owner : {item, CinemaAsXObject(scene)}) {
        void* tags = Ifc(owner, ZT_GUID_STRINGTAG);
        ASSERT_NE(tags, nullptr);
        const IZtStringTagTable* t = T<IZtStringTagTable>(tags);
        Step([&] {
            EXPECT_EQ(t->Set(tags, 0x5A5A5A5Au, "last"), ZTe_OK);
            EXPECT_EQ(t->Set(tags, 0x41414141u, "first"), ZTe_OK);
        });
        const char* text = "x";
        EXPECT_EQ(t->Get(tags, 0x42424242u, &text), ZTe_NOTFOUND);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(t->Get(tags, 0x5A5A5A5Au, &text), ZTe_OK);
        EXPECT_STREQ(text, "last");
        int32_t count = 0;
        EXPECT_EQ(t->Count(tags, &count), ZTe_OK);
        EXPECT_EQ(count, 2);
        uint32_t type = 0;
        EXPECT_EQ(t->ByIndex(tags, 0, &type, &text), ZTe_OK);
        EXPECT_EQ(type, 0x41414141u);
        EXPECT_STREQ(text, "first");
        EXPECT_EQ(t->ByIndex(tags, 2, &type, &text), ZTe_OUTOFBOUNDS);
        EXPECT_EQ(text, nullptr);
        XObjectRelease(tags);
    }
    EXPECT_STREQ(CineItemGetTag(static_cast<CineItem*>(XObjectPtr(item)), 0x41414141u), "first");
    XObjectRelease(item);
}

// A duplicate made through IZtScene is a new item of the same type.
TEST_F(SceneIfcTest, ItemDuplicateMakesANewItem)
{
    void* item = NewItem(mesh);
    ASSERT_NE(item, nullptr);
    const IZtSceneTable* s = T<IZtSceneTable>(sceneIfc);
    void* copy = nullptr;
    Step([&] { EXPECT_EQ(s->ItemDuplicate(sceneIfc, item, &copy), ZTe_OK); });
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(XObjectPtr(copy), XObjectPtr(item));
    EXPECT_EQ(CineItemType(static_cast<CineItem*>(XObjectPtr(copy))), mesh);
    EXPECT_EQ(CineItemCount(scene, mesh), 2);
    XObjectRelease(copy);
    XObjectRelease(item);
}

// Item graph objects link items; channel graph objects link channels, and a
// node without an item answers ZTe_FAILED with a null item.
TEST_F(SceneIfcTest, GraphObjectsLinkItemsAndChannels)
{
    CinemaGraph* items = CinemaGraphCreate(scene, "links", CINEGRAPH_ITEM);
    CinemaGraph* channels = CinemaGraphCreate(scene, "wires", CINEGRAPH_CHANNEL);
    ASSERT_NE(items, nullptr);
    ASSERT_NE(channels, nullptr);
    void* a = NewItem(locator);
    void* b = NewItem(locator);
    ASSERT_TRUE(a && b);
    const IZtSceneTable* s = T<IZtSceneTable>(sceneIfc);

    void* graph = nullptr;
    ASSERT_EQ(s->GraphLookup(sceneIfc, "links", &graph), ZTe_OK);
    void* itemGraph = Ifc(graph, ZT_GUID_ITEMGRAPH);
    ASSERT_NE(itemGraph, nullptr);
    EXPECT_EQ(Ifc(graph, ZT_GUID_CHANNELGRAPH), nullptr);
    const IZtItemGraphTable* ig = T<IZtItemGraphTable>(itemGraph);
    Step([&] { EXPECT_EQ(ig->AddLink(itemGraph, a, b), ZTe_OK); });
    int32_t count = 0;
    EXPECT_EQ(ig->FwdCount(itemGraph, a, &count), ZTe_OK);
    EXPECT_EQ(count, 1);
    void* linked = nullptr;
    EXPECT_EQ(ig->FwdByIndex(itemGraph, a, 0, &linked), ZTe_OK);
    EXPECT_EQ(XObjectPtr(linked), XObjectPtr(b));
    XObjectRelease(linked);
    EXPECT_EQ(ig->RevByIndex(itemGraph, b, 0, &linked), ZTe_OK);
    EXPECT_EQ(XObjectPtr(linked), XObjectPtr(a));
    XObjectRelease(linked);
    linked = a;
    EXPECT_EQ(ig->FwdByIndex(itemGraph, a, 1, &linked), ZTe_NOTFOUND);
    EXPECT_EQ(linked, nullptr);
    XObjectRelease(itemGraph);
    XObjectRelease(graph);

    ASSERT_EQ(s->GraphLookup(sceneIfc, "wires", &graph), ZTe_OK);
    void* chanGraph = Ifc(graph, ZT_GUID_CHANNELGRAPH);
    void* sceneGraph = Ifc(graph, ZT_GUID_SCENEGRAPH);
    ASSERT_NE(chanGraph, nullptr);
    ASSERT_NE(sceneGraph, nullptr);
    const char* name = nullptr;
    EXPECT_EQ(T<IZtSceneGraphTable>(sceneGraph)->Name(sceneGraph, &name), ZTe_OK);
    EXPECT_STREQ(name, "wires");
    const IZtChannelGraphTable* cg = T<IZtChannelGraphTable>(chanGraph);
    Step([&] {
        EXPECT_EQ(cg->AddLink(chanGraph, a, -1, b, 2), ZTe_OK);
        EXPECT_EQ(cg->AddLink(chanGraph, a, -1, nullptr, 0), ZTe_OK);
    });
    EXPECT_EQ(cg->FwdCount(chanGraph, a, -1, &count), ZTe_OK);
    EXPECT_EQ(count, 2);
    int32_t channel = 0;
    EXPECT_EQ(cg->FwdByIndex(chanGraph, a, -1, 0, &linked, &channel), ZTe_OK);
    EXPECT_EQ(XObjectPtr(linked), XObjectPtr(b));
    EXPECT_EQ(channel, 2);
    XObjectRelease(linked);
    EXPECT_EQ(cg->RevByIndex(chanGraph, b, 2, 0, &linked, &channel), ZTe_OK);
    EXPECT_EQ(XObjectPtr(linked), XObjectPtr(a));
    EXPECT_EQ(channel, -1);
    XObjectRelease(linked);
    EXPECT_EQ(cg->FwdByIndex(chanGraph, a, -1, 1, &linked, &channel), ZTe_FAILED);
    EXPECT_EQ(linked, nullptr);
    EXPECT_EQ(cg->FwdByIndex(chanGraph, a, -1, 2, &linked, &channel), ZTe_NOTFOUND);
    XObjectRelease(sceneGraph);
    XObjectRelease(chanGraph);
    XObjectRelease(graph);
    XObjectRelease(a);
    XObjectRelease(b);
}

// Roots by index come from a list kept between calls: every change of the
// roots (items added and removed, links, the root order, their undo) shows
// at once, as the walk by first and next root shows it.
TEST_F(SceneIfcTest, RootsByIndexFollowEveryChange)
{
    CinemaGraph* graph = CinemaGraphCreate(scene, "links", CINEGRAPH_ITEM);
    ASSERT_NE(graph, nullptr);
    CineItem* a = CineItemCreate(scene, locator);
    CineItem* b = CineItemCreate(scene, locator);
    ASSERT_TRUE(a && b);
    void* object = nullptr;
    ASSERT_EQ(T<IZtSceneTable>(sceneIfc)->GraphLookup(sceneIfc, "links", &object), ZTe_OK);
    void* roots = Ifc(object, ZT_GUID_SCENEGRAPH);
    XObjectRelease(object);
    ASSERT_NE(roots, nullptr);
    const IZtSceneGraphTable* g = T<IZtSceneGraphTable>(roots);
    auto byIndex = [&] {
        std::vector<void*> out;
        int32_t count = 0;
        g->RootCount(roots, &count);
        for (int32_t i = 0; i <= count; ++i) {
            void* item = nullptr;
            if (g->RootByIndex(roots, i, &item) == ZTe_OK)
                out.push_back(XObjectPtr(item));
            XObjectRelease(item);
        }
        return out;
    };
    auto walked = [&] {
        std::vector<void*> out;
        for (CineItem* item = CinemaGraphFirstRoot(graph); item; item = CinemaGraphNextRoot(graph))
            out.push_back(item);
        return out;
    };
    EXPECT_EQ(byIndex(), (std::vector<void*>{a, b}));

    CineItem* c = nullptr;
    const std::function<void()> changes[] = {
        [&] { c = CineItemCreate(scene, light); },
        [&] { Step([&] { HyGraphAddLink(CinemaGraphHyGraph(graph), a, b); }); },
        [&] { Step([&] { CinemaGraphRootSetPos(graph, c, 0); }); },
        [&] { UndoSysUndo(0); },
        [&] { UndoSysRedo(0); },
        [&] { Step([&] { CineItemDestroy(b); }); },
        [&] { UndoSysUndo(0); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        EXPECT_EQ(byIndex(), walked()) << "change " << i;
    }
    EXPECT_EQ(byIndex(), (std::vector<void*>{c, b})); // a links to b: no root
    XObjectRelease(roots);
}

// The older scene interface: the client object's references and the
// standard actions as channel objects.
TEST_F(SceneIfcTest, OldSceneInterfaceKeepsItsClientAndHandsOutActions)
{
    const IZtScene1Table* o = T<IZtScene1Table>(oldIfc);
    void* out = oldIfc;
    EXPECT_EQ(o->ClientObject(oldIfc, &out), nullptr);
    EXPECT_EQ(out, nullptr);

    int data = 0;
    void* client = XObjectAllocate("global", &data, nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(o->SetClientObject(oldIfc, client), ZTe_OK);
    XObjectRelease(client); // the scene's reference keeps it
    EXPECT_EQ(o->ClientObject(oldIfc, &out), client);
    EXPECT_EQ(out, client);
    EXPECT_EQ(XObjectPtr(out), &data);
    EXPECT_EQ(o->SetClientObject(oldIfc, nullptr), ZTe_OK); // gives its reference up
    EXPECT_EQ(o->ClientObject(oldIfc, nullptr), nullptr);

    const struct
    {
        int slot;
        int32_t type;
        double time;
    } actions[] = {{12, 0, 0.0}, {13, 9, 0.0}, {14, 1, 4.0}};
    for (const auto& c : actions) {
        void* action = nullptr;
        const ZTresult code = c.slot == 14
            ? o->SceneAction(oldIfc, c.time, &action)
            : reinterpret_cast<ZTresult (*)(void*, void**)>(ZT_SLOT(oldIfc, c.slot))(oldIfc, &action);
        EXPECT_EQ(code, ZTe_OK) << c.slot;
        double time = -1.0;
        EXPECT_EQ(CineActionExportExtract(action, &time), CineActionGetDefault(scene, c.type)) << c.slot;
        EXPECT_EQ(time, c.time) << c.slot;
        XObjectRelease(action);
    }
    EXPECT_EQ(o->SetTag(oldIfc, 0x41414141u, "a"), 1);
    EXPECT_STREQ(o->GetTag(oldIfc, 0x41414141u), "a");
}

// The clip path search: a file as named, found on the search paths (1) or
// only under the "image" location (2); not found it answers the search's code.
TEST_F(SceneIfcTest, ClipPathSearchTellsHowTheFileWasFound)
{
    ASSERT_EQ(NFileStartup(), 1);
    char folder[] = "/tmp/clipsXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    std::ofstream(dir + "/near.tga") << "x";
    std::ofstream(dir + "/far.tga") << "x";
    NFilePathAdd((dir).c_str(), 1);
    static std::string s_far;
    s_far = dir + "/far.tga";
    NFileSetAlternate(
        [](void*, const char* name, char* result, const char* stored) {
            if (!stored || strcmp(stored, "image") || strcmp(name, "elsewhere.tga"))
                return static_cast<int>(NFILE_ALT_SKIP);
            strcpy(result, s_far.c_str());
            return static_cast<int>(NFILE_ALT_ONCE);
        },
        nullptr);

    const IZtScene1Table* o = T<IZtScene1Table>(oldIfc);
    const struct
    {
        std::string name;
        int32_t flags;
        ZTresult code;
        int32_t flagsOut;
    } cases[] = {
        {dir + "/near.tga", 0x3, ZTe_NOTIMPL, 0},    // an existing file: loaded as named
        {"near.tga", 0x0, ZTe_NOTIMPL, 0},           // no search asked
        {"near.tga", 0x1, ZTe_NOTIMPL, 1},           // on the search paths
        {"elsewhere.tga", 0x3, ZTe_NOTIMPL, 2},      // only in the image location
        {"elsewhere.tga", 0x1, ZTe_NOTFOUND, 0x1},   // not looked for there
        {"missing.tga", 0x3, ZTe_FILE_SKIPPED, 0x3}, // the location's answer
    };
    for (const auto& c : cases) {
        int32_t flags = c.flags;
        void* clip = oldIfc;
        EXPECT_EQ(o->LoadImage(oldIfc, c.name.c_str(), &flags, nullptr, &clip), c.code) << c.name << c.flags;
        EXPECT_EQ(flags, c.flagsOut) << c.name << c.flags;
        if (c.code == ZTe_NOTIMPL) {
            EXPECT_EQ(clip, nullptr) << c.name; // the clip load is not built yet
        }
    }
    NFileSetAlternate(nullptr, nullptr);
    NFilePathRemove(dir.c_str());
    std::filesystem::remove_all(dir);
    NFileShutdown();
}

// The older scene service answers the newer one's questions in its own slots.
TEST_F(SceneIfcTest, OlderServiceSharesTheNewerServicesMethods)
{
    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    ASSERT_NE(global, nullptr);
    void* three = Ifc(global, ZT_GUID_SCENESERVICE);
    void* two = Ifc(global, ZT_GUID_SCENESERVICE2);
    ASSERT_TRUE(three && two);
    const IZtSceneServiceTable* s3 = T<IZtSceneServiceTable>(three);
    const IZtSceneService2Table* s2 = T<IZtSceneService2Table>(two);
    EXPECT_EQ(s2->ItemTypeCount(two), s3->ItemTypeCount(three));
    EXPECT_EQ(s2->Reserved5(two), ZTe_NOTIMPL);
    EXPECT_EQ(s2->Reserved29(two), ZTe_OK);
    int32_t super = 0;
    EXPECT_EQ(s2->ItemTypeSuper(two, mesh, &super), ZTe_OK);
    EXPECT_EQ(super, locator);
    EXPECT_EQ(s3->ItemTypeSuper(three, locator, &super), ZTe_FALSE);

    void* root = nullptr;
    EXPECT_EQ(s2->Root(two, &root), ZTe_OK);
    EXPECT_EQ(XObjectPtr(root), CinemaRoot());
    XObjectRelease(root);
    void* transform = two;
    EXPECT_EQ(s2->StdTransform(two, nullptr, 4, &transform), ZTe_INVALIDARG);
    EXPECT_EQ(transform, nullptr);
    int32_t channel = 0;
    EXPECT_EQ(s2->AddTransform(two, nullptr, nullptr, -1, nullptr, &transform, &channel), ZTe_INVALIDARG);

    void* made = nullptr;
    ASSERT_EQ(s3->CreateScene(three, &made), ZTe_OK);
    auto* sub = static_cast<Cinema*>(XObjectPtr(made));
    EXPECT_EQ(CinemaItemRootType(sub), 9);
    EXPECT_EQ(s3->SubSceneAdd(three, nullptr, made, 0), ZTe_FAILED);
    EXPECT_EQ(s2->SubSceneAdd(two, CinemaAsXObject(scene), made, 0), ZTe_OK);
    EXPECT_EQ(CineSubCinemaParent(sub), scene);
    XObjectRelease(made);
    XObjectRelease(three);
    XObjectRelease(two);
    XObjectRelease(global);
}

// The services load a saved scene into a new one (flag 0 only) and import
// into a given one; the scene object answers the loaded file's format,
// load option and friendly name.
TEST_F(SceneIfcTest, ServicesLoadAndImportSavedScenes)
{
    char pattern[] = "/tmp/sceneifcXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string path = folder + "/saved.ovs";
    const std::string missing = folder + "/missing.ovs";
    void* item = NewItem(mesh);
    ASSERT_NE(item, nullptr);
    XObjectRelease(item);
    ZTresult result = ZTe_FAILED;
    CinemaExport(scene, nullptr, path.c_str(), nullptr, &result);
    ASSERT_EQ(result, ZTe_OK);

    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    ASSERT_NE(global, nullptr);
    void* three = Ifc(global, ZT_GUID_SCENESERVICE);
    void* two = Ifc(global, ZT_GUID_SCENESERVICE2);
    ASSERT_TRUE(three && two);
    const IZtSceneServiceTable* s3 = T<IZtSceneServiceTable>(three);
    const IZtSceneService2Table* s2 = T<IZtSceneService2Table>(two);

    void* loaded = global;
    EXPECT_EQ(s3->LoadScene(three, 1, path.c_str(), 0, &loaded), ZTe_NOTIMPL);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(s3->LoadScene(three, 0, missing.c_str(), 0, &loaded), ZTe_NOTFOUND);
    EXPECT_EQ(loaded, nullptr);
    ASSERT_EQ(s2->LoadScene(two, 0, path.c_str(), 0, &loaded), ZTe_OK);
    ASSERT_NE(loaded, nullptr);
    auto* made = static_cast<Cinema*>(XObjectPtr(loaded));
    EXPECT_EQ(CineItemCount(made, mesh), 1);
    void* madeIfc = Ifc(loaded, ZT_GUID_SCENE);
    ASSERT_NE(madeIfc, nullptr);
    const IZtSceneTable* t = T<IZtSceneTable>(madeIfc);
    const char* text = nullptr;
    EXPECT_EQ(t->FileFormat(madeIfc, &text), ZTe_OK);
    EXPECT_STREQ(text, "$Cinema");
    EXPECT_EQ(t->LoadFlags(madeIfc), 2);
    EXPECT_EQ(t->FriendlyFilename(madeIfc, 2, &text), ZTe_OK);
    EXPECT_STREQ(text, "saved");

    // Imports add the file's items to a given scene; a missing file or a
    // missing scene fails.
    const IZtSceneTable* own = T<IZtSceneTable>(sceneIfc);
    EXPECT_EQ(own->Import(sceneIfc, path.c_str(), 0), ZTe_OK);
    EXPECT_EQ(CineItemCount(scene, mesh), 2);
    EXPECT_EQ(s2->ImportScene(two, CinemaAsXObject(scene), path.c_str(), 0), ZTe_OK);
    EXPECT_EQ(CineItemCount(scene, mesh), 3);
    EXPECT_EQ(own->Import(sceneIfc, missing.c_str(), 0), ZTe_FAILED);
    EXPECT_EQ(s2->ImportScene(two, nullptr, path.c_str(), 0), ZTe_FAILED);
    EXPECT_EQ(CineItemCount(scene, mesh), 3);

    XObjectRelease(madeIfc);
    XObjectRelease(loaded);
    XObjectRelease(three);
    XObjectRelease(two);
    XObjectRelease(global);
    std::filesystem::remove_all(folder);
}

// The toy scene loader, a plug-in module built on the SDK's scene loader
// base, imports a file into a scene through the plug-in host: items by type
// name with names, tags, parents and links, channel values in the "setup"
// action at time 0, and a mesh with polygon tags and a UV map.
class SdkSceneLoaderTest : public SceneIfcTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneIfcTest::SetUp());
        ASSERT_EQ(PolyTypeStartup(), 1);
        ASSERT_EQ(IZtMeshStartup(), 1);
        ASSERT_EQ(CinePackageDefine("toyItem"), 1);
        static const TextHint kModes[] = {{0, "off"}, {1, "point"}, {2, "spot"}, {0, nullptr}};
        const CineChannelTag item[] = {
            {CINECHAN_BEGIN, "focal", 0, 0.0, "float"},    {CINECHAN_BEGIN, "resX", 0, 0.0, "integer"},
            {CINECHAN_BEGIN, "label", 0, 0.0, "string"},   {CINECHAN_STORAGE, "string", 0, 0.0, nullptr},
            {CINECHAN_BEGIN, "shadow", 0, 0.0, "integer"}, {CINECHAN_BEGIN, "mode", 0, 0.0, "integer"},
            {CINECHAN_HINTS, nullptr, 0, 0.0, kModes},     {CINECHAN_BEGIN, "tint.R", 0, 0.0, "float"},
            {CINECHAN_BEGIN, "tint.G", 0, 0.0, "float"},   {CINECHAN_BEGIN, "tint.B", 0, 0.0, "float"},
            {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr}};
        ASSERT_EQ(CinePackageAddChannelTags("toyItem", item, static_cast<int>(std::size(item))), 1);
        toyItem = CineDefineType(0, locator, nullptr);
        ASSERT_GE(toyItem, 0);
        ASSERT_EQ(CinePackageDefine("mesh"), 1);
        const CineChannelTag mesh[] = {{CINECHAN_BEGIN, "mesh", 0, 0.0, "mesh"},
                                       {CINECHAN_STORAGE, "mesh", 0, 0.0, nullptr},
                                       {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr}};
        ASSERT_EQ(CinePackageAddChannelTags("mesh", mesh, 3), 1);
        toyMesh = CineDefineType(0, locator, nullptr);
        ASSERT_GE(toyMesh, 0);
        folder = std::filesystem::temp_directory_path() / ("toyscene" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        SceneIfcTest::TearDown();
        IZtMeshShutdown();
        PolyTypeShutdown();
    }
    // The IZtItem of the scene's item of that name (one reference), or null.
    void* Item(const char* name)
    {
        void* object = nullptr;
        if (ZT_FAILED(T<IZtSceneTable>(sceneIfc)->ItemLookup(sceneIfc, name, &object)) || !object)
            return nullptr;
        void* item = Ifc(object, ZT_GUID_ITEM);
        XObjectRelease(object);
        return item;
    }
    int32_t Channel(void* item, const char* name)
    {
        int32_t channel = -1;
        T<IZtItemTable>(item)->ChannelLookup(item, name, &channel);
        return channel;
    }

    int32_t toyItem = 0, toyMesh = 0;
    std::filesystem::path folder;
};

TEST_F(SdkSceneLoaderTest, TheToyLoaderImportsAFileIntoTheSetupAction)
{
    const std::string path = (folder / "scene.toy").string();
    std::ofstream(path) << "toyscene\n"
                           "item toyItem Root\n"
                           "tag NOTE imported\n"
                           "float focal 0.05\n"
                           "int resX 640\n"
                           "string label front view\n"
                           "item toyItem Child\n"
                           "parent 0\n"
                           "link source 0\n"
                           "mesh Plate\n"
                           "parent 0\n"
                           "point 0 0 0\npoint 1 0 0\npoint 1 1 0\npoint 0 1 0\n"
                           "poly 0 1 2\npoly 0 2 3\n"
                           "ptag 1 MATR Steel\n"
                           "vmap TXUV Texture\n"
                           "uv 0 0 0 0 0\nuv 0 2 0 1 1\nuv 0 2 1 1 1\nuv 0 0 1 0.5 0\n";
    ASSERT_EQ(HostAddModule(TOY_LOADER, nullptr, 0), 2); // the loader and the saver
    ASSERT_EQ(CinemaImport(path.c_str(), scene, 0), 1);

    void* root = Item("Root");
    void* child = Item("Child");
    void* plate = Item("Plate");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(T<IZtItemTable>(root)->TestType(root, toyItem), ZTe_OK);
    EXPECT_EQ(T<IZtItemTable>(plate)->TestType(plate, toyMesh), ZTe_OK);
    const char* tag = nullptr;
    void* rootTags = Ifc(root, ZT_GUID_STRINGTAG);
    ASSERT_NE(rootTags, nullptr);
    EXPECT_EQ(T<IZtStringTagTable>(rootTags)->Get(rootTags, 0x4E4F5445u, &tag), ZTe_OK);
    EXPECT_STREQ(tag, "imported");
    XObjectRelease(rootTags);
    for (void* item : {child, plate}) {
        void* parent = nullptr;
        EXPECT_EQ(T<IZtItemTable>(item)->Parent(item, &parent), ZTe_OK);
        EXPECT_EQ(XObjectPtr(parent), XObjectPtr(root));
        XObjectRelease(parent);
    }
    void* sources = nullptr;
    ASSERT_EQ(T<IZtSceneTable>(sceneIfc)->GraphLookup(sceneIfc, "source", &sources), ZTe_OK);
    void* linked = nullptr;
    EXPECT_EQ(T<IZtItemGraphTable>(sources)->FwdByIndex(sources, child, 0, &linked), ZTe_OK);
    EXPECT_EQ(XObjectPtr(linked), XObjectPtr(root));
    XObjectRelease(linked);
    XObjectRelease(sources);

    // The values are in the "setup" action at time 0.
    void* setup = nullptr;
    ASSERT_EQ(T<IZtSceneTable>(sceneIfc)->GetChannels(sceneIfc, "setup", 0.0, &setup), ZTe_OK);
    void* read = Ifc(setup, ZT_GUID_CHANNELREAD);
    ASSERT_NE(read, nullptr);
    const auto* r = T<IZtChannelReadTable>(read);
    double focal = 0.0;
    int32_t resX = 0;
    const char* label = nullptr;
    EXPECT_EQ(r->Double(read, root, Channel(root, "focal"), &focal), ZTe_OK);
    EXPECT_EQ(r->Integer(read, root, Channel(root, "resX"), &resX), ZTe_OK);
    EXPECT_EQ(r->String(read, root, Channel(root, "label"), &label), ZTe_OK);
    EXPECT_EQ(focal, 0.05);
    EXPECT_EQ(resX, 640);
    EXPECT_STREQ(label, "front view");
    EXPECT_EQ(r->Time(read), 0.0);

    // The mesh, its polygon tag and the UV map: shared where the values
    // agree, the second polygon's own value at its first corner.
    void* value = nullptr;
    ASSERT_EQ(r->ValueObj(read, plate, Channel(plate, "mesh"), &value), ZTe_OK);
    void* meshIfc = Ifc(value, ZT_GUID_MESH);
    ASSERT_NE(meshIfc, nullptr);
    const auto* m = T<IZtMeshTable>(meshIfc);
    int32_t points = 0, polygons = 0;
    EXPECT_EQ(m->PointCount(meshIfc, &points), ZTe_OK);
    EXPECT_EQ(m->PolygonCount(meshIfc, &polygons), ZTe_OK);
    EXPECT_EQ(points, 4);
    EXPECT_EQ(polygons, 2);
    void *pointAcc = nullptr, *polyAcc = nullptr, *mapAcc = nullptr;
    ASSERT_EQ(m->PointAccessor(meshIfc, &pointAcc), ZTe_OK);
    ASSERT_EQ(m->PolygonAccessor(meshIfc, &polyAcc), ZTe_OK);
    ASSERT_EQ(m->MeshMapAccessor(meshIfc, &mapAcc), ZTe_OK);
    const auto* pt = T<IZtPointTable>(pointAcc);
    const auto* pg = T<IZtPolygonTable>(polyAcc);
    const auto* mp = T<IZtMeshMapTable>(mapAcc);
    ASSERT_EQ(mp->SelectByName(mapAcc, 0x54585556u, "Texture"), ZTe_OK);
    void* uvMap = mp->ID(mapAcc);
    float uv[2] = {-1.0f, -1.0f};
    ASSERT_EQ(pt->SelectByIndex(pointAcc, 2), ZTe_OK);
    EXPECT_EQ(pt->MapValue(pointAcc, uvMap, uv), ZTe_OK);
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 1.0f);
    ASSERT_EQ(pt->SelectByIndex(pointAcc, 0), ZTe_OK);
    void* first = pt->ID(pointAcc);
    EXPECT_EQ(pt->MapValue(pointAcc, uvMap, uv), ZTe_OK);
    EXPECT_EQ(uv[0], 0.0f);
    ASSERT_EQ(pg->SelectByIndex(polyAcc, 1), ZTe_OK);
    EXPECT_EQ(pg->MapValue(polyAcc, uvMap, first, uv), ZTe_OK);
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.0f);
    void* polyTags = Ifc(polyAcc, ZT_GUID_STRINGTAG);
    ASSERT_NE(polyTags, nullptr);
    EXPECT_EQ(T<IZtStringTagTable>(polyTags)->Get(polyTags, 0x4D415452u, &tag), ZTe_OK);
    EXPECT_STREQ(tag, "Steel");
    for (void* o : {polyTags, mapAcc, polyAcc, pointAcc, meshIfc, value, read, setup, plate, child, root})
        XObjectRelease(o);
}

// The toy scene saver of the same module writes the imported scene back
// through the plug-in host (reading the "edit" action, which lies over
// "setup"): the file it writes is the file the loader read, when that file
// is in the saver's order.
TEST_F(SdkSceneLoaderTest, TheToySaverWritesBackTheFileTheToyLoaderRead)
{
    const std::string text = "toyscene\n"
                             "item toyItem Root\n"
                             "tag NOTE imported\n"
                             "float focal 0.05\n"
                             "int resX 640\n"
                             "string label front view\n"
                             "flag shadow 1\n"
                             "hint mode spot\n"
                             "color tint 0.5 0.25 1\n"
                             "item toyItem Child\n"
                             "float focal 0.035\n"
                             "int resX 1920\n"
                             "string label side\n"
                             "flag shadow 0\n"
                             "hint mode off\n"
                             "color tint 0 0 0.125\n"
                             "mesh Plate\n"
                             "parent 0\n"
                             "tag NOTE floor\n"
                             "point 0 0 0\npoint 1 0 0\npoint 1 1 0.25\npoint 0 1 0\n"
                             "poly 0 1 2\nptag 0 MATR Steel\npoly 0 2 3\nptag 1 MATR Wood\n"
                             "vmap TXUV Texture\n"
                             "uv 0 0 0 0 0\nuv 0 1 0 1 0\nuv 0 2 0 1 1\n"
                             "uv 0 0 1 0.5 0\nuv 0 2 1 1 1\nuv 0 3 1 0 1\n"
                             "select 1\n"
                             "parent 2\n";
    const std::string in = (folder / "in.toy").string(), out = (folder / "out.toy").string();
    std::ofstream(in) << text;
    ASSERT_EQ(HostAddModule(TOY_LOADER, nullptr, 0), 2); // the loader and the saver
    ASSERT_EQ(CinemaImport(in.c_str(), scene, 0), 1);
    // The shading links, which the shader tree makes in every scene of the
    // application; a saver reads them.
    ASSERT_NE(CinemaGraphCreate(scene, "shadeLoc", CINEGRAPH_ITEM), nullptr);
    ZTresult result = ZTe_FAILED;
    ASSERT_EQ(CinemaExport(scene, "toyscene", out.c_str(), nullptr, &result), 1);
    EXPECT_EQ(result, ZTe_OK);
    std::ifstream written(out);
    const std::string back((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, text);
}

// With the locator module: the toy loader places a locator through the
// engine's locator interface; the transform items' vectors sit in the
// "setup" action.
class SdkSceneXfrmTest : public XfrmFixture
{
protected:
    void SetUp() override
    {
        // The interfaces are added before the first scene object exists.
        ASSERT_EQ(IZtItemStartup(), 1);
        ASSERT_NO_FATAL_FAILURE(XfrmFixture::SetUp());
        folder = std::filesystem::temp_directory_path() / ("toyxfrm" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        XfrmFixture::TearDown();
        IZtItemShutdown();
    }
    std::filesystem::path folder;
};

TEST_F(SdkSceneXfrmTest, TheToyLoaderPlacesALocatorThroughTheLocatorInterface)
{
    const std::string path = (folder / "placed.toy").string();
    std::ofstream(path) << "toyscene\n"
                           "item locator Placed\n"
                           "transform 2 1 2 3\n"
                           "transform 0 2 2 2\n";
    ASSERT_EQ(HostAddModule(TOY_LOADER, nullptr, 0), 2); // the loader and the saver
    ASSERT_EQ(CinemaImport(path.c_str(), scene, 0), 1);
    CineItem* placed = nullptr;
    for (int i = 0; i < CineItemCount(scene, ILOC_TYPE_LOCATOR); ++i) {
        CineItem* item = CineItemByIndex(scene, ILOC_TYPE_LOCATOR, i);
        if (CineItemName(item) && std::string(CineItemName(item)) == "Placed")
            placed = item;
    }
    ASSERT_NE(placed, nullptr);
    CineItem* translation = XfrmFindTransformOfType(placed, ILOC_TYPE_TRANSLATION, 1);
    CineItem* scale = XfrmFindTransformOfType(placed, ILOC_TYPE_SCALE, 1);
    ASSERT_NE(translation, nullptr);
    ASSERT_NE(scale, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Setup(translation, XFRM_CHAN_VALUE + k), 1.0 + k);
        EXPECT_EQ(Setup(scale, XFRM_CHAN_VALUE + k), 2.0);
    }
    // A kind the engine refuses ends the load with its code: no import.
    const std::string refused = (folder / "refused.toy").string();
    std::ofstream(refused) << "toyscene\nitem locator Refused\ntransform 4 1 1 1\n";
    EXPECT_EQ(CinemaImport(refused.c_str(), scene, 0), 0);
}

} // namespace
