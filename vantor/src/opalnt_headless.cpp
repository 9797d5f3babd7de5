// opalnt_headless.cpp -- the headless backend: no display connection; the
// keyboard, mouse buttons, screen and keep-awake state are plain memory that
// the test driver sets, and its clock shifts the millisecond count.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sollum/zeze.h>
#include <ztresult.h>

#include "opalnt_internal.h"

namespace {

struct Headless
{
    uint8_t keys[256];
    uint32_t buttons;
    int32_t screenWidth, screenHeight, workWidth, workHeight;
    uint32_t executionState;
    uint32_t clockShift;
};

Headless s_headless = {{}, 0, 1920, 1080, 1920, 1040, 0, 0};

void Start()
{
    memset(s_headless.keys, 0, sizeof s_headless.keys);
    s_headless.buttons = 0;
    s_headless.executionState = 0;
}

void DestroyAll();

void Stop()
{
    DestroyAll();
    if (s_headless.clockShift) {
        s_headless.clockShift = 0;
        ZEZE_MSCountOffset(0);
    }
    ZEZE_MSCountHold(0);
}

uint8_t KeyState(int vk)
{
    return vk >= 0 && vk < 256 ? s_headless.keys[vk] : 0;
}

uint32_t Buttons()
{
    return s_headless.buttons;
}

void WorkArea(int32_t* width, int32_t* height)
{
    *width = s_headless.workWidth;
    *height = s_headless.workHeight;
}

void SetExecutionState(uint32_t state)
{
    s_headless.executionState = state;
}

uint32_t InputAttr(uint32_t, float*)
{
    return ZTe_NOTIMPL; // no tablet
}

int Connection()
{
    return -1;
}

// In-memory native windows with an ARGB32 client surface.
struct Window
{
    int32_t x, y, width, height;
    uint32_t style, exStyle;
    std::string title;
    int32_t show;
    Window* owner;
    int32_t topmost;
    int32_t alpha;
    int32_t clientWidth, clientHeight;
    std::vector<uint32_t> surface;
};

std::vector<Window*> s_windows;
Window* s_active = nullptr;
Window* s_capture = nullptr;

void Resize(Window* w, int32_t clientWidth, int32_t clientHeight)
{
    w->clientWidth = std::max(0, clientWidth);
    w->clientHeight = std::max(0, clientHeight);
    w->surface.assign(size_t(w->clientWidth) * size_t(w->clientHeight), 0xFF000000u);
}

void* CreateWindow(uint32_t style, uint32_t exStyle, const char* title, int32_t x, int32_t y, int32_t width,
                   int32_t height, void* owner, int32_t clientWidth, int32_t clientHeight)
{
    auto* w = new Window{x, y,  width, height, style, exStyle, title, -1, static_cast<Window*>(owner),
                         0, -1, 0,     0,      {}};
    Resize(w, clientWidth, clientHeight);
    s_windows.push_back(w);
    return w;
}

void DestroyWindow(void* native)
{
    auto* w = static_cast<Window*>(native);
    for (size_t i = 0; i < s_windows.size(); i++) {
        if (s_windows[i] == w)
            s_windows.erase(s_windows.begin() + long(i));
    }
    for (Window* other : s_windows)
        if (other->owner == w)
            other->owner = nullptr;
    if (s_active == w)
        s_active = nullptr;
    if (s_capture == w)
        s_capture = nullptr;
    delete w;
}

void SetTitle(void* native, const char* title)
{
    static_cast<Window*>(native)->title = title;
}

void MoveWindow(void* native, int32_t x, int32_t y, int32_t width, int32_t height, int32_t clientWidth,
                int32_t clientHeight)
{
    auto* w = static_cast<Window*>(native);
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    Resize(w, clientWidth, clientHeight);
}

void GetRect(void* native, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    auto* w = static_cast<Window*>(native);
    *x = w->x;
    *y = w->y;
    *width = w->width;
    *height = w->height;
}

void Show(void* native, int32_t command)
{
    auto* w = static_cast<Window*>(native);
    w->show = command;
    if (command == 1 || command == 3)
        s_active = w;
}

void SetTopmost(void* native)
{
    static_cast<Window*>(native)->topmost = 1;
}

void SetAlpha(void* native, int32_t alpha)
{
    static_cast<Window*>(native)->alpha = alpha;
}

void SetCapture(void* native)
{
    s_capture = static_cast<Window*>(native);
}

void* Activate(void* native)
{
    Window* before = s_active;
    s_active = static_cast<Window*>(native);
    return before;
}

void SetOwner(void* native, void* owner)
{
    static_cast<Window*>(native)->owner = static_cast<Window*>(owner);
}

void* Owner(void* native)
{
    return static_cast<Window*>(native)->owner;
}

// Headless frames: a 3-pixel border on every side of a framed window (7 with
// a sizing border) and a 23-pixel caption; popups have none.
void Adjust(uint32_t style, uint32_t, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    if (style & 0x80000000u)
        return;
    const int32_t border = (style & 0x40000) ? 7 : 3;
    *left -= border;
    *right += border;
    *bottom += border;
    *top -= border + ((style & 0xC00000) == 0xC00000 ? 23 : 0);
}

void DestroyAll()
{
    while (!s_windows.empty())
        DestroyWindow(s_windows.back());
}

const ZezeBackend kHeadless = {
    "headless",        Start,     Stop,       KeyState,     Buttons,       WorkArea,
    SetExecutionState, InputAttr, Connection, CreateWindow, DestroyWindow, SetTitle,
    MoveWindow,        GetRect,   Show,       SetTopmost,   SetAlpha,      SetCapture,
    Activate,          SetOwner,  Owner,      Adjust};

} // namespace

const ZezeBackend* ZezeHeadlessBackend(void)
{
    return &kHeadless;
}

void ZEZEHeadless_HoldClock(int hold)
{
    ZEZE_MSCountHold(hold);
}

void ZEZEHeadless_AdvanceClock(uint32_t milliseconds)
{
    s_headless.clockShift += milliseconds;
    ZEZE_MSCountOffset(s_headless.clockShift);
}

void ZEZEHeadless_SetKey(int virtualKey, int down)
{
    if (virtualKey < 0 || virtualKey > 255)
        return;
    s_headless.keys[virtualKey] = down ? 0x80 : 0;
    // A side-specific Shift, Control or Alt also sets its generic key.
    if (virtualKey >= 0xA0 && virtualKey <= 0xA5) {
        const int generic = 0x10 + (virtualKey - 0xA0) / 2;
        const int pair = virtualKey ^ 1;
        s_headless.keys[generic] = (down || (s_headless.keys[pair] & 0x80)) ? 0x80 : 0;
    }
}

void ZEZEHeadless_SetButtons(uint32_t mask)
{
    s_headless.buttons = mask;
}

void ZEZEHeadless_SetScreen(int32_t width, int32_t height, int32_t workWidth, int32_t workHeight)
{
    s_headless.screenWidth = width;
    s_headless.screenHeight = height;
    s_headless.workWidth = workWidth > 0 ? workWidth : width;
    s_headless.workHeight = workHeight > 0 ? workHeight : height;
}

void ZEZEHeadless_GetWorkArea(int32_t* width, int32_t* height)
{
    if (width)
        *width = s_headless.workWidth;
    if (height)
        *height = s_headless.workHeight;
}

uint32_t ZEZEHeadless_ExecutionState(void)
{
    return s_headless.executionState;
}

int ZEZEHeadless_WindowInfo(void* native, ZezeHeadlessWindowInfo* info)
{
    for (Window* w : s_windows) {
        if (w != native)
            continue;
        *info = ZezeHeadlessWindowInfo{w->x,    w->y,     w->width,   w->height, w->style,        w->exStyle,
                                       w->show, w->owner, w->topmost, w->alpha,  w->title.c_str()};
        return 1;
    }
    return 0;
}

void* ZEZEHeadless_ActiveWindow(void)
{
    return s_active;
}

void* ZEZEHeadless_CaptureWindow(void)
{
    return s_capture;
}

int32_t ZEZEHeadless_WindowCount(void)
{
    return int32_t(s_windows.size());
}

uint32_t* ZEZEHeadless_Surface(void* native, int32_t* width, int32_t* height)
{
    for (Window* w : s_windows) {
        if (w != native)
            continue;
        *width = w->clientWidth;
        *height = w->clientHeight;
        return w->surface.data();
    }
    return nullptr;
}

int ZEZEHeadless_WriteSurface(void* native, const char* path)
{
    int32_t width = 0, height = 0;
    const uint32_t* pixels = ZEZEHeadless_Surface(native, &width, &height);
    if (!pixels || !path)
        return 0;
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width, height);
    bool ok = true;
    for (size_t i = 0; i < size_t(width) * size_t(height) && ok; i++) {
        const uint32_t p = pixels[i];
        const unsigned char rgba[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        ok = fwrite(rgba, 1, 4, f) == 4;
    }
    return (fclose(f) == 0) && ok;
}
