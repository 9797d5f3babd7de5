// list.h -- intrusive doubly linked lists, the global clean-up list and the
// stepwise sort.
//
// A list header doubles as the two end nodes of its list: `head` and `tail`
// form the front node, `tail` and `tailpred` the end node. Insertion and
// removal therefore never test for the ends. Walk a list from `head` and stop
// at the node whose `succ` is null.
//
// The stepwise sort orders an array of pointers one comparison per call, so
// that a long sort can be spread over many cycles.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef struct ListNode
{
    struct ListNode* succ; // next node; for the last node, the header's tail word
    struct ListNode* pred; // previous node; for the first node, the header itself
} ListNode;

// A node ordered by priority (InsertSeq).
typedef struct ListPriNode
{
    ListNode node;
    int32_t priority;
} ListPriNode;

typedef struct ListHeader
{
    ListNode* head;     // first node, or the address of `tail` when empty
    ListNode* tail;     // always null
    ListNode* tailpred; // last node, or the header itself when empty
} ListHeader;

// Negative when a goes before b.
typedef int (*EListCompareFn)(ListNode* a, ListNode* b);
typedef void (*GlobalCleanupFn)(void* argument);
// Called as compare(element, pivot, user); negative, zero or positive.
typedef int (*SortCompareFn)(void* element, void* pivot, void* user);

#define SORT_STACK_DEPTH 30

typedef struct SortState
{
    SortCompareFn compare;
    void* user;
    void** end;                        // one past the last element
    void** stack[SORT_STACK_DEPTH][2]; // ranges (low, high exclusive) still to sort
    int32_t top;                       // index of the top range, -1 when none
    void** left;
    void** right;
    void* pivot;
    int32_t phase; // 0 choose a pivot, 1 scan from the left, 2 scan from the right
} SortState;

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API void NewList(ListHeader* header);
SOLLUM_API void AddHead(ListHeader* header, ListNode* node);
SOLLUM_API void AddTail(ListHeader* header, ListNode* node);
// Links node after predecessor, or first when predecessor is null.
SOLLUM_API void Insert(ListHeader* header, ListNode* node, ListNode* predecessor);
SOLLUM_API void Remove(ListNode* node);
SOLLUM_API ListNode* RemHead(ListHeader* header);
SOLLUM_API ListNode* RemTail(ListHeader* header);
// The target takes over the source's nodes (its own are dropped); the source empties.
SOLLUM_API void MoveList(ListHeader* target, ListHeader* source);
// The source's nodes go after the target's last node; the source empties.
SOLLUM_API void AppendList(ListHeader* target, ListHeader* source);
// Inserts by ascending priority, after the nodes of equal priority.
SOLLUM_API void InsertSeq(ListHeader* header, ListPriNode* node);
SOLLUM_API int EListCount(const ListHeader* header);
SOLLUM_API ListNode* EListByIndex(const ListHeader* header, int index);
// Stable merge sort.
SOLLUM_API void EListSort(ListHeader* header, EListCompareFn compare);

SOLLUM_API int GlobalListSetCleanup(GlobalCleanupFn function, void* argument);
SOLLUM_API void GlobalListCleanup(void);

SOLLUM_API SortState* SortCreate(void** elements, uint32_t count, SortCompareFn compare, void* user);
// One step of the sort: 1 while work remains, 0 once the array is sorted.
SOLLUM_API int SortStep(SortState* state);
SOLLUM_API void SortDestroy(SortState* state);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
#include <stddef.h>

// True when the list holds no node.
inline bool ListIsEmpty(const ListHeader* header)
{
    return header->head->succ == nullptr;
}

// Typed walks over a list of T whose ListNode sits Offset bytes into T (0
// when the node is T's first member; else offsetof(T, member)). Each answers
// null past either end of the list.
template <class T, size_t Offset = 0>
inline T* ListOwner(ListNode* node)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(node) - Offset);
}
template <class T, size_t Offset = 0>
inline ListNode* ListNodeOf(const T* element)
{
    return reinterpret_cast<ListNode*>(reinterpret_cast<char*>(const_cast<T*>(element)) + Offset);
}
template <class T, size_t Offset = 0>
inline T* ListFirst(const ListHeader* header)
{
    return header && header->head && header->head->succ ? ListOwner<T, Offset>(header->head) : nullptr;
}
template <class T, size_t Offset = 0>
inline T* ListLast(const ListHeader* header)
{
    return header && header->tailpred && header->tailpred->pred ? ListOwner<T, Offset>(header->tailpred)
                                                                : nullptr;
}
template <class T, size_t Offset = 0>
inline T* ListNext(const T* element)
{
    ListNode* n = ListNodeOf<T, Offset>(element)->succ;
    return n && n->succ ? ListOwner<T, Offset>(n) : nullptr;
}
template <class T, size_t Offset = 0>
inline T* ListPrev(const T* element)
{
    ListNode* n = ListNodeOf<T, Offset>(element)->pred;
    return n && n->pred ? ListOwner<T, Offset>(n) : nullptr;
}

// for (T* x : ListItems<T>(&header)): every element in order (none for a
// zero-filled header). The walk reads the next node before the body runs, so
// the body may remove (and free) the element it is given, but no other.
template <class T, size_t Offset = 0>
class ListItems
{
public:
    explicit ListItems(const ListHeader* header)
        : first_(header->head)
    {}
    class iterator
    {
    public:
        explicit iterator(ListNode* node)
            : node_(node)
            , next_(node ? node->succ : nullptr)
        {}
        T* operator*() const { return ListOwner<T, Offset>(node_); }
        iterator& operator++()
        {
            node_ = next_;
            next_ = node_->succ;
            return *this;
        }
        bool operator!=(const iterator&) const { return next_ != nullptr; }

    private:
        ListNode* node_;
        ListNode* next_;
    };
    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(first_); }

private:
    ListNode* first_;
};
#endif
