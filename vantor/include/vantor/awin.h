// awin.h -- the window manager: its start and stop, mode flags and global
// input settings, the user-idle test and the queue of work waiting for an
// idle user, lazy handlers, pointer shapes, input attributes, the idle
// redraw and stepping the event loop runs, and the help keys.
//
// Window objects and panes join later; until then no window is ever open,
// and the redraw paths run the shared idle stepper system only.
// Main thread only.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <vantor/export.h>

typedef struct SeqSys SeqSys;

typedef void (*WManIdleFn)(void* data);
typedef void (*LazyHandlerFn)(void* data);
typedef void (*WManActiveFn)(void* data, int32_t active);
typedef void (*WManMouseDownFn)(void* window, int32_t x, int32_t y);

typedef struct LazyHandler LazyHandler;

typedef struct PointerDef
{
    uint32_t id;
    const uint16_t* bits; // per row: mask word, image word (two pairs when wider than 16)
    int32_t width, rows;
    int32_t hotX, hotY;
    void* native;
} PointerDef;

// Result codes of RedrawIdle
enum {
    REDRAW_NOTHING = 0,
    REDRAW_ONE_WINDOW = 1,
    REDRAW_WINDOWS_SLICE_OUT = 2,
    REDRAW_WINDOWS_DONE = 3,
    REDRAW_STEP_FAILED = 4,
    REDRAW_WINDOW_STEPS_SLICE_OUT = 5,
    REDRAW_SHARED_STEPS_SLICE_OUT = 6,
    REDRAW_STEPS_DONE = 7,
};

VANTOR_EXTERN_C_BEGIN

// 1 when the key has a non-empty URL stored, else 0 (also for an empty or
// null key, and before the configuration is up).
VANTOR_API int WManTestHelpKey(const char* key);

// --- Start and stop ------------------------------------------------------------
// 1 on success (also when already started); 0 when a step failed with no
// outer frame. WManShutdown answers 1 only from the call that stopped.
VANTOR_API int WManStartup(void);
VANTOR_API int WManShutdown(void);

// --- Mode flags and globals -------------------------------------------------------
// The headless flag: nonzero while the program runs without windows (the
// console sets it). Nothing is shown while it is set.
VANTOR_API void WManSetHeadless(int32_t value);
VANTOR_API int32_t WManIsHeadless(void);
VANTOR_API void WManSetMainWindowIsHidden(int32_t flag);
VANTOR_API int32_t WManMainWindowIsHidden(void);
VANTOR_API void WManAbsPointerSet(int32_t flag);
VANTOR_API int32_t WManAbsPointerGet(void);
VANTOR_API void WManAllowModifierChordingSet(int32_t flag);
VANTOR_API int32_t WManAllowModifierChordingGet(void);
VANTOR_API void WManToolTipDelay(double seconds);
VANTOR_API double WManGetToolTipDelay(void);
VANTOR_API void WManOpenDialogsUnderMouseSet(int32_t flag);
VANTOR_API int32_t WManOpenDialogsUnderMouseGet(void);
VANTOR_API void WManSetMouseDownClient(WManMouseDownFn procedure);
VANTOR_API WManMouseDownFn WManGetMouseDownClient(void);
VANTOR_API int32_t WManMouseCycleMonitor(int32_t flag);
// The host's start values: the module instance, the show command of the
// first window (value1) and the application icon's name (value2, a string
// the host keeps).
VANTOR_API void WManSetInstance(void* instance, uintptr_t value1, uintptr_t value2);
VANTOR_API void* WManGetInstance(void);
VANTOR_API void* WObjGetMainWindowHWND(void);
VANTOR_API void WManSetClipboard(const void* data, int32_t size);
VANTOR_API int32_t WManTestClipboard(void);
// The command system tells the window manager how to read its exec depth
// (-1: no command executes); the user-idle test asks it.
VANTOR_API void WManSetExecDepthProbe(int32_t (*probe)(void));

// --- Active-state procedures ------------------------------------------------------
VANTOR_API void WManActiveProc(void* data, WManActiveFn procedure);
VANTOR_API void WManActiveProcRemove(void* data, WManActiveFn procedure);
VANTOR_API int32_t WManActiveProcCount(void);

// --- Idle ---------------------------------------------------------------------
VANTOR_API int32_t WManIsUserIdle(int32_t requireActive);
// Answers the idle lazy handler's kind mask (2) when it armed it, else 0.
VANTOR_API int32_t WManDoWhenUserIsIdle(int32_t requireActive, WManIdleFn run, WManIdleFn cleanup, void* data,
                                        int32_t handOver);
// Requests waiting in the normal and the deferred list.
VANTOR_API int32_t WManIdleRequestCount(void);

// --- Lazy handlers ---------------------------------------------------------------
VANTOR_API LazyHandler* WManLazyHandlerCreate(void* data, LazyHandlerFn callback, uint32_t kindMask);
VANTOR_API uint32_t WManArmLazyHandler(LazyHandler* handler);
VANTOR_API void WManLazyHandlerSetPane(LazyHandler* handler, void* pane);
VANTOR_API void WManLazyHandlerDestroy(LazyHandler* handler);
VANTOR_API void WManFireLazyHandler(LazyHandler* handler);
VANTOR_API void FireLazyHandlers(uint32_t kinds, void* pane);
// The union of the kind masks of the armed handlers.
VANTOR_API uint32_t WManLazyPendingKinds(void);

// --- Pointers -------------------------------------------------------------------
VANTOR_API PointerDef* WManAddPointer(uint32_t id, const uint16_t* bits, int32_t width, int32_t rows,
                                      int32_t hotX, int32_t hotY);
VANTOR_API PointerDef* WManFindPointer(uint32_t id);

// --- Input attributes -------------------------------------------------------------
VANTOR_API float WManInputAttr(uint32_t code, uint32_t* result);

// --- Redraw and idle stepping --------------------------------------------------------
// The idle stepper system of a window; null: the one shared by windows
// without their own (the only one until window objects exist).
VANTOR_API SeqSys* WObjIdleStepper(void* window);
VANTOR_API int RedrawIdle(void* window);
VANTOR_API void RedrawFull(void);
VANTOR_API int RedrawSync(void);
VANTOR_API int RedrawSyncIsNeeded(void);
VANTOR_API int AnyOpenWindows(void);
VANTOR_API int WObjIsOpen(void* window);

// --- Browser and help ---------------------------------------------------------------
// Opening a URL, a help key's page or the interactive help mode needs a
// desktop session: headless, each request is recorded (kind 1 URL, 2 help
// URL, 3 help mode, with its text) and answered ZTe_NOTAVAILABLE.
VANTOR_API ZTresult WManOpenURL(const char* url);
VANTOR_API ZTresult WManOpenHelpURL(const char* key);
VANTOR_API ZTresult WManActivateHelpMode(void (*callback)(const char* key));
VANTOR_API int32_t WManBrowserRequestCount(void);
// The kind of a recorded request (0 when there is none) and its text.
VANTOR_API int32_t WManBrowserRequestAt(int32_t index, const char** text);

VANTOR_EXTERN_C_END
