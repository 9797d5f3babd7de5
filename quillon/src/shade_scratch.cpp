// shade_scratch.cpp -- per-thread scratch vectors of the shader tree's
// filters. Render threads evaluate one filter on many samples at once; each
// thread keeps its own vector per filter, found through a thread-local table
// keyed by the scratch's serial number (never reused, so a table entry of a
// destroyed filter never answers for a new one at the same address). The
// scratch owns every vector made for it; the lock is taken only when a
// thread makes its vector.
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "shade_internal.h"

struct ShadeScratch
{
    uint64_t serial;
    void* type;
    std::mutex lock;
    std::vector<GenVector*> made;
};

namespace {

std::atomic<uint64_t> s_serial{1};

// A thread's vectors by scratch serial. Entries of destroyed scratches stay
// until the table is emptied; past this size it is emptied (a live scratch
// then makes the thread a second vector, freed with the scratch).
constexpr size_t kTableLimit = 4096;

struct ThreadTable
{
    std::unordered_map<uint64_t, GenVector*> vectors;
};

ThreadTable& Table()
{
    thread_local ThreadTable table;
    return table;
}

} // namespace

ShadeScratch* ShadeScratchCreate(void* vectorType)
{
    return CkptInner<ShadeScratch*>(nullptr, [&] {
        void* block = StdAlloc(sizeof(ShadeScratch));
        CkptArm2PS(0, StdFreeArm, block, sizeof(ShadeScratch));
        auto* scratch = new (block) ShadeScratch;
        scratch->serial = s_serial.fetch_add(1, std::memory_order_relaxed);
        scratch->type = vectorType ? XObjectAddRef(vectorType) : nullptr;
        return scratch;
    });
}

void ShadeScratchDestroy(ShadeScratch* scratch)
{
    if (!scratch)
        return;
    for (GenVector* v : scratch->made)
        GVDestroy(v);
    if (scratch->type)
        XObjectRelease(scratch->type);
    scratch->~ShadeScratch();
    FreeHeap(scratch, sizeof(ShadeScratch));
}

GenVector* ShadeScratchVector(ShadeScratch* scratch)
{
    ThreadTable& table = Table();
    auto found = table.vectors.find(scratch->serial);
    if (found != table.vectors.end())
        return found->second;
    return CkptInner<GenVector*>(nullptr, [&] {
        if (table.vectors.size() >= kTableLimit)
            table.vectors.clear();
        {
            std::lock_guard<std::mutex> hold(scratch->lock);
            scratch->made.reserve(scratch->made.size() + 1);
        }
        GenVector* v = GVCreate("sample", scratch->type, 0);
        if (!v)
            CkptRecover(ZTe_OUTOFMEMORY);
        {
            std::lock_guard<std::mutex> hold(scratch->lock);
            scratch->made.push_back(v); // reserved: cannot fail
        }
        // From here the scratch owns the vector, whatever the table does.
        table.vectors.emplace(scratch->serial, v);
        return v;
    });
}

int ShadeScratchCount(ShadeScratch* scratch)
{
    std::lock_guard<std::mutex> hold(scratch->lock);
    return static_cast<int>(scratch->made.size());
}
