// action.h -- actions: the named layers of channel values of a scene.
//
// Every scene owns its action data, with the standard actions "setup"
// (type 0), "scene" (type 1, parent "setup") and "edit" (type 9, parent
// "scene"); actions have an ordered list of parent actions. So far an action
// is a record with its name, type and parents: it holds no values yet, so
// purging and shifting channel values change nothing.
#pragma once

#include <stdint.h>

#include <quillon/cinema.h>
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

QUILLON_EXTERN_C_BEGIN

QUILLON_API CineActionData* CineActionDataCreate(Cinema* scene, int flags);
QUILLON_API void CineActionDataDestroy(CineActionData* data);
QUILLON_API CineActionData* CineGetActionData(Cinema* scene);
QUILLON_API void CineActionCreateDefaults(Cinema* scene);
// The standard action of type 0, 1 or 9; null for other types.
QUILLON_API CineAction* CineActionGetDefault(Cinema* scene, int32_t type);
// The scene's actions, newest first.
QUILLON_API CineAction* CineActionFirst(Cinema* scene);
QUILLON_API CineAction* CineActionNext(CineAction* action);
QUILLON_API const char* CineActionName(CineAction* action);
QUILLON_API int32_t CineActionType(CineAction* action);
QUILLON_API Cinema* CineActionContext(CineAction* action);

// Undoable; 1 when the parent list changed, else 0.
QUILLON_API int CineActionAddParent(CineAction* action, CineAction* parent, int atFront);
QUILLON_API int CineActionRemoveParent(CineAction* action, CineAction* parent);
QUILLON_API int CineActionParentCount(CineAction* action);
QUILLON_API CineAction* CineActionParentByIndex(CineAction* action, int index);

QUILLON_API void CineActionPurgeChannel(CineItem* item, int32_t channel);
QUILLON_API void CineActionPurgeItem(CineItem* item);
QUILLON_API void CineActionShiftChannels(CineItem* item, int32_t first, int32_t end, int32_t delta);
QUILLON_API void CineActionMoveChannels(CineItem* item, int32_t from, int32_t to);

QUILLON_EXTERN_C_END
