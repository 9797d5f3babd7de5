// opalnt_loop.cpp -- the event loop (WManGetInput) and the timer list.
//
// Timers expire as timer messages: when the queue is empty, the earliest due
// timer is re-armed by its period and its expiry taken as the next message,
// so callbacks run between dispatches, never inside one another. Due times
// are compared by difference, so the wrap of the millisecond count does no
// harm.
#include <algorithm>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/undo.h>
#include <sollum/zeze.h>

#include <vantor/awin.h>

#include "opalnt_internal.h"

Port* ZezeInputCyclePort(void** ownerKey);

namespace {

struct ZezeTimer
{
    uint32_t id;
    WManTimerFn callback;
    void* data;
    uint32_t period;
    uint32_t due;
};

struct Loop
{
    std::vector<ZezeTimer> timers; // newest first
    uint32_t nextId = 1;
    int32_t wasModal = 0;
    int32_t systemDialog = 0;
    void* currentModal = nullptr;
};

Loop s_loop;

int32_t Until(uint32_t due)
{
    return int32_t(due - ZEZE_MSCount());
}

} // namespace

void ZezeTimersStart(void)
{
    s_loop.timers.clear();
    s_loop.timers.reserve(16);
}

void ZezeTimersStop(void)
{
    s_loop.timers.clear();
}

void ZezeLoopReset(void)
{
    s_loop.wasModal = 0;
    s_loop.systemDialog = 0;
    s_loop.currentModal = nullptr;
}

int32_t ZEZE_TimerCount(void)
{
    return int32_t(s_loop.timers.size());
}

void WManSetTimer(WManTimerFn callback, void* data, uint32_t milliseconds)
{
    ZT_ASSERT_MAIN_THREAD();
    WManClearTimer(callback, data);
    CkptInnerVoid([&] {
        uint32_t id = s_loop.nextId++;
        if (id == 0)
            id = s_loop.nextId++;
        s_loop.timers.insert(s_loop.timers.begin(),
                             ZezeTimer{id, callback, data, milliseconds, ZEZE_MSCount() + milliseconds});
    });
}

void WManClearTimer(WManTimerFn callback, void* data)
{
    ZT_ASSERT_MAIN_THREAD();
    for (size_t i = 0; i < s_loop.timers.size(); i++) {
        if (s_loop.timers[i].callback == callback && s_loop.timers[i].data == data) {
            s_loop.timers.erase(s_loop.timers.begin() + long(i));
            return;
        }
    }
}

int ZezeTimerQueueDue(void)
{
    ZezeTimer* earliest = nullptr;
    for (ZezeTimer& t : s_loop.timers)
        if (Until(t.due) <= 0 && (!earliest || int32_t(t.due - earliest->due) < 0))
            earliest = &t;
    if (!earliest)
        return 0;
    // Re-armed from now: a clock that jumped ahead gives one expiry, not a burst.
    earliest->due = ZEZE_MSCount() + earliest->period;
    ZEZE_PostMessage(nullptr, ZEZE_MSG_TIMER, earliest->id, 0);
    return 1;
}

int ZezeTimerNextWait(void)
{
    int32_t best = -1;
    for (const ZezeTimer& t : s_loop.timers) {
        const int32_t wait = std::max<int32_t>(0, Until(t.due));
        if (best < 0 || wait < best)
            best = wait;
    }
    return best;
}

void ZezeTimerFire(uint32_t id)
{
    for (const ZezeTimer& t : s_loop.timers) {
        if (t.id == id) {
            const WManTimerFn callback = t.callback;
            void* data = t.data;
            callback(data);
            return;
        }
    }
}

int32_t WManGetInputWasModal(void)
{
    return s_loop.wasModal;
}

// --- The loop ---

namespace {

ZezeDispatchSpyFn s_spy;
void* s_spyData;

// Looks into the queue: a queued message first, else a due timer, else what
// a zero poll finds (descriptors, the display connection).
int Peek(ZezeMessage* out)
{
    if (ZezeQueueTake(out))
        return 1;
    if (ZezeTimerQueueDue() && ZezeQueueTake(out))
        return 1;
    ZezeQueueWait(0);
    return ZezeQueueTake(out);
}

void WaitForMessage(ZezeMessage* out)
{
    ZezeSetHasWaited();
    // Events queued before the wait are delivered now, not after the next
    // unrelated message.
    PortProcessQueued();
    while (!Peek(out))
        ZezeQueueWait(ZezeTimerNextWait());
}

void Translate(const ZezeMessage*) {}

void DispatchOne(const ZezeMessage* message, void* modal)
{
    s_loop.currentModal = modal;
    Translate(message);
    if (s_spy)
        s_spy(s_spyData, message);
    ZezeDefaultProcedure(message);
    PortProcessQueued();
    UndoVirtualUnsafe();
    FireLazyHandlers(1, nullptr);
}

bool PastDeadline(uint32_t deadline)
{
    return int32_t(MSRuntime() - deadline) > 0;
}

} // namespace

void ZEZEHeadless_SetDispatchSpy(ZezeDispatchSpyFn spy, void* data)
{
    s_spy = spy;
    s_spyData = data;
}

int WManGetInput(void* modal, int32_t wait)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!ZezeBackendInUse())
        return -1;
    if (modal) {
        s_loop.wasModal = 1;
    } else {
        s_loop.wasModal = 0;
        void* ownerKey = nullptr;
        if (Port* port = ZezeInputCyclePort(&ownerKey))
            PortNotify(port, ownerKey, 1, &wait);
    }
    s_loop.systemDialog = 0;
    RedrawSync();
    const uint32_t deadline = MSRuntime() + 20;
    int dispatched = 0;
    int again = 1;
    for (;;) {
        if (modal && !WObjIsOpen(modal))
            return -1;
        if (!AnyOpenWindows() && !WManIsHeadless())
            return -1;
        ZezeMessage message;
        if (!Peek(&message)) {
            const int drawn = RedrawIdle(wait ? nullptr : modal);
            // Idle steps count as drawing: the call returns so that the
            // caller's next cycle goes on with them instead of waiting.
            if (drawn != 0)
                return dispatched;
            if (dispatched)
                return 1;
            if (!wait)
                return 0;
            WaitForMessage(&message);
            again = 0;
        }
        DispatchOne(&message, modal);
        if (message.message == ZEZE_MSG_PAINT) {
            ZezeMessage more;
            while (ZezeQueueTakeCode(&more, ZEZE_MSG_PAINT))
                DispatchOne(&more, modal);
            RedrawIdle(nullptr);
            dispatched = 1;
            again = 0;
            if (!wait && PastDeadline(deadline))
                return 1;
        } else {
            dispatched = 1;
            if (!wait && PastDeadline(deadline))
                return 1;
        }
        if (RedrawSyncIsNeeded())
            return dispatched;
        if (!again)
            return dispatched;
    }
}
