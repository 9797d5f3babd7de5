// tpipe_path.cpp -- path walking: the path step object "def.pathwalk", the
// block generator "def.baggenerator", and the search for the point of a
// generated path nearest to a position.
//
// Sections: Path step, Block generator, Nearest point.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "tpipe_internal.h"

namespace {

const char kPathWalk[] = "def.pathwalk";
const char kBagGen[] = "def.baggenerator";

// --- Path step ---

struct PathWalk
{
    void* userData;
    int32_t count;
    ToolPathStepFn fn;
};

PathWalk* Walk(void* self)
{
    return static_cast<PathWalk*>(XObjectPtr(self));
}

ZTresult W_Reset(void* self) noexcept
{
    Walk(self)->count = 0;
    return ZTe_OK;
}

ZTresult W_Step(void* self, double t, const double* position) noexcept
{
    return CkptBoundary([&] {
        PathWalk* w = Walk(self);
        if (w->fn)
            w->fn(w->userData, t, position);
        w->count++;
        return ZTe_OK;
    });
}

ZTresult W_Finish(void*) noexcept
{
    return ZTe_OK;
}

IZtPathStepTable s_walkTable = {nullptr, nullptr, nullptr, W_Reset, W_Step, W_Finish};

// --- Block generator ---

struct BagGen
{
    void* last;
    int32_t size;
};

void* B_Make(void* self, void*, void* buffer) noexcept
{
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        auto* g = static_cast<BagGen*>(XObjectPtr(self));
        void* block = StdAlloc(static_cast<size_t>(g->size));
        g->last = block;
        if (buffer)
            memcpy(buffer, block, static_cast<size_t>(g->size));
        return block;
    });
}

ZTresult B_Free(void* self, void* block) noexcept
{
    if (block)
        FreeHeap(block, static_cast<size_t>(static_cast<BagGen*>(XObjectPtr(self))->size));
    return ZTe_OK;
}

IZtBlockGeneratorTable s_bagTable = {nullptr, nullptr, nullptr, B_Make, B_Free};

// --- Nearest point ---

struct Sample
{
    double t;
    double d;
    double p[3];
};

struct NearestState
{
    double query[3];
    int32_t count;
    Sample previous;
    double nearT[3];
    double nearD[3];
    int nearestIsLatest;
    Sample before;
    Sample after;
    double nearest[3];
};

NearestState s_near;

double Dist2(const double* a, const double* b)
{
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

void Copy3(double* out, const double* in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void OnSample(void*, double t, const double* p)
{
    NearestState& s = s_near;
    const double d = Dist2(s.query, p);
    if (s.nearestIsLatest) {
        s.nearestIsLatest = 0;
        s.after = {t, d, {p[0], p[1], p[2]}};
    }
    if (s.count == 0) {
        for (int i = 0; i < 3; ++i) {
            s.nearT[i] = t;
            s.nearD[i] = d;
        }
        s.before = s.after = {t, d, {p[0], p[1], p[2]}};
        Copy3(s.nearest, p);
        s.nearestIsLatest = 1;
    } else if (d < s.nearD[0]) {
        s.nearT[2] = s.nearT[1];
        s.nearD[2] = s.nearD[1];
        s.nearT[1] = s.nearT[0];
        s.nearD[1] = s.nearD[0];
        s.nearT[0] = t;
        s.nearD[0] = d;
        s.before = s.previous;
        s.after = {t, d, {p[0], p[1], p[2]}};
        Copy3(s.nearest, p);
        s.nearestIsLatest = 1;
    } else if (d < s.nearD[1]) {
        s.nearT[2] = s.nearT[1];
        s.nearD[2] = s.nearD[1];
        s.nearT[1] = t;
        s.nearD[1] = d;
    } else if (d < s.nearD[2]) {
        s.nearT[2] = t;
        s.nearD[2] = d;
    }
    s.previous = {t, d, {p[0], p[1], p[2]}};
    s.count++;
}

} // namespace

void TPipeDefinePathObjects()
{
    if (!XCOMSetPacket(kPathWalk, sizeof(PathWalk), nullptr, nullptr)) {
        XCOMDefineObject(kPathWalk, nullptr);
        XCOMSetPacket(kPathWalk, sizeof(PathWalk), nullptr, nullptr);
        XCOMAddInterface(kPathWalk, GUIDLookup(ZT_GUID_PATHSTEP), &s_walkTable);
    }
    if (!XCOMSetPacket(kBagGen, sizeof(BagGen), nullptr, nullptr)) {
        XCOMDefineObject(kBagGen, nullptr);
        XCOMSetPacket(kBagGen, sizeof(BagGen), nullptr, nullptr);
        XCOMAddInterface(kBagGen, GUIDLookup(ZT_GUID_BLOCKGENERATOR), &s_bagTable);
    }
}

void TPipePathShutdown()
{
    if (g_tpipe.pathWalk)
        XObjectRelease(g_tpipe.pathWalk);
    g_tpipe.pathWalk = nullptr;
}

extern "C" {

void* ToolPathStepAllocate(ToolPathStepFn fn, void* userData)
{
    PathWalk data = {userData, 0, fn};
    return XObjectAllocate(kPathWalk, &data, nullptr);
}

void* ToolBagGenAllocate(int blockSize)
{
    BagGen data = {nullptr, blockSize > 0 ? blockSize : 0};
    return XObjectAllocate(kBagGen, &data, nullptr);
}

double NearestPointOnPath(IZtPathGenerator* generator, void* context, const float* position,
                          double* squaredDistance)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_tpipe.pathWalk) {
        g_tpipe.pathWalk = ToolPathStepAllocate(OnSample, nullptr);
        if (!g_tpipe.pathWalk)
            return 0.0;
    }
    NearestState& s = s_near;
    memset(&s, 0, sizeof(s));
    for (int i = 0; i < 3; ++i)
        s.query[i] = position[i];
    generator->table->Walk(generator, context, g_tpipe.pathWalk, 2.1, 0.0, 1.0);

    const Sample& n = s.before.d > s.after.d ? s.after : s.before;
    double v[3], w[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = n.p[i] - s.nearest[i];
        w[i] = s.query[i] - s.nearest[i];
    }
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    double t = s.nearT[0];
    double d = s.nearD[0];
    if (vv != 0.0) {
        const double u = (v[0] * w[0] + v[1] * w[1] + v[2] * w[2]) / vv;
        t = s.nearT[0] + u * (n.t - s.nearT[0]);
        double at[3] = {0.0, 0.0, 0.0};
        generator->table->Position(generator, context, t, at);
        const double e = Dist2(s.query, at);
        if (e < d)
            d = e;
    }
    if (squaredDistance)
        *squaredDistance = d;
    return t;
}

} // extern "C"
