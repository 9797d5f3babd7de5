// mesh_inst.cpp -- mesh instances: creation, the instance relation and its
// questions, the mesh objects handed to other modules, saving through a
// saver, and the walks over all meshes and over a family.
#include <sollum/ckpt.h>
#include <sollum/mt.h>
#include <sollum/saver.h>
#include <sollum/xcom.h>

#include "mesh_internal.h"

namespace {

void ReleaseArm(void* object)
{
    XObjectRelease(object);
}

} // namespace

extern "C" {

Mesh* MeshInstCreate(Mesh* source, int counted)
{
    return MeshCreateInstance(source, counted);
}

Mesh* MeshInstRoot(Mesh* mesh)
{
    return MeshRootOf(mesh);
}

Mesh* MeshInstSource(Mesh* mesh)
{
    return mesh->source;
}

uint32_t MeshInstDelta(Mesh* mesh)
{
    return mesh->source ? mesh->delta : 0xFFFFFFFFu;
}

int MeshInstIsDeform(Mesh* mesh)
{
    return (mesh->flags & MESHF_DEFORM) ? 1 : 0;
}

int MeshIsLocked(Mesh* mesh)
{
    return MeshLocked(mesh) ? 1 : 0;
}

int MeshIsVirtualized(Mesh* mesh)
{
    if (!mesh->source || (mesh->flags & (MESHF_LOCAL_VERTICES | MESHF_LOCAL_POLYGONS)))
        return 0;
    return (mesh->flags & MESHF_LOCAL_MAPS) || mesh->instanceMaps.count > 0 ? 1 : 0;
}

int MeshInMerge(Mesh* mesh)
{
    Mesh* target = mesh->source ? mesh->source : mesh;
    return (target->flags & MESHF_MERGE) ? 1 : 0;
}

// --- Mesh objects -------------------------------------------------------------------------

void* MeshToExport(Mesh* mesh, int writable)
{
    MeshObjectPacket packet = {mesh, writable ? 1u : 0u};
    return XObjectAllocate(writable ? "mesh.rw" : "mesh.ro", &packet, nullptr);
}

Mesh* MeshFromExport(void* object)
{
    return MeshObjectMesh(object);
}

ZTresult MeshExport(Mesh* mesh, const char* saverName, const char* fileName, uint32_t flags)
{
    ZTresult result = ZTe_OK;
    CkptFrame(
        [&] {
            MeshObjectPacket packet = {mesh, static_cast<uintptr_t>(flags & ~1u)};
            void* object = XObjectAllocate("mesh.ro", &packet, nullptr);
            CkptArm1(1, ReleaseArm, object);
            SaverSave(fileName, saverName, object, nullptr, &result);
        },
        [&] { result = CkptLatchCode(); });
    return result;
}

void MeshInsert(void) {}

// --- Walks ------------------------------------------------------------------------------------

void MeshEnumMeshes(MeshVisitFn fn, void* data)
{
    MTEnterCS(g_mesh.listLock);
    CkptInnerVoid([&] {
        CkptArm1(1, MTLeaveCS, g_mesh.listLock);
        for (ListNode* n = g_mesh.meshes.head; n && n->succ; n = n->succ)
            fn(data, reinterpret_cast<Mesh*>(n));
    });
}

int MeshEnumMeshInst(Mesh* mesh, MeshVisitFn fn, void* data)
{
    int result = fn(data, mesh);
    for (uint32_t i = 1; i < mesh->instances.count; ++i)
        result = MeshEnumMeshInst(OrdAt<Mesh>(&mesh->instances, i), fn, data);
    return result;
}

} // extern "C"
