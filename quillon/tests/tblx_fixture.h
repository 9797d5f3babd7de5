// tblx_fixture.h -- what the render snapshot's tests and its users' tests
// share: a fixture with the snapshot module, the locators and one scene;
// scripted element objects ("tblxTest.*") that answer the surface, light
// and instance interfaces; and a triangle soup that records what a surface
// element samples.
#pragma once

#include <gtest/gtest.h>

#include <assert_made.h>

#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/tblx.h>

#include "iloc_fixture.h"

// The count of an object's references.
inline int RefCount(void* object)
{
    XObjectAddRef(object);
    return XObjectRelease(object);
}

// A scripted element: its bound answer, its ' vrt' feature names, the
// segments it samples and the transforms its instance interface gives.
struct ScriptedElement
{
    ZTresult boundCode = ZTe_OK;
    float bound[6] = {0, 0, 0, 1, 1, 1};
    std::vector<std::string> vrtFeatures{"pos", "opos", "norm", "vel"};
    std::vector<std::string> uvFeatures; // 'TXUV' feature names
    // Each segment: vertices of vertexSize floats (the rest zero), then triangles.
    struct Segment
    {
        std::vector<std::vector<float>> vertices;
        std::vector<uint32_t> triangles;
    };
    std::vector<Segment> segments;
    double position[2][3] = {};
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // at both ends
    // The properties the instance interface was asked to write.
    void* initialisedVector = nullptr;
    // What the element was given.
    void* vertex = nullptr; // set-vertex's description (one reference)
    float sampledBox[6] = {};
    int sampleCalls = 0;

    ~ScriptedElement()
    {
        if (vertex)
            XObjectRelease(vertex);
    }
};

namespace tblx_fixture {

inline ScriptedElement* Of(void* self)
{
    return static_cast<ScriptedElement*>(XObjectPtr(self));
}

inline ZTresult Bound(void* self, float* box) noexcept
{
    ScriptedElement* e = Of(self);
    memcpy(box, e->bound, sizeof(e->bound));
    return e->boundCode;
}

constexpr uint32_t kFeatureTXUV = 0x54585556u;

inline const std::vector<std::string>* Features(void* self, uint32_t type)
{
    ScriptedElement* e = Of(self);
    return type == TABLEAU_FEATURE_VRT ? &e->vrtFeatures : type == kFeatureTXUV ? &e->uvFeatures : nullptr;
}

inline uint32_t CountFeatures(void* self, uint32_t type) noexcept
{
    const auto* names = Features(self, type);
    return names ? static_cast<uint32_t>(names->size()) : 0;
}

inline ZTresult FeatureName(void* self, uint32_t type, uint32_t index, const char** name) noexcept
{
    const auto* names = Features(self, type);
    if (!names || index >= names->size())
        return ZTe_OUTOFBOUNDS;
    *name = (*names)[index].c_str();
    return ZTe_OK;
}

inline ZTresult SetVertex(void* self, void* vertex) noexcept
{
    ScriptedElement* e = Of(self);
    if (e->vertex)
        XObjectRelease(e->vertex);
    e->vertex = XObjectAddRef(vertex);
    return ZTe_OK;
}

inline ZTresult Sample(void* self, const float* box, float, void* soup) noexcept
{
    ScriptedElement* e = Of(self);
    memcpy(e->sampledBox, box, sizeof(e->sampledBox));
    ++e->sampleCalls;
    auto* v = static_cast<IZtTableauVertex*>(e->vertex);
    const uint32_t size = v ? v->table->Size(v) : 12;
    auto* s = static_cast<IZtTriangleSoup*>(soup);
    for (size_t k = 0; k < e->segments.size(); ++k) {
        const ZTresult code = s->table->BeginSegment(s, static_cast<uint32_t>(k), 3);
        if (code != ZTe_OK)
            continue;
        for (const auto& vertex : e->segments[k].vertices) {
            std::vector<float> full(size, 0.0f);
            for (size_t i = 0; i < vertex.size() && i < size; ++i)
                full[i] = vertex[i];
            uint32_t index = 0;
            s->table->EmitVertex(s, full.data(), &index);
        }
        const auto& t = e->segments[k].triangles;
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            s->table->EmitTriangle(s, t[i], t[i + 1], t[i + 2]);
    }
    return ZTe_OK;
}

inline ZTresult Margin(void*, void** out) noexcept
{
    *out = nullptr;
    return ZTe_OK;
}

inline ZTresult Properties(void* self, void* vector) noexcept
{
    Of(self)->initialisedVector = vector;
    return ZTe_OK;
}

inline ZTresult Transform(void* self, int32_t end, double* position, double* matrix) noexcept
{
    ScriptedElement* e = Of(self);
    memcpy(position, e->position[end ? 1 : 0], 3 * sizeof(double));
    memcpy(matrix, e->matrix, sizeof(e->matrix));
    return ZTe_OK;
}

inline IZtTableauSurfaceTable s_surface = {nullptr,   nullptr, nullptr, Bound, CountFeatures, FeatureName,
                                           SetVertex, Sample,  Margin};
inline IZtTableauInstanceTable s_instance = {nullptr, nullptr, nullptr, Properties, Transform};
inline IZtTableauInstanceTable s_other = {nullptr, nullptr, nullptr, Properties, Transform};

// "tblxTest.surface": surface and instance; "tblxTest.surfLight": surface
// and light; "tblxTest.none": no element kind.
inline void Define()
{
    if (XCOMSetPacket("tblxTest.surface", 0, nullptr, nullptr))
        return;
    XCOMDefineObject("tblxTest.surface", nullptr);
    XCOMAddInterface("tblxTest.surface", GUIDLookup("tableauSurface"), &s_surface);
    XCOMAddInterface("tblxTest.surface", GUIDLookup("tableauInstance"), &s_instance);
    XCOMDefineObject("tblxTest.surfLight", nullptr);
    XCOMAddInterface("tblxTest.surfLight", GUIDLookup("tableauSurface"), &s_surface);
    XCOMAddInterface("tblxTest.surfLight", GUIDLookup("tableauLight"), &s_surface);
    XCOMDefineObject("tblxTest.none", nullptr);
    XCOMAddInterface("tblxTest.none", GUIDLookup("6A0C5A1E-2B7F-4E39-9D4A-0E7A1C3B5D21"), &s_other);
}

} // namespace tblx_fixture

// Records what a surface element samples: per accepted segment its id,
// kind, vertices (whole vertex vectors) and triangles.
class RecordingSoup
{
public:
    struct Segment
    {
        uint32_t id;
        uint32_t kind;
        std::vector<std::vector<float>> vertices;
        std::vector<uint32_t> triangles;
    };
    std::vector<Segment> segments;
    std::vector<uint32_t> rejected; // segment ids to reject
    uint32_t vertexSize = 0;

    // Samples the element (its description built first, so that the
    // vertex size is known).
    void Sample(TableauElt* elt)
    {
        auto* v = static_cast<IZtTableauVertex*>(TableauEltVertex(elt));
        vertexSize = v ? v->table->Size(v) : 0;
        TableauSampleSurface(elt, nullptr, 1.0f, &kOps, this);
    }
    const TriangleSoupOps* Ops() const { return &kOps; }

private:
    static RecordingSoup* Of(void* data) { return static_cast<RecordingSoup*>(data); }
    static int OnSegment(void* data, uint32_t id, uint32_t kind)
    {
        for (uint32_t r : Of(data)->rejected)
            if (r == id)
                return 0;
        Of(data)->segments.push_back({id, kind, {}, {}});
        return 1;
    }
    static void OnVertex(void* data, const float* vertex)
    {
        RecordingSoup* soup = Of(data);
        soup->segments.back().vertices.emplace_back(vertex, vertex + soup->vertexSize);
    }
    static void OnTriangle(void* data, uint32_t a, uint32_t b, uint32_t c)
    {
        auto& t = Of(data)->segments.back().triangles;
        t.insert(t.end(), {a, b, c});
    }
    static constexpr TriangleSoupOps kOps = {nullptr, nullptr, OnSegment, OnVertex, OnTriangle, nullptr};
};

class TblxTest : public ILocTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ILocTest::SetUp());
        ASSERT_EQ(TableauStartup(), 1);
        tableauStarted = true;
        tblx_fixture::Define();
    }
    void TearDown() override
    {
        if (tableauStarted)
            TableauShutdown();
        ILocTest::TearDown();
    }

    // An element object of the type over the scripted element (one reference).
    static void* Element(const char* type, ScriptedElement* data)
    {
        return XObjectAllocate(type, data, nullptr);
    }

    bool tableauStarted = false;
};
