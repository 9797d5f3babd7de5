// btree.h -- B-trees of fixed-size elements, and the pointer set (LTab) and
// map (LMap) built on them.
//
// A tree of order t keeps up to 2t elements per node, stored by value in
// ascending order; every node but the root holds at least t. Sets and maps
// made "async" lock a critical section around every operation, callbacks
// included.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/zone.h>

// compare(user, key, element): element points at an element inside a node.
typedef int (*BTCompareFn)(void* user, const void* key, const void* element);

typedef struct BTNode
{
    struct BTNode* parent;    // null for the root
    struct BTNode** children; // 2t + 1 child pointers, all null in a leaf
    char* elements;           // room for 2t elements
    int32_t count;
} BTNode;

// A position in a tree, filled by search and iteration.
typedef struct BTCursor
{
    BTNode* node;
    int32_t index;
} BTCursor;

typedef struct BTree
{
    BTNode* root;
    BTCompareFn compare;
    void* compareUser;
    void* lock; // critical section, or null
    BZZone* nodeZone;
    BZZone* splitElemZone;  // 2t + 1 elements, while a node splits
    BZZone* splitChildZone; // 2t + 2 child pointers, while a node splits
    char* mergeElems;       // 3t + 1 elements
    BTNode** mergeChildren; // 3t + 2 child pointers
    uint32_t elementSize;
    uint32_t order;
    uint32_t maxElements; // 2t
} BTree;

typedef BTree LTab;

typedef int (*LMapCompareFn)(void* user, const void* key, const void* otherKey);
typedef void (*LMapFreeFn)(void* value, void* user);
typedef void (*LTabVisitFn)(void* user, void* pointer);
typedef void (*LMapVisitFn)(void* user, void* key, void* value);

typedef struct LMapEntry
{
    void* key;
    void* value;
} LMapEntry;

typedef struct LMap
{
    BTree* tree; // elements are LMapEntry
    LMapCompareFn compare;
    void* compareUser;
    LMapFreeFn free;
    void* freeUser;
} LMap;

#define LTAB_DEFAULT_ORDER 32

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API BTree* BTCreate(uint32_t order, uint32_t elementSize, BTCompareFn compare, void* compareUser);
SOLLUM_API void BTSetAsync(BTree* tree);
SOLLUM_API void BTLock(BTree* tree);
SOLLUM_API void BTUnlock(BTree* tree);
// The matching element or null; the cursor (may be null) tells where it is or
// where it would go.
SOLLUM_API void* BTSearch(BTree* tree, const void* key, BTCursor* cursor);
// Copies an element in at the place a failed BTSearch left in the cursor.
// 1 when inserted, 0 when an allocation failed with no frame open.
SOLLUM_API int BTInsert(BTree* tree, const void* element, BTCursor* cursor);
// Removes the element a successful BTSearch left in the cursor.
SOLLUM_API void BTDelete(BTree* tree, BTCursor* cursor);
SOLLUM_API void* BTFirst(BTree* tree, BTCursor* cursor);
SOLLUM_API void* BTNext(BTree* tree, BTCursor* cursor);
SOLLUM_API void BTClear(BTree* tree);
// Checks the tree's structure: parent links, element counts (1 to 2t in the
// root, t to 2t below), every leaf at one depth, and for trees in pointer
// order (sets, maps without a key compare) ascending elements. 1 when sound;
// else 0 with *fault (when not null) naming the first fault found. The test
// build runs it after every insertion and deletion.
SOLLUM_API int BTCheck(const BTree* tree, const char** fault);
SOLLUM_API void BTDestroy(BTree* tree);

SOLLUM_API LTab* LTabCreate(void);
SOLLUM_API LTab* LTabCreateRank(uint32_t order);
SOLLUM_API void LTabSetAsync(LTab* set);
// 1 added, 0 present already, -1 failed with no frame open.
SOLLUM_API int LTabAdd(LTab* set, void* pointer);
SOLLUM_API int LTabRem(LTab* set, void* pointer);
SOLLUM_API int LTabTest(LTab* set, void* pointer);
SOLLUM_API void LTabEnumerate(LTab* set, LTabVisitFn fn, void* user);
SOLLUM_API void LTabClear(LTab* set);
SOLLUM_API void LTabDestroy(LTab* set);

SOLLUM_API LMap* LMapCreate(uint32_t order);
SOLLUM_API void LMapSetCompare(LMap* map, LMapCompareFn fn, void* user);
SOLLUM_API void LMapSetFree(LMap* map, LMapFreeFn fn, void* user);
SOLLUM_API void LMapSetAsync(LMap* map);
// 1 when the key was added, 0 when it existed (old value freed and replaced),
// -1 failed with no frame open.
SOLLUM_API int LMapSet(LMap* map, void* key, void* value);
SOLLUM_API int LMapGet(LMap* map, const void* key, void** out);
SOLLUM_API void LMapUnset(LMap* map, const void* key);
SOLLUM_API void LMapEnumerate(LMap* map, LMapVisitFn fn, void* user);
SOLLUM_API void LMapClear(LMap* map);
SOLLUM_API void LMapDestroy(LMap* map);

SOLLUM_EXTERN_C_END
