// mbin_shade_internal.h -- what mbin_bin.cpp asks of the shading state and
// the listeners (mbin_shade.cpp), and of the layer cache.
#pragma once

#include <stdint.h>

#include <vector>

#include <sollum/evalstack.h>

#include "mbin_internal.h"

// Attaches the listeners and clears the shading state; the stop undoes it.
void MBinShadeStart(void);
void MBinShadeStop(void);
// The scene the shader tree is evaluated in (ShadeSetAction), or null.
Cinema* MBinShadeScene(void);
// The evaluated "binStack" (forKeys 1) or "shadeStack" (0) of the set's
// render item; null with the assertion line when there is none.
EvalStack* MBinEvalStack(MeshBinSet* set, int forKeys);
// The item being binned; forgotten when it is removed.
void MBinSetBinningItem(CineItem* item);

// Every bin set (a copy, taken under the module lock).
std::vector<MeshBinSet*> MBinAllSets(void);
// The module lock around layer caches (enter 1, leave 0).
void MBinLockLayers(int enter);
// Invalidates the set's bins so that the next pass rebuilds its groups.
void MBinRebin(MeshBinSet* set);
void MBinNotify(uint32_t code, MeshBin* bin);
// Frees the bin's layer cache under the module lock.
void MBinFreeLayerCache(MeshBin* bin);
