// scene_internal.h -- helpers shared by the scene sources.
#pragma once

#include <tallyreel/geom.h>

// The vector's components rounded to single precision.
inline void SceneStoreFloats(float (&out)[3], const gcVec3_c& v)
{
    out[0] = float(v.x), out[1] = float(v.y), out[2] = float(v.z);
}
