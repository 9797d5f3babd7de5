// umath_units_port.cpp -- the events of the unit, time, colour and light
// settings.
#include "umath_systems_internal.h"

void UmathUnitsNotify(uint32_t, intptr_t)
{
}
