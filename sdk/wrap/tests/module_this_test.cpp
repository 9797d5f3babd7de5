// Modules built on the SDK, loaded by the engine's plug-in host: the servers
// a module registers, loading and saving through its loader and saver, the
// engine's global services seen from inside a module, two copies of one
// module in one process, and the module file's only export. Also: every
// wrapper's GUID is the engine's record for its interface.
#include <elf.h>
#include <stdio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/log.h>
#include <sollum/mt.h>
#include <sollum/saver.h>
#include <sollum/xcom.h>
#include <ztwrap/mesh.h>
#include <ztwrap/wrappers.h>

#include "sdk_probe.h"

namespace {

std::string ModulePath(const char* name)
{
    return std::string(SDK_MODULE_DIR) + "/" + name;
}

class HostModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MTStartup(), 1);
        ASSERT_EQ(LogStartup(), 1);
        ASSERT_EQ(HostStartup(), 1);
        GUIDSetAlias(SDKT_CLASS, SDKT_GUID_DOC);
        GUIDSetClass(SDKT_CLASS, SDKT_CLASS);
        GUIDSetAlias("sdktprobe", SDKT_GUID_PROBE);
        HostPathSet(SDK_MODULE_DIR);
    }
    void TearDown() override
    {
        HostShutdown();
        LogShutdown();
        MTShutdown();
    }
    // Adds a module's servers; their names in the order they were added.
    std::vector<std::string> Add(const char* file)
    {
        static std::vector<std::string>* names;
        std::vector<std::string> added;
        names = &added;
        EXPECT_EQ(HostAddModule(
                      ModulePath(file).c_str(), [](ServerRecord* s) { names->push_back(ServerName(s)); }, 0),
                  3);
        return added;
    }
};

// The probe server of a module, as the host makes it.
struct ProbeInstance
{
    explicit ProbeInstance(const char* name)
    {
        ServerRecord* s = HostLookupServer("sdktprobe", name, 0);
        if (s)
            ifc = ServerAllocate(s);
    }
    ~ProbeInstance()
    {
        if (ifc)
            ServerDelete(ifc);
    }
    const SdkProbeTable* operator->() const
    {
        return static_cast<const SdkProbeTable*>(static_cast<ZtEntry*>(ifc)->table);
    }
    void* ifc = nullptr;
};

std::string TempFile(const char* name, const char* content)
{
    const std::string path = std::string(::testing::TempDir()) + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fputs(content, f);
        fclose(f);
    }
    return path;
}

ZTresult LoadDoc(void* data, ZtLoadRequest*)
{
    *static_cast<void**>(data) = LoaderLoadObject();
    return *static_cast<void**>(data) ? ZTe_OK : ZTe_FAILED;
}

TEST_F(HostModules, TheHostFindsTheServersInRegistrationOrder)
{
    EXPECT_EQ(Add("sdk_module.zt"), (std::vector<std::string>{"sdkt.loader", "sdkt.saver", "sdkt.probe"}));
    ServerRecord* loader = HostLookupServer("loader", "sdkt.loader", 0);
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.dosPattern"), "*.sdkt");
    EXPECT_STREQ(ServerUserName(loader), "SDK Test Document");
    ProbeInstance probe("sdkt.probe");
    ASSERT_NE(probe.ifc, nullptr);
    EXPECT_EQ(probe->Servers(probe.ifc), 3);
}

TEST_F(HostModules, ALoaderThatOnlyRecognisesCannotLoadAndASaverWithoutVerifyIsOffered)
{
    Add("sdk_module.zt");
    const std::string doc = TempFile("one.sdkt", SDKT_MAGIC " one");
    void* object = &object;
    LoaderFind(doc.c_str(), SDKT_CLASS, LoadDoc, &object, 0);
    EXPECT_EQ(object, nullptr); // recognised, and loading answered ZTe_NOTIMPL

    int thing = 1;
    EXPECT_EQ(SaverVerify("sdkt.saver", &thing, nullptr), 1);
    const std::string out = std::string(::testing::TempDir()) + "saved.sdkt";
    ZTresult code = ZTe_FAILED;
    EXPECT_EQ(SaverSave(out.c_str(), "sdkt.saver", &thing, nullptr, &code), 1);
    EXPECT_EQ(code, ZTe_OK);
}

TEST_F(HostModules, TheEnginesServicesAreReachedFromInsideTheModule)
{
    Add("sdk_module.zt");
    ProbeInstance probe("sdkt.probe");
    ASSERT_NE(probe.ifc, nullptr);
    for (const char* name : {"threadservice", "guidservice", "logservice"}) {
        void* service = probe->Global(probe.ifc, name);
        EXPECT_NE(service, nullptr) << name;
        EXPECT_EQ(probe->Global(probe.ifc, name), service) << name;
    }
    EXPECT_EQ(probe->Global(probe.ifc, "no such service"), nullptr);
    EXPECT_EQ(probe->Lookup(probe.ifc, "threadservice"), GUIDLookup("threadservice"));
}

TEST_F(HostModules, TwoCopiesOfAModuleKeepTheirOwnServersAndHosts)
{
    Add("sdk_module.zt");
    EXPECT_EQ(Add("sdk_module2.zt"),
              (std::vector<std::string>{"sdkt.loader2", "sdkt.saver2", "sdkt.probe2"}));
    ProbeInstance one("sdkt.probe");
    ProbeInstance two("sdkt.probe2");
    ASSERT_TRUE(one.ifc && two.ifc);
    EXPECT_EQ(one->Servers(one.ifc), 3);
    EXPECT_EQ(two->Servers(two.ifc), 3);
    void* hostOne = one->Host(one.ifc);
    void* hostTwo = two->Host(two.ifc);
    ASSERT_TRUE(hostOne && hostTwo);
    EXPECT_NE(hostOne, hostTwo); // each module has its own "global" object
    void* threadsOne = one->Global(one.ifc, "threadservice");
    void* threadsTwo = two->Global(two.ifc, "threadservice");
    ASSERT_TRUE(threadsOne && threadsTwo);
    EXPECT_NE(threadsOne, threadsTwo); // asked of each one's own host object
}

// The names of the defined symbols a shared object exports.
std::set<std::string> Exports(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM)
            continue;
        const char* strings = bytes.data() + sh[sh[i].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
        for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
            const int bind = ELF64_ST_BIND(syms[k].st_info);
            if (syms[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
                names.insert(strings + syms[k].st_name);
        }
    }
    return names;
}

TEST(ModuleFile, ExportsOnlyTheModuleEntry)
{
    for (const char* file : {"sdk_module.zt", "sdk_module2.zt"})
        EXPECT_EQ(Exports(ModulePath(file)), (std::set<std::string>{"_IZtModule_Create"})) << file;
}

TEST(WrapperGuids, AreTheEnginesRecordsOfTheirInterfaces)
{
    ASSERT_EQ(HostStartup(), 1);
    void* global = XObjectAllocate("global", nullptr, nullptr);
    void* service = nullptr;
    ZtGUID guidService;
    GUIDDecode(&guidService, "585FC88F-DF38-58F6-A645-5F2292AD075A");
    ASSERT_EQ(static_cast<IZtUnknown*>(global)->table->Query(global, &guidService, &service), ZTe_OK);
    auto* guids = static_cast<IZtGUIDService*>(service);

    CZtUser_Item item;
    CZtUser_ItemGraph itemGraph;
    CZtUser_Scene scene;
    CZtUser_SceneGraph sceneGraph;
    CZtUser_ChannelRead channelRead;
    CZtUser_ChannelWrite channelWrite;
    CZtUser_StringTag stringTag;
    CZtLoc_Locator locator;
    CZtUser_TriangleGroup triangleGroup;
    CZtUser_TriangleSurface triangleSurface;
    CZtUser_Message message;
    CZtUser_Monitor monitor;
    CZtUser_ItemPacketTranslation itemPackets;
    CZtUser_VMapPacketTranslation vmapPackets;
    CZtUser_Mesh mesh;
    CZtUser_Point point;
    CZtUser_Polygon polygon;
    CZtUser_Edge edge;
    CZtUser_MeshMap meshMap;
    const struct
    {
        const ZtGUID& guid;
        const char* text;
    } cases[] = {
        {item.guid(), "EE49B92D-AE82-5211-89F0-4A11AF018B47"},
        {itemGraph.guid(), "69A0FDFE-8407-5E16-8E73-CBEE698F87C2"},
        {scene.guid(), "2D5F23A1-AA15-5D9D-91BD-46EE8AF3B67F"},
        {sceneGraph.guid(), "7E4ABB0B-EDD2-56BB-8E86-D1A8CE3F2AB3"},
        {channelRead.guid(), "70EA9FF4-C2D9-59AB-AA14-D4C267E6CEF9"},
        {channelWrite.guid(), "5274BE4A-9FCB-5BAC-9BBB-3DD9A7556D88"},
        {stringTag.guid(), "CECE293E-346B-5CA8-999C-270267394E57"},
        {locator.guid(), "DB2EE870-14A4-53C3-A86F-B3E4522886E6"},
        {triangleGroup.guid(), "350D59FA-D4B0-5EFD-88AF-B1A5012AF494"},
        {triangleSurface.guid(), "84C81D36-4DA9-5908-8CBB-7E9709542EA6"},
        {message.guid(), "6220D0B3-4C1A-555F-B20F-59EAD3D1562D"},
        {monitor.guid(), "A642185A-B6CE-5453-8C8F-CCA52BCE003B"},
        {itemPackets.guid(), "42B42A64-B9C3-5181-8A38-9C34E3D17E13"},
        {vmapPackets.guid(), "DF0F64A5-62F6-56AA-8873-EE96A42531C6"},
        {mesh.guid(), "03E46627-54F2-5D6D-B8FA-6DE2455343E9"},
        {point.guid(), "0BFC8BCB-1B93-586C-A7C6-1B35C3B0F575"},
        {polygon.guid(), "F6847E83-6DD1-57F0-AE91-F5F593CDC072"},
        {edge.guid(), "847B2C55-9073-5557-838D-11B1AB8B0080"},
        {meshMap.guid(), "608BD730-70A3-5AB5-98A8-7F29FEC29F47"},
        {ZtGuids::SceneService, "5A84067E-F671-5F87-B2CE-C9BC221D8259"},
        {ZtGuids::ValueService, "27C6514D-4F79-597E-8839-17139C11169D"},
        {ZtGuids::SelectionService, "18A39064-A38C-51E4-885B-C26398287633"},
    };
    for (const auto& c : cases) {
        const ZtGUID* engine = guids->table->Lookup(guids, c.text);
        ASSERT_NE(engine, nullptr) << c.text;
        EXPECT_EQ(memcmp(engine, &c.guid, sizeof(ZtGUID)), 0) << c.text;
    }
    guids->table->Release(guids);
    XObjectRelease(global);
    HostShutdown();
}

} // namespace
