// test_module_init.cpp -- the registration function of the test programs'
// own module: each test program decides what it registers.
#include "wrap_test_util.h"

std::function<void()> g_moduleInit;

void ZtModuleInit()
{
    if (g_moduleInit)
        g_moduleInit();
}
