// spatial_test_util.h -- a brute-force oracle of the spatial structures'
// tests (and benchmarks).
#pragma once

#include <math.h>

#include <algorithm>

// A box is {min x, min y, min z, max x, max y, max z}.
// The ray origin + t d, t >= 0, touches the closed box.
inline bool RayMeetsBox(const float* box, const double* o, const double* d)
{
    double t0 = 0, t1 = INFINITY;
    for (int a = 0; a < 3; a++) {
        if (d[a] == 0) {
            if (o[a] < box[a] || o[a] > box[3 + a])
                return false;
            continue;
        }
        double u = (box[a] - o[a]) / d[a], v = (box[3 + a] - o[a]) / d[a];
        if (u > v)
            std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    return t0 <= t1;
}
