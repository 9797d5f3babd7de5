// module_entry.cpp -- the one export of every plug-in file. It is compiled
// into each plug-in (not taken from the SDK archive, whose symbols a plug-in
// keeps local), and the plug-in's version script exports only it.
#include <ztwrap/module.h>

extern "C" __attribute__((visibility("default"))) void* _IZtModule_Create(void)
{
    return CZtThisModule::instance().create();
}
