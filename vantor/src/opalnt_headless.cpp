// opalnt_headless.cpp -- the headless backend: no display connection; the
// keyboard, mouse buttons, screen and keep-awake state are plain memory that
// the test driver sets, and its clock shifts the millisecond count.
#include <string.h>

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

void Stop()
{
    if (s_headless.clockShift) {
        s_headless.clockShift = 0;
        ZEZE_MSCountOffset(0);
    }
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

const ZezeBackend kHeadless = {"headless",        Start,     Stop,      KeyState, Buttons, WorkArea,
                               SetExecutionState, InputAttr, Connection};

} // namespace

const ZezeBackend* ZezeHeadlessBackend(void)
{
    return &kHeadless;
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
