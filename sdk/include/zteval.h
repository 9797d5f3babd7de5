/*
 * zteval.h -- the evaluation interfaces shared by the engine and plug-in
 * modules: channel modifier servers (class "evalModifier") and their nodes,
 * and the evaluation object through which a modifier declares the channels it
 * reads and writes.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * A modifier declares its channels through the IZtEvaluation interface
 * (<ztscene.h>) of its evaluation object, and reads and writes their values
 * through its IZtAttributes interface (<ztcom.h>).
 */
#ifndef ZTEVAL_H
#define ZTEVAL_H

#include <ztcom.h>
#include <ztscene.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_EVALMODIFIER "71EE4342-DD2E-544C-B677-3035F2C1ABE6" /* "evalModifier", the server class */
#define ZT_GUID_MODIFIERNODE "30ABAB2E-9E6E-5AAF-9975-909BC7C8B844" /* no name */

/* Declaring flags of AddChannel. */
#define ZT_EVAL_READ 1
#define ZT_EVAL_WRITE 2

/* The object of a modifier server: which items of a scene take a modifier. */
typedef struct IZtEvalModifierTable
{
    ZT_COMMON_SLOTS;
    /* 3: starts the enumeration of the scene's items that take the modifier. */
    ZTresult (*Reset)(void* self, void* scene);
    /* 4: the next item object (or null at the end) and the index to use; the
     *    object carries no reference for the caller. */
    void* (*Next)(void* self, int32_t* index);
    /* 5: makes the node of the modifier for the item; declarations go to the
     *    evaluation object during this call only. */
    ZTresult (*Allocate)(void* self, void* item, int32_t index, void* evaluation, void** node);
} IZtEvalModifierTable;

/* The node of one modifier instance. */
typedef struct IZtModifierNodeTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Evaluate)(void* self); /* 3 */
    /* 4: ZTe_OK the node stays, ZTe_FALSE make it again, a failure drops it. */
    ZTresult (*Test)(void* self, void* item, int32_t index);
    /* 5: ZTe_FALSE a change of the input does not affect it, ZTe_NOTIMPL every change does. */
    ZTresult (*Changed)(void* self, void* item, int32_t channel);
    int32_t (*LinkCount)(void* self); /* 6 */
    /* 7: the attribute of an ordering link and its item (one reference, or null). */
    ZTresult (*LinkByIndex)(void* self, int32_t index, int32_t* attribute, void** item);
    void (*FreeCache)(void* self, void* cacheData); /* 8 */
} IZtModifierNodeTable;

ZT_INTERFACE_POINTER(IZtEvalModifier);
ZT_INTERFACE_POINTER(IZtModifierNode);

ZT_CHECK_COMMON(IZtEvalModifierTable);
ZT_CHECK_SLOT(IZtEvalModifierTable, Reset, 3);
ZT_CHECK_SLOT(IZtEvalModifierTable, Next, 4);
ZT_CHECK_SLOT(IZtEvalModifierTable, Allocate, 5);
ZT_STATIC_ASSERT(sizeof(IZtEvalModifierTable) == ZT_SLOT_OFFSET(6), "evalModifier has 6 slots");

ZT_CHECK_COMMON(IZtModifierNodeTable);
ZT_CHECK_SLOT(IZtModifierNodeTable, Evaluate, 3);
ZT_CHECK_SLOT(IZtModifierNodeTable, Test, 4);
ZT_CHECK_SLOT(IZtModifierNodeTable, Changed, 5);
ZT_CHECK_SLOT(IZtModifierNodeTable, LinkCount, 6);
ZT_CHECK_SLOT(IZtModifierNodeTable, LinkByIndex, 7);
ZT_CHECK_SLOT(IZtModifierNodeTable, FreeCache, 8);
ZT_STATIC_ASSERT(sizeof(IZtModifierNodeTable) == ZT_SLOT_OFFSET(9), "modifier node has 9 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTEVAL_H */
