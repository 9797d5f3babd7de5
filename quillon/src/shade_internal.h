// shade_internal.h -- what the shader tree's sources share: type codes,
// interface GUIDs and the base type's definition.
#pragma once

#include <stdint.h>

// Item type codes the shader tree links to or places layers under.
enum {
    SHADE_TYPE_CLIP = 2,
    SHADE_TYPE_LIGHT = 5,
    SHADE_TYPE_LOCATOR = 8,
    SHADE_TYPE_RENDER = 9,
    SHADE_TYPE_ENVIRONMENT = 10,
    SHADE_TYPE_LAYER = 12,
};

#define SHADE_GUID_TEXTURE "90B198EE-2656-5dbD-8480-CFCA01F60393"
#define SHADE_GUID_TEXTURELAYER "EC08159E-DD77-5b3B-A71F-19048E99045D"

// The "textureLayer" package and its type (code 12) with the channels every
// layer has: enable, opacity, blend, invert, effect, filter. Defined on the
// first call; they last as long as the scene database's run. Raises failures.
int32_t ShadeBaseType(void);

// shade_item.cpp: gives the current "textureLayer" package its instance
// functions. Raises failures.
void ShadeSetLayerFuncs(void);
