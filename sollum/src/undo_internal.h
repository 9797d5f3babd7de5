// undo_internal.h -- shared by the undo history and the undoable changes.
#pragma once

#include <sollum/undo.h>

// A new entry (not yet in the history).
UndoEntry* UndoNewEntry(UndoActionFn action, UndoFreeFn free, void* data, int32_t code);
// Puts the entry after the insert position; a complete entry also becomes
// the last applied one.
void UndoInsertEntry(UndoEntry* entry, bool complete);
// Takes an entry out of the history (when it is in it) and frees it,
// calling its free function.
void UndoDropEntry(UndoEntry* entry);
// Calls the entry's action with it as the current entry.
void UndoRunAction(UndoEntry* entry, void* blockData);
// The data of the innermost open block, or null.
void* UndoInnermostData();
int UndoMode();
bool UndoLenient();
UndoSanityFn UndoSanity();
// MTSysMainThread, remembered once it answered yes (the main thread never changes).
bool UndoOnMainThread();
