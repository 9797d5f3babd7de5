// math_matrix_jacobi.cpp -- the cyclic Jacobi eigen solver for symmetric 3x3
// matrices, shared by the oriented boxes and the plane fit with their own
// sweep limits.
#include <sollum/mathmatrix.h>

#include <math.h>

#include "math_internal.h"

namespace {

inline double& At(double* m, int r, int c)
{
    return m[r * 3 + c];
}

inline void Rotate(double* m, int i, int j, int k, int l, double s, double tau)
{
    const double g = At(m, i, j), h = At(m, k, l);
    At(m, i, j) = g - s * (h + g * tau);
    At(m, k, l) = h + s * (g - h * tau);
}

} // namespace

int MatrixJacobiEigen(double* a, double* d, double* v, int maxSweeps)
{
    double b[3], z[3];
    MatrixIdent(v);
    for (int i = 0; i < 3; i++) {
        b[i] = d[i] = At(a, i, i);
        z[i] = 0.0;
    }
    for (int sweep = 1; sweep <= maxSweeps; sweep++) {
        const double sm = fabs(At(a, 0, 1)) + fabs(At(a, 0, 2)) + fabs(At(a, 1, 2));
        if (sm == 0.0)
            return 1;
        const double threshold = sweep < 4 ? 0.2 * sm / 9.0 : 0.0;
        for (int p = 0; p < 2; p++) {
            for (int q = p + 1; q < 3; q++) {
                const double g = 100.0 * fabs(At(a, p, q));
                if (sweep > 4 && fabs(d[p]) + g == fabs(d[p]) && fabs(d[q]) + g == fabs(d[q])) {
                    At(a, p, q) = 0.0;
                } else if (fabs(At(a, p, q)) > threshold) {
                    double h = d[q] - d[p];
                    double t;
                    if (fabs(h) + g == fabs(h)) {
                        t = At(a, p, q) / h;
                    } else {
                        const double theta = 0.5 * h / At(a, p, q);
                        t = 1.0 / (fabs(theta) + sqrt(theta * theta + 1.0));
                        if (theta < 0.0)
                            t = -t;
                    }
                    const double c = 1.0 / sqrt(t * t + 1.0);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    h = t * At(a, p, q);
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    At(a, p, q) = 0.0;
                    for (int j = 0; j < p; j++)
                        Rotate(a, j, p, j, q, s, tau);
                    for (int j = p + 1; j < q; j++)
                        Rotate(a, p, j, j, q, s, tau);
                    for (int j = q + 1; j < 3; j++)
                        Rotate(a, p, j, q, j, s, tau);
                    for (int j = 0; j < 3; j++)
                        Rotate(v, j, p, j, q, s, tau);
                }
            }
        }
        for (int p = 0; p < 3; p++) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0;
        }
    }
    return 2;
}
