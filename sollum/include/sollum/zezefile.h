// zezefile.h -- the platform layer, file half: file attributes and folder
// listings, the conversion between platform paths and the engine's neutral
// path form, file operations, the launching of programs and documents,
// environment variables and the system folders of the installation.
//
// Paths are byte strings passed unchanged to the system. On Linux the neutral
// form of an absolute path is the path itself: "/" is the only separator and
// the only root, "\" is an ordinary name character, and a colon marks a volume
// or an alias only before the first "/" ("res:textures/a.png").
//
// None of these functions raises: they answer through their results.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztresult.h>
#include <sollum/export.h>

// A file's attributes, as ZEZE_FileGetAttr and ZEZE_FileScanDir fill them.
typedef struct ZezeFileAttr
{
    // 0 for a folder; for a file the four-character code of its extension:
    // the dot and up to three following bytes, the dot in the most
    // significant byte, padded with blanks (0x20202020 without extension).
    uint32_t type;
    // Last-write time in 100-ns units since 1 January 1601 (UTC), split in
    // two 32-bit halves, so that stored times compare on every platform.
    uint32_t timeHigh;
    uint32_t timeLow;
    // Size in bytes; -1.0 for a folder.
    double size;
} ZezeFileAttr;

// Called by ZEZE_FileScanDir for every entry with its full path.
typedef void (*ZezeFileScanFn)(void* reference, const char* path, ZezeFileAttr* record);

// Size of the text buffer ZEZE_FileStringAttr writes into.
#define ZEZE_FILE_TEXT_SIZE 260

// Indices of ZEZE_FileSysPath and FileSystemPath.
enum {
    ZEZE_SYSPATH_EXENAME = 0,
    ZEZE_SYSPATH_PROGRAM = 1,
    ZEZE_SYSPATH_PROJECT = 2,
    ZEZE_SYSPATH_TEMP = 3,
    ZEZE_SYSPATH_HEADLESS = 5,
    ZEZE_SYSPATH_HEADLESS32 = 6,
    ZEZE_SYSPATH_HELP = 7,
    ZEZE_SYSPATH_MODULE = 8,
    ZEZE_SYSPATH_RESOURCE = 9,
    ZEZE_SYSPATH_PREFS = 10,
    ZEZE_SYSPATH_USER = 11,
    ZEZE_SYSPATH_CONTENT = 12,
    ZEZE_SYSPATH_ASSET = 13,
    ZEZE_SYSPATH_CONFIGS = 14,
    ZEZE_SYSPATH_SCRIPTS = 15,
    ZEZE_SYSPATH_DOCUMENTS = 16,
};

SOLLUM_EXTERN_C_BEGIN

// Comparison of the first n bytes of two paths. Linux names are bytes, so
// paths compare byte for byte: names that differ in letter case are two files.
SOLLUM_API int ZEZE_FileNCmp(const char* a, const char* b, size_t n);
// 1 when the paths are equal, byte for byte.
SOLLUM_API int FilePathsEqual(const char* a, const char* b);
// 1 when the path begins at the root "/".
SOLLUM_API int FileIsAbsolute(const char* path);
// 0 missing, 1 file, 2 folder.
SOLLUM_API int FileTestType(const char* path);
// 0 missing, 1 read-only, 3 readable and writable.
SOLLUM_API int FileTestMode(const char* path);

// 1 when the record was filled, 0 when the path does not exist.
SOLLUM_API int ZEZE_FileGetAttr(const char* path, ZezeFileAttr* record);
// Mode 0: the display name (the capitalised last name; "/" for the root).
// Mode 1: the record's time in local time, "YYYY.MM.DD hh:mm:ss".
// The buffer holds ZEZE_FILE_TEXT_SIZE bytes. Answers 1 (0 for other modes).
SOLLUM_API int ZEZE_FileStringAttr(const char* path, const ZezeFileAttr* record, char* text, int mode);
// Calls fn(reference, full path, record) for every entry of the folder except
// "." and "..". A null folder lists the one root "/".
SOLLUM_API void ZEZE_FileScanDir(const char* folder, ZezeFileScanFn fn, void* reference);

// Plain bounded copies; both answer the buffer.
SOLLUM_API char* FileStringToLocal(const char* neutral, char* buffer, size_t size);
SOLLUM_API char* FileStringFromLocal(const char* local, char* buffer, size_t size);
// Conversions between the platform and the neutral form; both copy the path
// unchanged on Linux (the buffer holds at least the path; it may be the path).
SOLLUM_API char* NFileFromLocal(char* buffer, const char* local);
SOLLUM_API char* NFileToLocal(char* buffer, const char* neutral);

// Creates the folder and any missing parents: 0, ZTe_NOTFOUND,
// ZTe_ALREADYEXISTS, ZTe_NOACCESS, ZTe_INVALIDARG (a parent is a file) or
// ZTe_FAILED.
SOLLUM_API ZTresult FileMakeDir(const char* path);
// Non-zero on success: a folder is removed when empty, anything else
// (a symbolic link too) is deleted as a file.
SOLLUM_API int FileDelete(const char* path);
// Non-zero on success: moves a file or folder; never replaces an existing
// target; a file is copied across file systems.
SOLLUM_API int FileRename(const char* oldPath, const char* newPath);
// Non-zero on success: copies a file (contents, permissions and last-write
// time); with overwrite 0 an existing target makes it fail. An existing
// target is replaced only by a complete copy (zezesave.h).
SOLLUM_API int FileMakeCopy(const char* source, const char* target, int overwrite);
// Does nothing on this platform.
SOLLUM_API void MacSetFileType(const char* path, uint32_t type);

// The value of an environment variable, or null.
SOLLUM_API const char* ZEZE_EnvVar(const char* name);

SOLLUM_EXTERN_C_END
