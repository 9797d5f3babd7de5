// util_zone_avb.cpp -- attribute vertex buffers: the kind table, the dispatching
// functions, and the system-memory kind (kind 0).
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/zone.h>

#include <string.h>

namespace {

struct SystemDesc
{
    void* data;
    int32_t count;
    int32_t components;
    int32_t elementSize; // always 4
    int32_t updateState; // -1 when no update is open
    int32_t access;      // set between grab and drop
    int32_t kind;        // 0 float, 1 integer
};

struct SystemBuffer
{
    AVBuffer base; // the operation table
    SystemDesc* desc;
    SystemDesc d;
    int32_t reserved;
    // the data follows
};

constexpr int32_t kElementSize = 4;

inline SystemBuffer* Sys(AVBuffer* b)
{
    return reinterpret_cast<SystemBuffer*>(b);
}

inline size_t DataBytes(const SystemDesc& d)
{
    return static_cast<size_t>(d.count) * static_cast<size_t>(d.components) * kElementSize;
}

void SysDestroy(AVBuffer* b)
{
    FreeHeap(b, sizeof(SystemBuffer) + DataBytes(Sys(b)->d));
}

int SysUpdateBegin(AVBuffer* b, int value)
{
    Sys(b)->d.updateState = value;
    return 1;
}

int SysUpdateEnd(AVBuffer* b)
{
    Sys(b)->d.updateState = -1;
    return 1;
}

void* SysGrab(AVBuffer* b, int index, int count)
{
    SystemDesc& d = Sys(b)->d;
    // A range that would leave the buffer is refused: a writer that counted
    // fewer elements than it writes gets null instead of memory past the end.
    if (index < 0 || count < 0 || index > d.count || count > d.count - index)
        return nullptr;
    d.access = 1;
    return static_cast<char*>(d.data) + static_cast<ptrdiff_t>(index) * d.components * kElementSize;
}

int SysDrop(AVBuffer* b)
{
    Sys(b)->d.access = 0;
    return 1;
}

int SysSet(AVBuffer* b, int index, const void* data, int bytes)
{
    SystemDesc& d = Sys(b)->d;
    const size_t offset = static_cast<size_t>(index) * d.components * kElementSize;
    // Writes that would leave the buffer are refused.
    if (index < 0 || bytes < 0 || offset > DataBytes(d) || static_cast<size_t>(bytes) > DataBytes(d) - offset)
        return 0;
    memcpy(static_cast<char*>(d.data) + offset, data, static_cast<size_t>(bytes));
    return 1;
}

const AVBOps kSystemOps = {SysDestroy, SysUpdateBegin, SysUpdateEnd, SysGrab, SysDrop, SysSet};

AVBuffer* SysCreate(int count, int components, const void* data, int kind)
{
    const bool valid = count >= 0 && components >= 0
        && static_cast<uint64_t>(count) * static_cast<uint64_t>(components) * kElementSize
            < (uint64_t(1) << 46);
    const size_t bytes = valid ? static_cast<size_t>(count) * components * kElementSize : 0;
    auto* b = valid ? static_cast<SystemBuffer*>(AllocHeap(sizeof(SystemBuffer) + bytes)) : nullptr;
    if (!b) {
        DBSprintf("vbo", "-- system AVB allocation failure (%d x %d x %d)\n", kElementSize, count,
                  components);
        CkptRecover(ZTe_OUTOFMEMORY);
        return nullptr;
    }
    b->base.ops = &kSystemOps;
    b->desc = &b->d;
    b->d.data = b + 1;
    b->d.count = count;
    b->d.components = components;
    b->d.elementSize = kElementSize;
    b->d.updateState = -1;
    b->d.access = 0;
    b->d.kind = kind;
    b->reserved = 0;
    if (data && bytes)
        memcpy(b->d.data, data, bytes);
    return &b->base;
}

AVBuffer* SysCreateV(int count, int components, const void* data)
{
    return SysCreate(count, components, data, 0);
}

AVBuffer* SysCreateI(int count, int components, const void* data)
{
    return SysCreate(count, components, data, 1);
}

const AVBKind* s_kinds[AVB_KIND_COUNT] = {&AVBSystemKind, nullptr, nullptr, nullptr};

const AVBKind* KindOf(int kind)
{
    return kind >= 0 && kind < AVB_KIND_COUNT ? s_kinds[kind] : nullptr;
}

} // namespace

extern "C" {

const AVBKind AVBSystemKind = {SysCreateV, SysCreateI};

const AVBKind* AVBSetDefinition(int kind, const AVBKind* definition)
{
    if (kind < 0 || kind >= AVB_KIND_COUNT)
        return nullptr;
    s_kinds[kind] = definition;
    return definition;
}

AVBuffer* AVBCreateV(int kind, int count, int components, const void* data)
{
    const AVBKind* k = KindOf(kind);
    return k && k->createV ? k->createV(count, components, data) : nullptr;
}

AVBuffer* AVBCreateI(int kind, int count, int components, const void* data)
{
    const AVBKind* k = KindOf(kind);
    return k && k->createI ? k->createI(count, components, data) : nullptr;
}

void AVBDestroy(AVBuffer* buffer)
{
    if (buffer)
        buffer->ops->destroy(buffer);
}

int AVBUpdateBegin(AVBuffer* buffer, int value)
{
    return buffer->ops->updateBegin(buffer, value);
}

int AVBUpdateEnd(AVBuffer* buffer)
{
    return buffer->ops->updateEnd(buffer);
}

void* AVBGrab(AVBuffer* buffer, int index, int count)
{
    return buffer->ops->grab(buffer, index, count);
}

int AVBDrop(AVBuffer* buffer)
{
    return buffer->ops->drop(buffer);
}

int AVBSet(AVBuffer* buffer, int index, const void* data, int bytes)
{
    return buffer->ops->set(buffer, index, data, bytes);
}

void* AVBGetSystemData(AVBuffer* buffer, int* elementSize, int* components, int* count, int* kind)
{
    if (!buffer || buffer->ops != &kSystemOps)
        return nullptr;
    const SystemDesc* d = Sys(buffer)->desc;
    if (elementSize)
        *elementSize = d->elementSize;
    if (components)
        *components = d->components;
    if (count)
        *count = d->count;
    if (kind)
        *kind = d->kind;
    return d->data;
}

} // extern "C"
