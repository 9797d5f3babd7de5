// shade_value.cpp -- the "texFilter" value type that layer channels hold
// their filter objects in, and the reading of evaluation attributes that
// filters are made from.
#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/evalmod.h>

#include "shade_internal.h"

namespace {

// A value is a block holding one counted object reference, or null.
void* FilterAlloc(ExoType*)
{
    return StdAlloc(sizeof(void*));
}

void FilterFree(ExoType*, void* value)
{
    auto** holder = static_cast<void**>(value);
    if (!holder)
        return;
    if (*holder)
        XObjectRelease(*holder);
    FreeHeap(holder, sizeof(void*));
}

intptr_t FilterQuery(ExoType*, void* value, int32_t op, void*)
{
    if (op != EXOOP_RAW || !value)
        return 0;
    return reinterpret_cast<intptr_t>(*static_cast<void**>(value));
}

// Copy (another value) and raw set (an object) store a reference of their
// own; a null source keeps the object. Other kinds are refused.
intptr_t FilterModify(ExoType*, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_SHUTDOWN)
        return 1;
    if ((op != EXOOP_COPY && op != EXOOP_RAW) || !value)
        return -1;
    void* object = op == EXOOP_COPY ? (arg ? *static_cast<void**>(arg) : nullptr) : arg;
    if (!object)
        return 1;
    auto** holder = static_cast<void**>(value);
    XObjectAddRef(object);
    if (*holder)
        XObjectRelease(*holder);
    *holder = object;
    return 1;
}

ExoType s_filterType = {"texFilter", 0, 0, FilterAlloc, FilterFree, FilterQuery, FilterModify};

} // namespace

void ShadeDefineFilterValue(void)
{
    if (!ExoTypeLookup(0, "texFilter") && !ExoTypeDefine(&s_filterType))
        CkptRecover(ZTe_FAILED);
}

// --- Attributes ---

int32_t ShadeAttrs::Int(int32_t index) const
{
    return CineEval2AttrGetInt(m_attributes, index);
}

double ShadeAttrs::Float(int32_t index) const
{
    return CineEval2AttrGetFloat(m_attributes, index);
}

const char* ShadeAttrs::Text(int32_t index) const
{
    const auto* text = static_cast<const char*>(CineEval2AttrReadVal(m_attributes, index));
    return text && *text ? text : nullptr;
}

void* ShadeAttrs::Object(int32_t index) const
{
    return CineEval2AttrReadVal(m_attributes, index);
}
