// iloc_value.cpp -- the value types of the locator module: "glstate", the
// drawing state of an item in the views, and "layerXfrm", the work plane of
// the scene item. Both are fixed blocks that start zeroed with identity
// matrices and are copied as a whole.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>

#include <quillon/iloc.h>

#include "iloc_internal.h"

namespace {

void Identity(double (*m)[3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

void* GLStateAlloc(ExoType* type)
{
    auto* s = static_cast<ILocGLState*>(StdAlloc(type->size));
    Identity(s->m0);
    Identity(s->m1);
    Identity(s->m2);
    Identity(s->m3);
    return s;
}

void* LayerXfrmAlloc(ExoType* type)
{
    auto* s = static_cast<ILocLayerXfrm*>(StdAlloc(type->size));
    Identity(s->m0);
    Identity(s->m1);
    return s;
}

void BlockFree(ExoType* type, void* value)
{
    if (value)
        FreeHeap(value, type->size);
}

// Raw access answers the block itself.
intptr_t BlockQuery(ExoType*, void* value, int32_t op, void*)
{
    return op == EXOOP_RAW ? reinterpret_cast<intptr_t>(value) : 0;
}

// Assignment from a raw block of the type copies the whole block.
intptr_t BlockModify(ExoType* type, void* value, int32_t op, void* arg)
{
    if (op != EXOOP_COPY && op != EXOOP_RAW)
        return -1;
    if (!value || !arg)
        return 0;
    if (arg != value)
        memcpy(value, arg, type->size);
    return 1;
}

ExoType s_glState = {"glstate", 0, sizeof(ILocGLState), GLStateAlloc, BlockFree, BlockQuery, BlockModify};
ExoType s_layerXfrm = {"layerXfrm", 0,          sizeof(ILocLayerXfrm), LayerXfrmAlloc, BlockFree,
                       BlockQuery,  BlockModify};

// A type is registered once per life of the value types: a later first
// start finds its record registered.
void Define(ExoType* type)
{
    if (type->code && ExoTypeLookup(type->code, nullptr) == type)
        return;
    if (!ExoTypeDefine(type))
        CkptRecover(ZTe_FAILED);
}

} // namespace

void ILocDefineGLState()
{
    Define(&s_glState);
}

void ILocDefineLayerXfrm()
{
    Define(&s_layerXfrm);
}
