// util_list.cpp -- intrusive lists, the global clean-up list and the
// stepwise quicksort.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/list.h>

#include <algorithm>

#include "util_list_internal.h"

namespace {

// The header seen as its two end nodes.
inline ListNode* FrontNode(ListHeader* h)
{
    return reinterpret_cast<ListNode*>(&h->head);
}
inline ListNode* EndNode(ListHeader* h)
{
    return reinterpret_cast<ListNode*>(&h->tail);
}

// Links node between pred and succ.
inline void LinkBetween(ListNode* node, ListNode* pred, ListNode* succ)
{
    node->pred = pred;
    node->succ = succ;
    pred->succ = node;
    succ->pred = node;
}

inline bool Empty(const ListHeader* h)
{
    return h->head->succ == nullptr;
}

struct CleanupNode
{
    ListNode node;
    GlobalCleanupFn function;
    void* argument;
};

ListHeader s_cleanups;
bool s_cleanupsMade = false;

// Moves the first node of `from` in front of `before`.
inline void MoveFirstBefore(ListHeader* from, ListNode* before)
{
    ListNode* n = RemHead(from);
    LinkBetween(n, before->pred, before);
}

void MergeSort(ListHeader* list, EListCompareFn compare)
{
    if (Empty(list) || list->head->succ->succ == nullptr)
        return; // 0 or 1 node
    ListHeader first;
    NewList(&first);
    // One node to the temporary list for every two nodes of the list.
    ListNode* walk = list->head;
    while (walk->succ && walk->succ->succ) {
        walk = walk->succ->succ;
        AddTail(&first, RemHead(list));
    }
    MergeSort(list, compare);
    MergeSort(&first, compare);
    ListNode* cursor = list->head;
    while (!Empty(&first) && cursor->succ) {
        if (compare(cursor, first.head) < 0)
            cursor = cursor->succ;
        else
            MoveFirstBefore(&first, cursor);
    }
    AppendList(list, &first);
}

inline void Push(SortState* s, void** low, void** high)
{
    ++s->top;
    s->stack[s->top][0] = low;
    s->stack[s->top][1] = high;
}

} // namespace

extern "C" {

void NewList(ListHeader* header)
{
    header->head = EndNode(header);
    header->tail = nullptr;
    header->tailpred = FrontNode(header);
}

void AddHead(ListHeader* header, ListNode* node)
{
    LinkBetween(node, FrontNode(header), header->head);
}

void AddTail(ListHeader* header, ListNode* node)
{
    LinkBetween(node, header->tailpred, EndNode(header));
}

void Insert(ListHeader* header, ListNode* node, ListNode* predecessor)
{
    if (!predecessor)
        AddHead(header, node);
    else
        LinkBetween(node, predecessor, predecessor->succ);
}

void Remove(ListNode* node)
{
    node->pred->succ = node->succ;
    node->succ->pred = node->pred;
}

ListNode* RemHead(ListHeader* header)
{
    ListNode* n = header->head;
    if (!n->succ)
        return nullptr;
    Remove(n);
    return n;
}

ListNode* RemTail(ListHeader* header)
{
    ListNode* n = header->tailpred;
    if (!n->pred)
        return nullptr; // the front node of the header: the list is empty
    Remove(n);
    return n;
}

void MoveList(ListHeader* target, ListHeader* source)
{
    if (Empty(source)) {
        NewList(target);
        return;
    }
    target->head = source->head;
    target->tail = nullptr;
    target->tailpred = source->tailpred;
    target->head->pred = FrontNode(target);
    target->tailpred->succ = EndNode(target);
    NewList(source);
}

void AppendList(ListHeader* target, ListHeader* source)
{
    if (Empty(source))
        return;
    ListNode* last = target->tailpred;
    last->succ = source->head;
    source->head->pred = last;
    target->tailpred = source->tailpred;
    target->tailpred->succ = EndNode(target);
    NewList(source);
}

void InsertSeq(ListHeader* header, ListPriNode* node)
{
    ListNode* n = header->head;
    while (n->succ && reinterpret_cast<ListPriNode*>(n)->priority <= node->priority)
        n = n->succ;
    LinkBetween(&node->node, n->pred, n);
}

int EListCount(const ListHeader* header)
{
    int count = 0;
    for (ListNode* n = header->head; n->succ; n = n->succ)
        ++count;
    return count;
}

ListNode* EListByIndex(const ListHeader* header, int index)
{
    if (index < 0)
        return nullptr;
    for (ListNode* n = header->head; n->succ; n = n->succ)
        if (index-- == 0)
            return n;
    return nullptr;
}

void EListSort(ListHeader* header, EListCompareFn compare)
{
    MergeSort(header, compare);
}

int GlobalListSetCleanup(GlobalCleanupFn function, void* argument)
{
    return CkptInner(0, [&] {
        if (!s_cleanupsMade) {
            NewList(&s_cleanups);
            s_cleanupsMade = true;
        }
        auto* node = static_cast<CleanupNode*>(StdAlloc(sizeof(CleanupNode)));
        node->function = function;
        node->argument = argument;
        AddHead(&s_cleanups, &node->node);
        return 1;
    });
}

void GlobalListCleanup(void)
{
    if (!s_cleanupsMade)
        return;
    while (ListNode* n = RemHead(&s_cleanups)) {
        auto* node = reinterpret_cast<CleanupNode*>(n);
        node->function(node->argument);
        FreeHeap(node, sizeof(CleanupNode));
    }
}

SortState* SortCreate(void** elements, uint32_t count, SortCompareFn compare, void* user)
{
    return CkptInner<SortState*>(nullptr, [&] {
        auto* s = static_cast<SortState*>(StdAlloc(sizeof(SortState)));
        SortInitState(s, elements, count, compare, user);
        return s;
    });
}

int SortStep(SortState* s)
{
    switch (s->phase) {
    case 0: {
        if (s->top < 0)
            return 0;
        void** low = s->stack[s->top][0];
        void** high = s->stack[s->top][1];
        s->left = low;
        s->right = high;
        void** mid = low + (high - low) / 2;
        s->pivot = *mid;
        *mid = *low;
        *low = s->pivot;
        s->phase = 1;
        return 1;
    }
    case 1:
        ++s->left;
        if (s->left >= s->end || s->compare(*s->left, s->pivot, s->user) >= 0)
            s->phase = 2;
        return 1;
    default: {
        --s->right;
        if (s->compare(*s->right, s->pivot, s->user) > 0)
            return 1;
        if (s->left < s->right) {
            std::swap(*s->left, *s->right);
            s->phase = 1;
            return 1;
        }
        void** low = s->stack[s->top][0];
        void** high = s->stack[s->top][1];
        void** right = s->right;
        *low = *right;
        *right = s->pivot;
        --s->top; // the range is replaced by its parts, smaller part on top
        void** aLow = low;
        void** aHigh = right;
        void** bLow = right + 1;
        void** bHigh = high;
        if (aHigh - aLow > bHigh - bLow) {
            std::swap(aLow, bLow);
            std::swap(aHigh, bHigh);
        }
        // a is the smaller part, b the larger.
        if (bHigh - bLow >= 2)
            Push(s, bLow, bHigh);
        if (aHigh - aLow >= 2) {
            if (s->top + 1 < SORT_STACK_DEPTH) {
                Push(s, aLow, aHigh);
            } else {
                // Only arrays of more than 2^30 elements get here.
                SortCompareFn cmp = s->compare;
                void* user = s->user;
                std::stable_sort(aLow, aHigh, [&](void* x, void* y) { return cmp(x, y, user) < 0; });
            }
        }
        s->phase = 0;
        return 1;
    }
    }
}

void SortDestroy(SortState* state)
{
    if (state)
        FreeHeap(state, sizeof(SortState));
}

} // extern "C"

void SortInitState(SortState* s, void** elements, uint32_t count, SortCompareFn compare, void* user)
{
    s->compare = compare;
    s->user = user;
    s->end = elements + count;
    s->phase = 0;
    s->top = -1;
    if (count > 1)
        Push(s, elements, elements + count);
}

void SortRunToEnd(void** elements, uint32_t count, SortCompareFn compare, void* user)
{
    SortState s;
    SortInitState(&s, elements, count, compare, user);
    while (SortStep(&s)) {}
}
