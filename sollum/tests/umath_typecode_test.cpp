// Value text by type code, ordinals, value tracks and compound types.
#include <gtest/gtest.h>

#include <assert_made.h>
#include <fault_points.h>

#include <math.h>
#include <string.h>

#include <string>

#include <sollum/block.h>
#include <sollum/exotype.h>
#include <sollum/typecode.h>
#include <sollum/units.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "umath_stream_util.h"
#include "umath_test_util.h"

namespace {

using TypeCodeTest = ValueTypesTest;

std::string Dotted(const char* ordinal)
{
    char text[64];
    EXPECT_EQ(OrdinalEncode(ordinal, text, sizeof(text)), 1);
    return text;
}

std::string Between(const char* lowText, const char* highText)
{
    char low[16] = "", high[16] = "", out[40];
    if (*lowText) {
        EXPECT_NE(OrdinalPull(lowText, low, 15), nullptr);
    }
    if (*highText) {
        EXPECT_NE(OrdinalPull(highText, high, 15), nullptr);
    }
    OrdinalGenerate(low, high, out);
    // The result sorts strictly between its bounds.
    if (*low) {
        EXPECT_LT(strcmp(low, out), 0) << lowText;
    }
    if (*high) {
        EXPECT_LT(strcmp(out, high), 0) << highText;
    }
    return Dotted(out);
}

TEST(Ordinals, GenerateBetween)
{
    struct Row
    {
        const char* low;
        const char* high;
        const char* out;
    };
    const Row rows[] = {
        {"", "", "128"},           {"128", "", "132"},
        {"", "128", "124"},        {"128", "132", "130"},
        {"128", "129", "128.128"}, {"255", "", "255.128"},
        {"", "2", "1.128"},        {"", "4", "3"},
        {"252", "", "255"},        {"128", "128.5", "128.3"},
        {"1", "", "1.128"},        {"128.200", "129", "128.204"},
        {"", "1.1.7", "1.1.3"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Between(r.low, r.high), r.out) << r.low << " / " << r.high;

    // Appending and prepending without end.
    char last[64] = "", next[64];
    for (int i = 0; i < 40; ++i) {
        OrdinalGenerate(last, "", next);
        if (*last) {
            ASSERT_LT(strcmp(last, next), 0);
        }
        strcpy(last, next);
    }
    char first[64] = "";
    for (int i = 0; i < 40; ++i) {
        OrdinalGenerate("", first, next);
        if (*first) {
            ASSERT_LT(strcmp(next, first), 0);
        }
        strcpy(first, next);
    }
}

TEST(Ordinals, TextAndFractions)
{
    char ord[16];
    char text[16];
    ASSERT_NE(OrdinalPull("128.132", ord, 15), nullptr);
    EXPECT_EQ(OrdinalEncode(ord, text, 8), 1);
    EXPECT_STREQ(text, "128.132");
    EXPECT_EQ(OrdinalEncode(ord, text, 7), 0);
    EXPECT_EQ(OrdinalPull("3.0.5", ord, 15), nullptr);
    EXPECT_EQ(OrdinalPull("256", ord, 15), nullptr);
    const char* at = OrdinalPull("12.7x", ord, 15);
    ASSERT_NE(at, nullptr);
    EXPECT_STREQ(at, "x");
    EXPECT_EQ(Dotted(ord), "12.7");
    at = OrdinalPull("1.2.3", ord, 2);
    EXPECT_STREQ(at, ".3");
    EXPECT_EQ(Dotted(ord), "1.2");

    EXPECT_EQ(Dotted(OrdinalFraction(1, 2)), "129");
    EXPECT_EQ(strlen(OrdinalFraction(1, 1000)), 2u);
    const std::string third = OrdinalFraction(1, 3); // the buffer is reused
    EXPECT_LT(strcmp(third.c_str(), OrdinalFraction(2, 3)), 0);
}

TEST_F(TypeCodeTest, TextByCode)
{
    double x = 1.5;
    char text[32] = "untouched";
    EncodeValue(EXOCODE_DISTANCE, &x, text, sizeof(text));
    EXPECT_STREQ(text, "1.5 m");
    EncodeValueRaw(EXOCODE_ANGLE, &x, text, sizeof(text));
    EXPECT_STREQ(text, "85.9437");
    DecodeValue(EXOCODE_DISTANCE, "20cm", &x);
    EXPECT_NEAR(x, 0.2, 1e-12);
    DecodeValueRaw(EXOCODE_ANGLE, "90", &x);
    EXPECT_NEAR(x, M_PI / 2, 1e-12);
    strcpy(text, "untouched");
    EncodeValue(0, &x, text, sizeof(text));
    EncodeValue(999, &x, text, sizeof(text));
    DecodeValue(999, "5", &x);
    EXPECT_STREQ(text, "untouched");
    EXPECT_NEAR(x, M_PI / 2, 1e-12);

    EXPECT_EQ(ExoTypeSupportsStrings(ExoTypeLookup(0, "float")), 1);
    EXPECT_EQ(ExoTypeSupportsStrings(nullptr), 0);

    Value v("integer");
    void* object = ExoValueToExport(v.type(), v.raw(), 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ExoValueExtract("integer", object), v.raw());
    EXPECT_EQ(ExoValueExtract("+thing", object), object);
    XObjectRelease(object);
}

TEST_F(TypeCodeTest, TracksWithDetents)
{
    ExoTrack* t = ExoTrackCreate(EXOCODE_ANGLE);
    ASSERT_NE(t, nullptr);
    const double deg = M_PI / 180;
    ExoTrackSetFloat(t, 89.9 * deg);
    ExoTrackDelta(t, 1); // lands on 90 degrees: a major mark
    EXPECT_NEAR(ExoTrackFloat(t), 90 * deg, 1e-12);
    ExoTrackDelta(t, 36); // swallowed
    EXPECT_NEAR(ExoTrackFloat(t), 90 * deg, 1e-12);
    ExoTrackDelta(t, 1);
    EXPECT_NEAR(ExoTrackFloat(t), 90.1 * deg, 1e-12);
    ExoTrackSetFloat(t, 89.9 * deg);
    ExoTrackDelta(t, 1);
    ExoTrackDelta(t, -1); // turning back resets the hold at once
    EXPECT_NEAR(ExoTrackFloat(t), 89.9 * deg, 1e-12);
    ExoTrackDetents(t, 0);
    ExoTrackSetFloat(t, 89.9 * deg);
    ExoTrackDelta(t, 2);
    EXPECT_NEAR(ExoTrackFloat(t), 90.1 * deg, 1e-12);
    double out = 0;
    ExoTrackGet(t, &out);
    EXPECT_NEAR(out, 90.1 * deg, 1e-12);
    ExoTrackDestroy(t);

    // A distance track on the unit grid: mark 2, a hold of 36 (12 coarse).
    UnitSystemSet(0);
    t = ExoTrackCreate(EXOCODE_DISTANCE);
    ASSERT_MADE(t);
    ExoTrackSetScale(t, 0.01); // grid of NiceUnitStep(1.0) = 1 m; steps of 1 cm
    EXPECT_EQ(t->step.flags, static_cast<uint32_t>(EXOSTEP_UNITS));
    ExoTrackSetFlags(t, EXOSTEP_COARSE | 0x40);
    EXPECT_EQ(t->step.flags, static_cast<uint32_t>(EXOSTEP_UNITS | EXOSTEP_COARSE));
    ExoTrackSetFlags(t, 0);
    ExoTrackSetFloat(t, 0.99);
    ExoTrackDelta(t, 1);
    EXPECT_NEAR(ExoTrackFloat(t), 1.0, 1e-12);
    EXPECT_EQ(t->hold, 36);
    ExoTrackSetFlags(t, EXOSTEP_COARSE);
    ExoTrackSetFloat(t, 2.01);
    ExoTrackDelta(t, -1);
    EXPECT_NEAR(ExoTrackFloat(t), 2.0, 1e-12);
    EXPECT_EQ(t->hold, 12);
    ExoTrackDestroy(t);

    // Integer tracks hold one increment after every step (four with fine steps).
    t = ExoTrackCreate(EXOCODE_INTEGER);
    ASSERT_MADE(t);
    ExoTrackSetInt(t, 7);
    ExoTrackDelta(t, 4);
    EXPECT_EQ(ExoTrackInt(t), 9);
    int32_t five = 5;
    ExoTrackSet(t, &five);
    EXPECT_EQ(ExoTrackInt(t), 5);
    ExoTrackDestroy(t);

    EXPECT_EQ(ExoTrackCreate(999), nullptr);
}

TEST_F(TypeCodeTest, CompoundTypes)
{
    static const ExoCompMember kMembers[] = {
        {0x53495A45, "size", "distance"}, // 'SIZE'
        {0x4E414D45, "name", "string"},   // 'NAME'
        {0x50414952, "pair", "@ip"},      // 'PAIR': a letter compound
        {0, nullptr, nullptr},
    };
    ExoType* type = ExoCompNewType_FromDef("test.compound", kMembers);
    ASSERT_NE(type, nullptr);
    EXPECT_GE(type->code, EXO_FIRST_DYNAMIC_CODE);
    EXPECT_EQ(ExoTypeLookup(0, "test.compound"), type);

    void** a = ExoCompNew(type);
    ASSERT_MADE(a);
    void** b = ExoCompNew(type);
    ASSERT_MADE(b);
    double size = 2.5;
    EXPECT_EQ(ExoCompSet(type, a, 0x53495A45, &size), 1);
    EXPECT_EQ(ExoCompSet(type, a, 0x4E414D45, const_cast<char*>("box")), 1);
    EXPECT_EQ(ExoCompSet(type, a, 0x12345678, &size), -1);
    ExoType* mt = nullptr;
    auto* got = reinterpret_cast<double*>(ExoCompGet(type, a, 0x53495A45, &mt));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, 2.5);
    EXPECT_STREQ(mt->name, "distance");
    EXPECT_STREQ(reinterpret_cast<char*>(ExoCompGet(type, a, 0x4E414D45, nullptr)), "box");
    EXPECT_EQ(ExoCompGet(type, a, 0x50414952, &mt), 0); // no value yet
    ASSERT_MADE(mt);
    EXPECT_STREQ(mt->name, "@ip");

    // The letter compound member: members 0xF00 and 0xF01.
    ExoType* pairType = nullptr;
    void* pair = ExoCompExoGet(type, a, 0x50414952, &pairType);
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pairType, ExoTypeLookup(0, "@ip"));
    int32_t seven = 7;
    double half = 0.5;
    ASSERT_EQ(ExoCompSet(pairType, pair, 0xF00, &seven), 1);
    ASSERT_EQ(ExoCompSet(pairType, pair, 0xF01, &half), 1);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(ExoCompGet(pairType, pair, 0xF00, nullptr)), 7);
    EXPECT_EQ(ExoTypeLookup(0, "@iq"), nullptr); // 'q' names no type

    // Copy takes present members and drops absent ones; raw is copy.
    double other = 9;
    ExoCompSet(type, b, 0x53495A45, &other);
    ASSERT_EQ(type->modify(type, b, EXOOP_RAW, a), 1);
    EXPECT_EQ(*reinterpret_cast<double*>(ExoCompGet(type, b, 0x53495A45, nullptr)), 2.5);
    EXPECT_STREQ(reinterpret_cast<char*>(ExoCompGet(type, b, 0x4E414D45, nullptr)), "box");
    void* bPair = ExoCompExoGet(type, b, 0x50414952, nullptr);
    EXPECT_EQ(*reinterpret_cast<double*>(ExoCompGet(pairType, bPair, 0xF01, nullptr)), 0.5);
    ExoCompSet(type, a, 0x4E414D45, nullptr); // clears the member
    ExoCompSet(type, b, EXOOP_COPY, a);
    EXPECT_EQ(ExoCompGet(type, b, 0x4E414D45, nullptr), 0);

    // Writing from a getter that gives nothing leaves every member out.
    int calls = 0;
    ExoCompWrite(
        &calls, nullptr, type,
        [](void*, void* user1, uint32_t, int) -> void* {
            ++*static_cast<int*>(user1);
            return nullptr;
        },
        nullptr);
    EXPECT_EQ(calls, 3);

    ExoCompFree(type, a);
    ExoCompFree(type, b);
}

// A member type whose stream form is one 32-bit integer.
intptr_t CountQuery(ExoType*, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_RAW)
        return reinterpret_cast<intptr_t>(value);
    if (op == EXOOP_STREAM)
        return BlkWriteI4(static_cast<IZtBlockWrite*>(arg), static_cast<int32_t*>(value), 1);
    return 0;
}

intptr_t CountModify(ExoType*, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_RAW:
    case EXOOP_COPY:
        *static_cast<int32_t*>(value) = *static_cast<int32_t*>(arg);
        return 1;
    case EXOOP_STREAM:
        return BlkReadI4(static_cast<IZtBlockRead*>(arg), static_cast<int32_t*>(value), 1);
    default:
        return -1;
    }
}

ExoType s_count = {"test.count", 0, sizeof(int32_t), nullptr, nullptr, CountQuery, CountModify};

TEST_F(TypeCodeTest, CompoundsStreamAsNestedBlocks)
{
    ASSERT_EQ(StreamStartup(), 1);
    if (!ExoTypeLookup(0, "test.count")) {
        ASSERT_NE(ExoTypeDefine(&s_count), 0);
    }
    static const ExoCompMember kMembers[] = {
        {0x41414141, "first", "test.count"},  // 'AAAA'
        {0x42424242, "second", "test.count"}, // 'BBBB'
        {0x43434343, "third", "test.count"},  // 'CCCC'
        {0, nullptr, nullptr},
    };
    ExoType* type = ExoCompNewType_FromDef("test.counts", kMembers);
    ASSERT_NE(type, nullptr);

    struct Source
    {
        int32_t first = 7, third = -2;
    } source;
    WriteStream* out = MemStrmWriteCreate();
    IZtBlockWrite* writer = BlkWriteCreate(out, BLK_MODE_BINARY);
    static const BlockDesc kOuter[] = {{0x54455354, "test"}, {0, nullptr}}; // 'TEST'
    BlkWriteBlock(writer, &kOuter[0], 0);
    ExoCompWrite(
        &source, nullptr, type,
        [](void*, void* user1, uint32_t id, int) -> void* {
            auto* s = static_cast<Source*>(user1);
            return id == 0x41414141 ? &s->first : id == 0x43434343 ? &s->third : nullptr;
        },
        writer);
    BlkWriteEnd(writer);
    BlkWriteDestroy(writer);
    const int64_t length = out->length;
    auto* bytes = static_cast<unsigned char*>(MemStrmWritePurge(out, nullptr));
    StrmWriteDestroy(out);
    // Inside the outer block, two member blocks of 4 bytes each: 'AAAA' 0 0 0 4 <7>, 'CCCC' 0 0 0 4 <-2>.
    ASSERT_EQ(length, 32);
    EXPECT_EQ(memcmp(bytes, "TEST\0\0\0\x18", 8), 0);
    EXPECT_EQ(memcmp(bytes + 8, "AAAA\0\0\0\4\0\0\0\7CCCC\0\0\0\4\xff\xff\xff\xfe", 24), 0);

    ReadStream* in = MemStrmReadCreate(bytes, length, 1);
    MemStrmFreeBlock(bytes);
    ASSERT_MADE(in);
    IZtBlockRead* reader = BlkReadCreate(in, BLK_MODE_BINARY);
    ASSERT_MADE(reader);
    ASSERT_EQ(BlkFindBlock(reader, kOuter, 0), 0x54455354u);
    struct Seen
    {
        int32_t values[3] = {0, 0, 0};
        int present = 0;
    } seen;
    ExoCompRead(
        &seen, nullptr, type,
        [](void*, void* user1, uint32_t id, void* raw) {
            auto* s = static_cast<Seen*>(user1);
            if (!raw)
                return;
            ++s->present;
            s->values[id == 0x41414141 ? 0 : id == 0x42424242 ? 1 : 2] = *static_cast<int32_t*>(raw);
        },
        reader);
    BlkReadEnd(reader);
    BlkReadDestroy(reader);
    StrmReadDestroy(in);
    EXPECT_EQ(seen.present, 2);
    EXPECT_EQ(seen.values[0], 7);
    EXPECT_EQ(seen.values[2], -2);
    StreamShutdown();
}

// A compound of built-in members, one of them itself a compound, written
// through the stream operation and read back in every block form.
TEST_F(TypeCodeTest, ACompoundCopyThatCannotMakeAMemberFails)
{
    static const ExoCompMember kMembers[] = {
        {0x57494454, "width", "distance"}, // 'WIDT'
        {0x48474854, "height", "float"},   // 'HGHT'
        {0, nullptr, nullptr},
    };
    ExoType* type = ExoCompNewType_FromDef("test.extent", kMembers);
    ASSERT_NE(type, nullptr);
    void** source = ExoCompNew(type);
    ASSERT_MADE(source);
    double width = 2, height = 3;
    ASSERT_EQ(ExoCompSet(type, source, 0x57494454, &width), 1);
    ASSERT_EQ(ExoCompSet(type, source, 0x48474854, &height), 1);
    // Each allocation of the copy fails in turn: a copy answering 1 holds
    // every member, one that lost a member answers 0.
    for (long n = 1;; ++n) {
        void** copy = ExoCompNew(type);
        ASSERT_MADE(copy);
        intptr_t copied = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            copied = type->modify(type, copy, EXOOP_COPY, source);
            fired = FaultPoints::fired();
        }
        const bool whole =
            ExoCompGet(type, copy, 0x57494454, nullptr) && ExoCompGet(type, copy, 0x48474854, nullptr);
        ExoCompFree(type, copy);
        EXPECT_EQ(copied, whole ? 1 : 0) << n;
        if (!fired) {
            EXPECT_TRUE(whole);
            break;
        }
    }
    ExoCompFree(type, source);
}

TEST_F(TypeCodeTest, CompoundOfBuiltInMembersRoundTrips)
{
    ASSERT_EQ(StreamStartup(), 1);
    static const ExoCompMember kPair[] = {
        {0x4C454654, "left", "integer"}, // 'LEFT'
        {0x52474854, "right", "float"},  // 'RGHT'
        {0, nullptr, nullptr},
    };
    static const ExoCompMember kShape[] = {
        {0x4E414D45, "name", "string"},    // 'NAME'
        {0x53495A45, "size", "distance"},  // 'SIZE'
        {0x53484F57, "show", "boolean"},   // 'SHOW'
        {0x41584953, "axis", "axis"},      // 'AXIS'
        {0x4D454D20, "cache", "memory"},   // 'MEM '
        {0x504F5320, "pos", "float3"},     // 'POS '
        {0x5846524D, "xform", "matrix3"},  // 'XFRM'
        {0x44415445, "made", "date"},      // 'DATE'
        {0x50414952, "pair", "test.pair"}, // 'PAIR'
        {0x4E4F5420, "unset", "integer"},  // 'NOT ', never set
        {0, nullptr, nullptr},
    };
    ExoType* pairType = ExoCompNewType_FromDef("test.pair", kPair);
    ExoType* type = ExoCompNewType_FromDef("test.shape", kShape);
    ASSERT_NE(pairType, nullptr);
    ASSERT_NE(type, nullptr);

    void** value = ExoCompNew(type);
    ASSERT_MADE(value);
    double size = 1.5, cache = 1536, made = 2011036, right = -0.25;
    int32_t show = 1, axis = 2, left = -9;
    double pos[3] = {1, -2, 0.5};
    const double xform[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
    ASSERT_EQ(ExoCompSet(type, value, 0x4E414D45, const_cast<char*>("box \"one\"")), 1);
    ASSERT_EQ(ExoCompSet(type, value, 0x53495A45, &size), 1);
    ASSERT_EQ(ExoCompSet(type, value, 0x53484F57, &show), 1);
    ASSERT_EQ(ExoCompSet(type, value, 0x41584953, &axis), 1);
    ASSERT_EQ(ExoCompSet(type, value, 0x4D454D20, &cache), 1);
    ASSERT_EQ(ExoCompSet(type, value, 0x504F5320, pos), 1);
    ASSERT_EQ(ExoCompSet(type, value, 0x5846524D, const_cast<double*>(xform)), 1);
    ASSERT_EQ(ExoCompSet(type, value, 0x44415445, &made), 1);
    void* pair = ExoCompExoGet(type, value, 0x50414952, nullptr);
    ASSERT_MADE(pair);
    ASSERT_EQ(ExoCompSet(pairType, pair, 0x4C454654, &left), 1);
    ASSERT_EQ(ExoCompSet(pairType, pair, 0x52474854, &right), 1);

    for (int mode : {BLK_MODE_BINARY, BLK_MODE_TEXT, BLK_MODE_XML_DECL}) {
        SCOPED_TRACE(mode);
        const std::string bytes = StreamOut(type, value, mode);
        void** back = ExoCompNew(type);
        ASSERT_MADE(back);
        const int read = StreamIn(type, back, bytes, mode);
        if (read != 1)
            ExoCompFree(type, back);
        ASSERT_EQ(read, 1);
        for (uint32_t m = 0; kShape[m].id; ++m) {
            const uint32_t id = kShape[m].id;
            if (id == 0x50414952 || id == 0x4E4F5420)
                continue;
            // The text forms write floats with six significant digits, too
            // few for a date (2011036 comes back as 2011040).
            if (id == 0x44415445 && mode != BLK_MODE_BINARY)
                continue;
            ExoType* mt = nullptr;
            void* mine = ExoCompExoGet(type, value, id, &mt);
            void* theirs = ExoCompExoGet(type, back, id, nullptr);
            ASSERT_NE(theirs, nullptr) << kShape[m].name;
            ASSERT_MADE(mine);
            ASSERT_MADE(mt);
            EXPECT_EQ(mt->modify(mt, theirs, EXOOP_COMPARE, mine), 0) << kShape[m].name;
        }
        EXPECT_EQ(ExoCompGet(type, back, 0x4E4F5420, nullptr), 0); // still absent
        void* backPair = ExoCompExoGet(type, back, 0x50414952, nullptr);
        ASSERT_NE(ExoCompGet(pairType, backPair, 0x4C454654, nullptr), 0);
        ASSERT_NE(ExoCompGet(pairType, backPair, 0x52474854, nullptr), 0);
        EXPECT_EQ(*reinterpret_cast<int32_t*>(ExoCompGet(pairType, backPair, 0x4C454654, nullptr)), -9);
        EXPECT_EQ(*reinterpret_cast<double*>(ExoCompGet(pairType, backPair, 0x52474854, nullptr)), -0.25);
        if (mode == BLK_MODE_BINARY) {
            // The string member's block comes first: 'NAME', its length, the text
            // and one zero byte.
            EXPECT_EQ(bytes.substr(8, 18),
                      std::string("NAME\0\0\0\x0A"
                                  "box \"one\"\0",
                                  18));
        }
        ExoCompFree(type, back);
    }
    ExoCompFree(type, value);
    StreamShutdown();
}

} // namespace
