// tblx_layer.cpp -- what layers answer until groups decide: the opacity rule.
#include <quillon/tblx.h>

extern "C" {

int TLayerIsOpaque(double opacity, int blend, CineItem*)
{
    return opacity >= 1.0 && blend == 0;
}

} // extern "C"
