// psys_buffer.cpp -- particle buffers: one particle vector per frame,
// addressed by time at the global frame rate, in a slot array grown in
// steps of 200; the marker block buffers leave in scene files; the particle
// system and shape items, whose types no module registers.
#include <string.h>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/timesys.h>

#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/psys.h>

#include "psys_internal.h"

struct PBuffer
{
    PVector** frames;
    uint32_t reserved;
    int stored;
    int capacity;
};

namespace {

constexpr int kStep = 200;
constexpr const char* kMarker = "-->ParticleData<--";

const BlockDesc kBlocks[] = {{9999, "-p-a-d-"}, {1, "name"}, {2, "frame"}, {3, "param"}, {0, nullptr}};

int SlotOf(double time)
{
    const int frame = TimeToFrame(time, nullptr);
    return frame < 0 ? 0 : frame;
}

// An empty slot array of 200 with an empty vector at frame 0; raises.
void Init(PBuffer* buffer)
{
    auto* frames = static_cast<PVector**>(StdAlloc(kStep * sizeof(PVector*)));
    CkptArm2PS(0, StdFreeArm, frames, kStep * sizeof(PVector*));
    PVector* first = PVCreate();
    if (!first)
        CkptRecover(ZTe_OUTOFMEMORY);
    frames[0] = first;
    buffer->frames = frames;
    buffer->capacity = kStep;
    buffer->stored = 1;
}

// Grows the slot array until slot fits; raises, leaving it as it was.
void Fit(PBuffer* buffer, int slot)
{
    if (slot < buffer->capacity)
        return;
    int capacity = buffer->capacity;
    while (slot >= capacity)
        capacity += kStep;
    if (!buffer->frames)
        buffer->frames = static_cast<PVector**>(StdAlloc(capacity * sizeof(PVector*)));
    else
        buffer->frames = static_cast<PVector**>(StdRealloc(buffer->frames, buffer->capacity * sizeof(PVector*),
                                                            capacity * sizeof(PVector*)));
    buffer->capacity = capacity;
}

void Create(CineItem** out, Cinema* scene, const char* typeName)
{
    const int32_t type = CineLookupType(typeName);
    *out = type > 0 ? CineItemCreate(scene, type) : nullptr;
}

} // namespace

extern "C" {

PBuffer* PBufferCreate(void)
{
    return CkptGuard<PBuffer*>(nullptr, [] {
        auto* buffer = static_cast<PBuffer*>(StdAlloc(sizeof(PBuffer)));
        CkptArm2PS(0, StdFreeArm, buffer, sizeof(PBuffer));
        Init(buffer);
        return buffer;
    });
}

void PBufferInit(PBuffer* buffer)
{
    CkptGuard(0, [&] {
        Init(buffer);
        return 0;
    });
}

void PBufferClear(PBuffer* buffer)
{
    for (int i = 0; i < buffer->capacity; ++i)
        PVDestroy(buffer->frames[i]);
    if (buffer->frames)
        FreeHeap(buffer->frames, buffer->capacity * sizeof(PVector*));
    buffer->frames = nullptr;
    buffer->stored = 0;
    buffer->capacity = 0;
}

void PBufferDestroy(PBuffer* buffer)
{
    if (!buffer)
        return;
    PBufferClear(buffer);
    FreeHeap(buffer, sizeof(PBuffer));
}

void PBufferFlush(PBuffer* buffer)
{
    PBufferClear(buffer);
    CkptGuard(0, [&] {
        buffer->frames = static_cast<PVector**>(StdAlloc(kStep * sizeof(PVector*)));
        buffer->capacity = kStep;
        return 0;
    });
}

void PBufferCopy(PBuffer* dst, PBuffer* src)
{
    CkptGuard(0, [&] {
        Fit(dst, src->stored - 1);
        for (int i = 0; i < src->stored && i < src->capacity; ++i) {
            if (!src->frames[i])
                continue; // an empty slot of the source has nothing to copy
            if (!dst->frames[i]) {
                dst->frames[i] = PVCreate();
                if (!dst->frames[i])
                    CkptRecover(ZTe_OUTOFMEMORY);
            }
            PVCopy(dst->frames[i], src->frames[i]);
        }
        dst->stored = src->stored;
        return 0;
    });
}

void PBufferSetVector(PBuffer* buffer, PVector* pv, double time)
{
    CkptGuard(0, [&] {
        const int slot = SlotOf(time);
        PVector* copy = PVCreate();
        if (!copy)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(0, [](void* p) { PVDestroy(static_cast<PVector*>(p)); }, copy);
        PVCopy(copy, pv);
        Fit(buffer, slot);
        if (buffer->frames[slot])
            PVDestroy(buffer->frames[slot]);
        else
            ++buffer->stored;
        buffer->frames[slot] = copy;
        return 0;
    });
}

PVector* PBufferGetVector(PBuffer* buffer, double time)
{
    const int slot = SlotOf(time);
    return slot < buffer->capacity ? buffer->frames[slot] : nullptr;
}

void PBufferInvalidate(PBuffer* buffer)
{
    for (int i = 0; i < buffer->capacity; ++i)
        if (buffer->frames[i])
            PVInvalidate(buffer->frames[i]);
    if (buffer->capacity > 0 && buffer->frames[0])
        PVClear(buffer->frames[0]);
}

int PBufferCapacity(PBuffer* buffer)
{
    return buffer->capacity;
}

int PBufferStoredCount(PBuffer* buffer)
{
    return buffer->stored;
}

void PBufferWrite(PBuffer*, void* writer)
{
    auto* w = static_cast<IZtBlockWrite*>(writer);
    BlkWriteBlock(w, &kBlocks[1], 0);
    BlkWriteString(w, kMarker);
    BlkWriteEnd(w);
}

void PBufferRead(PBuffer*, void* reader)
{
    auto* r = static_cast<IZtBlockRead*>(reader);
    char name[512];
    while (uint32_t id = BlkFindBlock(r, kBlocks, 0)) {
        if (id == 1)
            BlkReadString(r, name, sizeof(name), 0);
        BlkReadEnd(r);
    }
}

PBuffer* PSysGetBuffer(CineItem*)
{
    return nullptr;
}

CineItem* PSysCreate(Cinema* scene)
{
    CineItem* item = nullptr;
    Create(&item, scene, "psys");
    return item;
}

CineItem* PShapeCreate(Cinema* scene)
{
    CineItem* item = nullptr;
    Create(&item, scene, "pshape");
    return item;
}

} // extern "C"
