// shade_material_test.cpp -- the advanced material: its channels and type,
// the parameters it fills from its channels (specular exponents from
// roughness and anisotropy, flags), its pass table and the passes.
#include "shade_fixture.h"

#include <math.h>
#include <string.h>

#include <vector>

#include <quillon/itemtype.h>

namespace {

// The channel values of a new material (indexes 6 to 60).
std::vector<double> Defaults()
{
    std::vector<double> ch(MATERIAL_CHANNEL_COUNT, 0.0);
    auto set = [&](int index, double v) { ch[static_cast<size_t>(index - MATERIAL_FIRST_CHANNEL)] = v; };
    for (int i : {6, 7, 8, 10, 11, 12, 14, 15, 16, 18, 19, 20, 26, 27, 28})
        set(i, 1.0);
    for (int i : {22, 23, 24})
        set(i, 0.8);
    set(9, 0.8);
    set(13, 0.2);
    set(35, 0.4);
    set(39, 1.0);
    set(43, 0.005);
    set(44, 0.5);
    set(45, -666.0);
    set(46, 0.005);
    set(47, 0.02);
    set(48, 1.0);
    set(49, 0.6981317007977318);
    for (int i : {55, 56, 57})
        set(i, 64);
    return ch;
}

void Set(std::vector<double>& ch, int index, double v)
{
    ch[static_cast<size_t>(index - MATERIAL_FIRST_CHANNEL)] = v;
}

TEST_F(ShadeTest, TheMaterialTypeHasItsChannelsAtTheirIndexes)
{
    const int32_t type = CineLookupType("advancedMaterial");
    ASSERT_GT(type, 0);
    EXPECT_EQ(TLayerFlags(nullptr), 0u);
    CineItem* m = CineItemCreate(scene, type);
    ASSERT_MADE(m);
    EXPECT_EQ(TLayerFlags(m), 0x40128u);
    const std::pair<const char*, int> at[] = {{"diffCol.R", 6}, {"diffAmt", 9},   {"tranAmt", 21}, {"rough", 35},
                                              {"smooth", 48},   {"smAngle", 49}, {"dblSided", 50}, {"uvMap", 60}};
    for (const auto& [name, index] : at)
        EXPECT_EQ(CineItemLookupChannel(m, name), index) << name;
    EXPECT_EQ(CineChannelCount(m), 61);
    EXPECT_DOUBLE_EQ(CineActionValue(CineActionGetDefault(scene, 0), m, 45, 0.0), -666.0);
    const std::pair<int, int> classes[] = {{0, 1}, {47, 1}, {60, 1}, {18, 66}, {21, 66}, {50, 16}, {35, 2}};
    for (const auto& [channel, update] : classes)
        EXPECT_EQ(MaterialUpdateClass(channel), update) << channel;
}

TEST_F(ShadeTest, SpecularExponentsFollowRoughnessAndAnisotropy)
{
    struct Case
    {
        double rough, aniso;
        const char* uv;
        double expU, expV; // in units of e
        bool keepsUV;
    };
    const Case cases[] = {
        {0.0, 0.0, nullptr, 1, 1, false},  {1.0, 0.0, nullptr, 1, 1, false}, {0.4, 0.2, "uv", 2, 0.5, true},
        {0.4, -0.2, "uv", 0.5, 2, true},   {0.4, 0.2, nullptr, 1, 1, false}, {0.4, 0.2, "(none)", 1, 1, false},
        {0.4, 0.0, "uv", 1, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<double> ch = Defaults();
        Set(ch, 35, c.rough);
        Set(ch, 36, c.aniso);
        MaterialFilter m;
        MaterialFilterInit(&m, ch.data(), c.uv, nullptr, 1.0, 0, 0);
        const double e = pow(2.0, 10.0 * (1.0 - sqrt(c.rough)) + 4.0);
        SCOPED_TRACE(testing::Message() << c.rough << " " << c.aniso << " " << (c.uv ? c.uv : "null"));
        EXPECT_FLOAT_EQ(m.parms.specExpU, static_cast<float>(e * c.expU));
        EXPECT_FLOAT_EQ(m.parms.specExpV, static_cast<float>(e * c.expV));
        EXPECT_EQ(m.uvMap[0] != 0, c.keepsUV);
    }
    MaterialFilter m;
    std::vector<double> ch = Defaults();
    Set(ch, 35, 0.0);
    MaterialFilterInit(&m, ch.data(), nullptr, nullptr, 1.0, 0, 0);
    EXPECT_FLOAT_EQ(m.parms.specExpU, 16384.0f); // 2^14
    Set(ch, 35, 1.0);
    MaterialFilterInit(&m, ch.data(), nullptr, nullptr, 1.0, 0, 0);
    EXPECT_FLOAT_EQ(m.parms.specExpU, 16.0f); // 2^4
    EXPECT_FLOAT_EQ(m.parms.unit, 1.0f);
    EXPECT_FLOAT_EQ(m.parms.bump, -666.0f);
}

TEST_F(ShadeTest, MaterialPassesWriteTheirPackets)
{
    const std::pair<const char*, int> passes[] = {{"surfFlags", 2},      {"shade.output", 0}, {"shade.opacity", 1},
                                                  {"displace", 3},       {"sample.stencil", 4}, {"fur", 5},
                                                  {"sample.bump", 6},    {"sample.parms", -1}, {nullptr, -1}};
    for (const auto& [name, pass] : passes)
        EXPECT_EQ(MaterialPassIndex(name), pass) << (name ? name : "null");

    std::vector<double> ch = Defaults();
    Set(ch, 50, 1.0);  // double sided
    Set(ch, 21, 0.5);  // transparent
    Set(ch, 51, 1.0);  // physical
    struct Case
    {
        double opacity;
        int32_t before, after;
    };
    const Case flagCases[] = {{0.5, 0x30003 | 0x100, 0x30003 | 0x100 | 0x10003},
                              {1.0, 0x30003 | 0x100, 0x100 | 0x10003}};
    for (const Case& c : flagCases) {
        MaterialFilter m;
        MaterialFilterInit(&m, ch.data(), nullptr, nullptr, c.opacity, 0, 0);
        ZtSurfFlags flags{};
        flags.surfFlags = c.before;
        MaterialPackets s{};
        s.flags = &flags;
        MaterialEvaluate(&m, &s, 2);
        EXPECT_EQ(flags.surfFlags, c.after) << c.opacity;
        EXPECT_FLOAT_EQ(flags.refIndex, 1.0f);
    }

    // Pass 0 copies the parameters, sets the displacement distance and
    // raises the asked bound; pass 3 without a request clears the vector.
    MaterialFilter m;
    MaterialFilterInit(&m, ch.data(), nullptr, nullptr, 1.0, 0, 0);
    ZtSampleParms parms{};
    ZtDisplace disp{};
    disp.flag = 1;
    ZtSurfaceNormal normal{};
    normal.geoNormal[2] = 1.0f;
    normal.shadeNormal[0] = 1.0f;
    MaterialPackets s{};
    s.parms = &parms;
    s.displace = &disp;
    s.normal = &normal;
    MaterialEvaluate(&m, &s, 0);
    EXPECT_EQ(memcmp(&parms.diffColor, &m.parms.diffColor, sizeof parms.diffColor), 0);
    EXPECT_EQ(parms.uvSlot, -1);
    EXPECT_FLOAT_EQ(disp.scale, 0.02f);
    EXPECT_FLOAT_EQ(disp.largest, 0.02f);
    disp.flag = 0;
    disp.largest = 1.0f;
    disp.vector[1] = 3.0f;
    disp.amount = 2.0f;
    MaterialEvaluate(&m, &s, 3);
    EXPECT_EQ(disp.vector[1], 0.0f);
    EXPECT_EQ(disp.amount, 0.0f);
    EXPECT_EQ(normal.shadeNormal[2], 1.0f);
    EXPECT_EQ(normal.shadeNormal[0], 0.0f);
}

TEST_F(ShadeTest, AMaterialDrivingAnEffectWritesItsValueAndLeavesTheParameters)
{
    MaterialFilter m;
    std::vector<double> ch = Defaults();
    MaterialFilterInit(&m, ch.data(), nullptr, "diffColor", 1.0, 0, 0);
    m.effectValue[0] = 0.25; // read from the material's own parameters at creation
    m.effectValue[1] = 0.5;
    m.effectValue[2] = 0.75;
    EXPECT_EQ(m.effectMode, 1);
    EXPECT_EQ(m.opaque, 0);
    ZtSampleParms parms{};
    parms.diffAmount = 0.125f;
    ZtTextureOutput out{};
    ZtTextureInput in{};
    in.valueKind = 1;
    ZtSurfFlags flags{};
    flags.surfFlags = 0x3;
    MaterialPackets s{};
    s.parms = &parms;
    s.output = &out;
    s.input = &in;
    s.flags = &flags;
    for (int pass = 0; pass < 7; ++pass)
        MaterialEvaluate(&m, &s, pass);
    EXPECT_EQ(out.kind, 1);
    EXPECT_DOUBLE_EQ(out.a0, 1.0);
    EXPECT_DOUBLE_EQ(out.x0, 0.25);
    EXPECT_DOUBLE_EQ(out.c0[2], 0.75);
    EXPECT_FLOAT_EQ(parms.diffAmount, 0.125f) << "sample.parms untouched";
    EXPECT_EQ(flags.surfFlags, 0x3) << "the flags pass runs only for transparency";
}

} // namespace
