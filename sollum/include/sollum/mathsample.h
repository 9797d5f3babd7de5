// mathsample.h -- jitter hashes, the progressive Poisson-disc sequence,
// sample offset tables and ordered dither.
//
// All values are pure functions of their arguments and of tables filled once
// by the math module's first start (VMathStartup) from fixed seeds, so they
// are the same in every pass and every run. Before the start the tables read
// as zeros. Queries only read and may run on any thread.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API float Jitter(int32_t a, int32_t b, int32_t c);
SOLLUM_API void Jitter2(int32_t a, int32_t b, int32_t c, float* u, float* v);
SOLLUM_API float Jitter3F(float x, float y, float z, int32_t seed);
// Entry n mod 4096 of the sequence; every prefix is evenly spread.
SOLLUM_API void PoissonDiskSample(int n, float* x, float* y);
SOLLUM_API void PoissonDiskOffsetSample(int n, float dx, float dy, float* x, float* y);
SOLLUM_API float SampleOffset1D(int i, int j);
SOLLUM_API void SampleOffset2D(int i, int j, float* x, float* y);
// The cell of threshold index n in the ordered-dither matrix of side s.
SOLLUM_API void SampleScatter(int side, int n, int* x, int* y);
SOLLUM_API double SpacingToDensity(double spacing);
SOLLUM_API void JitterTableInit(void);
SOLLUM_API void SampleOffsetTableInit(void);

SOLLUM_EXTERN_C_END
