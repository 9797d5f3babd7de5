// shell_internal.h -- state the shell's sources share: the client binding
// and the application record.
#pragma once

#include <stdint.h>

#include <ztsdk.h>

struct ShellBinding
{
    IZtApplicationClient* client; // the client's interface, borrowed
    void* clientObject;
    uint32_t flags;
    int32_t headless;
    int32_t version;
    const char* name;
    int32_t filtered;
    int32_t started; // the global object exists
};

ShellBinding& ShellBind();
// Adds the application run interface to the type "global" (once per life
// of the object model); 0 when it cannot.
int ShellAddRunInterface();
// Defines the command "app.quit" (end of start-up).
void ShellDefineQuit();
