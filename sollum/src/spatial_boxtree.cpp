// spatial_boxtree.cpp -- the box tree.
#include <sollum/boxtree.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <math.h>
#include <string.h>

namespace {

constexpr int kLeafCount = 8;
constexpr double kReach = 0.15;

inline void*& Link(void* element)
{
    return *static_cast<void**>(element);
}

inline void PushHead(void*& head, void* element)
{
    Link(element) = head;
    head = element;
}

// Moves every element of the subtree's child nodes to the head of the root's
// list and frees those nodes.
void Collapse(BoxTreeNode* node, BoxTreeNode* root)
{
    for (BoxTreeNode*& c : node->child) {
        if (!c)
            continue;
        Collapse(c, root);
        for (void* e = c->elements; e;) {
            void* next = Link(e);
            PushHead(root->elements, e);
            e = next;
        }
        FreeHeap(c, sizeof(BoxTreeNode));
        c = nullptr;
    }
}

void CollapseArm(void* tree)
{
    auto* t = static_cast<BoxTree*>(tree);
    Collapse(&t->root, &t->root);
    t->built = 0;
}

void FreeChildren(BoxTreeNode* node)
{
    for (BoxTreeNode*& c : node->child) {
        if (!c)
            continue;
        FreeChildren(c);
        FreeHeap(c, sizeof(BoxTreeNode));
        c = nullptr;
    }
}

void BuildNode(BoxTree* t, BoxTreeNode* node)
{
    if (!node->elements)
        return;
    float scratch[6];
    int count = 0;
    for (void* e = node->elements; e; e = Link(e), count++) {
        const float* b = t->getBox(t->context, e, scratch);
        if (count == 0) {
            memcpy(node->box, b, sizeof node->box);
            continue;
        }
        for (int a = 0; a < 3; a++) {
            if (b[a] < node->box[a])
                node->box[a] = b[a];
            if (b[3 + a] > node->box[3 + a])
                node->box[3 + a] = b[3 + a];
        }
    }
    if (count <= kLeafCount)
        return;
    bool point = true;
    for (int a = 0; a < 3; a++)
        point = point && DCompare(node->box[a], node->box[3 + a]) == 0;
    if (point)
        return;

    double centre[3], largest = 0.0;
    for (int a = 0; a < 3; a++) {
        centre[a] = (double(node->box[a]) + double(node->box[3 + a])) / 2.0;
        const double ext = double(node->box[3 + a]) - double(node->box[a]);
        if (ext > largest)
            largest = ext;
    }
    const double reach = kReach * largest;

    // Distribute into local lists first: the children are allocated only
    // once it is known which are needed.
    void* lists[8] = {};
    int counts[8] = {};
    void* stay = nullptr;
    int stayCount = 0;
    for (void* e = node->elements; e;) {
        void* next = Link(e);
        const float* b = t->getBox(t->context, e, scratch);
        bool across = false;
        int index = 0;
        for (int a = 0; a < 3; a++) {
            const double mid = (double(b[a]) + double(b[3 + a])) / 2.0;
            const double half = fabs(double(b[3 + a]) - double(b[a])) / 2.0;
            const double o = mid - centre[a];
            if (half - fabs(o) > reach)
                across = true;
            if (o > 0.0)
                index |= 1 << a;
        }
        if (across) {
            PushHead(stay, e);
            stayCount++;
        } else {
            PushHead(lists[index], e);
            counts[index]++;
        }
        e = next;
    }
    node->elements = stay;
    for (int i = 0; i < 8; i++) {
        if (!lists[i])
            continue;
        auto* c = static_cast<BoxTreeNode*>(AllocHeap(sizeof(BoxTreeNode)));
        if (!c) {
            // Every element back into the node before the failure goes on.
            Collapse(node, node);
            for (void*& l : lists)
                for (void* e = l; e;) {
                    void* next = Link(e);
                    PushHead(node->elements, e);
                    e = next;
                }
            CkptRecover(ZTe_OUTOFMEMORY);
            return;
        }
        memset(c, 0, sizeof *c);
        c->elements = lists[i];
        lists[i] = nullptr;
        node->child[i] = c;
    }

    // Fold small children back while few elements stay.
    while (stayCount <= 7) {
        int best = -1;
        for (int i = 0; i < 8; i++)
            if (node->child[i] && counts[i] < 16 && (best < 0 || counts[i] < counts[best]))
                best = i;
        if (best < 0 || counts[best] > 3 || stayCount + counts[best] > kLeafCount)
            break;
        BoxTreeNode* c = node->child[best];
        for (void* e = c->elements; e;) {
            void* next = Link(e);
            PushHead(node->elements, e);
            e = next;
        }
        stayCount += counts[best];
        FreeHeap(c, sizeof(BoxTreeNode));
        node->child[best] = nullptr;
    }
    for (BoxTreeNode* c : node->child)
        if (c)
            BuildNode(t, c);
}

int VisitAll(const BoxTreeNode* n, void* user, BoxTreeVisitFn visit)
{
    for (void* e = n->elements; e;) {
        void* next = Link(e); // the visit may not keep the element
        if (int r = visit(user, e))
            return r;
        e = next;
    }
    for (const BoxTreeNode* c : n->child)
        if (c)
            if (int r = VisitAll(c, user, visit))
                return r;
    return 0;
}

int VisitTested(const BoxTree* t, const BoxTreeNode* n, void* user, BoxTreeTestFn test, BoxTreeVisitFn visit)
{
    float scratch[6];
    for (void* e = n->elements; e;) {
        void* next = Link(e);
        const float* b = t->getBox(t->context, e, scratch);
        if (test(user, b, b + 3))
            if (int r = visit(user, e))
                return r;
        e = next;
    }
    for (const BoxTreeNode* c : n->child) {
        if (!c || !test(user, c->box, c->box + 3))
            continue;
        if (int r = VisitTested(t, c, user, test, visit))
            return r;
    }
    return 0;
}

} // namespace

BoxTree* BoxTreeCreate(void* context, BoxTreeGetBoxFn getBox)
{
    return CkptInner<BoxTree*>(nullptr, [&] {
        auto* t = static_cast<BoxTree*>(StdAlloc(sizeof(BoxTree)));
        t->getBox = getBox;
        t->context = context;
        return t;
    });
}

void BoxTreeAddElement(BoxTree* t, void* element)
{
    BoxTreeInvalidate(t);
    PushHead(t->root.elements, element);
}

void BoxTreeInvalidate(BoxTree* t)
{
    if (t->built)
        CollapseArm(t);
}

int BoxTreeEnumerate(BoxTree* t, void* user, BoxTreeTestFn test, BoxTreeVisitFn visit)
{
    if (!test)
        return VisitAll(&t->root, user, visit);
    if (!t->built) {
        CkptInnerVoid([&] {
            CkptArm1(0, CollapseArm, t);
            BuildNode(t, &t->root);
            t->built = 1;
        });
        if (!t->built)
            return 0; // no frame outside: the failure is latched
    }
    if (!test(user, t->root.box, t->root.box + 3))
        return 0;
    return VisitTested(t, &t->root, user, test, visit);
}

void BoxTreeClear(BoxTree* t, BoxTreeClearFn fn)
{
    // Every element comes back to the root first, then goes to fn.
    Collapse(&t->root, &t->root);
    for (void* e = t->root.elements; e;) {
        void* next = Link(e);
        if (fn)
            fn(t->context, e);
        e = next;
    }
    t->root.elements = nullptr;
    t->built = 0;
}

void BoxTreeDestroy(BoxTree* t)
{
    if (!t)
        return;
    FreeChildren(&t->root);
    FreeHeap(t, sizeof(BoxTree));
}
