// number.h -- number conversion of the photometric text formats, always in
// the C locale: an optional sign ('+' or '-') and a decimal number with an
// optional fraction and exponent. Both formats store 32-bit floats, so a
// number beyond a float's range, an infinity or NaN is not a number here.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace lumen {

// Converts the number at p; on success stores it, advances p past exactly
// the characters used and answers true. Leaves p unchanged otherwise.
bool ParseNumber(const char*& p, double& out);

// Likewise for an integer ("12", "-3"); a fraction ("2.0") is read and
// dropped. Fails for values beyond 32 bits.
bool ParseInteger(const char*& p, int32_t& out);

// Where value lies in a list of angles: the first angle at or above it
// (upper) and the one before (lower, the same at index 0); both 0 when no
// angle reaches it. The weight runs from the lower angle (0) to the upper
// (1), and is 1 when the two are the same angle.
struct Bracket
{
    size_t lower = 0, upper = 0;
    double weight = 1.0;
};
Bracket Around(const float* angles, size_t count, double value);

} // namespace lumen
