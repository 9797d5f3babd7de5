// debug.h -- debug output: levels, named channels, line prefix, capture and
// log file; the cycle profiler; the fatal stop.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <sollum/export.h>

typedef struct DBChannel DBChannel;

// A timer record of the cycle profiler, owned by the caller and zero-filled
// before its first use.
typedef struct DBTimerRecord
{
    double average;
    uint32_t start;
    uint32_t flags;
    uint32_t last;
    int32_t ring[8];
    uint32_t ringIndex;
    uint32_t count;
    uint32_t id;
} DBTimerRecord;

enum {
    DBTIMER_START = 1,
    DBTIMER_STOP = 2,
    DBTIMER_PAUSE = 4,
    DBTIMER_SHARE = 8,
};

#define DB_BUFFER_SIZE 2048

typedef void (*DBCaptureFn)(const char* channel, const char* text);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API void DBenable(int level);
SOLLUM_API int DBlevel(void);
SOLLUM_API void DBsetPrefix(const char* prefix);
SOLLUM_API void DBlogFile(const char* path);
SOLLUM_API void DBcapture(DBCaptureFn fn);
SOLLUM_API void DBselect(const char* name, int enabled);
SOLLUM_API void DBsystem(const char* name, int level);
SOLLUM_API int DBtest(const char* name);

SOLLUM_API void DBprintf(const char* format, ...) ZT_PRINTF(1, 2);
SOLLUM_API void DBLprintf(int level, const char* format, ...) ZT_PRINTF(2, 3);
SOLLUM_API void DBSprintf(const char* channel, const char* format, ...) ZT_PRINTF(2, 3);
SOLLUM_API void DBVprintf(const char* channel, const char* format, va_list args) ZT_PRINTF(2, 0);
SOLLUM_API void DBLSprintf(int level, const char* channel, const char* format, ...) ZT_PRINTF(3, 4);
SOLLUM_API void DBtimer(DBTimerRecord* timer, int flags, const char* format, ...) ZT_PRINTF(3, 4);

// The assertion-failure line "#[fail] <source>:line text1 text2" at level 1.
SOLLUM_API void DBfail(const char* source, int line, const char* text1, const char* text2);

SOLLUM_API __attribute__((noreturn)) void panic(const char* text);
SOLLUM_API int crash(void);
SOLLUM_API int MSWinVersion(void);

SOLLUM_EXTERN_C_END
