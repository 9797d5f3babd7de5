// mt_internal.h -- what the thread layer shares between its sources.
#pragma once

// The shared job pool (worker_freelance.cpp): forgotten at the first start of
// the thread layer, awaited and freed at its last stop.
void FreelanceReset();
void FreelanceShutdown();
