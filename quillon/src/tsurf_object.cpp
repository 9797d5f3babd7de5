// tsurf_object.cpp -- the "trisurf" object through which plug-ins fill and
// read one triangle surface: IZtTriangleSurface and the surface's string
// tags (IZtStringTag). Every method checks its arguments (null or an error
// code for an index out of range, ZTe_INVALIDARG for a negative count or an
// unregistered vector type) and answers failures as codes.
#include <ztscene.h>
#include <zttrisurf.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/meshvmap.h>

#include "tsurf_internal.h"

namespace {

TriSurf* SurfOf(void* self)
{
    return static_cast<TriSurf*>(XObjectPtr(self));
}

bool VectorInRange(TriSurf* s, int32_t vector)
{
    return vector >= 0 && static_cast<uint32_t>(vector) < s->vectors.count;
}

// --- IZtTriangleSurface ------------------------------------------------------------

ZTresult SetSize(void* self, int32_t vertices, int32_t triangles) noexcept
{
    if (vertices < 0 || triangles < 0)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] { TriSurfSetSize(SurfOf(self), vertices, triangles); });
}

ZTresult AddVector(void* self, uint32_t type, const char* name, int32_t* index) noexcept
{
    if (VMapTypeDimension(type) < 0)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        const int32_t made = TriSurfAddVector(SurfOf(self), type, name);
        if (index)
            *index = made;
    });
}

float* VectorAccess(void* self, int32_t vector, int32_t vertex) noexcept
{
    TriSurf* s = SurfOf(self);
    if (!VectorInRange(s, vector) || vertex < 0 || vertex >= s->numVrts)
        return nullptr;
    return TriSurfVertexAccess(s, vector, vertex);
}

int32_t* TriangleAccess(void* self, int32_t triangle) noexcept
{
    TriSurf* s = SurfOf(self);
    if (triangle < 0 || triangle >= s->numTris)
        return nullptr;
    return TriSurfTriangleAccess(s, triangle);
}

ZTresult ComputeNormals(void* self) noexcept
{
    return CkptBoundary([&] { TriSurfComputeNormals(SurfOf(self)); });
}

ZTresult GetSize(void* self, int32_t* vertices, int32_t* triangles) noexcept
{
    TriSurf* s = SurfOf(self);
    if (vertices)
        *vertices = s->numVrts;
    if (triangles)
        *triangles = s->numTris;
    return ZTe_OK;
}

const int32_t* TriangleData(void* self) noexcept
{
    return TriSurfInts(SurfOf(self)->triangles);
}

ZTresult VectorInfo(void* self, int32_t vector, uint32_t* type, const char** name, int32_t* dimension) noexcept
{
    TriSurf* s = SurfOf(self);
    if (!VectorInRange(s, vector))
        return ZTe_OUTOFBOUNDS;
    const TriVector* v = TriSurfVec(s, vector);
    if (type)
        *type = v->type;
    if (name)
        *name = v->name;
    if (dimension)
        *dimension = v->dimension;
    return ZTe_OK;
}

const float* VectorData(void* self, int32_t vector) noexcept
{
    TriSurf* s = SurfOf(self);
    return VectorInRange(s, vector) ? TriSurfFloats(TriSurfVec(s, vector)->data) : nullptr;
}

IZtTriangleSurfaceTable s_surface = {nullptr,       nullptr,        nullptr,      SetSize,
                                     AddVector,     VectorAccess,   TriangleAccess, ComputeNormals,
                                     GetSize,       TriangleData,   VectorInfo,   VectorData};

// --- IZtStringTag --------------------------------------------------------------------

ZTresult TagGet(void* self, uint32_t type, const char** text) noexcept
{
    TriSurf* s = SurfOf(self);
    for (ListNode* n = s->tags.head; n->succ; n = n->succ)
        if (reinterpret_cast<TriTag*>(n)->type == type) {
            if (text)
                *text = reinterpret_cast<TriTag*>(n)->value;
            return ZTe_OK;
        }
    if (text)
        *text = nullptr;
    return ZTe_NOTFOUND;
}

ZTresult TagSet(void* self, uint32_t type, const char* text) noexcept
{
    return CkptBoundary([&] { TriSurfSetTag(SurfOf(self), type, text); });
}

ZTresult TagCount(void* self, int32_t* count) noexcept
{
    if (count)
        *count = EListCount(&SurfOf(self)->tags);
    return ZTe_OK;
}

ZTresult TagByIndex(void* self, int32_t index, uint32_t* type, const char** text) noexcept
{
    TriSurf* s = SurfOf(self);
    ListNode* n = index >= 0 && index < EListCount(&s->tags) ? EListByIndex(&s->tags, index) : nullptr;
    if (!n)
        return ZTe_OUTOFBOUNDS;
    if (type)
        *type = reinterpret_cast<TriTag*>(n)->type;
    if (text)
        *text = reinterpret_cast<TriTag*>(n)->value;
    return ZTe_OK;
}

IZtStringTagTable s_tags = {nullptr, nullptr, nullptr, TagGet, TagSet, TagCount, TagByIndex};

} // namespace

void TriSurfDefineObject(void)
{
    // Defined once per life of the object model (a known type takes the probe).
    if (XCOMSetPacket(TSURF_OBJECT, 0, nullptr, nullptr))
        return;
    if (!XCOMDefineObject(TSURF_OBJECT, nullptr)
        || !XCOMAddInterface(TSURF_OBJECT, GUIDLookup(ZT_GUID_TRIANGLESURFACE), &s_surface)
        || !XCOMAddInterface(TSURF_OBJECT, GUIDLookup(ZT_GUID_STRINGTAG), &s_tags))
        CkptRecover(ZTe_FAILED);
}
