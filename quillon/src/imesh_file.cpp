// imesh_file.cpp -- the "mesh" client of the scene file: each mesh that an
// action value points to is written once, as a "mesh" block holding its
// number ("id") and the mesh blocks; reading makes a mesh per block and
// announces it under its number in the "mesh" reference table, where the
// action values find it. The meshes read belong to the transaction (the
// values take copies) and go with it.
#include <vector>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/reftab.h>

#include <quillon/cinema.h>
#include <quillon/mesh.h>
#include <quillon/meshblock.h>

#include "imesh_internal.h"
#include "item_internal.h"

namespace {

constexpr const char* kClient = "mesh";
const BlockDesc kMeshBlock = {1001, "mesh"};
const BlockDesc kId = {1, "id"};
const BlockDesc kReadList[] = {{1001, "-pad-"}, kId, {0, nullptr}};

// The meshes a load made, destroyed with its transaction.
using Loaded = std::vector<Mesh*>;

void FreeLoaded(void* data)
{
    auto* loaded = static_cast<Loaded*>(data);
    for (Mesh* mesh : *loaded)
        MeshDestroy(mesh);
    delete loaded;
}

Loaded* LoadedOf(CineTrans* trans)
{
    if (auto* loaded = static_cast<Loaded*>(CineTransClientData(trans, kClient)))
        return loaded;
    auto* loaded = new Loaded();
    CineTransSetClientData(trans, kClient, loaded, FreeLoaded); // frees it when it fails
    return loaded;
}

void DestroyArm(void* mesh)
{
    MeshDestroy(static_cast<Mesh*>(mesh));
}

void WriteMeshes(CineTrans* trans)
{
    IZtBlockWrite* w = CineTransWriteStrm(trans);
    RefTab* table = CineTransRefTable(trans, kClient);
    const int count = RefTabPointerCount(table);
    for (int n = 1; n <= count; ++n) {
        auto* mesh = static_cast<Mesh*>(RefTabGetPointer(table, n));
        if (!mesh)
            continue;
        BlkWriteBlock(w, &kMeshBlock, 0);
        BlkWriteBlock(w, &kId, ZT_BLOCK_ATTRIBUTE);
        const uint32_t id = static_cast<uint32_t>(n);
        BlkWriteU4(w, &id, 1);
        BlkWriteEnd(w);
        MeshWrite(mesh, w);
        BlkWriteEnd(w);
    }
}

// One "mesh" block: a mesh that has a number, or a failure (the table's
// code for a number it refuses, ZTe_REF_BADID for none) with the mesh gone.
void ReadMesh(CineTrans* trans)
{
    IZtBlockRead* r = CineTransReadStrm(trans);
    RefTab* table = CineTransRefTable(trans, kClient);
    Loaded* loaded = LoadedOf(trans);
    if (loaded->size() == loaded->capacity()) // room first: a read mesh always finds its place
        loaded->reserve(loaded->empty() ? 8 : 2 * loaded->size());
    Mesh* mesh = MeshCreate();
    CkptArm1(0, DestroyArm, mesh);
    bool numbered = false;
    while (const uint32_t id = BlkFindBlock(r, kReadList, ZT_BLOCKFIND_TAGEND)) {
        if (id == ZT_BLOCK_TAGEND) {
            MeshRead(mesh, r);
            continue;
        }
        if (id == kId.id) {
            uint32_t number = 0;
            if (BlkReadU4(r, &number, 1) == 1 && number <= 0x7FFFFFFFu) {
                RefTabAssociate(table, mesh, static_cast<int32_t>(number));
                numbered = true;
            }
        }
        BlkReadEnd(r);
    }
    if (!numbered)
        CkptRecover(ZTe_REF_BADID);
    loaded->push_back(mesh); // room reserved above
}

} // namespace

ZTresult IMeshFileWrite(Cinema*, int32_t phase, CineTrans* trans)
{
    return CkptBoundary([&] {
        if (phase == CINEIO_NUMBER)
            RefTabAssignAuto(CineTransRefTable(trans, kClient), 1);
        else if (phase == CINEIO_WRITE)
            WriteMeshes(trans);
    });
}

ZTresult IMeshFileRead(Cinema*, int32_t phase, CineTrans* trans)
{
    if (phase != CINEIO_READ)
        return ZTe_OK;
    return CkptBoundary([&] { ReadMesh(trans); });
}
