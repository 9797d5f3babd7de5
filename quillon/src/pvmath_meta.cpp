// pvmath_meta.cpp -- mesh metadata kinds: a per-mesh entry in an extra-data
// slot of the 'MESH' container, made by the first validation, marked stale
// by the change reports that meet the kind's change mask (deleted by those
// that meet its delete mask) and validated again with the gathered bits.
//
// A kind defined again with the same name and handler table is the kind
// defined before, so that a definer can stop and start while the mesh
// module stays up. The kinds are freed by the mesh module's last stop.
#include <string.h>

#include <mutex>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/xtra.h>

#include "mesh_internal.h"

struct MeshMetaKind
{
    ListNode node;
    int32_t priority;
    const MeshMetaHandlers* handlers;
    const char* name;
    uint32_t changeMask;
    uint32_t deleteMask;
    XtraSlot* slot; // the mesh's MeshMetaEntry
};

namespace {

// Change bits that refresh a valid entry at once instead of marking it stale.
constexpr uint32_t kRefreshBit = 0x80;
constexpr uint32_t kPolyTypeChange = 0x100;

struct MeshMetaEntry
{
    void* data;
    int32_t valid;
    uint32_t pending; // change bits gathered since the last validation
};

ListHeader s_kinds;
std::recursive_mutex s_lock; // serialises all work on metadata

void EntryFree(void* value, void* user)
{
    auto* entry = static_cast<MeshMetaEntry*>(value);
    auto* kind = static_cast<MeshMetaKind*>(user);
    if (entry->data)
        kind->handlers->destroy(entry->data);
    entry->data = nullptr;
}

void FreeKindArm(void* kind)
{
    FreeHeap(kind, sizeof(MeshMetaKind));
}

// An instance shares its source's data while it differs in nothing the kind
// depends on.
Mesh* Resolve(const MeshMetaKind* kind, Mesh* mesh)
{
    while (mesh->source && !(mesh->delta & (kind->changeMask | kind->deleteMask)))
        mesh = mesh->source;
    return mesh;
}

bool LockRefuses(Mesh* mesh, const MeshMetaKind* kind)
{
    return mesh->metaLockEnable && mesh->metaLockTest
        && !mesh->metaLockTest(mesh->metaLockData, mesh, kind->name);
}

} // namespace

void MeshMetaFreeKinds(void)
{
    if (!s_kinds.head)
        return;
    while (ListNode* n = RemHead(&s_kinds)) {
        auto* kind = reinterpret_cast<MeshMetaKind*>(n);
        XtraFree(kind->slot);
        FreeHeap(kind, sizeof(MeshMetaKind));
    }
    s_kinds = ListHeader{};
}

extern "C" {

MeshMetaKind* MeshMetaDefine(const char* name, const MeshMetaHandlers* handlers, uint32_t changeMask,
                             uint32_t deleteMask)
{
    if (!s_kinds.head)
        NewList(&s_kinds);
    for (ListNode* n = s_kinds.head; n->succ; n = n->succ) {
        auto* kind = reinterpret_cast<MeshMetaKind*>(n);
        if (kind->handlers == handlers && strcmp(kind->name, name) == 0)
            return kind;
    }
    return CkptInner<MeshMetaKind*>(nullptr, [&] {
        auto* kind = static_cast<MeshMetaKind*>(StdAlloc(sizeof(MeshMetaKind)));
        CkptArm1(0, FreeKindArm, kind);
        kind->handlers = handlers;
        kind->name = name;
        kind->changeMask = changeMask;
        kind->deleteMask = deleteMask;
        kind->slot = XtraAlloc(ZT_ID4('M', 'E', 'S', 'H'), nullptr, sizeof(MeshMetaEntry), EntryFree, kind);
        AddTail(&s_kinds, &kind->node);
        return kind;
    });
}

void* MeshMetaValidate(MeshMetaKind* kind, Mesh* mesh)
{
    mesh = Resolve(kind, mesh);
    if (auto* entry = static_cast<MeshMetaEntry*>(XtraFastGet(kind->slot, mesh)); entry && entry->valid)
        return entry->data;
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* entry = static_cast<MeshMetaEntry*>(XtraGet(kind->slot, mesh));
        if (!entry->valid) {
            if (!entry->data) {
                entry->data = kind->handlers->create(mesh);
                entry->pending = kind->changeMask;
            }
            entry->valid = kind->handlers->validate(entry->data, mesh, entry->pending & ~kRefreshBit);
            entry->pending = 0;
        }
        return entry->valid ? entry->data : nullptr;
    });
}

void MeshMetaProcessChanges(uint32_t bits, Mesh* mesh)
{
    if (!s_kinds.head || !mesh->xconArray)
        return;
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    for (ListNode* n = s_kinds.tailpred; n->pred; n = n->pred) {
        auto* kind = reinterpret_cast<MeshMetaKind*>(n);
        auto* entry = static_cast<MeshMetaEntry*>(XtraFastGet(kind->slot, mesh));
        if (!entry)
            continue;
        if (bits & kind->deleteMask) {
            XtraSet(kind->slot, mesh, nullptr);
            continue;
        }
        const uint32_t relevant = bits & kind->changeMask;
        if (!(relevant & ~kRefreshBit) || LockRefuses(mesh, kind))
            continue;
        if ((bits & kRefreshBit) && (kind->changeMask & kRefreshBit) && entry->valid) {
            entry->valid = kind->handlers->validate(entry->data, mesh, relevant);
            continue;
        }
        if (bits == kPolyTypeChange && entry->valid) {
            entry->valid = kind->handlers->validate(entry->data, mesh, relevant);
            continue;
        }
        if (kind->handlers->invalidate)
            kind->handlers->invalidate(entry->data, mesh);
        entry->valid = 0;
        entry->pending |= relevant & ~kRefreshBit;
    }
}

} // extern "C"
