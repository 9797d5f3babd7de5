// awin_internal.h -- what the window manager's files share.
#pragma once

#include <sollum/port.h>

// Lazy handlers (awin_lazy.cpp)
void AwinLazyStart(void);
void AwinLazyFreeAll(void);
// Redraw (awin_redraw.cpp): the shared idle stepper system and the alert flag.
void AwinRedrawStart(void);
void AwinRedrawStop(void);
// The window manager's asynchronous port (pane invalidations from threads).
Port* AwinAsyncPort(void);
