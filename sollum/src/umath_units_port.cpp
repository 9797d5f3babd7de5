// umath_units_port.cpp -- the events of the unit, time, colour and light
// settings, sent on the global port "units" that the value types keep.
#include <sollum/port.h>

#include "umath_internal.h"
#include "umath_systems_internal.h"

void UmathUnitsNotify(uint32_t code, intptr_t datum)
{
    if (Port* port = UmathUnitsPort())
        PortNotify(port, UmathUnitsKey(), code, reinterpret_cast<void*>(datum));
}
