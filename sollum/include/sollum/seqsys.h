// seqsys.h -- the stepping sequencer: cooperative background work in small
// steps, driven from a loop that has other things to do.
//
// A sequencer (SeqSys) holds steppers ordered by descending priority. Each
// SeqSysStep chooses the most urgent runnable stepper, switches to it when
// needed (suspending the one that ran before) and calls its step function
// once. A stepper with a thread function runs its work on a thread of its own
// instead; a whole sequencer can be attached to another one as one stepper
// (SeqSysAddSystem).
//
// Every function of a stepper may be null. Functions get the stepper's user
// value first and the user value of its sequencer second (0 when it has none).
// A sequencer is used from one thread only.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/list.h>
#include <sollum/mt.h>

typedef struct Stepper Stepper;
typedef struct SeqSys SeqSys;

// start: nonzero when the stepper could start; step: nonzero while more steps
// remain; trigger: nonzero when an idle stepper wants to run.
typedef int (*StepperFn)(void* user, void* sequencerUser);
// suspend, resume, stop, reset; free is called as fn(user, 0).
typedef void (*StepperActionFn)(void* user, void* sequencerUser);
// Urgency among runnable steppers.
typedef int32_t (*StepperScoreFn)(void* user, void* sequencerUser);
// Called as fn(0, user): nonzero when the sequencer is to be destroyed with
// the stepper that represents it in its parent.
typedef int (*SeqSysRemoveFn)(void* zero, void* user);

enum {
    STEPPER_IDLE = 0,
    STEPPER_READY = 1,
    STEPPER_RUNNING = 2,
    STEPPER_SUSPENDED = 3,
    STEPPER_THREADED = 4,
};

#define SEQSYS_NO_PRIORITY (-32000)
#define SEQSYS_CURRENT_SCORE 32000
#define SEQSYS_BUSY_SLEEP_MS 500

struct Stepper
{
    ListNode node; // the sequencer's list
    int32_t priority;
    SeqSys* sequencer; // null while detached
    void* user;
    int32_t state;    // STEPPER_*
    MTThread* thread; // while threaded
    StepperFn start;
    StepperFn step;
    MTThreadFn threadFn; // a stepper with one runs threaded
    StepperActionFn suspend;
    StepperActionFn resume;
    StepperActionFn stop;
    StepperFn trigger;
    StepperActionFn free;
    StepperScoreFn score;
    StepperActionFn reset;
};

struct SeqSys
{
    ListHeader steppers; // descending priority
    Stepper* current;    // the running or last chosen stepper
    int32_t reschedule;  // the choice must be made again
    int32_t trigger;     // some attached stepper has a trigger function
    SeqSys* parent;      // the sequencer this one is attached to
    Stepper* own;        // the stepper that represents this one in its parent
    SeqSysRemoveFn remove;
    void* user;
};

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API SeqSys* SeqSysCreate(void* user);
// Destroys every attached stepper as StepperDestroy does, then the sequencer.
SOLLUM_API void SeqSysDestroy(SeqSys* seq);
// 1 when a stepper was stepped or threads are still busy, else the
// reschedule flag (0 when there is nothing to do).
SOLLUM_API int SeqSysStep(SeqSys* seq);
// The priority of the first stepper that is not idle or whose trigger
// answers nonzero; SEQSYS_NO_PRIORITY when there is none.
SOLLUM_API int32_t SeqSysTopPriority(SeqSys* seq);
SOLLUM_API void SeqSysReset(SeqSys* seq);
SOLLUM_API void SeqSysSetRemove(SeqSys* seq, SeqSysRemoveFn fn);
// Attaches seq to parent as one stepper of the given priority and returns it.
SOLLUM_API Stepper* SeqSysAddSystem(SeqSys* parent, SeqSys* seq, int32_t priority);

SOLLUM_API Stepper* StepperCreate(int32_t priority, StepperFn startFn, MTThreadFn threadFn, StepperFn stepFn,
                                  void* user);
SOLLUM_API void StepperStateFuncs(Stepper* stepper, StepperActionFn stopFn, StepperActionFn suspendFn,
                                  StepperActionFn resumeFn);
SOLLUM_API void StepperObjFuncs(Stepper* stepper, StepperActionFn freeFn);
SOLLUM_API void* StepperGetData(Stepper* stepper);
SOLLUM_API void StepperSetTrigger(Stepper* stepper, StepperFn triggerFn);
SOLLUM_API void StepperAttach(Stepper* stepper, SeqSys* seq);
SOLLUM_API void StepperSetPriority(Stepper* stepper, int32_t priority);
SOLLUM_API void StepperAbort(Stepper* stepper);
SOLLUM_API void StepperReset(Stepper* stepper);
SOLLUM_API void StepperDetach(Stepper* stepper);
SOLLUM_API void StepperDestroy(Stepper* stepper);

SOLLUM_EXTERN_C_END
