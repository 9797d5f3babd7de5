// sky_daylight.cpp -- the clear-sky daylight model (a Perez luminance
// distribution with turbidity-dependent coefficients and CIE daylight
// chromaticity), sunlight through Rayleigh, aerosol and ozone attenuation,
// and black bodies by Planck's law; spectra are integrated against the CIE
// 1931 colour matching functions.
#include <sollum/sky.h>

#include <math.h>
#include <string.h>

#include <sollum/mathcolour.h>
#include <sollum/mathvec.h>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLuminanceScale = 0.0702032;

// CIE daylight basis functions S0, S1, S2 at 10 nm from 300 to 830 nm.
constexpr double kDaylight[54][3] = {
    {0.04, 0.02, 0.0},   {6.0, 4.5, 2.0},     {29.6, 22.4, 4.0},   {55.3, 42.0, 8.5},   {57.3, 40.6, 7.8},
    {61.8, 41.6, 6.7},   {61.5, 38.0, 5.3},   {68.8, 42.4, 6.1},   {63.4, 38.5, 3.0},   {65.8, 35.0, 1.2},
    {94.8, 43.4, -1.1},  {104.8, 46.3, -0.5}, {105.9, 43.9, -0.7}, {96.8, 37.1, -1.2},  {113.9, 36.7, -2.6},
    {125.6, 35.9, -2.9}, {125.5, 32.6, -2.8}, {121.3, 27.9, -2.6}, {121.3, 24.3, -2.6}, {113.5, 20.1, -1.8},
    {113.1, 16.2, -1.5}, {110.8, 13.2, -1.3}, {106.5, 8.6, -1.2},  {108.8, 6.1, -1.0},  {105.3, 4.2, -0.5},
    {104.4, 1.9, -0.3},  {100.0, 0.0, 0.0},   {96.0, -1.6, 0.2},   {95.1, -3.5, 0.5},   {89.1, -3.5, 2.1},
    {90.5, -5.8, 3.2},   {90.3, -7.2, 4.1},   {88.4, -8.6, 4.7},   {84.0, -9.5, 5.1},   {85.1, -10.9, 6.7},
    {81.9, -10.7, 7.3},  {82.6, -12.0, 8.6},  {84.9, -14.0, 9.8},  {81.3, -13.6, 10.2}, {71.9, -12.0, 8.3},
    {74.3, -13.3, 9.6},  {76.4, -12.9, 8.5},  {63.3, -10.6, 7.0},  {71.7, -11.6, 7.6},  {77.0, -12.2, 8.0},
    {65.2, -10.2, 6.7},  {47.7, -7.8, 5.2},   {68.6, -11.2, 7.4},  {65.0, -10.4, 6.8},  {66.0, -10.6, 7.0},
    {61.0, -9.7, 6.4},   {53.3, -8.3, 5.5},   {58.9, -9.3, 6.1},   {61.9, -9.8, 6.5},
};

// CIE 1931 2-degree colour matching functions at 5 nm from 380 to 780 nm.
constexpr double kCMF[81][3] = {
    {0.0014, 0.0000, 0.0065}, {0.0022, 0.0001, 0.0105}, {0.0042, 0.0001, 0.0201}, {0.0076, 0.0002, 0.0362},
    {0.0143, 0.0004, 0.0679}, {0.0232, 0.0006, 0.1102}, {0.0435, 0.0012, 0.2074}, {0.0776, 0.0022, 0.3713},
    {0.1344, 0.0040, 0.6456}, {0.2148, 0.0073, 1.0391}, {0.2839, 0.0116, 1.3856}, {0.3285, 0.0168, 1.6230},
    {0.3483, 0.0230, 1.7471}, {0.3481, 0.0298, 1.7826}, {0.3362, 0.0380, 1.7721}, {0.3187, 0.0480, 1.7441},
    {0.2908, 0.0600, 1.6692}, {0.2511, 0.0739, 1.5281}, {0.1954, 0.0910, 1.2876}, {0.1421, 0.1126, 1.0419},
    {0.0956, 0.1390, 0.8130}, {0.0580, 0.1693, 0.6162}, {0.0320, 0.2080, 0.4652}, {0.0147, 0.2586, 0.3533},
    {0.0049, 0.3230, 0.2720}, {0.0024, 0.4073, 0.2123}, {0.0093, 0.5030, 0.1582}, {0.0291, 0.6082, 0.1117},
    {0.0633, 0.7100, 0.0782}, {0.1096, 0.7932, 0.0573}, {0.1655, 0.8620, 0.0422}, {0.2257, 0.9149, 0.0298},
    {0.2904, 0.9540, 0.0203}, {0.3597, 0.9803, 0.0134}, {0.4334, 0.9950, 0.0087}, {0.5121, 1.0000, 0.0057},
    {0.5945, 0.9950, 0.0039}, {0.6784, 0.9786, 0.0027}, {0.7621, 0.9520, 0.0021}, {0.8425, 0.9154, 0.0018},
    {0.9163, 0.8700, 0.0017}, {0.9786, 0.8163, 0.0014}, {1.0263, 0.7570, 0.0011}, {1.0567, 0.6949, 0.0010},
    {1.0622, 0.6310, 0.0008}, {1.0456, 0.5668, 0.0006}, {1.0026, 0.5030, 0.0003}, {0.9384, 0.4412, 0.0002},
    {0.8544, 0.3810, 0.0002}, {0.7514, 0.3210, 0.0001}, {0.6424, 0.2650, 0.0000}, {0.5419, 0.2170, 0.0000},
    {0.4479, 0.1750, 0.0000}, {0.3608, 0.1382, 0.0000}, {0.2835, 0.1070, 0.0000}, {0.2187, 0.0816, 0.0000},
    {0.1649, 0.0610, 0.0000}, {0.1212, 0.0446, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0636, 0.0232, 0.0000},
    {0.0468, 0.0170, 0.0000}, {0.0329, 0.0119, 0.0000}, {0.0227, 0.0082, 0.0000}, {0.0158, 0.0057, 0.0000},
    {0.0114, 0.0041, 0.0000}, {0.0081, 0.0029, 0.0000}, {0.0058, 0.0021, 0.0000}, {0.0041, 0.0015, 0.0000},
    {0.0029, 0.0010, 0.0000}, {0.0020, 0.0007, 0.0000}, {0.0014, 0.0005, 0.0000}, {0.0010, 0.0004, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0005, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000},
    {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0000, 0.0000, 0.0000},
    {0.0000, 0.0000, 0.0000},
};

// The extraterrestrial solar spectrum at 10 nm from 380 to 780 nm.
constexpr float kSolar[41] = {
    1.289f, 1.223f, 1.649f, 1.502f, 1.760f, 1.136f, 1.715f, 2.146f, 2.042f, 1.879f, 2.037f,
    2.009f, 1.859f, 1.949f, 1.833f, 1.954f, 1.772f, 1.864f, 1.845f, 1.772f, 1.840f, 1.815f,
    1.748f, 1.705f, 1.736f, 1.670f, 1.620f, 1.580f, 1.560f, 1.520f, 1.500f, 1.460f, 1.380f,
    1.386f, 1.330f, 1.320f, 1.270f, 1.268f, 1.240f, 1.204f, 1.188f,
};

// Ozone absorption coefficients at 10 nm from 450 to 770 nm (0 outside).
constexpr float kOzone[33] = {
    0.003f, 0.006f, 0.009f, 0.014f, 0.021f, 0.030f, 0.040f, 0.048f, 0.063f, 0.075f, 0.085f,
    0.103f, 0.120f, 0.120f, 0.115f, 0.125f, 0.120f, 0.105f, 0.090f, 0.079f, 0.067f, 0.057f,
    0.048f, 0.036f, 0.028f, 0.023f, 0.018f, 0.014f, 0.011f, 0.010f, 0.009f, 0.007f, 0.004f,
};

// Linear interpolation in a table sampled every `step` nm from `first`;
// the position must lie inside the table.
template <typename T>
double Sample(const T* table, int count, double first, double step, double nm)
{
    const double at = (nm - first) / step;
    int i = static_cast<int>(floor(at));
    if (i >= count - 1)
        i = count - 2;
    if (i < 0)
        i = 0;
    const double t = at - i;
    return static_cast<double>(table[i])
        + t * (static_cast<double>(table[i + 1]) - static_cast<double>(table[i]));
}

const double* CMFAt(int nm)
{
    return kCMF[(nm - 380) / 5];
}

double Turbidity(double haze)
{
    double t = haze + 1.66;
    if (t < 1.645)
        t = 1.645;
    if (t > 10.0)
        t = 10.0;
    return t;
}

void SunVector(double azimuth, double elevation, int upAxis, double* s)
{
    const int up = upAxis == 2 ? 2 : 1;
    const int other = up == 2 ? 1 : 2;
    const double ce = cos(elevation);
    s[0] = sin(azimuth) * ce;
    s[up] = sin(elevation);
    s[other] = cos(azimuth) * ce;
}

struct Perez
{
    double a, b, c, d, e;
};

double PerezF(const Perez& p, double k, double gamma)
{
    const double cg = cos(gamma);
    return (1.0 + p.a * exp(p.b * k)) * (1.0 + p.c * exp(p.d * gamma) + p.e * cg * cg);
}

// The value at (theta, gamma) relative to the zenith for a sun at zenith
// angle thetaSun.
double PerezRatio(const Perez& p, double theta, double gamma, double thetaSun)
{
    const double ct = cos(theta);
    const double k = ct == 0.0 ? 1.0 : 1.0 / ct;
    const double f = PerezF(p, k, gamma);
    const double ref = PerezF(p, 1.0, thetaSun);
    return ref == 0.0 ? f : f / ref;
}

// sRGB primaries with a D65 white; moved into gamut and scaled to a largest
// component of 1.
void XYZtoSkyRGB(const double* xyz, double* rgb)
{
    double c[3] = {
        3.240479 * xyz[0] - 1.53715 * xyz[1] - 0.498535 * xyz[2],
        -0.969256 * xyz[0] + 1.875992 * xyz[1] + 0.041556 * xyz[2],
        0.055648 * xyz[0] - 0.204043 * xyz[1] + 1.057311 * xyz[2],
    };
    const double low = fmin(c[0], fmin(c[1], c[2]));
    if (low < 0.0)
        for (double& e : c)
            e -= low;
    const double high = fmax(c[0], fmax(c[1], c[2]));
    if (high > 0.0)
        for (double& e : c)
            e /= high;
    memcpy(rgb, c, sizeof c);
}

// The colour of the daylight chromaticity (x, y).
void DaylightColour(double x, double y, double* rgb)
{
    const double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    const double m1 = (-1.3515 - 1.7703 * x + 5.9114 * y) / m;
    const double m2 = (0.03 - 31.4424 * x + 30.0717 * y) / m;
    double sum[3] = {0, 0, 0};
    for (int nm = 380; nm <= 780; nm += 10) {
        const double* d = kDaylight[(nm - 300) / 10];
        const double s = d[0] + m1 * d[1] + m2 * d[2];
        const double* cmf = CMFAt(nm);
        for (int i = 0; i < 3; i++)
            sum[i] += cmf[i] * s;
    }
    const double total = sum[0] + sum[1] + sum[2];
    double xyz[3] = {0, 0, 0};
    if (total != 0.0)
        for (int i = 0; i < 3; i++)
            xyz[i] = sum[i] / total;
    XYZtoSkyRGB(xyz, rgb);
}

// The sky's luminance Y (cd/m^2) in the direction v (normalised in place)
// and its colour.
double SkyLuminance(double* v, double azimuth, double elevation, double turbidity, int upAxis, double* colour)
{
    const int up = upAxis == 2 ? 2 : 1;
    const double thetaSun = kPi / 2.0 - elevation;
    const float tf = static_cast<float>(turbidity);
    const Perez pY = {0.1787f * tf - 1.4630f, -0.3554f * tf + 0.4275f, -0.0227f * tf + 5.3251f,
                      0.1206f * tf - 2.5771f, -0.0670f * tf + 0.3703f};
    const Perez px = {-0.0193f * tf - 0.2592f, -0.0665f * tf + 0.0008f, -0.0004f * tf + 0.2125f,
                      -0.0641f * tf - 0.8989f, -0.0033f * tf + 0.0452f};
    const Perez py = {-0.0167f * tf - 0.2608f, -0.0950f * tf + 0.0092f, -0.0079f * tf + 0.2102f,
                      -0.0441f * tf - 1.6537f, -0.0109f * tf + 0.0529f};

    const double T = turbidity, t1 = thetaSun, t2 = t1 * t1, t3 = t2 * t1;
    const double xz = (0.00166 * t3 - 0.00375 * t2 + 0.00209 * t1) * T * T
        + (-0.02903 * t3 + 0.06377 * t2 - 0.03203 * t1 + 0.00394) * T
        + (0.11693 * t3 - 0.21196 * t2 + 0.06052 * t1 + 0.25886);
    const double yz = (0.00275 * t3 - 0.00610 * t2 + 0.00317 * t1) * T * T
        + (-0.04214 * t3 + 0.08970 * t2 - 0.04153 * t1 + 0.00516) * T
        + (0.15346 * t3 - 0.26756 * t2 + 0.06670 * t1 + 0.26688);
    const double chi = (4.0 / 9.0 - T / 120.0) * (kPi - 2.0 * thetaSun);
    const double Yz = 1000.0 * ((4.0453 * T - 4.9710) * tan(chi) - 0.2155 * T + 2.4192);

    // The zenith angle of the view as given; a component a rounding step
    // beyond 1 is taken as 1.
    const double theta = acos(fmin(fmax(v[up], -1.0), 1.0));
    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 0.0)
        VNormalize(v);
    double s[3];
    SunVector(azimuth, elevation, up, s);
    const double c = v[0] * s[0] + v[1] * s[1] + v[2] * s[2];
    const double gamma = c >= 1.0 ? 0.0 : c <= -1.0 ? kPi : acos(c);

    const double Y = Yz * PerezRatio(pY, theta, gamma, thetaSun);
    const double x = xz * PerezRatio(px, theta, gamma, thetaSun);
    const double y = yz * PerezRatio(py, theta, gamma, thetaSun);
    DaylightColour(x, y, colour);
    return Y;
}

// Air mass for a sun zenith angle.
double AirMass(double thetaSun)
{
    const double degrees = thetaSun * 180.0 / kPi;
    return 1.0 / (cos(thetaSun) + 0.50572 * pow(96.07995 - degrees, -1.6364));
}

struct Attenuation
{
    double m, beta, l;
    double Transmittance(double nm) const
    {
        const double um = nm / 1000.0;
        const double ko = nm < 450.0 || nm > 770.0 ? 0.0 : Sample(kOzone, 33, 450.0, 10.0, nm);
        return exp(-m * (0.008735 * pow(um, -4.08) + beta * pow(um, -1.3) + l * ko));
    }
};

Attenuation MakeAttenuation(double airMass, double haze, double ozone)
{
    return {airMass, 0.04608 * haze + 0.04586, 0.35 * ozone};
}

double SolarSpectrum(double nm)
{
    return Sample(kSolar, 41, 380.0, 10.0, fmin(fmax(nm, 380.0), 780.0));
}

// The colour of a spectrum's XYZ sums by ColorXYZtoRGB; answers that
// function's scale (1 when there is no light).
double SpectrumColour(const double* sum, double* colour)
{
    const double total = sum[0] + sum[1] + sum[2];
    double xyz[3] = {0, 0, 0};
    if (total > 0.0)
        for (int i = 0; i < 3; i++)
            xyz[i] = sum[i] / total;
    return ColorXYZtoRGB(xyz, colour);
}

// The last call of a function on this thread. Render threads call with the
// same sun for a whole frame, so one memo per thread keeps the saving and
// never shares a record between threads.
struct Memo
{
    bool full = false;
    double args[3] = {0, 0, 0};
    double result = 0.0;
    double colour[3] = {0, 0, 0};

    bool Matches(double a, double b, double c) const
    {
        return full && DCompare(args[0], a) == 0 && DCompare(args[1], b) == 0 && DCompare(args[2], c) == 0;
    }
    void Keep(double a, double b, double c, double value, const double* rgb)
    {
        full = true;
        args[0] = a;
        args[1] = b;
        args[2] = c;
        result = value;
        if (rgb)
            memcpy(colour, rgb, sizeof colour);
    }
};

thread_local Memo t_maxIrradiance;
thread_local Memo t_solarIrradiance;
thread_local Memo t_solarColor;

} // namespace

double SkyRadiance(double* view, double azimuth, double elevation, double haze, int upAxis, double* colour)
{
    return kLuminanceScale * SkyLuminance(view, azimuth, elevation, Turbidity(haze), upAxis, colour);
}

double MaxIrradiance(double azimuth, double elevation, double haze, int upAxis, double* colour)
{
    Memo& memo = t_maxIrradiance;
    if (memo.Matches(azimuth, elevation, haze)) {
        memcpy(colour, memo.colour, sizeof memo.colour);
        return memo.result;
    }
    const double el = fmin(fmax(elevation, 0.0), kPi / 2.0);
    double v[3];
    SunVector(azimuth, el, upAxis, v);
    const double result = kLuminanceScale * SkyLuminance(v, azimuth, el, Turbidity(haze), upAxis, colour);
    memo.Keep(azimuth, elevation, haze, result, colour);
    return result;
}

double SolarIrradiance(float elevation, float haze, float ozone)
{
    Memo& memo = t_solarIrradiance;
    if (memo.Matches(elevation, haze, ozone))
        return memo.result;
    const double thetaSun = elevation < 0.0f ? kPi / 2.0 : kPi / 2.0 - static_cast<double>(elevation);
    const Attenuation att = MakeAttenuation(AirMass(thetaSun), haze, ozone);
    double sum = 0.0;
    for (int nm = 380; nm <= 770; nm += 10)
        sum += 10.0 * att.Transmittance(nm) * SolarSpectrum(nm);
    memo.Keep(elevation, haze, ozone, sum, nullptr);
    return sum;
}

double SolarColor(float elevation, float haze, float ozone, double* colour)
{
    const float el = static_cast<float>(fmin(fmax(static_cast<double>(elevation), 0.0), kPi / 2.0));
    Memo& memo = t_solarColor;
    if (memo.Matches(el, haze, ozone)) {
        memcpy(colour, memo.colour, sizeof memo.colour);
        return memo.result;
    }
    const double thetaSun = kPi / 2.0 - static_cast<double>(el);
    const Attenuation att = MakeAttenuation(static_cast<float>(AirMass(thetaSun)), haze, ozone);
    double sum[3] = {0, 0, 0}, total = 0.0;
    for (int nm = 380; nm <= 780; nm += 5) {
        const double s = SolarSpectrum(nm) * att.Transmittance(nm);
        const double* cmf = CMFAt(nm);
        for (int i = 0; i < 3; i++)
            sum[i] += cmf[i] * s;
        total += 5.0 * s;
    }
    const double result = total / SpectrumColour(sum, colour);
    memo.Keep(el, haze, ozone, result, colour);
    return result;
}

double BlackbodyColor(double kelvin, double* colour, double gamma)
{
    double sum[3] = {0, 0, 0}, total = 0.0;
    for (int nm = 380; nm <= 780; nm += 5) {
        const double lm = nm * 1e-9;
        const double b = 12.566370614359172 * 1.19106631306918e-16 / pow(lm, 5.0)
            / (exp(1.9864847851995999e-25 / (1.3807e-23 * lm * kelvin)) - 1.0);
        const double* cmf = CMFAt(nm);
        for (int i = 0; i < 3; i++)
            sum[i] += cmf[i] * b;
        total += 5.0 * b;
    }
    SpectrumColour(sum, colour);
    if (gamma > 0.0 && gamma != 1.0)
        for (int i = 0; i < 3; i++)
            colour[i] = pow(colour[i], 1.0 / gamma);
    return total;
}
