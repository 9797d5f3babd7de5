// mesh_iface.cpp -- the mesh object types "mesh.ro" and "mesh.rw": a packet
// {mesh, flags} with the internal read interface (and, for "mesh.rw", the
// write interface). The operations answer ZTe_NOTIMPL until the mesh
// interfaces are built on them.
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "mesh_internal.h"

#define MESH_GUID_READ "8F3BB23D-7046-5AC3-A8E4-658C8B2C0BA3"
#define MESH_GUID_WRITE "A62A12D1-18C8-5788-B513-6042240F9FE0"

namespace {

constexpr int kReadOps = 38;
constexpr int kWriteOps = 12;

struct MeshReadTable
{
    ZT_COMMON_SLOTS;
    ZtUnusedFn ops[kReadOps];
};

struct MeshWriteTable
{
    ZT_COMMON_SLOTS;
    ZtUnusedFn ops[kWriteOps];
};

ZT_CHECK_COMMON(MeshReadTable);
ZT_CHECK_COMMON(MeshWriteTable);

ZTresult NotImplemented(void*) noexcept
{
    return ZTe_NOTIMPL;
}

MeshReadTable s_read;
MeshWriteTable s_write;

// Defined once per life of the object model.
void DefineMeshType(const char* name, bool writable)
{
    if (XCOMSetPacket(name, sizeof(MeshObjectPacket), nullptr, nullptr))
        return;
    XCOMDefineObject(name, nullptr);
    XCOMSetPacket(name, sizeof(MeshObjectPacket), nullptr, nullptr);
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
    for (ZtUnusedFn& op : s_read.ops)
        op = NotImplemented;
    for (ZtUnusedFn& op : s_write.ops)
        op = NotImplemented;
    DefineMeshType("mesh.ro", false);
    DefineMeshType("mesh.rw", true);
    MeshStackObjectsDefine();
}
