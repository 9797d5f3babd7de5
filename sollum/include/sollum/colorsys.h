// colorsys.h -- colour, light and coordinate systems.
//
// The colour system shows a colour component (0 to 1) as a number (1:
// "0.5"), a percentage (2: "50%"), an 8-bit integer (3: "128") or two
// hexadecimal digits (4: "80"). The light system shows intensities as
// radiance in W/sr/m2 (0) or luminance in cd/m2 (1), linked by the luminous
// efficacy in lumens per watt (179 at start). The up axis of the world is
// 0 X, 1 Y (at start) or 2 Z.
//
// ColorSystemSet and LightSystemSet notify the global port "units" (events
// 2 and 3) even when the value does not change.
#pragma once

#include <sollum/export.h>

typedef struct ExprTermSet ExprTermSet;

enum {
    COLORSYS_NUMBER = 1,
    COLORSYS_PERCENT = 2,
    COLORSYS_INTEGER = 3,
    COLORSYS_HEX = 4,
};

enum {
    LIGHTSYS_RADIANCE = 0,
    LIGHTSYS_LUMINANCE = 1,
};

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API void ColorSystemSet(int system);
SOLLUM_API int ColorSystemGet(void);
// The text of a colour component, at most room characters (buffer holds
// room + 1 bytes); another system writes nothing.
SOLLUM_API void EncodeColor(char* buffer, double component, int room);
// The component of a text in a colour system (0: the current one).
SOLLUM_API double ParseColor(const char* text, int system);

SOLLUM_API void LightSystemSet(int system);
SOLLUM_API int LightSystemGet(void);
SOLLUM_API double LightGlobalLPW(void);
SOLLUM_API void LightGlobalSetLPW(double efficacy);
SOLLUM_API double RadianceToLuminance(double x);
SOLLUM_API double LuminanceToRadiance(double x);
// The term set of light intensities ("179 cd/m2", "1 W/srm2").
SOLLUM_API const ExprTermSet* LightTermSet(void);

SOLLUM_API int CoordSysUpAxis(void);
SOLLUM_API void CoordSysSetUpAxis(int axis);
SOLLUM_API void CoordSysUpVector(double* vector);

SOLLUM_EXTERN_C_END
