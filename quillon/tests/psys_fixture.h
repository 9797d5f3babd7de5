// psys_fixture.h -- what the particle tests share: the scene fixture with
// the particle module started, mesh helpers, a particle recorder and a
// triangle soup object that records what a particle object samples.
#pragma once

#include <gtest/gtest.h>

#include <assert_made.h>

#include <string.h>

#include <vector>

#include <ztparticle.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/imesh.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/psys.h>

#include "iloc_fixture.h"

namespace psys_fixture {

// One particle as a callback received it.
struct Particle
{
    float position[3];
    double matrix[9];
    float id;
};

inline void Record(void* data, const float* position, const double* matrix, float id)
{
    Particle p{};
    memcpy(p.position, position, sizeof(p.position));
    memcpy(p.matrix, matrix, sizeof(p.matrix));
    p.id = id;
    static_cast<std::vector<Particle>*>(data)->push_back(p);
}

// A "triangle.soup" that keeps every vertex it is given (size floats each).
struct SoupRecord
{
    std::vector<std::vector<float>> vertices;
    uint32_t size = 0;
    int segments = 0;
};

inline SoupRecord* SoupOf(void* self)
{
    return static_cast<SoupRecord*>(XObjectPtr(self));
}

inline ZTresult SoupBox(void*, const float*) noexcept
{
    return 1;
}
inline ZTresult SoupSegment(void* self, uint32_t, uint32_t) noexcept
{
    ++SoupOf(self)->segments;
    return ZTe_OK;
}
inline ZTresult SoupVertex(void* self, const float* v, uint32_t* index) noexcept
{
    SoupRecord* s = SoupOf(self);
    *index = static_cast<uint32_t>(s->vertices.size());
    s->vertices.emplace_back(v, v + s->size);
    return ZTe_OK;
}
inline ZTresult SoupTriangle(void*, uint32_t, uint32_t, uint32_t) noexcept
{
    return ZTe_OK;
}
inline ZTresult SoupConnect(void*, uint32_t) noexcept
{
    return ZTe_OK;
}

inline IZtTriangleSoupTable s_soupTable = {nullptr,     nullptr,    nullptr,      SoupBox,    SoupSegment,
                                           SoupVertex, SoupTriangle, SoupConnect};

inline void* MakeSoup(SoupRecord* record)
{
    constexpr const char* kType = "psysTest.soup";
    if (!XCOMSetPacket(kType, 0, nullptr, nullptr)) {
        XCOMDefineObject(kType, nullptr);
        XCOMAddInterface(kType, GUIDLookup(ZT_GUID_TRIANGLESOUP), &s_soupTable);
    }
    return XObjectAllocate(kType, record, nullptr);
}

} // namespace psys_fixture

class PSysTest : public SceneModuleTest<PSysStartup, PSysShutdown>
{
protected:
    Mesh* Stored(CineItem* item) { return static_cast<Mesh*>(CineActionWriteCustom(setup, item, IMESH_CHAN_MESH)); }

    static MeshVertex* Vertex(Mesh* mesh, double x, double y = 0.0, double z = 0.0)
    {
        const double p[3] = {x, y, z};
        return MeshNewVertex(mesh, p);
    }

    static MeshPolygon* Face(Mesh* mesh, std::vector<MeshVertex*> vertices)
    {
        return MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), static_cast<int>(vertices.size()),
                              vertices.data(), 0);
    }

    // The particles of an item at "setup", time 0.
    std::vector<psys_fixture::Particle> Sample(CineItem* item, int usePolygons, int32_t seed)
    {
        std::vector<psys_fixture::Particle> out;
        CineEval* eval = Evaluation();
        if (!eval)
            return out;
        ParticleItemSample(item, eval, usePolygons, seed, psys_fixture::Record, &out);
        CineEvalDestroy(eval);
        return out;
    }
};
