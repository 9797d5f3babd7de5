// awin_redraw.cpp -- the idle redraw with its 33 ms slice and result codes,
// the full redraw, the flush of urgent steppers, and the idle stepper system
// shared by windows without their own.
//
// No window object opens yet, so the window paths find nothing to draw: the
// idle redraw fires the paint-time lazy handlers and steps the shared system.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/mt.h>
#include <sollum/seqsys.h>

#include <vantor/awin.h>
#include <vantor/imsg.h>

#include "awin_internal.h"

namespace {

constexpr int32_t kUrgentPriority = 1000;
constexpr int32_t kIdlePriority = -9999;
constexpr uint32_t kSliceMs = 33;

struct Redraw
{
    SeqSys* shared = nullptr;
    int32_t alertFlag = 1; // once per run of the program
};

Redraw s_redraw;

void ShowFailureAlert()
{
    if (!s_redraw.alertFlag)
        return;
    s_redraw.alertFlag = 0;
    CommonAlert(100, 1340, 0);
}

bool PastDeadline(uint32_t deadline)
{
    return int32_t(MSRuntime() - deadline) > 0;
}

// Steps seq while its top priority is at least floor. Answers 1 when the
// deadline passed (0: none), with *stepped set when anything was stepped.
int StepWhile(SeqSys* seq, int32_t floor, uint32_t deadline, bool useDeadline, bool* stepped)
{
    while (seq && SeqSysTopPriority(seq) >= floor) {
        const int more = SeqSysStep(seq);
        *stepped = true;
        if (useDeadline && PastDeadline(deadline))
            return 1;
        if (!more)
            break;
    }
    return 0;
}

} // namespace

void AwinRedrawStart(void)
{
    s_redraw.shared = SeqSysCreate(nullptr);
}

void AwinRedrawStop(void)
{
    if (s_redraw.shared) {
        SeqSysDestroy(s_redraw.shared);
        s_redraw.shared = nullptr;
    }
}

SeqSys* WObjIdleStepper(void*)
{
    return s_redraw.shared;
}

int AnyOpenWindows(void)
{
    return 0;
}

int WObjIsOpen(void*)
{
    return 0;
}

int RedrawIdle(void* window)
{
    ZT_ASSERT_MAIN_THREAD();
    if (window) {
        FireLazyHandlers(3, nullptr);
        return REDRAW_ONE_WINDOW;
    }
    const uint32_t deadline = MSRuntime() + kSliceMs;
    FireLazyHandlers(3, nullptr);
    // (Open, invalid windows are redrawn here, returning 2 or 3.)
    bool stepped = false;
    const int code = CkptGuard(-1, [&] {
        if (StepWhile(s_redraw.shared, kIdlePriority, deadline, true, &stepped))
            return int(REDRAW_SHARED_STEPS_SLICE_OUT);
        return stepped ? int(REDRAW_STEPS_DONE) : int(REDRAW_NOTHING);
    });
    if (code >= 0)
        return code;
    ShowFailureAlert();
    return REDRAW_STEP_FAILED;
}

void RedrawFull(void)
{
    int code;
    do
        code = RedrawIdle(nullptr);
    while (code == REDRAW_ONE_WINDOW || code == REDRAW_WINDOWS_SLICE_OUT);
    RedrawSync();
}

int RedrawSync(void)
{
    ZT_ASSERT_MAIN_THREAD();
    bool stepped = false;
    const int ok = CkptGuard(0, [&] {
        StepWhile(s_redraw.shared, kUrgentPriority, 0, false, &stepped);
        return 1;
    });
    if (!ok)
        ShowFailureAlert();
    return 0;
}

int RedrawSyncIsNeeded(void)
{
    return s_redraw.shared && SeqSysTopPriority(s_redraw.shared) >= kUrgentPriority;
}
