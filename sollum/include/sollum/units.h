// units.h -- distance units, nice steps and expressions.
//
// Distances are stored in metres and shown in the active unit system:
//
//   0 SI          um, mm, m, km, Mm        standard m
//   1 metric      um, mm, cm, m, km, Mm    standard m
//   2 English     mil, in, ft, mi          standard ft (feet and inches)
//   3 game units  u                        standard u
//   4 unitless    m                        standard m (no unit text)
//
// A bare number in a distance text is taken in the standard unit: "2" in
// the SI system is 2 metres, "2 + 50cm" is 2.5 metres, "3ft*2" 1.8288 m.
//
// Nice steps pick round increments for rulers, grids, sliders and value
// dragging. A sequence mask selects the round mantissas between 1 and 10:
// always 1 and 10, plus 2 (bit 0), 2.5 (bit 1) and 5 (bit 2). The mode
// rounds to the nearest (0, ties up), up (positive) or down (negative).
//
// The settings are module state of the value system, changed on the main
// thread. UnitSystemSet sends event UNITS_EVENT_SYSTEM on the global port
// "units".
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/texthint.h>

typedef struct ExprTermSet ExprTermSet;

// Events of the global port "units"; the datum is the new setting.
enum {
    UNITS_EVENT_SYSTEM = 1, // the unit system
    UNITS_EVENT_COLOR = 2,  // the colour system
    UNITS_EVENT_LIGHT = 3,  // the light system
    UNITS_EVENT_TIME = 4,   // the time system
};

// Unit systems.
enum {
    UNITS_SI = 0,
    UNITS_METRIC = 1,
    UNITS_ENGLISH = 2,
    UNITS_GAME = 3,
    UNITS_UNITLESS = 4,
};

SOLLUM_EXTERN_C_BEGIN

// Stores the index (UnitSystemGet answers it); 0 to 4 make that system
// active, any other index leaves the active system as it was. Notifies
// "units" with the active system.
SOLLUM_API void UnitSystemSet(int index);
SOLLUM_API int UnitSystemGet(void);

// The active system's units: their count and suffixes, its standard unit
// and its hint table ({index, unit name} choices, "=distance-unit", the
// standard unit as default). Unit indexes out of range are clamped.
SOLLUM_API int NumberOfUnits(void);
SOLLUM_API const char* UnitSuffix(int index);
SOLLUM_API int StandardUnitGet(void);
SOLLUM_API void StandardUnitSet(int index);
SOLLUM_API const TextHint* StandardUnitHint(void);

// The unit in which the active system shows x: the largest unit not longer
// than |x| (the first unit below the second one's length), the standard
// unit for zero and for lengths far below the smallest unit.
SOLLUM_API int BestUnits(double x);
SOLLUM_API double ConvertToUnits(double x, int index);
SOLLUM_API double ConvertFromUnits(double x, int index);

// The text of a distance in the active system, at most room characters
// (buffer holds room + 1 bytes): "1.5 m", "400 um", 6'3", "12.4274 mi".
SOLLUM_API void EncodeUnits(char* buffer, double x, int room);

SOLLUM_API double NiceStep(double x, int mask, int mode);
// x in radians: below 10 and from 1000 degrees the decimal step of the
// degrees, between them one of 10, 30, 60, 90, 180, 360, 720, 1000 degrees.
SOLLUM_API double NiceAngleStep(double x, int mask, int mode);
// The active system's nice step of a distance.
SOLLUM_API double NiceUnitStep(double x, int mask, int mode);

// Evaluates an expression into *out and answers out. With units the
// distance terms are read and a bare number is in the standard unit.
SOLLUM_API double* ParseExpression(const char* text, double* out, int withUnits);
// The term set of distances for the expression evaluator.
SOLLUM_API const ExprTermSet* DistanceTermSet(void);

// Above this many inches the English text shows feet (36 at start).
SOLLUM_API int EnglishInchLimit(void);
SOLLUM_API void EnglishSetInchLimit(int inches);
// The length of the game unit "u" in metres (0.01875 at start).
SOLLUM_API double GameUnitScale(void);
SOLLUM_API void GameUnitSetScale(double metres);
// 0 (at start): percentages show as value x 100 with " %"; otherwise raw.
SOLLUM_API int PercentSystemGet(void);
SOLLUM_API void PercentSystemSet(int system);

SOLLUM_EXTERN_C_END
