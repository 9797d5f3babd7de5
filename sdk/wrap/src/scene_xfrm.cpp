// scene_xfrm.cpp -- transforms in the scene helper: the vectors of a
// locator's transform items, and transform items found or added beside them.
#include "scene_internal.h"

namespace {

// The operations that add a transform item, by addTransform's `which`.
enum { kBefore, kAfter, kFirst, kLast };

} // namespace

void CZtSceneHelper::setTransform(int kind, const double vector[3])
{
    if (!usable())
        return;
    needItem();
    CZtLoc_Locator locator;
    if (!locator.bind(m_state->item.pointer()))
        capture(ZTe_NOINTERFACE);
    capture(locator.SetTransformVector(m_state->setup.pointer(), kind, vector));
}

void CZtSceneHelper::setTransform(int kind, double x, double y, double z)
{
    const double v[3] = {x, y, z};
    setTransform(kind, v);
}

void CZtSceneHelper::setTransform(int kind, double s)
{
    setTransform(kind, s, s, s);
}

int CZtSceneHelper::addTransformItem(int kind, int* channel)
{
    return addTransform(-1, kind, nullptr, channel);
}

// which: -1 the locator's own item of the kind, else kBefore ... kLast.
int CZtSceneHelper::addTransform(int which, int kind, const double* vector, int* channel)
{
    if (!usable())
        return 0;
    needItem();
    CZtSceneState& s = *m_state;
    CZtLoc_Locator locator;
    if (!locator.bind(s.item.pointer()))
        capture(ZTe_NOINTERFACE);
    const IZtLocatorTable* t = locator.ifc()->table;
    void* channels = s.setup.pointer();
    void* item = nullptr;
    int32_t first = -1;
    ZTresult code = ZTe_OK;
    switch (which) {
    case kBefore:
        code = t->AddPreTransformItem(locator.ifc(), channels, kind, vector, &item, &first);
        break;
    case kAfter:
        code = t->AddPostTransformItem(locator.ifc(), channels, kind, vector, &item, &first);
        break;
    case kFirst:
        code = t->PrependTransformItem(locator.ifc(), channels, kind, vector, &item, &first);
        break;
    case kLast:
        code = t->AppendTransformItem(locator.ifc(), channels, kind, vector, &item, &first);
        break;
    default:
        code = t->AddTransformItem(locator.ifc(), kind, &item, &first);
        break;
    }
    if (ZT_FAILED(code) && item)
        static_cast<IZtUnknown*>(item)->table->Release(item);
    capture(code);
    if (!s.item.adopt(item))
        capture(ZTe_NOINTERFACE);
    const int index = appendItem();
    if (channel)
        *channel = first;
    return index;
}

#define ZT_TRANSFORM_FORMS(Name, which)                                                                      \
    int CZtSceneHelper::Name(int kind, const double vector[3], int* channel)                                 \
    {                                                                                                        \
        return addTransform(which, kind, vector, channel);                                                   \
    }                                                                                                        \
    int CZtSceneHelper::Name(int kind, double x, double y, double z, int* channel)                           \
    {                                                                                                        \
        const double v[3] = {x, y, z};                                                                       \
        return addTransform(which, kind, v, channel);                                                        \
    }                                                                                                        \
    int CZtSceneHelper::Name(int kind, double s, int* channel)                                               \
    {                                                                                                        \
        const double v[3] = {s, s, s};                                                                       \
        return addTransform(which, kind, v, channel);                                                        \
    }

ZT_TRANSFORM_FORMS(addTransformBefore, kBefore)
ZT_TRANSFORM_FORMS(addTransformAfter, kAfter)
ZT_TRANSFORM_FORMS(addTransformFirst, kFirst)
ZT_TRANSFORM_FORMS(addTransformLast, kLast)

#undef ZT_TRANSFORM_FORMS
