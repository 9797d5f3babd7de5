// mesh_iface.cpp -- the mesh object types "mesh.ro" and "mesh.rw": a packet
// {mesh, flags} with the internal read interface (and, for "mesh.rw", the
// write interface), whose operations live in mesh_iface_read.cpp.
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/meshiface.h>

#include "mesh_iface_internal.h"

namespace {

MeshReadTable s_read;
MeshWriteTable s_write;

// Defined once per life of the object model.
void DefineMeshType(const char* name, bool writable)
{
    if (XCOMSetPacket(name, sizeof(MeshObjectPacket), nullptr, MeshIfaceFreeState))
        return;
    XCOMDefineObject(name, nullptr);
    XCOMSetPacket(name, sizeof(MeshObjectPacket), nullptr, MeshIfaceFreeState);
    XCOMAddInterface(name, MeshGuid(MESH_GUID_READ), &s_read);
    if (writable)
        XCOMAddInterface(name, MeshGuid(MESH_GUID_WRITE), &s_write);
}

} // namespace

const ZtGUID* MeshGuid(const char* text)
{
    const ZtGUID* guid = GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

Mesh* MeshObjectMesh(void* object)
{
    const ZtGUID* guid = GUIDLookup(MESH_GUID_READ);
    void* read = object && guid ? XObjectQuery(object, guid) : nullptr;
    if (!read)
        return nullptr;
    XObjectRelease(read);
    return static_cast<MeshObjectPacket*>(XObjectPtr(object))->mesh;
}

void MeshStackObjectsDefine(void);

void MeshObjectsDefine(void)
{
    MeshIfaceFillTables(&s_read, &s_write);
    DefineMeshType("mesh.ro", false);
    DefineMeshType("mesh.rw", true);
    MeshStackObjectsDefine();
}
