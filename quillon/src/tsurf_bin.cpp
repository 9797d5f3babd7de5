// tsurf_bin.cpp -- mesh bins of triangle surfaces: the item's bin for a
// surface's tag set, the bin's lock while a bin object lives, and the query
// fallback of the bin object. Until the shading model brings its mesh bins
// a surface has no bin: the lookup answers null and the fallback nothing.
#include "tsurf_internal.h"

void* TriSurfBinOf(TriSurf*, CineItem*)
{
    return nullptr;
}

void TriSurfBinLock(void*, int) {}

void* TriSurfBinQuery(void*, const ZtGUID*, void*)
{
    return nullptr;
}
