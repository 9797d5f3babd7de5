// layered.h -- layered images (object type "layeredimage"): an ordered list
// of images, each with a name, channel names, a mode, an offset and an extra
// value, held as one object so that a saver of a multi-layer format can write
// them into one file. The library stores the layers and hands them back; it
// never composites them. Interfaces: IZtLayeredImage and
// IZtLayeredImageWrite of <ztimage.h>, IZtAttributes for the attribute list.
//
// A layered image is built by one thread and then read; it takes no lock.
#pragma once

#include <ztimage.h>

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// A new layered image of that size (it grows to the largest layer added);
// maxLayers above 0 presets the layer array's capacity. Returns its
// IZtLayeredImage (one reference for the caller); failures raise into the
// caller's frame (null without one).
SOLLUM_API void* LayeredImageCreate(int width, int height, int maxLayers);
// Saves through the saver saverName of the layered image class (null: the
// first such saver). With a message (IZtMessage or null) the saver is asked
// first, and a failure's code is stored in the message; a failure is also
// logged. Always answers 0.
SOLLUM_API int LayeredImageSave(void* layered, const char* saverName, const char* path, void* monitor,
                                void* message);

SOLLUM_EXTERN_C_END
