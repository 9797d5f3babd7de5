// mesh_event.cpp -- change events and batches: gathering change bits while a
// batch is open, the report to instances, metadata and ports, quiet meshes,
// and the outermost batch close.
#include <sollum/ckpt.h>

#include "mesh_internal.h"

namespace {

// A quiet mesh withholds every report until one touches both vertices and
// polygons; that one clears the flag and goes out. True when the report
// goes out.
bool PassesQuiet(Mesh* mesh, uint32_t mask)
{
    if (!(mesh->flags & MESHF_QUIET))
        return true;
    if ((mask & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS))
        != (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS))
        return false;
    mesh->flags &= ~static_cast<uint32_t>(MESHF_QUIET);
    return true;
}

void PassToInstance(Mesh* instance, uint32_t mask)
{
    if (CkptRecovering() || !PassesQuiet(instance, mask))
        return;
    for (uint32_t i = 1; i < instance->instances.count; ++i)
        PassToInstance(OrdAt<Mesh>(&instance->instances, i), mask);
    if (!(mask & MESH_NOTIFY))
        MeshMetaProcessChanges(mask, instance);
    MeshNotifyPorts(instance, mask);
}

} // namespace

void MeshNotifyPorts(Mesh* mesh, uint32_t code)
{
    PortNotify(mesh->port, mesh, code, mesh);
    if (g_mesh.meshesPort)
        PortNotify(g_mesh.meshesPort, &g_mesh.meshesPort, code, mesh);
}

void MeshReport(Mesh* mesh, uint32_t mask)
{
    // A virtualised instance (own maps, no own vertices or polygons) keeps
    // only what can differ from its source.
    if ((mesh->flags & (MESHF_LOCAL_VERTICES | MESHF_LOCAL_POLYGONS)) || mesh->instanceMaps.count == 0)
        mesh->delta |= mask;
    else
        mesh->delta |= mask & 0xe20;
    if (CkptRecovering() || !PassesQuiet(mesh, mask))
        return;
    for (uint32_t i = 1; i < mesh->instances.count; ++i) {
        auto* instance = OrdAt<Mesh>(&mesh->instances, i);
        if (!(instance->flags & MESHF_COUNTED))
            PassToInstance(instance, mask);
    }
    MeshMetaProcessChanges(mask, mesh);
    MeshNotifyPorts(mesh, mask);
}

void MeshBatchEndArm(void* mesh)
{
    MeshBatchEnd(static_cast<Mesh*>(mesh));
}

extern "C" {

void MeshChangeEvent(Mesh* mesh, uint32_t mask)
{
    if (!mask || mesh->batchDepth == -1)
        return;
    if (mask & MESH_NOTIFY) {
        if (!CkptRecovering() && PassesQuiet(mesh, mask))
            MeshNotifyPorts(mesh, mask);
        return;
    }
    if (mesh->batchDepth > 0) {
        mesh->batchMask |= mask;
        return;
    }
    MeshReport(mesh, mask);
}

void MeshBatchBegin(Mesh* mesh)
{
    if (mesh->batchDepth++ == 0)
        mesh->batchMask = 0;
}

void MeshBatchEnd(Mesh* mesh)
{
    if (mesh->batchDepth-- != 1)
        return;
    MeshCompact(mesh);
    if (mesh->batchMask && mesh->batchDepth != -1)
        MeshReport(mesh, mesh->batchMask);
    if (mesh->copyMap)
        LMapClear(mesh->copyMap);
}

uint32_t MeshBatchMask(Mesh* mesh)
{
    return mesh->batchDepth != 0 ? mesh->batchMask : 0xFFFFFFFFu;
}

} // extern "C"
