// rjob_internal.h -- what the render job module's sources share: the start
// and stop of the output buffer machinery, called from the module's start
// (inside its frame, arming their own undo) and last stop.
#pragma once

void RJobBuffersStart();
void RJobBuffersStop();
