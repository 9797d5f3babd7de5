// sky.h -- the clear-sky daylight model: sky luminance and colour in any
// direction for a sun position and a haze, the brightest sky luminance,
// direct solar irradiance and sunlight colour through the atmosphere, and
// black-body colours.
//
// Sun directions follow sun.h: azimuth from south (0 towards +z when y
// is up, +pi/2 towards +x), elevation above the horizon, up axis 1 (y up) or
// 2 (z up). Colours are three doubles scaled so that their largest component
// is 1; the results carry the magnitude.
//
// Every function may be called from many threads at once. MaxIrradiance,
// SolarIrradiance and SolarColor remember their last call per thread and
// answer a repeat (arguments equal under DCompare) without computing.
#pragma once

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// The sky's luminance in the view direction times 0.0702032, and its colour.
// view is a unit vector; it is normalised in place. The turbidity is
// haze + 1.66, limited to [1.645, 10].
SOLLUM_API double SkyRadiance(double* view, double azimuth, double elevation, double haze, int upAxis,
                              double* colour);
// As SkyRadiance looking at the sun itself, the elevation first limited to
// [0, pi/2].
SOLLUM_API double MaxIrradiance(double azimuth, double elevation, double haze, int upAxis, double* colour);
// The direct solar irradiance summed over 380..770 nm; a negative elevation
// counts as the horizon.
SOLLUM_API double SolarIrradiance(float elevation, float haze, float ozone);
// The colour of direct sunlight; the result is the summed spectrum times the
// colour's largest component before scaling.
SOLLUM_API double SolarColor(float elevation, float haze, float ozone, double* colour);
// The colour of a black body at the temperature (kelvin), raised to
// 1 / gamma when gamma is above 0 and not 1; the result is the summed
// spectrum. A temperature too low to give any visible light gives black and 0.
SOLLUM_API double BlackbodyColor(double kelvin, double* colour, double gamma);

SOLLUM_EXTERN_C_END
