// awin_headless.cpp -- the headless flag of the window manager.
#include <vantor/awin.h>

namespace {

int32_t s_headless = 0;

} // namespace

void WManSetHeadless(int32_t value)
{
    s_headless = value ? 1 : 0;
}

int32_t WManIsHeadless(void)
{
    return s_headless;
}
