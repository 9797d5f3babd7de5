// psys_replicator_render.cpp -- what the renderer and picking ask of
// replicators: render instances with motion (the "replicator" tableau
// package), the replicas as particles ("repl.particles"), and the ray test
// against every replica.
//
// Sections: Render instancing, Replicas as particles, Ray test.
#include <math.h>
#include <string.h>

#include <vector>

#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/mathmatrix.h>
#include <sollum/xcom.h>
#include <sollum/zone.h>

#include <quillon/eval.h>
#include <quillon/imesh.h>
#include <quillon/itemtype.h>
#include <quillon/mesh.h>
#include <quillon/psys.h>
#include <quillon/pvmathquery.h>
#include <quillon/pvmathvb.h>
#include <quillon/tblx.h>
#include <quillon/tsurf.h>

#include "psys_internal.h"

namespace {


// --- Render instancing ---

struct Replica
{
    double position[3];
    double matrix[9];
};

struct Instancing
{
    BZZone* zone;
    std::vector<Replica*> list;
    size_t head;
    TxCon* context;
    CineItem* replicator;
    double baseId;
};

void Collect(void* data, const double* position, const double* matrix, float, float, CineItem*)
{
    auto* in = static_cast<Instancing*>(data);
    auto* r = static_cast<Replica*>(BZAlloc(in->zone));
    memcpy(r->position, position, sizeof(r->position));
    memcpy(r->matrix, matrix, sizeof(r->matrix));
    in->list.push_back(r);
}

void Place(void* data, const double* position, const double* matrix, float id, float dissolve, CineItem* item)
{
    auto* in = static_cast<Instancing*>(data);
    if (in->head >= in->list.size())
        return; // more replicas at the end than at the start: dropped
    const Replica* start = in->list[in->head++];
    TxConInstanceDesc desc{};
    memcpy(desc.startPosition, start->position, sizeof(desc.startPosition));
    memcpy(desc.startMatrix, start->matrix, sizeof(desc.startMatrix));
    memcpy(desc.endPosition, position, sizeof(desc.endPosition));
    memcpy(desc.endMatrix, matrix, sizeof(desc.endMatrix));
    desc.dissolve = dissolve;
    desc.offset = in->baseId + id;
    if (desc.offset > 1.0)
        desc.offset -= 1.0;
    TxConAddInstanceItem(in->context, in->replicator, item, &desc);
}

void DestroyZone(void* zone)
{
    BZDestroy(static_cast<BZZone*>(zone));
}

void InstancesIn(Instancing& in, CineItem* replicator, TxCon* context, void* instance)
{
    in.context = context;
    in.replicator = replicator;
    double ends[2][16];
    if (instance) {
        TxConGetInstanceData(context, &in.baseId, nullptr);
        auto* ifc = static_cast<IZtTableauInstance*>(XObjectMorph(instance, GUIDLookup(ZT_GUID_TABLEAUINSTANCE)));
        CkptArm1(1, [](void* p) { XObjectRelease(p); }, ifc);
        for (int end = 0; end < 2; ++end) {
            double position[3] = {0, 0, 0};
            double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            CkptMethod(ifc->table->InstanceTransform(ifc, end, position, matrix));
            PSysBuild4(ends[end], matrix, position);
        }
    }
    in.zone = BZCreate(sizeof(Replica));
    if (!in.zone)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(1, DestroyZone, in.zone);
    CineEval* evals[2] = {TxConGetEvalStart(context), TxConGetEvalEnd(context)};
    ReplicaFn fns[2] = {Collect, Place};
    for (int end = 0; end < 2; ++end) {
        if (!evals[end])
            return;
        if (instance)
            ReplicatorEnumerateLocal(replicator, evals[end], 0, ends[end], fns[end], &in);
        else
            ReplicatorEnumerate(replicator, evals[end], 0, fns[end], &in);
    }
}

void Instances(CineItem* replicator, TxCon* context, void* instance)
{
    Instancing in{};
    CkptInnerVoid([&] { InstancesIn(in, replicator, context, instance); });
}

void SourceElements(void*, CineItem* item, TxCon* context)
{
    Instances(item, context, nullptr);
}

void SourceInstance(void*, CineItem* item, TxCon* context, void* instance)
{
    Instances(item, context, instance);
}

const TableauSourceFuncs kSource = {SourceElements, nullptr, SourceInstance, nullptr, nullptr, nullptr};

// --- Replicas as particles ---

struct ReplParticles
{
    CineItem* replicator;
    CineEval* eval;
    PSysEmitter emitter; // the layout, and the soup and scratch while sampling
};

ReplParticles* ReplOf(void* self)
{
    return static_cast<ReplParticles*>(XObjectPtr(self));
}

void FreeRepl(void* data)
{
    FreeHeap(data, sizeof(ReplParticles));
}

void EmitReplica(void* data, const double* position, const double* matrix, float id, float, CineItem*)
{
    PSysEmit(&static_cast<ReplParticles*>(data)->emitter, position, matrix, &id);
}

ZTresult Rp_SetVertex(void* self, void* vertex) noexcept
{
    return CkptBoundary([&] { PSysReadLayout(vertex, &ReplOf(self)->emitter.layout); });
}

ZTresult Rp_Sample(void* self, const float*, float, void* soup) noexcept
{
    return CkptBoundary([&] {
        ReplParticles* r = ReplOf(self);
        PSysEmitBegin(&r->emitter, soup);
        ReplicatorEnumerate(r->replicator, r->eval, 0, EmitReplica, r);
        r->emitter.soup = nullptr;
        r->emitter.scratch = nullptr;
    });
}

IZtTableauSurfaceTable s_replParticles = {nullptr,          nullptr,          nullptr,
                                          PSysSurfNoBound,  PSysSurfFeatureCount, PSysSurfFeatureName,
                                          Rp_SetVertex,     Rp_Sample,        PSysSurfNoMargin};

// --- Ray test ---

struct Ray
{
    const double* origin;
    const double* direction;
    CineEval* eval;
    int testA;
    int testB;
    int boxOnly;
    CineItem* hit;
    float id;
    double distance;
    double normal[3];
};

// The first face of +X, -X, +Y, -Y, +Z, -Z the ray meets ahead inside the
// box's range on the other two axes.
bool BoxTest(const BBox& box, const double* origin, const double* direction, double* t, double* normal)
{
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const double sign = face % 2 == 0 ? 1.0 : -1.0;
        const double plane = face % 2 == 0 ? box.max[axis] : box.min[axis];
        const double denominator = direction[axis] * sign;
        if (denominator == 0.0)
            continue;
        const double d = (plane - origin[axis]) * sign / denominator;
        if (!(d > 0.0))
            continue;
        bool inside = true;
        for (int other = 0; other < 3; ++other) {
            if (other == axis)
                continue;
            const double x = origin[other] + d * direction[other];
            if (x < box.min[other] || x > box.max[other])
                inside = false;
        }
        if (!inside)
            continue;
        *t = d;
        normal[0] = normal[1] = normal[2] = 0.0;
        normal[axis] = sign;
        return true;
    }
    return false;
}

void HitReplicas(CineItem* replicator, const double* matrix, Ray* ray);

void TestReplica(void* data, const double* q, const double* r, float id, float, CineItem* item)
{
    auto* ray = static_cast<Ray*>(data);
    if (ReplicatorItemType() > 0 && CineItemTestType(item, ReplicatorItemType())) {
        double m4[16];
        PSysBuild4(m4, r, q);
        HitReplicas(item, m4, ray);
        return;
    }
    double inverse[9];
    if (!MatrixInvert(inverse, r))
        return;
    const double offset[3] = {ray->origin[0] - q[0], ray->origin[1] - q[1], ray->origin[2] - q[2]};
    double origin[3], direction[3];
    MatrixMultiply(origin, inverse, offset);
    MatrixMultiply(direction, inverse, ray->direction);
    if (!VNormalize(direction))
        return;
    double distance = 0.0;
    double normal[3] = {0, 0, 0};
    bool hit = false;
    if (CineItemTestType(item, IMESH_TYPE_MESH)) {
        Mesh* mesh = IMeshAutoMesh(item);
        if (!mesh)
            return;
        if (ray->boxOnly) {
            const BBox* box = MeshBBGroupAVBBox(mesh);
            hit = box && BoxTest(*box, origin, direction, &distance, normal);
        } else {
            hit = MeshHitTestByRay(mesh, 14, 0, ray->testA, ray->testB, origin, direction, nullptr, &distance,
                                   normal, nullptr, nullptr) != nullptr;
        }
    } else if (TriGroupItemType() > 0 && CineItemTestType(item, TriGroupItemType())) {
        TriGroup* group = TriGroupFromItem(item, CineEvalAction(ray->eval));
        if (!group)
            return;
        if (ray->boxOnly) {
            BBox box;
            hit = TriGroupBound(group, &box) && BoxTest(box, origin, direction, &distance, normal);
        } else {
            hit = TriGroupHitTestByRay(group, ray->testA, ray->testB, origin, direction, nullptr, nullptr,
                                       &distance, nullptr, nullptr, normal) != 0;
        }
    }
    if (hit && (!ray->hit || distance < ray->distance)) {
        ray->hit = item;
        ray->id = id;
        ray->distance = distance;
        memcpy(ray->normal, normal, sizeof(normal));
    }
}

void HitReplicas(CineItem* replicator, const double* matrix, Ray* ray)
{
    ReplicatorEnumerateLocal(replicator, ray->eval, 0, matrix, TestReplica, ray);
}

} // namespace

void PSysDefineReplicatorObjects()
{
    if (!XCOMSetPacket("repl.particles", 0, nullptr, FreeRepl)) {
        if (!XCOMDefineObject("repl.particles", nullptr) ||
            !XCOMAddInterface("repl.particles", g_psysGuids.tableauSurface, &s_replParticles))
            CkptRecover(ZTe_FAILED);
        XCOMSetPacket("repl.particles", 0, nullptr, FreeRepl);
    }
}

void PSysRegisterReplicatorSource()
{
    CkptMethod(TableauItemPackage("replicator", &kSource, nullptr));
}

extern "C" CineItem* ReplicatorHitTestByRay(CineItem* replicator, CineEval* eval, int testA, int testB,
                                            int boxOnly, const double* origin, const double* direction,
                                            double* distance, double* normal)
{
    Ray ray{origin, direction, eval, testA, testB, boxOnly, nullptr, 0.0f, 0.0, {0, 0, 0}};
    double identity[16];
    Matrix4Ident(identity);
    HitReplicas(replicator, identity, &ray);
    if (ray.hit) {
        if (distance)
            *distance = ray.distance;
        if (normal)
            memcpy(normal, ray.normal, sizeof(ray.normal));
    }
    return ray.hit;
}
