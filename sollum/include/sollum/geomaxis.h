// geomaxis.h -- axis tests: reducing 3D work to 2D by looking along a
// coordinate axis or along any direction turned onto its major axis.
//
// Axis indices are 0 x, 1 y, 2 z. The plane axes of an axis are the next two
// in cyclic order (x: y, z; y: z, x; z: x, y); its view plane (horizontal,
// vertical) is x: (z, y), y: (x, z), z: (x, y).
//
// AxisTest is a plain record that callers embed. An axis-aligned test has
// flags 0 and identity matrices. A rotated test (flag bit 0) first maps world
// vectors by `matrix` into its frame, where the test direction lies along
// `axis`; `inverse` maps back and is valid while flag bit 1 is set.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathvec.h>

#define AXISTEST_ROTATED 1
#define AXISTEST_INVERSE 2

typedef struct AxisTest
{
    int32_t axis;      // the test axis, 0..2
    int32_t first;     // first plane axis
    int32_t second;    // second plane axis
    int32_t flags;     // AXISTEST_ROTATED, AXISTEST_INVERSE
    double matrix[9];  // world to test frame, row by row
    double inverse[9]; // test frame to world
} AxisTest;

SOLLUM_EXTERN_C_BEGIN

// Index of the largest absolute component; ties go to z, then y.
SOLLUM_API int AxisMaxExtent(const double* v);
SOLLUM_API int AxisMaxExtentF(const float* v);
// Index of the smallest absolute component; ties go to z, then y.
SOLLUM_API int AxisMinExtent(const double* v);
SOLLUM_API int AxisMinExtentF(const float* v);
// The plane axes and the view plane axes of an axis (nothing is written for
// an index outside 0..2).
SOLLUM_API void AxisGetNormals(int axis, int* first, int* second);
SOLLUM_API void AxisGetViewPlane(int axis, int* horizontal, int* vertical);
// The axis whose component is more than 0.999 of the length (x, y, z tested
// in turn); -1 for a zero vector or when there is none.
SOLLUM_API int AxisGetMajor(const double* v);
// v becomes the vector of the given length along the axis; axis -1 means z, a
// length of 0 or less means 1.
SOLLUM_API void AxisSetMajor(double* v, int axis, double length);

// An axis-aligned test (an index outside 0..2 is taken as z).
SOLLUM_API void AxisTestSet(AxisTest* test, int axis);
// An axis-aligned test along the thinnest direction of a box of that size.
SOLLUM_API void AxisTestSetFromExtent(AxisTest* test, const double* size);
// A test along the direction: aligned when it equals its major axis' unit
// vector under the relative tolerance, else rotated onto that axis.
SOLLUM_API void AxisTestSetFromVector(AxisTest* test, const double* direction);
// A rotated test along the frame's z.
SOLLUM_API void AxisTestSetFromXYZ(AxisTest* test, const double* x, const double* y, const double* z);
// out = matrix . in for a rotated test, else a copy; out must not be in.
SOLLUM_API void AxisTestMultiply(double* out, const AxisTest* test, const double* in);
SOLLUM_API void AxisTestMultiplyF(float* out, const AxisTest* test, const float* in);
// The components at the first and second plane axis and the test axis (each
// output may be null); no rotation is applied.
SOLLUM_API void AxisTestToPlane(const AxisTest* test, const double* v, double* first, double* second,
                                double* depth);
SOLLUM_API void AxisTestToPlaneF(const AxisTest* test, const float* v, float* first, float* second,
                                 float* depth);
// Moves the vertex along the test direction onto the plane through point with
// the normal. 0 when the normal has no component along the test axis. A
// rotated test without a valid inverse computes it here (once).
SOLLUM_API int AxisProjectVertex(AxisTest* test, const double* normal, const float* point,
                                 const float* vertex, double* out);
// The 2D determinant of the triangle seen along the test: positive when a, b,
// c run counter-clockwise seen from the positive end of the test axis.
SOLLUM_API double AxisTriangleDeterm(const AxisTest* test, const double* a, const double* b, const double* c);
SOLLUM_API int AxisTriangleOrient(const AxisTest* test, const double* a, const double* b, const double* c);
// A frame around a direction: 2 when side comes from the up vector, 1 when it
// was made up, 0 for a zero direction (side and other unwritten). up and
// unitDirection may be null.
SOLLUM_API int AxisComputeCross(const double* direction, const double* up, double* side, double* other,
                                double* unitDirection);
// For the plane n.X = offset: the side of p (1, -1, or 0 within 1e-10) and p
// mirrored across the plane, or projected onto it.
SOLLUM_API int AxisSymmetryPos(const double* normal, double offset, const double* p, double* out);
SOLLUM_API int AxisSymmetryPosF(const float* normal, double offset, const float* p, float* out);
SOLLUM_API int AxisSymmetryCenter(const double* normal, double offset, const double* p, double* out);
SOLLUM_API int AxisSymmetryCenterF(const float* normal, double offset, const float* p, float* out);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
#include <type_traits>
static_assert(std::is_standard_layout_v<AxisTest>, "AxisTest is embedded by callers");
#endif
