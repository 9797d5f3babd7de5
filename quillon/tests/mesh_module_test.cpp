// The mesh module: counted start and stop, the built-in map types, the
// settings and default names, the processor count, a restart under a running
// object model, and the value type "mesh".
#include <string>
#include <thread>

#include <capture.h>

#include <sollum/cache.h>
#include <sollum/exotype.h>
#include <sollum/xcom.h>
#include <sollum/xcon.h>
#include <sollum/zeze.h>

#include "mesh_fixture.h"

namespace {

TEST(MeshModuleTest, StartIsCountedAndKeepsTheClipboardAndPorts)
{
    ASSERT_EQ(MeshStartup(), 1);
    Mesh* clipboard = MeshClipboard();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(MeshClipboard(), clipboard);
    EXPECT_EQ(MeshStartup(), 1);
    MeshShutdown();

    EXPECT_EQ(MeshClipboard(), clipboard);
    {
        EventLog log;
        log.AttachGlobal("meshes");
        log.AttachGlobal("vmaps");
        Mesh* mesh = MeshCreate();
        ASSERT_MADE(mesh);
        VMapCreate(mesh, VMAP_WEIGHT);
        MeshDestroy(mesh);
        EXPECT_EQ(log.Codes("meshes"), (std::vector<uint32_t>{MESH_CHANGE_MAPS, MESH_NOTIFY_DESTROYED}));
        EXPECT_FALSE(log.Codes("vmaps").empty());
    }
    MeshShutdown();
    MeshShutdown(); // one stop too many does nothing
}

TEST(MeshModuleTest, FirstStartDefinesTheMapTypes)
{
    ASSERT_EQ(MeshStartup(), 1);
    struct Row
    {
        uint32_t code;
        const char* name;
        int dimension;
        uint32_t flags;
    } rows[] = {
        {VMAP_PICK, "pick", 0, 0x0},         {VMAP_WEIGHT, "weight", 1, 0x4},
        {VMAP_EDGEPICK, "edgepick", 0, 0x3}, {VMAP_SUBDIV, "subvweight", 1, 0xa},
        {VMAP_TEXTURE, "texture", 2, 0x0},   {VMAP_POSITION, "position", 3, 0x9},
        {VMAP_MORPH, "morph", 3, 0x5},       {VMAP_SPOT, "spot", 3, 0x1},
        {VMAP_NORMAL, "normal", 3, 0xc},     {VMAP_RGB, "rgb", 3, 0x0},
        {VMAP_RGBA, "rgba", 4, 0x0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(VMapTypeName(r.code), r.name);
        EXPECT_EQ(VMapTypeByName(r.name), r.code);
        EXPECT_EQ(VMapTypeDimension(r.code), r.dimension);
        EXPECT_EQ(VMapTypeFlags(r.code), r.flags);
    }
    // Lookups find the first registration of a code.
    EXPECT_EQ(VMapDefineType(VMAP_PICK, "pick2", 5, 0), 1);
    EXPECT_EQ(VMapTypeDimension(VMAP_PICK), 0);
    EXPECT_EQ(VMapTypeByName("pick2"), VMAP_PICK);
    MeshShutdown();
}

TEST(MeshModuleTest, SettingsHaveTheirDefaultsAndClampedSetters)
{
    ASSERT_EQ(MeshStartup(), 1);
    EXPECT_EQ(MeshFlatnessLimit(), 0.005);
    EXPECT_EQ(MeshPolygonMode(), 1);
    EXPECT_EQ(MeshDeleteMode(), 0);
    EXPECT_EQ(MeshTriangleQualityThreshold(), 0.5);
    EXPECT_EQ(MeshTriangleQualityMinimum(), 0.01);
    EXPECT_STREQ(MeshDefaultMaterialName(), "Default");
    EXPECT_STREQ(MeshDefaultPartName(), "Default");
    const char* vmapNames[] = {"Weight", "Texture", "Morph", "Color"};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_STREQ(MeshDefaultVMapName(kind), vmapNames[kind]);

    const struct
    {
        double in, out;
    } clamps[] = {{-1, 0}, {0.9, 0.866025}, {0.5, 0.5}};
    for (const auto& c : clamps) {
        EXPECT_EQ(MeshSetTriangleQualityThreshold(c.in), c.out);
        EXPECT_EQ(MeshTriangleQualityThreshold(), c.out);
        EXPECT_EQ(MeshSetTriangleQualityMinimum(c.in), c.out);
        EXPECT_EQ(MeshTriangleQualityMinimum(), c.out);
    }
    EXPECT_EQ(MeshSetFlatnessLimit(-3), -3);
    EXPECT_EQ(MeshSetPolygonMode(7), 7);
    EXPECT_EQ(MeshSetDeleteMode(2), 2);

    // Names are cut to fit their buffers; only kinds 0 to 3 exist.
    const std::string longName(600, 'n');
    MeshSetDefaultPartName(longName.c_str());
    EXPECT_EQ(std::string(MeshDefaultPartName()), longName.substr(0, MESH_NAME_BUFFER - 1));
    MeshSetDefaultVMapName(4, "Nope");
    MeshSetDefaultVMapName(-1, "Nope");
    EXPECT_EQ(MeshDefaultVMapName(4), nullptr);
    EXPECT_EQ(MeshDefaultVMapName(-1), nullptr);
    MeshSetDefaultVMapName(1, "UV");
    EXPECT_STREQ(MeshDefaultVMapName(1), "UV");

    // Another start while started resets nothing.
    ASSERT_EQ(MeshStartup(), 1);
    EXPECT_EQ(MeshPolygonMode(), 7);
    EXPECT_STREQ(MeshDefaultVMapName(1), "UV");
    MeshShutdown();
    MeshShutdown();
}

TEST(MeshModuleTest, OneProcessorWalksOnTheCallingThread)
{
    ZEZE_ProcessorCountOverride(1);
    ASSERT_EQ(MeshStartup(), 1);
    Mesh* mesh = MeshCreate();
    ASSERT_MADE(mesh);
    const double p[3] = {0, 0, 0};
    ASSERT_MADE(MeshNewVertex(mesh, p));
    ASSERT_MADE(MeshNewVertex(mesh, p));
    std::thread::id walker;
    MeshEnumVrtsThreaded(
        mesh, 0,
        [](MeshVertex*, void* d, void*) -> void* {
            *static_cast<std::thread::id*>(d) = std::this_thread::get_id();
            return nullptr;
        },
        nullptr, &walker, nullptr, nullptr);
    EXPECT_EQ(walker, std::this_thread::get_id());
    MeshDestroy(mesh);
    MeshShutdown();
    ZEZE_ProcessorCountOverride(0);
}

TEST(MeshModuleTest, RestartsWhileTheObjectModelStaysUp)
{
    ASSERT_EQ(XCOMStartup(), 1);
    ASSERT_EQ(XConStartup(), 1);
    ASSERT_EQ(ExoTypeStartup(), 1);
    ASSERT_EQ(CacheStartup(), 1);
    DebugCapture capture;
    DBenable(1);
    for (int life = 0; life < 2; ++life) {
        SCOPED_TRACE(life);
        ASSERT_EQ(PolyTypeStartup(), 1);
        ExoType* type = ExoTypeLookup(0, "mesh");
        ASSERT_NE(type, nullptr);
        Mesh* mesh = MeshCreate();
        ASSERT_MADE(mesh);
        ASSERT_NO_FATAL_FAILURE(MeshTest::QuadStrip(mesh, 2));
        EXPECT_EQ(MeshNumPols(mesh), 2);
        EXPECT_NE(PolyTypeGetLevels(mesh), nullptr); // extra data on the 'MESH' container
        EXPECT_EQ(PolyTypeVisibleList(mesh)->count, 1u);
        MeshDestroy(mesh);
        PolyTypeShutdown();
    }
    DBenable(0);
    // The mesh module's types are made once per life of what holds them.
    for (const char* name : {"mesh", "mstack", "mfilt"})
        EXPECT_EQ(capture.str().find(name), std::string::npos) << capture.str();
    CacheShutdown();
    ExoTypeShutdown();
    XConShutdown();
    XCOMShutdown();
}

TEST(MeshModuleTest, TheValueTypeHoldsAMesh)
{
    ASSERT_EQ(MeshStartup(), 1);
    ExoType* type = ExoTypeLookup(0, "mesh");
    ASSERT_NE(type, nullptr);
    void* value = ExoAlloc(type);
    ASSERT_NE(value, nullptr);
    auto* mesh = static_cast<Mesh*>(value);
    EXPECT_EQ(MeshIsEmpty(mesh), 1);
    EXPECT_EQ(type->query(type, value, EXOOP_RAW, nullptr), reinterpret_cast<intptr_t>(mesh));

    for (int32_t writable : {0, 1}) {
        void* object = reinterpret_cast<void*>(type->query(type, value, EXOOP_OBJECT, &writable));
        ASSERT_NE(object, nullptr);
        auto** packet = static_cast<Mesh**>(XObjectCast(object, writable ? "mesh.rw" : "mesh.ro"));
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet[0], mesh);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(packet[1]), static_cast<uintptr_t>(writable));
        XObjectRelease(object);
    }
    // Copying a mesh onto itself keeps it (streaming: mesh_block_test).
    EXPECT_EQ(type->modify(type, value, EXOOP_COPY, value), 1);
    EXPECT_EQ(type->modify(type, value, 99, nullptr), -1);
    ExoFree(type, value);
    MeshShutdown();
}

} // namespace
