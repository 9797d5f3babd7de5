// noise_cellular_internal.h -- the feature-point layout of the cellular
// noise fields, shared by their source and their test.
#pragma once

#include <stdint.h>

// The number of feature points in a cube, indexed by the top eight bits of
// the cube's hash: the point-count table of the published cellular texture
// reference (an approximate Poisson distribution, 2.6 points per cube; its
// values 0 to 5 occur 6, 41, 92, 55, 35 and 27 times).
inline constexpr uint8_t kCellPointCount[256] = {
    4, 3, 1, 1, 1, 2, 4, 2, 2, 2, 5, 1, 0, 2, 1, 2, 2, 0, 4, 3, 2, 1, 2, 1, 3, 2, 2, 4, 2, 2, 5, 1,
    2, 3, 2, 2, 2, 2, 2, 3, 2, 4, 2, 5, 3, 2, 2, 2, 5, 3, 3, 5, 2, 1, 3, 3, 4, 4, 2, 3, 0, 4, 2, 2,
    2, 1, 3, 2, 2, 2, 3, 3, 3, 1, 2, 0, 2, 1, 1, 2, 2, 2, 2, 5, 3, 2, 3, 2, 3, 2, 2, 1, 0, 2, 1, 1,
    2, 1, 2, 2, 1, 3, 4, 2, 2, 2, 5, 4, 2, 4, 2, 2, 5, 4, 3, 2, 2, 5, 4, 3, 3, 3, 5, 2, 2, 2, 2, 2,
    3, 1, 1, 4, 2, 1, 3, 3, 4, 3, 2, 4, 3, 3, 3, 4, 5, 1, 4, 2, 4, 3, 1, 2, 3, 5, 3, 2, 1, 3, 1, 3,
    3, 3, 2, 3, 1, 5, 5, 4, 2, 2, 4, 1, 3, 4, 1, 5, 3, 3, 5, 3, 4, 3, 2, 2, 1, 1, 1, 1, 1, 2, 4, 5,
    4, 5, 4, 2, 1, 5, 1, 1, 2, 3, 3, 3, 2, 5, 2, 3, 3, 2, 0, 2, 1, 1, 4, 2, 1, 3, 2, 1, 2, 2, 3, 2,
    5, 5, 3, 4, 5, 5, 2, 4, 4, 5, 3, 2, 2, 2, 1, 4, 2, 3, 3, 4, 2, 5, 4, 2, 4, 2, 2, 2, 4, 5, 3, 2,
};

// The cube hash and the point generator (unsigned 32-bit, wrapping).
inline uint32_t CellCubeHash(int32_t x, int32_t y, int32_t z)
{
    return 702395077u * static_cast<uint32_t>(x) + 915488749u * static_cast<uint32_t>(y)
        + 2120969693u * static_cast<uint32_t>(z);
}

inline uint32_t CellStep1(uint32_t s)
{
    return 1402024253u * s + 586950981u;
}
inline uint32_t CellStep2(uint32_t s)
{
    return 1586653321u * s + 2081239990u;
}
inline uint32_t CellStep3(uint32_t s)
{
    return 796795301u * s + 2233291171u;
}
inline uint32_t CellStep4(uint32_t s)
{
    return 49518929u * s + 2381041692u;
}
