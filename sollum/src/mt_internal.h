// mt_internal.h -- what the thread layer shares between its sources.
#pragma once

// The shared job pool (worker_freelance.cpp): forgotten at the first start of
// the thread layer, awaited and freed at its last stop.
void FreelanceReset();
void FreelanceShutdown();

#include <ztcom.h>

// Registers the thread layer's GUID names, adds threadservice to "global" and
// defines the thread object types (mt_service.cpp); inside MTStartup's frame.
void MTServiceStart();
// Defines the "worklist.array" type with its interface (worker_list.cpp).
void WorkListDefine(const ZtGUID* guid);
