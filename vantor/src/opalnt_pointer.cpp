// opalnt_pointer.cpp -- native pointers made from the window manager's
// pointer shapes, and the cursor shown over a window or over every window.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <ztresult.h>

#include <vantor/awin.h>

#include "opalnt_internal.h"

namespace {

void* s_override = nullptr; // the global override cursor (null: none)

void FreePointerRecord(void* pointer)
{
    FreeHeap(pointer, sizeof(ZezePointer));
}

void FreePlanes(void* pointer)
{
    auto* p = static_cast<ZezePointer*>(pointer);
    FreeHeap(p->planes, size_t(p->size));
}

// Row bytes of one 16-pixel word pair: the mask and image words give the
// AND bytes (not mask) and the XOR bytes (mask xor image); bits at or beyond
// the shape's width stay transparent.
void FillWord(uint8_t* andRow, uint8_t* xorRow, uint16_t mask, uint16_t image, int32_t firstPixel,
              int32_t width, int32_t rowBytes)
{
    const int32_t visible = width - firstPixel;
    if (visible <= 0)
        return;
    const uint16_t keep = visible >= 16 ? 0xFFFF : uint16_t(0xFFFF << (16 - visible));
    mask &= keep;
    image &= keep;
    const int32_t at = firstPixel / 8;
    for (int32_t b = 0; b < 2 && at + b < rowBytes; b++) {
        const int shift = b == 0 ? 8 : 0;
        const uint8_t m = uint8_t(mask >> shift), i = uint8_t(image >> shift);
        andRow[at + b] = uint8_t(~m);
        xorRow[at + b] = uint8_t(m ^ i);
    }
}

} // namespace

ZezePointer* ZEZEWin_PointerAlloc(const PointerDef* shape)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<ZezePointer*>(nullptr, [&] {
        const ZezeBackend* backend = ZezeBackendInUse();
        if (!backend || !shape)
            CkptRecover(ZTe_FAILED);
        int32_t width = 0, height = 0;
        backend->cursorSize(&width, &height);
        const int32_t rowBytes = (width + 7) / 8;
        auto* p = static_cast<ZezePointer*>(StdAlloc(sizeof(ZezePointer)));
        CkptArm1(0, FreePointerRecord, p);
        p->size = 2 * rowBytes * height;
        p->planes = static_cast<uint8_t*>(StdAlloc(size_t(p->size)));
        CkptArm1(0, FreePlanes, p);
        uint8_t* andPlane = p->planes;
        uint8_t* xorPlane = p->planes + rowBytes * height;
        memset(andPlane, 0xFF, size_t(rowBytes * height));
        const int32_t shapeWidth = shape->width < 32 ? shape->width : 32;
        const int32_t rows = shape->rows < height ? shape->rows : height;
        const int32_t words = shapeWidth > 16 ? 4 : 2; // words per row
        for (int32_t r = 0; shape->bits && r < rows; r++) {
            const uint16_t* row = shape->bits + r * words;
            for (int32_t pair = 0; pair * 2 < words; pair++)
                FillWord(andPlane + r * rowBytes, xorPlane + r * rowBytes, row[pair * 2], row[pair * 2 + 1],
                         pair * 16, shapeWidth, rowBytes);
        }
        p->cursor = backend->createCursor(andPlane, xorPlane, shape->hotX, shape->hotY);
        if (!p->cursor)
            CkptRecover(ZTe_OUTOFMEMORY);
        return p;
    });
}

void ZEZEWin_PointerFree(ZezePointer* pointer)
{
    if (!pointer)
        return;
    if (const ZezeBackend* backend = ZezeBackendInUse()) {
        if (s_override == pointer->cursor) {
            s_override = nullptr;
            backend->setWindowCursor(nullptr, nullptr);
        }
        backend->destroyCursor(pointer->cursor);
    }
    FreePlanes(pointer);
    FreePointerRecord(pointer);
}

void ZEZEWin_SetPointer(ZezeWindow* platform, const PointerDef* shape, uint32_t id)
{
    ZT_ASSERT_MAIN_THREAD();
    const ZezeBackend* backend = ZezeBackendInUse();
    if (!backend)
        return;
    void* cursor = nullptr;
    if (id == 0 || id == 2)
        cursor = backend->systemCursor(int32_t(id));
    else if (shape && shape->native)
        cursor = static_cast<ZezePointer*>(shape->native)->cursor;
    if (!cursor)
        return;
    backend->showCursor(cursor);
    if (platform) {
        platform->clientCursor = cursor;
        if (platform->native)
            backend->setWindowCursor(platform->native, cursor);
        return;
    }
    s_override = s_override ? nullptr : cursor;
    backend->setWindowCursor(nullptr, s_override);
}

void ZezePointersReset(void)
{
    s_override = nullptr;
}
