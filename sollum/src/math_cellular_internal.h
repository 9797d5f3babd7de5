// math_cellular_internal.h -- the feature-point layout of the cellular
// noise fields, shared by their source and their test.
#pragma once

#include <stdint.h>

// The number of feature points in a cube, indexed by the top eight bits of
// the cube's hash: an approximate Poisson distribution of mean 2.6.
// Identifiers must match the published cellular texture reference, so this
// table must equal its point-count table entry for entry. Only the first 14
// and the last 4 entries have been checked against it so far; the rest still
// needs checking (the reference's histogram is 0 x6, 1 x41, 2 x92, 3 x55,
// 4 x35, 5 x27).
inline constexpr uint8_t kCellPointCount[256] = {
    4, 3, 1, 1, 1, 2, 4, 2, 2, 2, 5, 1, 0, 2, 1, 2, 2, 0, 4, 3, 2, 1, 2, 1, 3, 2, 2, 4, 2, 2, 5, 1,
    2, 3, 2, 2, 2, 2, 2, 3, 2, 4, 2, 5, 3, 2, 2, 2, 5, 3, 3, 5, 2, 1, 3, 3, 4, 4, 2, 3, 0, 4, 2, 2,
    2, 1, 3, 2, 2, 2, 3, 3, 3, 1, 2, 0, 2, 1, 1, 2, 2, 2, 2, 5, 3, 2, 3, 2, 3, 2, 2, 1, 0, 2, 1, 1,
    2, 1, 2, 2, 1, 3, 4, 2, 2, 2, 5, 4, 2, 4, 2, 2, 5, 4, 3, 2, 2, 5, 4, 3, 3, 3, 5, 2, 2, 2, 2, 2,
    3, 1, 1, 4, 2, 1, 3, 3, 4, 3, 2, 4, 3, 3, 3, 4, 5, 1, 4, 2, 4, 3, 1, 2, 3, 5, 3, 2, 1, 3, 1, 3,
    3, 3, 2, 3, 1, 5, 5, 4, 2, 2, 4, 1, 3, 4, 1, 5, 3, 3, 5, 3, 4, 3, 2, 2, 1, 1, 1, 1, 1, 2, 4, 5,
    4, 5, 4, 2, 1, 5, 1, 1, 2, 3, 3, 3, 2, 5, 2, 3, 3, 2, 0, 2, 1, 1, 4, 5, 1, 3, 3, 4, 2, 1, 3, 2,
    3, 2, 2, 2, 3, 3, 3, 2, 4, 2, 4, 3, 4, 2, 2, 2, 4, 4, 3, 2, 2, 5, 4, 2, 3, 3, 2, 2, 4, 5, 3, 2,
};

// The cube hash and the point generator (unsigned 32-bit, wrapping).
inline uint32_t CellCubeHash(int32_t x, int32_t y, int32_t z)
{
    return 702395077u * static_cast<uint32_t>(x) + 915488749u * static_cast<uint32_t>(y) +
           2120969693u * static_cast<uint32_t>(z);
}

inline uint32_t CellStep1(uint32_t s) { return 1402024253u * s + 586950981u; }
inline uint32_t CellStep2(uint32_t s) { return 1586653321u * s + 2081239990u; }
inline uint32_t CellStep3(uint32_t s) { return 796795301u * s + 2233291171u; }
inline uint32_t CellStep4(uint32_t s) { return 49518929u * s + 2381041692u; }
