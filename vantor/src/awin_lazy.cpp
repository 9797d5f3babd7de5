// awin_lazy.cpp -- lazy handlers: callbacks armed now and fired later by the
// event loop, by kind (1 after each dispatch, 2 idle requests, 3 paint-time
// runs).
//
// Runs may nest (a callback that pumps a modal loop): each run has its own
// number, a handler fired in a run carries that number, and handlers marked
// for destruction are unlinked only when no run is in progress.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include <vantor/awin.h>

#include "awin_internal.h"

struct LazyHandler
{
    LazyHandler* next;
    LazyHandler* prev;
    void* data;
    LazyHandlerFn callback;
    void* pane;
    uint32_t kinds;
    int32_t armed;
    int32_t destroy;
    int32_t rearmed;   // armed from inside its own callback
    uint32_t firedRun; // the run that fired it (0: none)
};

namespace {

struct Lazy
{
    LazyHandler* head = nullptr; // newest first
    uint32_t pending = 0;
    LazyHandler* firing = nullptr;
    uint32_t runNumber = 0;
    int32_t depth = 0;
};

Lazy s_lazy;

void Unlink(LazyHandler* h)
{
    if (h->prev)
        h->prev->next = h->next;
    else
        s_lazy.head = h->next;
    if (h->next)
        h->next->prev = h->prev;
}

void FreeDestroyed()
{
    LazyHandler* h = s_lazy.head;
    while (h) {
        LazyHandler* next = h->next;
        if (h->destroy) {
            Unlink(h);
            FreeHeap(h, sizeof(LazyHandler));
        }
        h = next;
    }
}

// A pane lies inside the filter pane when it is that pane (pane trees come
// with the pane core).
bool PaneInside(void* pane, void* filter)
{
    return pane == filter;
}

void Fire(LazyHandler* h)
{
    LazyHandler* outer = s_lazy.firing;
    s_lazy.firing = h;
    if (h->armed) {
        h->armed = 0;
        h->rearmed = 0;
        CkptInnerVoid([&] {
            CkptArm1(
                1, [](void* o) { s_lazy.firing = static_cast<LazyHandler*>(o); }, outer);
            h->callback(h->data);
        });
    }
    s_lazy.firing = outer;
}

void EndRun(void*)
{
    s_lazy.depth--;
}

} // namespace

void AwinLazyStart(void)
{
    s_lazy.pending = 0;
    s_lazy.firing = nullptr;
}

void AwinLazyFreeAll(void)
{
    while (LazyHandler* h = s_lazy.head) {
        Unlink(h);
        FreeHeap(h, sizeof(LazyHandler));
    }
    s_lazy.pending = 0;
    s_lazy.firing = nullptr;
}

LazyHandler* WManLazyHandlerCreate(void* data, LazyHandlerFn callback, uint32_t kindMask)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<LazyHandler*>(nullptr, [&] {
        auto* h = static_cast<LazyHandler*>(StdAlloc(sizeof(LazyHandler)));
        h->data = data;
        h->callback = callback;
        h->kinds = kindMask;
        h->next = s_lazy.head;
        if (s_lazy.head)
            s_lazy.head->prev = h;
        s_lazy.head = h;
        return h;
    });
}

uint32_t WManArmLazyHandler(LazyHandler* handler)
{
    if (!handler)
        return 0;
    handler->armed = 1;
    s_lazy.pending |= handler->kinds;
    if (handler == s_lazy.firing)
        handler->rearmed = 1;
    return handler->kinds;
}

void WManLazyHandlerSetPane(LazyHandler* handler, void* pane)
{
    if (handler)
        handler->pane = pane;
}

void WManLazyHandlerDestroy(LazyHandler* handler)
{
    if (handler)
        handler->destroy = 1;
}

void WManFireLazyHandler(LazyHandler* handler)
{
    if (handler && handler->armed && !handler->destroy)
        Fire(handler);
}

uint32_t WManLazyPendingKinds(void)
{
    return s_lazy.pending;
}

void FireLazyHandlers(uint32_t kinds, void* pane)
{
    ZT_ASSERT_MAIN_THREAD();
    if (s_lazy.depth == 0)
        FreeDestroyed();
    const uint32_t run = ++s_lazy.runNumber ? s_lazy.runNumber : ++s_lazy.runNumber;
    uint32_t keptAside = 0;
    s_lazy.depth++;
    CkptInnerVoid([&] {
        CkptArm1(1, EndRun, nullptr);
        while (s_lazy.pending & kinds) {
            s_lazy.pending &= ~kinds;
            bool considered = false;
            for (LazyHandler* h = s_lazy.head; h; h = h->next) {
                if (h->firedRun == run || !(h->kinds & kinds) || h->destroy)
                    continue;
                if (pane && h->pane && !PaneInside(h->pane, pane)) {
                    if (h->armed)
                        keptAside |= h->kinds & kinds;
                    continue;
                }
                considered = true;
                h->firedRun = run;
                Fire(h);
            }
            if (!considered)
                break;
        }
    });
    // The pending mask is again the union of the armed handlers' kinds: the
    // ones kept aside and the ones that armed themselves while fired.
    s_lazy.pending |= keptAside;
    for (LazyHandler* h = s_lazy.head; h; h = h->next)
        if (h->armed && !h->destroy)
            s_lazy.pending |= h->kinds;
}
