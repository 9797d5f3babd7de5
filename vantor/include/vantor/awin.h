// awin.h -- the window manager's help keys: help pages named by a key and
// resolved through the configuration ("HelpURLs" > "HelpURL": key and URL).
//
// So far only the test whether a key has a page and the headless flag; the
// window manager proper (windows, panes, input, help mode) joins it here.
// Main thread only.
#pragma once

#include <stdint.h>

#include <vantor/export.h>

VANTOR_EXTERN_C_BEGIN

// 1 when the key has a non-empty URL stored, else 0 (also for an empty or
// null key, and before the configuration is up).
VANTOR_API int WManTestHelpKey(const char* key);

// The headless flag: 1 while the program runs without windows (the console
// sets it). Nothing is shown while it is set.
VANTOR_API void WManSetHeadless(int32_t value);
VANTOR_API int32_t WManIsHeadless(void);

VANTOR_EXTERN_C_END
