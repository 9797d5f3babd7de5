// pvcurve_gregory.cpp -- Gregory patches: the four-sided patch, n-sided
// filling around a centre point, evaluation and its partial derivatives,
// and the linear solver of the odd-sided filling.
//
// Sections: vector helpers; the side rule; the four-sided patch; n-sided
// filling; the solver; evaluation.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <quillon/pvcurve.h>

namespace {

// --- Vector helpers ----------------------------------------------------------------------------

struct V3
{
    double x, y, z;
};

V3 Get(const double* p)
{
    return {p[0], p[1], p[2]};
}
void Put(double* p, V3 v)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(double s, V3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
V3 operator/(V3 a, double s)
{
    return {a.x / s, a.y / s, a.z / s};
}
double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(V3 a)
{
    return sqrt(Dot(a, a));
}
bool Tiny(V3 a)
{
    return fabs(a.x) < 1e-10 && fabs(a.y) < 1e-10 && fabs(a.z) < 1e-10;
}

// --- The side rule -----------------------------------------------------------------------------

// The interior points next to E1 and E2 of the side E0..E3, with R the
// neighbouring point at E0 off the side and N the one at E3.
void SideRule(V3 e0, V3 e1, V3 e2, V3 e3, V3 r, V3 n, V3* next1, V3* next2)
{
    const V3 a0 = r - e0;
    const V3 a3 = n - e3;
    const double alpha = Tiny(Cross(e2 - e3, a3)) ? 0.0 : 1.0;
    const double beta = Tiny(Cross(e0 - e1, e0 - r)) ? 0.0 : 1.0;
    *next1 = e1 + (beta * a3 + (alpha + beta) * a0) / 3.0;
    *next2 = e2 + ((alpha + beta) * a3 + alpha * a0) / 3.0;
}

struct Bez
{
    V3 b[4];
};

Bez BezierOf(const Cubic* c)
{
    double p[4][3];
    CubicGetBezier(c, p[0], p[1], p[2], p[3]);
    return {{Get(p[0]), Get(p[1]), Get(p[2]), Get(p[3])}};
}

bool Same(V3 a, V3 b)
{
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    return DVecEqual(pa, pb, 3) != 0;
}

// Whether every side ends where the next begins.
bool Closes(const Bez* sides, int n)
{
    for (int i = 0; i < n; ++i)
        if (!Same(sides[i].b[3], sides[(i + 1) % n].b[0]))
            return false;
    return true;
}

// A patch's points as vectors, written back by Store.
struct Net
{
    V3 p[20];
};

GregPatch* Store(const Net& net)
{
    GregPatch* patch = GregPatchCreate();
    for (int i = 0; i < 20; ++i)
        Put(patch->p[i], net.p[i]);
    return patch;
}

void DestroyArm(void* array)
{
    OrdFreeAll(static_cast<OrdArray*>(array), reinterpret_cast<OrdFreeFn>(GregPatchDestroy));
}

// --- N-sided filling ---------------------------------------------------------------------------

int Mod(int i, int n)
{
    return ((i % n) + n) % n;
}

bool SolveRadials(std::vector<Net>& s, const std::vector<V3>& mid, V3 z);

// Fills n sub-patches around the centre; the sides close.
void Fill(const Bez* side, int n, std::vector<Net>& s)
{
    std::vector<V3> mid(static_cast<size_t>(n));
    s.assign(static_cast<size_t>(n), Net{});
    // 1-3. Interior points of every side, its halves and the halves of its ribbon.
    for (int i = 0; i < n; ++i) {
        const V3* b = side[i].b;
        const V3 r = side[Mod(i - 1, n)].b[2];
        const V3 nn = side[Mod(i + 1, n)].b[1];
        V3 g0, g3;
        SideRule(b[0], b[1], b[2], b[3], r, nn, &g0, &g3);
        Net& a = s[static_cast<size_t>(i)];
        Net& c = s[static_cast<size_t>(Mod(i + 1, n))];
        const V3 m = (b[0] + b[3]) / 8.0 + 3.0 * (b[1] + b[2]) / 8.0;
        mid[static_cast<size_t>(i)] = m;
        a.p[0] = b[0];
        a.p[1] = (b[0] + b[1]) / 2.0;
        a.p[2] = b[1] / 2.0 + (b[0] + b[2]) / 4.0;
        a.p[3] = m;
        c.p[12] = m;
        c.p[8] = b[2] / 2.0 + (b[1] + b[3]) / 4.0;
        c.p[4] = (b[2] + b[3]) / 2.0;
        c.p[0] = b[3];
        const V3 e0 = (r - b[0]) / 2.0, e1 = (g0 - b[1]) / 2.0, e2 = (g3 - b[2]) / 2.0,
                 e3 = (nn - b[3]) / 2.0;
        const V3 f = (e0 + 3.0 * e1 + 3.0 * e2 + e3) / 8.0;
        a.p[16] = a.p[1] + (e0 + e1) / 2.0;
        a.p[17] = a.p[2] + (e0 + 2.0 * e1 + e2) / 4.0;
        a.p[7] = m + f;
        c.p[13] = m + f;
        c.p[9] = c.p[8] + (e1 + 2.0 * e2 + e3) / 4.0;
        c.p[5] = c.p[4] + (e2 + e3) / 2.0;
    }
    // 4. Radial curves and the centre.
    V3 z = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        Net& a = s[static_cast<size_t>(i)];
        a.p[11] = (3.0 * a.p[7] - mid[static_cast<size_t>(i)]) / 2.0;
        z = z + a.p[11];
    }
    z = z / n;
    for (int i = 0; i < n; ++i) {
        Net& a = s[static_cast<size_t>(i)];
        a.p[15] = z;
        a.p[11] = (2.0 * a.p[11] + z) / 3.0;
        s[static_cast<size_t>(Mod(i + 1, n))].p[14] = a.p[11];
    }
    auto at = [&](int i) -> Net& { return s[static_cast<size_t>(Mod(i, n))]; };
    // 5. Three sides.
    if (n == 3) {
        for (int i = 0; i < 3; ++i) {
            Net& a = at(i);
            Net& c = at(i + 1);
            a.p[10] = (4.0 * (a.p[11] - c.p[11] + a.p[14]) + (c.p[7] - a.p[7] - a.p[13])) / 3.0;
            a.p[19] = a.p[10];
        }
        for (int i = 0; i < 3; ++i) {
            Net& a = at(i);
            Net& c = at(i + 1);
            const V3 f = (a.p[7] - mid[static_cast<size_t>(i)]) / 6.0;
            a.p[6] = a.p[17] + f;
            c.p[18] = c.p[9] + f;
        }
        return;
    }
    // 6. The centre plane.
    V3 normal = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        V3 nn = Cross(at(i).p[14] - z, at(i).p[11] - z);
        const double l = Length(nn);
        if (l > 0.0)
            nn = nn / l;
        normal = normal + nn;
    }
    if (const double l = Length(normal); l > 0.0)
        normal = normal / l;
    for (int i = 0; i < n; ++i) {
        Net& a = at(i);
        a.p[14] = a.p[14] - Dot(a.p[14] - z, normal) * normal;
        at(i - 1).p[11] = a.p[14];
    }
    bool solved = false;
    if (n % 2 == 1) {
        // 7. Balanced lengths of the centre tangents.
        std::vector<double> len(static_cast<size_t>(n)), sine(static_cast<size_t>(n)),
            ratio(static_cast<size_t>(n), 0.0);
        std::vector<V3> unit(static_cast<size_t>(n));
        double total = 0.0;
        for (int i = 0; i < n; ++i) {
            const V3 t = at(i).p[11] - z;
            const double l = Length(t);
            len[static_cast<size_t>(i)] = l;
            unit[static_cast<size_t>(i)] = DCompare(l, 0.0) == 0 ? t : t / l;
            total += l;
        }
        for (int i = 0; i < n; ++i) {
            const double c = Dot(unit[static_cast<size_t>(i)], unit[static_cast<size_t>(Mod(i + 1, n))]);
            sine[static_cast<size_t>(i)] = sqrt(fabs(1.0 - c * c));
        }
        ratio[0] = 1.0;
        double sum = 0.0;
        int k = 0;
        for (int step = 0; step < n; ++step) {
            const int next = Mod(k + 2, n);
            const double below = sine[static_cast<size_t>(Mod(k + 1, n))];
            ratio[static_cast<size_t>(next)] = below != 0.0
                ? ratio[static_cast<size_t>(k)] * sine[static_cast<size_t>(k)] / below
                : ratio[static_cast<size_t>(k)];
            sum += ratio[static_cast<size_t>(next)];
            k = next;
        }
        const double mean = sum / n;
        const double scale = DCompare(mean, 0.0) == 0 ? 1.0 : (total / n) / mean;
        for (int i = 0; i < n; ++i) {
            at(i).p[11] = z + scale * ratio[static_cast<size_t>(i)] * unit[static_cast<size_t>(i)];
            at(i + 1).p[14] = at(i).p[11];
        }
        // 8. Interior points along the radial curves.
        solved = SolveRadials(s, mid, z);
    }
    // 9. The side rule on both radial curves.
    if (!solved)
        for (int i = 0; i < n; ++i) {
            V3* p = at(i).p;
            SideRule(p[3], p[7], p[11], p[15], p[2], p[14], &p[6], &p[10]);
            SideRule(p[15], p[14], p[13], p[12], p[11], p[8], &p[19], &p[18]);
        }
}

bool SolveRadials(std::vector<Net>& s, const std::vector<V3>& mid, V3 z)
{
    const int n = static_cast<int>(s.size());
    const int size = 4 * n;
    auto at = [&](int i) -> Net& { return s[static_cast<size_t>(Mod(i, n))]; };
    std::vector<double> a(static_cast<size_t>(size) * static_cast<size_t>(size), 0.0);
    std::vector<double> b(3 * static_cast<size_t>(size), 0.0), x(3 * static_cast<size_t>(size), 0.0);
    auto set = [&](int row, int column, double value) {
        a[static_cast<size_t>(row) * static_cast<size_t>(size) + static_cast<size_t>(column)] = value;
    };
    auto rhs = [&](int row, V3 v) { Put(&b[3 * static_cast<size_t>(row)], v); };
    for (int i = 0; i < n; ++i) {
        Net& p = at(i);
        Net& q = at(i + 1);
        const V3 toCentre = z - p.p[11];
        const double d = Dot(toCentre, toCentre);
        const double lambda = d > 0.0 ? Dot((p.p[14] - z) + (q.p[11] - z), toCentre) / d : 0.0;
        const int r = 4 * i;
        set(r, r, 1.0);
        set(r, r + 2, 1.0);
        rhs(r, q.p[9] - p.p[17]);
        set(r + 1, r + 3, 1.0);
        set(r + 1, r + 1, -1.0);
        rhs(r + 1, (2.0 * lambda / 3.0) * (p.p[11] - p.p[7]));
        set(r + 2, r + 2, 1.0);
        set(r + 2, r, -1.0);
        rhs(r + 2, (lambda / 3.0) * (p.p[7] - mid[static_cast<size_t>(i)]));
        set(r + 3, r + 3, 1.0);
        set(r + 3, Mod(4 * (i + 1) + 1, size), 1.0);
        rhs(r + 3, q.p[11] - p.p[11]);
    }
    if (!SolveEquations(a.data(), reinterpret_cast<double(*)[3]>(b.data()),
                        reinterpret_cast<double(*)[3]>(x.data()), size))
        return false;
    auto xv = [&](int k) { return Get(&x[3 * static_cast<size_t>(k)]); };
    for (int i = 0; i < n; ++i) {
        Net& p = at(i);
        Net& q = at(i + 1);
        p.p[6] = p.p[7] - xv(4 * i);
        p.p[10] = p.p[11] - xv(4 * i + 1);
        q.p[18] = q.p[13] + xv(4 * i + 2);
        q.p[19] = q.p[14] + xv(4 * i + 3);
    }
    return true;
}

// Fills the array with the patches of the closed loop; 0 when memory runs
// out (the patches made so far are destroyed).
int Interpolate(const Bez* sides, int n, OrdArray* patches)
{
    OrdInit(patches);
    if (n < 3 || !Closes(sides, n))
        return 0;
    return CkptFrame(
        [&] {
            std::vector<Net> nets;
            Fill(sides, n, nets);
            for (const Net& net : nets) {
                GregPatch* patch = Store(net);
                if (!OrdAppend(patches, patch)) {
                    GregPatchDestroy(patch);
                    CkptRecover(ZTe_OUTOFMEMORY);
                }
            }
            return 1;
        },
        [&] {
            DestroyArm(patches);
            return 0;
        });
}

// --- Evaluation --------------------------------------------------------------------------------

double Bern(int k, double t)
{
    const double s = 1.0 - t;
    switch (k) {
    case 0:
        return s * s * s;
    case 1:
        return 3.0 * t * s * s;
    case 2:
        return 3.0 * t * t * s;
    default:
        return t * t * t;
    }
}

double BernD(int k, double t)
{
    const double s = 1.0 - t;
    switch (k) {
    case 0:
        return -3.0 * s * s;
    case 1:
        return 3.0 * s * s - 6.0 * t * s;
    case 2:
        return 6.0 * t * s - 3.0 * t * t;
    default:
        return 3.0 * t * t;
    }
}

// The net with its four interior points blended at (u, w) and, for a
// derivative (by u: 1, by w: 2), the derivatives of the blended points.
struct Blended
{
    V3 q[16];
    V3 dq[16]; // zero but for 5, 6, 9 and 10
};

void Blend(const GregPatch* patch, double u, double w, int by, Blended* out)
{
    V3 p[20];
    for (int i = 0; i < 20; ++i)
        p[i] = Get(patch->p[i]);
    for (int i = 0; i < 16; ++i) {
        out->q[i] = p[i];
        out->dq[i] = {0, 0, 0};
    }
    const double d5 = u + w, d6 = w + 1.0 - u, d9 = u + 1.0 - w, d10 = 2.0 - u - w;
    if (DCompare(d5, 0.0) == 0 || DCompare(d6, 0.0) == 0 || DCompare(d9, 0.0) == 0 || DCompare(d10, 0.0) == 0)
        return;
    out->q[5] = (u * p[16] + w * p[5]) / d5;
    out->q[6] = (w * p[6] + (1.0 - u) * p[17]) / d6;
    out->q[9] = (u * p[18] + (1.0 - w) * p[9]) / d9;
    out->q[10] = ((1.0 - u) * p[19] + (1.0 - w) * p[10]) / d10;
    if (by == 1) {
        out->dq[5] = (w / (d5 * d5)) * (p[16] - p[5]);
        out->dq[6] = (w / (d6 * d6)) * (p[6] - p[17]);
        out->dq[9] = ((1.0 - w) / (d9 * d9)) * (p[18] - p[9]);
        out->dq[10] = ((1.0 - w) / (d10 * d10)) * (p[10] - p[19]);
    } else if (by == 2) {
        out->dq[5] = (u / (d5 * d5)) * (p[5] - p[16]);
        out->dq[6] = ((1.0 - u) / (d6 * d6)) * (p[6] - p[17]);
        out->dq[9] = (u / (d9 * d9)) * (p[18] - p[9]);
        out->dq[10] = ((1.0 - u) / (d10 * d10)) * (p[19] - p[10]);
    }
}

void Evaluate(const GregPatch* patch, double u, double w, int by, double* out)
{
    Blended net;
    Blend(patch, u, w, by, &net);
    V3 sum = {0, 0, 0};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const int i = 4 * r + c;
            const double bu = Bern(c, u), bw = Bern(r, w);
            if (by == 0) {
                sum = sum + (bw * bu) * net.q[i];
            } else {
                const double weight = by == 1 ? bw * BernD(c, u) : BernD(r, w) * bu;
                sum = sum + weight * net.q[i] + (bw * bu) * net.dq[i];
            }
        }
    Put(out, sum);
}

} // namespace

extern "C" {

// --- Public functions ----------------------------------------------------------------------------

GregPatch* GregPatchCreate(void)
{
    auto* patch = static_cast<GregPatch*>(StdAlloc(sizeof(GregPatch)));
    memset(patch, 0, sizeof(GregPatch));
    return patch;
}

void GregPatchDestroy(GregPatch* patch)
{
    if (patch)
        FreeHeap(patch, sizeof(GregPatch));
}

GregPatch* GregPatchNewQuad(const Cubic* a, const Cubic* b, const Cubic* c, const Cubic* d)
{
    const Bez side[4] = {BezierOf(a), BezierOf(b), BezierOf(c), BezierOf(d)};
    if (!Closes(side, 4))
        return nullptr;
    Net net = {};
    const V3* A = side[0].b;
    const V3* B = side[1].b;
    const V3* C = side[2].b;
    const V3* D = side[3].b;
    for (int i = 0; i < 4; ++i) {
        net.p[i] = A[i];
        net.p[3 + 4 * i] = B[i];
        net.p[15 - i] = C[i];
        net.p[12 - 4 * i] = D[i];
    }
    SideRule(A[0], A[1], A[2], A[3], D[2], B[1], &net.p[16], &net.p[17]);
    SideRule(B[0], B[1], B[2], B[3], A[2], C[1], &net.p[6], &net.p[10]);
    SideRule(C[0], C[1], C[2], C[3], B[2], D[1], &net.p[19], &net.p[18]);
    SideRule(D[0], D[1], D[2], D[3], C[2], A[1], &net.p[9], &net.p[5]);
    return CkptFrame([&] { return Store(net); }, []() -> GregPatch* { return nullptr; });
}

int GregPatchInterpolateNSided(int n, const Cubic* cubics, OrdArray* patches)
{
    if (n == 3)
        return GregPatchInterpolateThreeSided(&cubics[0], &cubics[1], &cubics[2], patches);
    OrdInit(patches);
    if (n < 3 || !cubics)
        return 0;
    return CkptFrame(
        [&] {
            std::vector<Bez> sides;
            for (int i = 0; i < n; ++i)
                sides.push_back(BezierOf(&cubics[i]));
            return Interpolate(sides.data(), n, patches);
        },
        [] { return 0; });
}

int GregPatchInterpolateThreeSided(const Cubic* a, const Cubic* b, const Cubic* c, OrdArray* patches)
{
    const Bez sides[3] = {BezierOf(a), BezierOf(b), BezierOf(c)};
    return Interpolate(sides, 3, patches);
}

void GregPatchEval0(const GregPatch* patch, double u, double w, double* out)
{
    Evaluate(patch, u, w, 0, out);
}

void GregPatchEval1u(const GregPatch* patch, double u, double w, double* out)
{
    Evaluate(patch, u, w, 1, out);
}

void GregPatchEval1w(const GregPatch* patch, double u, double w, double* out)
{
    Evaluate(patch, u, w, 2, out);
}

// --- The solver ----------------------------------------------------------------------------------

int SolveEquations(double* a, double (*b)[3], double (*x)[3], int n)
{
    auto A = [&](int r, int c) -> double& { return a[static_cast<size_t>(r) * static_cast<size_t>(n) + c]; };
    for (int k = 0; k < n; ++k) {
        int best = k;
        for (int r = k + 1; r < n; ++r)
            if (fabs(A(r, k)) > fabs(A(best, k)))
                best = r;
        if (DCompare(A(best, k), 0.0) == 0) {
            DBprintf("SolveEquations (ERR) P = 0.0 k[%d]\n", k);
            return 0;
        }
        if (best != k) {
            for (int c = 0; c < n; ++c)
                std::swap(A(k, c), A(best, c));
            for (int i = 0; i < 3; ++i)
                std::swap(b[k][i], b[best][i]);
        }
        const double pivot = A(k, k);
        for (int r = 0; r < n; ++r) {
            if (r == k || A(r, k) == 0.0)
                continue;
            const double f = A(r, k) / pivot;
            for (int c = k; c < n; ++c)
                A(r, c) -= f * A(k, c);
            for (int i = 0; i < 3; ++i)
                b[r][i] -= f * b[k][i];
        }
    }
    if (n > 0 && A(0, 0) == 0.0) {
        DBprintf("SolveEquations (ERR) A[0] = 0.0\n");
        return 0;
    }
    for (int r = 0; r < n; ++r)
        for (int i = 0; i < 3; ++i)
            x[r][i] = b[r][i] / A(r, r);
    return 1;
}

} // extern "C"
