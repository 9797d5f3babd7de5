// shade_default_build_test.cpp -- layered shaders built for a bin, a light
// and the environment: their fixed packets, the automatic default shader
// layer of a bin, and builds running while another thread evaluates a
// shader of the same bin.
#include "shade_fixture.h"

#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/xcom.h>

#include <quillon/iloc.h>
#include <quillon/itemtype.h>
#include <quillon/mbin.h>
#include <quillon/svec.h>
#include <quillon/tblx.h>

namespace {

class ShaderBuildTest : public ShadeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShadeTest::SetUp());
        ASSERT_EQ(ILocatorStartup(), 1);
        ilocStarted = true;
        ASSERT_EQ(TableauStartup(), 1);
        tableauStarted = true;
        ASSERT_MADE(item = CineItemCreate(scene, locator));
        ASSERT_MADE(bin = MeshBinLookup(item, nullptr));
        all = VTypeAllocate("sample");
        ASSERT_MADE(all);
        VTypeAddCategoryPackets(all);
    }
    void TearDown() override
    {
        for (void* object : held)
            XObjectRelease(object);
        if (all)
            XObjectRelease(all);
        CinemaCleanup();
        if (tableauStarted)
            TableauShutdown();
        if (ilocStarted)
            ILocatorShutdown();
        ShadeTest::TearDown();
    }
    void* Hold(void* object)
    {
        if (object)
            held.push_back(object);
        return object;
    }
    void* Build(MeshBin* forBin, CineItem* forItem, const char* component = nullptr)
    {
        return Hold(TLStackEvalTblx(nullptr, forBin, forItem, 1, 7, nullptr, nullptr, component, nullptr, nullptr,
                                    nullptr));
    }
    template <class T>
    static const T* Fixed(void* shader, const char* name)
    {
        uint32_t size = 0;
        const void* bytes = LShaderStatic(shader, name, &size);
        return bytes && size == sizeof(T) ? static_cast<const T*>(bytes) : nullptr;
    }
    // A slice of the shader for the packet (one reference), or null.
    void* SliceFor(void* shader, const char* packet)
    {
        void* type = Hold(VTypeAllocate("sample"));
        VTypeAddPacket(type, packet, VTYPE_SET);
        auto* ifc = static_cast<IZtTableauShader*>(shader);
        void* slice = nullptr;
        return ifc->table->Slice(ifc, type, nullptr, &slice) == ZTe_OK ? Hold(slice) : nullptr;
    }
    static ZTresult Run(void* slice, GenVector* v)
    {
        auto* ifc = static_cast<LShaderSliceTable* const*>(slice);
        return (*ifc)->Evaluate(slice, v);
    }

    bool tableauStarted = false;
    bool ilocStarted = false;
    CineItem* item = nullptr;
    MeshBin* bin = nullptr;
    void* all = nullptr;
    std::vector<void*> held;
};

TEST_F(ShaderBuildTest, ABinGetsTheFixedPacketsAndTheDefaultShaderLast)
{
    void* shader = Build(bin, item);
    ASSERT_MADE(shader);
    EXPECT_EQ(LShaderGetMeshBin(shader), bin);
    for (const char* name : {"sample.mask", "sample.driver", "texture.value"})
        EXPECT_NE(LShaderStatic(shader, name, nullptr), nullptr) << name;
    const auto* flags = Fixed<ZtSurfFlags>(shader, "surfFlags");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->surfFlags, 0x2F30);
    EXPECT_EQ(flags->indType, 2);
    EXPECT_FLOAT_EQ(flags->indSat, 1.0f);
    const auto* parms = Fixed<ZtSampleParms>(shader, "sample.parms");
    ASSERT_NE(parms, nullptr);
    EXPECT_FLOAT_EQ(parms->diffAmount, 1.0f);
    EXPECT_FLOAT_EQ(parms->specExpU, 16.0f);
    const auto* displace = Fixed<ZtDisplace>(shader, "displace");
    ASSERT_NE(displace, nullptr);
    EXPECT_FLOAT_EQ(displace->largest, 0.1f);
    EXPECT_EQ(LShaderType(shader), 1);
    const auto* type = static_cast<const int32_t*>(LShaderStatic(shader, "shaderType", nullptr));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type[1], 7);
    EXPECT_EQ(LShaderStatic(shader, "environment.color", nullptr), nullptr);

    // The default shader runs when the surface flags are asked for.
    void* slice = SliceFor(shader, "surfFlags");
    ASSERT_MADE(slice);
    GenVector* v = GVCreate("sample", all, 0);
    ASSERT_MADE(v);
    DefShadeEvalClearCount();
    EXPECT_EQ(Run(slice, v), ZTe_OK);
    EXPECT_EQ(DefShadeEvalCount(), 1);
    auto* out = static_cast<ZtSurfFlags*>(GVPacket(v, VPacketOffset("sample", "surfFlags"), GV_READ));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->surfFlags & 0x2F30, 0x2F30);
    GVDestroy(v);

    const auto* rough = Fixed<ZtSampleParms>(Build(bin, item, "rough"), "sample.parms");
    ASSERT_NE(rough, nullptr);
    EXPECT_FLOAT_EQ(rough->specAmount, 0.4f);
    EXPECT_FLOAT_EQ(rough->specColor[2], 1.0f);
}

TEST_F(ShaderBuildTest, LightsAndTheEnvironmentGetTheirColourAndNoDefaultShader)
{
    CineItem* lamp = CineItemCreate(scene, ILOC_TYPE_LIGHT);
    ASSERT_MADE(lamp);
    struct Case
    {
        CineItem* item;
        const char* has;
        const char* hasNot;
    };
    const Case cases[] = {{lamp, "light.color", "environment.color"},
                          {nullptr, "environment.color", "light.color"},
                          {item, nullptr, "light.color"}};
    for (const Case& c : cases) {
        void* shader = Build(nullptr, c.item);
        ASSERT_MADE(shader);
        if (c.has) {
            EXPECT_NE(LShaderStatic(shader, c.has, nullptr), nullptr) << c.has;
        }
        EXPECT_EQ(LShaderStatic(shader, c.hasNot, nullptr), nullptr) << c.hasNot;
        EXPECT_EQ(LShaderStatic(shader, "surfFlags", nullptr), nullptr);
        EXPECT_EQ(SliceFor(shader, "surfFlags"), nullptr) << "no layer writes the flags";
    }
}

// Builds are serialised; a shader already built is evaluated by another
// thread meanwhile without locks.
TEST_F(ShaderBuildTest, BuildsRunWhileAnotherThreadEvaluatesAShaderOfTheBin)
{
    void* shader = Build(bin, item);
    ASSERT_MADE(shader);
    void* slice = SliceFor(shader, "surfFlags");
    ASSERT_MADE(slice);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread evaluator([&] {
        GenVector* v = GVCreate("sample", all, 0);
        if (!v) {
            ++failures;
            return;
        }
        while (!done.load()) {
            if (Run(slice, v) != ZTe_OK)
                ++failures;
        }
        GVDestroy(v);
    });
    // Two threads build for the same bin at once: the builds take turns.
    auto builds = [&] {
        for (int i = 0; i < 50; ++i) {
            void* again = TLStackEvalTblx(nullptr, bin, item, 1, i, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
            if (!again)
                ++failures;
            else
                XObjectRelease(again);
        }
    };
    std::thread builder([&] { CkptBoundary([&] { builds(); }); });
    builds();
    builder.join();
    done = true;
    evaluator.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
