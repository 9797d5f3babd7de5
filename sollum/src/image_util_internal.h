// image_util_internal.h -- shared between the image utilities module and the
// MIP maps.
#pragma once

#include <ztcom.h>

// MIP map registry (image_mipmap.cpp): created and destroyed by the utilities
// module's start and stop.
void MipRegistryStart(void);
void MipRegistryStop(void);
// Listener of the "images" port: code 2 (an edit ended) marks the computed
// levels of the MIP maps of that image stale.
void MipImagesListener(void* user, void* portData, uint32_t code, void* data);
// GUID of the level provider interface, looked up at start-up.
extern const ZtGUID* g_mipLevelsGuid;
