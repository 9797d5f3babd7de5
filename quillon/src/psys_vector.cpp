// psys_vector.cpp -- particle vectors: parallel arrays of particle records,
// one array per packet of the "particle" category, made on first use
// and grown in steps of 200 particles; the four particle packets; the test
// generators; particle vector stacks.
//
// Every packet array holds exactly capacity records, so a block is always
// freed with the size it was made with.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include <quillon/psys.h>
#include <quillon/svec.h>

#include "psys_internal.h"
#include "svec_internal.h"

struct PVector
{
    uint8_t** arrays; // one per packet of the category, null until used
    int count;
    int capacity;
    int dirty;
    int arrayCount; // entries of arrays
};

namespace {

constexpr int kStep = 200;
constexpr const char* const kPacketNames[4] = {PSYS_PACKET_STATE, PSYS_PACKET_DYNA, PSYS_PACKET_SHAPE,
                                               PSYS_PACKET_COLOR};

// --- Packets ---

int InitState(void* packet)
{
    memset(packet, 0, sizeof(PSysState));
    return 1;
}

int InitDynamics(void* packet)
{
    auto* d = static_cast<PSysDynamics*>(packet);
    memset(d, 0, sizeof(*d));
    d->weight = 1.0f;
    return 1;
}

int InitShape(void* packet)
{
    memset(packet, 0, sizeof(PSysShape));
    return 1;
}

int InitColor(void* packet)
{
    auto* c = static_cast<PSysColor*>(packet);
    c->rgba[0] = c->rgba[1] = c->rgba[2] = c->rgba[3] = 1.0f;
    return 1;
}

const VPacketHandlers kHandlers[4] = {
    {InitState, nullptr, nullptr, nullptr, {}, nullptr, nullptr},
    {InitDynamics, nullptr, nullptr, nullptr, {}, nullptr, nullptr},
    {InitShape, nullptr, nullptr, nullptr, {}, nullptr, nullptr},
    {InitColor, nullptr, nullptr, nullptr, {}, nullptr, nullptr},
};
const int kSizes[4] = {sizeof(PSysState), sizeof(PSysDynamics), sizeof(PSysShape), sizeof(PSysColor)};

// The category indexes of the four packets, -1 before the module's start.
int s_packet[4] = {-1, -1, -1, -1};

size_t PacketSize(int packet)
{
    const int size = VPacketSize(PSYS_CATEGORY, packet);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// Initialises records from to to-1 of a packet array through the packet's
// handlers (zeroed when it has none).
void InitRecords(int packet, uint8_t* block, int from, int to)
{
    const size_t size = PacketSize(packet);
    const VPacketHandlers* handlers = nullptr;
    if (void* object = VPacketInterface(PSYS_CATEGORY, packet))
        if (auto* def = static_cast<VPacket*>(XObjectPtr(object)))
            handlers = def->handlers;
    for (int i = from; i < to; ++i) {
        uint8_t* record = block + static_cast<size_t>(i) * size;
        if (!handlers || !handlers->initialise || !handlers->initialise(record))
            memset(record, 0, size);
    }
}

// A new block of capacity records of the packet: the first keep records
// copied from old (when given), the rest initialised.
uint8_t* MakeArray(int packet, int capacity, const uint8_t* old, int keep)
{
    const size_t size = PacketSize(packet);
    auto* block = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(capacity) * size));
    if (old && keep > 0)
        memcpy(block, old, static_cast<size_t>(keep) * size);
    InitRecords(packet, block, old ? keep : 0, capacity);
    return block;
}

void FreeArray(int packet, uint8_t* block, int capacity)
{
    if (block)
        FreeHeap(block, static_cast<size_t>(capacity) * PacketSize(packet));
}

// Makes the pointer array hold at least the category's packet count.
void EnsureArrays(PVector* pv)
{
    const int count = VPacketDefCount(PSYS_CATEGORY);
    if (count <= pv->arrayCount)
        return;
    auto* arrays = static_cast<uint8_t**>(StdAlloc(static_cast<size_t>(count) * sizeof(uint8_t*)));
    if (pv->arrays) {
        memcpy(arrays, pv->arrays, static_cast<size_t>(pv->arrayCount) * sizeof(uint8_t*));
        FreeHeap(pv->arrays, static_cast<size_t>(pv->arrayCount) * sizeof(uint8_t*));
    }
    pv->arrays = arrays;
    pv->arrayCount = count;
}

// Remakes every array of dst at capacity records in one step: from src's
// array of the packet when src has one (all its records), else from dst's
// own (its first records); a packet neither has stays without an array. On
// failure nothing has changed.
void Rebuild(PVector* dst, int capacity, const PVector* src)
{
    const int n = dst->arrayCount;
    const size_t bytes = static_cast<size_t>(n ? n : 1) * sizeof(uint8_t*);
    auto** fresh = static_cast<uint8_t**>(StdAlloc(bytes));
    CkptArm2PS(0, StdFreeArm, fresh, bytes);
    struct Undo
    {
        uint8_t** fresh;
        int n;
        int capacity;
    } undo{fresh, n, capacity};
    CkptArm1(
        0,
        [](void* p) {
            auto* u = static_cast<Undo*>(p);
            for (int j = 0; j < u->n; ++j)
                FreeArray(j, u->fresh[j], u->capacity);
        },
        &undo);
    for (int j = 0; j < n; ++j) {
        const uint8_t* from = src && j < src->arrayCount ? src->arrays[j] : nullptr;
        if (from)
            fresh[j] = MakeArray(j, capacity, from, capacity);
        else if (dst->arrays[j])
            fresh[j] = MakeArray(j, capacity, dst->arrays[j], dst->capacity < capacity ? dst->capacity : capacity);
    }
    for (int j = 0; j < n; ++j) {
        FreeArray(j, dst->arrays[j], dst->capacity);
        dst->arrays[j] = fresh[j];
    }
    FreeHeap(fresh, bytes);
    dst->capacity = capacity;
}

void FreeArrays(PVector* pv)
{
    for (int j = 0; j < pv->arrayCount; ++j) {
        FreeArray(j, pv->arrays[j], pv->capacity);
        pv->arrays[j] = nullptr;
    }
}

// --- Stacks ---

struct VectorOps
{
    static PVector* Create()
    {
        PVector* pv = PVCreate();
        if (!pv)
            CkptRecover(ZTe_OUTOFMEMORY);
        return pv;
    }
    static PVector* Copy(PVector* src)
    {
        PVector* pv = Create();
        CkptArm1(0, [](void* p) { PVDestroy(static_cast<PVector*>(p)); }, pv);
        CkptInnerVoid([&] {
            EnsureArrays(pv);
            PVCopyRaise(pv, src);
        });
        return pv;
    }
    static void Destroy(PVector* pv) { PVDestroy(pv); }
    static void PVCopyRaise(PVector* dst, PVector* src);
};

using VectorStack = FilterStackImpl<VectorOps, PVStackFilter, PVector>;

void VectorOps::PVCopyRaise(PVector* dst, PVector* src)
{
    if (!src || src->capacity == 0)
        return;
    EnsureArrays(dst);
    Rebuild(dst, src->capacity, src);
    dst->count = src->count;
}

void ApplyVector(void* data, PVector* working)
{
    VectorOps::PVCopyRaise(working, static_cast<PVector*>(data));
}

void FreeVector(void* data)
{
    PVDestroy(static_cast<PVector*>(data));
}

const PVStackFilter kApplyVector = {FreeVector, ApplyVector};

PSysState* State(PVector* pv, int i)
{
    return static_cast<PSysState*>(PVPacket(pv, i, s_packet[0]));
}

PSysDynamics* Dyna(PVector* pv, int i)
{
    return static_cast<PSysDynamics*>(PVPacket(pv, i, s_packet[1]));
}

PSysShape* Shape(PVector* pv, int i)
{
    return static_cast<PSysShape*>(PVPacket(pv, i, s_packet[2]));
}

uint32_t FloatBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Adds a particle with position, velocity 0, weight 1, the state's value,
// its index as id and state alive; null records when a packet failed.
int AddGenerated(PVector* pv, const float* position, uint32_t value)
{
    const int i = PVAddParticle(pv);
    if (i < 0)
        return -1;
    PSysDynamics* d = Dyna(pv, i);
    PSysState* s = State(pv, i);
    if (!d || !s)
        return -1;
    memcpy(d->position, position, sizeof(d->position));
    memset(d->velocity, 0, sizeof(d->velocity));
    d->weight = 1.0f;
    s->value = value;
    s->id = i;
    s->state = PSYS_ALIVE;
    return i;
}

// A particle packet of a sample vector, by its place among the four.
void* SamplePacket(GenVector* vector, int which)
{
    const int index = VPacketOffset("sample", kPacketNames[which]);
    return index >= 0 ? GVPacket(vector, index, GV_READ) : nullptr;
}

} // namespace

void PSysDefinePackets()
{
    // The declarations last as long as the vector system's run.
    if (VPacketOffset(PSYS_CATEGORY, PSYS_PACKET_STATE) < 0)
        for (int i = 0; i < 4; ++i)
            VPacketDefine(PSYS_DECLARATION, kPacketNames[i], &kHandlers[i], kSizes[i]);
    // Indexes come with the first lookup in a category: sample vectors made
    // from now on have slots for the packets.
    for (int i = 0; i < 4; ++i) {
        s_packet[i] = VPacketOffset(PSYS_CATEGORY, kPacketNames[i]);
        if (s_packet[i] < 0 || VPacketOffset("sample", kPacketNames[i]) < 0)
            CkptRecover(ZTe_NOTFOUND);
    }
}

extern "C" {

// --- Vectors ---

PVector* PVCreate(void)
{
    return CkptGuard<PVector*>(nullptr, [] {
        auto* pv = static_cast<PVector*>(StdAlloc(sizeof(PVector)));
        CkptArm2PS(0, StdFreeArm, pv, sizeof(PVector));
        EnsureArrays(pv);
        return pv;
    });
}

void PVDestroy(PVector* pv)
{
    if (!pv)
        return;
    FreeArrays(pv);
    if (pv->arrays)
        FreeHeap(pv->arrays, static_cast<size_t>(pv->arrayCount) * sizeof(uint8_t*));
    FreeHeap(pv, sizeof(PVector));
}

void PVClear(PVector* pv)
{
    FreeArrays(pv);
    pv->count = 0;
    pv->capacity = 0;
    pv->dirty = 0;
}

void PVCopy(PVector* dst, PVector* src)
{
    CkptGuard(0, [&] {
        VectorOps::PVCopyRaise(dst, src);
        return 0;
    });
}

void PVInvalidate(PVector* pv)
{
    pv->dirty = 1;
}

int PVDirty(PVector* pv)
{
    return pv->dirty;
}

int PVAddParticle(PVector* pv)
{
    if (pv->capacity > 0 && pv->count >= pv->capacity) {
        const int ok = CkptGuard(0, [&] {
            Rebuild(pv, pv->capacity + kStep, nullptr);
            return 1;
        });
        if (!ok)
            return -1;
    }
    return pv->count++;
}

void PVKillParticle(PVector* pv, int index)
{
    if (PSysState* s = index >= 0 && index < pv->count ? State(pv, index) : nullptr)
        s->state = PSYS_KILLED;
}

int PVDelParticle(PVector* pv, int index)
{
    if (index < 0 || index >= pv->count)
        return pv->count;
    for (int j = 0; j < pv->arrayCount; ++j) {
        uint8_t* block = pv->arrays[j];
        if (!block || index >= pv->capacity)
            continue;
        const size_t size = PacketSize(j);
        const int last = (pv->count < pv->capacity ? pv->count : pv->capacity) - 1;
        memmove(block + static_cast<size_t>(index) * size, block + static_cast<size_t>(index + 1) * size,
                static_cast<size_t>(last - index) * size);
        InitRecords(j, block, last, last + 1);
    }
    return --pv->count;
}

int PVParticleCount(PVector* pv)
{
    return pv->count;
}

void* PVPacket(PVector* pv, int index, int packet)
{
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        EnsureArrays(pv);
        if (packet < 0 || packet >= pv->arrayCount || index < 0)
            return nullptr;
        if (!pv->arrays[packet]) {
            if (pv->capacity == 0) {
                // Particles added before the first array fit in it.
                const int needed = pv->count > index ? pv->count : index + 1;
                pv->capacity = (needed + kStep - 1) / kStep * kStep;
            }
            pv->arrays[packet] = MakeArray(packet, pv->capacity, nullptr, 0);
        }
        if (index >= pv->capacity)
            return nullptr;
        return pv->arrays[packet] + static_cast<size_t>(index) * PacketSize(packet);
    });
}

void* PVGetPacket(PVector* pv, int index, int packet)
{
    if (packet < 0 || packet >= pv->arrayCount || index < 0 || index >= pv->count || index >= pv->capacity)
        return nullptr;
    uint8_t* block = pv->arrays[packet];
    return block ? block + static_cast<size_t>(index) * PacketSize(packet) : nullptr;
}

PSysState* PVStatePacket(PVector* pv, int index)
{
    return State(pv, index);
}

PSysDynamics* PVDynaPacket(PVector* pv, int index)
{
    return Dyna(pv, index);
}

PSysShape* PVShapePacket(PVector* pv, int index)
{
    return Shape(pv, index);
}

PSysColor* PVColorPacket(PVector* pv, int index)
{
    return static_cast<PSysColor*>(PVPacket(pv, index, s_packet[3]));
}

// --- Generators ---

PVector* RandomParticles(float scale, float size, uint32_t tag)
{
    PVector* pv = PVCreate();
    if (!pv)
        return nullptr;
    // A private state seeded as the global generator would be: the same
    // numbers, and the global sequence is left alone.
    int32_t state = 0;
    for (int i = 0; i < 100; ++i) {
        float position[3];
        for (float& x : position)
            x = (2.0f * NextRandom(&state) - 1.0f) * scale * 2.5f;
        const float s = NextRandom(&state) * size * 100.0f;
        const int at = AddGenerated(pv, position, tag);
        PSysShape* shape = at >= 0 ? Shape(pv, at) : nullptr;
        if (!shape)
            break;
        for (int a = 0; a < 3; ++a)
            shape->baseSize[a] = shape->size[a] = s;
    }
    return pv;
}

PVector* PlaneParticles(float halfWidth, float halfDepth, float step)
{
    PVector* pv = PVCreate();
    if (!pv || !(halfWidth > 0.0f) || !(halfDepth > 0.0f) || !(step > 0.0f))
        return pv;
    for (float x = -halfWidth; x < halfWidth; x += step)
        for (float z = -halfDepth; z < halfDepth; z += step) {
            const float position[3] = {x, 0.0f, z};
            if (AddGenerated(pv, position, FloatBits(1.0f)) < 0)
                return pv;
        }
    return pv;
}

GenVector* ParticleToSampleVector(PVector* pv, int index, GenVector* vector)
{
    if (!vector)
        vector = GVCreate("sample", nullptr, 0);
    if (!vector || index < 0 || index >= pv->count)
        return vector;
    for (int j = 0; j < pv->arrayCount; ++j) {
        const void* record = PVGetPacket(pv, index, j);
        const int target = record ? VPacketOffset("sample", VPacketName(PSYS_CATEGORY, j)) : -1;
        if (void* out = target >= 0 ? GVPacket(vector, target, GV_WRITE) : nullptr)
            memcpy(out, record, PacketSize(j));
    }
    return vector;
}

PSysState* SVPStatePacket(GenVector* vector)
{
    return static_cast<PSysState*>(SamplePacket(vector, 0));
}

PSysDynamics* SVPDynaPacket(GenVector* vector)
{
    return static_cast<PSysDynamics*>(SamplePacket(vector, 1));
}

PSysShape* SVPShapePacket(GenVector* vector)
{
    return static_cast<PSysShape*>(SamplePacket(vector, 2));
}

PSysColor* SVPColorPacket(GenVector* vector)
{
    return static_cast<PSysColor*>(SamplePacket(vector, 3));
}

void ParticleToPrimObj(const PSysDynamics* dyna, const PSysShape* shape, PrimObj* prim)
{
    const double position[3] = {dyna->position[0], dyna->position[1], dyna->position[2]};
    PrimObjSetPos(prim, position);
    PSphereSetSize(prim, shape->size[0], shape->size[1], shape->size[2]);
}

// --- Stacks ---

PVStack* PVStackCreate(void)
{
    return reinterpret_cast<PVStack*>(VectorStack::Create());
}

PVStack* PVStackCopy(PVStack* stack)
{
    return reinterpret_cast<PVStack*>(VectorStack::Copy(reinterpret_cast<VectorStack::Stack*>(stack)));
}

void PVStackDestroy(PVStack* stack)
{
    VectorStack::Destroy(reinterpret_cast<VectorStack::Stack*>(stack));
}

int PVStackAddFilter(PVStack* stack, const PVStackFilter* filter, void* data)
{
    return VectorStack::Push(reinterpret_cast<VectorStack::Stack*>(stack), filter, data);
}

int PVStackApplyPVec(PVStack* stack, PVector* pv)
{
    if (PVStackAddFilter(stack, &kApplyVector, pv))
        return 1;
    PVDestroy(pv);
    return 0;
}

PVector* PVStackEvaluate(PVStack* stack)
{
    return VectorStack::Evaluate(reinterpret_cast<VectorStack::Stack*>(stack));
}

} // extern "C"
