// frame_current.cpp -- the current scene (the selected one) and the panes'
// counted start.
#include <sollum/module.h>

#include <vantor/sel.h>

#include <tressel/frame.h>

namespace {

constexpr uint32_t kCine = 0x43494E45u; // 'CINE'
ZtModuleCount s_panes;

} // namespace

Cinema* FrameCurrentCinema(void)
{
    return static_cast<Cinema*>(SelGetPrimary(kCine));
}

int PanesStartup(void)
{
    return ZtModuleStart(s_panes, [] {});
}

void PanesShutdown(void)
{
    ZtModuleStop(s_panes, [] {});
}

int32_t PanesStartCount(void)
{
    return s_panes.count;
}
