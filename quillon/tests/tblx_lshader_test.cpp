// Layered shaders: priority order and the order slices evaluate in, the
// nodes a slice selects for the packets asked of it and their set-up, fixed
// packets, nested shaders, the merged vector type, "shaderType", clearing
// and destruction, the hide shader, and one slice evaluated by many threads.
#include "tblx_fixture.h"

#include <ztsample.h>
#include <ztvector.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <quillon/svec.h>

namespace {

constexpr const char* kCat = "lshTest";

// Packets a, b, c, d and e of the test category: one 32-bit integer each.
int Index(const char* name)
{
    return VPacketOffset(kCat, name);
}

// Declares a packet; false when the declaration failed (its lookup must
// then not be tried).
bool Declare(const char* category, const char* name, int size)
{
    CkptSuckCode(nullptr);
    VPacketDefine(category, name, nullptr, size);
    ZTresult code = ZTe_OK;
    CkptSuckCode(&code);
    return code == ZTe_OK;
}

// Declared again whenever a restart of the vector system dropped them.
bool DefinePackets()
{
    for (const char* name : {"lsh.a", "lsh.b", "lsh.c", "lsh.d", "lsh.e"})
        if (VPacketOffset(kCat, name) < 0 && !Declare(kCat, name, sizeof(int32_t)))
            return false;
    return true;
}

// A "sample" packet that the catalogue declares, declared here only when it
// is not there yet.
bool EnsureSamplePacket(const char* name, int size)
{
    return VPacketOffset("sample", name) >= 0 || Declare("sample", name, size);
}

// What the scripted layers of a test record.
struct Log
{
    std::string order;       // names of the layers evaluated, in order
    std::vector<int> seen;   // the value of "lsh.a" each one saw
    int setups = 0;
    int frees = 0;
    int declares = 0;
    int outputHasB = 0;      // set-ups whose output type sets "lsh.b"
    bool failSetup = false;
};

// A scripted layer: sets (and maybe gets) packets; evaluating writes value
// into its set packet after adding its get packet's value.
struct Layer
{
    Log* log;
    std::string name;
    const char* sets;
    const char* gets; // or null
    int value;
};

int32_t* Packet(GenVector* v, const char* name, int flags)
{
    return static_cast<int32_t*>(GVPacket(v, Index(name), flags));
}

void LayerEvaluate(void* data, GenVector* v, void* setupValue)
{
    auto* layer = static_cast<Layer*>(data);
    EXPECT_EQ(setupValue, data); // what the set-up answered
    layer->log->order += layer->name + " ";
    layer->log->seen.push_back(*Packet(v, "lsh.a", GV_READ));
    int add = layer->gets ? *Packet(v, layer->gets, GV_READ) : 0;
    *Packet(v, layer->sets, GV_WRITE) = layer->value + add;
}

void* LayerSetup(void* data, void* outputType, void*)
{
    auto* layer = static_cast<Layer*>(data);
    if (layer->log->failSetup && layer->name == "fail")
        CkptRecover(ZTe_ABORT);
    ++layer->log->setups;
    if (VTypeTestNameSet(outputType, "lsh.b"))
        ++layer->log->outputHasB;
    return data;
}

void LayerFree(void* data)
{
    ++static_cast<Layer*>(data)->log->frees;
}

void LayerDeclare(void* data, void*, void*)
{
    ++static_cast<Layer*>(data)->log->declares;
}

const LayerNodeMethods kLayerMethods = {LayerFree, LayerEvaluate, LayerDeclare, LayerSetup, nullptr, nullptr};

// The same arithmetic without logging, for layers shared by threads.
void PlainEvaluate(void* data, GenVector* v, void*)
{
    auto* layer = static_cast<Layer*>(data);
    *Packet(v, layer->sets, GV_WRITE) = layer->value + *Packet(v, layer->gets, GV_READ);
}
const LayerNodeMethods kPlainMethods = {nullptr, PlainEvaluate, nullptr, nullptr, nullptr, nullptr};

// Takes the latched failure code (ZTe_OK when none).
ZTresult Code()
{
    ZTresult code = ZTe_OK;
    CkptSuckCode(&code);
    return code;
}

void AppendName(void* nodeData, void* data)
{
    *static_cast<std::string*>(data) += static_cast<Layer*>(nodeData)->name + " ";
}

class LShaderTest : public TblxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TblxTest::SetUp());
        live = LShaderLiveCount();
        ASSERT_TRUE(DefinePackets());
        all = VTypeAllocate(kCat);
        ASSERT_MADE(all);
        for (const char* name : {"lsh.a", "lsh.b", "lsh.c", "lsh.d", "lsh.e"})
            ASSERT_EQ(VTypeAddPacket(all, name, VTYPE_SET | VTYPE_GET), 1);
        shader = LShaderAllocate(kCat, nullptr, nullptr, nullptr);
        ASSERT_MADE(shader);
    }
    void TearDown() override
    {
        for (void* p : {slice, shader, all})
            if (p)
                XObjectRelease(p);
        for (GenVector* v : vectors)
            GVDestroy(v);
        requests.clear();
        if (tableauStarted) {
            EXPECT_EQ(LShaderLiveCount(), live);
        }
        TblxTest::TearDown();
    }

    // Adds a scripted layer (kept by the test).
    void Add(int priority, const std::string& name, const char* sets, const char* gets, int value,
             int always = 0, const LayerNodeMethods* methods = &kLayerMethods)
    {
        layers.push_back(new Layer{&log, name, sets, gets, value});
        owned.emplace_back(layers.back());
        LShaderAddLayer(shader, priority, methods, name.c_str(), always, layers.back());
        ASSERT_EQ(Code(), ZTe_OK);
        ASSERT_EQ(LShaderAddPacket(shader, sets, VTYPE_SET), 1);
        if (gets) {
            ASSERT_EQ(LShaderAddPacket(shader, gets, VTYPE_GET), 1);
        }
    }

    // A type asking for the packets given (set).
    void* Request(std::initializer_list<const char*> names)
    {
        void* type = VTypeAllocate(kCat);
        for (const char* name : names)
            VTypeAddPacket(type, name, VTYPE_SET);
        requests.emplace_back(type);
        return type;
    }

    ZTresult Slice(void* from, void* type, void** out)
    {
        auto* ifc = static_cast<IZtTableauShader*>(from);
        return ifc->table->Slice(ifc, type, nullptr, out);
    }

    static ZTresult Evaluate(void* sliceIfc, GenVector* v)
    {
        auto* ifc = static_cast<LShaderSliceTable* const*>(sliceIfc);
        return (*ifc)->Evaluate(sliceIfc, v);
    }

    GenVector* Vector()
    {
        GenVector* v = GVCreate(kCat, all, 0);
        if (v)
            vectors.push_back(v);
        return v;
    }

    struct TypeRelease
    {
        void operator()(void* p) const
        {
            if (p)
                XObjectRelease(p);
        }
    };

    Log log;
    std::vector<Layer*> layers;
    std::vector<std::unique_ptr<Layer>> owned;
    std::vector<std::unique_ptr<void, TypeRelease>> requests;
    std::vector<GenVector*> vectors;
    void* all = nullptr;
    void* shader = nullptr;
    void* slice = nullptr;
    int live = 0;
};

TEST_F(LShaderTest, SlicesRunFromTheHighestPriorityDownAndEqualPrioritiesLaterFirst)
{
    // Inserted out of order: the priorities order the nodes.
    ASSERT_NO_FATAL_FAILURE(Add(0, "x", "lsh.a", nullptr, 1));
    ASSERT_NO_FATAL_FAILURE(Add(-2, "z", "lsh.a", nullptr, 3));
    const int32_t fixed = 1000;
    LShaderAddStatic(shader, 1000, "lsh.a", &fixed, sizeof(fixed));
    ASSERT_EQ(Code(), ZTe_OK);
    ASSERT_NO_FATAL_FAILURE(Add(-1, "y", "lsh.a", nullptr, 2));
    ASSERT_NO_FATAL_FAILURE(Add(0, "x2", "lsh.a", nullptr, 4));

    ASSERT_EQ(Slice(shader, Request({"lsh.a"}), &slice), ZTe_OK);
    GenVector* v = Vector();
    ASSERT_MADE(v);
    ASSERT_EQ(Evaluate(slice, v), ZTe_OK);
    EXPECT_EQ(log.order, "x2 x y z ");
    // The fixed node at 1000 ran before every layer.
    EXPECT_EQ(log.seen, (std::vector<int>{1000, 4, 1, 2}));
    EXPECT_EQ(*Packet(v, "lsh.a", GV_READ), 3);
    EXPECT_EQ(log.setups, 4); // once per slice, not per evaluation
    ASSERT_EQ(Evaluate(slice, v), ZTe_OK);
    EXPECT_EQ(log.setups, 4);

    // Enumeration visits every node both ways (a shader of layers only: the
    // fixed node's data is not a Layer).
    void* plain = LShaderAllocate(kCat, nullptr, nullptr, nullptr);
    ASSERT_MADE(plain);
    const int priorities[] = {0, -2, -1, 0};
    for (int i = 0; i < 4; ++i)
        LShaderAddLayer(plain, priorities[i], nullptr, nullptr, 0, layers[i]);
    std::string up, down;
    LShaderEnumerateLayers(plain, AppendName, &up);
    LShaderEnumerateLayersR(plain, AppendName, &down);
    XObjectRelease(plain);
    EXPECT_EQ(up, "z y x x2 ");
    EXPECT_EQ(down, "x2 x y z ");
}

TEST_F(LShaderTest, ASliceHoldsTheNodesThatProduceWhatIsAskedAndWhatThoseRead)
{
    // Evaluation order (highest first): d, b, a(reads b), the fixed c, and
    // an always node at the bottom.
    ASSERT_NO_FATAL_FAILURE(Add(2, "d", "lsh.d", nullptr, 40));
    ASSERT_NO_FATAL_FAILURE(Add(1, "b", "lsh.b", nullptr, 10));
    ASSERT_NO_FATAL_FAILURE(Add(0, "a", "lsh.a", "lsh.b", 1));
    const int32_t c = 77;
    LShaderAddStatic(shader, -1, "lsh.c", &c, sizeof(c));
    ASSERT_NO_FATAL_FAILURE(Add(-9, "always", "lsh.e", nullptr, 5, 1));

    struct Case
    {
        std::initializer_list<const char*> asked;
        const char* order;
        int setups;
        int outputHasB; // set-ups whose output type sets b
        int a, b, c, d; // the packets after evaluation (0: untouched)
    } cases[] = {
        {{"lsh.a"}, "b a always ", 3, 1, 11, 10, 0, 0},
        {{"lsh.b"}, "b always ", 2, 1, 0, 10, 0, 0},
        {{"lsh.c"}, "always ", 1, 0, 0, 0, 77, 0},
        {{"lsh.d"}, "d always ", 2, 0, 0, 0, 0, 40},
        {{"lsh.a", "lsh.d"}, "d b a always ", 4, 2, 11, 10, 0, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        log.order.clear();
        log.setups = log.outputHasB = 0;
        void* s = nullptr;
        ASSERT_EQ(Slice(shader, Request(k.asked), &s), ZTe_OK);
        GenVector* v = Vector();
        ASSERT_MADE(v);
        EXPECT_EQ(Evaluate(s, v), ZTe_OK);
        XObjectRelease(s);
        EXPECT_EQ(log.order, k.order);
        EXPECT_EQ(log.setups, k.setups);
        EXPECT_EQ(log.outputHasB, k.outputHasB);
        EXPECT_EQ(*Packet(v, "lsh.a", GV_READ), k.a);
        EXPECT_EQ(*Packet(v, "lsh.b", GV_READ), k.b);
        EXPECT_EQ(*Packet(v, "lsh.c", GV_READ), k.c);
        EXPECT_EQ(*Packet(v, "lsh.d", GV_READ), k.d);
    }

    // Nothing asked for that the shader writes (c is asked as read): no slice.
    void* none = VTypeAllocate(kCat);
    requests.emplace_back(none);
    ASSERT_EQ(VTypeAddPacket(none, "lsh.c", VTYPE_GET), 1);
    void* s = reinterpret_cast<void*>(1);
    EXPECT_EQ(Slice(shader, none, &s), ZTe_NOTFOUND);
    EXPECT_EQ(s, nullptr);
}

TEST_F(LShaderTest, AFailedSetUpFailsTheSliceAndReleasesWhatItMade)
{
    // The nested node's slice is made first (lowest priority), then the
    // failing set-up; the leak check at exit sees a nested slice kept.
    void* nested = LShaderAllocate(kCat, nullptr, nullptr, nullptr);
    ASSERT_MADE(nested);
    std::swap(shader, nested);
    ASSERT_NO_FATAL_FAILURE(Add(0, "inner", "lsh.a", nullptr, 10));
    std::swap(shader, nested);
    LShaderAddShader(shader, -100, nested);
    ASSERT_EQ(Code(), ZTe_OK);
    ASSERT_NO_FATAL_FAILURE(Add(0, "fail", "lsh.a", nullptr, 1));
    log.failSetup = true;
    slice = reinterpret_cast<void*>(1);
    EXPECT_EQ(Slice(shader, Request({"lsh.a"}), &slice), ZTe_ABORT);
    EXPECT_EQ(slice, nullptr);
    EXPECT_EQ(log.setups, 1); // the nested layer's
    log.failSetup = false;
    ASSERT_EQ(Slice(shader, Request({"lsh.a"}), &slice), ZTe_OK);
    XObjectRelease(nested);
}

TEST_F(LShaderTest, ANestedShaderIsSlicedEvaluatedAndDeclaredThroughItsNode)
{
    void* nested = LShaderAllocate(kCat, nullptr, nullptr, nullptr);
    ASSERT_MADE(nested);
    std::swap(shader, nested);
    ASSERT_NO_FATAL_FAILURE(Add(5, "innerB", "lsh.b", nullptr, 10));
    ASSERT_NO_FATAL_FAILURE(Add(0, "innerD", "lsh.d", nullptr, 40));
    std::swap(shader, nested);
    ASSERT_NO_FATAL_FAILURE(Add(0, "outerA", "lsh.a", "lsh.b", 1));
    LShaderAddShader(shader, 100, nested);
    ASSERT_EQ(Code(), ZTe_OK);
    EXPECT_EQ(RefCount(nested), 2);

    // The nested shader's packets count for the outer one; asking for a
    // pulls in the nested node for b, whose own slice then holds only innerB.
    ASSERT_EQ(Slice(shader, Request({"lsh.a"}), &slice), ZTe_OK);
    GenVector* v = Vector();
    ASSERT_MADE(v);
    ASSERT_EQ(Evaluate(slice, v), ZTe_OK);
    EXPECT_EQ(log.order, "innerB outerA ");
    EXPECT_EQ(*Packet(v, "lsh.a", GV_READ), 11);

    auto* ifc = static_cast<IZtTableauShader*>(shader);
    EXPECT_EQ(ifc->table->DeclareFeatures(ifc, nullptr, nullptr), ZTe_OK);
    EXPECT_EQ(log.declares, 3); // outerA, then both nested layers

    // Only layered shaders nest.
    LShaderAddShader(shader, 0, all);
    EXPECT_EQ(Code(), ZTe_NOINTERFACE);

    XObjectRelease(slice);
    slice = nullptr;
    XObjectRelease(shader);
    shader = nullptr;
    EXPECT_EQ(RefCount(nested), 1);
    XObjectRelease(nested);
}

TEST_F(LShaderTest, TheMergedTypeIsTheUnionOfTheInputsAndFollowsChanges)
{
    auto merged = [&] { return XObjectQuery(shader, GUIDLookup(ZT_GUID_VECTORTYPE)); };
    void* type = merged();
    ASSERT_MADE(type);
    EXPECT_EQ(VTypeCount(type), 0);
    XObjectRelease(type);

    // Adding to a shader without nodes is refused.
    EXPECT_EQ(LShaderAddPacket(shader, "lsh.a", VTYPE_SET), 0);
    EXPECT_EQ(Code(), ZTe_INVALIDARG);

    ASSERT_NO_FATAL_FAILURE(Add(0, "a", "lsh.a", "lsh.b", 1));
    void* extra = Request({"lsh.d"});
    LShaderMergeVType(shader, extra);
    EXPECT_EQ(LShaderAddPacket(shader, "no.such.packet", VTYPE_SET), 0);
    type = merged();
    ASSERT_MADE(type);
    EXPECT_EQ(VTypeTestName(type, "lsh.a"), VTYPE_SET);
    EXPECT_EQ(VTypeTestName(type, "lsh.b"), VTYPE_GET);
    EXPECT_EQ(VTypeTestName(type, "lsh.d"), VTYPE_SET);
    EXPECT_EQ(VTypeCount(type), 3);
    XObjectRelease(type);

    LShaderClear(shader);
    EXPECT_EQ(log.frees, 1);
    type = merged();
    ASSERT_MADE(type);
    EXPECT_EQ(VTypeCount(type), 0);
    // The type outlives the shader without reaching it.
    XObjectRelease(shader);
    shader = nullptr;
    EXPECT_EQ(XObjectQuery(type, GUIDLookup(ZT_GUID_TABLEAUSHADER)), nullptr);
    XObjectRelease(type);
}

TEST_F(LShaderTest, FixedPacketsWriteAtMostThePacketAndShaderTypeTakesTheHighest)
{
    // Eight bytes for a four-byte packet: b, next in the level, stays.
    const int32_t wide[2] = {5, 6};
    LShaderAddStatic(shader, 0, "lsh.a", wide, sizeof(wide));
    const int32_t types[2][2] = {{1, 0}, {2, 3}};
    LShaderAddStatic(shader, 7, "shaderType", types[1], sizeof(types[1]));
    LShaderAddStatic(shader, 1, "shaderType", types[0], sizeof(types[0]));
    ASSERT_EQ(Code(), ZTe_OK);
    EXPECT_EQ(LShaderType(shader), 2);
    uint32_t size = 0;
    EXPECT_EQ(memcmp(LShaderStatic(shader, "lsh.a", &size), wide, sizeof(wide)), 0);
    EXPECT_EQ(size, sizeof(wide));
    EXPECT_EQ(LShaderStatic(shader, "lsh.b", &size), nullptr);

    ASSERT_EQ(Slice(shader, Request({"lsh.a"}), &slice), ZTe_OK);
    GenVector* v = Vector();
    ASSERT_MADE(v);
    *Packet(v, "lsh.b", GV_WRITE) = 9;
    ASSERT_EQ(Evaluate(slice, v), ZTe_OK);
    EXPECT_EQ(*Packet(v, "lsh.a", GV_READ), 5);
    EXPECT_EQ(*Packet(v, "lsh.b", GV_READ), 9);

    void* other = LShaderAllocate(kCat, nullptr, nullptr, nullptr);
    ASSERT_MADE(other);
    EXPECT_EQ(LShaderType(other), 0);
    XObjectRelease(other);
}

int s_clientFrees;
void ClientFree(void* data)
{
    s_clientFrees += *static_cast<int*>(data);
}

TEST_F(LShaderTest, DestructionFreesNodesClientDataAndCountsDown)
{
    int weight = 3;
    s_clientFrees = 0;
    MeshBin* bin = reinterpret_cast<MeshBin*>(&weight);
    void* s = LShaderAllocate(nullptr, ClientFree, &weight, bin);
    ASSERT_MADE(s);
    EXPECT_EQ(LShaderLiveCount(), live + 2);
    EXPECT_STREQ(LShaderCategory(s), "sample");
    EXPECT_EQ(LShaderGetMeshBin(s), bin);
    Layer layer{&log, "a", "lsh.a", nullptr, 1};
    LShaderAddLayer(s, 0, &kLayerMethods, "a", 0, &layer);
    ASSERT_EQ(Code(), ZTe_OK);
    XObjectRelease(s);
    EXPECT_EQ(s_clientFrees, 3);
    EXPECT_EQ(log.frees, 1);
    EXPECT_EQ(LShaderLiveCount(), live + 1);
}

TEST_F(LShaderTest, TheHideShaderSwitchesTheSurfaceOffAndLeavesTheRest)
{
    ASSERT_TRUE(EnsureSamplePacket(ZT_PACKET_SURFFLAGS, sizeof(ZtSurfFlags)));
    ASSERT_TRUE(EnsureSamplePacket(ZT_PACKET_DISPLACE, sizeof(ZtDisplace)));
    void* hide = HideShaderAllocate(nullptr);
    ASSERT_MADE(hide);
    void* shared = HideShaderReference();
    ASSERT_MADE(shared);
    EXPECT_NE(shared, hide);
    XObjectRelease(shared);
    EXPECT_EQ(LShaderGetMeshBin(hide), nullptr);
    EXPECT_STREQ(LShaderCategory(hide), "sample");

    void* type = VTypeAllocate("sample");
    ASSERT_MADE(type);
    requests.emplace_back(type);
    ASSERT_EQ(VTypeAddPacket(type, ZT_PACKET_SURFFLAGS, VTYPE_SET | VTYPE_GET), 1);
    ASSERT_EQ(VTypeAddPacket(type, ZT_PACKET_DISPLACE, VTYPE_SET | VTYPE_GET), 1);
    void* s = nullptr;
    ASSERT_EQ(Slice(hide, type, &s), ZTe_OK);
    GenVector* v = GVCreate("sample", type, 0);
    ASSERT_MADE(v);
    vectors.push_back(v);
    auto* flags = static_cast<ZtSurfFlags*>(GVPacket(v, VPacketOffset("sample", ZT_PACKET_SURFFLAGS), GV_WRITE));
    auto* displace = static_cast<ZtDisplace*>(GVPacket(v, VPacketOffset("sample", ZT_PACKET_DISPLACE), GV_WRITE));
    ASSERT_MADE(flags);
    ASSERT_MADE(displace);
    flags->surfFlags = 0x2F30;
    flags->shadeRate = 0.5f;
    displace->amount = 2.0f;
    EXPECT_EQ(Evaluate(s, v), ZTe_OK);
    EXPECT_EQ(flags->surfFlags, 0);
    EXPECT_EQ(flags->shadeRate, 0.5f);
    EXPECT_EQ(displace->amount, 0.0f);
    XObjectRelease(s);
    XObjectRelease(hide);
}

TEST_F(LShaderTest, OneSliceShadesOnManyThreadsAtOnce)
{
    // 30 layers alternately adding one to a and b: b ends at 30.
    for (int i = 0; i < 30; ++i)
        ASSERT_NO_FATAL_FAILURE(
            Add(i, "n", i % 2 ? "lsh.a" : "lsh.b", i % 2 ? "lsh.b" : "lsh.a", 1, 0, &kPlainMethods));
    ASSERT_EQ(Slice(shader, Request({"lsh.a", "lsh.b"}), &slice), ZTe_OK);
    const int a = Index("lsh.a"), b = Index("lsh.b");
    std::vector<std::thread> threads;
    std::vector<int> results(8, -1);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            GenVector* v = GVCreate(kCat, all, 0);
            if (!v)
                return;
            for (int k = 0; k < 200; ++k) {
                *static_cast<int32_t*>(GVPacket(v, a, GV_WRITE)) = 0;
                *static_cast<int32_t*>(GVPacket(v, b, GV_WRITE)) = 0;
                if (Evaluate(slice, v) != ZTe_OK)
                    break;
                results[t] = *static_cast<int32_t*>(GVPacket(v, b, GV_READ));
            }
            GVDestroy(v);
        });
    for (auto& th : threads)
        th.join();
    for (int r : results)
        EXPECT_EQ(r, 30);
}

} // namespace
