// bitmask.h -- sparse sets of small non-negative integers.
//
// A mask is a tree of eight-way nodes over 32-bit leaves. A run of indices
// that is entirely set collapses into one "full" bit of its parent, and empty
// subtrees are freed, so large ranges cost little when they are mostly empty
// or mostly full. The capacity of a mask is 32 * 8^k, the smallest that holds
// the size asked for (32, 256, 2048, 16384, ...). Indices at or beyond the
// capacity are outside the mask: tests answer 0 and changes are ignored.
//
// The changing operations allocate and fail the caller's checkpoint frame
// with ZTe_OUTOFMEMORY when the heap is exhausted; the mask then holds a
// partial result.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef struct BitMask BitMask;

// Called for every set index, in ascending order.
typedef void (*BitMaskVisitFn)(void* user, uint32_t index);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API BitMask* BitMaskCreate(uint32_t size);
SOLLUM_API void BitMaskDestroy(BitMask* mask);

SOLLUM_API int BitMaskTest(const BitMask* mask, uint32_t index);
SOLLUM_API void BitMaskSetBit(BitMask* mask, uint32_t index);
SOLLUM_API void BitMaskClearBit(BitMask* mask, uint32_t index);
// Value 0 empties the mask, any other value sets every index.
SOLLUM_API void BitMaskFill(BitMask* mask, int value);
SOLLUM_API int BitMaskIsEmpty(const BitMask* mask);

// Masks combined must have the same capacity; others are left alone.
SOLLUM_API int BitMaskHasOverlap(const BitMask* a, const BitMask* b);
SOLLUM_API void BitMaskAddMask(BitMask* target, const BitMask* source);
SOLLUM_API void BitMaskSubtractMask(BitMask* target, const BitMask* source);

SOLLUM_API void BitMaskEnumerate(const BitMask* mask, BitMaskVisitFn function, void* user);

SOLLUM_EXTERN_C_END
