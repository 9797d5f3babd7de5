// spatial_geoloop.cpp -- polygon loops.
#include <sollum/ckpt.h>
#include <sollum/geoloop.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <math.h>
#include <string.h>

namespace {

inline double U(const GeoLoop* l, const double* p)
{
    return p[l->test.first];
}

inline double V(const GeoLoop* l, const double* p)
{
    return p[l->test.second];
}

double Tolerance(const GeoLoop* l)
{
    double m = 0.0;
    for (int a = 0; a < 3; a++) {
        m = fmax(m, fabs(l->box.min[a]));
        m = fmax(m, fabs(l->box.max[a]));
    }
    return fmax(m / MATH_TOLERANCE_DIVISOR, MATH_TOLERANCE_FLOOR);
}

// The crossing count of the point over a closed loop: -1 outside the widened
// box (no crossings), -2 on the outline, else the count.
int Crossings(const GeoLoop* l, const double* p)
{
    const double t = Tolerance(l);
    const int fu = l->test.first, fv = l->test.second;
    const double pu = p[fu], pv = p[fv];
    if (pu < l->box.min[fu] - t || pu > l->box.max[fu] + t || pv < l->box.min[fv] - t
        || pv > l->box.max[fv] + t)
        return -1;
    GeoLoopNode* prev = ListLast<GeoLoopNode>(&l->nodes);
    if (!prev)
        return 0;
    int count = 0;
    for (GeoLoopNode* cur = ListFirst<GeoLoopNode>(&l->nodes); cur; prev = cur, cur = ListNext(cur)) {
        const double cu = U(l, cur->position), cv = V(l, cur->position);
        const double qu = U(l, prev->position), qv = V(l, prev->position);
        const double dU = pu - cu, dV = pv - cv;
        if (fabs(dV) < t && (fabs(dU) < t || (fabs(pv - qv) < t && (pu < qu) != (pu < cu))))
            return -2;
        if ((pv < cv) != (pv < qv)) {
            const double eU = qu - cu, eV = qv - cv;
            const double g = dV * eU / eV - dU;
            if (fabs(g) < t * sqrt(eU * eU + eV * eV) / fabs(eV))
                return -2;
            if (g > 0.0)
                count++;
        }
    }
    return count;
}

GeoLoop* NewLoop(ListHeader* list)
{
    auto* l = static_cast<GeoLoop*>(StdAlloc(sizeof(GeoLoop)));
    NewList(&l->nodes);
    l->ccw = 1;
    l->closed = 1;
    AddTail(list, &l->node);
    return l;
}

GeoLoopNode* NewNode(GeoLoop* l, const double* p, int kind, int user)
{
    return CkptInner<GeoLoopNode*>(nullptr, [&] {
        auto* n = static_cast<GeoLoopNode*>(StdAlloc(sizeof(GeoLoopNode)));
        memcpy(n->position, p, sizeof n->position);
        n->kind = kind;
        n->user = user;
        AddTail(&l->nodes, &n->node);
        l->valid = 0;
        return n;
    });
}

template <class T>
int ListTest(const ListHeader* list, const T* point, double* distance)
{
    const double p[3] = {double(point[0]), double(point[1]), double(point[2])};
    if (distance)
        *distance = INFINITY;
    int total = 0;
    for (const GeoLoop* l : ListItems<GeoLoop>(list)) {
        if (!l->closed)
            continue;
        const int c = Crossings(l, p);
        if (c == -2) {
            if (distance)
                *distance = 0.0;
            return 0;
        }
        if (c > 0)
            total += c;
        if (distance)
            *distance = fmin(*distance, GeoLoopDistToPos(l, p));
    }
    return total & 1 ? 1 : -1;
}

} // namespace

GeoLoop* GeoLoopNew(ListHeader* list, const AxisTest* test)
{
    return CkptInner<GeoLoop*>(nullptr, [&] {
        GeoLoop* l = NewLoop(list);
        if (test)
            l->test = *test;
        else
            AxisTestSet(&l->test, 2);
        return l;
    });
}

GeoLoopNode* GeoLoopAddNode(GeoLoop* loop, double x, double y, double z, int user)
{
    const double p[3] = {x, y, z};
    return NewNode(loop, p, GEOLOOP_POINT, user);
}

GeoLoopNode* GeoLoopAddNodeV(GeoLoop* loop, const double* position, int user)
{
    return NewNode(loop, position, GEOLOOP_POINT, user);
}

void GeoLoopFreeNode(GeoLoopNode* node)
{
    Remove(&node->node);
    FreeHeap(node, sizeof(GeoLoopNode));
}

void GeoLoopFree(GeoLoop* loop)
{
    while (ListNode* n = RemHead(&loop->nodes))
        FreeHeap(n, sizeof(GeoLoopNode));
    Remove(&loop->node);
    FreeHeap(loop, sizeof(GeoLoop));
}

void GeoLoopFreeList(ListHeader* list)
{
    while (GeoLoop* l = ListFirst<GeoLoop>(list))
        GeoLoopFree(l);
}

GeoLoop* GeoLoopCopy(ListHeader* list, const GeoLoop* src)
{
    return CkptInner<GeoLoop*>(nullptr, [&] {
        GeoLoop* l = NewLoop(list);
        CkptArm1(
            0, [](void* p) { GeoLoopFree(static_cast<GeoLoop*>(p)); }, l);
        l->test = src->test;
        memcpy(l->reference, src->reference, sizeof l->reference);
        l->ccw = src->ccw;
        l->closed = src->closed;
        BBoxCopy(&l->box, &src->box);
        for (GeoLoopNode* n = ListFirst<GeoLoopNode>(&src->nodes); n; n = ListNext(n))
            NewNode(l, n->position, n->kind, n->user);
        l->valid = 0;
        return l;
    });
}

int GeoLoopReverse(GeoLoop* loop)
{
    ListHeader reversed;
    NewList(&reversed);
    while (ListNode* n = RemHead(&loop->nodes))
        AddHead(&reversed, n);
    MoveList(&loop->nodes, &reversed);
    for (GeoLoopNode* a = ListFirst<GeoLoopNode>(&loop->nodes); a; a = ListNext(a)) {
        GeoLoopNode* b = ListNext(a);
        if (!b) {
            if (a->kind == GEOLOOP_CUBIC)
                a->kind = GEOLOOP_POINT;
            break;
        }
        if (b->kind == GEOLOOP_CONTROL && a->kind == GEOLOOP_POINT)
            a->kind = GEOLOOP_CUBIC;
        else if (b->kind == GEOLOOP_POINT && a->kind == GEOLOOP_CUBIC)
            a->kind = GEOLOOP_POINT;
    }
    loop->ccw = loop->ccw ? 0 : 1;
    return loop->ccw;
}

int GeoLoopValidate(GeoLoop* loop)
{
    if (loop->valid)
        return 1;
    GeoLoopNode* kept = ListFirst<GeoLoopNode>(&loop->nodes);
    while (kept && kept->kind == GEOLOOP_CONTROL)
        kept = ListNext(kept);
    if (kept) {
        memcpy(loop->reference, kept->position, sizeof loop->reference);
        for (GeoLoopNode* n = ListNext(kept); n;) {
            GeoLoopNode* next = ListNext(n);
            if (n->kind != GEOLOOP_CONTROL) {
                if (DVecEqual(n->position, kept->position, 3))
                    GeoLoopFreeNode(n);
                else
                    kept = n;
            }
            n = next;
        }
    }
    GeoLoopBBox(loop, &loop->box);
    if (loop->closed)
        loop->ccw = GeoLoopArea(loop) > 0.0 ? 1 : 0;
    loop->valid = 1;
    return 1;
}

void GeoLoopListValidate(ListHeader* list)
{
    for (GeoLoop* l : ListItems<GeoLoop>(list))
        GeoLoopValidate(l);
}

void GeoLoopListSetParents(ListHeader* list)
{
    // Every loop first: a loop listed later may contain an earlier one.
    GeoLoopListValidate(list);
    for (GeoLoop* q : ListItems<GeoLoop>(list)) {
        if (!q->closed)
            continue;
        int count = 0;
        GeoLoop* parent = nullptr;
        double best = 0.0;
        for (GeoLoop* r : ListItems<GeoLoop>(list)) {
            if (r == q || !r->closed)
                continue;
            double d = 0.0;
            if (GeoLoopTestPos(r, q->reference, &d) == 1) {
                count++;
                if (!parent || d < best) {
                    parent = r;
                    best = d;
                }
            }
        }
        if (parent)
            q->parent = parent;
        const bool hole = count & 1;
        if ((!hole && !q->ccw) || (hole && q->ccw))
            GeoLoopReverse(q);
    }
}

void GeoLoopBBox(const GeoLoop* loop, BBox* out)
{
    GeoLoopNode* n = ListFirst<GeoLoopNode>(&loop->nodes);
    if (n) {
        BBoxInit(out, n->position);
        for (n = ListNext(n); n; n = ListNext(n))
            BBoxExpand(out, n->position);
    }
    BBoxSetExtent(out);
}

double GeoLoopArea(const GeoLoop* loop)
{
    GeoLoopNode* p0 = ListFirst<GeoLoopNode>(&loop->nodes);
    if (!p0)
        return 0.0;
    const double u0 = U(loop, p0->position), v0 = V(loop, p0->position);
    double sum = 0.0;
    for (GeoLoopNode* a = ListNext(p0); a; a = ListNext(a)) {
        GeoLoopNode* b = ListNext(a);
        if (!b)
            break;
        sum += ((U(loop, a->position) - u0) * (V(loop, b->position) - v0)
                - (V(loop, a->position) - v0) * (U(loop, b->position) - u0))
            / 2.0;
    }
    return sum;
}

int GeoLoopTestPos(const GeoLoop* loop, const double* point, double* distance)
{
    if (!loop->closed)
        return -1;
    if (distance)
        *distance = 0.0;
    const int c = Crossings(loop, point);
    if (c == -2)
        return 0;
    const int r = c > 0 && (c & 1) ? 1 : -1;
    if (distance)
        *distance = GeoLoopDistToPos(loop, point);
    return r;
}

int GeoLoopTestPosF(const GeoLoop* loop, const float* point, double* distance)
{
    const double p[3] = {point[0], point[1], point[2]};
    return GeoLoopTestPos(loop, p, distance);
}

int GeoLoopListTestPos(const ListHeader* list, const double* point, double* distance)
{
    return ListTest(list, point, distance);
}

int GeoLoopListTestPosF(const ListHeader* list, const float* point, double* distance)
{
    return ListTest(list, point, distance);
}

double GeoLoopDistToPos(const GeoLoop* loop, const double* point)
{
    double best = INFINITY;
    GeoLoopNode* prev = ListLast<GeoLoopNode>(&loop->nodes);
    if (!prev)
        return best;
    const double pu = U(loop, point), pv = V(loop, point);
    for (GeoLoopNode* cur = ListFirst<GeoLoopNode>(&loop->nodes); cur; prev = cur, cur = ListNext(cur)) {
        const double dU = U(loop, prev->position) - pu, dV = V(loop, prev->position) - pv;
        const double eU = U(loop, cur->position) - U(loop, prev->position);
        const double eV = V(loop, cur->position) - V(loop, prev->position);
        double value = INFINITY;
        bool any = false;
        if (eU == 0.0 && eV == 0.0) {
            value = fmax(fabs(dU), fabs(dV));
            any = true;
        } else {
            if ((eV > 0.0 && -eV <= dV && dV <= 0.0) || (eV < 0.0 && 0.0 <= dV && dV <= -eV)) {
                value = fabs(dU - dV * eU / eV);
                any = true;
            }
            if ((eU > 0.0 && -eU <= dU && dU <= 0.0) || (eU < 0.0 && 0.0 <= dU && dU <= -eU)) {
                value = fmin(value, fabs(dV - dU * eV / eU));
                any = true;
            }
        }
        if (any)
            best = fmin(best, value);
    }
    return best;
}
