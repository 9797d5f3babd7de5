// util_list_internal.h -- the quicksort of the stepwise sort, for use inside
// the library without a heap-allocated state.
#pragma once

#include <sollum/list.h>

// Sets up a sort state in place (as SortCreate does).
void SortInitState(SortState* state, void** elements, uint32_t count, SortCompareFn compare, void* user);
// Sorts the array completely with the stepwise algorithm.
void SortRunToEnd(void** elements, uint32_t count, SortCompareFn compare, void* user);
