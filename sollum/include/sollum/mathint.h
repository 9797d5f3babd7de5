// mathint.h -- unbounded doubles as 32-bit integers.
#pragma once

#include <stdint.h>

#include <sollum/mathvec.h>

// An unbounded double (a parsed text, a stored or streamed value, a computed
// field) as a 32-bit integer, held inside the range; NaN gives 0.
// Toward zero:
inline int32_t UmathTruncate(double d)
{
    if (!(d == d))
        return 0;
    return d >= 2147483647.0 ? INT32_MAX : (d <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(d));
}

// To the nearest, as Dnint:
inline int32_t UmathRound(double d)
{
    if (!(d == d))
        return 0;
    return d >= 2147483647.0 ? INT32_MAX : (d <= -2147483648.0 ? INT32_MIN : Dnint(d));
}
