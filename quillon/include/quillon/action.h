// action.h -- actions: the named layers of channel values of a scene.
//
// Every scene owns its action data, with the standard actions "setup"
// (type 0), "scene" (type 1, parent "setup") and "edit" (type 9, parent
// "scene"). An action holds at most one value record per (ego item, channel
// index): a constant, an envelope, a gradient or a value object. A channel
// that an action does not set shows its parents' value (depth-first, in
// parent order), then the item's source item's, then the channel default.
//
// Actions and their values are changed on the main thread only, inside the
// undo system; the readers change nothing and may run on any thread while
// no writer runs. Every change is announced on the action's port with an
// action event record and as scene event 0x8003 (0x8002 for event 263).
#pragma once

#include <stdint.h>

#include <sollum/port.h>

#include <quillon/cinema.h>
#include <quillon/env.h>
#include <quillon/export.h>

typedef struct CineAction CineAction;
typedef struct CineActionData CineActionData;

// The record of action value events (scene events 0x8002 and 0x8003).
typedef struct CineActionEvent
{
    CineAction* action;
    CineItem* item; // null for events of the whole action
    int32_t channel;
    int32_t code;
    double start;
    double end;
} CineActionEvent;

// Action event codes
enum {
    ACTEV_ENABLE = 256, // the enable flag; a value object or gradient is about to be written
    ACTEV_PARENTS = 257,
    ACTEV_NAME = 258,
    ACTEV_CLEAR = 259,
    ACTEV_ADD = 260,
    ACTEV_REMOVE = 261,
    ACTEV_CONSTANT = 262,     // after the change
    ACTEV_CONSTANT_PRE = 263, // before the change
    ACTEV_OBJECT = 264,       // after the change
    ACTEV_OBJECT_PRE = 265,   // before the change
    ACTEV_TYPE = 266,
    ACTEV_SHIFT = 267,
    ACTEV_ENV_BULK = 512,
    ACTEV_ENV_CREATE = 513,
    ACTEV_ENV_DESTROY = 514,
    ACTEV_ENV_KEY_ADD = 515,
    ACTEV_ENV_KEY_CHANGE = 516,
    ACTEV_ENV_KEY_TIME = 517,
    ACTEV_ENV_KEY_REMOVE = 518,
    ACTEV_GRAD_BULK = 1024,
    ACTEV_GRAD_DESTROY = 1026,
    ACTEV_GRAD_KEY_ADD = 1027,
    ACTEV_GRAD_KEY_REMOVE = 1028,
    ACTEV_GRAD_KEY_CHANGE = 1029,
    ACTEV_GRAD_KEY_TIME = 1030,
    ACTEV_GRAD_TYPES = 1031,
};

// Value states (CineActionState and kin)
enum {
    ACTSTATE_NONE = 0,
    ACTSTATE_DEAD = 1,
    ACTSTATE_CONSTANT = 2,
    ACTSTATE_ANIMATED = 3,
};

// Modes of CineActionSetValue
enum {
    ACTMODE_VECTOR = 1,       // every component of the channel's vector
    ACTMODE_ALL = 2,          // every channel of the item
    ACTMODE_CONSTANT = 0x100, // set constants instead of keys
};

// The action listener interface: objects attached to an action's port that
// carry it hear events 256, 262 and 263 in slots 3, 4 and 5.
#define CINE_ACTION_LISTENER_GUID "EB0388B6-5BDE-5FD8-948A-8BF9DF8D760D"

// The item container of actions: each scene's action data is one group, and
// an action carries the extra data of its group while it is in the list.
#define CINE_ACTION_CONTAINER 0x41435449u // 'ACTI'

// Called as fn(block, user) when an action's block of an extra-data slot is
// freed: when the action leaves its scene's list, the slot is freed or
// cleared, or the scene goes.
typedef void (*CineActionXtraFreeFn)(void* block, void* user);

typedef int (*CineActionScanFn)(void* data, CineAction* action, CineItem* item, int32_t channel);

QUILLON_EXTERN_C_BEGIN

// --- Module and per-scene data ----------------------------------------------------

QUILLON_API int CineActionStartup(void);
QUILLON_API void CineActionShutdown(void);
QUILLON_API CineActionData* CineActionDataCreate(Cinema* scene, int flags);
QUILLON_API void CineActionDataDestroy(CineActionData* data);
QUILLON_API CineActionData* CineGetActionData(Cinema* scene);

// --- Actions --------------------------------------------------------------------------

QUILLON_API CineAction* CineActionCreate(Cinema* scene, CineAction* parent);
QUILLON_API void CineActionDestroy(CineAction* action);
QUILLON_API void CineActionCreateDefaults(Cinema* scene);
// The standard action of type 0, 1 or 9; null for other types.
QUILLON_API CineAction* CineActionGetDefault(Cinema* scene, int32_t type);
// The scene's actions, newest first.
QUILLON_API CineAction* CineActionFirst(Cinema* scene);
QUILLON_API CineAction* CineActionLast(Cinema* scene);
QUILLON_API CineAction* CineActionNext(CineAction* action);
QUILLON_API CineAction* CineActionPrev(CineAction* action);
QUILLON_API CineAction* CineActionLookup(Cinema* scene, const char* name);
QUILLON_API const char* CineActionName(CineAction* action);
QUILLON_API void CineActionSetName(CineAction* action, const char* name);
QUILLON_API int32_t CineActionType(CineAction* action);
QUILLON_API void CineActionSetType(CineAction* action, int32_t type);
QUILLON_API int CineActionIsEnabled(CineAction* action);
QUILLON_API void CineActionSetEnable(CineAction* action, int flag);
QUILLON_API Cinema* CineActionContext(CineAction* action);
QUILLON_API Port* CineActionPort(CineAction* action);

// An extra-data slot of size bytes (zero-filled on first XtraGet) on every
// action of the scene, or of every scene when scene is null, present and
// future; size 0 makes a plain word (xtra.h). Released with XtraFree. A
// failure goes to the caller's checkpoint frame; with none open it gives null.
QUILLON_API XtraSlot* CineActionAllocXtra(Cinema* scene, uint32_t size);
QUILLON_API XtraSlot* CineActionAllocXtraF(Cinema* scene, uint32_t size, CineActionXtraFreeFn free,
                                           void* user);

// Undoable; 1 when the parent list changed, else 0. The action itself and
// its descendants are refused as parents.
QUILLON_API int CineActionAddParent(CineAction* action, CineAction* parent, int atFront);
QUILLON_API int CineActionRemoveParent(CineAction* action, CineAction* parent);
QUILLON_API void CineActionClearParents(CineAction* action);
QUILLON_API void CineActionSetParent(CineAction* action, CineAction* parent);
QUILLON_API int CineActionParentCount(CineAction* action);
QUILLON_API CineAction* CineActionParentByIndex(CineAction* action, int index);
QUILLON_API CineAction* CineActionParent(CineAction* action);
QUILLON_API CineAction* CineActionFirstParent(CineAction* action);
QUILLON_API int CineActionIsParent(CineAction* action, CineAction* other);
QUILLON_API int CineActionSearchForParent(CineAction* action, CineAction* other);

// --- Values and their lookup ----------------------------------------------------------

QUILLON_API double CineActionValue(CineAction* action, CineItem* item, int32_t channel, double time);
QUILLON_API int32_t CineActionValueInt(CineAction* action, CineItem* item, int32_t channel, double time);
QUILLON_API void* CineActionValueCust(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API void* CineActionGradient(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API Env* CineActionValueEnv(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API Env* CineActionEnv(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API int CineActionIsAnimated(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API int CineActionState(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API int CineActionValueState(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API int CineActionValueStateFinal(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API int CineActionTestChannel(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API int CineActionTestItem(CineAction* action, CineItem* item);
QUILLON_API int CineActionValueCount(CineAction* action);
QUILLON_API int CineActionScan(CineAction* action, CineActionScanFn function, void* data);
QUILLON_API int CineActionExtents(CineAction* action, double* first, double* last);
QUILLON_API CineAction* CineActionForChannel(CineAction* action, CineItem* item, int32_t channel,
                                             int32_t type, int mode);
QUILLON_API CineAction* CineActionForItem(CineAction* action, CineItem* item, int32_t type, int mode);

// --- Writing values ------------------------------------------------------------------------

QUILLON_API int CineActionSetValue(CineAction* action, CineItem* item, int32_t channel, double value,
                                   double time, int32_t mode);
QUILLON_API int CineActionSetValueInt(CineAction* action, CineItem* item, int32_t channel, int32_t value,
                                      double time, int32_t mode);
QUILLON_API int CineActionSetConstant(CineAction* action, CineItem* item, int32_t channel, double value);
QUILLON_API int CineActionSetConstantInt(CineAction* action, CineItem* item, int32_t channel, int32_t value);
QUILLON_API int CineActionSetState(CineAction* action, CineItem* item, int32_t channel, int32_t state,
                                   double time);
QUILLON_API int CineActionSetCustom(CineAction* action, CineItem* item, int32_t channel, void* value);
QUILLON_API int CineActionSetString(CineAction* action, CineItem* item, int32_t channel, const char* text);
QUILLON_API void* CineActionWriteCustom(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API void* CineActionWriteCustom2(CineAction* action, CineItem* item, int32_t channel);
QUILLON_API void* CineActionWriteGradient(CineAction* action, CineItem* item, int32_t channel);

// --- Editing whole actions -----------------------------------------------------------------

QUILLON_API void CineActionClear(CineAction* action);
QUILLON_API int CineActionCopy(CineAction* destination, CineAction* source);
QUILLON_API int CineActionCopyChannel(CineAction* destination, CineAction* source, CineItem* destinationItem,
                                      CineItem* sourceItem, const char* channel, int copyValues);
QUILLON_API int CineActionCopyItem(CineAction* destination, CineAction* source, CineItem* destinationItem,
                                   CineItem* sourceItem, int copyValues);
QUILLON_API int CineActionApplyItem(CineAction* destination, CineAction* source, CineItem* destinationItem,
                                    CineItem* sourceItem, int copyValues);
QUILLON_API int CineActionCopyItemAll(CineItem* destination, CineItem* source);
QUILLON_API int CineActionMap(CineAction* source, CineAction* target);
QUILLON_API int CineActionMapChannel(CineAction* action, CineItem* from, CineItem* to, int32_t channel);
QUILLON_API int CineActionMapItem(CineAction* action, CineItem* from, CineItem* to);
QUILLON_API int CineActionMerge(CineAction* action);
QUILLON_API int CineActionMergeChannel(CineAction* action, CineAction* target, CineItem* item,
                                       int32_t channel);
QUILLON_API void CineActionMergeDown(CineAction* action);
QUILLON_API void CineActionPurgeChannel(CineItem* item, int32_t channel);
QUILLON_API void CineActionPurgeItem(CineItem* item);
QUILLON_API void CineActionShiftChannels(CineItem* item, int32_t first, int32_t end, int32_t delta);
QUILLON_API void CineActionMoveChannels(CineItem* item, int32_t from, int32_t to);

// --- Channel access objects ("action.t") ---------------------------------------------------

// A reading object of the action at the time (its IZtChannelRead interface).
QUILLON_API void* CineActionToExport(CineAction* action, double time);
// A writing object (its IZtChannelWrite interface), time 0.
QUILLON_API void* CineActionWriteExport(CineAction* action);
QUILLON_API CineAction* CineActionExportExtract(void* object, double* time);

QUILLON_EXTERN_C_END
