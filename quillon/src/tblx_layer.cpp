// tblx_layer.cpp -- what layers answer until mesh bins decide: the bin test
// (every layer applies to every bin).
#include <quillon/tblx.h>

extern "C" {

int TextureLayerTestBinItem(CineItem*, MeshBin*, CineItem*)
{
    return 1;
}

} // extern "C"
