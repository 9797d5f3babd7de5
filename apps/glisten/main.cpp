// main.cpp -- the console program glisten: creates its application client
// and the host, starts the engine through the host and runs the engine's
// headless loop, which ends the process.
#include <stdio.h>

#include <ztsdk.h>
#include <ztwrap/guid.h>
#include <ztwrap/module.h>

#include "apphost.h"

int main(int argc, char** argv)
{
    static CTuloClient client;
    AppHostCreate(&client, argc, argv);
    constexpr ZtGUID kRun = ZtGuidOf(ZT_GUID_APPLICATIONRUN);
    IZtApplicationRun* run = nullptr;
    try {
        run = static_cast<IZtApplicationRun*>(AppHostGetGlobal(&kRun));
    } catch (const CZtFailure& failure) {
        // The engine did not start; it has said why on its debug output.
        fprintf(stderr, "glisten: engine start-up failed (%x)\n", static_cast<unsigned>(failure.code));
        AppHostDestroy();
        return 1;
    }
    if (!run) {
        fprintf(stderr, "glisten: the engine offers no run interface\n");
        AppHostDestroy();
        return 1;
    }
    // Ends the process with status 0.
    run->table->Run(run);
    AppHostDestroy();
    return 0;
}
