// grad_module.cpp -- the counted start and stop of the gradient module: the
// value types and the object model it needs, and the "gradstack" value type
// with its "gradstack.eval" objects.
#include <sollum/exotype.h>
#include <sollum/module.h>
#include <sollum/xcom.h>

#include "grad_internal.h"

namespace {

ZtModuleCount s_module;

} // namespace

extern "C" {

int GradientStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
        GradStackDefineTypes();
    });
}

void GradientShutdown(void)
{
    ZtModuleStop(s_module, [] {
        ExoTypeShutdown();
        XCOMShutdown();
    });
}

} // extern "C"
