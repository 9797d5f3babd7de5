// spatial_voxel.cpp -- uniform voxel grids.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathmatrix.h>
#include <sollum/voxel.h>

#include <math.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr int kMinRes = 2;
constexpr int kMaxRes = 100;

// One thread's gathering state on one grid.
struct USubQuery
{
    USubQuery* next;
    std::thread::id owner;
    SSubObj** list;  // room for count + 1
    uint32_t* marks; // one per element
    int32_t gathered;
    uint32_t stamp;
    int32_t capacity; // count + 1
};

std::atomic<uint64_t> s_serial{0};

} // namespace

// Every thread's state on a grid, found by thread under the lock. Each
// thread also remembers its last few states by the grid's serial number, so
// repeated queries take no lock; a serial is never reused, so a remembered
// state of a destroyed grid is never matched.
struct USubThreads
{
    std::mutex lock;
    USubQuery* head = nullptr;
    uint64_t serial = 0;
};

namespace {

struct CachedQuery
{
    uint64_t serial;
    USubQuery* query;
};
constexpr int kCacheSize = 8;
thread_local CachedQuery t_cache[kCacheSize];
thread_local unsigned t_cacheNext;

void FreeQuery(USubQuery* q)
{
    if (q->list)
        FreeHeap(q->list, sizeof(SSubObj*) * size_t(q->capacity));
    if (q->marks)
        FreeHeap(q->marks, sizeof(uint32_t) * size_t(q->capacity - 1 > 0 ? q->capacity - 1 : 1));
    FreeHeap(q, sizeof(USubQuery));
}

void FreeGrid(USub* g)
{
    if (USubThreads* t = g->threads) {
        while (USubQuery* q = t->head) {
            t->head = q->next;
            FreeQuery(q);
        }
        t->~USubThreads();
        FreeHeap(t, sizeof(USubThreads));
    }
    if (g->cells)
        FreeHeap(g->cells, sizeof(USubCell) * size_t(g->res[0]) * size_t(g->res[1]) * size_t(g->res[2]));
    if (g->refs)
        FreeHeap(g->refs, sizeof(uint32_t) * g->refCount);
    FreeHeap(g, sizeof(USub));
}

void FreeGridArm(void* g)
{
    FreeGrid(static_cast<USub*>(g));
}

int Resolution(double x)
{
    if (!(x >= kMinRes))
        return kMinRes;
    if (x > kMaxRes)
        return kMaxRes;
    return int(x);
}

int VoxelOf(const USub* g, int axis, double c)
{
    const double s = g->scale[axis];
    if (s == 0.0)
        return -1;
    if (c < g->min[axis])
        c = g->min[axis];
    if (c > g->max[axis])
        c = g->max[axis];
    const double v = (c - g->min[axis] + 1e-7) * s;
    if (!(v >= 0.0 && v < 2.0 * kMaxRes))
        return -1; // not a number
    return int(v);
}

template <class T>
void ToVoxel(const USub* g, const T* p, int* voxel)
{
    for (int a = 0; a < 3; a++)
        voxel[a] = VoxelOf(g, a, double(p[a]));
}

bool Inside(const USub* g, const int* v)
{
    for (int a = 0; a < 3; a++)
        if (v[a] < 0 || v[a] >= g->res[a])
            return false;
    return true;
}

USubCell* CellAt(USub* g, int x, int y, int z)
{
    return &g->cells[size_t(x) + size_t(g->res[0]) * (size_t(y) + size_t(g->res[1]) * size_t(z))];
}

// Calls fn(cell) for every in-grid voxel of the element's box widened by one
// voxel, x outermost, then y, then z.
template <class Fn>
void ElementVoxels(USub* g, const SSubObj* e, Fn&& fn)
{
    int lo[3], hi[3];
    ToVoxel(g, e->box, lo);
    ToVoxel(g, e->box + 3, hi);
    for (int a = 0; a < 3; a++) {
        lo[a] = lo[a] - 1 < 0 ? 0 : lo[a] - 1;
        hi[a] = hi[a] + 1 >= g->res[a] ? g->res[a] - 1 : hi[a] + 1;
    }
    for (int x = lo[0]; x <= hi[0]; x++)
        for (int y = lo[1]; y <= hi[1]; y++)
            for (int z = lo[2]; z <= hi[2]; z++)
                fn(CellAt(g, x, y, z));
}

// The walk's end voxels; false when the ray misses the grid's box.
bool WalkEnds(USub* g, const double* o, const double* d, int* from, int* to)
{
    if (g->count == 0)
        return false;
    PrimHit hits[2];
    const int n = PrimObjIntersect(&g->bounds, o, d, hits, 0);
    if (n == 0)
        return false;
    if (n >= 2) {
        ToVoxel(g, hits[0].world, from);
        ToVoxel(g, hits[1].world, to);
    } else {
        ToVoxel(g, o, from);
        ToVoxel(g, hits[0].world, to);
    }
    return true;
}

// The voxels from one end to the other, each step along one axis.
template <class Fn>
int Walk(const int* from, const int* to, Fn&& fn)
{
    int v[3] = {from[0], from[1], from[2]};
    int s[3], d[3];
    for (int a = 0; a < 3; a++) {
        s[a] = (to[a] > from[a]) - (to[a] < from[a]);
        d[a] = to[a] > from[a] ? to[a] - from[a] : from[a] - to[a];
    }
    const int ax = d[0], ay = d[1], az = d[2];
    int exy = ay - ax, exz = az - ax, eyz = ay - az;
    const int steps = ax + ay + az;
    for (int i = 0; i <= steps; i++) {
        if (int r = fn(v))
            return r;
        if (exy < 0 && exz < 0) {
            v[0] += s[0];
            exy += 2 * ay;
            exz += 2 * az;
        } else if ((exy < 0 && exz >= 0) || (exy >= 0 && eyz < 0)) {
            v[2] += s[2];
            exz -= 2 * ax;
            eyz += 2 * ay;
        } else {
            v[1] += s[1];
            exy -= 2 * ax;
            eyz -= 2 * az;
        }
    }
    return 0;
}

USubQuery* ThreadQuery(USub* g)
{
    USubThreads* t = g->threads;
    for (const CachedQuery& c : t_cache)
        if (c.serial == t->serial)
            return c.query;
    const std::thread::id me = std::this_thread::get_id();
    USubQuery* q = CkptInner<USubQuery*>(nullptr, [&] {
        std::lock_guard<std::mutex> hold(t->lock);
        for (USubQuery* k = t->head; k; k = k->next)
            if (k->owner == me)
                return k;
        auto* k = static_cast<USubQuery*>(StdAlloc(sizeof(USubQuery)));
        CkptArm1(
            0, [](void* p) { FreeQuery(static_cast<USubQuery*>(p)); }, k);
        k->owner = me;
        k->capacity = g->count + 1;
        k->stamp = 1;
        k->list = static_cast<SSubObj**>(StdAlloc(sizeof(SSubObj*) * size_t(k->capacity)));
        k->marks = static_cast<uint32_t*>(StdAlloc(sizeof(uint32_t) * size_t(g->count > 0 ? g->count : 1)));
        k->next = t->head;
        t->head = k;
        return k;
    });
    if (q) {
        t_cache[t_cacheNext % kCacheSize] = CachedQuery{t->serial, q};
        t_cacheNext++;
    }
    return q;
}

} // namespace

USub* USubCreate(SSubObj** elements)
{
    return CkptInner<USub*>(nullptr, [&] {
        auto* g = static_cast<USub*>(StdAlloc(sizeof(USub)));
        CkptArm1(0, FreeGridArm, g);
        void* tb = StdAlloc(sizeof(USubThreads));
        g->threads = new (tb) USubThreads;
        g->threads->serial = ++s_serial;
        g->elements = elements;

        int count = 0;
        double mn[3] = {1e24, 1e24, 1e24}, mx[3] = {-1e24, -1e24, -1e24};
        for (SSubObj** e = elements; e && *e; ++e, ++count)
            for (int a = 0; a < 3; a++) {
                const double lo = (*e)->box[a], hi = (*e)->box[3 + a];
                if (lo < mn[a])
                    mn[a] = lo;
                if (hi > mx[a])
                    mx[a] = hi;
            }
        g->count = count;
        double ext[3] = {0, 0, 0};
        if (count > 0) {
            for (int a = 0; a < 3; a++) {
                g->min[a] = mn[a];
                g->max[a] = mx[a];
                ext[a] = mx[a] - mn[a];
            }
        }
        const double mean = (ext[0] + ext[1] + ext[2]) / 3.0;
        const int o = Resolution(floor(sqrt(double(count))));
        for (int a = 0; a < 3; a++) {
            g->res[a] = mean > 0.0 ? Resolution(ext[a] / mean * o) : kMinRes;
            g->scale[a] = ext[a] > 0.0 ? (g->res[a] - 1) / ext[a] : 0.0;
        }

        PrimObj& b = g->bounds;
        b.type = PRIM_CUBE;
        MatrixIdent(b.xfrm);
        MatrixIdent(b.ixfrm);
        for (int a = 0; a < 3; a++) {
            b.position[a] = (g->min[a] + g->max[a]) / 2.0;
            b.size[a] = ext[a] / 2.0;
            b.corner[0][a] = g->min[a];
            b.corner[1][a] = g->max[a];
        }

        const size_t cells = size_t(g->res[0]) * size_t(g->res[1]) * size_t(g->res[2]);
        g->cells = static_cast<USubCell*>(StdAlloc(sizeof(USubCell) * cells));
        // Counting pass; counts are 32-bit, so any number of elements fits.
        size_t total = 0;
        for (int i = 0; i < count; i++)
            ElementVoxels(g, elements[i], [&](USubCell* c) {
                c->count++;
                total++;
            });
        if (total >= UINT32_MAX || total > (SIZE_MAX / sizeof(uint32_t)) - 1)
            CkptRecover(ZTe_OUTOFMEMORY);
        g->refCount = total + 1;
        g->refs = static_cast<uint32_t*>(StdAlloc(sizeof(uint32_t) * g->refCount));
        size_t at = 0;
        for (int x = 0; x < g->res[0]; x++)
            for (int y = 0; y < g->res[1]; y++)
                for (int z = 0; z < g->res[2]; z++) {
                    USubCell* c = CellAt(g, x, y, z);
                    c->run = c->count ? g->refs + at : nullptr;
                    at += c->count;
                    c->count = 0;
                }
        for (int i = 0; i < count; i++)
            ElementVoxels(g, elements[i], [&](USubCell* c) { c->run[c->count++] = uint32_t(i); });
        return g;
    });
}

void USubDestroy(USub* g)
{
    if (g)
        FreeGrid(g);
}

SSubObj* USubIndexToObject(USub* g, int index)
{
    return g->elements[index];
}

void USubVectorToVoxel(USub* g, const double* p, int* voxel)
{
    ToVoxel(g, p, voxel);
}

void USubVectorToVoxelF(USub* g, const float* p, int* voxel)
{
    ToVoxel(g, p, voxel);
}

USubCell* USubVoxelToIndex(USub* g, const int* voxel)
{
    return Inside(g, voxel) ? CellAt(g, voxel[0], voxel[1], voxel[2]) : nullptr;
}

SSubObj** USubIntersect(USub* g, const double* origin, const double* direction)
{
    int from[3], to[3];
    if (!WalkEnds(g, origin, direction, from, to))
        return nullptr;
    USubQuery* q = ThreadQuery(g);
    if (!q)
        return nullptr;
    if (++q->stamp == 0) {
        // The stamp wrapped: old marks could match again.
        memset(q->marks, 0, sizeof(uint32_t) * size_t(g->count));
        q->stamp = 1;
    }
    const uint32_t stamp = q->stamp;
    int n = 0;
    Walk(from, to, [&](const int* v) {
        if (!Inside(g, v))
            return 0;
        const USubCell* c = CellAt(g, v[0], v[1], v[2]);
        for (uint32_t k = 0; k < c->count; k++) {
            const uint32_t i = c->run[k];
            if (q->marks[i] != stamp) {
                q->marks[i] = stamp;
                q->list[n++] = g->elements[i];
            }
        }
        return 0;
    });
    q->list[n] = nullptr;
    q->gathered = n;
    return q->list;
}

int USubRayScanVoxels(USub* g, const double* origin, const double* direction, USubVoxelFn fn, void* a,
                      void* b)
{
    int from[3], to[3];
    if (!fn || !WalkEnds(g, origin, direction, from, to))
        return 0;
    return Walk(from, to, [&](const int* v) { return fn(g, v, a, b); });
}

int USubBoxScanVoxels(USub* g, const double* min, const double* max, USubVoxelFn fn, void* a, void* b)
{
    if (g->count == 0 || !fn)
        return 0;
    int lo[3], hi[3];
    ToVoxel(g, min, lo);
    ToVoxel(g, max, hi);
    for (int a3 = 0; a3 < 3; a3++) {
        if (lo[a3] < 0)
            lo[a3] = 0;
        if (hi[a3] >= g->res[a3])
            hi[a3] = g->res[a3] - 1;
    }
    int v[3];
    for (v[0] = lo[0]; v[0] <= hi[0]; v[0]++)
        for (v[1] = lo[1]; v[1] <= hi[1]; v[1]++)
            for (v[2] = lo[2]; v[2] <= hi[2]; v[2]++)
                if (int r = fn(g, v, a, b))
                    return r;
    return 0;
}
