// noise_gradient.cpp -- gradient noise on a hashed integer lattice with a
// quintic fade, and its fractal sums.
#include <sollum/noise.h>

#include <math.h>
#include <stdint.h>

namespace {

// The lattice permutation, repeated once so that every hash index stays
// below 512 without wrapping.
constexpr int32_t kPermBase[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

struct PermTable
{
    int32_t p[512];
    constexpr PermTable()
        : p()
    {
        for (int i = 0; i < 512; i++)
            p[i] = kPermBase[i & 255];
    }
};
constexpr PermTable kPerm;
#define P (kPerm.p)

// The twelve cube-edge directions, padded to sixteen rows.
constexpr double kGrad[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1},
};

inline double Fade(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

inline double Lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

inline double Dot(int32_t hash, double x, double y, double z)
{
    const double* g = kGrad[hash & 15];
    return g[0] * x + g[1] * y + g[2] * z;
}

// The low eight bits of the floor of a coordinate. Beyond 2^63 every double
// is a multiple of 2^11 (and NaN has no cell), so those take cell 0.
inline int32_t CellIndex(double floored)
{
    const int64_t i = fabs(floored) < 9.2e18 ? static_cast<int64_t>(floored) : 0;
    return static_cast<int32_t>(i & 255);
}

struct Corners
{
    int32_t aa, ab, ba, bb;
};

inline Corners Hash(int32_t X, int32_t Y, int32_t Z)
{
    const int32_t A = P[X] + Y, B = P[X + 1] + Y;
    return {P[A] + Z, P[A + 1] + Z, P[B] + Z, P[B + 1] + Z};
}

// The signed noise from the cell indices, the fractions, their offsets and
// the fade values; the float family passes its single-precision values.
inline double Lattice(const Corners& h, double fx, double fy, double fz, double gx, double gy, double gz,
                      double u, double v, double w)
{
    const double c000 = Dot(P[h.aa], fx, fy, fz);
    const double c100 = Dot(P[h.ba], gx, fy, fz);
    const double c010 = Dot(P[h.ab], fx, gy, fz);
    const double c110 = Dot(P[h.bb], gx, gy, fz);
    const double c001 = Dot(P[h.aa + 1], fx, fy, gz);
    const double c101 = Dot(P[h.ba + 1], gx, fy, gz);
    const double c011 = Dot(P[h.ab + 1], fx, gy, gz);
    const double c111 = Dot(P[h.bb + 1], gx, gy, gz);
    return Lerp(w, Lerp(v, Lerp(u, c000, c100), Lerp(u, c010, c110)),
                Lerp(v, Lerp(u, c001, c101), Lerp(u, c011, c111)));
}

constexpr double kFractalLimit = 1000000.0;

inline bool BeyondLimit(double x, double y, double z)
{
    return fabs(x) > kFractalLimit || fabs(y) > kFractalLimit || fabs(z) > kFractalLimit;
}

} // namespace

double PNoise3D(double x, double y, double z)
{
    const double flx = floor(x), fly = floor(y), flz = floor(z);
    const double fx = x - flx, fy = y - fly, fz = z - flz;
    const Corners h = Hash(CellIndex(flx), CellIndex(fly), CellIndex(flz));
    const double n = Lattice(h, fx, fy, fz, fx - 1.0, fy - 1.0, fz - 1.0, Fade(fx), Fade(fy), Fade(fz));
    return (n + 1.0) * 0.5;
}

float FNoise3D(float x, float y, float z)
{
    const double flx = floor(static_cast<double>(x)), fly = floor(static_cast<double>(y)),
                 flz = floor(static_cast<double>(z));
    const float fx = x - static_cast<float>(flx), fy = y - static_cast<float>(fly),
                fz = z - static_cast<float>(flz);
    const float gx = fx - 1.0f, gy = fy - 1.0f, gz = fz - 1.0f;
    const float u = static_cast<float>(Fade(fx)), v = static_cast<float>(Fade(fy)),
                w = static_cast<float>(Fade(fz));
    const Corners h = Hash(CellIndex(flx), CellIndex(fly), CellIndex(flz));
    return static_cast<float>(Lattice(h, fx, fy, fz, gx, gy, gz, u, v, w));
}

double PNoiseFractal(double x, double y, double z, double amplitudeRatio, double frequencyRatio, int octaves)
{
    if (octaves == 0)
        return 0.5;
    double sum = PNoise3D(x, y, z);
    double weight = 1.0, amp = amplitudeRatio;
    for (int i = 1; i < octaves; i++) {
        x *= frequencyRatio;
        y *= frequencyRatio;
        z *= frequencyRatio;
        if (BeyondLimit(x, y, z))
            break;
        sum += PNoise3D(x, y, z) * amp;
        weight += amp;
        amp *= amplitudeRatio;
    }
    return sum / weight;
}

double PNoiseFractalSV(double x, double y, double z, double amplitudeRatio, double frequencyRatio,
                       int octaves, double exponent)
{
    if (octaves == 0)
        return 0.5;
    double sum = PNoise3D(x, y, z);
    double weight = 1.0, amp = amplitudeRatio, level = sum;
    for (int i = 1; i < octaves; i++) {
        x *= frequencyRatio;
        y *= frequencyRatio;
        z *= frequencyRatio;
        if (BeyondLimit(x, y, z))
            break;
        const double t = PNoise3D(x, y, z);
        const double g = exponent > 0.0 ? pow(level, exponent) : 1.0;
        sum += t * amp * g;
        level = fmin(fmax(sum / 0.75, 0.0), 1.0);
        weight += amp;
        amp *= amplitudeRatio;
    }
    return sum / weight;
}

float FNoiseFractal(float x, float y, float z, float amplitudeRatio, int octaves)
{
    if (octaves == 0)
        return 0.0f;
    x *= 0.5f;
    y *= 0.5f;
    z *= 0.5f;
    float sum = FNoise3D(x, y, z);
    float amp = amplitudeRatio;
    for (int i = 1; i < octaves; i++) {
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        sum += FNoise3D(x, y, z) * amp;
        amp *= amplitudeRatio;
    }
    return sum;
}
