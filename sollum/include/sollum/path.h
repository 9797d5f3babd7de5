// path.h -- file names and system paths.
//
// The system folders of the engine (program, temp, resource, module, prefs
// and the others), cached on first use and overridable by the environment
// ("ORVANE_" and the path's name in upper case, ORVANE_PREFS for "prefs"),
// and the small operations on file names: composing, splitting, making
// relative or absolute, extensions, unique names and the default folder for
// loading and saving.
//
// Output buffers of the name operations must hold the result: a composed
// path needs the two inputs plus two bytes.
#pragma once

#include <ztresult.h>

#include <sollum/export.h>
#include <sollum/zezefile.h>

SOLLUM_EXTERN_C_BEGIN

// The folder of a system path index (ZEZE_SYSPATH_*), null for an index that
// is not a system path and for the project folder until it is set. The
// string stays valid for the life of the process.
SOLLUM_API const char* FileSystemPath(int index);
// The name of an index ("temp"), null when it is not a system path.
SOLLUM_API const char* FileSystemPathName(int index);
// The index of a name (any case) or of a decimal number; -1 when unknown.
SOLLUM_API int FileSystemPathIndex(const char* name);
// The number of system paths and the index of the n-th (-1 past the end).
SOLLUM_API int FileSystemPathCount(void);
SOLLUM_API int FileSystemPathByIndex(int n);
SOLLUM_API int FileSystemPathCanBeReset(int index);
SOLLUM_API int FileSystemPathCanBeAliased(int index);
// Sets a system path that can be reset to an existing absolute folder; an
// empty or null folder makes it be computed again on next use.
SOLLUM_API void FileSetSystemPath(int index, const char* folder);
// Sets the project folder (unchecked) and answers the stored copy.
SOLLUM_API const char* FileSetProjectDir(const char* folder);
// The default folder of file dialogs (never null).
SOLLUM_API const char* FileSystemDefaultIO(int flag);

// Appends the name to the folder with one "/" (0); an absolute name or an
// empty name gives the name or the folder (1).
SOLLUM_API int FilePathCompose(char* result, const char* name, const char* folder);
// Splits a path into its last name and its folder; either output may be null.
SOLLUM_API int FileParseName(const char* path, char* name, char* folder);
SOLLUM_API int FileMakeAbsolute(char* result, const char* path);
// 1 with the rest of the path after the base when it lies below it, else 0
// with the path copied.
SOLLUM_API int FileMakeRelative(char* result, const char* path, const char* base);
// The last "." of the last name, or null.
SOLLUM_API char* FileExtension(const char* name);
// 0 when the extension is already this one; else sets it and answers 1.
SOLLUM_API int FileSetExtension(char* name, const char* extension);
// Changes the name in place (x.cfg, x_1.cfg, x_2.cfg ...) until no file of
// that name exists: 0, or ZTe_NOTFOUND when the folder does not exist. The
// buffer must hold the name and 12 more bytes.
SOLLUM_API ZTresult FileMakeUnique(char* path);
// "file://" URLs of a path and back, in rolling buffers.
SOLLUM_API const char* FileToURL(const char* path);
SOLLUM_API const char* FileFromURL(const char* text);

// Programs and documents. A leading alias of a path ("res:...") is resolved
// by the file service first.
// 1 when the file browser was started on the path's folder.
SOLLUM_API int FileRevealInFileViewer(const char* path);
// 1 when the document was handed to the desktop's default program.
SOLLUM_API int FileOpenWithDefaultApp(const char* path);
// Starts a program from a null-terminated list of at most 128 words (the
// program first) without a shell; nobody waits for it. With show 0 it runs in
// a new session with its standard handles on /dev/null. 1 when started.
SOLLUM_API int FileExecute(const char* const* words, int show);

// The folder of a system path index (ZEZE_SYSPATH_*) as the installation
// places it, in a rolling buffer, or null. FileSystemPath caches it and
// applies the overrides.
SOLLUM_API const char* ZEZE_FileSysPath(int index);

// Reads the staged-files list of the temp folder; answers 1.
SOLLUM_API int StagedFileStartup(void);

SOLLUM_EXTERN_C_END
