// file_ref_async.cpp -- background folder scans: the file service's worker
// scans into a private reference, and its asynchronous port announces the
// result on the main thread.
#include <sollum/debug.h>
#include <sollum/ckpt.h>
#include <sollum/fileref.h>
#include <sollum/heap.h>
#include <sollum/port.h>
#include <sollum/worker.h>

#include "file_ref_internal.h"

namespace {

// One background scan, from the work list to the announcement.
struct ScanWork
{
    char* path;
    FileRef* ref; // the private reference once scanned; handed to the done function
    void* reserved;
    FileRefScanFn workerFunction;
    FileRefScanFn doneFunction;
    void* key1;
    void* key2;
};

RWorker* s_worker = nullptr;
Port* s_port = nullptr;

constexpr uint32_t kScanDone = 1;

void FreeWork(ScanWork* w)
{
    if (w->ref)
        FileRefFree(w->ref);
    StringFree(w->path);
    FreeHeap(w, sizeof(ScanWork));
}

bool Selected(const ScanWork* w, void* key1, void* key2)
{
    return w->key1 == key1 && (!key2 || w->key2 == key2);
}

// On the worker thread.
void ScanItem(RWorker*, void* item, void** out, void*)
{
    auto* w = static_cast<ScanWork*>(item);
    *out = w;
    FileRef* ref = CkptGuard<FileRef*>(nullptr, [&] { return FileRefScanPrivate(w->path, 1000); });
    if (!ref)
        return;
    w->ref = ref;
    if (w->workerFunction)
        w->workerFunction(w->key1, w->key2, ref);
}

// On the worker thread, after each item: queue the announcement.
void ScanFinished(RWorker*, void* result, void*)
{
    auto* w = static_cast<ScanWork*>(result);
    if (!w)
        return;
    const int queued = CkptGuard(0, [&] {
        PortNotify(s_port, &s_port, kScanDone, w);
        return 1;
    });
    if (!queued)
        FreeWork(w); // nobody will hear of it
}

// On the main thread, from PortProcessQueued.
void Announce(void*, void*, uint32_t code, void* data)
{
    if (code != kScanDone)
        return;
    auto* w = static_cast<ScanWork*>(data);
    FileRef* ref = w->ref;
    w->ref = nullptr; // the done function's now
    if (w->doneFunction)
        w->doneFunction(w->key1, w->key2, ref);
    else if (ref)
        FileRefFree(ref);
}

// After delivery, or when the event was cleared.
void ReleaseEvent(void* data, uint32_t)
{
    FreeWork(static_cast<ScanWork*>(data));
}

struct Keys
{
    void* key1;
    void* key2;
    bool all;
};

int TestEvent(void* testData, uint32_t, void* data)
{
    auto* k = static_cast<Keys*>(testData);
    return k->all || Selected(static_cast<ScanWork*>(data), k->key1, k->key2);
}

int RemoveQueued(const Keys& keys)
{
    if (!s_worker)
        return 0;
    int removed = 0;
    RWorkerBatchAddWorkBegin(s_worker);
    OrdArray* list = WorkListGetArray(RWorkerBatchGetWorkList(s_worker));
    for (uint32_t i = list->count; i-- > 0;) {
        auto* w = static_cast<ScanWork*>(list->items[i]);
        if (!keys.all && !Selected(w, keys.key1, keys.key2))
            continue;
        OrdRemove(list, w, i);
        FreeWork(w);
        ++removed;
    }
    RWorkerBatchAddWorkEnd(s_worker);
    return removed;
}

void StopAsync()
{
    if (s_worker) {
        RemoveQueued(Keys{nullptr, nullptr, true});
        // The scan that runs now finishes (and queues its event) first.
        RWorker* worker = s_worker;
        RWorkerWaitCompletion(worker, -1);
        RWorkerDestroy(worker);
        s_worker = nullptr;
    }
    if (s_port) {
        Keys all{nullptr, nullptr, true};
        PortAsyncClearEvents(s_port, TestEvent, &all);
        PortDetach(s_port, nullptr);
        PortDestroy(s_port);
        s_port = nullptr;
    }
}

} // namespace

void FileRefAsyncStart()
{
    CkptArm0(0, StopAsync);
    s_port = PortCreate(nullptr, &s_port, nullptr);
    PortSetAsync(s_port, ReleaseEvent);
    if (!PortAttach(s_port, nullptr, Announce))
        CkptRecover(ZTe_FAILED);
    s_worker = RWorkerCreate(nullptr, ScanItem, ScanFinished);
    RWorkerProcessWorkAsync(s_worker, 1, 1, 0);
}

void FileRefAsyncStop()
{
    StopAsync();
}

int FileRefScanAsync(const char* path, void* reserved, FileRefScanFn workerFunction,
                     FileRefScanFn doneFunction, void* key1, void* key2)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!path || !s_worker)
        return 0;
    return CkptInner(0, [&] {
        auto* w = static_cast<ScanWork*>(StdAlloc(sizeof(ScanWork)));
        CkptArm2PS(0, StdFreeArm, w, sizeof(ScanWork));
        w->path = StringCopy(path);
        w->reserved = reserved;
        w->workerFunction = workerFunction;
        w->doneFunction = doneFunction;
        w->key1 = key1;
        w->key2 = key2;
        CkptArm1(0, StringFreeArm, w->path);
        RWorkerAddWork(s_worker, w);
        return 1;
    });
}

int FileRefScanAsyncAbort(void* key1, void* key2)
{
    ZT_ASSERT_MAIN_THREAD();
    return RemoveQueued(Keys{key1, key2, false});
}

void FileRefScanAsyncClearEvents(void* key1, void* key2)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!s_port)
        return;
    Keys keys{key1, key2, false};
    PortAsyncClearEvents(s_port, TestEvent, &keys);
}
