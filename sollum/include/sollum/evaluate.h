// evaluate.h -- the arithmetic expression evaluator of the value types.
//
// Display texts of numeric values are read as expressions: "2^3", "-(1+2)*2",
// "2 + 50cm". The evaluator works on pairs {value, dimension}: a number with
// a unit has dimension 1, a bare number 0; products add dimensions, quotients
// subtract them, and sums first bring both sides to the higher dimension
// with the term set's converter.
//
// Operators: '+' and '-' (precedence 1), '*' and '/' (2), '^' (3). Operators
// of equal precedence group from the left, '^' included: 2^3^2 is 64.
// A leading '-' is a unary sign. Evaluation stops at the terminator, the end
// of the text or the first character that starts no term; what was read
// before it is the result (0 with dimension 0 when nothing was read).
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef struct ExprPair
{
    double value;
    int32_t dimension;
} ExprPair;

// Reads one term at text into *out (preset to {0, 0}); answers the position
// after it, or null when no term starts there.
typedef const char* (*ExprTermFn)(const char* text, ExprPair* out);
// Converts value by `power` powers of the term set's unit (multiplied for a
// positive power, divided for a negative one).
typedef double (*ExprConvertFn)(double value, int32_t power);

typedef struct ExprTermSet
{
    ExprTermFn term;
    ExprConvertFn convert;
} ExprTermSet;

SOLLUM_EXTERN_C_BEGIN

// Evaluates text up to `terminator` (0: the whole text) and answers the
// position where evaluation stopped.
SOLLUM_API const char* ExprEvaluate(const char* text, const ExprTermSet* terms, ExprPair* out,
                                    int terminator);

// The built-in term sets: bare numbers; numbers with "pixels"; numbers with
// '%'; angles in degrees (the degree sign, minutes "'" and seconds '"').
SOLLUM_API const ExprTermSet* ExprPlainTerms(void);
SOLLUM_API const ExprTermSet* ExprPixelTerms(void);
SOLLUM_API const ExprTermSet* ExprPercentTerms(void);
SOLLUM_API const ExprTermSet* ExprAngleTerms(void);

// Brings a result to dimension 1: multiplied by factor (1 - d) times below 1,
// divided (d - 1) times above 1. A bare number is so taken in the unit.
SOLLUM_API double ExprToUnit(const ExprPair* pair, double factor);

SOLLUM_EXTERN_C_END
