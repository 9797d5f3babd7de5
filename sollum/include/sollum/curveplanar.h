// curveplanar.h -- hanging ropes (catenaries) between two points, the stereo
// parallax of a point, and ray casts against a plane.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/mathvec.h>

// A rope of a given length hanging between two end points under gravity
// along the up axis. Filled by InitCatenary, read by EvalCatenary.
//
// The curve is parametrised by its arc length s measured from its lowest
// point, positive towards the high end: the low end lies at s = q and the
// high end at s = q + length. The height above the lowest point at
// horizontal offset x from it is (cosh(k x) - 1) / k.
//
// A rope not longer than the straight distance between its ends (or ends
// one straight above the other) is the straight segment: curvature, sag and
// q are 0, and s runs from the low end (0) to the high end (the distance).
typedef struct Catenary
{
    float low[3];       // the end lower on the up axis
    float high[3];      // the other end
    float direction[3]; // horizontal unit direction from the low end to the high end
    double length;      // rope length
    double rise;        // high minus low on the up axis
    double span;        // horizontal distance between the ends
    double sag;         // depth of the lowest point below the low end; negative when
                        // the lowest point lies outside the span (beyond the low end)
    double q;           // arc length from the lowest point to the low end
    double curvature;   // k, the curvature at the lowest point
    int32_t upAxis;     // 0, 1 or 2
} Catenary;

SOLLUM_EXTERN_C_BEGIN

// Solves the rope of the given length through a and b (in either order)
// with the up axis 0, 1 or 2 (another value means y).
SOLLUM_API void InitCatenary(Catenary* c, const float* a, const float* b, double length, int upAxis);
// The point at arc length s (see above) into out; returns its height above
// the curve's lowest point.
SOLLUM_API double EvalCatenary(const Catenary* c, double s, double* out);

// Intersects the ray origin + t direction with the plane through the point
// with the normal: 0 when the ray is parallel to the plane (hit untouched),
// 1 when the plane lies ahead (t > 0), -1 when it lies behind or at the
// origin. The hit point is written when hit is not null. The direction need
// not be of unit length.
SOLLUM_API int RaytracePlane(const double* planePoint, const double* planeNormal, const double* origin,
                             const double* direction, double* hit);

// The horizontal position of the point in the first eye's image minus that
// in the second eye's image, each as a fraction of the image width. The eye
// axis runs from one eye to the other (its length the eye distance), the
// convergence vector from the camera position to where the eyes' views meet,
// and halfWidth is the image's half width at unit distance.
SOLLUM_API double StereoParallaxOffset(const double* camera, double halfWidth, const double* eyeAxis,
                                       const double* convergence, const double* point);

SOLLUM_EXTERN_C_END
