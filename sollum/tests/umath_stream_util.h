// umath_stream_util.h -- the stream forms of values in the value type tests:
// a value written by its type into one block, and read back from it.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/stream.h>

#include "strm_block_util.h"
#include "umath_test_util.h"

// The value types and the block streams, started for one test.
class ValueStreamTest : public ValueTypesTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ValueTypesTest::SetUp());
        ASSERT_EQ(StreamStartup(), 1);
    }
    void TearDown() override
    {
        StreamShutdown();
        ValueTypesTest::TearDown();
    }
};

// The block that holds a value in these tests: 'VALU'.
inline const BlockDesc kValueBlock[] = {{0x56414C55, "value"}, {0, nullptr}};

// The value's stream form: the bytes of a stream in which a writer of the
// mode wrote the block 'VALU' holding what the type's EXOOP_STREAM query wrote.
inline std::string StreamOut(ExoType* type, void* value, int mode = BLK_MODE_BINARY)
{
    return WrittenBy(mode, [&](IZtBlockWrite* w) {
        const ZTresult code = CkptBoundary([&] {
            BlkWriteBlock(w, &kValueBlock[0], 0);
            type->query(type, value, EXOOP_STREAM, w);
            BlkWriteEnd(w);
            return ZTe_OK;
        });
        EXPECT_EQ(code, ZTe_OK) << type->name;
    });
}

// Reads a value of the type from the block 'VALU' of such bytes: the answer
// of the type's EXOOP_STREAM modify, -2 when the block is missing, or the
// failure code raised on the way.
// A stream or reader that could not be made stops the test (an exception).
inline intptr_t StreamIn(ExoType* type, void* value, const std::string& bytes, int mode = BLK_MODE_BINARY)
{
    ReadStream* s = MemStrmReadCreate(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    IZtBlockRead* r = BlkReadCreate(s, mode);
    if (!r) {
        StrmReadDestroy(s);
        throw std::runtime_error("the block reader was not made");
    }
    const intptr_t answer = CkptFrame(
        [&]() -> intptr_t {
            if (BlkFindBlock(r, kValueBlock, 0) != kValueBlock[0].id)
                return -2;
            const intptr_t a = type->modify(type, value, EXOOP_STREAM, r);
            BlkReadEnd(r);
            return a;
        },
        []() -> intptr_t { return CkptLatchCode(); });
    BlkReadDestroy(r);
    StrmReadDestroy(s);
    return answer;
}

// The binary bytes of a 'VALU' block holding the given data bytes.
inline std::string ValueBlockBytes(const std::string& data)
{
    const size_t n = data.size();
    std::string out = "VALU";
    out += static_cast<char>((n >> 24) & 255);
    out += static_cast<char>((n >> 16) & 255);
    out += static_cast<char>((n >> 8) & 255);
    out += static_cast<char>(n & 255);
    out += data;
    if (n & 1)
        out += '\0';
    return out;
}

// A value written in the mode and read back into a fresh value of its type.
class StreamedCopy : public Value
{
public:
    StreamedCopy(const Value& from, int mode = BLK_MODE_BINARY)
        : Value(from.type()->name)
    {
        answer_ = StreamIn(type(), raw(), StreamOut(from.type(), from.raw(), mode), mode);
    }
    intptr_t answer() const { return answer_; }

private:
    intptr_t answer_ = 0;
};
