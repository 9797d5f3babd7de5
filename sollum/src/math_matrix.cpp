// math_matrix.cpp -- 2x2 and 3x3 matrices, rotation orders, Euler and
// heading-pitch-bank angles, LU inversion and eigenvectors.
#include <sollum/mathmatrix.h>
#include <sollum/mathquat.h>

#include <math.h>
#include <string.h>

#include "math_internal.h"

namespace {

inline double& At(double* m, int r, int c)
{
    return m[3 * r + c];
}
inline double At(const double* m, int r, int c)
{
    return m[3 * r + c];
}

inline double Tol(double m)
{
    const double t = fabs(m) / MATH_TOLERANCE_DIVISOR;
    return t > MATH_TOLERANCE_FLOOR ? t : MATH_TOLERANCE_FLOOR;
}

// out = b . a (3x3), out may alias either.
void Multiply3(double* out, const double* b, const double* a)
{
    double t[9];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            t[3 * r + c] = At(b, r, 0) * At(a, 0, c) + At(b, r, 1) * At(a, 1, c) + At(b, r, 2) * At(a, 2, c);
    memcpy(out, t, sizeof t);
}

const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// The rotation R_k(angles[k]).R_j(angles[j]).R_i(angles[i]) of an order.
void OrderedRotation(double* m, const double* angles, const int* axes)
{
    MatrixIdent(m);
    for (int n = 0; n < 3; n++)
        MatrixRotate(m, angles[axes[n]], axes[n]);
}

} // namespace

// ---- 2D -----------------------------------------------------------------

double* Matrix2DIdent(double* m)
{
    m[0] = 1.0;
    m[1] = 0.0;
    m[2] = 0.0;
    m[3] = 1.0;
    return m;
}

void Matrix2DCopy(double* dst, const double* src)
{
    memmove(dst, src, 4 * sizeof(double));
}

void Matrix2DCompose(double* a, const double* b)
{
    const double t[4] = {b[0] * a[0] + b[1] * a[2], b[0] * a[1] + b[1] * a[3], b[2] * a[0] + b[3] * a[2],
                         b[2] * a[1] + b[3] * a[3]};
    memcpy(a, t, sizeof t);
}

void Matrix2DMultiply(double* dst, const double* m, const double* src)
{
    dst[0] = m[0] * src[0] + m[1] * src[1];
    dst[1] = m[2] * src[0] + m[3] * src[1];
}

void Matrix2DMultiplyF(float* dst, const double* m, const float* src)
{
    dst[0] = static_cast<float>(m[0] * src[0] + m[1] * src[1]);
    dst[1] = static_cast<float>(m[2] * src[0] + m[3] * src[1]);
}

void Matrix2DRotate(double* m, double angle)
{
    if (angle == 0.0)
        return;
    const double c = cos(angle), s = sin(angle);
    const double r[4] = {c, -s, s, c};
    Matrix2DCompose(m, r);
}

void Matrix2DScale(double* m, const double* scale)
{
    m[0] *= scale[0];
    m[1] *= scale[0];
    m[2] *= scale[1];
    m[3] *= scale[1];
}

double* Matrix2DTranspose(double* m)
{
    const double t = m[1];
    m[1] = m[2];
    m[2] = t;
    return m;
}

int Matrix2DInvert(double* dst, const double* src)
{
    const double d = src[0] * src[3] - src[2] * src[1];
    if (d == 0.0)
        return 0;
    dst[0] = src[3] / d;
    dst[1] = -src[1] / d;
    dst[2] = -src[2] / d;
    dst[3] = src[0] / d;
    return 1;
}

// ---- 3x3 ----------------------------------------------------------------

double* MatrixIdent(double* m)
{
    for (int i = 0; i < 9; i++)
        m[i] = (i % 4 == 0) ? 1.0 : 0.0;
    return m;
}

int MatrixIsIdent(const double* m)
{
    for (int i = 0; i < 9; i++)
        if (m[i] != ((i % 4 == 0) ? 1.0 : 0.0))
            return 0;
    return 1;
}

void MatrixCopy(double* dst, const double* src)
{
    memmove(dst, src, 9 * sizeof(double));
}

int MatrixEqual(const double* a, const double* b, double* sum)
{
    double total = 0.0;
    for (int i = 0; i < 9; i++) {
        const double d = a[i] - b[i];
        const double fa = fabs(a[i]), fb = fabs(b[i]);
        if (!(fabs(d) < Tol(fa > fb ? fa : fb)))
            total += d * d;
    }
    if (sum)
        *sum = total;
    return total == 0.0;
}

void MatrixFromXYZ(double* m, const double* x, const double* y, const double* z)
{
    for (int r = 0; r < 3; r++) {
        At(m, r, 0) = x[r];
        At(m, r, 1) = y[r];
        At(m, r, 2) = z[r];
    }
}

void MatrixToXYZ(const double* m, double* x, double* y, double* z)
{
    for (int r = 0; r < 3; r++) {
        x[r] = At(m, r, 0);
        y[r] = At(m, r, 1);
        z[r] = At(m, r, 2);
    }
}

int MatrixIsUnity(const double* m, double tolerance)
{
    for (int r = 0; r < 3; r++) {
        const double* row = m + 3 * r;
        const double length = sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (!(fabs(length - 1.0) <= tolerance))
            return 0;
    }
    return 1;
}

void MatrixInterpolate(double* out, const double* a, const double* b, double t)
{
    for (int i = 0; i < 9; i++)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

void MatrixCompose(double* a, const double* b)
{
    Multiply3(a, b, a);
}

void MatrixMultiply(double* dst, const double* m, const double* src)
{
    for (int r = 0; r < 3; r++)
        dst[r] = At(m, r, 0) * src[0] + At(m, r, 1) * src[1] + At(m, r, 2) * src[2];
}

void MatrixMultiplyF(float* dst, const double* m, const float* src)
{
    for (int r = 0; r < 3; r++)
        dst[r] = static_cast<float>(At(m, r, 0) * src[0] + At(m, r, 1) * src[1] + At(m, r, 2) * src[2]);
}

void MatrixElementaryRotation(double* m, double angle, int axis)
{
    const int p = (axis + 1) % 3, q = (axis + 2) % 3;
    const double c = cos(angle), s = sin(angle);
    MatrixIdent(m);
    At(m, p, p) = c;
    At(m, q, q) = c;
    At(m, q, p) = s;
    At(m, p, q) = -s;
}

void MatrixRotate(double* m, double angle, int axis)
{
    if (angle == 0.0 || axis < 0 || axis > 2)
        return;
    double r[9];
    MatrixElementaryRotation(r, angle, axis);
    Multiply3(m, r, m);
}

void MatrixScale(double* m, const double* s)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            At(m, r, c) *= s[r];
}

double MatrixMaxLength(const double* m)
{
    double best = 0.0;
    for (int r = 0; r < 3; r++) {
        const double* row = m + 3 * r;
        const double length = sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (length > best)
            best = length;
    }
    return best;
}

void MatrixAxisRotation(double* m, const double* n, double s, double c)
{
    const double t = 1.0 - c;
    const double x = n[0], y = n[1], z = n[2];
    m[0] = t * x * x + c;
    m[1] = t * x * y - s * z;
    m[2] = t * x * z + s * y;
    m[3] = t * x * y + s * z;
    m[4] = t * y * y + c;
    m[5] = t * y * z - s * x;
    m[6] = t * x * z - s * y;
    m[7] = t * y * z + s * x;
    m[8] = t * z * z + c;
}

double* MatrixHPB(double* m, const double* hpb)
{
    MatrixIdent(m);
    MatrixRotate(m, hpb[2], 2);
    MatrixRotate(m, hpb[1], 0);
    MatrixRotate(m, hpb[0], 1);
    return m;
}

void MatrixToHPB(double* hpb, const double* m)
{
    hpb[0] = atan2(m[2], m[8]);
    hpb[1] = asin(-m[5]);
    hpb[2] = atan2(m[3], m[4]);
}

void MatrixVectorRotationStep(double* m, const double* from, const double* to, float fraction)
{
    if (DVecEqual(from, to, 3)) {
        MatrixIdent(m);
        return;
    }
    const double theta = AngleVectors(from, to) * fraction;
    if (fabs(theta) < Tol(theta)) {
        MatrixIdent(m);
        return;
    }
    double axis[3] = {to[1] * from[2] - to[2] * from[1], to[2] * from[0] - to[0] * from[2],
                      to[0] * from[1] - to[1] * from[0]};
    const double half = sin(theta / 2.0);
    double q[4];
    const double a2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    if (a2 > 0.0) {
        const double l = sqrt(a2);
        q[0] = half * axis[0] / l;
        q[1] = half * axis[1] / l;
        q[2] = half * axis[2] / l;
    } else {
        q[0] = 0.0;
        q[1] = half;
        q[2] = 0.0;
    }
    q[3] = cos(theta / 2.0);

    double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (n > 0.0) {
        const double l = sqrt(n);
        for (double& e : q)
            e /= l;
    } else {
        q[0] = q[1] = q[2] = 0.0;
        q[3] = 1.0;
    }
    QuaternionToMatrix(q, m);
}

void MatrixVectorRotation(double* m, const double* from, const double* to)
{
    MatrixVectorRotationStep(m, from, to, 1.0f);
}

double* MatrixNormalize(double* m)
{
    double* r0 = m;
    double* r1 = m + 3;
    double* r2 = m + 6;
    VNormalize(r0);
    const double d = r0[0] * r1[0] + r0[1] * r1[1] + r0[2] * r1[2];
    for (int i = 0; i < 3; i++)
        r1[i] -= r0[i] * d;
    VNormalize(r1);
    r2[0] = r0[1] * r1[2] - r0[2] * r1[1];
    r2[1] = r0[2] * r1[0] - r0[0] * r1[2];
    r2[2] = r0[0] * r1[1] - r0[1] * r1[0];
    return m;
}

double* MatrixTranspose(double* m)
{
    for (int r = 0; r < 3; r++)
        for (int c = r + 1; c < 3; c++) {
            const double t = At(m, r, c);
            At(m, r, c) = At(m, c, r);
            At(m, c, r) = t;
        }
    return m;
}

int MatrixLUDecompose(double* a, int16_t* pivot)
{
    double scale[3];
    for (int i = 0; i < 3; i++) {
        double big = 0.0;
        for (int j = 0; j < 3; j++)
            if (fabs(At(a, i, j)) > big)
                big = fabs(At(a, i, j));
        if (big == 0.0)
            return 0;
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < j; i++) {
            double sum = At(a, i, j);
            for (int k = 0; k < i; k++)
                sum -= At(a, i, k) * At(a, k, j);
            At(a, i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < 3; i++) {
            double sum = At(a, i, j);
            for (int k = 0; k < j; k++)
                sum -= At(a, i, k) * At(a, k, j);
            At(a, i, j) = sum;
            const double figure = scale[i] * fabs(sum);
            if (figure > big) {
                big = figure;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < 3; k++) {
                const double t = At(a, imax, k);
                At(a, imax, k) = At(a, j, k);
                At(a, j, k) = t;
            }
            const double t = scale[imax];
            scale[imax] = scale[j];
            scale[j] = t;
        }
        pivot[j] = static_cast<int16_t>(imax);
        if (At(a, j, j) == 0.0)
            At(a, j, j) = 1e-20;
        for (int i = j + 1; i < 3; i++)
            At(a, i, j) /= At(a, j, j);
    }
    return 1;
}

void MatrixLUSolve(const double* a, const int16_t* pivot, double* b)
{
    int first = -1;
    for (int i = 0; i < 3; i++) {
        const int ip = pivot[i];
        double sum = b[ip];
        b[ip] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; j++)
                sum -= At(a, i, j) * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = 2; i >= 0; i--) {
        double sum = b[i];
        for (int j = i + 1; j < 3; j++)
            sum -= At(a, i, j) * b[j];
        b[i] = sum / At(a, i, i);
    }
}

int MatrixInvert(double* dst, const double* src)
{
    double lu[9];
    int16_t pivot[3];
    memcpy(lu, src, sizeof lu);
    if (!MatrixLUDecompose(lu, pivot))
        return 0;
    double inverse[9];
    for (int c = 0; c < 3; c++) {
        double b[3] = {0.0, 0.0, 0.0};
        b[c] = 1.0;
        MatrixLUSolve(lu, pivot, b);
        for (int r = 0; r < 3; r++)
            At(inverse, r, c) = b[r];
    }
    memcpy(dst, inverse, sizeof inverse);
    return 1;
}

int MatrixHandedness(const double* m)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
    return det < 0.0;
}

const int* RotationOrder(int code)
{
    if (code < 0 || code > 5)
        return nullptr;
    return kOrders[code];
}

void MatrixToEuler(const double* m, int i, int j, int k, int rotating, double* angles)
{
    const double cy = sqrt(At(m, i, i) * At(m, i, i) + At(m, j, i) * At(m, j, i));
    double a0, a1, a2;
    if (cy > 3.552713678800501e-15) {
        a0 = atan2(At(m, k, j), At(m, k, k));
        a1 = atan2(-At(m, k, i), cy);
        a2 = atan2(At(m, j, i), At(m, i, i));
    } else {
        a0 = atan2(-At(m, j, k), At(m, j, j));
        a1 = atan2(-At(m, k, i), cy);
        a2 = 0.0;
    }
    const bool even = (i == 0 && j == 1) || (i == 1 && j == 2) || (i == 2 && j == 0);
    if (!even) {
        a0 = -a0;
        a1 = -a1;
        a2 = -a2;
    }
    if (rotating) {
        const double t = a0;
        a0 = a2;
        a2 = t;
    }
    angles[0] = a0;
    angles[1] = a1;
    angles[2] = a2;
}

namespace {

double EulerError(const double* m, const double* angles, const int* axes)
{
    double r[9];
    OrderedRotation(r, angles, axes);
    double e = 0.0;
    for (int n = 0; n < 9; n++)
        e += (m[n] - r[n]) * (m[n] - r[n]);
    return e;
}

} // namespace

int MatrixUpdateEuler(const double* m, double* angles, int order)
{
    const int* axes = RotationOrder(order);
    if (!axes)
        axes = kOrders[0];
    // The search converges in a few dozen steps for a rotation; a matrix that
    // is not one may never reach the error bound, so the steps are bounded.
    for (int step = 0; step < 20000; step++) {
        const double e = EulerError(m, angles, axes);
        if (e <= 1e-6)
            return 1;
        double g[3];
        for (int a = 0; a < 3; a++) {
            const double keep = angles[a];
            angles[a] = keep - 0.001;
            const double lo = EulerError(m, angles, axes);
            angles[a] = keep + 0.001;
            const double hi = EulerError(m, angles, axes);
            angles[a] = keep;
            g[a] = lo - hi;
        }
        const double g0 = fabs(g[0]), g1 = fabs(g[1]), g2 = fabs(g[2]);
        const int pick = (g0 > g1 && g0 > g2) ? 0 : ((g1 >= g0 && g1 > g2) ? 1 : 2);
        if (g[pick] != 0.0) {
            angles[pick] += e * 0.002 / g[pick];
        } else {
            angles[axes[0]] += 0.0003;
            angles[axes[1]] += 0.0002;
            angles[axes[2]] += 0.0001;
        }
    }
    return 0;
}

int MatrixMaxEigenVector(const double* m, double* v, double* lambda)
{
    const double third = 1.0 / sqrt(3.0);
    v[0] = v[1] = v[2] = third;
    *lambda = 0.0;
    for (int n = 0; n < 200; n++) {
        double w[3];
        MatrixMultiply(w, m, v);
        const double l = v[0] * w[0] + v[1] * w[1] + v[2] * w[2];
        *lambda = l;
        const double len = sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (len == 0.0)
            return 1;
        const double old[3] = {v[0], v[1], v[2]};
        for (int i = 0; i < 3; i++)
            v[i] = w[i] / len;
        const double r[3] = {l * old[0] - w[0], l * old[1] - w[1], l * old[2] - w[2]};
        if (l * 5.684341886080802e-14 > sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]))
            return 1;
    }
    return 0;
}

int MatrixEigenVectors(double* a, double* d, double* v)
{
    return MatrixJacobiEigen(a, d, v, 100);
}
