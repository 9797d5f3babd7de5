// opalnt.h -- the window-system layer: its start and stop, the event loop
// with timers, watched descriptors and the wake-up from other threads, the
// keep-awake counter, the keys-down snapshot, and the headless backend's
// test driver.
//
// The layer's messages keep the native codes the window procedures expect
// (timers, the wake-up, internal messages). One message queue serves the
// process: any thread posts; the main thread takes messages off it in
// WManGetInput, which blocks in poll() on the queue's eventfd, the watched
// descriptors and the next timer's deadline (CLOCK_MONOTONIC). Everything
// but ZEZE_PostMessage and the wake-up runs on the main thread.
#pragma once

#include <stdint.h>

#include <vantor/export.h>

// Message codes.
enum {
    ZEZE_MSG_PAINT = 0x000F,
    ZEZE_MSG_TIMER = 0x0113,      // param1: the timer's id
    ZEZE_MSG_INTERNAL = 0x0400,   // param1: message, param2: data (WObjPostInternal)
    ZEZE_MSG_WAKE = 0x0401,       // only ends a blocking wait
    ZEZE_MSG_DESCRIPTOR = 0x0402, // param1: descriptor, param2: poll() events
};

typedef struct ZezeMessage
{
    void* window; // the backend's native window; null: the event support window
    uint32_t message;
    uintptr_t param1;
    intptr_t param2;
} ZezeMessage;

typedef void (*WManTimerFn)(void* data);
// Called on the main thread, from a dispatch, when a watched descriptor is
// ready (events as poll() reports them).
typedef void (*ZezeDescriptorFn)(void* data, int descriptor, int16_t events);
// Sees every message the loop dispatches, before its window procedure.
typedef void (*ZezeDispatchSpyFn)(void* data, const ZezeMessage* message);

// The part of a window's description the layer reads (the window object
// keeps it; until window objects exist callers pass a bare one).
typedef struct ZezeWindow ZezeWindow;
typedef struct WObjDesc
{
    const char* title;
    void* display;
    ZezeWindow* popoverParent; // the parent's platform window: a popup owned by it
    uint32_t styleFlags;
    int32_t frameType; // 1 plain, 2 main, 3 dialog, 4 palette
    int32_t x, y;      // screen position of the client area
    int32_t width, height;
    int32_t maxWidth, maxHeight, minWidth, minHeight;
    uint32_t geometryFlags; // 0x2 minimum, 0x4 maximum, 0x8 position, 0x10 restored size, 0x20 maximised
    double transparency;
} WObjDesc;

struct ZezeWindow
{
    void* window; // the window object
    WObjDesc* desc;
    void* native;
    int32_t frameWidth, frameHeight; // outer size minus client size
    int32_t originX, originY;        // client origin inside the outer rectangle
    int32_t curved;                  // has the curved-corner outline
};

typedef struct ZezePopBox
{
    int32_t x, y, width, height, focusOffset;
} ZezePopBox;

VANTOR_EXTERN_C_BEGIN

// --- Start and stop ----------------------------------------------------------
// Started by the window manager. With no display to connect to (and always
// while no other backend exists), the headless backend serves.
VANTOR_API void ZEZEWin_Startup(void);
VANTOR_API void ZEZEWin_Shutdown(void);
// "headless" while the headless backend serves, null before the start.
VANTOR_API const char* ZEZEWin_BackendName(void);

// --- Platform windows ---------------------------------------------------------
// Creates the native window for a description; *out holds the record while
// the window manager computes the pane clips. Fails with ZTe_OUTOFMEMORY
// when the native window cannot be made.
VANTOR_API ZezeWindow* ZEZEWin_WinCreate(void* window, WObjDesc* desc, ZezeWindow** out);
VANTOR_API void ZEZEWin_WinOpen(ZezeWindow* platform);
VANTOR_API void ZEZEWin_WinDestroy(ZezeWindow* platform);
// what: 1 title, else 4 move and size, else 8 size keeping the top-left.
VANTOR_API void ZEZEWin_AlterDesc(ZezeWindow* platform, WObjDesc* desc, uint32_t what);
VANTOR_API void ZEZEPop_AdjustBox(ZezePopBox* box);
// The first platform window made while none was main (null: none).
VANTOR_API ZezeWindow* ZEZEWin_MainWindow(void);

// --- Event loop --------------------------------------------------------------
// -1: the modal window is closed, or no window is open and the application is
// not headless; 1: at least one message was dispatched; 0: nothing was.
VANTOR_API int WManGetInput(void* modal, int32_t wait);
VANTOR_API int32_t WManGetInputWasModal(void);
// Any thread. Answers 1 when posted, 0 when the layer is not started.
VANTOR_API int ZEZE_PostMessage(void* window, uint32_t message, uintptr_t param1, intptr_t param2);
// The wake-up function the layer registers with the ports (any thread).
VANTOR_API void ZEZE_WakeUp(void);

// Watched descriptors: events as for poll(). Watching a descriptor again
// replaces its events and callback. Answers 1, or 0 when the layer is not
// started or the descriptor is negative.
VANTOR_API int ZEZE_WatchDescriptor(int descriptor, int16_t events, ZezeDescriptorFn callback, void* data);
VANTOR_API void ZEZE_UnwatchDescriptor(int descriptor);

// --- Timers ------------------------------------------------------------------
// One timer per callback and data pair: setting it again replaces the period.
VANTOR_API void WManSetTimer(WManTimerFn callback, void* data, uint32_t milliseconds);
VANTOR_API void WManClearTimer(WManTimerFn callback, void* data);
VANTOR_API int32_t ZEZE_TimerCount(void);

// --- Keep-awake and keys -------------------------------------------------------
VANTOR_API int32_t WManBeginInsomnia(void);
VANTOR_API int32_t WManEndInsomnia(void);
VANTOR_API int32_t WManTestInsomnia(void);
VANTOR_API int WManTestKey(uint16_t code);
// The layer's ordered list of key codes down; *count receives its length.
VANTOR_API const uint16_t* WManKeysDown(int32_t* count);
// Any mouse button down (1) or none (0).
VANTOR_API int ZEZE_MouseButtonsDown(void);

// A pen-tablet attribute (the code of WManInputAttr): the result code is
// ZTe_OK with the value stored, or a failure when there is no tablet or the
// attribute is not supported.
VANTOR_API uint32_t ZEZE_InputAttr(uint32_t code, float* value);

// --- Headless backend: the test driver -----------------------------------------
// The clock: moves the millisecond count (MSRuntime, timers) forward; the
// shift is undone when the layer stops.
VANTOR_API void ZEZEHeadless_AdvanceClock(uint32_t milliseconds);
// Holds the clock still (nonzero) so that only ZEZEHeadless_AdvanceClock moves
// it, or lets it run again (0); the layer's stop lets it run.
VANTOR_API void ZEZEHeadless_HoldClock(int hold);
VANTOR_API void ZEZEHeadless_SetKey(int virtualKey, int down);
VANTOR_API void ZEZEHeadless_SetButtons(uint32_t mask);
// The screen size and the work area (0 for the work area: the screen).
VANTOR_API void ZEZEHeadless_SetScreen(int32_t width, int32_t height, int32_t workWidth, int32_t workHeight);
VANTOR_API void ZEZEHeadless_GetWorkArea(int32_t* width, int32_t* height);
// The keep-awake state last asked of the system (0 at start).
VANTOR_API uint32_t ZEZEHeadless_ExecutionState(void);
VANTOR_API void ZEZEHeadless_SetDispatchSpy(ZezeDispatchSpyFn spy, void* data);
// Native windows: outer rectangle, title, last show command (0 hidden, 1
// normal, 3 maximised, 4 shown without activation), style words, owner,
// topmost, constant alpha (-1: not layered); the active and the capturing
// window; the client surface (ARGB32) written as a PAM file.
typedef struct ZezeHeadlessWindowInfo
{
    int32_t x, y, width, height;
    uint32_t style, exStyle;
    int32_t show;
    void* owner;
    int32_t topmost;
    int32_t alpha;
    const char* title;
} ZezeHeadlessWindowInfo;
VANTOR_API int ZEZEHeadless_WindowInfo(void* native, ZezeHeadlessWindowInfo* info);
VANTOR_API void* ZEZEHeadless_ActiveWindow(void);
VANTOR_API void* ZEZEHeadless_CaptureWindow(void);
VANTOR_API int32_t ZEZEHeadless_WindowCount(void);
VANTOR_API uint32_t* ZEZEHeadless_Surface(void* native, int32_t* width, int32_t* height);
VANTOR_API int ZEZEHeadless_WriteSurface(void* native, const char* path);

VANTOR_EXTERN_C_END
