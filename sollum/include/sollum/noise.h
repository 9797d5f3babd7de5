// noise.h -- procedural noise: three-dimensional gradient noise (improved
// lattice noise with a quintic fade) and its fractal sums, and cellular
// noise fields (distances to the nearest scattered feature points, with the
// points' identifiers).
//
// All functions are pure: they read constant tables only, need no start-up
// and may be called from any thread.
//
// The double family answers values in the unit interval around 0.5 (0.5 at
// every integer lattice point); the float family answers signed values
// around 0 (0 at the lattice points). The lattice repeats every 256 units
// along each axis.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// (n + 1) / 2 for the signed lattice noise n at (x, y, z).
SOLLUM_API double PNoise3D(double x, double y, double z);
// The signed lattice noise n, computed in mixed single and double precision.
SOLLUM_API float FNoise3D(float x, float y, float z);

// The weighted mean of `octaves` octaves of PNoise3D: octave i has frequency
// frequencyRatio^i and weight amplitudeRatio^i. The sum stops early once a
// scaled coordinate exceeds 1,000,000 in magnitude. 0.5 for 0 octaves; a
// negative count gives the first octave alone.
SOLLUM_API double PNoiseFractal(double x, double y, double z, double amplitudeRatio, double frequencyRatio,
                                int octaves);
// As PNoiseFractal, but every later octave is also weighted by the running
// sum so far (divided by 0.75, clamped to [0, 1]) raised to `exponent`; an
// exponent of 0 or less gives PNoiseFractal.
SOLLUM_API double PNoiseFractalSV(double x, double y, double z, double amplitudeRatio, double frequencyRatio,
                                  int octaves, double exponent);
// The unnormalised sum of `octaves` octaves of FNoise3D at doubling
// frequencies, the first at half the given frequency; 0 for 0 octaves.
SOLLUM_API float FNoiseFractal(float x, float y, float z, float amplitudeRatio, int octaves);

// Cellular noise. Space is cut into unit cubes; each cube holds 0 to 5
// feature points with 32-bit identifiers, the same for every query.
//
// The distance from p to the nearest feature point; *id receives its
// identifier. When no point lies in the 27 cubes around p the result is
// sqrt(999999.9) and *id is left alone. `reserved` is not used.
SOLLUM_API double NField1(const double* p, int32_t* id, const void* reserved);
// dist[0], dist[1]: the distances to the nearest and second-nearest feature
// points; id[0], id[1] their identifiers (left alone where no point was
// found, the distance being sqrt(999999.9) there). Of two points at exactly
// the same distance the one found first comes first. `reserved` is not used.
SOLLUM_API void NField2(const double* p, double* dist, int32_t* id, const void* reserved);

SOLLUM_EXTERN_C_END
