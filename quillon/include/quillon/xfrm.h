// xfrm.h -- transforms: the transform item types and their ordered lists on
// positioned items, the standard transforms (scale, rotation, translation,
// pivots, shear), the matrices evaluation computes from them and the queries
// that read world and local transforms, and the upkeep that keeps the lists
// whole when items are copied, loaded or destroyed.
//
// A positioned item (of an `xfrmcore` type) is placed by the transform items
// linked to it in the scene graph "xfrmCore": its reverse links there, in
// order, are its list, and its local matrix is the product of their matrices
// in list order. A pivot (or pivot rotation) links forward in "xfrmLocal" to
// its inverse, a plain `transform` item of type value 4.
//
// Matrices are 4x4 doubles, row-major, translation in row 3. Everything that
// changes a scene runs on the main thread; evaluation may run wherever the
// scene database evaluates modifiers.
#pragma once

#include <stdint.h>

#include <sollum/hygraph.h>
#include <sollum/ord.h>

#include <quillon/action.h>
#include <quillon/eval.h>
#include <quillon/export.h>
#include <quillon/iloc.h>
#include <quillon/item.h>

// Standard transform kinds.
enum {
    XFRM_SCALE = 0,
    XFRM_ROTATION = 1,
    XFRM_TRANSLATION = 2,
    XFRM_PIVOT = 3,
    XFRM_PIVOT_COMP = 4,
    XFRM_SHEAR = 5,
    XFRM_PIVOT_ROTATION = 6,
    XFRM_PIVOT_ROTATION_COMP = 7,
};

// Values of a transform's "type" channel (1 to 10 belong to the system).
enum {
    XFRM_VALUE_NONE = 0,
    XFRM_VALUE_CORE = 1,
    XFRM_VALUE_PIVOT = 2,
    XFRM_VALUE_PIVOT_COMP = 3,
    XFRM_VALUE_INVERSE = 4,
    XFRM_VALUE_SHEAR = 5,
    XFRM_VALUE_PIVOT_ROTATION = 6,
    XFRM_VALUE_PIVOT_ROTATION_COMP = 7,
    XFRM_VALUE_SYSTEM = 10,
};

// Channels of transform items (those of positioned items are in iloc.h).
enum {
    XFRM_CHAN_MATRIX = 0, // a transform's "matrix"
    XFRM_CHAN_TYPE = 1,   // a transform's "type"
    XFRM_CHAN_VALUE = 2,  // the first of a transform's three values
    XFRM_CHAN_ORDER = 5,  // a rotation's "order"
};

QUILLON_EXTERN_C_BEGIN

// --- Graphs and lists -----------------------------------------------------------

QUILLON_API HyGraph* XfrmCoreGraph(Cinema* scene);
QUILLON_API HyGraph* XfrmLocalGraph(Cinema* scene);
// Null for items not of an `xfrmcore` type and for an empty list.
QUILLON_API CineItem* XfrmGetFirstTransform(CineItem* item);
QUILLON_API CineItem* XfrmGetLastTransform(CineItem* item);
// Append the item's transforms in order; the number appended.
QUILLON_API int XfrmGetTransformArray(CineItem* item, OrdArray* list);
QUILLON_API int XfrmGetCoreTransformArray(CineItem* item, OrdArray* list);
// Append the item's reverse (pre) or forward (post) links in "xfrmLocal".
QUILLON_API int XfrmGetPreTransformArray(CineItem* item, OrdArray* list);
QUILLON_API int XfrmGetPostTransformArray(CineItem* item, OrdArray* list);
// The first (first set) or last transform whose item type is exactly type.
QUILLON_API CineItem* XfrmFindTransformOfType(CineItem* item, int32_t type, int first);
// The positioned item of a transform; null for other items.
QUILLON_API CineItem* XfrmRootItem(CineItem* transform);
// Moves the transform just before (after set) the reference in the
// reference's list; 0 when nothing moved.
QUILLON_API int XfrmMoveRelative(CineItem* item, CineItem* reference, int after);

// --- Transform items ---------------------------------------------------------------

// A new transform item of the type at the end of the list; null (logged)
// when it cannot be made.
QUILLON_API CineItem* XfrmAddTransformItem(CineItem* locator, int32_t type);
// The standard transform of the kind, made and placed; the existing one
// (logged) when there is one; null (logged) when it cannot be made.
QUILLON_API CineItem* XfrmAddStdTransform(CineItem* locator, int32_t kind);
QUILLON_API CineItem* XfrmGetStdTransform(CineItem* locator, int32_t kind, int create);
QUILLON_API CineItem* XfrmGetStdTransformByName(CineItem* locator, const char* name);
QUILLON_API int XfrmRemStdTransform(CineItem* locator, int32_t kind);
// The kind of a transform, -1 for an item that is no standard transform.
QUILLON_API int XfrmStdTransformType(CineItem* transform);
QUILLON_API int XfrmIsStdTransform(CineItem* transform);
// The type value; 1 to 10 read as 10.
QUILLON_API int XfrmTransformType(CineItem* transform);
// 10 (nothing changed) for a system type value, else sets it and answers 1.
QUILLON_API int XfrmSetTransformType(CineItem* transform, int value);
QUILLON_API CineItem* XfrmGetInverseTransformItem(CineItem* transform);
QUILLON_API CineItem* XfrmGetPivotFromInverse(CineItem* transform);
QUILLON_API int XfrmIsPivot(CineItem* transform);
QUILLON_API int XfrmIsPivotInverse(CineItem* transform);
// The standard transform holding a channel of an older locator ("pos.X",
// "rotOrd", "pivPosC.Y" ...): its channel index (left as it was when the name
// has no axis letter) and kind (-1 when the name is not known).
QUILLON_API CineItem* XfrmFindLegacyChannel(CineItem* locator, const char* name, int32_t* channel,
                                            int32_t* kind);
QUILLON_API int XfrmAutoTransforms(void);
QUILLON_API void XfrmSetAutoTransforms(int flag);

// --- Values and matrices without a modifier ----------------------------------------

// The standard transform's three values from the evaluation (or, with none,
// the action at the time): 1 when the transform exists; without it (1, 1, 1)
// for scale, (0, 0, 0) otherwise, and 0.
QUILLON_API int XfrmStdTransformValues(CineEval* context, CineAction* action, CineItem* item, int32_t kind,
                                       double* out, double time);
// The same inside a modifier from three float attributes at index.
QUILLON_API int XfrmStdTransformValues_Attr(void* attributes, CineItem* item, int32_t kind, int32_t index,
                                            double* out);
// Declares the standard transform's value channels (and a rotation's order)
// as inputs; the first attribute index, or 0 without such a transform.
QUILLON_API int XfrmStdTransformValueInputs(void* evaluation, CineItem* item, int32_t kind);
// The standard transform's matrix: evaluated with a context, else built from
// the action's values at time 0; identity and 0 without the transform.
QUILLON_API int XfrmStdTransformMatrix(CineEval* context, CineAction* action, CineItem* item, int32_t kind,
                                       double* m4);
// The matrix of a rotation by the angles in the order (clamped into 0-5).
QUILLON_API void XfrmRotationMatrix(int32_t order, const double* angles, double* m4);

// --- World and local queries (evaluated) -------------------------------------------

QUILLON_API int XfrmWorldTransform4(CineEval* context, CineItem* item, double* m4);
QUILLON_API int XfrmWorldTransform3(CineEval* context, CineItem* item, double* m3);
QUILLON_API int XfrmWorldTransform3Off(CineEval* context, CineItem* item, double* m3, double* offset);
QUILLON_API int XfrmWorldPosition(CineEval* context, CineItem* item, double* position);
QUILLON_API int XfrmWorldPosition4(CineEval* context, CineItem* item, double* m4);
QUILLON_API int XfrmWorldRotation(CineEval* context, CineItem* item, double* m3);
QUILLON_API int XfrmWorldRotation4(CineEval* context, CineItem* item, double* m4);
QUILLON_API int XfrmWorldScale(CineEval* context, CineItem* item, double* m3);
QUILLON_API int XfrmLocalTransform4(CineEval* context, CineItem* item, double* m4);

// The same inside a modifier, from a matrix input at the attribute index.
QUILLON_API int XfrmWorldTransform3_Attr(void* attributes, int32_t index, double* m3);
QUILLON_API int XfrmWorldTransform3Off_Attr(void* attributes, int32_t index, double* m3, double* offset);
QUILLON_API int XfrmWorldPosition_Attr(void* attributes, int32_t index, double* position);
QUILLON_API int XfrmLocalTransform3_Attr(void* attributes, int32_t index, double* m3);
QUILLON_API int XfrmLocalPosition_Attr(void* attributes, int32_t index, double* position);

// Pivots.
QUILLON_API int XfrmLocalPivotPosition(CineEval* context, CineItem* item, double* position);
QUILLON_API int XfrmWorldPivotPosition(CineEval* context, CineItem* item, double* position);
QUILLON_API int XfrmLocalPivotRotation(CineEval* context, CineItem* item, double* m3);
QUILLON_API int XfrmWorldPivotRotation(CineEval* context, CineItem* item, double* m3);

// The matrix q the standard transform of the kind (made when missing) must
// have for the local matrix to become p.
QUILLON_API void XfrmExtractTransform(CineEval* context, CineItem* item, int32_t kind, const double* p,
                                      double* q);
// The local matrix q that would result if the transform had the matrix p.
QUILLON_API void XfrmBuildTransform(CineEval* context, CineItem* item, CineItem* transform, const double* p,
                                    double* q);

QUILLON_EXTERN_C_END
