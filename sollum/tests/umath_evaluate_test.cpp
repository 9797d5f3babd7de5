// The expression evaluator: precedence, grouping, signs, parentheses,
// dimensions and the built-in term sets.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/evaluate.h>
#include <sollum/exotype.h>

#include "umath_test_util.h"

namespace {

using ExprEvaluator = ValueTypesTest;

TEST_F(ExprEvaluator, PlainNumbers)
{
    struct Case
    {
        const char* text;
        double value;
        size_t stop; // where evaluation stopped
    };
    const Case cases[] = {
        {"2^3", 8, 3},
        {"2^3^2", 64, 5}, // equal precedence groups from the left, powers too
        {"1+2*3", 7, 5},
        {"2*3^2", 18, 5},
        {"10-4-3", 3, 6},
        {"8/2/2", 2, 5},
        {"-(1+2)*2", -6, 8},
        {"--3", 3, 3},
        {"2*-3", -6, 4},
        {"+4", 4, 2},
        {"1+", 1, 2},   // a trailing operator is dropped
        {"3)", 3, 1},   // ')' starts no term at the top level
        {"(1+2", 3, 4}, // an unclosed parenthesis ends with the text
        {"2 3", 2, 3},  // an operand right after another is skipped
        {"1.5e2 + .5", 150.5, 10},
        {"", 0, 0},
        {"  ", 0, 2},
        {"x+1", 0, 0},
        {"4 x", 4, 2},
    };
    for (const Case& c : cases) {
        ExprPair r = {99, 99};
        const char* end = ExprEvaluate(c.text, ExprPlainTerms(), &r, 0);
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.dimension, 0) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.stop) << c.text;
    }
}

TEST_F(ExprEvaluator, DeepNestingStopsInsteadOfOverflowing)
{
    std::string text(100000, '(');
    text += "1";
    ExprPair r;
    ExprEvaluate(text.c_str(), ExprPlainTerms(), &r, 0);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(*ExprEvaluate("((((2))))*3", ExprPlainTerms(), &r, 0), 0);
    EXPECT_DOUBLE_EQ(r.value, 6);
}

TEST_F(ExprEvaluator, DimensionsOfUnits)
{
    struct Case
    {
        const ExprTermSet* terms;
        const char* text;
        double value;
        int32_t dimension;
    };
    const double deg = M_PI / 180.0;
    const Case cases[] = {
        {ExprPercentTerms(), "50%", 0.5, 1},
        {ExprPercentTerms(), "50", 50, 0},
        {ExprPercentTerms(), "50%*2", 1.0, 1},
        {ExprPercentTerms(), "50+10%", 0.6, 1}, // the bare side is converted up
        {ExprPercentTerms(), "50%*50%", 0.25, 2},
        {ExprPercentTerms(), "50%/50%", 1.0, 0},
        {ExprPercentTerms(), "(20%)^2", 0.04, 2},
        {ExprPixelTerms(), "12 pixels", 12, 1},
        {ExprPixelTerms(), "12 pix", 12, 0}, // only the whole word counts
        {ExprPixelTerms(), "12", 12, 0},
        {ExprAngleTerms(), "90\xB0", 90 * deg, 1},
        {ExprAngleTerms(),
         "30\xB0"
         "15'",
         30.25 * deg, 1},
        {ExprAngleTerms(), "30 15'", 30.25 * deg, 1},
        {ExprAngleTerms(), "30 15'30\"", (30 + 15.5 / 60) * deg, 1},
        {ExprAngleTerms(), "45 + 1\xB0", 46 * deg, 1},
        {ExprAngleTerms(), "45", 45, 0},
    };
    for (const Case& c : cases) {
        ExprPair r;
        ExprEvaluate(c.text, c.terms, &r, 0);
        EXPECT_NEAR(r.value, c.value, 1e-12) << c.text;
        EXPECT_EQ(r.dimension, c.dimension) << c.text;
    }

    const ExprPair bare = {2.0, 0}, square = {4.0, 2}, unit = {3.0, 1};
    EXPECT_DOUBLE_EQ(ExprToUnit(&bare, 0.01), 0.02);
    EXPECT_DOUBLE_EQ(ExprToUnit(&square, 0.5), 8.0);
    EXPECT_DOUBLE_EQ(ExprToUnit(&unit, 0.5), 3.0);
}

TEST_F(ExprEvaluator, NumbersWithDistanceUnits)
{
    ExoType* distance = ExoTypeLookup(0, "distance");
    ASSERT_NE(distance, nullptr);
    struct Case
    {
        const char* text;
        double metres;
    };
    const Case cases[] = {
        {"2 + 50cm", 2.5}, {"3ft*2", 1.8288},   {"2", 2.0},          {"5'6\"", 1.6764},    {"12in", 0.3048},
        {"6 foo", 6.0},    {"1mil", 0.0000254}, {"1km - 1m", 999.0}, {"(1m)^2 / 2m", 0.5},
    };
    for (const Case& c : cases) {
        double value = -1;
        ASSERT_EQ(distance->modify(distance, &value, EXOOP_TEXT, const_cast<char*>(c.text)), 1);
        EXPECT_NEAR(value, c.metres, 1e-12) << c.text;
    }
}

} // namespace
