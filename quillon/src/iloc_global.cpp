// iloc_global.cpp -- the locator module's global settings (the draw size,
// the default time system, the default rotation order), which live for the
// whole process, and the accessors of the scene item and its up axis.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include <quillon/evalmod.h>
#include <quillon/iloc.h>

#include "iloc_internal.h"

namespace {

double s_drawSize = 0.0;
int s_timeSys = 1;       // frames
int s_rotationOrder = 4; // zxy

// Applying, undoing and redoing each swap the global with the block's value.
void SwapDrawSize(void* data, int32_t, void*)
{
    auto* held = static_cast<double*>(data);
    const double old = s_drawSize;
    s_drawSize = *held;
    *held = old;
}

void FreeDrawSize(void* data, int32_t)
{
    FreeHeap(data, sizeof(double));
}

} // namespace

extern "C" {

double ILocDrawSize(void)
{
    return s_drawSize;
}

void ILocSetDrawSize(double size)
{
    // Below zero, and NaN, is no size.
    if (!(size >= 0.0))
        size = 0.0;
    CkptInnerVoid([&] {
        auto* held = static_cast<double*>(StdAlloc(sizeof(double)));
        *held = size;
        // The change takes the block over, also when it fails.
        UndoApplyPending(0, SwapDrawSize, held, FreeDrawSize);
    });
}

int AnimDefaultTimeSys(void)
{
    return s_timeSys;
}

void AnimSetDefaultTimeSys(int system)
{
    s_timeSys = system;
}

int XfrmDefaultRotationOrder(void)
{
    return s_rotationOrder;
}

int XfrmSetDefaultRotationOrder(int order)
{
    s_rotationOrder = order < 0 || order > 5 ? 4 : order;
    return s_rotationOrder;
}

CineItem* SceneItem(Cinema* scene)
{
    return scene ? CinemaAnyItem(scene, ILOC_TYPE_SCENE) : nullptr;
}

int SceneUpAxis(CineEval* evaluation)
{
    CineItem* item = evaluation ? SceneItem(CineEvalContext(evaluation)) : nullptr;
    return item ? CineEvalChannelInt(evaluation, item, SCENE_CHAN_UPAXIS) : 1;
}

int SceneAddUpAxisChannel(void* evaluation, Cinema* scene)
{
    CineItem* item = SceneItem(scene);
    return item ? CineEval2AddChannel(evaluation, item, SCENE_CHAN_UPAXIS, CINEMOD_READ) : -1;
}

} // extern "C"
