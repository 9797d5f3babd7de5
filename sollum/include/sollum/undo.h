// undo.h -- the engine's one undo history, and the undoable changes.
//
// A change is recorded as an entry whose action toggles it between its two
// states: the same action undoes and redoes it. Entries are grouped into
// blocks; an outermost block is one undo step. Complete blocks (UNDO_COMPLETE)
// record changes already made; pending blocks (UNDO_PENDING) record changes
// that are made when the outermost pending block closes. While an outermost
// block is open, the redo steps wait aside in a branch, so that aborting the
// block restores the history exactly.
//
// Virtual entries are transient changes (previews, highlights) that are
// reverted as soon as real work is recorded.
//
// The history belongs to the main thread; it announces its events on the
// global port "undoglobal". Other threads' changes are made, not recorded.
//
// Undoable changes (UndoableSetInt and kin) answer 1 when the change was
// recorded and 2 when it was made without recording.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>
#include <sollum/list.h>
#include <sollum/ord.h>

// Block kinds and state-word bits
enum {
    UNDO_SUSPENDED = 0x10,
    UNDO_COMPLETE = 0x100,
    UNDO_PENDING = 0x101,
    UNDO_UNDOING = 0x200,
    UNDO_REDOING = 0x201,
};

// Events on the port "undoglobal"; the datum is 0 except for UNDOEV_MAX.
enum {
    UNDOEV_UNDONE = 0,
    UNDOEV_REDONE = 1,
    UNDOEV_MAX = 2, // datum: the maximum
    UNDOEV_CLEARED = 3,
    UNDOEV_BEGIN = 4, // an outermost complete block began
    UNDOEV_END = 5,   // an outermost complete block ended
};

// Modes of the history
enum {
    UNDO_MODE_IDLE = 0,
    UNDO_MODE_RECORDING = 1,
    UNDO_MODE_UNDOING = 2,
    UNDO_MODE_REDOING = 3,
    UNDO_MODE_FREEING = 4,
};

#define UNDO_MAX_BLOCKS 32
#define UNDO_MAX_MODES 8

typedef void (*UndoActionFn)(void* data, int32_t code, void* blockData);
typedef void (*UndoFreeFn)(void* data, int32_t code);
typedef void (*UndoSanityFn)(void);
typedef void (*UndoVirtualFn)(void* data);
typedef void (*UndoValueFreeFn)(void* value);

typedef struct UndoEntry
{
    ListNode link;
    UndoActionFn action; // null for markers
    UndoFreeFn free;
    void* data;
    int32_t code; // markers: 1 block begin, -1 block end, 0 branch
    int32_t virtualSafe;
} UndoEntry;

typedef struct UndoVirtual
{
    ListNode link;
    void* owner;
    void* key;
    void* data;
    UndoVirtualFn free;
    UndoVirtualFn undo;
    int32_t refs;
} UndoVirtual;

// The replace record of UndoableOrdReplaceCreate.
typedef struct UndoOrdReplace
{
    OrdArray* array;
    uint32_t start;    // first index of the changed run
    uint32_t arrayRun; // length of the array's run
    uint32_t savedRun; // length of the saved run
    uint32_t room;     // slots of saved
    void* saved[1];    // room slots
} UndoOrdReplace;

SOLLUM_EXTERN_C_BEGIN

// --- The history ---------------------------------------------------------------

SOLLUM_API int UndoSysStartup(void);
SOLLUM_API void UndoSysShutdown(void);
SOLLUM_API void UndoSysMasterEnable(void);
SOLLUM_API void UndoSuspendBegin(void);
SOLLUM_API void UndoSuspendEnd(void);
SOLLUM_API int32_t UndoSysState(void);

// Nesting deeper than UNDO_MAX_BLOCKS fails with ZTe_OUTOFBOUNDS.
SOLLUM_API void UndoBlockBegin(int32_t kind, void* data, UndoFreeFn free);
SOLLUM_API void UndoBlockEnd(void);
SOLLUM_API void UndoBlockAbort(int undo);
SOLLUM_API int UndoBlockIsEmpty(void);
SOLLUM_API void* UndoBlockGetData(int32_t kind);

SOLLUM_API UndoEntry* UndoBranchCreate(void);
SOLLUM_API void UndoBranchAbandon(UndoEntry* marker);
SOLLUM_API void UndoBranchRestore(UndoEntry* marker);

SOLLUM_API int UndoSysUndo(int revertVirtual);
SOLLUM_API int UndoSysRedo(int revertVirtual);
SOLLUM_API int32_t UndoNumUndo(void);
SOLLUM_API int32_t UndoNumRedo(void);
// -1: unlimited.
SOLLUM_API void UndoSysSetMax(int32_t maximum);
SOLLUM_API int32_t UndoSysGetMax(void);
SOLLUM_API void UndoSysClear(void);
SOLLUM_API void UndoSysSetExternalSanityCheckFunc(UndoSanityFn check);

// Virtual entries
SOLLUM_API UndoVirtual* UndoVirtualCreate(void* owner, void* key, void* data, UndoVirtualFn free,
                                          UndoVirtualFn undo);
SOLLUM_API void UndoVirtualAdd(UndoVirtual* entry);
SOLLUM_API void UndoVirtualDestroy(UndoVirtual* entry);
SOLLUM_API void* UndoVirtualGetData(UndoVirtual* entry);
SOLLUM_API UndoVirtual* UndoVirtualActive(void* owner, void* key);
SOLLUM_API void UndoVirtualSafe(void);
SOLLUM_API void UndoVirtualUnsafe(void);
SOLLUM_API void UndoVirtualClear(UndoVirtual* entry);
SOLLUM_API void UndoVirtualRemove(UndoVirtual* entry);

// --- Undoable changes --------------------------------------------------------------
//
// The three general forms take over `data` from the call: when they fail, it
// is released with the free function. The ready-made forms hand their records
// (and for ordered inserts the element with its free function) on the same way.

SOLLUM_API int UndoApplyPending(int32_t code, UndoActionFn action, void* data, UndoFreeFn free);
SOLLUM_API int UndoAddComplete(int32_t code, UndoActionFn action, void* data, UndoFreeFn free);
SOLLUM_API int UndoAddPending(int32_t code, UndoActionFn action, void* data, UndoFreeFn free);
// Change the entry whose action is running.
SOLLUM_API void UndoNewCode(int32_t code);
SOLLUM_API void UndoNewData(void* data, UndoFreeFn free);
SOLLUM_API void UndoNewAction(UndoActionFn action);

SOLLUM_API int UndoableSetInt(int32_t* address, int32_t value);
SOLLUM_API int UndoableSetPointer(void** address, void* value);
SOLLUM_API int UndoableSetPointerF(void** address, void* value, UndoValueFreeFn free);
SOLLUM_API int UndoableSetString(char** address, const char* text);
SOLLUM_API int UndoableMemCopy(void* destination, const void* source, size_t count);

SOLLUM_API int UndoableOrdInsert(OrdArray* array, void* element, OrdCompareFn compare, int32_t index,
                                 OrdFreeFn free);
SOLLUM_API int UndoableOrdRemove(OrdArray* array, int32_t index, OrdFreeFn free);
SOLLUM_API int UndoableOrdExchange(OrdArray* array, uint32_t from, uint32_t to);
SOLLUM_API int UndoableOrdReplace(OrdArray* array, const OrdArray* contents);
SOLLUM_API UndoOrdReplace* UndoableOrdReplaceCreate(OrdArray* array, const OrdArray* contents);
SOLLUM_API void UndoableOrdReplaceApply(UndoOrdReplace* record);
SOLLUM_API void UndoableOrdReplaceDestroy(UndoOrdReplace* record);

SOLLUM_EXTERN_C_END
