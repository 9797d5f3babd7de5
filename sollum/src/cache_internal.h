// cache_internal.h -- shared by the caches and the evaluation stacks.
#pragma once

// The shared critical section (recursive); nothing when the caches are down.
void CacheEnter();
void CacheLeave();

// Evaluation stacks: made at the caches' start; at their stop the limbo is
// purged before the caches go, and the types are freed after.
void EvalStackInit();
void EvalStackTeardown();
void EvalStackFreeTypes();
