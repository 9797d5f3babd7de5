// tpipe_preset.cpp -- tool presets in memory: the preset list, creation and
// destruction with undo, names and lookups, copying entries, updating a
// preset from a pipe, inserting, removing, breaking and testing presets,
// the snapshot ".last" and the preset events.
//
// Sections: List, Copies, Creation, Insertion and removal, Breaking,
// Snapshots, Rename, Family, Interface.
#include <string.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include "tpipe_internal.h"

namespace {

const char kSnapshotName[] = ".last";

// --- List ---

void Link(ToolPreset* p)
{
    OrdRemoveElt(&g_tpipe.destroyed, p);
    p->next = nullptr;
    p->prev = g_tpipe.presetsTail;
    if (g_tpipe.presetsTail)
        g_tpipe.presetsTail->next = p;
    else
        g_tpipe.presetsHead = p;
    g_tpipe.presetsTail = p;
}

// Unlinks a preset; it stays on the list of destroyed presets (for undo)
// until the module stops. The caller has made room there.
void Unlink(ToolPreset* p)
{
    if (p->prev)
        p->prev->next = p->next;
    else
        g_tpipe.presetsHead = p->next;
    if (p->next)
        p->next->prev = p->prev;
    else
        g_tpipe.presetsTail = p->prev;
    p->next = p->prev = nullptr;
    OrdAppend(&g_tpipe.destroyed, p);
}

void FreePreset(ToolPreset* p)
{
    ToolPipeDestroy(p->pipe);
    StringFree(p->name);
    FreeHeap(p, sizeof(ToolPreset));
}

// A new preset record; its clean-up on failure covers only its making (the
// caller arms the freeing of the whole record afterwards).
ToolPreset* NewPreset(const char* name)
{
    return CkptInner<ToolPreset*>(nullptr, [&] {
        auto* p = static_cast<ToolPreset*>(StdAlloc(sizeof(ToolPreset)));
        CkptArm2PS(0, StdFreeArm, p, sizeof(ToolPreset));
        p->name = StringCopy(name ? name : "");
        CkptArm1(0, StringFreeArm, p->name);
        p->pipe = ToolPipeCreate();
        return p;
    });
}

void Notify(int event, void* data)
{
    if (g_tpipe.port)
        PortNotify(g_tpipe.port, &g_tpipe.presetsHead, static_cast<uint32_t>(event), data);
}

ToolPreset* Snapshot()
{
    if (!g_tpipe.snapshot)
        g_tpipe.snapshot = CkptInner<ToolPreset*>(nullptr, [] { return NewPreset(kSnapshotName); });
    return g_tpipe.snapshot;
}

int Count(ToolPipe* pipe)
{
    return ToolPipeCount(pipe);
}

// --- Copies ---

void ReleaseArm(void* object)
{
    XObjectRelease(object);
}

// Copies the settings of source's tool into dest's (offering the source an
// empty sequence to learn whether it writes its own).
void CopyAttrs(ToolPipeEntry* dest, ToolPipeEntry* source)
{
    void* empty = TPipeSequenceAllocate(nullptr, nullptr);
    if (!empty)
        CkptRecover(ZTe_FAILED);
    CkptArm1(1, ReleaseArm, empty);
    const ZTresult code = source->toolIfc->table->Sequence
                              ? source->toolIfc->table->Sequence(source->toolIfc, empty)
                              : static_cast<ZTresult>(ZTe_NOTIMPL);
    if (code == ZTe_NOTIMPL) {
        if (AttribCopyAll(dest->tool, source->tool) < 0)
            CkptRecover(ZTe_FAILED);
        if (dest->preset) {
            ConfigValue* lists = TPipeLists(0);
            ConfigValue* cached = lists ? ConfigFindHash(lists, g_tpipe.parms.cache, dest->preset->name) : nullptr;
            if (ConfigValue* item = TPipeFindToolItem(cached, g_tpipe.parms.cacheTool, dest->name))
                TPipeApplyAttrs(item, g_tpipe.parms.cacheAttr, dest->attrs);
        }
    } else {
        TPipeApplyStored(dest);
    }
}

// --- Creation ---

struct CreateRecord
{
    ToolPreset* preset;
    char* name;
    int linked;
};

void FreeCreate(void* data, int32_t)
{
    auto* r = static_cast<CreateRecord*>(data);
    StringFree(r->name);
    FreeHeap(r, sizeof(CreateRecord));
}

void ApplyCreate(void* data, int32_t, void*)
{
    auto* r = static_cast<CreateRecord*>(data);
    ToolPreset* p = r->preset;
    if (r->linked) {
        OrdSetMax(&g_tpipe.destroyed, g_tpipe.destroyed.count + 1);
        TPipeUserToolRemove(p->name);
        Unlink(p);
        TPipeRemoveStored(p->name);
        Notify(TOOLPRESET_DESTROYED, p->name);
        r->linked = 0;
    } else {
        Link(p);
        TPipeUserToolAdd(p->name);
        r->linked = 1;
    }
}

void KeepCreate(ToolPreset* p, int linked)
{
    CkptInnerVoid([&] {
        auto* r = static_cast<CreateRecord*>(StdAlloc(sizeof(CreateRecord)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(CreateRecord));
        r->name = StringCopy(p->name);
        r->preset = p;
        r->linked = linked;
        if (TPipeUndoRecording())
            UndoAddComplete(0, ApplyCreate, r, FreeCreate);
        else
            FreeCreate(r, 0);
    });
}

// --- Insertion and removal ---

struct InsertRecord
{
    ToolPipe* pipe;
    ToolPipe* presetPipe;
    uint32_t task;
    int inserted;
};

bool Reads(ToolPipeEntry* earlier, ToolPipeEntry* later)
{
    void* a = TPipeEntryType(earlier);
    void* b = TPipeEntryType(later);
    if (!a || !b)
        return false;
    const int f = VTypeIntersect(a, b, 1);
    return (f & VTYPE_GET) && !(f & VTYPE_MARK);
}

void InsertStep(InsertRecord* r)
{
    ToolPipe* pipe = r->pipe;
    ToolPreset* l = TPipePresetOf(r->presetPipe);
    if (!l)
        return;
    const bool snapshot = l == g_tpipe.snapshot;
    ToolPipe* source = l->pipe;
    const int n = Count(source);
    for (int t = 0; t < n; ++t) {
        const char* name = TPipeEntry(source, t)->name;
        for (int i = Count(pipe) - 1; i >= 0; --i)
            if (TPipeEntry(pipe, i) && strcmp(TPipeEntry(pipe, i)->name, name) == 0)
                TPipeRetire(pipe, i, 0, 1);
    }
    ToolPreset* link = snapshot ? nullptr : l;
    if (r->task != 0) {
        if (n == 0 || !ToolPipeTaskCooperates(TPipeEntry(source, n - 1)->task))
            ToolPipeClearTask(pipe, r->task);
    } else if (n > 0) {
        ToolPipe* kept = nullptr;
        for (int t = 0; t < n; ++t)
            kept = ToolPipeClearTask(pipe, TPipeEntry(source, t)->task);
        if (kept && !snapshot)
            link = TPipePresetOf(kept);
    }
    for (int t = 0; t < n; ++t) {
        ToolPipeEntry* copy = TPipeCopyEntry(pipe, TPipeEntry(source, t), link, 1);
        if (!copy)
            continue;
        copy->flags &= ~static_cast<uint32_t>(TOOLF_RUNTIME);
        TPipeInsertSorted(pipe, copy);
        for (int j = 0; j < Count(pipe); ++j) {
            ToolPipeEntry* earlier = TPipeEntry(pipe, j);
            if (earlier == copy)
                break;
            if (!(earlier->flags & TOOLF_ENABLED) && Reads(earlier, copy))
                UndoableSetInt(reinterpret_cast<int32_t*>(&earlier->flags),
                               static_cast<int32_t>(earlier->flags | TOOLF_ENABLED));
        }
    }
    r->inserted = 1;
}

void RemoveStep(ToolPipe* pipe, ToolPipe* presetPipe, uint32_t task)
{
    ToolPreset* l = TPipePresetOf(presetPipe);
    if (!l)
        return;
    const int single = Count(l->pipe) == 1;
    for (int i = Count(pipe) - 1; i >= 0; --i) {
        ToolPipeEntry* e = TPipeEntry(pipe, i);
        if (!e)
            continue;
        bool taken = e->preset == l;
        if (!taken && single && e->preset && Count(e->preset->pipe) == 1 &&
            strcmp(TPipeEntry(l->pipe, 0)->name, TPipeEntry(e->preset->pipe, 0)->name) == 0)
            taken = true;
        if (!taken && strcmp(e->name, l->name) == 0) {
            taken = true;
            if (e->preset && !(task != 0 && ToolPipeTaskShouldBeAttr(pipe, task)))
                ToolPipeBreakPreset(pipe, e->preset->name);
            e = TPipeEntry(pipe, i);
            if (!e)
                continue;
        }
        if (!taken)
            continue;
        if (e->flags & TOOLF_ACTIVE)
            ToolPipeDeactivate(pipe, i);
        TPipeCacheRetired(pipe, i);
        TPipeRemoveEntry(pipe, i);
    }
}

void FreeInsert(void* data, int32_t)
{
    FreeHeap(data, sizeof(InsertRecord));
}

void ApplyInsert(void* data, int32_t, void*)
{
    auto* r = static_cast<InsertRecord*>(data);
    if (r->inserted) {
        RemoveStep(r->pipe, r->presetPipe, r->task);
        r->inserted = 0;
    } else {
        InsertStep(r);
    }
}

// --- Breaking ---

struct BreakRecord
{
    ToolPipe* pipe;
    ToolPreset* preset; // the other preset of the two
    char* name;
    uint32_t flags; // the other flags
};

void FreeBreak(void* data, int32_t)
{
    auto* r = static_cast<BreakRecord*>(data);
    StringFree(r->name);
    FreeHeap(r, sizeof(BreakRecord));
}

void SwapBreak(void* data, int32_t, void*)
{
    auto* r = static_cast<BreakRecord*>(data);
    ToolPipeEntry* e = TPipeEntry(r->pipe, ToolPipeNameIndex(r->pipe, r->name));
    if (!e)
        return;
    ToolPreset* p = e->preset;
    const uint32_t f = e->flags;
    e->preset = r->preset;
    e->flags = r->flags;
    r->preset = p;
    r->flags = f;
}

// --- Snapshots ---

struct SnapRecord
{
    ToolPipe* saved;
    int state; // 1 taken, 2 undone
};

void CopyAll(ToolPipe* dest, ToolPipe* source)
{
    for (int i = 0; i < Count(source); ++i)
        if (ToolPipeEntry* copy = TPipeCopyEntry(dest, TPipeEntry(source, i), nullptr, 1))
            TPipeInsertSorted(dest, copy);
}

void FreeSnap(void* data, int32_t)
{
    auto* r = static_cast<SnapRecord*>(data);
    ToolPipeDestroy(r->saved);
    FreeHeap(r, sizeof(SnapRecord));
}

void ApplySnap(void* data, int32_t, void*)
{
    auto* r = static_cast<SnapRecord*>(data);
    if (r->state == 1) {
        ToolPipe* snap = Snapshot()->pipe;
        TPipeEmpty(snap);
        CopyAll(snap, r->saved);
        r->state = 2;
    } else {
        r->state = 1;
    }
}

// --- Rename ---

struct RenameRecord
{
    ToolPreset* preset;
    char* name;
};

void FreeRename(void* data, int32_t)
{
    auto* r = static_cast<RenameRecord*>(data);
    StringFree(r->name);
    FreeHeap(r, sizeof(RenameRecord));
}

void SwapName(void* data, int32_t, void*)
{
    auto* r = static_cast<RenameRecord*>(data);
    char* old = r->preset->name;
    r->preset->name = r->name;
    r->name = old;
    Notify(TOOLPRESET_RENAMED, r->preset->name);
}

} // namespace

// --- Family ---

ToolPreset* TPipePresetOf(ToolPipe* pipe)
{
    if (!pipe)
        return nullptr;
    for (ToolPreset* p = g_tpipe.presetsHead; p; p = p->next)
        if (p->pipe == pipe)
            return p;
    return g_tpipe.snapshot && g_tpipe.snapshot->pipe == pipe ? g_tpipe.snapshot : nullptr;
}

ToolPipeEntry* TPipeCopyEntry(ToolPipe*, ToolPipeEntry* source, ToolPreset* preset, int usePreset)
{
    return CkptGuard<ToolPipeEntry*>(nullptr, [&]() -> ToolPipeEntry* {
        ToolPipeEntry* e = TPipeEntryCreate(source->name);
        if (!e) {
            DBfail(TPIPE_SOURCE, __LINE__, "AttribCopyAll failed", "PToolNodeCopy");
            return nullptr;
        }
        CkptArm1(0, [](void* p) { TPipeEntryFree(static_cast<ToolPipeEntry*>(p)); }, e);
        e->flags = source->flags;
        e->task = source->task;
        e->preset = usePreset ? preset : source->preset;
        StringSwap(&e->order, source->order);
        CopyAttrs(e, source);
        return e;
    });
}

void TPipePresetsShutdown()
{
    if (ToolPreset* s = g_tpipe.snapshot) {
        g_tpipe.snapshot = nullptr;
        FreePreset(s);
    }
    while (ToolPreset* p = g_tpipe.presetsHead) {
        g_tpipe.presetsHead = p->next;
        FreePreset(p);
    }
    g_tpipe.presetsTail = nullptr;
    for (uint32_t i = 0; i < g_tpipe.destroyed.count; ++i)
        FreePreset(static_cast<ToolPreset*>(g_tpipe.destroyed.items[i]));
    OrdFree(&g_tpipe.destroyed);
}

extern "C" {

// --- Interface ---

ToolPipe* ToolPresetCreate(const char* name, ToolPipe* source, int brushOnly)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<ToolPipe*>(nullptr, [&] {
        ToolPreset* p = CkptInner<ToolPreset*>(nullptr, [&] {
            ToolPreset* made = NewPreset(name);
            CkptArm1(0, [](void* q) { FreePreset(static_cast<ToolPreset*>(q)); }, made);
            if (source) {
                TPipeStoreAtCreation(made->name, source);
                for (int i = 0; i < Count(source); ++i) {
                    ToolPipeEntry* e = TPipeEntry(source, i);
                    if (brushOnly && e->task != ZT_TOOLTASK_BRSH && e->task != ZT_TOOLTASK_NOZL)
                        continue;
                    if (ToolPipeEntry* copy = TPipeCopyEntry(made->pipe, e, made, 1))
                        TPipeInsertSorted(made->pipe, copy);
                }
            }
            // Room on the list of destroyed presets, so that an undo that
            // unlinks the preset never fails.
            OrdSetMax(&g_tpipe.destroyed, g_tpipe.destroyed.count + 1);
            return made;
        });
        Link(p);
        TPipeUserToolAdd(p->name);
        Notify(TOOLPRESET_CREATED, p->name);
        KeepCreate(p, 1);
        return p->pipe;
    });
}

void ToolPresetDestroy(ToolPipe* pipe)
{
    ZT_ASSERT_MAIN_THREAD();
    ToolPreset* p = TPipePresetOf(pipe);
    if (!p || p == g_tpipe.snapshot)
        return;
    CkptInnerVoid([&] {
        OrdSetMax(&g_tpipe.destroyed, g_tpipe.destroyed.count + 1);
        TPipeUserToolRemove(p->name);
        Unlink(p);
        TPipeRemoveStored(p->name);
        Notify(TOOLPRESET_DESTROYED, p->name);
        KeepCreate(p, 0);
    });
}

const char* ToolPresetName(ToolPipe* pipe)
{
    ToolPreset* p = TPipePresetOf(pipe);
    return p ? p->name : nullptr;
}

int ToolPresetCount(void)
{
    int n = 0;
    for (ToolPreset* p = g_tpipe.presetsHead; p; p = p->next)
        ++n;
    return n;
}

ToolPipe* ToolPresetByIndex(int index)
{
    ToolPreset* p = g_tpipe.presetsHead;
    for (int i = 0; p && i < index; ++i)
        p = p->next;
    return index >= 0 && p ? p->pipe : nullptr;
}

void ToolPresetSetName(ToolPipe* pipe, const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    ToolPreset* p = TPipePresetOf(pipe);
    if (!p || p == g_tpipe.snapshot)
        return;
    CkptInnerVoid([&] {
        RenameRecord* r = CkptInner<RenameRecord*>(nullptr, [&] {
            auto* made = static_cast<RenameRecord*>(StdAlloc(sizeof(RenameRecord)));
            CkptArm2PS(0, StdFreeArm, made, sizeof(RenameRecord));
            made->name = StringCopy(name ? name : "");
            made->preset = p;
            return made;
        });
        UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
        UndoAddPending(0, SwapName, r, FreeRename);
        UndoBlockEnd();
    });
}

ToolPipe* ToolPresetLookup(const char* name, int create)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name)
        return nullptr;
    for (ToolPreset* p = g_tpipe.presetsHead; p; p = p->next)
        if (strcmp(p->name, name) == 0)
            return p->pipe;
    if (!create || !HostTestServer("tool", name))
        return nullptr;
    return CkptInner<ToolPipe*>(nullptr, [&] {
        ToolPipe* pipe = ToolPresetCreate(name, nullptr, 0);
        if (!pipe)
            CkptRecover(ZTe_FAILED);
        CkptArm1(0, [](void* q) { ToolPresetDestroy(static_cast<ToolPipe*>(q)); }, pipe);
        if (TPipeFillSingle(name, pipe) == 0)
            ToolPipeAdd(pipe, name);
        return pipe;
    });
}

int ToolPresetUpdate(ToolPipe* pipe, int index)
{
    ZT_ASSERT_MAIN_THREAD();
    ToolPipeEntry* at = TPipeEntry(pipe, index);
    ToolPreset* preset = at ? at->preset : nullptr;
    if (!preset || preset->pipe == pipe)
        return 0;
    return CkptInner<int>(0, [&] {
        int count = 0;
        ToolPipe* target = preset->pipe;
        for (int i = 0; i < Count(pipe); ++i) {
            ToolPipeEntry* e = TPipeEntry(pipe, i);
            if (e->preset != preset || (e->flags & TOOLF_LOCKED))
                continue;
            ToolPipeEntry* found = TPipeEntry(target, ToolPipeNameIndex(target, e->name));
            if (!found) {
                ToolPipeEntry* old = TPipeEntry(target, i);
                if (!old)
                    return count;
                if (ToolPipeNameIndex(pipe, old->name) >= 0)
                    continue;
                if (ToolPipeEntry* copy = TPipeCopyEntry(target, e, preset, 1)) {
                    target->entries.items[i] = copy;
                    TPipeEntryFree(old);
                }
                return count;
            }
            const uint32_t saved = e->flags;
            e->flags &= ~0x10004u;
            found->flags = e->flags;
            found->task = e->task;
            StringSwap(&found->order, e->order);
            CkptInnerVoid([&] {
                CkptArm2PI(1, [](void* q, int f) { static_cast<ToolPipeEntry*>(q)->flags = static_cast<uint32_t>(f); },
                           e, static_cast<int>(saved));
                CopyAttrs(found, e);
            });
            count++;
        }
        return count;
    });
}

int ToolPipeInsertPreset(ToolPipe* pipe, ToolPipe* presetPipe, uint32_t task)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        auto* r = CkptInner<InsertRecord*>(nullptr, [&] {
            auto* made = static_cast<InsertRecord*>(StdAlloc(sizeof(InsertRecord)));
            made->pipe = pipe;
            made->presetPipe = presetPipe;
            made->task = task;
            return made;
        });
        CkptInnerVoid([&] {
            CkptArm2PS(0, StdFreeArm, r, sizeof(InsertRecord));
            InsertStep(r);
        });
        if (TPipeUndoRecording())
            UndoAddComplete(0, ApplyInsert, r, FreeInsert);
        else
            FreeInsert(r, 0);
    });
    return 1;
}

void ToolPipeRemovePreset(ToolPipe* pipe, ToolPipe* presetPipe)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] { RemoveStep(pipe, presetPipe, 0); });
}

int ToolPipeBreakPreset(ToolPipe* pipe, const char* presetName)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!presetName)
        return 0;
    return CkptInner<int>(0, [&] {
        // The name may belong to a preset this call re-links entries from.
        char* name = StringCopy(presetName);
        CkptArm1(1, StringFreeArm, name);
        int changed = 0;
        for (int i = 0; i < Count(pipe); ++i) {
            ToolPipeEntry* e = TPipeEntry(pipe, i);
            if (!e->preset || strcmp(e->preset->name, name) != 0)
                continue;
            ToolPipe* single = ToolPresetLookup(e->name, 1);
            ToolPreset* target = TPipePresetOf(single);
            e = TPipeEntry(pipe, ToolPipeNameIndex(pipe, e->name));
            if (!e || !target)
                continue;
            BreakRecord* r = CkptInner<BreakRecord*>(nullptr, [&] {
                auto* made = static_cast<BreakRecord*>(StdAlloc(sizeof(BreakRecord)));
                CkptArm2PS(0, StdFreeArm, made, sizeof(BreakRecord));
                made->name = StringCopy(e->name);
                made->pipe = pipe;
                return made;
            });
            r->preset = e->preset;
            r->flags = e->flags;
            e->preset = target;
            e->flags &= ~static_cast<uint32_t>(TOOLF_LOCKED);
            if (TPipeUndoRecording())
                UndoAddComplete(0, SwapBreak, r, FreeBreak);
            else
                FreeBreak(r, 0);
            changed++;
        }
        return changed;
    });
}

int ToolPipeTestPreset(ToolPipe* pipe, ToolPipe* presetPipe)
{
    ToolPreset* l = TPipePresetOf(presetPipe);
    const int n = Count(presetPipe);
    if (!l || n == 0)
        return 0;
    for (int t = 0; t < n; ++t) {
        const char* name = TPipeEntry(presetPipe, t)->name;
        const int k = ToolPipeNameIndex(pipe, name);
        if (k < 0 || !TPipeEntry(pipe, k)->tool)
            return 0;
        if (l != g_tpipe.snapshot && strcmp(ToolPipePresetName(pipe, k), l->name) != 0)
            return 0;
    }
    return n;
}

ToolPipe* ToolPipeSnapShot(void)
{
    ToolPreset* s = Snapshot();
    return s ? s->pipe : nullptr;
}

void ToolPipeTakeSnapShot(ToolPipe* pipe)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        ToolPipe* snap = ToolPipeSnapShot();
        if (!snap)
            CkptRecover(ZTe_FAILED);
        auto* r = CkptInner<SnapRecord*>(nullptr, [&] {
            auto* made = static_cast<SnapRecord*>(StdAlloc(sizeof(SnapRecord)));
            CkptArm2PS(0, StdFreeArm, made, sizeof(SnapRecord));
            made->saved = ToolPipeCreate();
            CkptArm1(0, [](void* q) { ToolPipeDestroy(static_cast<ToolPipe*>(q)); }, made->saved);
            CopyAll(made->saved, snap);
            made->state = 1;
            return made;
        });
        TPipeEmpty(snap);
        CopyAll(snap, pipe);
        if (TPipeUndoRecording())
            UndoAddComplete(0, ApplySnap, r, FreeSnap);
        else
            FreeSnap(r, 0);
    });
}

int ToolPipeToolRestore(ToolPipe* pipe, int index, const char* presetName, int fromCache)
{
    ZT_ASSERT_MAIN_THREAD();
    ToolPipeEntry* e = TPipeEntry(pipe, index);
    if (!e) {
        DBfail(TPIPE_SOURCE, __LINE__, "ToolPipeName():", "index out of range");
        return 0;
    }
    ConfigValue* lists = TPipeLists(0);
    ConfigParm* hash = fromCache ? g_tpipe.parms.cache : g_tpipe.parms.preset;
    ConfigValue* entry = lists && presetName ? ConfigFindHash(lists, hash, presetName) : nullptr;
    ConfigValue* item =
        TPipeFindToolItem(entry, fromCache ? g_tpipe.parms.cacheTool : g_tpipe.parms.presetTool, e->name);
    if (!item)
        return 0;
    return TPipeApplyAttrs(item, fromCache ? g_tpipe.parms.cacheAttr : g_tpipe.parms.presetAttr, e->attrs);
}

void ToolPresetNotify(int event, void* data)
{
    if (event < 0 || event > 4)
        return;
    if (event == TOOLPRESET_RELOADED)
        data = ToolPresetLookup(static_cast<const char*>(data), 0);
    Notify(event, data);
}

} // extern "C"
