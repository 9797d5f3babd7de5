// iloc_xfrm_internal.h -- what the transform sources of the locator module
// share: their parts of the module's start, the reads of type values and
// lists, and the step lists of the transform modifiers.
#pragma once

#include <stdint.h>

#include <vector>

#include <ztcom.h>

#include <quillon/xfrm.h>

#define ILOC_SOURCE "quillon/iloc"

// --- Start-up -------------------------------------------------------------------------
//
// The module's start (iloc_internal.h) calls ILocDefineTransforms, which
// runs these two; each raises its failures into the start's frame.

// The packages "transform", "translation", "rotation", "scale" and "shear"
// with their channels, item types (18-22) and modifiers, and "$inverse".
void XfrmDefineTransformTypes(void);
// On the packages "xfrmcore" (defined before) and "rotation": the list
// upkeep of new and loaded items and the default rotation order; the
// "xfrmcore" modifier of local matrices.
void XfrmDefineCoreFunctions(void);
void XfrmDefineCoreModifier(void);

// --- Reads --------------------------------------------------------------------------

// The graph ("xfrmCore", "xfrmLocal") of the item's scene.
HyGraph* XfrmGraphOf(CineItem* item, const char* name);
// The "setup" action of the item's scene.
CineAction* XfrmSetupAction(CineItem* item);
// The transform's "type" channel in the setup action at time 0.
int32_t XfrmTypeValue(CineItem* transform);
// The item's transforms in list order.
std::vector<CineItem*> XfrmList(CineItem* item);
// The item type of a kind's transforms (-1 outside 0-7).
int32_t XfrmKindItemType(int32_t kind);

// --- Step lists -----------------------------------------------------------------------
//
// A transform modifier's data: triples of (function, attribute index, item)
// ended by a triple of zeros. A step writes or composes into the working
// matrix from the attributes at its index.

typedef void (*XfrmStepFn)(IZtAttributes* attributes, int32_t index, double* work);

struct XfrmStep
{
    XfrmStepFn fn;
    int32_t index;
    CineItem* item;
};

// Builds a step list while allocating, or compares one while re-checking.
struct XfrmStepBuilder
{
    Cinema* scene;
    void* evaluation;       // null when re-checking
    const XfrmStep* stored; // the list re-checked
    int32_t counter;        // attribute indices handed out
    int32_t position;       // in the stored list
    std::vector<XfrmStep> steps;
};

void XfrmModInputsInit(XfrmStepBuilder* builder, Cinema* scene, void* evaluation);
void XfrmModTestInit(XfrmStepBuilder* builder, Cinema* scene, const XfrmStep* stored);
// Declares a channel (CINEMOD_READ, CINEMOD_WRITE): its attribute index.
int32_t XfrmModChannel(XfrmStepBuilder* builder, CineItem* item, int32_t channel, int32_t flags);
// Adds a step; re-checking, a difference fails with ZTe_ABORT.
void XfrmModStep(XfrmStepBuilder* builder, XfrmStepFn fn, int32_t index, CineItem* item);
// Runs the steps on the working matrix.
void XfrmRunSteps(const XfrmStep* steps, IZtAttributes* attributes, double* work);
