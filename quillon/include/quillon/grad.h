// grad.h -- gradients: envelopes of channel values along another input.
//
// So far only the counted start and stop of the gradient module, which the
// scene module starts.
#pragma once

#include <quillon/export.h>

QUILLON_EXTERN_C_BEGIN

QUILLON_API int GradientStartup(void);
QUILLON_API void GradientShutdown(void);

QUILLON_EXTERN_C_END
