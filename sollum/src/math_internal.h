// math_internal.h -- helpers shared inside the math library only.
#pragma once

#include <stdint.h>

// Crout LU factorisation of a 3x3 matrix in place, with implicit scaling and
// partial pivoting; pivot[j] is the row swapped into row j. 0 when a row is
// entirely zero. A zero pivot is replaced by 1e-20.
int MatrixLUDecompose(double* m, int16_t* pivot);
// Solves LU.x = b in place for a matrix factorised by MatrixLUDecompose.
void MatrixLUSolve(const double* lu, const int16_t* pivot, double* b);
// The elementary right-handed rotation about axis 0, 1 or 2.
void MatrixElementaryRotation(double* m, double angle, int axis);
// The cyclic Jacobi method for a real symmetric 3x3 matrix a (its elements
// above the diagonal are the work space and end up 0): d receives the
// eigenvalues, v the eigenvectors as its columns. At most maxSweeps sweeps;
// 1 when the off-diagonal sum reached exactly 0, 2 when the sweeps ran out
// (the current estimate then stands).
int MatrixJacobiEigen(double* a, double* d, double* v, int maxSweeps);
