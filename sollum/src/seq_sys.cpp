// seq_sys.cpp -- the stepping sequencer: steppers, the step, nested
// sequencers.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/seqsys.h>
#include <sollum/zeze.h>

namespace {

inline void* SeqUser(Stepper* st)
{
    return st->sequencer ? st->sequencer->user : nullptr;
}

// Walks up: this sequencer, its parent and so on, stopping at the first one
// where the flag is already set.
void RaiseReschedule(SeqSys* seq)
{
    while (seq && !seq->reschedule) {
        seq->reschedule = 1;
        seq = seq->parent;
    }
}

int NestedTrigger(void* user, void*);

// Recomputes the trigger flag of seq and, through the stepper that represents
// it, of the sequencers above it.
void UpdateTriggers(SeqSys* seq)
{
    while (seq) {
        int any = 0;
        for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st))
            if (st->trigger)
                any = 1;
        seq->trigger = any;
        if (!seq->parent || !seq->own)
            break;
        seq->own->trigger = any ? NestedTrigger : nullptr;
        seq = seq->parent;
    }
}

// Links the stepper before the first one whose priority is lower than or
// equal to its own.
void InsertByPriority(SeqSys* seq, Stepper* stepper)
{
    for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st))
        if (st->priority <= stepper->priority) {
            ListNode* pred = st->node.pred;
            Insert(&seq->steppers, &stepper->node,
                   pred == reinterpret_cast<ListNode*>(&seq->steppers) ? nullptr : pred);
            return;
        }
    AddTail(&seq->steppers, &stepper->node);
}

// Stops a stepper by its state; it becomes idle.
void StopStepper(Stepper* st)
{
    SeqSys* seq = st->sequencer;
    if (seq) {
        switch (st->state) {
        case STEPPER_RUNNING:
        case STEPPER_SUSPENDED:
            if (st->stop)
                st->stop(st->user, seq->user);
            break;
        case STEPPER_THREADED:
            MTThreadDestroy(st->thread);
            st->thread = nullptr;
            break;
        default:
            break;
        }
        if (seq->current == st)
            seq->current = nullptr;
    }
    st->state = STEPPER_IDLE;
}

// Resets every stepper of seq: stopped, given its reset, made ready.
void ResetAll(SeqSys* seq)
{
    for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st)) {
        StopStepper(st);
        if (st->reset) {
            st->state = STEPPER_IDLE;
            st->reset(st->user, seq->user);
        }
        st->state = STEPPER_READY;
        RaiseReschedule(seq);
    }
}

void DestroyThreadArm(void* thread)
{
    MTThreadDestroy(static_cast<MTThread*>(thread));
}

// The thread handling of a step: a threaded stepper whose thread still runs
// marks the sequencer busy, one whose thread ended becomes running; a ready
// stepper with a thread function starts its thread.
void HandleThread(Stepper* st, bool& busy)
{
    if (st->state == STEPPER_THREADED) {
        if (MTThreadRunning(st->thread)) {
            busy = true;
        } else {
            MTThreadDestroy(st->thread);
            st->thread = nullptr;
            st->state = STEPPER_RUNNING;
        }
    } else if (st->state == STEPPER_READY && st->threadFn) {
        // The thread first: one that cannot be made (with no frame open to
        // take the failure) leaves the stepper ready, its start function not
        // called, and the sequencer busy: the next step tries again.
        MTThread* thread = MTThreadCreate(st->threadFn, st->user, MT_PRIORITY_NORMAL);
        if (!thread) {
            busy = true;
            return;
        }
        // A start that refuses (0), or fails (-1: the failure's action let
        // the thread go), leaves the stepper idle.
        const int started = CkptInner(-1, [&] {
            CkptArm1(0, DestroyThreadArm, thread);
            return !st->start || st->start(st->user, SeqUser(st)) ? 1 : 0;
        });
        if (started <= 0) {
            if (started == 0)
                MTThreadDestroy(thread);
            st->state = STEPPER_IDLE;
            return;
        }
        st->thread = thread;
        st->state = STEPPER_THREADED;
        MTThreadRun(st->thread);
    }
}

int32_t Score(SeqSys* seq, Stepper* st)
{
    if (st->score)
        return st->score(st->user, seq->user);
    return st == seq->current ? SEQSYS_CURRENT_SCORE : 0;
}

// --- the stepper that represents a nested sequencer in its parent ---

int NestedStep(void* user, void*)
{
    return SeqSysStep(static_cast<SeqSys*>(user));
}

void NestedSuspend(void* user, void*)
{
    auto* seq = static_cast<SeqSys*>(user);
    if (Stepper* cur = seq->current) {
        if (cur->suspend)
            cur->suspend(cur->user, seq->user);
        cur->state = STEPPER_SUSPENDED;
    }
    seq->current = nullptr;
}

void NestedReset(void* user, void*)
{
    ResetAll(static_cast<SeqSys*>(user));
}

int NestedTrigger(void* user, void*)
{
    auto* seq = static_cast<SeqSys*>(user);
    if (!seq->trigger)
        return 0;
    for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st))
        if (st->state == STEPPER_IDLE && st->trigger && st->trigger(st->user, seq->user)) {
            st->state = STEPPER_READY;
            RaiseReschedule(seq);
            return 1;
        }
    return 0;
}

int32_t NestedScore(void* user, void*)
{
    auto* seq = static_cast<SeqSys*>(user);
    if (seq->current && !seq->reschedule)
        return seq->current->priority;
    for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st))
        if (st->state != STEPPER_IDLE)
            return st->priority;
    return SEQSYS_NO_PRIORITY;
}

void DestroySteppers(SeqSys* seq)
{
    while (!ListIsEmpty(&seq->steppers))
        StepperDestroy(ListFirst<Stepper>(&seq->steppers));
}

void NestedFree(void* user, void*)
{
    auto* seq = static_cast<SeqSys*>(user);
    seq->parent = nullptr;
    seq->own = nullptr;
    if (seq->remove && seq->remove(nullptr, seq->user)) {
        DestroySteppers(seq);
        FreeHeap(seq, sizeof(SeqSys));
    }
}

} // namespace

extern "C" {

SeqSys* SeqSysCreate(void* user)
{
    return CkptInner<SeqSys*>(nullptr, [&] {
        auto* seq = static_cast<SeqSys*>(StdAlloc(sizeof(SeqSys)));
        NewList(&seq->steppers);
        seq->user = user;
        return seq;
    });
}

void SeqSysDestroy(SeqSys* seq)
{
    if (!seq)
        return;
    // Leave the parent first, so that it keeps no stepper pointing here.
    if (Stepper* own = seq->own) {
        own->free = nullptr;
        StepperDestroy(own);
        seq->own = nullptr;
        seq->parent = nullptr;
    }
    DestroySteppers(seq);
    FreeHeap(seq, sizeof(SeqSys));
}

int SeqSysStep(SeqSys* seq)
{
    bool busy = false;

    // 1. Threads.
    for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st))
        HandleThread(st, busy);

    // 2. Triggers, on the outermost sequencer only.
    if (seq->trigger && !seq->parent) {
        bool marked = false;
        int32_t mark = 0;
        for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st)) {
            if (marked && st->priority < mark)
                break;
            if (st->state == STEPPER_THREADED)
                HandleThread(st, busy);
            if (st->state == STEPPER_IDLE && st->trigger && st->trigger(st->user, seq->user)) {
                st->state = STEPPER_READY;
                seq->reschedule = 1;
            }
            if (!marked && st->state != STEPPER_IDLE) {
                marked = true;
                mark = st->priority;
            }
        }
    }

    // 3. The choice.
    if (!seq->current || seq->reschedule) {
        Stepper* best = nullptr;
        int32_t bestScore = 0;
        for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st)) {
            if (best && st->priority < best->priority)
                break;
            if (st->state == STEPPER_THREADED || (st->state == STEPPER_READY && st->threadFn))
                HandleThread(st, busy);
            if (st->state == STEPPER_IDLE || st->state == STEPPER_THREADED
                || (st->state == STEPPER_READY && st->threadFn)) // its thread was not made
                continue;
            const int32_t score = Score(seq, st);
            if (!best || score > bestScore || (score == bestScore && st == seq->current)) {
                best = st;
                bestScore = score;
            }
        }

        // 4. and 5.
        seq->reschedule = 0;
        if (best && best != seq->current) {
            if (Stepper* cur = seq->current) {
                if (cur->suspend)
                    cur->suspend(cur->user, seq->user);
                cur->state = STEPPER_SUSPENDED;
            }
            seq->current = best;
            switch (best->state) {
            case STEPPER_SUSPENDED:
                if (best->resume)
                    best->resume(best->user, seq->user);
                best->state = STEPPER_RUNNING;
                break;
            case STEPPER_READY:
                if (!best->start || best->start(best->user, seq->user)) {
                    best->state = STEPPER_RUNNING;
                } else {
                    best->state = STEPPER_IDLE;
                    seq->current = nullptr;
                    seq->reschedule = 1;
                }
                break;
            default:
                break;
            }
        }
    }

    // 6. One step of the current stepper.
    if (Stepper* cur = seq->current) {
        if (cur->step && cur->step(cur->user, seq->user))
            return 1;
        cur->state = STEPPER_IDLE;
        seq->current = nullptr;
        RaiseReschedule(seq);
        return 1;
    }

    // 7. Nothing to step.
    if (busy) {
        MSSleep(SEQSYS_BUSY_SLEEP_MS);
        return 1;
    }
    return seq->reschedule;
}

int32_t SeqSysTopPriority(SeqSys* seq)
{
    for (Stepper* st = ListFirst<Stepper>(&seq->steppers); st; st = ListNext(st))
        if (st->state != STEPPER_IDLE || (st->trigger && st->trigger(st->user, seq->user)))
            return st->priority;
    return SEQSYS_NO_PRIORITY;
}

void SeqSysReset(SeqSys* seq)
{
    ResetAll(seq);
    if (seq->parent && seq->own)
        StepperReset(seq->own);
}

void SeqSysSetRemove(SeqSys* seq, SeqSysRemoveFn fn)
{
    seq->remove = fn;
}

Stepper* SeqSysAddSystem(SeqSys* parent, SeqSys* seq, int32_t priority)
{
    return CkptInner<Stepper*>(nullptr, [&] {
        Stepper* own = StepperCreate(priority, nullptr, nullptr, NestedStep, seq);
        own->suspend = NestedSuspend;
        own->stop = NestedReset;
        own->reset = NestedReset;
        own->score = NestedScore;
        own->free = NestedFree;
        own->trigger = seq->trigger ? NestedTrigger : nullptr;
        seq->own = own;
        StepperAttach(own, parent);
        seq->parent = parent;
        StepperReset(own);
        return own;
    });
}

Stepper* StepperCreate(int32_t priority, StepperFn startFn, MTThreadFn threadFn, StepperFn stepFn, void* user)
{
    return CkptInner<Stepper*>(nullptr, [&] {
        auto* st = static_cast<Stepper*>(StdAlloc(sizeof(Stepper)));
        st->priority = priority;
        st->user = user;
        st->state = STEPPER_IDLE;
        st->start = startFn;
        st->threadFn = threadFn;
        st->step = stepFn;
        return st;
    });
}

void StepperStateFuncs(Stepper* stepper, StepperActionFn stopFn, StepperActionFn suspendFn,
                       StepperActionFn resumeFn)
{
    stepper->stop = stopFn;
    stepper->suspend = suspendFn;
    stepper->resume = resumeFn;
}

void StepperObjFuncs(Stepper* stepper, StepperActionFn freeFn)
{
    stepper->free = freeFn;
}

void* StepperGetData(Stepper* stepper)
{
    return stepper->user;
}

void StepperSetTrigger(Stepper* stepper, StepperFn triggerFn)
{
    stepper->trigger = triggerFn;
    UpdateTriggers(stepper->sequencer);
}

void StepperAttach(Stepper* stepper, SeqSys* seq)
{
    if (stepper->sequencer)
        StepperDetach(stepper);
    InsertByPriority(seq, stepper);
    stepper->sequencer = seq;
    RaiseReschedule(seq);
    UpdateTriggers(seq);
}

void StepperSetPriority(Stepper* stepper, int32_t priority)
{
    SeqSys* seq = stepper->sequencer;
    stepper->priority = priority;
    if (!seq)
        return;
    Remove(&stepper->node);
    InsertByPriority(seq, stepper);
    RaiseReschedule(seq);
}

void StepperAbort(Stepper* stepper)
{
    if (stepper->state != STEPPER_IDLE)
        StopStepper(stepper);
}

void StepperReset(Stepper* stepper)
{
    StopStepper(stepper);
    if (stepper->reset)
        stepper->reset(stepper->user, SeqUser(stepper));
    stepper->state = STEPPER_READY;
    RaiseReschedule(stepper->sequencer);
}

void StepperDetach(Stepper* stepper)
{
    SeqSys* seq = stepper->sequencer;
    StopStepper(stepper);
    if (!seq)
        return;
    Remove(&stepper->node);
    stepper->sequencer = nullptr;
    UpdateTriggers(seq);
}

void StepperDestroy(Stepper* stepper)
{
    if (!stepper)
        return;
    if (stepper->sequencer)
        StepperDetach(stepper);
    if (stepper->free)
        stepper->free(stepper->user, nullptr);
    FreeHeap(stepper, sizeof(Stepper));
}

} // extern "C"
