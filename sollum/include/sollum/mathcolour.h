// mathcolour.h -- colour conversions: HSV (hue in radians, 0 red, 2pi/3
// green, 4pi/3 blue), CIE XYZ, wavelengths, a false-colour ramp and the
// shared-exponent RGBE encoding. Components are not clamped.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/mathvec.h>

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API void ColorRGBtoHSV(const double* rgb, double* hsv);
SOLLUM_API void FColorRGBtoHSV(const float* rgb, float* hsv);
SOLLUM_API void ColorHSVtoRGB(const double* hsv, double* rgb);
SOLLUM_API void FColorHSVtoRGB(const float* hsv, float* rgb);
// Rec. 709 primaries, D65 white.
SOLLUM_API void ColorRGBtoXYZ(const double* rgb, double* xyz);
// NTSC primaries, illuminant C; the result is moved into gamut and scaled to
// a largest component of 1. Returns the scale applied.
SOLLUM_API double ColorXYZtoRGB(const double* xyz, double* rgb);
SOLLUM_API void ColorWavelengthToRGB(float nanometres, float* rgb);
// Blue-cyan-green-yellow-red ramp over 0..1; returns 0.
SOLLUM_API int ColorFractionToRGB(float fraction, float* rgb);
SOLLUM_API void ColorRGBtoRGBE(const float* rgb, uint8_t* rgbe);
SOLLUM_API void ColorRGBEtoRGB(const uint8_t* rgbe, float* rgb);

SOLLUM_EXTERN_C_END
