// tblx_layer.cpp -- what layers answer until groups and mesh bins decide:
// the bin test (every layer applies to every bin) and the opacity rule.
#include <quillon/tblx.h>

extern "C" {

int TextureLayerTestBinItem(CineItem*, MeshBin*, CineItem*)
{
    return 1;
}

int TLayerIsOpaque(double opacity, int blend, CineItem*)
{
    return opacity >= 1.0 && blend == 0;
}

} // extern "C"
