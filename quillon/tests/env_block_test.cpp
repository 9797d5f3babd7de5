// Tests of the envelope blocks: the "ends" block only for behaviours other
// than constant, in sides alone for unbroken keys, 32-bit times in the
// binary form and six digits in XML, keys loaded in time order whatever
// the file's order.
#include <math.h>
#include <string.h>

#include <functional>
#include <string>

#include <sollum/block.h>
#include <sollum/scan.h>
#include <sollum/stream.h>

#include "block_bytes.h"
#include "env_fixture.h"

namespace {

const BlockDesc kOuter = {ZT_ID4('E', 'N', 'V', 'L'), "envelope"};
const BlockDesc kOuterList[] = {kOuter, {0, nullptr}};
const BlockDesc kKeyDesc = {2, "key"};

class EnvBlockTest : public EnvTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EnvTest::SetUp());
        ASSERT_EQ(StreamStartup(), 1);
    }
    void TearDown() override
    {
        StreamShutdown();
        EnvTest::TearDown();
    }

    static std::string Written(int mode, const std::function<void(IZtBlockWrite*)>& body)
    {
        return BlockBytes(mode, kOuter, body);
    }

    static std::string Save(Env* env, int mode)
    {
        return Written(mode, [&](IZtBlockWrite* w) { EXPECT_EQ(EnvSave(env, w), 1); });
    }

    // A new envelope of the kind read from the data.
    Env* Load(const std::string& data, int mode, bool integer = false)
    {
        Env* env = Make(integer);
        ReadStream* s = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
        IZtBlockRead* r = BlkReadCreate(s, mode);
        const ZTresult code = CkptBoundary([&] {
            if (BlkFindBlock(r, kOuterList, 0))
                EnvLoad(env, r);
        });
        EXPECT_EQ(code, ZTe_OK);
        BlkReadDestroy(r);
        StrmReadDestroy(s);
        return env;
    }

    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(EnvBlockTest, BehavioursAndSidesRoundTrip)
{
    Env* env = Keyed({{0.0, 1.0}, {1.0 / 3.0, 2.0}, {1.0, 3.0}});
    std::string xml = Save(env, BLK_MODE_XML);
    EXPECT_EQ(Count(xml, "ends"), 0u); // both constant
    EXPECT_EQ(Count(xml, "<key"), 3u);
    Env* back = Load(Save(env, BLK_MODE_BINARY), BLK_MODE_BINARY);
    EXPECT_EQ(EnvPreBehavior(back), ENV_CONSTANT);
    EXPECT_EQ(EnvPostBehavior(back), ENV_CONSTANT);
    ASSERT_EQ(back->index.count, 3u);
    // The binary form keeps the nearest 32-bit float of the time.
    ASSERT_NE(EnvNextKey(back, 0.0), nullptr);
    EXPECT_EQ(EnvNextKey(back, 0.0)->time, static_cast<double>(static_cast<float>(1.0 / 3.0)));
    EXPECT_NE(EnvNextKey(back, 0.0)->time, 1.0 / 3.0);

    // Behaviours 2 and 4; a key broken in weight alone writes both sides.
    Step([&] {
        EnvSetPreBehavior(env, ENV_REPEAT);
        EnvSetPostBehavior(env, ENV_OFFSET_REPEAT);
        EnvKey* mid = EnvNextKey(env, 0.0);
        EnvKeySetWeightType(env, mid, 0, ENV_WEIGHT_MANUAL);
        EnvKeyBreak(env, mid, ENVKEY_BROKEN_WEIGHT);
        EnvKeySetWeightValue(env, mid, 1, 0.125);
    });
    const std::string binary = Save(env, BLK_MODE_BINARY);
    back = Load(binary, BLK_MODE_BINARY);
    EXPECT_EQ(EnvPreBehavior(back), ENV_REPEAT);
    EXPECT_EQ(EnvPostBehavior(back), ENV_OFFSET_REPEAT);
    EnvKey* mid = Ready(EnvNextKey(back, 0.0));
    EXPECT_EQ(EnvKeyGetBreakTypes(mid), static_cast<uint32_t>(ENVKEY_BROKEN_WEIGHT));
    EXPECT_EQ(EnvKeyGetWeightType(mid, 1), ENV_WEIGHT_MANUAL);
    EXPECT_EQ(EnvKeyGetWeightValue(mid, 1), 0.125);
    // An unbroken key is time, flags and four fields; a broken one four more.
    const std::string unbroken = Save(Keyed({{0.0, 1.0}}), BLK_MODE_BINARY);
    EXPECT_EQ(binary.size(), unbroken.size() * 3 + 16 /* "ends" */ + 16 /* the out side */ - 2 * 8);

    // Integer envelopes keep their values exactly.
    Env* ints = Make(true);
    Ready(EnvAddKeyInt(ints, 2.0, 123456789));
    Env* intsBack = Load(Save(ints, BLK_MODE_XML), BLK_MODE_XML, true);
    EXPECT_EQ(EnvKeyValueInt(EnvFirstKey(intsBack)), 123456789);
}

TEST_F(EnvBlockTest, KeysLoadInTimeOrder)
{
    // The XML form keeps six digits: two keys come back at one time, in order.
    Env* env = Keyed({{100000.2, 1.0}, {100000.4, 2.0}, {200000.0, 3.0}});
    const std::string xml = Save(env, BLK_MODE_XML);
    Env* back = Load(xml, BLK_MODE_XML);
    ASSERT_EQ(back->index.count, 3u);
    EXPECT_EQ(EnvFirstKey(back)->time, 100000.0);
    EXPECT_EQ(EnvKeyValue(EnvFirstKey(back)), 1.0);
    EXPECT_EQ(EnvLastKey(back)->time, 200000.0);

    // Keys written out of order are put in order.
    const std::string reversed = Written(BLK_MODE_BINARY, [](IZtBlockWrite* w) {
        for (float t : {3.0f, 1.0f, 2.0f}) {
            BlkWriteBlock(w, &kKeyDesc, ZT_BLOCK_INLINE);
            const uint32_t flags = 0;
            const int32_t sideFlags = ENV_SLOPE_LINEAR_IN;
            const float fields[3] = {t * 10.0f, 0.0f, 0.0f};
            BlkWriteFP(w, &t, 1);
            BlkWriteU4(w, &flags, 1);
            BlkWriteI4(w, &sideFlags, 1);
            BlkWriteFP(w, fields, 3);
            BlkWriteEnd(w);
        }
    });
    Env* sorted = Load(reversed, BLK_MODE_BINARY);
    ASSERT_EQ(sorted->index.count, 3u);
    EXPECT_EQ(EnvFirstKey(sorted)->time, 1.0);
    EXPECT_EQ(EnvLastKey(sorted)->time, 3.0);
    EXPECT_EQ(EnvEvaluate(sorted, 2.0), 20.0);
    EXPECT_EQ(EnvKeyGetSlopeType(EnvFirstKey(sorted), 0), ENV_SLOPE_LINEAR_IN);

    // Loading replaces keys and behaviours, without events.
    heard.clear();
    Env* target = Make();
    Ready(EnvAddKey(target, 9.0, 9.0));
    EnvSetPostBehavior(target, ENV_REPEAT);
    heard.clear();
    ReadStream* s = MemStrmReadCreate(reversed.data(), static_cast<int64_t>(reversed.size()), 0);
    IZtBlockRead* r = BlkReadCreate(s, BLK_MODE_BINARY);
    EXPECT_EQ(CkptBoundary([&] {
                  if (BlkFindBlock(r, kOuterList, 0))
                      EnvLoad(target, r);
              }),
              ZTe_OK);
    BlkReadDestroy(r);
    StrmReadDestroy(s);
    EXPECT_EQ(target->index.count, 3u);
    EXPECT_EQ(EnvPostBehavior(target), ENV_CONSTANT);
    EXPECT_TRUE(heard.empty());
}

} // namespace
