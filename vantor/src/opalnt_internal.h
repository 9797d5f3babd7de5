// opalnt_internal.h -- the window-system layer's backend interface and the
// state its files share.
//
// A backend is the narrow edge to a window system: keyboard and mouse state,
// the work area, the keep-awake request, native pointers, the tablet, and
// the descriptor of its display connection (watched by the event loop like
// any other). Only the headless backend exists so far.
#pragma once

#include <stdint.h>

#include <vantor/opalnt.h>

struct ZezeBackend
{
    const char* name;
    void (*start)(void);
    void (*stop)(void);
    // 0x80 set when the virtual key is down.
    uint8_t (*keyState)(int virtualKey);
    uint32_t (*buttons)(void);
    void (*workArea)(int32_t* width, int32_t* height);
    void (*setExecutionState)(uint32_t state);
    uint32_t (*inputAttr)(uint32_t code, float* value);
    // The display connection's descriptor, or -1.
    int (*connection)(void);
    // Native windows: made with outer position and size; null when refused.
    void* (*createWindow)(uint32_t style, uint32_t exStyle, const char* title, int32_t x, int32_t y,
                          int32_t width, int32_t height, void* owner, int32_t clientWidth,
                          int32_t clientHeight);
    void (*destroyWindow)(void* native);
    void (*setTitle)(void* native, const char* title);
    void (*moveWindow)(void* native, int32_t x, int32_t y, int32_t width, int32_t height, int32_t clientWidth,
                       int32_t clientHeight);
    void (*getRect)(void* native, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
    void (*show)(void* native, int32_t command);
    void (*setTopmost)(void* native);
    void (*setAlpha)(void* native, int32_t alpha);
    void (*setCapture)(void* native); // null: release
    void* (*activate)(void* native);  // answers the window active before
    void (*setOwner)(void* native, void* owner);
    void* (*owner)(void* native);
    // Frame extras of a style: the outer rectangle of client {0, 0, 0, 0}.
    void (*adjust)(uint32_t style, uint32_t exStyle, int32_t* left, int32_t* top, int32_t* right,
                   int32_t* bottom);
    // Cursors: the system cursor size; a cursor from an AND and an XOR
    // plane of that size, rows of (width + 7) / 8 bytes, the leftmost pixel
    // in the high bit (null when refused); the system's cursors (0 arrow, 2
    // busy; the backend keeps them); a window's client cursor, or the global
    // override for a null window (null: none); showing one at once.
    void (*cursorSize)(int32_t* width, int32_t* height);
    void* (*createCursor)(const uint8_t* andPlane, const uint8_t* xorPlane, int32_t hotX, int32_t hotY);
    void (*destroyCursor)(void* cursor);
    void* (*systemCursor)(int32_t which);
    void (*setWindowCursor)(void* native, void* cursor);
    void (*showCursor)(void* cursor);
};

const ZezeBackend* ZezeHeadlessBackend(void);

// The backend in use (null while the layer is stopped).
const ZezeBackend* ZezeBackendInUse(void);

// Queue (opalnt_layer.cpp): takes the first queued message, or answers 0.
int ZezeQueueTake(ZezeMessage* out);
// Takes the first queued message of that code, or answers 0.
int ZezeQueueTakeCode(ZezeMessage* out, uint32_t code);
// Waits in poll() until the queue's eventfd or a watched descriptor is ready
// or timeoutMs passed (-1: no limit); ready descriptors are queued as
// ZEZE_MSG_DESCRIPTOR messages.
void ZezeQueueWait(int timeoutMs);
// Runs the layer's handling of a message that reached no window.
void ZezeDefaultProcedure(const ZezeMessage* message);
void ZezeSetHasWaited(void);
// Timers (opalnt_loop.cpp).
void ZezeTimersStart(void);
void ZezeTimersStop(void);
// Queues the expiry of the earliest due timer (re-armed by its period);
// answers 1 when one was due.
int ZezeTimerQueueDue(void);
// Milliseconds to the next timer, or -1 when there is none.
int ZezeTimerNextWait(void);
void ZezeTimerFire(uint32_t id);
void ZezeLoopReset(void);
// Platform windows (opalnt_window.cpp): forgets the main and tool windows.
void ZezeWindowsReset(void);
// Pointers (opalnt_pointer.cpp): forgets the override cursor.
void ZezePointersReset(void);
