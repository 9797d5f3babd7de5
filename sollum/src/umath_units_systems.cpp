// umath_units_systems.cpp -- the unit, time, light, colour and percent
// systems as the floating-point value types see them.
#include <sollum/colorsys.h>
#include <sollum/timesys.h>
#include <sollum/units.h>

#include "umath_internal.h"

double UmathNiceStep(double x, int mask, int mode)
{
    return NiceStep(x, mask, mode);
}

int UmathPercentSystem()
{
    return PercentSystemGet();
}

const ExprTermSet* UmathDistanceTerms()
{
    return DistanceTermSet();
}

double UmathStandardUnitLength()
{
    return ConvertFromUnits(1.0, StandardUnitGet());
}

void UmathEncodeUnits(char* buffer, double x, int room)
{
    EncodeUnits(buffer, x, room);
}

double UmathNiceUnitStep(double x, int mask, int mode)
{
    return NiceUnitStep(x, mask, mode);
}

int UmathTimeSystem()
{
    return TimeSystemGet();
}

double UmathTimeFPS()
{
    return TimeGlobalFPS();
}

int UmathFrameSnap()
{
    return TimeGlobalFrameSnap();
}

const ExprTermSet* UmathTimeTerms()
{
    return TimeTermSet();
}

void UmathEncodeTime(char* buffer, double seconds, int room)
{
    EncodeTime(buffer, seconds, room);
}

int UmathLightSystem()
{
    return LightSystemGet();
}

double UmathLightEfficacy()
{
    return LightGlobalLPW();
}

const ExprTermSet* UmathLightTerms()
{
    return LightTermSet();
}

int UmathColorSystem()
{
    return ColorSystemGet();
}

void UmathEncodeColor(char* buffer, double x, int room)
{
    EncodeColor(buffer, x, room);
}

double UmathParseColor(const char* text, int system)
{
    return ParseColor(text, system);
}
