// math_sample_internal.h -- the sampling tables, shared inside the library.
#pragma once

#include <stdint.h>

extern const float poissonDiskTable[4096][2];

// The start-up tables (read-only once the math module has started).
extern float jitterValueA[1024];
extern float jitterValueB[1024];
extern int32_t jitterIndex[1024];
extern float offsetTable1D[128][128];
extern float offsetTable2D[128][128][2];
