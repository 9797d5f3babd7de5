// psys_replicator.cpp -- the "replicator" item type: a locator that places
// a copy ("replica") of one of its source items at every particle of its
// particle source, with seeded random choice and jitter. This file holds
// the type with its channels, the links of the "particle" graph, the source
// test and the enumeration of replicas.
//
// Sections: Type, Links, Source test, Enumeration.
//
// Replicators may name each other as sources (scenes may hold such links):
// every expansion of a replicator goes through the enumeration, which keeps
// a stack of the replicators being expanded on this thread and gives
// nothing for one already on it, so nested and mutual replicators end.
#include <string.h>

#include <algorithm>
#include <vector>

#include <ztsurface.h>
#include <zttableau.h>
#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/hygraph.h>
#include <sollum/mathmatrix.h>
#include <sollum/ord.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/evalmod.h>
#include <quillon/group.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/psys.h>
#include <quillon/xfrm.h>

#include "psys_internal.h"

// --- Type ---

namespace {

int32_t s_type = 0;

const TextHint kSourceHints[] = {{0, "particle"}, {1, "surface"}, {2, "polygon"}, {0, "=repli-source"}, {0, nullptr}};

void AddChannels()
{
    constexpr int32_t kXYZ = 2;
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "seed", 0, 0.0, "integer"},
        {CINECHAN_INTEGER, nullptr, 401, 0.0, nullptr},
        {CINECHAN_BEGIN, "posRand", 0, 0.0, "distance"},
        {CINECHAN_VECTOR, nullptr, kXYZ, 0.0, nullptr},
        {CINECHAN_BEGIN, "rotRand", 0, 0.0, "angle"},
        {CINECHAN_VECTOR, nullptr, kXYZ, 0.0, nullptr},
        {CINECHAN_BEGIN, "sclRand", 0, 0.0, "percent"},
        {CINECHAN_VECTOR, nullptr, kXYZ, 0.0, nullptr},
        {CINECHAN_BEGIN, "sclUniform", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
        {CINECHAN_BEGIN, "source", 0, 0.0, "integer"},
        {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
        {CINECHAN_HINTS, nullptr, 0, 0.0, kSourceHints},
        {CINECHAN_BEGIN, "faceCamEnable", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "faceCamPlanar", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "density", 0, 0.0, "percent"},
        {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
        {CINECHAN_BEGIN, "dispDensity", 0, 0.0, "percent"},
        {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
        {CINECHAN_BEGIN, "hierarchy", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "timeOffset", 0, 0.0, "time"},
        {CINECHAN_BEGIN, "timeRange", 0, 0.0, "time"},
        {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
    };
    if (!CinePackageAddChannelTags(nullptr, tags, static_cast<int>(sizeof(tags) / sizeof(tags[0]))))
        CkptRecover(ZTe_FAILED);
}

} // namespace

void PSysDefineReplicatorType()
{
    // The package and type last as long as the scene database's run.
    if (CinePackageFind("replicator")) {
        s_type = CineLookupType("replicator");
        return;
    }
    if (!CinePackageDefine("replicator"))
        CkptRecover(ZTe_FAILED);
    AddChannels();
    s_type = CineDefineType(0, ILOC_TYPE_LOCATOR, "replicator");
    if (s_type <= 0)
        CkptRecover(ZTe_FAILED);
    CineTypeAddTag(s_type, "isMaskItem", ".");
    PSysRegisterReplicatorSource();
}


// --- Links ---

namespace {

HyGraph* ParticleGraph(CineItem* item)
{
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    CinemaGraph* graph = scene ? CinemaGraphLookup(scene, PSYS_GRAPH_PARTICLE) : nullptr;
    return graph ? CinemaGraphHyGraph(graph) : nullptr;
}

bool IsReplicator(CineItem* item)
{
    return item && s_type > 0 && CineItemTestType(item, s_type);
}

bool IsGroup(CineItem* item)
{
    return item && CineItemTestType(item, GROUP_ITEM_TYPE);
}

// A group, a replicator, or an item with a tableau source and a surface.
bool IsValidKind(CineItem* item)
{
    if (!item)
        return false;
    if (IsGroup(item) || IsReplicator(item))
        return true;
    return CineItemSupportIfc(item, GUIDLookup(ZT_GUID_TABLEAUSOURCE)) &&
           CineItemSupportIfc(item, GUIDLookup(ZT_GUID_SURFACEITEM));
}

} // namespace

extern "C" {

int32_t ReplicatorItemType(void)
{
    return s_type;
}

void ReplicatorSetParticle(CineItem* replicator, CineItem* particleSource)
{
    if (particleSource && CineItemContext(particleSource) != CineItemContext(replicator))
        return;
    HyGraph* graph = ParticleGraph(replicator);
    if (!graph)
        return;
    for (int32_t i = HyGraphRevCount(graph, replicator); i > 0; --i)
        HyGraphDeleteLink(graph, HyGraphRevByIndex(graph, replicator, i - 1), replicator);
    if (particleSource && ReplicatorTestParticle(CineItemType(particleSource)))
        CkptMethod(HyGraphAddLink(graph, particleSource, replicator));
}

CineItem* ReplicatorParticle(CineItem* replicator)
{
    HyGraph* graph = ParticleGraph(replicator);
    return graph && HyGraphRevCount(graph, replicator) > 0
               ? static_cast<CineItem*>(HyGraphRevByIndex(graph, replicator, 0))
               : nullptr;
}

CineItem* ParticleReplicator(CineItem* item)
{
    HyGraph* graph = ParticleGraph(item);
    if (!graph || HyGraphFwdCount(graph, item) < 1)
        return nullptr;
    auto* first = static_cast<CineItem*>(HyGraphFwdByIndex(graph, item, 0));
    return IsReplicator(first) ? first : nullptr;
}

void ReplicatorAddSource(CineItem* replicator, CineItem* item)
{
    if (!item || item == replicator || CineItemContext(item) != CineItemContext(replicator))
        return;
    if (HyGraph* graph = ParticleGraph(replicator))
        CkptMethod(HyGraphAddLink(graph, replicator, item));
}

void ReplicatorClearSource(CineItem* replicator)
{
    HyGraph* graph = ParticleGraph(replicator);
    if (!graph)
        return;
    for (int32_t i = HyGraphFwdCount(graph, replicator); i > 0; --i)
        HyGraphDeleteLink(graph, replicator, HyGraphFwdByIndex(graph, replicator, i - 1));
}

int ReplicatorSourceCount(CineItem* replicator)
{
    HyGraph* graph = ParticleGraph(replicator);
    return graph ? HyGraphFwdCount(graph, replicator) : 0;
}

CineItem* ReplicatorSourceByIndex(CineItem* replicator, int index)
{
    HyGraph* graph = ParticleGraph(replicator);
    if (!graph || index < 0 || index >= HyGraphFwdCount(graph, replicator))
        return nullptr;
    return static_cast<CineItem*>(HyGraphFwdByIndex(graph, replicator, index));
}

CineItem* ReplicatorFromSource(CineItem* item, int index)
{
    HyGraph* graph = ParticleGraph(item);
    if (!graph || index < 0 || index >= HyGraphRevCount(graph, item))
        return nullptr;
    return static_cast<CineItem*>(HyGraphRevByIndex(graph, item, index));
}

} // extern "C"

// --- Source test ---

namespace {

struct Visit
{
    std::vector<CineItem*> stack;  // replicators being visited
    std::vector<CineItem*> groups; // groups being visited (member cycles end)
};

int VisitItem(Visit& v, CineItem* x);

int VisitMember(void* data, CineItem* item, int32_t, HyGraph*, const void*, int32_t)
{
    auto* pair = static_cast<std::pair<Visit*, int>*>(data);
    pair->second = std::max(pair->second, VisitItem(*pair->first, item));
    return 0;
}

int VisitItem(Visit& v, CineItem* x)
{
    if (std::find(v.stack.begin(), v.stack.end(), x) != v.stack.end())
        return 2;
    int r = 0;
    if (IsGroup(x) && std::find(v.groups.begin(), v.groups.end(), x) == v.groups.end()) {
        v.groups.push_back(x);
        std::pair<Visit*, int> pair{&v, 0};
        GroupScan(x, 0, VisitMember, GROUP_SCOPE_ITEM, &pair);
        v.groups.pop_back();
        r = std::max(r, pair.second);
    }
    if (IsReplicator(x)) {
        v.stack.push_back(x);
        const int n = ReplicatorSourceCount(x);
        for (int i = 0; i < n; ++i)
            r = std::max(r, VisitItem(v, ReplicatorSourceByIndex(x, i)));
        v.stack.pop_back();
    }
    if (r == 0) {
        Cinema* scene = CineItemContext(x);
        const int n = CineSubItemCount(scene, x);
        for (int i = 0; i < n; ++i)
            r = std::max(r, VisitItem(v, CineSubItemByIndex(scene, x, i)));
        if (n > 0 && r == 2)
            r = 1;
    }
    return r;
}

} // namespace

extern "C" int ReplicatorTestSource(CineItem* replicator, CineItem* item)
{
    if (!IsValidKind(item))
        return 3;
    if (!replicator)
        return 0;
    return CkptGuard(3, [&] {
        Visit v;
        v.stack.push_back(replicator);
        return VisitItem(v, item);
    });
}

// --- Enumeration ---

namespace {

// Replicators being expanded on this thread.
thread_local std::vector<CineItem*> t_expanding;

struct ShuffleEntry
{
    float key;
    int32_t index;
};

int CompareKeys(const void* key, const void* element)
{
    const float a = static_cast<const ShuffleEntry*>(key)->key;
    const float b = static_cast<const ShuffleEntry*>(element)->key;
    return a < b ? -1 : a > b ? 1 : 0;
}

struct Enumeration
{
    CineItem* replicator;
    ReplicaFn fn;
    void* data;
    CineEval* special;
    CineEval* timed; // the special context's twin for time-shifted reads
    std::vector<CineItem*> sources;
    ShuffleEntry* entries;
    OrdArray shuffle;
    float keyCounter;
    int32_t nextIndex;
    float spread; // n x 1.8 at single precision
    double matrix[16];
    double sub[9];
    double jitter[9];
    double time;
    double timeRange;
    double keep;
    float dissolve;
    int32_t keepState;
    int32_t jitterState;
    bool uniform;
    bool particleFrame;
    bool polygon;
    bool hierarchy;
    double scratch[16];
};

double Channel(CineEval* eval, CineItem* item, const char* name)
{
    const int32_t channel = CineItemLookupChannel(item, name);
    return channel >= 0 ? CineEvalChannel(eval, item, channel) : 0.0;
}

int32_t ChannelInt(CineEval* eval, CineItem* item, const char* name)
{
    const int32_t channel = CineItemLookupChannel(item, name);
    return channel >= 0 ? CineEvalChannelInt(eval, item, channel) : 0;
}

int CollectMember(void* data, CineItem* item, int32_t, HyGraph*, const void*, int32_t)
{
    static_cast<std::vector<CineItem*>*>(data)->push_back(item);
    return 0;
}

CineItem* Shown(CineItem* item)
{
    return item && CineItemTestType(item, IMESH_TYPE_INSTANCE) ? IInstGetSource(item) : item;
}


// Bit 1 of the "glstate" flags word: the item is hidden in the views.
bool HiddenInViews(CineEval* eval, CineItem* item)
{
    const auto* state = static_cast<const ILocGLState*>(CineEvalChannelVal(eval, item, ILOC_CHAN_GLSTATE));
    return state && (state->flags & 2u);
}

void Hierarchy(Enumeration& e, CineEval* eval, CineItem* parent, const double* h)
{
    Cinema* scene = CineItemContext(parent);
    const int n = CineSubItemCount(scene, parent);
    for (int i = 0; i < n; ++i) {
        CineItem* child = CineSubItemByIndex(scene, parent, i);
        CineItem* candidate = Shown(child);
        const bool hidden = CineItemTestType(child, ILOC_TYPE_LOCATOR) && HiddenInViews(eval, child);
        if (!hidden && candidate && IsValidKind(candidate) && candidate != e.replicator) {
            double* w = e.scratch;
            if (!XfrmWorldTransform4(eval, child, w))
                Matrix4Ident(w);
            Matrix4Compose(w, h);
            double position[3], m3[9];
            Matrix4GetTranslation(position, w);
            Matrix4GetSubMatrix(m3, w, 1);
            e.fn(e.data, position, m3, NextRandom(&e.jitterState), e.dissolve, candidate);
        }
        Hierarchy(e, eval, child, h);
    }
}

void Step(void* data, const float* p, const double* particle, float id)
{
    Enumeration& e = *static_cast<Enumeration*>(data);
    if (NextRandom(&e.keepState) > e.keep)
        return;
    const float b = NextRandom(&e.keepState);
    CineEval* eval = e.special;
    if (e.timeRange != 0.0) {
        CineEvalSetTime(e.timed, e.time + b * e.timeRange);
        CinemaEvaluate(e.timed);
        eval = e.timed;
    }
    double o[3];
    for (int a = 0; a < 3; ++a)
        o[a] = (2.0 * NextRandom(&e.jitterState) - 1.0) * e.jitter[a];
    if (e.particleFrame) {
        double turned[3];
        MatrixMultiply(turned, particle, o);
        memcpy(o, turned, sizeof(o));
    }
    const double point[3] = {p[0] + o[0], p[1] + o[1], p[2] + o[2]};
    double q[3];
    Matrix4Multiply(q, e.matrix, point);
    double s[3];
    if (e.uniform) {
        s[0] = s[1] = s[2] = (2.0 * NextRandom(&e.jitterState) - 1.0) * e.jitter[6] + 1.0;
    } else {
        for (int a = 0; a < 3; ++a)
            s[a] = (2.0 * NextRandom(&e.jitterState) - 1.0) * e.jitter[6 + a] + 1.0;
    }
    double r[9];
    MatrixIdent(r);
    MatrixScale(r, s);
    double angles[3];
    for (int a = 0; a < 3; ++a)
        angles[a] = (2.0 * NextRandom(&e.jitterState) - 1.0) * e.jitter[3 + a];
    for (int a = 0; a < 3; ++a)
        MatrixRotate(r, angles[a], a);
    if (e.particleFrame)
        MatrixCompose(r, particle);
    MatrixCompose(r, e.sub);
    CineItem* source = nullptr;
    const int n = static_cast<int>(e.sources.size());
    if (n == 1) {
        source = e.sources[0];
    } else {
        auto* entry = static_cast<ShuffleEntry*>(OrdShift(&e.shuffle));
        source = e.sources[static_cast<size_t>(entry->index)];
        entry->key = e.keyCounter + NextRandom(&e.jitterState) * e.spread;
        entry->index = e.nextIndex;
        OrdInsert(&e.shuffle, entry, CompareKeys);
        e.keyCounter += 1.0f;
        e.nextIndex = (e.nextIndex + 1) % n;
    }
    CineItem* item = Shown(source);
    if (!item)
        return;
    e.fn(e.data, q, r, id, e.dissolve, item);
    if (!e.hierarchy || CineSubItemCount(CineItemContext(source), source) == 0 ||
        ReplicatorTestSource(e.replicator, source) != 0)
        return;
    double h[16];
    if (!XfrmWorldTransform4(eval, source, h))
        Matrix4Ident(h);
    if (!Matrix4Invert(h))
        Matrix4Ident(h);
    double placed[16];
    PSysBuild4(placed, r, q);
    Matrix4Compose(h, placed);
    Hierarchy(e, eval, source, h);
}

void DestroyEval(void* eval)
{
    CineEvalDestroy(static_cast<CineEval*>(eval));
}

// The enumeration; e lives in the caller, outside the frame whose actions
// release what it holds.
void Run(Enumeration& e, CineItem* replicator, CineEval* eval, int display, const double* matrix, ReplicaFn fn,
         void* data)
{
    CineItem* particleSource = ReplicatorParticle(replicator);
    if (ReplicatorSourceCount(replicator) == 0 || !particleSource)
        return;
    double k = display ? Channel(eval, replicator, "dispDensity") : 1.0;
    if (!(k > 0.0))
        return;
    k *= Channel(eval, replicator, "density");
    if (!(k > 0.0))
        return;
    e.replicator = replicator;
    e.fn = fn;
    e.data = data;
    e.keep = k > 1.0 ? 1.0 : k;
    const double dissolve = CineEvalChannel(eval, replicator, ILOC_CHAN_DISSOLVE);
    e.dissolve = static_cast<float>(dissolve < 0.0 ? 0.0 : dissolve);
    memcpy(e.matrix, matrix, sizeof(e.matrix));
    Matrix4GetSubMatrix(e.sub, e.matrix, 1);
    e.time = CineEvalTime(eval) + Channel(eval, replicator, "timeOffset");
    e.timeRange = Channel(eval, replicator, "timeRange");
    Cinema* scene = CineItemContext(replicator);
    e.special = CineEvalCreateSpecial(scene, 2);
    if (!e.special)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(1, DestroyEval, e.special);
    CineEvalSetAction(e.special, CineEvalAction(eval));
    CineEvalSetTime(e.special, e.time);
    CinemaEvaluate(e.special);
    if (e.timeRange != 0.0) {
        e.timed = CineEvalCreateSpecial(scene, 2);
        if (!e.timed)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(1, DestroyEval, e.timed);
        CineEvalSetAction(e.timed, CineEvalAction(eval));
    }
    auto* driver = static_cast<IZtChannelWrite*>(CineEvalGetDriver(e.special));
    CkptArm1(1, [](void* d) { if (d) XObjectRelease(d); }, driver);
    const int links = ReplicatorSourceCount(replicator);
    for (int i = 0; i < links; ++i) {
        CineItem* source = ReplicatorSourceByIndex(replicator, i);
        if (IsGroup(source)) {
            GroupScan(source, 0, CollectMember, GROUP_SCOPE_ITEM, &e.sources);
            continue;
        }
        e.sources.push_back(source);
        if (driver && CineItemTestType(source, ILOC_TYPE_LOCATOR))
            CkptMethod(driver->table->Integer(driver, CineItemAsXObject(source), ILOC_CHAN_VISIBLE, 1));
    }
    std::stable_sort(e.sources.begin(), e.sources.end(), [](CineItem* a, CineItem* b) {
        const char* x = CineItemIdentString(a);
        const char* y = CineItemIdentString(b);
        return strcmp(x ? x : "", y ? y : "") < 0;
    });
    const int n = static_cast<int>(e.sources.size());
    if (n == 0)
        return;
    const char* names[9] = {"posRand.X", "posRand.Y", "posRand.Z", "rotRand.X", "rotRand.Y",
                            "rotRand.Z", "sclRand.X", "sclRand.Y", "sclRand.Z"};
    for (int i = 0; i < 9; ++i)
        e.jitter[i] = Channel(eval, replicator, names[i]);
    const int32_t seed = ChannelInt(eval, replicator, "seed");
    e.uniform = ChannelInt(eval, replicator, "sclUniform") != 0;
    e.hierarchy = ChannelInt(eval, replicator, "hierarchy") != 0;
    const int32_t mode = ChannelInt(eval, replicator, "source");
    e.polygon = mode == 2;
    e.particleFrame = mode != 0;
    e.keepState = e.jitterState = seed;
    OrdInit(&e.shuffle);
    CkptArm1(1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &e.shuffle);
    if (n > 1) {
        e.spread = static_cast<float>(n * 1.8);
        const size_t bytes = sizeof(ShuffleEntry) * static_cast<size_t>(2 * n);
        e.entries = static_cast<ShuffleEntry*>(StdAlloc(bytes));
        CkptArm2PS(1, StdFreeArm, e.entries, bytes);
        OrdSetMax(&e.shuffle, static_cast<uint32_t>(2 * n));
        for (int i = 0; i < 2 * n; ++i) {
            e.entries[i].key = static_cast<float>(i) + e.spread * NextRandom(&e.jitterState);
            e.entries[i].index = i % n;
            OrdInsert(&e.shuffle, &e.entries[i], CompareKeys);
        }
        e.keyCounter = static_cast<float>(2 * n);
        e.nextIndex = 0;
    }
    ParticleItemSample(particleSource, e.special, e.polygon ? 1 : 0, e.jitterState, Step, &e);
}

} // namespace

extern "C" {

void ReplicatorEnumerateLocal(CineItem* replicator, CineEval* eval, int display, const double* matrix,
                              ReplicaFn fn, void* data)
{
    if (!replicator || !eval || std::find(t_expanding.begin(), t_expanding.end(), replicator) != t_expanding.end())
        return;
    t_expanding.push_back(replicator);
    Enumeration e{};
    CkptFrame([&] { Run(e, replicator, eval, display, matrix, fn, data); }, [] { CkptSuckCode(nullptr); });
    t_expanding.pop_back();
}

void ReplicatorEnumerate(CineItem* replicator, CineEval* eval, int display, ReplicaFn fn, void* data)
{
    double m[16];
    CineItem* source = ReplicatorParticle(replicator);
    if (!source || !CineItemTestType(source, ILOC_TYPE_LOCATOR) || !XfrmWorldTransform4(eval, source, m))
        Matrix4Ident(m);
    double world[16];
    if (XfrmWorldTransform4(eval, replicator, world))
        Matrix4Compose(m, world);
    ReplicatorEnumerateLocal(replicator, eval, display, m, fn, data);
}

} // extern "C"
