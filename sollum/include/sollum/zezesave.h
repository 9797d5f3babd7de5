// zezesave.h -- saving a file safely: the engine's one write-then-rename.
//
// Every file the engine writes in place of an older one (configuration,
// images, scenes, caches, render output) is saved through this helper, so
// that a crash, a full disk or a failed write never leaves a half-written
// file and never loses the old one:
//
//   1. FileSaveBegin finds the file to replace. A symbolic link is followed
//      to the file it names (through a chain of links too), so the save
//      writes the link's target and the link stays. With FILE_SAVE_NOFOLLOW
//      a path that crosses a link anywhere (a folder or the file itself) is
//      refused with ZTe_NOACCESS, for writers that must stay inside a tree.
//      A new temporary file is made in that file's folder, with the old
//      file's permissions (and its group, where the system allows it); a
//      new file gets the usual permissions (0666 less the umask).
//   2. The caller writes the data to FileSaveStream.
//   3. FileSaveCommit flushes the data to disk, renames the temporary file
//      over the old one in one step, and flushes the folder, so that the
//      new name is on disk too.
//
// A failure at any step before the rename removes the temporary file and
// leaves the old file as it was; FileSaveAbort gives a save up the same
// way. These functions raise nothing: they answer codes. A save belongs to
// one thread.
//
//   ZTresult code;
//   FileSave* save = FileSaveBegin(path, 0, &code);
//   if (!save) return code;
//   fwrite(data, 1, size, FileSaveStream(save));
//   return FileSaveCommit(save);
//
// File streams over a save: FileStrmWriteSave and FileStrmWriteCommit
// (sollum/stream.h).
#pragma once

#include <stdio.h>

#include <ztresult.h>

#include <sollum/export.h>

typedef struct FileSave FileSave;

enum {
    FILE_SAVE_NOFOLLOW = 1, // refuse a path that crosses a symbolic link
};

SOLLUM_EXTERN_C_BEGIN

// Begins a save of path. Null when the save cannot begin, with the reason in
// *code (ZTe_INVALIDARG, ZTe_NOTFOUND for a missing folder, ZTe_NOACCESS,
// ZTe_OUTOFMEMORY or ZTe_IO_ERROR); code may be null.
SOLLUM_API FileSave* FileSaveBegin(const char* path, int flags, ZTresult* code);
// The stream that writes the temporary file; the save owns it.
SOLLUM_API FILE* FileSaveStream(FileSave* save);
// Puts the new file in place: 0, or the failure (ZTe_IO_ERROR, ZTe_NOACCESS)
// with the old file unchanged. A failure to flush the folder after the
// rename answers ZTe_IO_ERROR with the new file in place. Frees the save.
SOLLUM_API ZTresult FileSaveCommit(FileSave* save);
// Gives the save up: the temporary file is removed. Frees the save; null is
// accepted.
SOLLUM_API void FileSaveAbort(FileSave* save);

SOLLUM_EXTERN_C_END
