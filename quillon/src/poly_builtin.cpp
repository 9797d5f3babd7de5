// poly_builtin.cpp -- the built-in polygon types in registration order.
#include <quillon/polytext.h>
#include <quillon/ptch.h>

#include "poly_internal.h"

namespace {

PolyType* s_builtIn[7];

} // namespace

PolyType** PolyBuiltInTypes(int* count)
{
    PolyType* types[] = {PolyFaceType(), SUBDPolyType(), PolyCurveType(), PolyBezierType(),
                         SPCHPolyType(), TEXTPolyType(), PSUBPolyType()};
    int n = 0;
    for (PolyType* type : types)
        if (type)
            s_builtIn[n++] = type;
    *count = n;
    return s_builtIn;
}
