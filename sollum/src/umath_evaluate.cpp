// The expression evaluator and the built-in term sets (plain numbers,
// pixels, percentages, angles).
#include <math.h>
#include <string.h>

#include <lingra/lang.h>
#include <lingra/match.h>

#include <sollum/evaluate.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>

#include "umath_internal.h"

namespace {

// Parentheses nest at most this deep; a deeper '(' starts no operand.
constexpr int kMaxDepth = 200;
constexpr double kDegree = 0.017453292519943295;

struct Item
{
    bool op;
    char symbol;
    ExprPair pair;
};

int Precedence(char op)
{
    switch (op) {
    case '+':
    case '-':
        return 1;
    case '*':
    case '/':
        return 2;
    case '^':
        return 3;
    default:
        return 0;
    }
}

// Dimensions stay within a range where every unit power is still a finite
// number or zero, so that no conversion loop runs long and no sum overflows.
int32_t ClampDimension(double d)
{
    return d > 400 ? 400 : (d < -400 ? -400 : static_cast<int32_t>(d));
}

bool IsOperator(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

ExprPair Apply(const ExprTermSet* terms, char op, ExprPair a, ExprPair b)
{
    ExprPair r = {0.0, 0};
    switch (op) {
    case '+':
    case '-': {
        const int32_t top = a.dimension > b.dimension ? a.dimension : b.dimension;
        double x = a.value, y = b.value;
        if (terms->convert) {
            if (top != a.dimension)
                x = terms->convert(x, top - a.dimension);
            if (top != b.dimension)
                y = terms->convert(y, top - b.dimension);
        }
        r.value = op == '+' ? x + y : x - y;
        r.dimension = top;
        break;
    }
    case '*':
        r.value = a.value * b.value;
        r.dimension = ClampDimension(static_cast<double>(a.dimension) + b.dimension);
        break;
    case '/':
        r.value = a.value / b.value;
        r.dimension = ClampDimension(static_cast<double>(a.dimension) - b.dimension);
        break;
    case '^': {
        r.value = pow(a.value, b.value);
        const double d = static_cast<double>(a.dimension) * b.value;
        r.dimension = !(fabs(d) <= 400) ? (d > 0 ? 400 : -400) : Dnint(d); // NaN too
        break;
    }
    default:
        break;
    }
    return r;
}

// The operand stack alternates operand, operator, operand, ...; pending
// operators only ever rise in precedence, so it never holds more than four
// operands.
struct Stack
{
    Item items[16];
    int n = 0;

    bool ExpectsOperand() const { return n == 0 || items[n - 1].op; }

    // Applies the operator below the top operand to the two top operands.
    void Reduce(const ExprTermSet* terms)
    {
        const ExprPair b = items[n - 1].pair;
        const char op = items[n - 2].symbol;
        const ExprPair a = items[n - 3].pair;
        n -= 2;
        items[n - 1].pair = Apply(terms, op, a, b);
    }
};

const char* Evaluate(const char* text, const ExprTermSet* terms, ExprPair* out, int terminator, int depth)
{
    Stack stack;
    double sign = 1.0;
    const char* p = text;
    for (;;) {
        p = PullWhite(p);
        const char c = *p;
        if (c == 0 || c == static_cast<char>(terminator))
            break;
        ExprPair operand = {0.0, 0};
        if (IsOperator(c)) {
            ++p;
            if (stack.ExpectsOperand()) {
                if (c == '-')
                    sign = -sign;
                continue;
            }
            while (stack.n >= 3 && Precedence(stack.items[stack.n - 2].symbol) >= Precedence(c))
                stack.Reduce(terms);
            stack.items[stack.n++] = Item{true, c, {0.0, 0}};
            continue;
        }
        if (c == '(') {
            if (depth >= kMaxDepth)
                break;
            p = Evaluate(p + 1, terms, &operand, ')', depth + 1);
            if (*p == ')')
                ++p;
        } else {
            const char* q = terms->term(p, &operand);
            if (!q)
                break;
            p = q;
        }
        if (stack.ExpectsOperand()) {
            operand.value *= sign;
            sign = 1.0;
            stack.items[stack.n++] = Item{false, 0, operand};
        }
    }
    if (stack.n > 0 && stack.items[stack.n - 1].op)
        --stack.n; // a trailing operator has no right operand
    while (stack.n >= 3)
        stack.Reduce(terms);
    *out = stack.n > 0 ? stack.items[0].pair : ExprPair{0.0, 0};
    return p;
}

double Unchanged(double value, int32_t)
{
    return value;
}

const char* PlainTerm(const char* text, ExprPair* out)
{
    return PullUDouble(text, &out->value);
}

const char* PixelTerm(const char* text, ExprPair* out)
{
    const char* p = PullUDouble(text, &out->value);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (*p && LingraMatch(p, "pixels", LINGRA_MATCH_LIMIT, 6)) {
        out->dimension = 1;
        p += strnlen(p, 6); // never past the end of a shorter text
    }
    return p;
}

const char* PercentTerm(const char* text, ExprPair* out)
{
    const char* p = PullUDouble(text, &out->value);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (*p == '%') {
        out->value *= 0.01;
        out->dimension = 1;
        ++p;
    }
    return p;
}

double PercentConvert(double value, int32_t power)
{
    if (UmathPercentSystem() != 0)
        return value;
    for (; power > 0; --power)
        value *= 0.01;
    for (; power < 0; ++power)
        value /= 0.01;
    return value;
}

const char* AngleTerm(const char* text, ExprPair* out)
{
    double degrees = 0.0;
    const char* p = PullUDouble(text, &degrees);
    if (!p)
        return nullptr;
    out->value = degrees;
    const char* q = PullWhite(p);
    const char* sign = LingraSpecial(LINGRA_SPECIAL_DEGREE);
    if (sign && *sign && strncmp(q, sign, strlen(sign)) == 0) {
        p = q + strlen(sign);
        out->value = degrees * kDegree;
        out->dimension = 1;
    }
    // Minutes, then optionally seconds: 30 15' or 30 15'30".
    double minutes = 0.0;
    const char* m = PullUDouble(p, &minutes);
    if (m && *m == '\'') {
        p = m + 1;
        double seconds = 0.0;
        const char* s = PullUDouble(p, &seconds);
        if (s && *s == '"') {
            p = s + 1;
            minutes += seconds / 60.0;
        }
        out->value = (degrees + minutes / 60.0) * kDegree;
        out->dimension = 1;
    }
    return p;
}

double AngleConvert(double value, int32_t power)
{
    for (; power > 0; --power)
        value *= kDegree;
    for (; power < 0; ++power)
        value /= kDegree;
    return value;
}

const ExprTermSet kPlain = {PlainTerm, Unchanged};
const ExprTermSet kPixel = {PixelTerm, Unchanged};
const ExprTermSet kPercent = {PercentTerm, PercentConvert};
const ExprTermSet kAngle = {AngleTerm, AngleConvert};

} // namespace

const char* ExprEvaluate(const char* text, const ExprTermSet* terms, ExprPair* out, int terminator)
{
    ExprPair ignored;
    if (!out)
        out = &ignored;
    if (!text || !terms || !terms->term) {
        *out = ExprPair{0.0, 0};
        return text;
    }
    return Evaluate(text, terms, out, terminator, 0);
}

const ExprTermSet* ExprPlainTerms(void)
{
    return &kPlain;
}

const ExprTermSet* ExprPixelTerms(void)
{
    return &kPixel;
}

const ExprTermSet* ExprPercentTerms(void)
{
    return &kPercent;
}

const ExprTermSet* ExprAngleTerms(void)
{
    return &kAngle;
}

double ExprToUnit(const ExprPair* pair, double factor)
{
    double v = pair->value;
    for (int32_t d = pair->dimension; d < 1; ++d)
        v *= factor;
    for (int32_t d = pair->dimension; d > 1; --d)
        v /= factor;
    return v;
}
