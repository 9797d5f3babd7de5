// spatial_octree.cpp -- the point octree.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/octree.h>

#include <math.h>

namespace {

constexpr uint32_t kCellLimit = 35000000u;
constexpr double kEdgeLimit = 5e-11;
constexpr double kMinRootSize = 1e-5;

OctreeNode* NewNode(double edge, uint32_t i, uint32_t j, uint32_t k)
{
    auto* n = static_cast<OctreeNode*>(StdAlloc(sizeof(OctreeNode)));
    NewList(&n->points);
    n->edge = edge;
    n->cell[0] = i;
    n->cell[1] = j;
    n->cell[2] = k;
    return n;
}

int Octant(const float* p)
{
    return (p[0] < 0.0f ? 1 : 0) | (p[1] < 0.0f ? 2 : 0) | (p[2] < 0.0f ? 4 : 0);
}

void Mirror(const float* p, double* m)
{
    for (int a = 0; a < 3; a++)
        m[a] = fabs(double(p[a]));
}

bool Finite(const float* p)
{
    return isfinite(p[0]) && isfinite(p[1]) && isfinite(p[2]);
}

bool Contains(const OctreeNode* n, const double* m)
{
    for (int a = 0; a < 3; a++) {
        const double d = m[a] - double(n->cell[a]) * n->edge;
        if (!(d >= 0.0 && d <= n->edge))
            return false;
    }
    return true;
}

// The child of the node whose half holds m (the mid-plane goes low).
int HalfIndex(const OctreeNode* n, const double* m)
{
    const double half = n->edge / 2.0;
    int index = 0;
    for (int a = 0; a < 3; a++)
        if (m[a] - double(n->cell[a]) * n->edge > half)
            index |= 1 << a;
    return index;
}

bool HasChildren(const OctreeNode* n)
{
    for (OctreeNode* c : n->child)
        if (c)
            return true;
    return false;
}

OctreeNode* MakeChild(OctreeNode* n, int index)
{
    OctreeNode* c = NewNode(n->edge / 2.0, 2u * n->cell[0] + (index & 1),
                            2u * n->cell[1] + ((index >> 1) & 1), 2u * n->cell[2] + ((index >> 2) & 1));
    n->child[index] = c;
    return c;
}

double RootEdge(const double* m)
{
    double c = m[0] > m[1] ? m[0] : m[1];
    if (m[2] > c)
        c = m[2];
    if (c < kMinRootSize)
        c = kMinRootSize;
    double l = 1.0;
    while (l > c)
        l /= 2.0;
    while (l < c)
        l *= 2.0;
    return l;
}

bool CanSplit(const OctreeNode* n)
{
    return n->cell[0] < kCellLimit && n->cell[1] < kCellLimit && n->cell[2] < kCellLimit
        && n->edge > kEdgeLimit;
}

// Visits the points of the subtree inside the mirrored box [lo, hi]; stops at
// the first non-zero answer of fn(point).
template <class Fn>
int Visit(const OctreeNode* n, const double* lo, const double* hi, Fn& fn)
{
    for (OctreePoint* p : ListItems<OctreePoint>(&n->points)) {
        bool inside = true;
        for (int a = 0; a < 3 && inside; a++) {
            const double v = fabs(double(p->position[a]));
            inside = lo[a] <= v && v <= hi[a];
        }
        if (inside)
            if (int r = fn(p))
                return r;
    }
    bool any = false;
    for (const OctreeNode* c : n->child)
        any = any || c;
    if (!any)
        return 0;
    const double half = n->edge / 2.0;
    double centre[3];
    for (int a = 0; a < 3; a++)
        centre[a] = double(n->cell[a]) * n->edge + half;
    for (int i = 0; i < 8; i++) {
        const OctreeNode* c = n->child[i];
        if (!c)
            continue;
        bool overlaps = true;
        for (int a = 0; a < 3 && overlaps; a++)
            overlaps = (i >> a & 1) ? centre[a] <= hi[a] : centre[a] >= lo[a];
        if (overlaps)
            if (int r = Visit(c, lo, hi, fn))
                return r;
    }
    return 0;
}

template <class Fn>
int ScanBox(const Octree* t, const double* box, Fn& fn)
{
    for (int k = 0; k < 8; k++) {
        const OctreeNode* root = t->root[k];
        if (!root)
            continue;
        double lo[3], hi[3];
        bool skip = false;
        for (int a = 0; a < 3 && !skip; a++) {
            const double mn = box[a], mx = box[3 + a];
            if (k >> a & 1) {
                skip = !(mn <= 0.0);
                lo[a] = -mx > 0.0 ? -mx : 0.0;
                hi[a] = -mn;
            } else {
                skip = !(mx >= 0.0);
                lo[a] = mn > 0.0 ? mn : 0.0;
                hi[a] = mx;
            }
        }
        if (skip)
            continue;
        if (int r = Visit(root, lo, hi, fn))
            return r;
    }
    return 0;
}

void FreeSubtree(OctreeNode* n, OctreeFreeFn freeFn)
{
    for (OctreeNode*& c : n->child) {
        if (c)
            FreeSubtree(c, freeFn);
        c = nullptr;
    }
    while (ListNode* l = RemHead(&n->points)) {
        auto* p = reinterpret_cast<OctreePoint*>(l);
        if (freeFn)
            freeFn(p->data);
        FreeHeap(p, sizeof(OctreePoint));
    }
    FreeHeap(n, sizeof(OctreeNode));
}

} // namespace

Octree* OctreeCreate(int capacity, OctreeFreeFn freeFn)
{
    return CkptInner<Octree*>(nullptr, [&] {
        auto* t = static_cast<Octree*>(StdAlloc(sizeof(Octree)));
        t->freeFn = freeFn;
        t->capacity = capacity;
        return t;
    });
}

void OctreeAddPoint(Octree* t, const float* point, void* data)
{
    // Such a point is never inside a root: the root would double for ever.
    if (!Finite(point))
        return;
    CkptInnerVoid([&] {
        auto* rec = static_cast<OctreePoint*>(StdAlloc(sizeof(OctreePoint)));
        CkptArm2PS(0, StdFreeArm, rec, sizeof(OctreePoint));
        for (int a = 0; a < 3; a++)
            rec->position[a] = point[a];
        rec->data = data;
        double m[3];
        Mirror(point, m);
        OctreeNode*& root = t->root[Octant(point)];
        OctreeNode* leaf;
        if (!root) {
            root = NewNode(RootEdge(m), 0, 0, 0);
            leaf = root;
        } else {
            while (!Contains(root, m)) {
                OctreeNode* up = NewNode(root->edge * 2.0, 0, 0, 0);
                up->child[0] = root;
                root = up;
            }
            leaf = root;
            for (;;) {
                const int i = HalfIndex(leaf, m);
                if (leaf->child[i]) {
                    leaf = leaf->child[i];
                    continue;
                }
                if (HasChildren(leaf))
                    leaf = MakeChild(leaf, i);
                break;
            }
        }
        // Over capacity: the children the split needs are made before the
        // point is linked, so that nothing can fail after that.
        const bool split = leaf->count + 1 > t->capacity && CanSplit(leaf);
        if (split) {
            for (OctreePoint* p : ListItems<OctreePoint>(&leaf->points)) {
                double pm[3];
                Mirror(p->position, pm);
                const int i = HalfIndex(leaf, pm);
                if (!leaf->child[i])
                    MakeChild(leaf, i);
            }
            const int i = HalfIndex(leaf, m);
            if (!leaf->child[i])
                MakeChild(leaf, i);
        }
        AddTail(&leaf->points, &rec->node);
        leaf->count++;
        if (split) {
            while (ListNode* l = RemHead(&leaf->points)) {
                double pm[3];
                Mirror(reinterpret_cast<OctreePoint*>(l)->position, pm);
                OctreeNode* c = leaf->child[HalfIndex(leaf, pm)];
                AddTail(&c->points, l);
                c->count++;
            }
            leaf->count = 0;
        }
    });
}

void* OctreeFind(Octree* t, const float* p)
{
    if (!Finite(p))
        return nullptr;
    const float tol = float(VToleranceF(p));
    double box[6];
    for (int a = 0; a < 3; a++) {
        box[a] = double(p[a]) - double(tol);
        box[3 + a] = double(p[a]) + double(tol);
    }
    OctreePoint* found = nullptr;
    auto match = [&](OctreePoint* q) -> int {
        for (int a = 0; a < 3; a++)
            if (!(fabsf(p[a] - q->position[a]) <= tol))
                return 0;
        found = q;
        return 1;
    };
    ScanBox(t, box, match);
    return found ? found->data : nullptr;
}

int OctreeScanBBox(Octree* t, const double* box, OctreeScanFn fn, void* user)
{
    auto call = [&](OctreePoint* q) -> int { return fn(user, q->position, q->data); };
    return ScanBox(t, box, call);
}

void OctreeClear(Octree* t)
{
    for (OctreeNode*& root : t->root) {
        if (root)
            FreeSubtree(root, t->freeFn);
        root = nullptr;
    }
}

void OctreeDestroy(Octree* t)
{
    if (!t)
        return;
    OctreeClear(t);
    FreeHeap(t, sizeof(Octree));
}
