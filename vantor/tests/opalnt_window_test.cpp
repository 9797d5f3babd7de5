// opalnt_window_test.cpp -- platform windows on the headless backend, made
// from bare descriptions: sizes, centring, showing, changes, destruction,
// popup boxes, and a surface written to a file.
#include "awin_test_util.h"

#include <stdio.h>

#include <string>

namespace {

class Windows : public awintest::Headless
{
protected:
    void SetUp() override
    {
        awintest::Headless::SetUp();
        ZEZEHeadless_SetScreen(1920, 1080, 1920, 1040);
    }
    static WObjDesc Desc(int32_t frameType, int32_t width, int32_t height)
    {
        WObjDesc d{};
        d.title = "Test";
        d.frameType = frameType;
        d.width = width;
        d.height = height;
        d.geometryFlags = 1;
        return d;
    }
    static ZezeHeadlessWindowInfo Info(ZezeWindow* w)
    {
        ZezeHeadlessWindowInfo info{};
        EXPECT_EQ(ZEZEHeadless_WindowInfo(w->native, &info), 1);
        return info;
    }
};

TEST_F(Windows, AMainFrameTakesTheWorkAreaAndOthersCentreOnIt)
{
    WObjDesc mainDesc = Desc(2, 100, 100);
    ZezeWindow* out = nullptr;
    ZezeWindow* main = ZEZEWin_WinCreate(nullptr, &mainDesc, &out);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(out, nullptr); // held only during the creation
    EXPECT_EQ(ZEZEWin_MainWindow(), main);
    EXPECT_EQ(mainDesc.width, 1920 - main->frameWidth);
    EXPECT_EQ(mainDesc.height, 1040 - main->frameHeight);
    ZezeHeadlessWindowInfo m = Info(main);
    EXPECT_EQ(m.height, 1040);
    EXPECT_EQ(m.show, 1);

    WObjDesc dlgDesc = Desc(3, 200, 100);
    dlgDesc.styleFlags = 0x40; // shown without taking the activation
    ZezeWindow* dlg = ZEZEWin_WinCreate(nullptr, &dlgDesc, nullptr);
    ZezeHeadlessWindowInfo d = Info(dlg);
    EXPECT_EQ(d.x, m.x + (m.width - d.width) / 2);
    EXPECT_EQ(d.y, m.y + (m.height - d.height) / 2);
    EXPECT_EQ(d.style, 0xC00000u); // caption only with a main window
    EXPECT_EQ(d.show, 4);
    EXPECT_EQ(d.owner, main->native);
    EXPECT_EQ(ZEZEHeadless_ActiveWindow(), main->native);

    // Title and move together: only the title changes.
    dlgDesc.title = "Renamed";
    dlgDesc.x = 5;
    ZEZEWin_AlterDesc(dlg, &dlgDesc, 1 | 4);
    EXPECT_STREQ(Info(dlg).title, "Renamed");
    EXPECT_EQ(Info(dlg).x, d.x);
    dlgDesc.y = 40;
    ZEZEWin_AlterDesc(dlg, &dlgDesc, 4);
    EXPECT_EQ(Info(dlg).x, 5 - dlg->originX);
    EXPECT_EQ(Info(dlg).y, 40 - dlg->originY);
    dlgDesc.width = 300;
    ZEZEWin_AlterDesc(dlg, &dlgDesc, 8);
    EXPECT_EQ(Info(dlg).width, 300 + dlg->frameWidth);
    EXPECT_EQ(Info(dlg).x, 5 - dlg->originX);

    // Destroying an owned window activates its owner.
    ZEZEHeadless_SetDispatchSpy(nullptr, nullptr);
    void* dlgNative = dlg->native;
    ZEZEWin_WinDestroy(dlg);
    EXPECT_EQ(ZEZEHeadless_WindowInfo(dlgNative, &d), 0);
    EXPECT_EQ(ZEZEHeadless_ActiveWindow(), main->native);
    ZEZEWin_WinDestroy(main);
    EXPECT_EQ(ZEZEWin_MainWindow(), nullptr);
    EXPECT_EQ(ZEZEHeadless_WindowCount(), 0);
}

TEST_F(Windows, StylesPositionsAndTheWorkArea)
{
    WObjDesc plain = Desc(1, 400, 300); // no main window: centred on the work area
    plain.styleFlags = 0x80 | 0x10 | 0x1;
    plain.transparency = 0.5;
    ZezeWindow* w = ZEZEWin_WinCreate(nullptr, &plain, nullptr);
    ZezeHeadlessWindowInfo i = Info(w);
    EXPECT_EQ(i.x, (1920 - i.width) / 2);
    EXPECT_EQ(i.y, (1040 - i.height) / 2);
    EXPECT_EQ(i.topmost, 1);
    EXPECT_EQ(i.alpha, 255 - 127);
    EXPECT_EQ(ZEZEHeadless_CaptureWindow(), w->native);

    WObjDesc palette = Desc(4, 50, 50);
    palette.geometryFlags |= 0x8 | 0x2; // a position and a minimum size
    palette.x = 100;
    palette.y = 60;
    ZezeWindow* p = ZEZEWin_WinCreate(nullptr, &palette, nullptr);
    ZezeHeadlessWindowInfo pi = Info(p);
    EXPECT_EQ(pi.x + p->originX, 100);
    EXPECT_EQ(pi.y + p->originY, 60);
    EXPECT_EQ(pi.style, 0xCA0000u | 0x40000u);
    EXPECT_EQ(pi.exStyle, 0x180u);

    WObjDesc popup = Desc(1, 80, 20);
    popup.popoverParent = w;
    popup.x = 10;
    popup.y = 20;
    ZezeWindow* pop = ZEZEWin_WinCreate(nullptr, &popup, nullptr);
    ZezeHeadlessWindowInfo po = Info(pop);
    EXPECT_EQ(po.style, 0x80000000u);
    EXPECT_EQ(po.x, 10);
    EXPECT_EQ(po.width, 80);
    EXPECT_EQ(po.owner, w->native);

    int32_t width = 0, height = 0;
    uint32_t* pixels = ZEZEHeadless_Surface(pop->native, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width * height, 80 * 20);
    pixels[0] = 0xFF112233u;
    const std::string path = testing::TempDir() + "surface.pam";
    ASSERT_EQ(ZEZEHeadless_WriteSurface(pop->native, path.c_str()), 1);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char header[80] = {};
    ASSERT_EQ(fread(header, 1, 2, f), 2u);
    fclose(f);
    remove(path.c_str());
    EXPECT_STREQ(header, "P7");

    ZEZEWin_WinDestroy(pop);
    EXPECT_EQ(ZEZEHeadless_ActiveWindow(), w->native); // the popover parent
    ZEZEWin_WinDestroy(p);
    ZEZEWin_WinDestroy(w);
}

TEST_F(Windows, TheHostsShowCommandShowsTheFirstWindowOnly)
{
    struct Case
    {
        int32_t host; // 0: no host command
        int32_t hidden;
        int32_t first, second;
    };
    const Case cases[] = {
        {0, 0, 1, 1}, // the normal command
        {7, 0, 7, 1}, // a host that starts minimised
        {3, 1, 0, 1}, // a hidden main window uses up the host's command
    };
    for (const Case& c : cases) {
        WManSetInstance(nullptr, uintptr_t(c.host), reinterpret_cast<uintptr_t>("orvane.ico"));
        WManSetMainWindowIsHidden(c.hidden);
        WObjDesc a = Desc(2, 100, 100), b = Desc(1, 100, 100);
        ZezeWindow* first = ZEZEWin_WinCreate(nullptr, &a, nullptr);
        ZezeWindow* second = ZEZEWin_WinCreate(nullptr, &b, nullptr);
        EXPECT_EQ(Info(first).show, c.first) << c.host;
        EXPECT_EQ(Info(second).show, c.second) << c.host;
        ZEZEWin_WinDestroy(second);
        ZEZEWin_WinDestroy(first);
        WManSetMainWindowIsHidden(0);
        // Windows made after a restart of the layer open normally.
        WManShutdown();
        ASSERT_EQ(WManStartup(), 1);
        ZezeWindow* again = ZEZEWin_WinCreate(nullptr, &b, nullptr);
        EXPECT_EQ(Info(again).show, 1);
        ZEZEWin_WinDestroy(again);
    }
    EXPECT_STREQ(ZEZEWin_IconName(), "orvane.ico");
    WManSetInstance(nullptr, 0, 0);
}

TEST_F(Windows, PopupBoxesFitTheWorkArea)
{
    struct Case
    {
        ZezePopBox in, out;
    };
    const Case cases[] = {
        {{10, 10, 100, 100, 0}, {10, 10, 100, 100, 0}},
        {{-5, -5, 100, 100, 0}, {0, 0, 100, 100, 0}},
        {{1900, 1000, 100, 100, 0}, {1820, 940, 100, 100, 0}},
        {{0, 0, 3000, 900, 0}, {0, 0, 1920, 693, 0}},     // taller than 4/5: 2/3
        {{0, 0, 10, 900, 600}, {0, 207, 10, 693, 600}},   // shifted toward the focus
        {{0, 0, 10, 900, 2000}, {0, 207, 10, 693, 2000}}, // by no more than the height lost
    };
    for (const Case& c : cases) {
        ZezePopBox box = c.in;
        ZEZEPop_AdjustBox(&box);
        EXPECT_EQ(box.x, c.out.x);
        EXPECT_EQ(box.y, c.out.y);
        EXPECT_EQ(box.width, c.out.width);
        EXPECT_EQ(box.height, c.out.height);
    }
}

} // namespace
