// convert.cpp -- bodies and faces of a part's tessellation into the model.
//
// A face's strips are written in one pass into exact-size arrays (the
// vertex count is known from the strip lengths first). The stream chooses
// the element sizes of the face's arrays, so the strip table is checked
// against them before anything is copied.
#include <tallyreel/convert.h>

#include <cstring>
#include <limits>
#include <memory>

#include <tallyreel/model.h>
#include <tallyreel/runtime.h>
#include <tallyreel/tess.h>

namespace {

int32_t ElementSize(const suStoredArray& a)
{
    if (!a.handle())
        return 0;
    int step = 0, type = 0, size = 0;
    suDynamicGetStats(a.handle(), &step, &type, &size);
    return size;
}

bool Applied(const moVisualProperties_c* p)
{
    return p && p->applied != 0;
}

// The strip table of the record, checked against its arrays: the vertex
// count, or -1 when a length is negative, the lengths are fewer than the
// strips, or the positions and normals are too few or not three floats.
int64_t CheckedVertexCount(const uoFaceTessRecord& t)
{
    if (t.stripCount < 0)
        return -1;
    if (t.stripCount == 0)
        return 0;
    if (ElementSize(t.stripLengths) != 4 || t.stripLengths.count() < t.stripCount)
        return -1;
    const auto* lengths = reinterpret_cast<const int32_t*>(t.stripLengths.handle());
    int64_t n = 0;
    for (int32_t s = 0; s < t.stripCount; s++) {
        if (lengths[s] < 0)
            return -1;
        n += lengths[s];
    }
    if (n == 0)
        return 0;
    if (ElementSize(t.positions) != 12 || ElementSize(t.normals) != 12 || n > t.positions.count()
        || n > t.normals.count() || n > std::numeric_limits<int32_t>::max() / 6)
        return -1;
    return n;
}

} // namespace

bool dlConvertPartBodies(dlPart* part, const uoTempPartTessData_c* tess, int32_t c)
{
    if (!part)
        return false;
    part->BodyCount = tess ? int32_t(tess->GetSize()) : 0;
    if (part->BodyCount == 0)
        return false;
    part->Bodies = std::make_unique<dlBody[]>(size_t(part->BodyCount));
    moVisualProperties_c* own = tess->visualPropertiesFor(c);
    if (Applied(own))
        dlConvertMaterial(part->Material, *own);
    for (int32_t i = 0; i < part->BodyCount; i++)
        dlConvertBodyFaces(dynamic_cast<const uoTempBodyTessData_c*>(tess->GetAt(size_t(i))), part->Bodies[i],
                           *part, c);
    return true;
}

void dlConvertBodyFaces(const uoTempBodyTessData_c* body, dlBody& target, dlPart& part, int32_t c)
{
    if (!body)
        return;
    const uoBodyPropInfo_c* info = body->propInfoFor(c);
    const int32_t shown = info ? info->shown : 1;
    int32_t faces = 0;
    if (shown) {
        for (CObject* o : body->items)
            faces += dynamic_cast<const uoTempFaceTessData_c*>(o) ? 1 : 0;
    }
    target.FaceCount = faces;
    if (faces == 0) {
        target.Faces.reset();
        return;
    }
    target.Faces = std::make_unique<dlFace[]>(size_t(faces));
    target.BodyFlag = body->flag != 0 ? 1 : 0;
    target.BodyValue = body->bodyValue;
    const moVisualProperties_c* look = body->visualPropertiesFor(c);
    if (Applied(look) && look->suppressed == 0) {
        target.Material = std::make_unique<dlMaterial>();
        dlConvertMaterial(*target.Material, *look);
        suLogText("BodyProp not null!\n");
    }
    int32_t next = 0;
    for (CObject* o : body->items) {
        if (const auto* face = dynamic_cast<const uoTempFaceTessData_c*>(o))
            dlConvertFaceStrips(*face, target.Faces[next++], target, part, c);
    }
}

void dlConvertFaceStrips(const uoTempFaceTessData_c& face, dlFace& target, dlBody& body, dlPart& part,
                         int32_t c)
{
    const uoFaceTessRecord& t = face.tess;

    // The material.
    if (const moVisualProperties_c* a = face.visualPropertiesFor(c)) {
        const uoMaterialProperties* m = a->material.get();
        const bool thread = m && suEqualNoCase(m->secondName(), u"thread");
        const bool renderer = m && m->appearance;
        if ((!thread || renderer) && (a->applied != 0 || a->suppressed == 0)) {
            target.Material = std::make_unique<dlMaterial>();
            target.MaterialLevel = face.valueFor(c);
            dlConvertMaterial(*target.Material, *a);
        }
    }
    target.FaceId = face.faceId;
    target.SecondaryFaceId = face.faceValue2;

    const int64_t n = CheckedVertexCount(t);
    if (n < 0) {
        suLog("Face %d: its strip table does not fit its arrays; converted as an empty face",
              int(face.faceId));
        return;
    }
    target.StripCount = t.stripCount;
    target.StripLengths = std::make_unique_for_overwrite<int32_t[]>(size_t(t.stripCount));
    target.StripStarts = std::make_unique_for_overwrite<int32_t[]>(size_t(t.stripCount));
    if (t.stripCount > 0)
        std::memcpy(target.StripLengths.get(), t.stripLengths.handle(), size_t(t.stripCount) * 4);

    const float* uv = nullptr;
    if (t.uvCount != 0) {
        if (ElementSize(t.uvs) == 8 && t.uvs.count() >= n)
            uv = reinterpret_cast<const float*>(t.uvs.handle());
        else
            suLog("Face %d: its texture coordinates do not fit its vertices; dropped", int(face.faceId));
    }
    target.VertexCount = int32_t(n);
    target.Vertices = std::make_unique_for_overwrite<float[]>(size_t(n) * 6);
    if (uv) {
        target.TexCoords = std::make_unique_for_overwrite<float[]>(size_t(n) * 2);
        std::memcpy(target.TexCoords.get(), uv, size_t(n) * 2 * sizeof(float));
    }
    target.TriangleCount = 0;

    // One pass over the vertices. The boxes are extended by the range of the
    // positions: the same minima and maxima as dlBBox::addPoint point by
    // point (a position that is not a number changes nothing).
    const auto* positions = reinterpret_cast<const float*>(t.positions.handle());
    const auto* normals = reinterpret_cast<const float*>(t.normals.handle());
    float low[3] = {dlBBox::Unset, dlBBox::Unset, dlBBox::Unset};
    float high[3] = {-dlBBox::Unset, -dlBBox::Unset, -dlBBox::Unset};
    float* out = target.Vertices.get();
    for (int64_t v = 0; v < n; v++, out += 6) {
        const float* p = positions + 3 * v;
        const float* q = normals + 3 * v;
        for (int i = 0; i < 3; i++) {
            out[i] = p[i];
            out[3 + i] = q[i];
            low[i] = p[i] < low[i] ? p[i] : low[i];
            high[i] = p[i] > high[i] ? p[i] : high[i];
        }
    }
    if (n > 0) {
        for (dlBBox* box : {&target.BoundingBox, &body.BoundingBox, &part.BoundingBox}) {
            for (int i = 0; i < 3; i++) {
                if (low[i] <= high[i]) { // some position was a number
                    box->Minimum[i] = low[i] < box->Minimum[i] ? low[i] : box->Minimum[i];
                    box->Maximum[i] = high[i] > box->Maximum[i] ? high[i] : box->Maximum[i];
                }
            }
            box->Radius = -1;
        }
    }
    int32_t k = 0;
    for (int32_t s = 0; s < t.stripCount; s++) {
        const int32_t length = target.StripLengths[s];
        target.StripStarts[s] = k;
        k += length;
        if (length > 2)
            target.TriangleCount += length - 2;
    }
}
