// frame.h -- what the layouts and viewport frames offer so far: the current
// scene, and the counted start of the tree panes.
//
// The current scene is the primary packet of the 'CINE' selection type
// (the selected scene), or null. The panes' start and stop only count
// until the panes exist. Main thread only.
#pragma once

#include <stdint.h>

#include <quillon/cinema.h>

#include <tressel/export.h>

TRESSEL_EXTERN_C_BEGIN

TRESSEL_API Cinema* FrameCurrentCinema(void);
TRESSEL_API int PanesStartup(void);
TRESSEL_API void PanesShutdown(void);
// Starts not yet matched by a stop.
TRESSEL_API int32_t PanesStartCount(void);

TRESSEL_EXTERN_C_END
