// util_btree.cpp -- B-trees, pointer sets and maps.
//
// Sections: nodes, splits and rebalancing; structure checks; B-trees; pointer
// sets (LTab); maps (LMap).
#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/ord.h>
#include <sollum/zeze.h>

#include <string.h>

#include <atomic>

// --- Nodes, splits and rebalancing -------------------------------------------

namespace {

constexpr uint32_t kMinOrder = 2;

inline char* Elem(const BTree* t, const BTNode* n, int i)
{
    return n->elements + static_cast<size_t>(i) * t->elementSize;
}

inline size_t ElemBytes(const BTree* t, int count)
{
    return static_cast<size_t>(count) * t->elementSize;
}

size_t NodeBytes(uint32_t order, uint32_t elementSize)
{
    return sizeof(BTNode) + (2 * static_cast<size_t>(order) + 1) * sizeof(BTNode*)
        + 2 * static_cast<size_t>(order) * elementSize;
}

// A fresh node; the zone has been stocked beforehand, so this does not fail.
BTNode* NewNode(BTree* t)
{
    auto* n = static_cast<BTNode*>(BZAlloc(t->nodeZone));
    n->children = reinterpret_cast<BTNode**>(n + 1);
    n->elements = reinterpret_cast<char*>(n->children + 2 * t->order + 1);
    return n;
}

void FreeNode(BTree* t, BTNode* n)
{
    BZFree(t->nodeZone, n);
}

int ChildIndex(const BTNode* parent, const BTNode* child)
{
    for (int k = 0; k <= parent->count; ++k)
        if (parent->children[k] == child)
            return k;
    return -1;
}

void Adopt(BTNode* parent, int from, int to)
{
    for (int k = from; k < to; ++k)
        if (parent->children[k])
            parent->children[k]->parent = parent;
}

// Stocks the zones with everything an insertion at `node` can take, so that
// the tree is changed only once nothing can fail. False when an allocation
// failed with no frame open.
bool StockForInsert(BTree* t, BTNode* node)
{
    const int full = static_cast<int>(t->maxElements);
    int splits = 0;
    BTNode* n = node;
    while (n && n->count == full) {
        ++splits;
        n = n->parent;
    }
    if (node && splits == 0)
        return true;
    const int nodes = node ? splits + (n ? 0 : 1) : 1;
    return CkptInner(false, [&] {
        BZPreAlloc(t->nodeZone, nodes);
        if (splits) {
            BZPreAlloc(t->splitElemZone, splits);
            BZPreAlloc(t->splitChildZone, 1);
        }
        return true;
    });
}

void InsertAt(BTree* t, BTNode* node, int i, const void* element, BTNode* child)
{
    if (!node) {
        node = NewNode(t);
        t->root = node;
        i = 0;
    }
    const int count = node->count;
    if (count < static_cast<int>(t->maxElements)) {
        memmove(Elem(t, node, i + 1), Elem(t, node, i), ElemBytes(t, count - i));
        memmove(node->children + i + 1, node->children + i, (count + 1 - i) * sizeof(BTNode*));
        memcpy(Elem(t, node, i), element, t->elementSize);
        node->children[i] = child;
        if (child)
            child->parent = node;
        node->count++;
        return;
    }

    // Split: line up 2t + 1 elements and 2t + 2 children.
    const int order = static_cast<int>(t->order);
    auto* elems = static_cast<char*>(BZAlloc(t->splitElemZone));
    auto* kids = static_cast<BTNode**>(BZAlloc(t->splitChildZone));
    memcpy(elems, Elem(t, node, 0), ElemBytes(t, i));
    memcpy(elems + ElemBytes(t, i), element, t->elementSize);
    memcpy(elems + ElemBytes(t, i + 1), Elem(t, node, i), ElemBytes(t, count - i));
    memcpy(kids, node->children, i * sizeof(BTNode*));
    kids[i] = child;
    memcpy(kids + i + 1, node->children + i, (count + 1 - i) * sizeof(BTNode*));

    BTNode* left = NewNode(t);
    memcpy(Elem(t, left, 0), elems, ElemBytes(t, order));
    memcpy(left->children, kids, (order + 1) * sizeof(BTNode*));
    left->count = order;
    Adopt(left, 0, order + 1);

    memcpy(Elem(t, node, 0), elems + ElemBytes(t, order + 1), ElemBytes(t, order));
    memcpy(node->children, kids + order + 1, (order + 1) * sizeof(BTNode*));
    memset(node->children + order + 1, 0, order * sizeof(BTNode*));
    node->count = order;
    Adopt(node, 0, order + 1);
    BZFree(t->splitChildZone, kids);

    const char* middle = elems + ElemBytes(t, order);
    if (BTNode* parent = node->parent) {
        InsertAt(t, parent, ChildIndex(parent, node), middle, left);
    } else {
        BTNode* root = NewNode(t);
        memcpy(Elem(t, root, 0), middle, t->elementSize);
        root->children[0] = left;
        root->children[1] = node;
        root->count = 1;
        left->parent = root;
        node->parent = root;
        t->root = root;
    }
    BZFree(t->splitElemZone, elems);
}

void Rebalance(BTree* t, BTNode* node)
{
    const int order = static_cast<int>(t->order);
    BTNode* parent = node->parent;
    if (!parent) {
        if (node->count > 0)
            return;
        BTNode* child = node->children[0];
        if (child)
            child->parent = nullptr;
        t->root = child;
        FreeNode(t, node);
        return;
    }
    if (node->count >= order)
        return;

    const int k = ChildIndex(parent, node);
    int a;
    if (k == 0)
        a = 0;
    else if (k == parent->count)
        a = k - 1;
    else
        a = parent->children[k - 1]->count >= parent->children[k + 1]->count ? k - 1 : k;
    BTNode* left = parent->children[a];
    BTNode* right = parent->children[a + 1];
    const int L = left->count, R = right->count;

    if (L + R < 2 * order) {
        // Merge: the separator and then right's elements go to left.
        memcpy(Elem(t, left, L), Elem(t, parent, a), t->elementSize);
        memcpy(Elem(t, left, L + 1), Elem(t, right, 0), ElemBytes(t, R));
        memcpy(left->children + L + 1, right->children, (R + 1) * sizeof(BTNode*));
        left->count = L + 1 + R;
        Adopt(left, L + 1, L + R + 2);
        FreeNode(t, right);
        const int pc = parent->count;
        memmove(Elem(t, parent, a), Elem(t, parent, a + 1), ElemBytes(t, pc - a - 1));
        memmove(parent->children + a + 1, parent->children + a + 2, (pc - a - 1) * sizeof(BTNode*));
        parent->children[pc] = nullptr;
        parent->count = pc - 1;
        Rebalance(t, parent);
        return;
    }

    // Redistribute through the merge buffers.
    char* me = t->mergeElems;
    BTNode** mc = t->mergeChildren;
    memcpy(me, Elem(t, left, 0), ElemBytes(t, L));
    memcpy(me + ElemBytes(t, L), Elem(t, parent, a), t->elementSize);
    memcpy(me + ElemBytes(t, L + 1), Elem(t, right, 0), ElemBytes(t, R));
    memcpy(mc, left->children, (L + 1) * sizeof(BTNode*));
    memcpy(mc + L + 1, right->children, (R + 1) * sizeof(BTNode*));
    const int nl = (L + R + 1) / 2;
    const int nr = L + R - nl;
    memcpy(Elem(t, left, 0), me, ElemBytes(t, nl));
    memcpy(left->children, mc, (nl + 1) * sizeof(BTNode*));
    memset(left->children + nl + 1, 0, (2 * order - nl) * sizeof(BTNode*));
    left->count = nl;
    memcpy(Elem(t, parent, a), me + ElemBytes(t, nl), t->elementSize);
    memcpy(Elem(t, right, 0), me + ElemBytes(t, nl + 1), ElemBytes(t, nr));
    memcpy(right->children, mc + nl + 1, (nr + 1) * sizeof(BTNode*));
    memset(right->children + nr + 1, 0, (2 * order - nr) * sizeof(BTNode*));
    right->count = nr;
    Adopt(left, 0, nl + 1);
    Adopt(right, 0, nr + 1);
}

void UnlockArm(void* tree)
{
    BTUnlock(static_cast<BTree*>(tree));
}

// Runs body with the tree's lock held, when it has one. The lock is left
// again on every path, failures included.
template <class R, class Body>
R Locked(BTree* t, R failValue, Body&& body)
{
    if (!t->lock)
        return body();
    BTLock(t);
    return CkptInner(failValue, [&] {
        CkptArm1(1, UnlockArm, t);
        return body();
    });
}

int ComparePointerElement(void*, const void* key, const void* element)
{
    return ComparePointers(key, *static_cast<void* const*>(element));
}

int CompareMapElement(void* user, const void* key, const void* element)
{
    const LMap* m = static_cast<const LMap*>(user);
    const void* other = static_cast<const LMapEntry*>(element)->key;
    return m->compare ? m->compare(m->compareUser, key, other) : ComparePointers(key, other);
}

// The bisection of BTSearch over any comparison: order(element) answers the
// key's order against an element (negative before, 0 equal, positive after).
template <class Order>
void* SearchWith(BTree* t, BTCursor* cursor, Order&& order)
{
    BTNode* n = t->root;
    BTNode* last = nullptr;
    int lo = 0;
    while (n) {
        lo = 0;
        int hi = n->count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const int c = order(Elem(t, n, mid));
            if (c == 0) {
                if (cursor) {
                    cursor->node = n;
                    cursor->index = mid;
                }
                return Elem(t, n, mid);
            }
            if (c > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        last = n;
        n = n->children[lo];
    }
    if (cursor) {
        cursor->node = last;
        cursor->index = last ? lo : 0;
    }
    return nullptr;
}

// --- Structure checks ---------------------------------------------------------

// Walks a tree checking what every change must keep: parent links, element
// counts (1 to 2t in the root, t to 2t below it), leaves and inner nodes
// never mixed in a node, every leaf at one depth, and for trees in pointer
// order (sets, maps without a key compare) ascending elements.
struct TreeCheck
{
    const BTree* t;
    const char* fault = nullptr;
    int leafDepth = -1;
    bool byFirstWord = false;
    bool any = false;
    uintptr_t last = 0;

    explicit TreeCheck(const BTree* tree)
        : t(tree)
    {
        byFirstWord = t->compare == ComparePointerElement
            || (t->compare == CompareMapElement && !static_cast<const LMap*>(t->compareUser)->compare);
    }

    bool Fail(const char* text)
    {
        fault = text;
        return false;
    }

    bool Element(const BTNode* n, int i)
    {
        if (!byFirstWord)
            return true;
        uintptr_t k;
        memcpy(&k, Elem(t, n, i), sizeof k);
        if (any && k <= last)
            return Fail("elements out of order");
        any = true;
        last = k;
        return true;
    }

    bool Node(const BTNode* n, const BTNode* parent, int depth)
    {
        if (n->parent != parent)
            return Fail("a node's parent link is wrong");
        if (n->count > static_cast<int>(t->maxElements)
            || n->count < (parent ? static_cast<int>(t->order) : 1))
            return Fail("a node's element count is out of bounds");
        const bool leaf = n->children[0] == nullptr;
        for (int i = 0; i <= n->count; ++i)
            if ((n->children[i] == nullptr) != leaf)
                return Fail("a node mixes leaf and inner links");
        if (leaf) {
            if (leafDepth < 0)
                leafDepth = depth;
            if (depth != leafDepth)
                return Fail("leaves at different depths");
        }
        for (int i = 0; i < n->count; ++i) {
            if (!leaf && !Node(n->children[i], n, depth + 1))
                return false;
            if (!Element(n, i))
                return false;
        }
        return leaf || Node(n->children[n->count], n, depth + 1);
    }
};

// The test build checks the structure after every change: the whole tree
// while it is at most two levels deep, deeper trees on every 64th change, so
// that the check stays cheap next to the change itself.
void CheckAfterChange([[maybe_unused]] const BTree* t)
{
#if ZT_DEBUG_CHECKS
    static std::atomic<uint32_t> s_changes{0};
    const BTNode* root = t->root;
    const bool shallow = !root || !root->children[0] || !root->children[0]->children[0];
    if (!shallow && (s_changes.fetch_add(1, std::memory_order_relaxed) & 63) != 0)
        return;
    const char* fault = nullptr;
    ZT_ASSERT(BTCheck(t, &fault), fault);
#endif
}

void FreeValue(LMap* m, void* value)
{
    if (m->free)
        m->free(value, m->freeUser);
}

} // namespace

extern "C" {

// --- B-trees -----------------------------------------------------------------

BTree* BTCreate(uint32_t order, uint32_t elementSize, BTCompareFn compare, void* compareUser)
{
    if (order < kMinOrder)
        order = kMinOrder;
    return CkptInner<BTree*>(nullptr, [&] {
        auto* t = static_cast<BTree*>(StdAlloc(sizeof(BTree)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(BTree));
        t->compare = compare;
        t->compareUser = compareUser;
        t->elementSize = elementSize;
        t->order = order;
        t->maxElements = 2 * order;
        t->nodeZone = BZCreate(static_cast<uint32_t>(NodeBytes(order, elementSize)));
        CkptArm1(
            0, [](void* z) { BZDestroy(static_cast<BZZone*>(z)); }, t->nodeZone);
        t->splitElemZone = BZCreate((2 * order + 1) * elementSize);
        CkptArm1(
            0, [](void* z) { BZDestroy(static_cast<BZZone*>(z)); }, t->splitElemZone);
        t->splitChildZone = BZCreate((2 * order + 2) * sizeof(BTNode*));
        CkptArm1(
            0, [](void* z) { BZDestroy(static_cast<BZZone*>(z)); }, t->splitChildZone);
        const size_t mergeElemBytes = (3 * static_cast<size_t>(order) + 1) * elementSize;
        t->mergeElems = static_cast<char*>(StdAlloc(mergeElemBytes));
        CkptArm2PS(0, StdFreeArm, t->mergeElems, mergeElemBytes);
        t->mergeChildren =
            static_cast<BTNode**>(StdAlloc((3 * static_cast<size_t>(order) + 2) * sizeof(BTNode*)));
        return t;
    });
}

void BTSetAsync(BTree* tree)
{
    if (!tree->lock)
        OPALmt_CriticalSection(&tree->lock, OPALCS_CREATE);
}

void BTLock(BTree* tree)
{
    if (tree->lock)
        OPALmt_CriticalSection(&tree->lock, OPALCS_ENTER);
}

void BTUnlock(BTree* tree)
{
    if (tree->lock)
        OPALmt_CriticalSection(&tree->lock, OPALCS_LEAVE);
}

void* BTSearch(BTree* t, const void* key, BTCursor* cursor)
{
    // Trees whose elements start with a pointer in pointer order (sets, and
    // maps without a key compare) compare inline.
    if (t->compare == ComparePointerElement
        || (t->compare == CompareMapElement && !static_cast<const LMap*>(t->compareUser)->compare)) {
        const uintptr_t k = reinterpret_cast<uintptr_t>(key);
        return SearchWith(t, cursor, [k](const char* element) {
            uintptr_t e;
            memcpy(&e, element, sizeof e);
            return k == e ? 0 : (k > e ? 1 : -1);
        });
    }
    return SearchWith(t, cursor,
                      [t, key](const char* element) { return t->compare(t->compareUser, key, element); });
}

int BTInsert(BTree* t, const void* element, BTCursor* cursor)
{
    if (!StockForInsert(t, cursor->node))
        return 0;
    InsertAt(t, cursor->node, cursor->index, element, nullptr);
    CheckAfterChange(t);
    return 1;
}

void BTDelete(BTree* t, BTCursor* cursor)
{
    BTNode* node = cursor->node;
    const int i = cursor->index;
    if (BTNode* leaf = node->children[i]) {
        while (leaf->children[leaf->count])
            leaf = leaf->children[leaf->count];
        memcpy(Elem(t, node, i), Elem(t, leaf, leaf->count - 1), t->elementSize);
        leaf->count--;
        Rebalance(t, leaf);
        CheckAfterChange(t);
        return;
    }
    const int count = node->count;
    memmove(Elem(t, node, i), Elem(t, node, i + 1), ElemBytes(t, count - i - 1));
    memmove(node->children + i, node->children + i + 1, (count - i) * sizeof(BTNode*));
    node->children[count] = nullptr;
    node->count = count - 1;
    Rebalance(t, node);
    CheckAfterChange(t);
}

int BTCheck(const BTree* t, const char** fault)
{
    TreeCheck check{t};
    const bool sound = !t->root || check.Node(t->root, nullptr, 0);
    if (fault)
        *fault = sound ? nullptr : check.fault;
    return sound ? 1 : 0;
}

void* BTFirst(BTree* t, BTCursor* cursor)
{
    BTNode* n = t->root;
    if (!n) {
        cursor->node = nullptr;
        cursor->index = 0;
        return nullptr;
    }
    while (n->children[0])
        n = n->children[0];
    cursor->node = n;
    cursor->index = 0;
    return Elem(t, n, 0);
}

void* BTNext(BTree* t, BTCursor* cursor)
{
    BTNode* n = cursor->node;
    if (!n)
        return nullptr;
    const int i = cursor->index;
    if (BTNode* c = n->children[i + 1]) {
        while (c->children[0])
            c = c->children[0];
        cursor->node = c;
        cursor->index = 0;
        return Elem(t, c, 0);
    }
    if (i + 1 < n->count) {
        cursor->index = i + 1;
        return Elem(t, n, i + 1);
    }
    for (BTNode* p = n->parent; p; n = p, p = p->parent) {
        const int j = ChildIndex(p, n);
        if (j < p->count) {
            cursor->node = p;
            cursor->index = j;
            return Elem(t, p, j);
        }
    }
    return nullptr;
}

void BTClear(BTree* t)
{
    BZClear(t->nodeZone);
    t->root = nullptr;
}

void BTDestroy(BTree* t)
{
    if (!t)
        return;
    if (t->lock)
        OPALmt_CriticalSection(&t->lock, OPALCS_DESTROY);
    FreeHeap(t->mergeElems, (3 * static_cast<size_t>(t->order) + 1) * t->elementSize);
    FreeHeap(t->mergeChildren, (3 * static_cast<size_t>(t->order) + 2) * sizeof(BTNode*));
    BZDestroy(t->nodeZone);
    BZDestroy(t->splitElemZone);
    BZDestroy(t->splitChildZone);
    FreeHeap(t, sizeof(BTree));
}

// --- Pointer sets (LTab) -----------------------------------------------------

LTab* LTabCreate(void)
{
    return LTabCreateRank(LTAB_DEFAULT_ORDER);
}

LTab* LTabCreateRank(uint32_t order)
{
    return BTCreate(order, sizeof(void*), ComparePointerElement, nullptr);
}

void LTabSetAsync(LTab* set)
{
    BTSetAsync(set);
}

int LTabAdd(LTab* set, void* pointer)
{
    return Locked(set, -1, [&] {
        BTCursor cur;
        if (BTSearch(set, pointer, &cur))
            return 0;
        return BTInsert(set, &pointer, &cur) ? 1 : -1;
    });
}

int LTabRem(LTab* set, void* pointer)
{
    return Locked(set, 0, [&] {
        BTCursor cur;
        if (!BTSearch(set, pointer, &cur))
            return 0;
        BTDelete(set, &cur);
        return 1;
    });
}

int LTabTest(LTab* set, void* pointer)
{
    return Locked(set, 0, [&] { return BTSearch(set, pointer, nullptr) ? 1 : 0; });
}

void LTabEnumerate(LTab* set, LTabVisitFn fn, void* user)
{
    Locked(set, 0, [&] {
        BTCursor cur;
        for (void* e = BTFirst(set, &cur); e; e = BTNext(set, &cur))
            fn(user, *static_cast<void**>(e));
        return 0;
    });
}

void LTabClear(LTab* set)
{
    Locked(set, 0, [&] {
        BTClear(set);
        return 0;
    });
}

void LTabDestroy(LTab* set)
{
    BTDestroy(set);
}

// --- Maps (LMap) -------------------------------------------------------------

LMap* LMapCreate(uint32_t order)
{
    return CkptInner<LMap*>(nullptr, [&] {
        auto* m = static_cast<LMap*>(StdAlloc(sizeof(LMap)));
        CkptArm2PS(0, StdFreeArm, m, sizeof(LMap));
        m->tree = BTCreate(order, sizeof(LMapEntry), CompareMapElement, m);
        return m;
    });
}

void LMapSetCompare(LMap* map, LMapCompareFn fn, void* user)
{
    map->compare = fn;
    map->compareUser = user;
}

void LMapSetFree(LMap* map, LMapFreeFn fn, void* user)
{
    map->free = fn;
    map->freeUser = user;
}

void LMapSetAsync(LMap* map)
{
    BTSetAsync(map->tree);
}

int LMapSet(LMap* map, void* key, void* value)
{
    BTree* t = map->tree;
    return Locked(t, -1, [&] {
        BTCursor cur;
        if (auto* e = static_cast<LMapEntry*>(BTSearch(t, key, &cur))) {
            FreeValue(map, e->value);
            e->value = value;
            return 0;
        }
        const LMapEntry entry = {key, value};
        return BTInsert(t, &entry, &cur) ? 1 : -1;
    });
}

int LMapGet(LMap* map, const void* key, void** out)
{
    BTree* t = map->tree;
    return Locked(t, 0, [&] {
        auto* e = static_cast<LMapEntry*>(BTSearch(t, key, nullptr));
        if (!e)
            return 0;
        if (out)
            *out = e->value;
        return 1;
    });
}

void LMapUnset(LMap* map, const void* key)
{
    BTree* t = map->tree;
    Locked(t, 0, [&] {
        BTCursor cur;
        if (auto* e = static_cast<LMapEntry*>(BTSearch(t, key, &cur))) {
            FreeValue(map, e->value);
            BTDelete(t, &cur);
        }
        return 0;
    });
}

void LMapEnumerate(LMap* map, LMapVisitFn fn, void* user)
{
    BTree* t = map->tree;
    Locked(t, 0, [&] {
        BTCursor cur;
        for (auto* e = static_cast<LMapEntry*>(BTFirst(t, &cur)); e;
             e = static_cast<LMapEntry*>(BTNext(t, &cur)))
            fn(user, e->key, e->value);
        return 0;
    });
}

void LMapClear(LMap* map)
{
    BTree* t = map->tree;
    Locked(t, 0, [&] {
        if (map->free) {
            BTCursor cur;
            for (auto* e = static_cast<LMapEntry*>(BTFirst(t, &cur)); e;
                 e = static_cast<LMapEntry*>(BTNext(t, &cur)))
                FreeValue(map, e->value);
        }
        BTClear(t);
        return 0;
    });
}

void LMapDestroy(LMap* map)
{
    if (!map)
        return;
    LMapClear(map);
    BTDestroy(map->tree); // deletes the lock too
    FreeHeap(map, sizeof(LMap));
}

} // extern "C"
