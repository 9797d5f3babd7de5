// tblx_texlayer.cpp -- the bins a texture layer applies to, until the mesh
// bins answer it (every bin of every mesh item of its scene).
#include <sollum/debug.h>
#include <sollum/ord.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/mbin.h>
#include <quillon/tblx.h>

namespace {

// The mesh item module's type code and its stored-mesh channel.
constexpr int32_t kMeshItemType = 4;
constexpr int32_t kMeshChannel = 25;
constexpr int32_t kEditAction = 9;

} // namespace

extern "C" {

void TLayerBins(CineItem* layer, OrdArray* out)
{
    Cinema* scene = layer ? CineItemContext(layer) : nullptr;
    CineAction* edit = scene ? CineActionGetDefault(scene, kEditAction) : nullptr;
    if (!edit || !out)
        return;
    const int count = CineItemCount(scene, kMeshItemType);
    for (int i = 0; i < count; ++i) {
        auto* mesh = static_cast<Mesh*>(CineActionValueCust(edit, CineItemByIndex(scene, kMeshItemType, i), kMeshChannel));
        if (!mesh)
            continue;
        MeshBinEnumerate(
            mesh, [](void* data, MeshBin* bin) { OrdAppend(static_cast<OrdArray*>(data), bin); }, out,
            DBonMainThread());
    }
}

} // extern "C"
