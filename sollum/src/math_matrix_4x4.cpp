// math_matrix_4x4.cpp -- 4x4 matrices acting on row vectors: building,
// composing, inverting, decomposing and mirroring.
#include <sollum/mathmatrix.h>

#include <math.h>
#include <string.h>

namespace {

inline double Dot3(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Cross3(double* out, const double* a, const double* b)
{
    const double t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    memcpy(out, t, sizeof t);
}

} // namespace

double* Matrix4Ident(double* m)
{
    for (int i = 0; i < 16; i++)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    return m;
}

int Matrix4IsIdent(const double* m)
{
    for (int i = 0; i < 16; i++)
        if (m[i] != ((i % 5 == 0) ? 1.0 : 0.0))
            return 0;
    return 1;
}

void Matrix4Copy(double* dst, const double* src)
{
    memmove(dst, src, 16 * sizeof(double));
}

void Matrix4CreateRotation(double* m, double angle, int axis)
{
    Matrix4Ident(m);
    if (angle == 0.0 || axis < 0 || axis > 2)
        return;
    const double c = cos(angle), s = sin(angle);
    // Rows of the 3x3 block, for row vectors.
    const int p = (axis + 1) % 3, q = (axis + 2) % 3;
    m[4 * p + p] = c;
    m[4 * q + q] = c;
    m[4 * p + q] = s;
    m[4 * q + p] = -s;
}

void Matrix4CreateTranslation(double* m, const double* t)
{
    Matrix4Ident(m);
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
}

void Matrix4CreateScale(double* m, const double* s)
{
    Matrix4Ident(m);
    m[0] = s[0];
    m[5] = s[1];
    m[10] = s[2];
}

void Matrix4Multiply(double* dst, const double* m, const double* p)
{
    const double x = p[0], y = p[1], z = p[2];
    for (int c = 0; c < 3; c++)
        dst[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}

void Matrix4Compose(double* a, const double* b)
{
    double t[16];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            t[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c]
                + a[4 * r + 3] * b[12 + c];
    memcpy(a, t, sizeof t);
}

double* Matrix4Transpose(double* m)
{
    for (int r = 0; r < 4; r++)
        for (int c = r + 1; c < 4; c++) {
            const double t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
    return m;
}

double* Matrix4InvertTranslation(double* m)
{
    m[12] = -m[12];
    m[13] = -m[13];
    m[14] = -m[14];
    return m;
}

int Matrix4Invert(double* m)
{
    const double* a = m;      // row 0
    const double* b = m + 4;  // row 1
    const double* c = m + 8;  // row 2
    const double* d = m + 12; // row 3
    // 2x2 determinants of the upper two rows (s) and the lower two rows (t).
    const double s0 = a[0] * b[1] - b[0] * a[1];
    const double s1 = a[0] * b[2] - b[0] * a[2];
    const double s2 = a[0] * b[3] - b[0] * a[3];
    const double s3 = a[1] * b[2] - b[1] * a[2];
    const double s4 = a[1] * b[3] - b[1] * a[3];
    const double s5 = a[2] * b[3] - b[2] * a[3];
    const double t5 = c[2] * d[3] - d[2] * c[3];
    const double t4 = c[1] * d[3] - d[1] * c[3];
    const double t3 = c[1] * d[2] - d[1] * c[2];
    const double t2 = c[0] * d[3] - d[0] * c[3];
    const double t1 = c[0] * d[2] - d[0] * c[2];
    const double t0 = c[0] * d[1] - d[0] * c[1];
    const double det = s0 * t5 - s1 * t4 + s2 * t3 + s3 * t2 - s4 * t1 + s5 * t0;
    if (fabs(det) <= 1e-5)
        return 0;
    const double k = 1.0 / det;
    double r[16];
    r[0] = (b[1] * t5 - b[2] * t4 + b[3] * t3) * k;
    r[1] = (-a[1] * t5 + a[2] * t4 - a[3] * t3) * k;
    r[2] = (d[1] * s5 - d[2] * s4 + d[3] * s3) * k;
    r[3] = (-c[1] * s5 + c[2] * s4 - c[3] * s3) * k;
    r[4] = (-b[0] * t5 + b[2] * t2 - b[3] * t1) * k;
    r[5] = (a[0] * t5 - a[2] * t2 + a[3] * t1) * k;
    r[6] = (-d[0] * s5 + d[2] * s2 - d[3] * s1) * k;
    r[7] = (c[0] * s5 - c[2] * s2 + c[3] * s1) * k;
    r[8] = (b[0] * t4 - b[1] * t2 + b[3] * t0) * k;
    r[9] = (-a[0] * t4 + a[1] * t2 - a[3] * t0) * k;
    r[10] = (d[0] * s4 - d[1] * s2 + d[3] * s0) * k;
    r[11] = (-c[0] * s4 + c[1] * s2 - c[3] * s0) * k;
    r[12] = (-b[0] * t3 + b[1] * t1 - b[2] * t0) * k;
    r[13] = (a[0] * t3 - a[1] * t1 + a[2] * t0) * k;
    r[14] = (-d[0] * s3 + d[1] * s1 - d[2] * s0) * k;
    r[15] = (c[0] * s3 - c[1] * s1 + c[2] * s0) * k;
    memcpy(m, r, sizeof r);
    return 1;
}

void Matrix4GetSubMatrix(double* dst, const double* m4, int transpose)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            dst[3 * r + c] = transpose ? m4[4 * c + r] : m4[4 * r + c];
}

void Matrix4SetSubMatrix(double* m4, const double* src, int transpose)
{
    double t[9];
    memcpy(t, src, sizeof t);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m4[4 * r + c] = transpose ? t[3 * c + r] : t[3 * r + c];
}

void Matrix4GetTranslation(double* t, const double* m)
{
    t[0] = m[12];
    t[1] = m[13];
    t[2] = m[14];
}

void Matrix4SetTranslation(double* m, const double* t)
{
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
}

void Matrix4GetScale(double* s, const double* m)
{
    s[0] = m[0];
    s[1] = m[5];
    s[2] = m[10];
}

void Matrix4GetShear(double* s, const double* m)
{
    s[0] = m[4];
    s[1] = m[8];
    s[2] = m[9];
}

int Matrix4Decompose(const double* m, Matrix4Decomposition* out, int order)
{
    if (m[15] == 0.0)
        return 0;
    double w[16];
    for (int i = 0; i < 16; i++)
        w[i] = m[i] / m[15];
    if (w[3] != 0.0 || w[7] != 0.0 || w[11] != 0.0)
        return 0;
    out->translate[0] = w[12];
    out->translate[1] = w[13];
    out->translate[2] = w[14];

    double r0[3] = {w[0], w[1], w[2]};
    double r1[3] = {w[4], w[5], w[6]};
    double r2[3] = {w[8], w[9], w[10]};
    if (Dot3(r0, r0) == 0.0 || Dot3(r1, r1) == 0.0 || Dot3(r2, r2) == 0.0) {
        for (int i = 0; i < 3; i++)
            out->scale[i] = out->shear[i] = out->rotate[i] = 0.0;
        return 1;
    }

    out->scale[0] = VMagDir(r0);
    double xy = Dot3(r0, r1);
    for (int i = 0; i < 3; i++)
        r1[i] -= xy * r0[i];
    out->scale[1] = VMagDir(r1);
    xy /= out->scale[1];

    double xz = Dot3(r0, r2);
    for (int i = 0; i < 3; i++)
        r2[i] -= xz * r0[i];
    double yz = Dot3(r1, r2);
    for (int i = 0; i < 3; i++)
        r2[i] -= yz * r1[i];
    out->scale[2] = VMagDir(r2);
    xz /= out->scale[2];
    yz /= out->scale[2];
    out->shear[0] = xy;
    out->shear[1] = xz;
    out->shear[2] = yz;

    double c[3];
    Cross3(c, r1, r2);
    if (Dot3(r0, c) < 0.0) {
        out->scale[0] = -out->scale[0];
        for (double& e : r0)
            e = -e;
    }

    double rot[9];
    MatrixFromXYZ(rot, r0, r1, r2);
    const int* axes = RotationOrder(order);
    if (!axes)
        axes = RotationOrder(0);
    double a[3];
    MatrixToEuler(rot, axes[0], axes[1], axes[2], 0, a);
    out->rotate[axes[0]] = a[0];
    out->rotate[axes[1]] = a[1];
    out->rotate[axes[2]] = a[2];
    return 1;
}

int Matrix4Mirror(double* m, const double* pivot, int axis, int keep, int mode)
{
    if (mode == 3)
        return 0;
    if (axis < 0)
        axis = 0;
    else if (axis > 2)
        axis = 2;
    double inverse[16];
    if (pivot) {
        Matrix4Copy(inverse, pivot);
        Matrix4Invert(inverse); // a singular pivot is used as it is
        Matrix4Compose(m, inverse);
    }
    if (mode == 0 || mode == 1)
        m[12 + axis] = -m[12 + axis];
    if (mode == 0 || mode == 2) {
        m[axis] = -m[axis];
        m[4 + axis] = -m[4 + axis];
        m[8 + axis] = -m[8 + axis];
    }
    if (keep && (mode == 0 || mode == 2)) {
        double* row = m + 4 * axis;
        const double* next = m + 4 * ((axis + 1) % 3);
        const double* after = m + 4 * ((axis + 2) % 3);
        const double length = sqrt(Dot3(row, row));
        double n[3];
        Cross3(n, next, after);
        if (length != 0.0 && Dot3(n, n) > 0.0)
            VSetLength(n, length);
        row[0] = n[0];
        row[1] = n[1];
        row[2] = n[2];
    }
    if (pivot)
        Matrix4Compose(m, pivot);
    return 1;
}
