// umath_test_util.h -- small helpers of the value type tests.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <sollum/debug.h>
#include <sollum/exotype.h>

// Starts the value types for one test and stops them after it.
class ValueTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DBenable(1); // level-1 lines are part of what the tests check
        ASSERT_EQ(ExoTypeStartup(), 1);
    }
    void TearDown() override
    {
        ExoTypeShutdown();
        DBenable(0);
    }
};

// A test of the display systems: the systems are back in their start-up
// settings before and after each test (Reset).
class DisplaySystemsTest : public ValueTypesTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ValueTypesTest::SetUp());
        Reset();
    }
    void TearDown() override
    {
        Reset();
        ValueTypesTest::TearDown();
    }
    virtual void Reset() = 0;
};

// The text an encoder writes for x into room bytes; a test fails when it
// writes past the room.
inline std::string EncodedText(void (*encode)(char* buffer, double x, int room), double x, int room)
{
    std::string buffer(static_cast<size_t>(room) + 8, '#');
    buffer[0] = 0;
    encode(buffer.data(), x, room);
    EXPECT_EQ(buffer[static_cast<size_t>(room) + 1], '#') << "wrote past the room";
    return buffer.c_str();
}

// A value of a named type, freed by its type. A value that cannot be made
// (an unknown type, or a failed allocation under the allocation sweep) stops
// the test: an exception, which the test reports as its failure.
class Value
{
public:
    explicit Value(const char* typeName)
        : type_(ExoTypeLookup(0, typeName))
        , value_(type_ ? ExoAlloc(type_) : nullptr)
    {
        if (!value_)
            throw std::runtime_error(std::string("a value of type ") + typeName + " was not made");
    }
    ~Value()
    {
        if (value_)
            ExoFree(type_, value_);
    }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    ExoType* type() const { return type_; }
    void* raw() const { return value_; }
    double& d() const { return *static_cast<double*>(value_); }
    int32_t& i() const { return *static_cast<int32_t*>(value_); }
    double* v() const { return static_cast<double*>(value_); }

    // The display (or raw) text in a buffer of `length` bytes; "<none>" when
    // the encoder produced nothing.
    std::string Text(int length = 256, int op = EXOOP_TEXT) const
    {
        std::string buffer(static_cast<size_t>(length) + 8, '#');
        ExoTextBuf buf = {buffer.data(), length};
        if (!type_->query(type_, value_, op, &buf))
            return "<none>";
        if (buffer[static_cast<size_t>(length)] != '#')
            return "<overflow>";
        return std::string(buffer.c_str());
    }
    std::string Raw(int length = 256) const { return Text(length, EXOOP_RAWTEXT); }

    intptr_t Parse(const char* text, int op = EXOOP_TEXT) const
    {
        return type_->modify(type_, value_, op, const_cast<char*>(text));
    }
    intptr_t ParseRaw(const char* text) const { return Parse(text, EXOOP_RAWTEXT); }

    intptr_t Step(int32_t count, uint32_t flags = 0, double scale = 0.0) const
    {
        ExoStep step = {scale, count, flags};
        return type_->modify(type_, value_, EXOOP_STEP, &step);
    }
    intptr_t Detent() const { return type_->query(type_, value_, EXOOP_DETENT, nullptr); }

private:
    ExoType* type_;
    void* value_;
};
