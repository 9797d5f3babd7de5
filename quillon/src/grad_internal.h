// grad_internal.h -- what the gradient sources share: the blend under the
// gradient's lock, and the definitions the module's start makes.
#pragma once

#include <quillon/grad.h>

// The source name of the family's assertion lines.
#define GRAD_SOURCE "quillon/grad"

// The gradient's lock, taken around building the blend and copying it.
void GradLock(Grad* grad);
void GradUnlock(Grad* grad);
// GradGetEnvelope with the lock held by the caller.
Env* GradBlendLocked(Grad* grad, double time);

// The value type "gradstack" and the object type "gradstack.eval".
void GradStackDefineTypes(void);
