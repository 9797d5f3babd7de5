// geomplane.h -- plane fitting: accumulate points, then take the plane that
// fits them best (a unit normal and the mean of the points).
//
// The caller owns the record (usually on its stack): PlaneFitStart, then
// PlaneFitAddPos for every point, then PlaneFitDone once. PlaneFitDone uses
// up the moments; start again before adding new points.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/geombox.h>
#include <sollum/mathvec.h>

typedef struct PlaneFit
{
    double normal[3]; // the result
    double center[3]; // the sum of the points; their mean after PlaneFitDone
    BBox box;         // min and max follow the points
    // Row i (x, y, z): sum of x.p_i, y.p_i, z.p_i, p_i.
    double moments[3][4];
    int32_t count;
} PlaneFit;

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API void PlaneFitStart(PlaneFit* fit);
SOLLUM_API void PlaneFitAddPos(PlaneFit* fit, const double* point);
// Products are formed in single precision, then added to the double sums.
SOLLUM_API void PlaneFitAddPosF(PlaneFit* fit, const float* point);
// 0 when no point was added (nothing changes); else 1 with normal and center
// set. The normal solves the least-squares plane n.x = 1, oriented away from
// the origin; planes through the origin take the direction of least spread
// about the mean, and sets without one (a single point, points on a line)
// the thinnest axis of the box, whose extent and center are then filled.
SOLLUM_API int PlaneFitDone(PlaneFit* fit);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
#include <type_traits>
static_assert(std::is_standard_layout_v<PlaneFit>, "PlaneFit is embedded by callers");
#endif
