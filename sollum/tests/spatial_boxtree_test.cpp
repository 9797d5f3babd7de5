// Box tree: leaves, the split and fold rules, lazy rebuilding, enumeration
// with and without a test (a ray test checked against a brute-force loop),
// clearing, and a failed build.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include <sollum/boxtree.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>

namespace {

struct Item
{
    void* link; // the tree's word
    float box[6];
    int id;
};

const float* GetBox(void*, void* e, float*)
{
    return static_cast<Item*>(e)->box;
}

struct TreeDeleter
{
    void operator()(BoxTree* t) const { BoxTreeDestroy(t); }
};
using TreePtr = std::unique_ptr<BoxTree, TreeDeleter>;

std::vector<Item> Items(int n, unsigned seed, float spread = 100, float size = 3)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0, spread), sz(0, size);
    std::vector<Item> items(n);
    for (int i = 0; i < n; i++) {
        Item& it = items[i];
        it.id = i;
        for (int a = 0; a < 3; a++) {
            it.box[a] = pos(rng);
            it.box[3 + a] = it.box[a] + sz(rng);
        }
    }
    return items;
}

TreePtr Tree(std::vector<Item>& items)
{
    TreePtr t(BoxTreeCreate(nullptr, GetBox));
    for (Item& it : items) {
        if (!t) // the sweeps failed its allocation: the caller stops
            break;
        BoxTreeAddElement(t.get(), &it);
    }
    return t;
}

int Yes(void*, const float*, const float*)
{
    return 1;
}

int Collect(void* user, void* e)
{
    static_cast<std::vector<int>*>(user)->push_back(static_cast<Item*>(e)->id);
    return 0;
}

int CountList(void* head)
{
    int n = 0;
    for (void* e = head; e; e = *static_cast<void**>(e))
        n++;
    return n;
}

// Every node's box holds its elements and its children; every element once.
void CheckNode(const BoxTreeNode* n, std::multiset<int>& seen)
{
    for (void* e = n->elements; e; e = *static_cast<void**>(e)) {
        const Item* it = static_cast<Item*>(e);
        seen.insert(it->id);
        for (int a = 0; a < 3; a++) {
            EXPECT_LE(n->box[a], it->box[a]);
            EXPECT_GE(n->box[3 + a], it->box[3 + a]);
        }
    }
    for (const BoxTreeNode* c : n->child) {
        if (!c)
            continue;
        for (int a = 0; a < 3; a++) {
            EXPECT_LE(n->box[a], c->box[a]);
            EXPECT_GE(n->box[3 + a], c->box[3 + a]);
        }
        CheckNode(c, seen);
    }
}

struct Ray
{
    double o[3], d[3];
};

int RayTest(void* user, const float* mn, const float* mx)
{
    const Ray* r = static_cast<Ray*>(user);
    double t0 = 0, t1 = INFINITY;
    for (int a = 0; a < 3; a++) {
        if (r->d[a] == 0) {
            if (r->o[a] < mn[a] || r->o[a] > mx[a])
                return 0;
            continue;
        }
        double u = (mn[a] - r->o[a]) / r->d[a], v = (mx[a] - r->o[a]) / r->d[a];
        if (u > v)
            std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    return t0 <= t1;
}

TEST(BoxTree, SmallTreeIsOneLeaf)
{
    std::vector<Item> items = Items(8, 1);
    TreePtr t = Tree(items);
    ASSERT_NE(t, nullptr);
    std::vector<std::vector<float>> tested;
    auto record = [](void* user, const float* mn, const float* mx) {
        static_cast<std::vector<std::vector<float>>*>(user)->push_back(
            {mn[0], mn[1], mn[2], mx[0], mx[1], mx[2]});
        return 1;
    };
    EXPECT_EQ(BoxTreeEnumerate(t.get(), &tested, record, [](void*, void*) { return 0; }), 0);
    EXPECT_EQ(t->built, 1);
    for (const BoxTreeNode* c : t->root.child)
        EXPECT_EQ(c, nullptr);
    ASSERT_EQ(tested.size(), 9u);
    std::vector<float> uni(items[0].box, items[0].box + 6);
    for (const Item& it : items)
        for (int a = 0; a < 3; a++) {
            uni[a] = std::min(uni[a], it.box[a]);
            uni[3 + a] = std::max(uni[3 + a], it.box[3 + a]);
        }
    EXPECT_EQ(tested[0], uni);
    // Then the elements in list order: the last added first.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(tested[1 + i], std::vector<float>(items[7 - i].box, items[7 - i].box + 6));
}

TEST(BoxTree, SplitAndFold)
{
    // Identical zero-size boxes stay together in the root.
    std::vector<Item> same(40);
    for (int i = 0; i < 40; i++)
        same[i] = Item{nullptr, {1, 2, 3, 1, 2, 3}, i};
    TreePtr s = Tree(same);
    ASSERT_NE(s, nullptr);
    std::vector<int> got;
    BoxTreeEnumerate(s.get(), &got, Yes, Collect);
    EXPECT_EQ(got.size(), 40u);
    EXPECT_EQ(CountList(s->root.elements), 40);
    for (const BoxTreeNode* c : s->root.child)
        EXPECT_EQ(c, nullptr);

    // Eight near the low corner and one at the high corner: the lone one is
    // folded back into the root, the eight form child 0.
    std::vector<Item> nine(9);
    for (int i = 0; i < 8; i++)
        nine[i] = Item{nullptr, {0.1f * i, 0, 0, 0.1f * i, 0, 0}, i};
    nine[8] = Item{nullptr, {10, 10, 10, 10, 10, 10}, 8};
    TreePtr n = Tree(nine);
    ASSERT_NE(n, nullptr);
    got.clear();
    BoxTreeEnumerate(n.get(), &got, Yes, Collect);
    EXPECT_EQ(got.size(), 9u);
    ASSERT_EQ(CountList(n->root.elements), 1);
    EXPECT_EQ(static_cast<Item*>(n->root.elements)->id, 8);
    ASSERT_NE(n->root.child[0], nullptr);
    EXPECT_EQ(CountList(n->root.child[0]->elements), 8);
    for (int i = 1; i < 8; i++)
        EXPECT_EQ(n->root.child[i], nullptr);

    // A large element reaching across the centre stays high in the tree.
    std::vector<Item> many = Items(300, 2);
    many.push_back(Item{nullptr, {0, 0, 0, 100, 100, 100}, 300});
    TreePtr m = Tree(many);
    ASSERT_NE(m, nullptr);
    BoxTreeEnumerate(m.get(), nullptr, Yes, [](void*, void*) { return 0; });
    bool inRoot = false;
    for (void* e = m->root.elements; e; e = *static_cast<void**>(e))
        inRoot = inRoot || static_cast<Item*>(e)->id == 300;
    EXPECT_TRUE(inRoot);
    std::multiset<int> seen;
    CheckNode(&m->root, seen);
    EXPECT_EQ(seen.size(), many.size());
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), many.size());
}

TEST(BoxTree, EnumerationAgreesWithBruteForce)
{
    std::vector<Item> items = Items(500, 3);
    TreePtr t = Tree(items);
    ASSERT_NE(t, nullptr);

    // Without a test every element is visited, built or not.
    std::vector<int> all;
    BoxTreeEnumerate(t.get(), &all, nullptr, Collect);
    EXPECT_EQ(all.size(), 500u);

    std::mt19937 rng(4);
    std::uniform_real_distribution<double> pos(-20, 120), dir(-1, 1);
    for (int r = 0; r < 100; r++) {
        Ray ray{{pos(rng), pos(rng), pos(rng)}, {dir(rng), dir(rng), dir(rng)}};
        std::vector<int> got, want;
        struct Both
        {
            Ray* ray;
            std::vector<int>* got;
        } both{&ray, &got};
        BoxTreeEnumerate(
            t.get(), &both,
            [](void* u, const float* mn, const float* mx) {
                return RayTest(static_cast<Both*>(u)->ray, mn, mx);
            },
            [](void* u, void* e) {
                static_cast<Both*>(u)->got->push_back(static_cast<Item*>(e)->id);
                return 0;
            });
        for (Item& it : items)
            if (RayTest(&ray, it.box, it.box + 3))
                want.push_back(it.id);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "ray " << r;
    }
    EXPECT_EQ(t->built, 1);
    all.clear();
    BoxTreeEnumerate(t.get(), &all, nullptr, Collect);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 500u);
    for (int i = 0; i < 500; i++)
        EXPECT_EQ(all[i], i);
}

TEST(BoxTree, AddingRebuildsAndVisitsStop)
{
    std::vector<Item> items = Items(100, 5);
    Item extra{nullptr, {500, 500, 500, 501, 501, 501}, 100};
    TreePtr t = Tree(items);
    ASSERT_NE(t, nullptr);
    std::vector<int> got;
    BoxTreeEnumerate(t.get(), &got, Yes, Collect);
    EXPECT_EQ(t->built, 1);
    BoxTreeAddElement(t.get(), &extra);
    EXPECT_EQ(t->built, 0);
    EXPECT_EQ(CountList(t->root.elements), 101);
    Ray ray{{500.5, 500.5, 0}, {0, 0, 1}};
    got.clear();
    struct Both
    {
        Ray* ray;
        std::vector<int>* got;
    } both{&ray, &got};
    BoxTreeEnumerate(
        t.get(), &both,
        [](void* u, const float* mn, const float* mx) { return RayTest(static_cast<Both*>(u)->ray, mn, mx); },
        [](void* u, void* e) {
            static_cast<Both*>(u)->got->push_back(static_cast<Item*>(e)->id);
            return 0;
        });
    EXPECT_EQ(got, std::vector<int>{100});
    EXPECT_EQ(t->built, 1);

    // The first non-zero visit answer ends the walk and is returned.
    int calls = 0;
    EXPECT_EQ(BoxTreeEnumerate(t.get(), &calls, Yes,
                               [](void* u, void*) { return ++*static_cast<int*>(u) == 5 ? -3 : 0; }),
              -3);
    EXPECT_EQ(calls, 5);
    calls = 0;
    EXPECT_EQ(BoxTreeEnumerate(t.get(), &calls, nullptr,
                               [](void* u, void*) { return ++*static_cast<int*>(u) == 7 ? 2 : 0; }),
              2);
    EXPECT_EQ(calls, 7);

    BoxTreeInvalidate(t.get());
    EXPECT_EQ(t->built, 0);
    EXPECT_EQ(CountList(t->root.elements), 101);
    for (const BoxTreeNode* c : t->root.child)
        EXPECT_EQ(c, nullptr);
}

TEST(BoxTree, ClearHandsOverEveryElement)
{
    std::vector<Item> items = Items(200, 6);
    std::vector<int> cleared;
    TreePtr u(BoxTreeCreate(&cleared, GetBox));
    ASSERT_NE(u, nullptr);
    for (Item& it : items)
        BoxTreeAddElement(u.get(), &it);
    BoxTreeEnumerate(u.get(), nullptr, Yes, [](void*, void*) { return 0; });
    ASSERT_EQ(u->built, 1);
    BoxTreeClear(u.get(), [](void* ctx, void* e) {
        static_cast<std::vector<int>*>(ctx)->push_back(static_cast<Item*>(e)->id);
    });
    std::sort(cleared.begin(), cleared.end());
    ASSERT_EQ(cleared.size(), 200u);
    for (int i = 0; i < 200; i++)
        EXPECT_EQ(cleared[i], i);
    EXPECT_EQ(u->built, 0);
    EXPECT_EQ(u->root.elements, nullptr);
    int visits = 0;
    EXPECT_EQ(BoxTreeEnumerate(u.get(), &visits, nullptr,
                               [](void* v, void*) { return ++*static_cast<int*>(v), 0; }),
              0);
    EXPECT_EQ(visits, 0);
}

TEST(BoxTree, FailedBuildLeavesEveryElementInTheRoot)
{
    std::vector<Item> items = Items(300, 7);
    TreePtr t = Tree(items);
    ASSERT_NE(t, nullptr);
    StdSetAllocFailHook([](size_t) { return 1; });
    std::vector<int> got;
    EXPECT_EQ(BoxTreeEnumerate(t.get(), &got, Yes, Collect), 0);
    StdSetAllocFailHook(nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(t->built, 0);
    EXPECT_EQ(CountList(t->root.elements), 300);
    for (const BoxTreeNode* c : t->root.child)
        EXPECT_EQ(c, nullptr);
    BoxTreeEnumerate(t.get(), &got, Yes, Collect);
    EXPECT_EQ(got.size(), 300u);
}

} // namespace
