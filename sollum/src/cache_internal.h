// cache_internal.h -- shared by the caches and the evaluation stacks.
#pragma once

#include <stdint.h>

#include <sollum/cache.h>

// The shared critical section (recursive); nothing when the caches are down.
void CacheEnter();
void CacheLeave();

// Evaluation stacks: made at the caches' start; at their stop the limbo is
// purged before the caches go, and the types are freed after.
void EvalStackInit();
void EvalStackTeardown();
void EvalStackFreeTypes();

// Stores the caller value and stamps the set time, under the section.
void CacheSlotStamp(CacheSlot* slot, int32_t callerValue);
