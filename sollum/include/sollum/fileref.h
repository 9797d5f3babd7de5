// fileref.h -- file references: shared, reference-counted records of files
// and folders in one tree that mirrors the folders of the file system, with
// folder scans, sorted views of a folder's files and background scans.
//
// Every reference made by FileRefAlloc hangs under the reference of its
// folder, up to the root (a folder reference without a path). A folder
// reference lists its entries once scanned: folders kept sorted by name,
// files in listing order, with views by name, type code or size built on
// demand. Entries nobody holds are dropped by the next scan of their folder
// and when their folder is let go.
//
// The tree belongs to the main thread. Only a background scan builds a
// private reference (outside the tree) on the file service's worker, and it
// reaches the main thread through the file service's asynchronous port.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>
#include <sollum/zezefile.h>

typedef struct FileRefFolder FileRefFolder;

// Fields are for reading; use the functions below to change anything.
typedef struct FileRef
{
    struct FileRef* parent; // the folder reference that lists it; null for the root and private references
    char* path;             // platform path; null for the root
    ZezeFileAttr attr;      // as ZEZE_FileGetAttr filled it (zero when the path did not exist)
    FileRefFolder* folder;  // entries of a folder reference, null for a file
    int32_t count;          // holders
    char* name;             // display name (ZEZE_FileStringAttr mode 0), the folder sort key
} FileRef;

// Flags of FileRefSubCount and FileRefSubRef: folders, files, and in the low
// four bits the order of the files.
enum {
    FILEREF_ORDER_LISTING = 0,
    FILEREF_ORDER_NAME = 1,
    FILEREF_ORDER_TYPE = 2,
    FILEREF_ORDER_SIZE = 3,
    FILEREF_FILES = 0x10,
    FILEREF_FOLDERS = 0x20,
};

// Called with the keys of a background scan and its private folder reference.
typedef void (*FileRefScanFn)(void* key1, void* key2, FileRef* ref);

SOLLUM_EXTERN_C_BEGIN

// The shared reference of a path, its count raised. A relative path is taken
// relative to the program folder, an empty one is the program folder, null
// is the root. Null when it cannot be made (the failure passes to the
// caller's frame).
SOLLUM_API FileRef* FileRefAlloc(const char* path);
// A reference outside the tree with its attributes read at once, count 1;
// null when the path does not exist.
SOLLUM_API FileRef* FileRefAllocPrivate(const char* path);
SOLLUM_API FileRef* FileRefCopy(FileRef* ref);
// Lowers the count. At 0 the reference's unheld entries are dropped; when it
// lists none any more it leaves its folder, and so does each folder up the
// chain that is unheld and now empty.
SOLLUM_API void FileRefFree(FileRef* ref);

SOLLUM_API const char* FileRefPath(FileRef* ref);
SOLLUM_API FileRef* FileRefParent(FileRef* ref);
// 0 missing, 1 file, 2 folder (FileTestType).
SOLLUM_API int FileRefType(FileRef* ref);
// FileTestMode of the path.
SOLLUM_API int FileRefMode(FileRef* ref);
// Texts in rolling buffers of 512 bytes: the display name, the size ("812",
// "12 KB", "3 MB") and the date ("YYYY.MM.DD hh:mm:ss").
SOLLUM_API const char* FileRefName(FileRef* ref);
SOLLUM_API const char* FileRefSize(FileRef* ref);
SOLLUM_API const char* FileRefDate(FileRef* ref);
// The date into a buffer of ZEZE_FILE_TEXT_SIZE bytes; 1 when written.
SOLLUM_API int FileRefDateBuffer(FileRef* ref, char* buffer);
// The date of a path (through a private reference); null or 0 when the path
// does not exist.
SOLLUM_API const char* FileDateString(const char* path);
SOLLUM_API int FileDateStringBuffer(const char* path, char* buffer);

// (Re)scans a folder reference: with maxAge non-zero a scan at most maxAge
// milliseconds old is kept. Non-zero when the folder has entries; 0 for a
// reference that is not a folder.
SOLLUM_API int FileRefScan(FileRef* ref, uint32_t maxAge);
// The number of folders (FILEREF_FOLDERS) plus files (FILEREF_FILES).
SOLLUM_API int FileRefSubCount(FileRef* ref, int flags);
// The entry at index: folders first (with FILEREF_FOLDERS), then the files
// (with FILEREF_FILES) in the order of the low four bits; null past the end.
// The reference is not counted for the caller.
SOLLUM_API FileRef* FileRefSubRef(FileRef* ref, int flags, int index);

// Background scans on the file service's worker. The folder of path is
// scanned into a private reference there; workerFunction (when set) is called
// with it on the worker, doneFunction (when set) later on the main thread,
// through PortProcessQueued; the reference is then the done function's to
// free. A missing folder or a file calls neither with a reference: the done
// function gets null. reserved is kept with the work and not used. 1 when
// queued.
SOLLUM_API int FileRefScanAsync(const char* path, void* reserved, FileRefScanFn workerFunction,
                                FileRefScanFn doneFunction, void* key1, void* key2);
// Removes the queued scans with key1 (and key2 when it is not null); answers
// how many.
SOLLUM_API int FileRefScanAsyncAbort(void* key1, void* key2);
// Drops the finished scans not yet announced, selected the same way.
SOLLUM_API void FileRefScanAsyncClearEvents(void* key1, void* key2);

SOLLUM_EXTERN_C_END
