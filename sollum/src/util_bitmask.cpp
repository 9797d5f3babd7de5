// util_bitmask.cpp -- sparse bit masks: eight-way nodes over 32-bit leaves.
#include <sollum/bitmask.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <stddef.h>

namespace {

constexpr uint32_t kLeafBits = 32;
constexpr uint32_t kAllLeaf = 0xffffffffu;
constexpr uint32_t kAllChildren = 0xffu;

} // namespace

// A leaf (span 1) holds its 32 bits in bits. An inner node holds in bits the
// full bits of its 8 children (bit i: child i's whole range is set) and each
// child covers span indices; children exist only when their range is neither
// empty nor full. Leaves are allocated without the child pointers.
struct BitMask
{
    uint32_t bits;
    uint32_t span;
    BitMask* child[8];
};

namespace {

constexpr size_t kLeafSize = offsetof(BitMask, child);
constexpr size_t kInnerSize = sizeof(BitMask);

inline bool IsLeaf(const BitMask* node)
{
    return node->span == 1;
}

// A node for a range of `range` indices (null when it cannot be had with no
// frame open; inside a frame the failure is raised).
BitMask* NewNode(uint64_t range, bool filled)
{
    if (range <= kLeafBits) {
        auto* leaf = static_cast<BitMask*>(StdAlloc(kLeafSize));
        if (!leaf)
            return nullptr;
        leaf->span = 1;
        leaf->bits = filled ? kAllLeaf : 0;
        return leaf;
    }
    auto* node = static_cast<BitMask*>(StdAlloc(kInnerSize));
    if (!node)
        return nullptr;
    node->span = static_cast<uint32_t>(range / 8);
    node->bits = filled ? kAllChildren : 0;
    return node;
}

void FreeNode(BitMask* node)
{
    if (!node)
        return;
    if (IsLeaf(node)) {
        FreeHeap(node, kLeafSize);
        return;
    }
    for (BitMask*& c : node->child) {
        FreeNode(c);
        c = nullptr;
    }
    FreeHeap(node, kInnerSize);
}

inline void DropChild(BitMask* node, unsigned i)
{
    FreeNode(node->child[i]);
    node->child[i] = nullptr;
}

inline uint64_t Capacity(const BitMask* node)
{
    return IsLeaf(node) ? kLeafBits : uint64_t{node->span} * 8;
}

bool NodeEmpty(const BitMask* node)
{
    if (node->bits)
        return false;
    if (IsLeaf(node))
        return true;
    // A child left empty by a failed change still counts as empty.
    for (const BitMask* c : node->child)
        if (c && !NodeEmpty(c))
            return false;
    return true;
}

bool NodeTest(const BitMask* node, uint32_t index)
{
    while (!IsLeaf(node)) {
        const unsigned c = index / node->span;
        if (node->bits >> c & 1)
            return true;
        if (!node->child[c])
            return false;
        index -= c * node->span;
        node = node->child[c];
    }
    return node->bits >> (index % kLeafBits) & 1;
}

// Returns whether the node became entirely set.
bool NodeSet(BitMask* node, uint32_t index)
{
    if (IsLeaf(node)) {
        node->bits |= 1u << (index % kLeafBits);
        return node->bits == kAllLeaf;
    }
    const unsigned c = index / node->span;
    if (node->bits >> c & 1)
        return false;
    if (!node->child[c])
        node->child[c] = NewNode(node->span, false);
    if (NodeSet(node->child[c], index - c * node->span)) {
        DropChild(node, c);
        node->bits |= 1u << c;
    }
    return node->bits == kAllChildren;
}

// Returns whether the node became empty.
bool NodeClear(BitMask* node, uint32_t index)
{
    if (IsLeaf(node)) {
        node->bits &= ~(1u << (index % kLeafBits));
        return node->bits == 0;
    }
    const unsigned c = index / node->span;
    if (node->bits >> c & 1) {
        node->child[c] = NewNode(node->span, true);
        node->bits &= ~(1u << c);
    } else if (!node->child[c]) {
        return false;
    }
    if (NodeClear(node->child[c], index - c * node->span))
        DropChild(node, c);
    if (node->bits)
        return false;
    for (const BitMask* ch : node->child)
        if (ch)
            return false;
    return true;
}

// target |= source; returns whether target became entirely set.
bool NodeAdd(BitMask* target, const BitMask* source)
{
    if (IsLeaf(target)) {
        target->bits |= source->bits;
        return target->bits == kAllLeaf;
    }
    for (unsigned i = 0; i < 8; ++i) {
        const uint32_t bit = 1u << i;
        if (source->bits & bit) {
            target->bits |= bit;
            DropChild(target, i);
        } else if (source->child[i] && !(target->bits & bit)) {
            if (!target->child[i])
                target->child[i] = NewNode(target->span, false);
            if (NodeAdd(target->child[i], source->child[i])) {
                DropChild(target, i);
                target->bits |= bit;
            }
        }
    }
    return target->bits == kAllChildren;
}

// target -= source; returns whether target became empty.
bool NodeSubtract(BitMask* target, const BitMask* source)
{
    if (IsLeaf(target)) {
        target->bits &= ~source->bits;
        return target->bits == 0;
    }
    for (unsigned i = 0; i < 8; ++i) {
        const uint32_t bit = 1u << i;
        const bool sourceHas = (source->bits & bit) || source->child[i];
        const bool targetHas = (target->bits & bit) || target->child[i];
        if (!sourceHas || !targetHas)
            continue;
        if (source->bits & bit) {
            target->bits &= ~bit;
            DropChild(target, i);
            continue;
        }
        if (target->bits & bit) {
            target->child[i] = NewNode(target->span, true);
            target->bits &= ~bit;
        }
        if (NodeSubtract(target->child[i], source->child[i]))
            DropChild(target, i);
    }
    if (target->bits)
        return false;
    for (const BitMask* c : target->child)
        if (c)
            return false;
    return true;
}

bool NodeOverlap(const BitMask* a, const BitMask* b)
{
    if (IsLeaf(a))
        return (a->bits & b->bits) != 0;
    for (unsigned i = 0; i < 8; ++i) {
        const uint32_t bit = 1u << i;
        const bool aHas = (a->bits & bit) || a->child[i];
        const bool bHas = (b->bits & bit) || b->child[i];
        if (!aHas || !bHas)
            continue;
        if ((a->bits | b->bits) & bit)
            return true;
        if (NodeOverlap(a->child[i], b->child[i]))
            return true;
    }
    return false;
}

void NodeEnumerate(const BitMask* node, uint32_t base, BitMaskVisitFn fn, void* user)
{
    if (IsLeaf(node)) {
        for (uint32_t i = 0; i < kLeafBits; ++i)
            if (node->bits >> i & 1)
                fn(user, base + i);
        return;
    }
    for (unsigned i = 0; i < 8; ++i) {
        const uint32_t start = base + i * node->span;
        if (node->bits >> i & 1) {
            for (uint64_t k = 0; k < node->span; ++k)
                fn(user, static_cast<uint32_t>(start + k));
        } else if (node->child[i]) {
            NodeEnumerate(node->child[i], start, fn, user);
        }
    }
}

inline bool Inside(const BitMask* mask, uint32_t index)
{
    return mask && index < Capacity(mask);
}

inline bool SameShape(const BitMask* a, const BitMask* b)
{
    return a && b && a->span == b->span;
}

} // namespace

extern "C" {

BitMask* BitMaskCreate(uint32_t size)
{
    uint64_t capacity = kLeafBits;
    while (capacity < size)
        capacity *= 8;
    return NewNode(capacity, false);
}

void BitMaskDestroy(BitMask* mask)
{
    FreeNode(mask);
}

int BitMaskTest(const BitMask* mask, uint32_t index)
{
    return Inside(mask, index) && NodeTest(mask, index);
}

void BitMaskSetBit(BitMask* mask, uint32_t index)
{
    if (!Inside(mask, index))
        return;
    CkptInnerVoid([&] { NodeSet(mask, index); });
}

void BitMaskClearBit(BitMask* mask, uint32_t index)
{
    if (!Inside(mask, index))
        return;
    CkptInnerVoid([&] { NodeClear(mask, index); });
}

void BitMaskFill(BitMask* mask, int value)
{
    if (!mask)
        return;
    if (IsLeaf(mask)) {
        mask->bits = value ? kAllLeaf : 0;
        return;
    }
    for (unsigned i = 0; i < 8; ++i)
        DropChild(mask, i);
    mask->bits = value ? kAllChildren : 0;
}

int BitMaskIsEmpty(const BitMask* mask)
{
    return !mask || NodeEmpty(mask);
}

int BitMaskHasOverlap(const BitMask* a, const BitMask* b)
{
    return SameShape(a, b) && NodeOverlap(a, b);
}

void BitMaskAddMask(BitMask* target, const BitMask* source)
{
    if (!SameShape(target, source) || target == source)
        return;
    CkptInnerVoid([&] { NodeAdd(target, source); });
}

void BitMaskSubtractMask(BitMask* target, const BitMask* source)
{
    if (!SameShape(target, source))
        return;
    if (target == source) {
        BitMaskFill(target, 0);
        return;
    }
    CkptInnerVoid([&] { NodeSubtract(target, source); });
}

void BitMaskEnumerate(const BitMask* mask, BitMaskVisitFn function, void* user)
{
    if (mask && function)
        NodeEnumerate(mask, 0, function, user);
}

} // extern "C"
