// math_colour.cpp -- colour conversions: HSV, XYZ, wavelengths, the
// false-colour ramp and RGBE.
#include <sollum/mathcolour.h>

#include <math.h>
#include <string.h>

namespace {

constexpr double kPi = 3.141592653589793;

void RGBtoHSV(double r, double g, double b, double* hsv)
{
    const double v = fmax(r, fmax(g, b));
    const double d = v - fmin(r, fmin(g, b));
    if (v == 0.0) {
        hsv[0] = hsv[1] = hsv[2] = 0.0;
        return;
    }
    double h = 0.0;
    if (d != 0.0) {
        if (r == v)
            h = (g - b) / d;
        else if (g == v)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        h *= kPi / 3.0;
        if (h < 0.0)
            h += 2.0 * kPi;
    }
    hsv[0] = h;
    hsv[1] = d / v;
    hsv[2] = v;
}

void HSVtoRGB(double h, double s, double v, double* rgb)
{
    if (s < 2.220446049250313e-16) {
        rgb[0] = rgb[1] = rgb[2] = v;
        return;
    }
    double k = h * 3.0 / kPi;
    while (k < 0.0)
        k += 6.0;
    while (k >= 6.0)
        k -= 6.0;
    const int i = static_cast<int>(floor(k));
    const double f = k - i;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0:
        rgb[0] = v;
        rgb[1] = t;
        rgb[2] = p;
        break;
    case 1:
        rgb[0] = q;
        rgb[1] = v;
        rgb[2] = p;
        break;
    case 2:
        rgb[0] = p;
        rgb[1] = v;
        rgb[2] = t;
        break;
    case 3:
        rgb[0] = p;
        rgb[1] = q;
        rgb[2] = v;
        break;
    case 4:
        rgb[0] = t;
        rgb[1] = p;
        rgb[2] = v;
        break;
    default:
        rgb[0] = v;
        rgb[1] = p;
        rgb[2] = q;
        break;
    }
}

// The XYZ to RGB matrix of an RGB system from the chromaticities of its red,
// green and blue primaries and its white point.
void ColorPrimariesMatrix(const double* chroma, double* m)
{
    double p[3][3];
    for (int i = 0; i < 3; i++) {
        p[i][0] = chroma[2 * i];
        p[i][1] = chroma[2 * i + 1];
        p[i][2] = 1.0 - chroma[2 * i] - chroma[2 * i + 1];
    }
    const double xw = chroma[6], yw = chroma[7];
    const double w[3] = {xw / yw, 1.0, (1.0 - xw - yw) / yw};
    const int pairs[3][2] = {{1, 2}, {2, 0}, {0, 1}}; // G x B, B x R, R x G
    for (int r = 0; r < 3; r++) {
        const double* a = p[pairs[r][0]];
        const double* b = p[pairs[r][1]];
        double row[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double d = row[0] * w[0] + row[1] * w[1] + row[2] * w[2];
        for (int c = 0; c < 3; c++)
            m[3 * r + c] = row[c] / d;
    }
}

} // namespace

void ColorRGBtoHSV(const double* rgb, double* hsv)
{
    RGBtoHSV(rgb[0], rgb[1], rgb[2], hsv);
}

void FColorRGBtoHSV(const float* rgb, float* hsv)
{
    double h[3];
    RGBtoHSV(rgb[0], rgb[1], rgb[2], h);
    for (int i = 0; i < 3; i++)
        hsv[i] = static_cast<float>(h[i]);
}

void ColorHSVtoRGB(const double* hsv, double* rgb)
{
    HSVtoRGB(hsv[0], hsv[1], hsv[2], rgb);
}

void FColorHSVtoRGB(const float* hsv, float* rgb)
{
    double c[3];
    HSVtoRGB(hsv[0], hsv[1], hsv[2], c);
    for (int i = 0; i < 3; i++)
        rgb[i] = static_cast<float>(c[i]);
}

void ColorRGBtoXYZ(const double* rgb, double* xyz)
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    xyz[0] = 0.412453 * r + 0.35758 * g + 0.180423 * b;
    xyz[1] = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    xyz[2] = 0.019334 * r + 0.119193 * g + 0.950227 * b;
}

double ColorXYZtoRGB(const double* xyz, double* rgb)
{
    static const double kChroma[8] = {0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.3101, 0.3162};
    double m[9];
    ColorPrimariesMatrix(kChroma, m);
    double c[3];
    for (int r = 0; r < 3; r++)
        c[r] = m[3 * r] * xyz[0] + m[3 * r + 1] * xyz[1] + m[3 * r + 2] * xyz[2];
    const double low = fmin(c[0], fmin(c[1], c[2]));
    if (low < 0.0)
        for (double& e : c)
            e -= low;
    const double high = fmax(c[0], fmax(c[1], c[2]));
    double scale = 1.0;
    if (high > 0.0) {
        scale = 1.0 / high;
        for (double& e : c)
            e *= scale;
    }
    memcpy(rgb, c, sizeof c);
    return scale;
}

void ColorWavelengthToRGB(float nm, float* rgb)
{
    const double l = nm;
    double r = 0, g = 0, b = 0;
    if (l < 380.0 || l > 780.0) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    if (l <= 440.0) {
        r = (440.0 - l) / 60.0;
        b = 1.0;
    } else if (l <= 490.0) {
        g = (l - 440.0) / 50.0;
        b = 1.0;
    } else if (l <= 510.0) {
        g = 1.0;
        b = (510.0 - l) / 20.0;
    } else if (l <= 580.0) {
        r = (l - 510.0) / 70.0;
        g = 1.0;
    } else if (l <= 645.0) {
        r = 1.0;
        g = (645.0 - l) / 65.0;
    } else {
        r = 1.0;
    }
    double fade = 1.0;
    if (l < 420.0)
        fade = 0.3 + 0.7 * (l - 380.0) / 40.0;
    else if (l > 700.0)
        fade = 0.3 + 0.7 * (780.0 - l) / 80.0;
    rgb[0] = static_cast<float>(r * fade);
    rgb[1] = static_cast<float>(g * fade);
    rgb[2] = static_cast<float>(b * fade);
}

int ColorFractionToRGB(float f, float* rgb)
{
    float r, g, b;
    if (f <= 0.0f) {
        r = 0;
        g = 0;
        b = 1;
    } else if (f <= 0.25f) {
        r = 0;
        g = 4 * f;
        b = 1;
    } else if (f <= 0.5f) {
        r = 0;
        g = 1;
        b = 4 * (0.5f - f);
    } else if (f <= 0.75f) {
        r = 4 * (f - 0.5f);
        g = 1;
        b = 0;
    } else if (f < 1.0f) {
        r = 1;
        g = 4 * (1.0f - f);
        b = 0;
    } else {
        r = 1;
        g = 0;
        b = 0;
    }
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
    return 0;
}

void ColorRGBtoRGBE(const float* rgb, uint8_t* rgbe)
{
    const float v = fmaxf(rgb[0], fmaxf(rgb[1], rgb[2]));
    if (v < 1e-32f) {
        rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
        return;
    }
    int e;
    const double m = frexp(v, &e);
    const double scale = m * 256.0 / v;
    for (int i = 0; i < 3; i++)
        rgbe[i] = static_cast<uint8_t>(static_cast<int>(rgb[i] * scale));
    rgbe[3] = static_cast<uint8_t>(e + 128);
}

void ColorRGBEtoRGB(const uint8_t* rgbe, float* rgb)
{
    if (rgbe[3] == 0) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    const double f = ldexp(1.0, rgbe[3] - 136);
    for (int i = 0; i < 3; i++)
        rgb[i] = static_cast<float>(rgbe[i] * f);
}
