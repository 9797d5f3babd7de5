// Tests of channel definitions: tag lists and the records they make (vector
// components, colour types, gradients, types not found), the add-channel
// object's refusals and its kept failure, descriptors, defaults set later,
// and the copies a package gets at its set-up.
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <capture.h>
#include <fault_points.h>

#include <sollum/exotype.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include "../src/item_internal.h"
#include "item_fixture.h"

namespace {

const TextHint kMirror[] = {{0, "x"},    {1, "y"},  {2, "z"},   {3, "xw"},
                            {4, "yw"},   {5, "zw"}, {6, "off"}, {0, "=assembly-mirror"},
                            {0, nullptr}};

int TypeCode(const ChannelDef* def)
{
    return static_cast<ExoType*>(def->valueType)->code;
}

struct ChanDefTest : SceneTest
{
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
        ASSERT_EQ(CinePackageDefine("Probe"), 1);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < CinePackageDefChannelCount("Probe"); ++i)
            names.push_back(CinePackageDefChannel("Probe", i)->name);
        return names;
    }
    const ChannelDef* At(int i) const { return CinePackageDefChannel("Probe", i); }
};

TEST_F(ChanDefTest, GroupMirrorChannelFromVariadicAndTypedLists)
{
    ASSERT_EQ(CinePackageAddChannel("Probe", 1, "mirror", 1, nullptr, 5, 6, 8, kMirror, 0, 9, 1, nullptr), 1);
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "twin", 1, 0, nullptr},  {CINECHAN_INTEGER, nullptr, 6, 0, nullptr},
        {CINECHAN_HINTS, nullptr, 0, 0, kMirror}, {CINECHAN_INTERNAL, nullptr, 0, 0, nullptr},
        {CINECHAN_BEGIN, nullptr, 0, 0, nullptr},
    };
    ASSERT_EQ(CinePackageAddChannelTags("Probe", tags, 5), 1);
    ASSERT_EQ(Names(), (std::vector<std::string>{"mirror", "twin"}));
    for (int i = 0; i < 2; ++i) {
        const ChannelDef* def = At(i);
        EXPECT_EQ(def->owner, nullptr);
        EXPECT_EQ(TypeCode(def), EXOCODE_INTEGER);
        EXPECT_EQ(def->defaultInt, 6);
        EXPECT_EQ(def->defaultFloat, 6.0);
        EXPECT_EQ(def->hints, kMirror);
        EXPECT_EQ(def->internal, 1);
        EXPECT_EQ(def->storageMode, 1);
        EXPECT_EQ(def->vectorBase, i);
    }
}

TEST_F(ChanDefTest, VectorComponentsAndColourTypes)
{
    DebugCapture capture;
    DBenable(2);
    const int added = CinePackageAddChannel("Probe", 1, "tint", 19, nullptr, 6, 4, 4, 0.75, //
                                            1, "glow", 2, nullptr, 6, 3,                    //
                                            1, ".uv", 0, "float", 6, 1,                     //
                                            1, "pos", 0, "distance", 6, 2, 1, nullptr);
    DBenable(0);
    ASSERT_EQ(added, 1);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"tint.R", "tint.G", "tint.B", "tint.A", "glow.R", "glow.G", "glow.B",
                                        "X", "Y", "pos.X", "pos.Y", "pos.Z"}));
    const std::vector<int> bases = {0, 0, 0, 0, 4, 4, 4, 7, 7, 9, 9, 9};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(At(i)->vectorBase, bases[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(TypeCode(At(2)), EXOCODE_COLOR1);
    EXPECT_EQ(TypeCode(At(3)), EXOCODE_PERCENT);
    EXPECT_EQ(At(3)->defaultFloat, 0.75);
    EXPECT_EQ(At(3)->defaultInt, 1); // rounded to the nearest
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(TypeCode(At(i)), EXOCODE_COLOR1) << i;
    EXPECT_NE(capture.str().find("RGB channels glow defined with non-color exo-type!\n"), std::string::npos);
    EXPECT_EQ(capture.str().find("RGB channels tint"), std::string::npos);
}

TEST_F(ChanDefTest, StorageTypesAndGradients)
{
    ASSERT_EQ(CinePackageAddChannel("Probe", 1, "ramp", 2, nullptr, 3, 0, nullptr, //
                                    1, "label", 2, nullptr, 3, 0, "string",        //
                                    1, "count", 1, nullptr, 3, 0, nullptr, 1, nullptr),
              1);
    EXPECT_EQ(At(0)->storageMode, 3);
    EXPECT_EQ(At(0)->storageType, At(0)->valueType);
    EXPECT_EQ(At(0)->defaultValue, nullptr);
    EXPECT_EQ(At(1)->storageMode, 4);
    EXPECT_NE(At(1)->defaultValue, nullptr);
    EXPECT_EQ(At(2)->storageMode, 4); // integer over integer is no gradient
}

TEST_F(ChanDefTest, TypeNotFoundLeavesThePreviousChannelOpen)
{
    ASSERT_EQ(CinePackageAddChannel("Probe", 1, "speed", 2, nullptr, //
                                    1, "ghost", 0, "noSuchType", 5, 7, 9, 3, 0, nullptr, 6, 2, 1, nullptr),
              1);
    ASSERT_EQ(Names(), (std::vector<std::string>{"speed.X", "speed.Y", "speed.Z"}));
    EXPECT_EQ(At(0)->defaultInt, 7);
    EXPECT_EQ(At(0)->defaultFloat, 7.0);
    EXPECT_EQ(At(0)->internal, 1);
    EXPECT_EQ(At(0)->storageType, nullptr); // tag 3 after the type not found changes nothing
    EXPECT_EQ(At(0)->storageMode, 2);
}

TEST_F(ChanDefTest, FailuresRaiseAndKeepEarlierChannels)
{
    struct Case
    {
        const char* what;
        int result;
        ZTresult code;
        std::vector<std::string> names;
    };
    std::vector<Case> cases;
    // A bad name after a good channel.
    {
        const int r =
            CinePackageAddChannel("Probe", 1, "good", 2, nullptr, 1, "bad name", 2, nullptr, 1, nullptr);
        cases.push_back({"bad name", r, Latched(), Names()});
    }
    // A hint table before any channel: kept, raised at the next named channel.
    ASSERT_EQ(CinePackageDefine("Probe2"), 1);
    {
        const int r = CinePackageAddChannel("Probe2", 8, kMirror, 0, 1, "late", 1, nullptr, 1, nullptr);
        cases.push_back({"kept hints failure", r, Latched(), {}});
    }
    // A kept failure at the end of the list is dropped.
    ASSERT_EQ(CinePackageDefine("Probe3"), 1);
    EXPECT_EQ(CinePackageAddChannel("Probe3", 8, kMirror, 0, 1, nullptr), 1);
    {
        const int r = CinePackageAddChannel("Probe3", 1, "a", 1, nullptr, 6, 9, 1, nullptr);
        cases.push_back({"vector code outside 0-4", r, Latched(), {}});
    }
    {
        const int r =
            CinePackageAddChannel("Probe3", 1, std::string(600, 'a').c_str(), 1, nullptr, 1, nullptr);
        cases.push_back({"600-character name", r, Latched(), {}});
    }
    {
        const int r = CinePackageAddChannel("NoSuchPackage", 1, "a", 1, nullptr, 1, nullptr);
        cases.push_back({"unknown package", r, Latched(), {}});
    }
    EXPECT_EQ(cases[0].result, 0);
    EXPECT_EQ(cases[0].code, ZTe_INVALIDARG);
    EXPECT_EQ(cases[0].names, std::vector<std::string>{"good"});
    EXPECT_EQ(cases[1].result, 0);
    EXPECT_EQ(cases[1].code, ZTe_NOTFOUND);
    EXPECT_EQ(CinePackageDefChannelCount("Probe2"), 0);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(cases[i].result, 0) << cases[i].what;
        EXPECT_EQ(cases[i].code, ZTe_INVALIDARG) << cases[i].what;
    }
    EXPECT_EQ(CinePackageDefChannelCount("Probe3"), 0); // "a" was open, never completed
    EXPECT_EQ(cases[4].result, 0);
    EXPECT_EQ(cases[4].code, ZTe_NOTFOUND);
}

// Drives the add-channel object as a package's DefineChannels does.
struct AddChannelTest : SceneTest
{
    using Body = std::function<void(IZtAddChannel*)>;
    // Defines a package whose channels body defines, and sets it up.
    CinePackage* Run(Body body)
    {
        const std::string name = "Probe" + std::to_string(++packages);
        bodies.push_back(std::move(body));
        EXPECT_EQ(CinePackageDefine(name.c_str()), 1);
        EXPECT_EQ(CinePackageAddChanFunc(
                      name.c_str(),
                      [](void* data, void* adder) {
                          (*static_cast<Body*>(data))(static_cast<IZtAddChannel*>(adder));
                          return ZTe_OK;
                      },
                      &bodies.back()),
                  ZTe_OK);
        EXPECT_GT(CineDefineType(0, locator, nullptr), 0);
        CinePackage* package = CinePackageFind(name.c_str());
        Package_ChanLookup(package, "");
        return package;
    }
    int packages = 0;
    std::list<Body> bodies;
};

TEST_F(AddChannelTest, RefusalsAreKept)
{
    struct Case
    {
        const char* what;
        bool open;
        ZTresult (*call)(IZtAddChannel*);
        ZTresult code;
    };
    const Case cases[] = {
        {"storage without a channel", false,
         [](IZtAddChannel* a) { return a->table->ChannelStorage(a, "float"); }, ZTe_NOTFOUND},
        {"hints without a channel", false,
         [](IZtAddChannel* a) { return a->table->ChannelHints(a, kMirror); }, ZTe_NOTFOUND},
        {"default without a channel", false,
         [](IZtAddChannel* a) { return a->table->ChannelDefault(a, 1, 1); }, ZTe_NOTFOUND},
        {"name that is no identifier", false,
         [](IZtAddChannel* a) { return a->table->ChannelBegin(a, "9lives", "float"); }, ZTe_INVALIDARG},
        {"unknown type", false, [](IZtAddChannel* a) { return a->table->ChannelBegin(a, "x", "nope"); },
         ZTe_INVALIDARG},
        {"unknown vector mode", true, [](IZtAddChannel* a) { return a->table->ChannelVector(a, "XYZW"); },
         ZTe_INVALIDARG},
        {"unknown storage type", true, [](IZtAddChannel* a) { return a->table->ChannelStorage(a, "nope"); },
         ZTe_INVALIDARG},
        {"gradient over an integer", true,
         [](IZtAddChannel* a) { return a->table->ChannelGradientInput(a, "integer"); }, ZTe_INVALIDARG},
        {"vector defaults of a scalar", true,
         [](IZtAddChannel* a) {
             const double v[4] = {1, 2, 3, 4};
             return a->table->ChannelDefaultVector(a, v);
         },
         ZTe_NOACCESS},
    };
    for (const Case& c : cases) {
        std::vector<ZTresult> codes;
        CinePackage* package = Run([&](IZtAddChannel* a) {
            if (c.open)
                codes.push_back(a->table->ChannelBegin(a, "open", "float"));
            codes.push_back(c.call(a));
            codes.push_back(a->table->ChannelBegin(a, "next", "float"));
        });
        std::vector<ZTresult> expected = {c.code, c.code};
        if (c.open)
            expected.insert(expected.begin(), ZTe_OK);
        EXPECT_EQ(codes, expected) << c.what;
        // The kept failure fails the package's set-up.
        EXPECT_EQ(Package_ChanLookup(package, "next"), nullptr) << c.what;
    }
}

TEST_F(AddChannelTest, VectorDefaultsAndGradientInput)
{
    CinePackage* package = Run([](IZtAddChannel* a) {
        const double v[4] = {0.25, 1.5, -2.5, 9};
        EXPECT_EQ(a->table->ChannelBegin(a, "spot", "float"), ZTe_OK);
        EXPECT_EQ(a->table->ChannelVector(a, "XY"), ZTe_OK);
        EXPECT_EQ(a->table->ChannelDefault(a, 4.0, 4), ZTe_OK);
        EXPECT_EQ(a->table->ChannelDefaultVector(a, v), ZTe_OK);
        EXPECT_EQ(a->table->ChannelBegin(a, "fade", "percent"), ZTe_OK);
        EXPECT_EQ(a->table->ChannelGradientInput(a, "time"), ZTe_OK);
    });
    ASSERT_EQ(CineItemPackageChannelCount(package), 3);
    EXPECT_EQ(Package_ChanLookup(package, "spot.X")->defaultFloat, 0.25);
    EXPECT_EQ(Package_ChanLookup(package, "spot.Y")->defaultFloat, 1.5);
    EXPECT_EQ(Package_ChanLookup(package, "spot.Y")->defaultInt, 2);
    EXPECT_EQ(Package_ChanLookup(package, "spot.Y")->owner, package);
    const ChannelDef* fade = Package_ChanLookup(package, "fade");
    EXPECT_EQ(fade->storageMode, 3);
    EXPECT_EQ(static_cast<ExoType*>(fade->storageType)->code, EXOCODE_TIME);
}

// Each allocation of a definition fails in turn: a list whose last channel
// could not be completed answers failure and adds none of its records.
TEST_F(ChanDefTest, AChannelThatCannotBeCompletedFailsTheList)
{
    long points = 0;
    for (long n = 1;; ++n) {
        const std::string package = "Walk" + std::to_string(n);
        ASSERT_EQ(CinePackageDefine(package.c_str()), 1);
        int result = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            result = CinePackageAddChannel(package.c_str(), 1, "pos", 0, "distance", 6, 2, 1, nullptr);
            fired = faults.fired();
        }
        Latched();
        const int count = CinePackageDefChannelCount(package.c_str());
        if (!fired) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(count, 3);
            points = n - 1;
            break;
        }
        EXPECT_EQ(count, result ? 3 : 0) << n;
    }
    EXPECT_GT(points, 3);
}

TEST_F(ChanDefTest, DescriptorsAndDefaultsSetLater)
{
    const ChannelDescriptor desc[] = {
        {"steps", 1, 0, 3.9, -1, kMirror, 0},
        {"offset", 3, 2, 0.5, 2, nullptr, 0},
        {"never", 2, 0, 0, -1, nullptr, 0},
    };
    DebugCapture capture;
    DBenable(1);
    ASSERT_EQ(CinePackageAddChannelDesc("Probe", desc, 2), 1);
    DBenable(0);
    EXPECT_NE(capture.str().find("old-style texture channel definition: offset"), std::string::npos);
    ASSERT_EQ(Names(), (std::vector<std::string>{"steps", "offset.X", "offset.Y", "offset.Z"}));
    EXPECT_EQ(At(0)->defaultInt, 3); // truncated toward zero
    EXPECT_EQ(At(0)->hints, kMirror);
    EXPECT_EQ(At(2)->defaultFloat, 0.5);

    const double offsets[3] = {1, 2, 3};
    CinePackageSetDefault("Probe", "offset", offsets);
    const int32_t steps = 11;
    CinePackageSetDefault("Probe", "steps", &steps);
    CinePackageSetDefault("Probe", "nothing", offsets);
    EXPECT_EQ(At(0)->defaultInt, 11);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(At(1 + i)->defaultFloat, offsets[i]) << i;
}

TEST_F(ChanDefTest, SetUpCopiesDefinitionsWithTheirOwner)
{
    ASSERT_EQ(CinePackageAddChannel("Probe", 1, "mirror", 1, nullptr, 5, 6, 1, "label", 2, nullptr, 3, 0,
                                    "string", 1, nullptr),
              1);
    const int32_t probe = CineDefineType(0, locator, nullptr);
    ASSERT_GT(probe, 0);
    CinePackage* package = CinePackageFind("Probe");
    ASSERT_MADE(package);
    ChannelDef* mirror = Package_ChanLookup(package, "mirror");
    ASSERT_NE(mirror, nullptr);
    EXPECT_NE(mirror, At(0));
    EXPECT_NE(mirror->name, At(0)->name);
    EXPECT_EQ(mirror->owner, package);
    EXPECT_EQ(mirror->defaultInt, 6);
    ChannelDef* label = Package_ChanLookup(package, "label");
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->defaultValue, nullptr);
    EXPECT_NE(label->defaultValue, At(1)->defaultValue);
    EXPECT_EQ(CineItemPackageChannelCount(package), 2);
}

} // namespace
