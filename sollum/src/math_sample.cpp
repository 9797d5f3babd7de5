// math_sample.cpp -- jitter hashes, sample offset tables, the Poisson-disc
// sequence and ordered dither.
#include <sollum/mathsample.h>

#include <math.h>
#include <string.h>

#include "math_sample_internal.h"

float jitterValueA[1024];
float jitterValueB[1024];
int32_t jitterIndex[1024];
float offsetTable1D[128][128];
float offsetTable2D[128][128][2];

namespace {

bool s_jitterReady = false;

// One step of the minimal standard generator (16807 modulo 2^31 - 1) on a
// caller-held state, answered as a float in (0, 1] the way the runtime's
// generator answers it. The tables keep their own states, so the process-wide
// generator sequence is never disturbed.
float Step(int32_t* state)
{
    // 16807 s modulo 2^31 - 1 by folding the high bits, which gives the same
    // value as the runtime's division form for every state in 1 .. 2^31 - 2.
    const uint64_t t = static_cast<uint64_t>(*state) * 16807u;
    uint32_t r = static_cast<uint32_t>((t & 0x7fffffffu) + (t >> 31));
    if (r >= 0x7fffffffu)
        r -= 0x7fffffffu;
    const int32_t s = static_cast<int32_t>(r);
    *state = s;
    return static_cast<float>(s) * 4.656612873077393e-10f; // 2^-31
}

// |p - q|, replaced by 1 - |p - q| when above 0.5 (written as a minimum,
// which is the same value for distances in [0, 1], without a branch).
inline float Wrapped(float p, float q)
{
    const float e = fabsf(p - q);
    return fminf(e, 1.0f - e);
}

struct Cell
{
    int r, c;
};

// The neighbours of (r, c) that decide the near score and the outer score.
int NearCells(int r, int c, Cell* out)
{
    int n = 0;
    out[n++] = {r, c - 1};
    if (r > 0) {
        out[n++] = {r - 1, c - 1};
        out[n++] = {r - 1, c};
        out[n++] = {r - 1, c + 1};
    }
    if (r == 127) {
        out[n++] = {0, c - 1};
        out[n++] = {0, c};
        out[n++] = {0, c + 1};
    }
    for (int i = 0; i < n; i++)
        out[i] = {out[i].r & 127, out[i].c & 127};
    return n;
}

int OuterCells(int r, int c, Cell* out)
{
    const Cell ring[8] = {{r, c - 2},     {r - 1, c - 2}, {r - 1, c + 2}, {r - 2, c - 2},
                          {r - 2, c - 1}, {r - 2, c},     {r - 2, c + 1}, {r - 2, c + 2}};
    for (int i = 0; i < 8; i++)
        out[i] = {ring[i].r & 127, ring[i].c & 127};
    return 8;
}

// Replaces every cell of a table by the best of 64 candidates: the 8 that lie
// farthest from the near neighbours are kept, and of those the one farthest
// from the outer ring wins. Dist(a, b) is the distance of two values; Draw()
// makes a candidate; Load(r, c) reads and Store(r, c, v) writes a cell.
template <class Value, class Dist, class Draw, class Load, class Store>
void Refine(Dist dist, Draw draw, Load load, Store store)
{
    Cell nearCells[7], outerCells[8];
    Value nearValues[7], outerValues[8];
    for (int r = 0; r < 128; r++) {
        for (int c = 0; c < 128; c++) {
            float score[8] = {};
            Value value[8] = {};
            const int nn = NearCells(r, c, nearCells);
            for (int i = 0; i < nn; i++)
                nearValues[i] = load(nearCells[i].r, nearCells[i].c);
            for (int k = 0; k < 64; k++) {
                const Value v = draw();
                // A candidate that cannot beat the last entry is dropped as
                // soon as that is certain (its score only falls).
                float s = 2.0f;
                for (int i = 0; i < nn && s > score[7]; i++) {
                    const float d = dist(v, nearValues[i]);
                    if (d < s)
                        s = d;
                }
                if (!(s > score[7]))
                    continue;
                for (int e = 0; e < 8; e++) {
                    if (score[e] < s) {
                        for (int m = 7; m > e; m--) {
                            score[m] = score[m - 1];
                            value[m] = value[m - 1];
                        }
                        score[e] = s;
                        value[e] = v;
                        break;
                    }
                }
            }
            const int no = OuterCells(r, c, outerCells);
            for (int i = 0; i < no; i++)
                outerValues[i] = load(outerCells[i].r, outerCells[i].c);
            float best = -1.0f;
            int pick = 0;
            for (int e = 0; e < 8; e++) {
                float s = 2.0f;
                for (int i = 0; i < no; i++) {
                    const float d = dist(value[e], outerValues[i]);
                    if (d < s)
                        s = d;
                }
                if (s > best) {
                    best = s;
                    pick = e;
                }
            }
            store(r, c, value[pick]);
        }
    }
}

struct Pair
{
    float x, y;
};

} // namespace

void JitterTableInit(void)
{
    if (s_jitterReady)
        return;
    int32_t state = 1963;
    for (float& v : jitterValueA)
        v = Step(&state);
    for (float& v : jitterValueB)
        v = Step(&state);
    for (int32_t& v : jitterIndex)
        v = static_cast<int32_t>(Step(&state) * 1024.0f);
    s_jitterReady = true;
}

void SampleOffsetTableInit(void)
{
    int32_t state = 19770525;
    for (auto& row : offsetTable1D)
        for (float& v : row)
            v = Step(&state);
    Refine<float>([](float a, float b) { return Wrapped(a, b); }, [&] { return Step(&state); },
                  [](int r, int c) { return offsetTable1D[r][c]; },
                  [](int r, int c, float v) { offsetTable1D[r][c] = v; });

    for (auto& row : offsetTable2D)
        for (auto& v : row) {
            v[0] = Step(&state);
            v[1] = Step(&state);
        }
    Refine<Pair>(
        [](Pair a, Pair b) {
            const float dx = Wrapped(a.x, b.x);
            const float dy = Wrapped(a.y, b.y);
            return dx * dx + dy * dy;
        },
        [&] {
            Pair p;
            p.x = Step(&state);
            p.y = Step(&state);
            return p;
        },
        [](int r, int c) {
            return Pair{offsetTable2D[r][c][0], offsetTable2D[r][c][1]};
        },
        [](int r, int c, Pair v) {
            offsetTable2D[r][c][0] = v.x;
            offsetTable2D[r][c][1] = v.y;
        });
}

float Jitter(int32_t a, int32_t b, int32_t c)
{
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b),
                   uc = static_cast<uint32_t>(c);
    const uint32_t h = static_cast<uint32_t>(jitterIndex[(ua + uc) & 1023]);
    return jitterValueA[(ua + 59u * ub + h) & 1023];
}

void Jitter2(int32_t a, int32_t b, int32_t c, float* u, float* v)
{
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b),
                   uc = static_cast<uint32_t>(c);
    *u = Jitter(a, b, c);
    const uint32_t h = static_cast<uint32_t>(jitterIndex[(ub + uc) & 1023]);
    *v = jitterValueB[(ub + 59u * ua + h) & 1023];
}

namespace {

uint32_t JitterCoordinate(float v)
{
    const double k = 2147483648.0; // 2^31
    double e = static_cast<double>(v) * 54826956.0;
    if (e / k > 1.0 || e / k < -1.0)
        e = e - floor(e / k) * k;
    return static_cast<uint32_t>(static_cast<int64_t>(e));
}

} // namespace

float Jitter3F(float x, float y, float z, int32_t seed)
{
    const uint32_t ix = JitterCoordinate(x), iy = JitterCoordinate(y), iz = JitterCoordinate(z);
    const uint32_t h =
        static_cast<uint32_t>(jitterIndex[(static_cast<uint32_t>(seed) + ix + iy + iz) & 1023]);
    return jitterValueA[(ix + 59u * iy + 123u * iz + h) & 1023];
}

// Indices are taken by masking: the remainder for the non-negative indices
// callers pass, and still inside the table for any other.
void PoissonDiskSample(int n, float* x, float* y)
{
    const int i = n & 4095;
    *x = poissonDiskTable[i][0];
    *y = poissonDiskTable[i][1];
}

void PoissonDiskOffsetSample(int n, float dx, float dy, float* x, float* y)
{
    const int i = n & 4095;
    float px = poissonDiskTable[i][0] + dx;
    float py = poissonDiskTable[i][1] + dy;
    if (px > 1.0f)
        px -= 1.0f;
    if (py > 1.0f)
        py -= 1.0f;
    *x = px;
    *y = py;
}

float SampleOffset1D(int i, int j)
{
    return offsetTable1D[j & 127][i & 127];
}

void SampleOffset2D(int i, int j, float* x, float* y)
{
    *x = offsetTable2D[j & 127][i & 127][0];
    *y = offsetTable2D[j & 127][i & 127][1];
}

void SampleScatter(int side, int n, int* x, int* y)
{
    int px = 0, py = 0;
    for (int h = side / 2; h != 0; h /= 2) {
        const int b0 = n & 1, b1 = (n / 2) & 1;
        px += (b0 ^ b1) * h;
        py += b0 * h;
        n /= 4;
    }
    *x = px;
    *y = py;
}

double SpacingToDensity(double spacing)
{
    return 1.155 / (spacing * spacing);
}
