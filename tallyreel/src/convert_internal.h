// convert_internal.h -- helpers shared by the material and decal
// conversions.
#pragma once

#include <tallyreel/geom.h>
#include <tallyreel/matprops.h>

// The texture's size along the axis; 0 or a size that is not finite is
// taken as 1 (logged), so scales and centres stay finite.
double dlTextureSize(const uoMaterialTextureProperties& t, int axis);
// The unit frame of two mapping axes: a = unit U, n = unit (a x unit V),
// b = unit (n x a); a zero vector stays zero.
void dlUnitFrame(const float axisU[3], const float axisV[3], gcVec3_c& a, gcVec3_c& b, gcVec3_c& n);
