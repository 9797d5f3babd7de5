// cache_evalstack.cpp -- evaluation stacks.
#include "cache_internal.h"

void EvalStackInit() {}
void EvalStackTeardown() {}
void EvalStackFreeTypes() {}
