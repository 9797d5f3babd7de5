// sun.h -- calendar days, the time-zone setting and the sun's position.
//
// Sun azimuth is measured from south (0 south, +pi/2 east, -pi/2 west, pi
// north) and elevation up from the horizon, including refraction. The
// direction towards the sun has sin(A) cos(E) on x, sin(E) on the up axis and
// cos(A) cos(E) on the remaining axis.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef struct SunSiteTime
{
    int day;   // 1..31
    int month; // 1..12
    int year;
    int hour;         // 0..24
    int minute;       // 0..59
    float second;     // truncated
    float timeZone;   // hours east of Greenwich, -12..12
    double longitude; // radians, east positive
    double latitude;  // radians, north positive
} SunSiteTime;

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int MDYToDOY(int month, int day, int year);
SOLLUM_API int DOYToDOM(int dayOfYear, int year, int* month);
// The offset in hours that date and time values apply: always 0.
SOLLUM_API float TimeZone(void);
// Keeps the preference's offset (whole half hours).
SOLLUM_API void TimeZoneSet(float hours);
// 1 when computed; 0 for a time zone beyond 12 h, a latitude beyond 90 or a
// longitude beyond 180 degrees (the outputs are then not written).
SOLLUM_API int SunAngles(const SunSiteTime* site, double* azimuth, double* elevation);
// Angle 0..pi between the view direction (normalised in place) and the sun;
// up axis 1 (y up) or 2 (z up).
SOLLUM_API double SunViewAngle(double* view, double azimuth, double elevation, int upAxis);

SOLLUM_EXTERN_C_END
