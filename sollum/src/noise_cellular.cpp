// noise_cellular.cpp -- cellular noise fields: distances from a point to the
// nearest feature points scattered through unit cubes, with identifiers.
#include <sollum/noise.h>

#include <math.h>

#include "noise_cellular_internal.h"

namespace {

constexpr double kFar = 999999.9;

// The k smallest squared distances so far, ascending, with identifiers;
// `found` counts the entries that hold a real point.
template <int K>
struct Nearest
{
    double d2[K];
    int32_t id[K];
    int found = 0;

    Nearest()
    {
        for (int i = 0; i < K; i++) {
            d2[i] = kFar;
            id[i] = 0;
        }
    }

    void Offer(double d, int32_t ident)
    {
        if (!(d < d2[K - 1]))
            return;
        int at = K - 1;
        while (at > 0 && d2[at - 1] > d) {
            d2[at] = d2[at - 1];
            id[at] = id[at - 1];
            at--;
        }
        d2[at] = d;
        id[at] = ident;
        if (found < K)
            found++;
    }
};

inline int32_t CubeOf(double floored)
{
    // Coordinates beyond the 32-bit range wrap instead of overflowing.
    const int64_t i = fabs(floored) < 9.2e18 ? static_cast<int64_t>(floored) : 0;
    return static_cast<int32_t>(static_cast<uint32_t>(i));
}

template <int K>
void AddCube(int32_t cx, int32_t cy, int32_t cz, const double* p, Nearest<K>& best)
{
    const uint32_t h = CellCubeHash(cx, cy, cz);
    const int count = kCellPointCount[h >> 24];
    uint32_t id = CellStep1(h);
    for (int j = 0; j < count; j++) {
        const double ox = (CellStep1(id) + 0.5) / 4294967296.0;
        const double oy = (CellStep2(id) + 0.5) / 4294967296.0;
        const double oz = (CellStep3(id) + 0.5) / 4294967296.0;
        const double dx = static_cast<double>(cx) + ox - p[0];
        const double dy = static_cast<double>(cy) + oy - p[1];
        const double dz = static_cast<double>(cz) + oz - p[2];
        best.Offer(dx * dx + dy * dy + dz * dz, static_cast<int32_t>(id));
        id = CellStep4(id);
    }
}

// The 26 neighbours in search order: faces, edges, corners.
constexpr int8_t kNeighbours[26][3] = {
    {-1, 0, 0},   {0, -1, 0},  {0, 0, -1},  {1, 0, 0},  {0, 1, 0},   {0, 0, 1},  // faces
    {-1, -1, 0},  {-1, 0, -1}, {0, -1, -1}, {1, 1, 0},  {1, 0, 1},   {0, 1, 1},  // edges
    {-1, 1, 0},   {-1, 0, 1},  {0, -1, 1},  {1, -1, 0}, {1, 0, -1},  {0, 1, -1}, //
    {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}, {1, -1, -1}, {1, -1, 1},
    {1, 1, -1},   {1, 1, 1}, // corners
};

template <int K>
void Search(const double* p, Nearest<K>& best)
{
    const double fl[3] = {floor(p[0]), floor(p[1]), floor(p[2])};
    const int32_t cube[3] = {CubeOf(fl[0]), CubeOf(fl[1]), CubeOf(fl[2])};
    double below[3], above[3];
    for (int a = 0; a < 3; a++) {
        const double f = p[a] - fl[a];
        below[a] = f * f;
        above[a] = (1.0 - f) * (1.0 - f);
    }
    AddCube(cube[0], cube[1], cube[2], p, best);
    for (const auto& n : kNeighbours) {
        double d = 0.0;
        for (int a = 0; a < 3; a++)
            if (n[a] != 0)
                d += n[a] < 0 ? below[a] : above[a];
        if (d < best.d2[K - 1])
            AddCube(static_cast<int32_t>(static_cast<uint32_t>(cube[0]) + n[0]),
                    static_cast<int32_t>(static_cast<uint32_t>(cube[1]) + n[1]),
                    static_cast<int32_t>(static_cast<uint32_t>(cube[2]) + n[2]), p, best);
    }
}

} // namespace

double NField1(const double* p, int32_t* id, const void*)
{
    Nearest<1> best;
    Search(p, best);
    if (best.found > 0)
        *id = best.id[0];
    return sqrt(best.d2[0]);
}

void NField2(const double* p, double* dist, int32_t* id, const void*)
{
    Nearest<2> best;
    Search(p, best);
    for (int i = 0; i < 2; i++) {
        dist[i] = sqrt(best.d2[i]);
        if (i < best.found)
            id[i] = best.id[i];
    }
}
