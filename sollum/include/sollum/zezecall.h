// zezecall.h -- the platform call table under the file layer.
//
// Every call the engine's file code makes to the operating system for file
// data (opening, reading, writing, flushing, renaming and removing files)
// goes through ZEZE_CALL(name). In the release build that is the system call
// itself. In the test build (GLISTEN_FAULT_INJECTION) it is an entry of the
// table `zezeCalls`, which a test may replace to make a call fail; it puts
// the defaults back with `zezeCalls = *ZEZE_CallDefaults()`.
//
// Calls that only ask about files (stat, access, folder listings) do not go
// through the table.
#pragma once

#include <stdio.h>
#include <sys/types.h>

#include <sollum/export.h>

typedef struct ZezeCalls
{
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
    int (*unlink)(const char* path);
    FILE* (*fopen)(const char* path, const char* mode);
    FILE* (*fdopen)(int fd, const char* mode);
    size_t (*fread)(void* buffer, size_t size, size_t count, FILE* file);
    size_t (*fwrite)(const void* data, size_t size, size_t count, FILE* file);
    int (*fgetc)(FILE* file);
    int (*fflush)(FILE* file);
    int (*fclose)(FILE* file);
} ZezeCalls;

#if GLISTEN_FAULT_INJECTION

SOLLUM_EXTERN_C_BEGIN
// The live table; a test replaces entries and restores them.
SOLLUM_API extern ZezeCalls zezeCalls;
// The system's own calls.
SOLLUM_API const ZezeCalls* ZEZE_CallDefaults(void);
SOLLUM_EXTERN_C_END

#define ZEZE_CALL(name) (zezeCalls.name)

#else

#define ZEZE_CALL(name) ::name

#endif
