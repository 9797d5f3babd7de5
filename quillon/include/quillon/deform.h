// deform.h -- the deformer module: the base item types of deformers,
// "deform" (51, without a position of its own) and "locdeform" (52, a
// deformer that is also a locator), with the channels every deformer has,
// and the scene graph "deformers" that links deformers to what they deform.
// The concrete deformer types derive from these two.
#pragma once

#include <quillon/export.h>

enum {
    DEFORM_TYPE_DEFORM = 51,
    DEFORM_TYPE_LOCDEFORM = 52,
};

// Blend modes of the "blend" channel.
enum {
    DEFORM_BLEND_REPLACE = 0,
    DEFORM_BLEND_ADD = 1,
    DEFORM_BLEND_MULTIPLY = 2,
};

QUILLON_EXTERN_C_BEGIN

// Counted: the first start starts the scene database, the locator module,
// the mesh module and the notification ports and defines the types; 1, or 0
// when the first start failed (everything it did undone).
QUILLON_API int DeformStartup(void);
// The last matching stop stops the modules the first start started.
QUILLON_API void DeformShutdown(void);

QUILLON_EXTERN_C_END
