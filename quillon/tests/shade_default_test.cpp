// shade_default_test.cpp -- the default shader: its channels, pass table,
// the passes that shade and write the settings, its counter under many
// threads; the effect display; the default surface parameters of a bin.
#include "shade_fixture.h"

#include <string.h>

#include <thread>
#include <vector>

#include <quillon/itemtype.h>

namespace {

TEST_F(ShadeTest, TheDefaultShaderTypeAndItsPassTable)
{
    const int32_t type = CineLookupType("defaultShader");
    ASSERT_GT(type, 0);
    CineItem* d = CineItemCreate(scene, type);
    ASSERT_MADE(d);
    EXPECT_EQ(TLayerFlags(d), 0x20010u);
    EXPECT_EQ(CineItemLookupChannel(d, "shadeRate"), 6);
    EXPECT_EQ(CineItemLookupChannel(d, "fogColor.R"), 13);
    EXPECT_EQ(CineItemLookupChannel(d, "visOccl"), 28);

    DefaultShaderFilter shader;
    DefaultShaderDefaults(&shader);
    EXPECT_EQ(shader.visibility, 0x2F30u);
    const std::pair<const char*, int> passes[] = {{"surfFog", 10},     {"surfFlags", 9}, {"sample.bump", 8},
                                                  {"shade.opacity", 0}, {"shade.output", 1}, {"fur", -1}};
    for (const auto& [name, pass] : passes)
        EXPECT_EQ(DefaultShaderPassIndex(&shader, name), pass) << name;
    shader.writes = DEFSHADE_WRITES_OUTPUT | DEFSHADE_WRITES_DIFFUSE;
    EXPECT_EQ(DefaultShaderPassIndex(&shader, "shade.output"), 3);
}

TEST_F(ShadeTest, ShadingRunsOnlyWithGeometryAndTheFlagsKeepVisibilityWithoutWritesFlags)
{
    DefaultShaderFilter shader;
    DefaultShaderDefaults(&shader);
    ZtShadeOutput out{};
    out.color[0] = 0.3f;
    DefaultShaderPackets s{};
    s.output = &out;
    const int before = DefaultShaderShadingCalls(3);
    for (int pass = 0; pass < 8; ++pass)
        DefaultShaderEvaluate(&shader, &s, pass);
    EXPECT_EQ(out.color[0], 0.3f) << "no geometry: left as it was";
    s.hasGeometry = 1;
    DefaultShaderEvaluate(&shader, &s, 3);
    EXPECT_EQ(DefaultShaderShadingCalls(3), before + 1);

    ZtSurfFlags flags{};
    flags.surfFlags = 0x2 | 0x10; // transparent, casts shadows
    s.flags = &flags;
    shader.visibility = 0x100; // camera only
    shader.writesFlags = 0;
    shader.indMult = 0.5f;
    shader.lightLink = 0;
    DefaultShaderEvaluate(&shader, &s, 9);
    EXPECT_EQ(flags.surfFlags, 0x2 | 0x10) << "visibility kept";
    EXPECT_FLOAT_EQ(flags.indMult, 0.5f);
    EXPECT_EQ(flags.indType, 2);
    EXPECT_EQ(flags.lightLink, 0);
    shader.writesFlags = 1;
    DefaultShaderEvaluate(&shader, &s, 9);
    EXPECT_EQ(flags.surfFlags, 0x2 | 0x100);

    ZtSampleBump bump{};
    s.bump = &bump;
    DefaultShaderEvaluate(&shader, &s, 8);
    EXPECT_EQ(bump.update, 1);
}

TEST_F(ShadeTest, TheEvaluationCountIsExactAcrossThreads)
{
    DefaultShaderFilter shader;
    DefaultShaderDefaults(&shader);
    DefShadeEvalClearCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shader] {
            ZtSurfFlags flags{};
            DefaultShaderPackets s{};
            s.flags = &flags;
            for (int i = 0; i < 10000; ++i)
                DefaultShaderEvaluate(&shader, &s, 9);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(DefShadeEvalCount(), 80000);
    DefShadeEvalClearCount();
    EXPECT_EQ(DefShadeEvalCount(), 0);
}

TEST_F(ShadeTest, TheEffectDisplayTintsScalarsTowardRedOrShowsGrey)
{
    struct Case
    {
        float v;
        uint32_t word;
        float expected[3];
    };
    const Case cases[] = {
        {0.5f, 0x10, {0.6f, 0.2f, 0.3f}}, // tint: r' = v + (1 - v) r ...
        {0.0f, 0x10, {0.2f, 0.4f, 0.6f}}, // a value of 0 changes nothing
        {0.5f, 0x30, {0.5f, 0.5f, 0.5f}}, // 0x20 set: grey
        {0.5f, 0x90, {0.5f, 0.5f, 0.5f}}, // 0x80 with a scalar: grey
        {0.25f, 0x0, {0.25f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        ZtShadeOutput out{};
        out.color[0] = 0.2f;
        out.color[1] = 0.4f;
        out.color[2] = 0.6f;
        const float value[4] = {c.v, 0, 0, 0};
        FxShadeEvaluate(value, c.word, &out, nullptr, 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(out.color[k], c.expected[k]) << c.v << " " << c.word << " " << k;
        EXPECT_EQ(out.alpha, 1.0f);
    }
    ZtShadeOutput out{};
    out.alpha = 0.5f;
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0};
    FxShadeEvaluate(colour, 0x11, &out, nullptr, 0);
    EXPECT_FLOAT_EQ(out.color[2], 0.3f);
    EXPECT_EQ(out.alpha, 0.5f) << "a colour leaves alpha";
    EXPECT_EQ(FxShadePassIndex("surfFlags"), 1);
    EXPECT_EQ(FxShadePassIndex("shade.opacity"), 2);
    EXPECT_EQ(FxShadePassIndex("shade.output"), 0);
}

TEST_F(ShadeTest, TheDefaultSurfaceParametersShowTheAskedComponent)
{
    ZtSampleParms p;
    DefaultSurfaceParms(nullptr, &p);
    EXPECT_FLOAT_EQ(p.diffColor[1], 0.8f);
    EXPECT_FLOAT_EQ(p.diffAmount, 1.0f);
    EXPECT_FLOAT_EQ(p.specExpU, 16.0f);
    EXPECT_FLOAT_EQ(p.specExpV, 16.0f);
    EXPECT_FLOAT_EQ(p.bumpAmp, 0.02f);
    DefaultSurfaceParms("rough", &p);
    EXPECT_FLOAT_EQ(p.specColor[0], 1.0f);
    EXPECT_FLOAT_EQ(p.specAmount, 0.4f);
    EXPECT_FLOAT_EQ(p.diffAmount, 0.0f);
    DefaultSurfaceParms("tranAmount", &p);
    EXPECT_EQ(p.matFlags, ZT_MAT_TRANSPARENT);
    DefaultSurfaceParms("Rough", &p); // names are exact: the default
    EXPECT_FLOAT_EQ(p.diffAmount, 1.0f);
}

} // namespace
