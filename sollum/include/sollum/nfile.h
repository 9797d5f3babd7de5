// nfile.h -- the file service: path aliases ("prefs:a/b", "kit_x:..."),
// search paths for relative names, storable references of absolute paths,
// locating missing files through an alternate function that it learns from,
// and the registry of file types from which dialogs and loaders build their
// filters.
//
// The service is a module (NFileStartup/NFileShutdown). Its operations are
// also offered to plug-ins as the "fileservice" interface of the object
// "global" (<ztcom.h>). Everything runs on the main thread.
//
// Path results are written into buffers of NFILE_PATH_SIZE bytes; a longer
// result is cut to fit.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztresult.h>

#include <sollum/export.h>

#define NFILE_PATH_SIZE 1024

// Alias clients offer their aliases one by one: resolver(callback, data,
// aliasableOnly) calls callback(data, aliasName, aliasFolder) for each alias
// and stops at the first non-zero result, which it returns (0 when none).
typedef int (*NFileAliasFn)(void* data, const char* name, const char* folder);
typedef int (*NFileAliasResolver)(NFileAliasFn callback, void* data, int aliasableOnly);

// Priorities of the built-in clients; clients from 1000 up take no part in
// resolution and references.
enum {
    NFILE_PRIORITY_SYSTEM = 0,
    NFILE_PRIORITY_KIT = 90,
    NFILE_PRIORITY_USER = 100,
    NFILE_PRIORITY_LIMIT = 1000,
};

// Answers of the alternate function.
enum {
    NFILE_ALT_ABORT = 0,   // stop looking (ZTe_ABORT)
    NFILE_ALT_ONCE = 1,    // use the file left in result this once
    NFILE_ALT_LEARN = 2,   // use it, and find the rest of its folder there too
    NFILE_ALT_SKIP = 3,    // skip this file (ZTe_FILE_SKIPPED)
    NFILE_ALT_SKIPALL = 4, // skip it and every file of the same stored name
};

// alternate(data, name, result, storedName): asks for a missing file; an
// answer of 1 or 2 leaves an existing file in result (NFILE_PATH_SIZE bytes).
typedef int (*NFileAlternateFn)(void* data, const char* name, char* result, const char* storedName);

// File type sources besides the defined records: lookup(class, name, field)
// answers a field or null (with a null name: field 1, the patterns of the
// class joined by ";"); scan(class, field, function, data) calls
// function(data, description, value, name) for each of its types.
typedef void (*FileTypeScanFn)(void* data, const char* description, const char* value, const char* name);
typedef const char* (*FileTypeLookupFn)(const char* typeClass, const char* name, int field);
typedef void (*FileTypeSourceScanFn)(const char* typeClass, int field, FileTypeScanFn function, void* data);

// Fields of FileTypeLookup and FileTypeScan.
enum {
    FILETYPE_DESCRIPTION = 0,
    FILETYPE_PATTERN = 1,
    FILETYPE_EXTENSION = 2,
};

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int NFileStartup(void);
SOLLUM_API void NFileShutdown(void);

// Aliases
SOLLUM_API void NFileAddAliasClient(NFileAliasResolver resolver, int priority);
// The folder of the first alias of that name (any case), or null.
SOLLUM_API const char* NFileGetAlias(const char* name, int aliasableOnly);
// 0 when a system path or kit has the name, or a new name is no identifier;
// else sets, changes or (with a null or empty folder) removes the user alias
// and answers 1.
SOLLUM_API int NFileSetUserAlias(const char* name, const char* folder);
SOLLUM_API void NFileClearUserAliases(void);
// Resolves a leading alias ("prefs:a/b"); without one the path is only
// converted to the platform form. Answers result.
SOLLUM_API char* NFileToLocalAlias(char* result, const char* path);

// Search paths
SOLLUM_API void NFilePathAdd(const char* folder, int atEnd);
SOLLUM_API void NFilePathRemove(const char* folder);
// The first search path for null, else the one after previous; null at the end.
SOLLUM_API const char* NFilePathNext(const char* previous);

// Finds a file by name: through its alias, on the search paths, under the
// learned folder moves, else by asking the alternate function. 0 with the
// path in result; ZTe_NOTFOUND, ZTe_ABORT or ZTe_FILE_SKIPPED with result
// emptied.
SOLLUM_API ZTresult NFileLocate(char* result, const char* name, const char* storedName);
SOLLUM_API ZTresult NFileLocateAny(char* result, const char* name, const char* storedName);
// The storable reference of a path: "alias:rest" under the alias with the
// longest folder, the rest under a search path, or the neutral path.
SOLLUM_API char* NFileReference(char* result, const char* path);
// Flags of NFileResolveRef.
enum {
    NFILE_RESOLVE_FILE = 1,
    NFILE_RESOLVE_FOLDER = 2,
    NFILE_RESOLVE_ABSOLUTE = 4,
    NFILE_RESOLVE_ALIAS = 8,
    NFILE_RESOLVE_BASE = 0x10,
    NFILE_RESOLVE_BASEFILE = 0x20,
};
// An existing path for a reference (in a rolling buffer), or null.
SOLLUM_API const char* NFileResolveRef(const char* reference, int flags, const char* base);
SOLLUM_API void NFileSetAlternate(NFileAlternateFn function, void* data);
SOLLUM_API void NFileResetSkipAll(void);

// File types
SOLLUM_API void FileTypeDefine(const char* typeClass, const char* name, const char* description,
                               const char* pattern, const char* extension);
SOLLUM_API const char* FileTypeLookup(const char* typeClass, const char* name, int field);
SOLLUM_API void FileTypeScan(const char* typeClass, int field, FileTypeScanFn function, void* data);
// Temporary types answer for the class "$temp".
SOLLUM_API void FileTypeTempAdd(const char* name, const char* description, const char* pattern,
                                const char* extension);
SOLLUM_API void FileTypeTempReset(void);
// Adds a source asked after the defined types; one already listed is not
// added again. The list ends when the file service stops.
SOLLUM_API void FileTypeSetAdditional(FileTypeLookupFn lookup, FileTypeSourceScanFn scan);

SOLLUM_EXTERN_C_END
