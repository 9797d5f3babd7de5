// shell_cycle.cpp -- the top of cycle of the headless loops: the checks the
// loop runs before it reads or takes the next line.
#include <orvane/shell.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/item.h>

#include <vantor/cmds2exec.h>
#include <vantor/sel.h>

#include "shell_internal.h"

namespace {

// Attribute views keep no per-cycle state headless; their hook does nothing.
void AttrsTopOfCycle() {}

} // namespace

void ShellTopOfCycle(void)
{
    // Headless, no alert function: what is mended is mended silently.
    CkptRebalance(nullptr);
    CinemaResetEnumStacks(nullptr);
    // A command that returned with a selection batch open has its changes
    // rolled back, batch by batch, so the selection is as before it ran.
    while (SelTestBatch() != 0)
        SelAbortBatch();
    CmdSysTopOfCycle(nullptr);
    RipcordFlushCaches(0);
    AttrsTopOfCycle();
}
