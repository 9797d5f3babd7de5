// geomdist.h -- distances of points to lines, segments, circles, arcs,
// triangles and planes; ray-triangle intersection; triangle areas.
//
// Stateless; doubles unless the name ends in F. DistanceLineSegments and
// DistancePointTriangle return squared distances, the others plain
// distances. Outputs documented as optional may be null.
#pragma once

#include <sollum/export.h>
#include <sollum/mathvec.h>

SOLLUM_EXTERN_C_BEGIN

// Ray (origin + t.direction) against the triangle a, b, c. With cull set only
// the front (the side (b - a) x (c - a) points to) is hit. 1 on a hit with t
// (in units of the direction's length; negative behind the origin) and the
// barycentric u, v of the hit point a + u (b - a) + v (c - a); 0 on a miss
// (t unwritten, u and v may hold intermediate values).
SOLLUM_API int IntersectTriangle(const double* origin, const double* direction, const double* a,
                                 const double* b, const double* c, int cull, double* t, double* u, double* v);
// 1 when p lies inside the triangle seen along its normal's major axis, with
// p - a = s (b - a) + t (c - a). Points on the edges at a are outside, points
// on the edge bc inside.
SOLLUM_API int PointInTriangle(const double* p, const double* a, const double* b, const double* c, double* s,
                               double* t);
SOLLUM_API int PointInTriangleF(const float* p, const float* a, const float* b, const float* c, float* s,
                                float* t);
// Distance from p to the infinite line through q along d (nearest optional).
SOLLUM_API double DistancePointLine(const double* p, const double* q, const double* d, double* nearest);
// The unclamped parameter of the foot of p on the line a-b; the distance to
// the segment goes to *distance (optional).
SOLLUM_API double DistancePointLineSegment(const double* p, const double* a, const double* b,
                                           double* distance);
// Closest approach of the ray's line and the segment's line: -1 for a
// parallel or degenerate segment, 0 when the segment parameter s is outside
// [0, 1] (or the segment is perpendicular to the connecting plane), else 1.
SOLLUM_API int DistanceRayLineSegment(const double* origin, const double* direction, const double* a,
                                      const double* b, double* s, double* distance);
// Squared distance between the segments p0-p1 and q0-q1, with the clamped
// parameters of the closest points.
SOLLUM_API double DistanceLineSegments(const double* p0, const double* p1, const double* q0, const double* q1,
                                       double* s, double* t);
SOLLUM_API double DistPointToCircle(const double* p, const double* centre, double radius, double* nearest);
// Distance from p to the arc about centre from a to b.
SOLLUM_API double DistPointToArc(const double* p, const double* centre, const double* a, const double* b,
                                 double* nearest);
// Squared distance from p to the triangle, with the nearest point
// a + s (b - a) + t (c - a).
SOLLUM_API double DistancePointTriangle(const double* p, const double* a, const double* b, const double* c,
                                        double* nearest, double* s, double* t);
// Signed distance (p - q).n to the plane through q with the unit normal n.
SOLLUM_API double DistancePointPlane(const double* p, const double* q, const double* n, double* projected);
SOLLUM_API double AreaTriangle(const double* a, const double* b, const double* c);
SOLLUM_API double AreaTriangleF(const float* a, const float* b, const float* c);
// Signed area, positive for counter-clockwise order.
SOLLUM_API double AreaTriangle2D(double x0, double y0, double x1, double y1, double x2, double y2);

SOLLUM_EXTERN_C_END
