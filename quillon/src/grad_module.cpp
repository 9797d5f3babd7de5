// grad_module.cpp -- the counted start and stop of the gradient module. It
// registers nothing yet.
#include <sollum/module.h>

#include <quillon/grad.h>

namespace {

ZtModuleCount s_module;

} // namespace

extern "C" {

int GradientStartup(void)
{
    return ZtModuleStart(s_module, [] {});
}

void GradientShutdown(void)
{
    ZtModuleStop(s_module, [] {});
}

} // extern "C"
