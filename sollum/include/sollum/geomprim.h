// geomprim.h -- primitive shapes (plane, ellipsoid, cone, cylinder, box)
// with a position and an orientation, tested for containment and intersected
// with rays.
//
// Shapes are given in their local frame, whose origin is the position; a
// world point is transform . local + position. Local shapes:
//   plane     the plane through the origin perpendicular to `axis`, bounded to
//             |p_j| <= size on the other axes when size > 0;
//   sphere    the ellipsoid with the three radii in `size`;
//   cone      x^2 + y^2 = z^2 tan^2(halfAngle), apex at the origin, cut to
//             lower <= z <= upper and closed by flat caps;
//   cylinder  x^2 + y^2 = r^2 (r = size[0]), 0 <= z <= upper, with caps;
//   cube      |x| <= size[0], |y| <= size[1], |z| <= size[2].
// The ray's direction is expected to be of unit length.
//
// Tests only read the record: any number of threads may intersect the same
// primitive while nobody changes it.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathvec.h>

enum {
    PRIM_PLANE = 0,
    PRIM_SPHERE = 1,
    PRIM_CONE = 2,
    PRIM_CYLINDER = 3,
    PRIM_CUBE = 4,
};

// Hit kinds.
enum {
    PRIMHIT_FIRST = 0,   // the surface met first, or the only hit
    PRIMHIT_SECOND = 1,  // where the ray leaves the shape
    PRIMHIT_INSIDE = 2,  // the ray starts inside; distance 0
    PRIMHIT_CLOSEST = 3, // the point of the ray closest to the position
};

typedef struct PrimObj
{
    int32_t type;
    int32_t rotated; // the tests go through the inverse transform
    int32_t axis;    // plane: the normal's axis
    int32_t index;   // the caller's number, copied into every hit
    double position[3];
    double rotation[3];  // heading, pitch, bank as last given to PrimObjSetRot
    double size[3];      // per-shape half sizes
    double lower;        // cone: lowest height; cylinder: 0
    double upper;        // cone: highest height; cylinder: the height
    double halfAngle;    // cone: between the axis and the surface
    double corner[2][3]; // world box: minimum, maximum
    double xfrm[9];      // local to world rotation part
    double ixfrm[9];     // its inverse
    void* data;          // the caller's, not interpreted
    int32_t sized;       // a size setter has run: the box follows transforms
} PrimObj;

typedef struct PrimHit
{
    int32_t kind;
    double t;     // distance along the ray
    double chord; // closest-approach option only
    double local[3];
    double world[3];
    double localNormal[3];
    double worldNormal[3];
    double u, v;
    PrimObj* prim;
    int32_t index;
} PrimHit;

// The element of a voxel grid and of a sub-object list.
typedef struct SSubObj
{
    float box[6]; // minimum x, y, z, maximum x, y, z
    PrimObj* prim;
} SSubObj;

SOLLUM_EXTERN_C_BEGIN

// A new primitive: sizes 1, identity transforms, not rotated, the rest 0. A
// failed allocation passes to the caller's frame (with none, null).
SOLLUM_API PrimObj* PrimObjCreate(int type, void* data);
SOLLUM_API void PrimObjDestroy(PrimObj* prim);
SOLLUM_API void PrimObjSetType(PrimObj* prim, int type);
SOLLUM_API int PrimObjType(const PrimObj* prim);
SOLLUM_API void PrimObjSetIndex(PrimObj* prim, int index);
SOLLUM_API int PrimObjIndex(const PrimObj* prim);
SOLLUM_API void PrimObjSetData(PrimObj* prim, void* data);
SOLLUM_API void* PrimObjData(const PrimObj* prim);
// Sets the position; the corner box moves with it.
SOLLUM_API void PrimObjSetPos(PrimObj* prim, const double* position);
SOLLUM_API void PrimObjPos(const PrimObj* prim, double* out);
SOLLUM_API void PrimObjRot(const PrimObj* prim, double* out);
// Heading, pitch, bank: transform = Ry(h).Rx(p).Rz(b).
SOLLUM_API void PrimObjSetRot(PrimObj* prim, const double* angles);
// -1, or 0 for a singular matrix (the old inverse stays); marks the primitive
// rotated either way.
SOLLUM_API int PrimObjSetXfrm(PrimObj* prim, const double* matrix);
SOLLUM_API int PrimObjRotated(const PrimObj* prim);
SOLLUM_API double* PrimObjXfrm(PrimObj* prim);
SOLLUM_API double* PrimObjIXfrm(PrimObj* prim);

SOLLUM_API void PPlaneSetAxis(PrimObj* prim, int axis);
SOLLUM_API int PPlaneAxis(const PrimObj* prim);
// All three sizes; the corner box is not changed.
SOLLUM_API void PPlaneSetSize(PrimObj* prim, double size);
SOLLUM_API double PPlaneSize(const PrimObj* prim);
SOLLUM_API void PSphereSetSize(PrimObj* prim, double x, double y, double z);
SOLLUM_API void PSphereSize(const PrimObj* prim, double* x, double* y, double* z);
SOLLUM_API void PCubeSetSize(PrimObj* prim, double x, double y, double z);
SOLLUM_API void PCubeSize(const PrimObj* prim, double* x, double* y, double* z);
SOLLUM_API void PConeSetSize(PrimObj* prim, double halfAngle, double lower, double upper);
SOLLUM_API void PConeSize(const PrimObj* prim, double* halfAngle, double* lower, double* upper);
SOLLUM_API void PCylinderSetSize(PrimObj* prim, double radius, double height);
SOLLUM_API void PCylinderSize(const PrimObj* prim, double* radius, double* height);

// 1 when p lies inside a sphere or cube primitive; 0 for every other type.
SOLLUM_API int InsidePrimObj(const PrimObj* prim, const double* p);
// The number of hits written (0 for a miss); hits holds 2 records, 3 with
// the closest-approach option.
SOLLUM_API int PrimObjIntersect(PrimObj* prim, const double* origin, const double* direction, PrimHit* hits,
                                int closest);
// The sub-object's box from the corner box (as floats) and its primitive.
SOLLUM_API void PrimObjToSSubObj(SSubObj* sub, PrimObj* prim);
// Intersects the null-terminated list (the primitives themselves when
// usePrims is set, else boxes built from the sub-objects' boxes, whose hits
// carry a null primitive) and returns the number of hits written to out,
// sorted by distance. out holds 2 records per sub-object, 3 with closest.
SOLLUM_API int SSubObjListIntersect(SSubObj** list, const double* origin, const double* direction,
                                    PrimHit* out, int closest, int usePrims);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
#include <type_traits>
static_assert(std::is_standard_layout_v<PrimHit>, "PrimHit is embedded by callers");
static_assert(std::is_standard_layout_v<SSubObj>, "SSubObj is embedded by callers");
static_assert(std::is_standard_layout_v<PrimObj>, "PrimObj is a plain record");
#endif
