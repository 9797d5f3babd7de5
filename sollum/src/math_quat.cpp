// math_quat.cpp -- quaternions and rotation interpolation.
#include <sollum/mathquat.h>

#include <math.h>

namespace {

inline double Tol(double m)
{
    const double t = fabs(m) / MATH_TOLERANCE_DIVISOR;
    return t > MATH_TOLERANCE_FLOOR ? t : MATH_TOLERANCE_FLOOR;
}

inline double& At(double* m, int r, int c)
{
    return m[3 * r + c];
}
inline double At(const double* m, int r, int c)
{
    return m[3 * r + c];
}

} // namespace

void QuaternionNormalize(const double* q, double* out)
{
    const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(n > 0.0)) {
        out[0] = out[1] = out[2] = 0.0;
        out[3] = 1.0;
        return;
    }
    const double l = sqrt(n);
    for (int i = 0; i < 4; i++)
        out[i] = q[i] / l;
}

void QuaternionToMatrix(const double* q, double* m)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double n = x * x + y * y + z * z + w * w;
    const double s = n > Tol(n) ? 2.0 / n : 0.0;
    m[0] = 1.0 - s * (y * y + z * z);
    m[1] = s * (x * y + w * z);
    m[2] = s * (x * z - w * y);
    m[3] = s * (x * y - w * z);
    m[4] = 1.0 - s * (x * x + z * z);
    m[5] = s * (y * z + w * x);
    m[6] = s * (x * z + w * y);
    m[7] = s * (y * z - w * x);
    m[8] = 1.0 - s * (x * x + y * y);
}

void MatrixToQuaternion(const double* m, double* q)
{
    const double t = 1.0 + m[0] + m[4] + m[8];
    if (t > 0.0) {
        const double r = sqrt(t);
        const double s = 1.0 / (2.0 * r);
        q[3] = r / 2.0;
        q[0] = (m[7] - m[5]) * s;
        q[1] = (m[2] - m[6]) * s;
        q[2] = (m[3] - m[1]) * s;
        return;
    }
    int i = m[0] < m[4] ? 1 : 0;
    if (m[8] > At(m, i, i))
        i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    const double r = sqrt(At(m, i, i) - At(m, j, j) - At(m, k, k) + 1.0);
    const double s = r > 0.0 ? 1.0 / (2.0 * r) : 0.0;
    q[i] = r / 2.0;
    q[3] = (At(m, k, j) - At(m, j, k)) * s;
    q[j] = (At(m, j, i) + At(m, i, j)) * s;
    q[k] = (At(m, k, i) + At(m, i, k)) * s;
}

void VectorToQuaternion(const double* axis, double angle, double* q)
{
    const double s = sin(angle / 2.0);
    q[0] = axis[0] * s;
    q[1] = axis[1] * s;
    q[2] = axis[2] * s;
    q[3] = cos(angle / 2.0);
}

void QuaternionAngleAxis(const double* q, double* angle, double* axis)
{
    const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    const double c = n > 0.0 ? q[3] / sqrt(n) : 1.0;
    const double half = acos(c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c));
    *angle = 2.0 * half;
    const double s = sin(half);
    if (fabs(s) > 0.0) {
        if (n > 0.0) {
            const double k = 1.0 / (sqrt(n) * s);
            axis[0] = q[0] * k;
            axis[1] = q[1] * k;
            axis[2] = q[2] * k;
        } else {
            axis[0] = axis[1] = axis[2] = 0.0;
        }
    }
}

void QuaternionSlerp(const double* q1, const double* q2, double t, double* out)
{
    double b2[4] = {q2[0], q2[1], q2[2], q2[3]};
    double d = q1[0] * b2[0] + q1[1] * b2[1] + q1[2] * b2[2] + q1[3] * b2[3];
    if (d < 0.0) {
        for (double& e : b2)
            e = -e;
        d = -d;
    }
    double a = 1.0 - t, b = t;
    if (1.0 - d > 1e-6) {
        const double theta = acos(d);
        const double s = sin(theta);
        a = sin((1.0 - t) * theta) / s;
        b = sin(t * theta) / s;
    }
    for (int i = 0; i < 4; i++)
        out[i] = a * q1[i] + b * b2[i];
}

void RotationMatrixInterpolate(const double* a, const double* b, double t, double* out)
{
    double qa[4], qb[4], q[4];
    MatrixToQuaternion(a, qa);
    MatrixToQuaternion(b, qb);
    QuaternionSlerp(qa, qb, t, q);
    QuaternionToMatrix(q, out);
}
