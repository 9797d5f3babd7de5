// util_heap.cpp -- heap blocks, engine strings and low-memory clients.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/zeze.h>

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

namespace {

constexpr unsigned long kCompactAfter = 0x400000; // 4 MiB freed

std::atomic<unsigned long> s_freed{0};
std::atomic<int> s_lowMemory{0};
std::atomic<int> s_flushing{0};
#if GLISTEN_FAULT_INJECTION
std::atomic<StdAllocFailHook> s_failHook{nullptr};
std::atomic<StdAllocFailHook> s_sweepHook{nullptr};
#endif

struct RipcordClient
{
    RipcordClient* next;
    RipcordClientFn fn;
};
RipcordClient* s_clients = nullptr;

// The system allocator, with the test build's hooks in front of it.
void* SystemAlloc(size_t size, bool zero)
{
#if GLISTEN_FAULT_INJECTION
    StdAllocFailHook sweep = s_sweepHook.load(std::memory_order_relaxed);
    if (sweep && sweep(size))
        return nullptr;
    StdAllocFailHook hook = s_failHook.load(std::memory_order_relaxed);
    if (hook && hook(size))
        return nullptr;
#endif
    const size_t n = size ? size : 1; // a block of 0 bytes is still a block
    return zero ? calloc(1, n) : malloc(n);
}

void CountFree(size_t size)
{
    const unsigned long total = s_freed.fetch_add(size, std::memory_order_relaxed) + size;
    if (total > kCompactAfter) {
        // Only one thread wins the reset, so compaction runs once per 4 MiB.
        unsigned long expected = total;
        if (s_freed.compare_exchange_strong(expected, 0, std::memory_order_relaxed)) {
            malloc_trim(0);
            DBLprintf(3, "calling heapmin\n");
        }
    }
}

// A failed allocation: report it and fail the innermost frame. While the
// low-memory clients run, nothing is reported or marked, but the caller is
// still failed rather than handed an unusable block.
void AllocFailed(size_t size)
{
    if (s_flushing.load())
        CkptRecover(ZTe_OUTOFMEMORY);
    else
        RipcordArmCleanup(size);
}

} // namespace

extern "C" {

void* StdAlloc(size_t size)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        void* block = SystemAlloc(size, true);
        if (!block)
            AllocFailed(size);
        return block;
    });
}

void* AllocHeap(size_t size)
{
    return SystemAlloc(size, false);
}

void FreeHeap(void* block, size_t size)
{
    free(block);
    CountFree(size);
}

void StdFreeArm(void* block, size_t size)
{
    FreeHeap(block, size);
}

void* StdRealloc(void* block, size_t oldSize, size_t newSize)
{
    void* fresh = nullptr;
    if (newSize != 0) {
        fresh = CkptInner<void*>(nullptr, [&]() -> void* {
            void* b = SystemAlloc(newSize, false);
            if (!b) {
                AllocFailed(newSize);
                return nullptr;
            }
            if (oldSize >= newSize) {
                memcpy(b, block, newSize);
            } else {
                if (oldSize)
                    memcpy(b, block, oldSize);
                memset(static_cast<char*>(b) + oldSize, 0, newSize - oldSize);
            }
            return b;
        });
        if (!fresh)
            return nullptr; // the old block stays with its owner
    }
    if (oldSize != 0)
        FreeHeap(block, oldSize);
    return fresh;
}

char* StringCopy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(StdAlloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

void StringFree(char* text)
{
    if (!text)
        return;
    const size_t n = strlen(text) + 1;
    FreeHeap(text, n);
}

void StringFreeArm(void* text)
{
    StringFree(static_cast<char*>(text));
}

void StringSwap(char** slot, const char* text)
{
    CkptInnerVoid([&] {
        char* copy = StringCopy(text);
        StringFree(*slot);
        *slot = copy;
    });
}

void RipcordArmCleanup(size_t size)
{
    if (s_flushing.load())
        return;
    if (OPALmt_ThreadOp(nullptr, OPALMT_IS_MAIN))
        s_lowMemory.store(1);
    if (size == 0)
        return;
    DBLprintf(1, "allocation failed (%ld bytes)\n", static_cast<long>(size));
    CkptRecover(ZTe_OUTOFMEMORY);
}

void RipcordAddClient(RipcordClientFn fn)
{
    CkptInnerVoid([&] {
        auto* node = static_cast<RipcordClient*>(malloc(sizeof(RipcordClient)));
        if (!node)
            CkptRecover(ZTe_OUTOFMEMORY);
        node->fn = fn;
        node->next = s_clients;
        s_clients = node;
    });
}

int RipcordFlushCaches(int mode)
{
    if (mode == -1) {
        s_lowMemory.store(0);
        return 0;
    }
    if (mode == 0 && !s_lowMemory.load())
        return 0;
    if (!OPALmt_ThreadOp(nullptr, OPALMT_IS_MAIN))
        return 0;
    DBLprintf(1, "SYSTEM MEMORY LOW : flushing caches!\n");
    if (s_clients) {
        s_flushing.store(1);
        // A client that fails must not leave the flushing flag set.
        CkptGuard(0, [] {
            for (RipcordClient* c = s_clients; c; c = c->next)
                c->fn();
            return 0;
        });
    }
    s_flushing.store(0);
    s_lowMemory.store(0);
    return 0;
}

unsigned long StdFreedBytes(void)
{
    return s_freed.load();
}

int RipcordLowMemory(void)
{
    return s_lowMemory.load();
}

#if GLISTEN_FAULT_INJECTION
StdAllocFailHook StdSetAllocFailHook(StdAllocFailHook hook)
{
    return s_failHook.exchange(hook);
}

StdAllocFailHook StdSetAllocSweepHook(StdAllocFailHook hook)
{
    return s_sweepHook.exchange(hook);
}
#endif

} // extern "C"
