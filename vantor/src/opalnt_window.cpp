// opalnt_window.cpp -- platform windows: creating, opening, changing and
// destroying the native window of a window description, and fitting popup
// boxes into the work area.
//
// Menus, drop targets, display contexts, brushes and the tablet context come
// with their own layers; the window manager's pane clips with the window
// objects.
#include <algorithm>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <ztresult.h>

#include <vantor/awin.h>

#include "opalnt_internal.h"

namespace {

constexpr uint32_t kCaptionSysMinMax = 0xCB0000;
constexpr uint32_t kCaption = 0xC00000;
constexpr uint32_t kCaptionMin = 0xC20000;
constexpr uint32_t kCaptionSysMin = 0xCA0000;
constexpr uint32_t kSizing = 0x40000;
constexpr uint32_t kPopup = 0x80000000u;
constexpr uint32_t kToolWindow = 0x80;
constexpr uint32_t kToolWindowEdge = 0x180;

ZezeWindow* s_main = nullptr;
// The show command of the next window shown without a command of its own:
// the host's initial command until a window was shown, then 1 (0: none set,
// the normal command).
int32_t s_pendingShow = 0;
const char* s_iconName = nullptr;
std::vector<ZezeWindow*> s_tools;

const ZezeBackend& B()
{
    return *ZezeBackendInUse();
}

void Styles(const WObjDesc* desc, uint32_t* style, uint32_t* exStyle)
{
    switch (desc->frameType & 0xF) {
    case 2:
        *style = kCaptionSysMinMax;
        *exStyle = 0; // in the application list
        break;
    case 3:
        *style = s_main ? kCaption : kCaptionMin;
        *exStyle = 0;
        break;
    case 4:
        *style = kCaptionSysMin;
        *exStyle = kToolWindowEdge;
        break;
    default:
        *style = kCaptionSysMin;
        *exStyle = 0;
        break;
    }
    if (desc->geometryFlags & 0x6)
        *style |= kSizing;
}

void FreeRecord(void* record)
{
    FreeHeap(record, sizeof(ZezeWindow));
}

void DestroyNative(void* native)
{
    B().destroyWindow(native);
}

} // namespace

ZezeWindow* ZEZEWin_MainWindow(void)
{
    return s_main;
}

void ZEZEWin_SetStartValues(int32_t showCommand, const char* iconName)
{
    s_iconName = iconName;
    s_pendingShow = showCommand;
}

const char* ZEZEWin_IconName(void)
{
    return s_iconName;
}

ZezeWindow* ZEZEWin_WinCreate(void* window, WObjDesc* desc, ZezeWindow** out)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<ZezeWindow*>(nullptr, [&] {
        if (!ZezeBackendInUse())
            CkptRecover(ZTe_FAILED);
        auto* w = static_cast<ZezeWindow*>(StdAlloc(sizeof(ZezeWindow)));
        CkptArm1(0, FreeRecord, w);
        w->window = window;
        w->desc = desc;
        B().setCapture(nullptr);
        void* native = nullptr;
        if (desc->popoverParent) {
            native = B().createWindow(kPopup, 0, "", desc->x, desc->y, desc->width, desc->height,
                                      desc->popoverParent->native, desc->width, desc->height);
        } else {
            uint32_t style, exStyle;
            Styles(desc, &style, &exStyle);
            int32_t left = 0, top = 0, right = 0, bottom = 0;
            B().adjust(style, exStyle, &left, &top, &right, &bottom);
            w->frameWidth = right - left;
            w->frameHeight = bottom - top;
            w->originX = -left;
            w->originY = -top;
            int32_t workW = 0, workH = 0;
            B().workArea(&workW, &workH);
            int32_t width = desc->width, height = desc->height;
            if ((desc->frameType & 0xF) == 2 && !(desc->geometryFlags & 0x10)) {
                width = workW - w->frameWidth;
                height = workH - w->frameHeight;
                if (desc->geometryFlags & 0x4) {
                    width = std::min(width, desc->maxWidth);
                    height = std::min(height, desc->maxHeight);
                }
                if (desc->geometryFlags & 0x2) {
                    width = std::max(width, desc->minWidth);
                    height = std::max(height, desc->minHeight);
                }
                desc->width = width;
                desc->height = height;
            }
            const int32_t outerW = width + w->frameWidth;
            const int32_t outerH = std::min(height + w->frameHeight, workH);
            int32_t x, y;
            int32_t mx = 0, my = 0, mw = 0, mh = 0;
            if (desc->geometryFlags & 0x8) {
                x = desc->x - w->originX;
                y = desc->y - w->originY;
            } else if (s_main && s_main->native && B().getRect) {
                B().getRect(s_main->native, &mx, &my, &mw, &mh);
                x = mx + (mw - outerW) / 2;
                y = my + (mh - outerH) / 2;
            } else {
                x = (workW - outerW) / 2;
                y = (workH - outerH) / 2;
            }
            // The work area's origin is the screen's.
            if (0 >= x + outerW)
                x = 0;
            if (y < 0 || y > workH)
                y = 0;
            native = B().createWindow(style, exStyle, desc->title ? desc->title : "", x, y, outerW, outerH,
                                      s_main ? s_main->native : nullptr, width, outerH - w->frameHeight);
            if ((desc->frameType & 0xF) == 4 && native)
                s_tools.push_back(w);
        }
        if (!native)
            CkptRecover(ZTe_OUTOFMEMORY);
        w->native = native;
        CkptArm1(0, DestroyNative, native);
        if ((desc->styleFlags & 0xC) == 0xC)
            w->curved = 1;
        if (out)
            *out = w;
        // (The window manager computes the pane clips here.)
        if (out)
            *out = nullptr;
        const bool first = !s_main && !desc->popoverParent;
        int32_t show;
        if (first && WManMainWindowIsHidden())
            show = 0;
        else if (desc->styleFlags & 0xC0)
            show = 4;
        else
            show = s_pendingShow ? s_pendingShow : 1;
        B().show(native, show);
        s_pendingShow = 1;
        if (desc->styleFlags & 0x80)
            B().setTopmost(native);
        if (desc->geometryFlags & 0x20)
            B().show(native, 3);
        if (desc->styleFlags & 0x10)
            B().setCapture(native);
        if ((desc->styleFlags & 1) && desc->transparency > 0.0001)
            B().setAlpha(native, 255 - (int32_t(255.0 * desc->transparency) & 0xFF));
        if (first)
            s_main = w;
        return w;
    });
}

void ZEZEWin_WinOpen(ZezeWindow* platform)
{
    // The backend paints at once; the window object's clients hear "opened"
    // once window objects exist.
    if (platform && platform->native)
        ZEZE_PostMessage(platform->native, ZEZE_MSG_PAINT, 0, 0);
}

void ZEZEWin_WinDestroy(ZezeWindow* platform)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!platform)
        return;
    for (size_t i = 0; i < s_tools.size(); i++)
        if (s_tools[i] == platform)
            s_tools.erase(s_tools.begin() + long(i--));
    if (platform->native && ZezeBackendInUse()) {
        if (!B().owner(platform->native) && s_main && s_main != platform) {
            B().setOwner(platform->native, s_main->native);
            B().activate(s_main->native);
        }
        ZezeWindow* parent = platform->desc ? platform->desc->popoverParent : nullptr;
        if (parent && parent->native)
            B().activate(parent->native);
        else if (void* owner = B().owner(platform->native))
            B().activate(owner);
        B().destroyWindow(platform->native);
    }
    if (s_main == platform)
        s_main = nullptr;
    FreeRecord(platform);
}

void ZEZEWin_AlterDesc(ZezeWindow* platform, WObjDesc* desc, uint32_t what)
{
    if (!platform || !platform->native || !desc)
        return;
    if (what & 1) {
        B().setTitle(platform->native, desc->title ? desc->title : "");
    } else if (what & 4) {
        B().moveWindow(platform->native, desc->x - platform->originX, desc->y - platform->originY,
                       desc->width + platform->frameWidth, desc->height + platform->frameHeight, desc->width,
                       desc->height);
    } else if (what & 8) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        B().getRect(platform->native, &x, &y, &w, &h);
        B().moveWindow(platform->native, x, y, desc->width + platform->frameWidth,
                       desc->height + platform->frameHeight, desc->width, desc->height);
    }
}

void ZEZEPop_AdjustBox(ZezePopBox* box)
{
    if (!box || !ZezeBackendInUse())
        return;
    int32_t workW = 0, workH = 0;
    B().workArea(&workW, &workH);
    box->width = std::min(box->width, workW);
    if (box->height > workH * 4 / 5) {
        const int32_t old = box->height;
        box->height = workH * 2 / 3;
        if (box->focusOffset > box->height / 2)
            box->y += std::min(box->focusOffset - box->height / 2, old - box->height);
    }
    box->x = box->x < 0 ? 0 : std::min(box->x, workW - box->width);
    box->y = box->y < 0 ? 0 : std::min(box->y, workH - box->height);
}

void ZezeWindowsReset(void)
{
    s_main = nullptr;
    s_tools.clear();
}
