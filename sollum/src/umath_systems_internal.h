// umath_systems_internal.h -- shared inside the unit, time, colour and light
// systems.
#pragma once

#include <stdint.h>

// Sends an event on the global port "units" (a no-op while it is closed).
void UmathUnitsNotify(uint32_t code, intptr_t datum);

// The fixed-point number text into out (room + 1 bytes, at least 32): room
// is clamped to 0..200. Answers 1 when the number came out as "0".
int UmathSysFixed(double x, char* out, int room, int decimals, bool suffix);

// Copies text into buffer, cut to room characters.
void UmathSysPut(char* buffer, int room, const char* text);

// Table step rule shared by angles, English distances and times: below is
// the last entry not above x, above the first not below; mode 0 takes the
// nearer (ties up), positive above, negative below.
double UmathTableStep(double x, const double* table, int n, int mode);
