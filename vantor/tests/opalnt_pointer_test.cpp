// opalnt_pointer_test.cpp -- native pointers made from pointer shapes on the
// headless backend, read back through its cursor reader: the planes, the
// window's client cursor, the system cursors and the global override.
#include "awin_test_util.h"

namespace {

using Pointers = awintest::Headless;

TEST_F(Pointers, AShapesPixelsAndItsBoxOnTheCursor)
{
    // 13 by 15: rows alternate white (mask 1, image 0) and black (mask 1,
    // image 1); the last row is half transparent, half inverted (mask 0,
    // image 1). Bits beyond the width are set and must not show.
    uint16_t bits[15 * 2];
    for (int r = 0; r < 15; r++) {
        bits[r * 2] = r == 14 ? 0x00FF : 0xFFFF;
        bits[r * 2 + 1] = r == 14 ? 0xFFFF : (r % 2 ? 0xFFFF : 0x0000);
    }
    const PointerDef shape = {0x5000, bits, 13, 15, 6, 8, nullptr};
    ZezePointer* p = ZEZEWin_PointerAlloc(&shape);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size, 2 * 4 * 32);
    struct Probe
    {
        int32_t x, y, pixel;
    };
    const Probe probes[] = {
        {0, 0, 1},  {12, 0, 1}, {13, 0, 0},  {15, 0, 0}, {0, 1, 2},   {12, 13, 2}, {0, 14, 3},
        {7, 14, 3}, {8, 14, 2}, {12, 14, 2}, {0, 15, 0}, {31, 31, 0}, {32, 0, -1},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(ZEZEHeadless_CursorPixel(p->cursor, probe.x, probe.y), probe.pixel)
            << probe.x << "," << probe.y;
    ZEZEWin_PointerFree(p);
}

TEST_F(Pointers, WindowCursorsSystemCursorsAndTheOverride)
{
    PointerDef* help = WManFindPointer(0xF5A84666u); // a built-in shape
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->native, nullptr);
    void* helpCursor = static_cast<ZezePointer*>(help->native)->cursor;

    WObjDesc desc{};
    desc.frameType = 1;
    desc.width = desc.height = 50;
    ZezeWindow* w = ZEZEWin_WinCreate(nullptr, &desc, nullptr);
    ZezeHeadlessCursorInfo info{};
    ASSERT_EQ(ZEZEHeadless_CursorInfo(w->native, &info), 1);
    EXPECT_EQ(info.kind, 0); // the arrow until the window has a cursor
    EXPECT_EQ(ZEZEHeadless_CursorInfo(nullptr, &info), 0);

    ZEZEWin_SetPointer(w, help, help->id);
    ASSERT_EQ(ZEZEHeadless_CursorInfo(w->native, &info), 1);
    EXPECT_EQ(info.cursor, helpCursor);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.hotX, 6);
    EXPECT_EQ(info.hotY, 8);
    EXPECT_EQ(ZEZEHeadless_ShownCursor(), helpCursor);
    EXPECT_EQ(w->clientCursor, helpCursor);

    // Without a window: the first call sets the override, the second clears it.
    ZEZEWin_SetPointer(nullptr, nullptr, 2);
    ASSERT_EQ(ZEZEHeadless_CursorInfo(w->native, &info), 1);
    EXPECT_EQ(info.kind, 2);
    ASSERT_EQ(ZEZEHeadless_CursorInfo(nullptr, &info), 1);
    ZEZEWin_SetPointer(nullptr, nullptr, 2);
    EXPECT_EQ(ZEZEHeadless_CursorInfo(nullptr, &info), 0);
    ASSERT_EQ(ZEZEHeadless_CursorInfo(w->native, &info), 1);
    EXPECT_EQ(info.cursor, helpCursor);

    ZEZEWin_SetPointer(w, nullptr, 0);
    ASSERT_EQ(ZEZEHeadless_CursorInfo(w->native, &info), 1);
    EXPECT_EQ(info.kind, 0);
    ZEZEWin_WinDestroy(w);
}

} // namespace
