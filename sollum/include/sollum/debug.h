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

// Debug-only checks (ZT_ASSERT below). A failed check prints the assertion
// line "#[fail] <file>:line condition text" (also on standard error when the
// debug level hides level 1) and stops the process with abort().
SOLLUM_API __attribute__((noreturn)) void DBcheckFailed(const char* file, int line, const char* condition,
                                                        const char* text);
// 1 on the engine's main thread (the first thread that opened a checkpoint
// stack), and on any thread while no main thread is known yet.
SOLLUM_API int DBonMainThread(void);

SOLLUM_API __attribute__((noreturn)) void panic(const char* text);
SOLLUM_API int crash(void);
SOLLUM_API int MSWinVersion(void);

SOLLUM_EXTERN_C_END

// Debug-only checks of stated contracts: main-thread-only entry points, lock
// order, the structure of containers after a change. They are compiled in
// unless NDEBUG is defined: on in the test builds, off in the release build
// (where the condition is not evaluated). A check that fails stops the
// process; it is never an answer to a caller's mistake that the engine
// tolerates (those keep their "#[fail]" lines and carry on).
#ifndef NDEBUG
#define ZT_DEBUG_CHECKS 1
#define ZT_ASSERT(condition, text)                                                                           \
    ((condition) ? (void)0 : DBcheckFailed(__FILE__, __LINE__, #condition, text))
#else
#define ZT_DEBUG_CHECKS 0
#define ZT_ASSERT(condition, text) ((void)sizeof((condition) ? 1 : 0))
#endif
// The calling function belongs to the main thread.
#define ZT_ASSERT_MAIN_THREAD() ZT_ASSERT(DBonMainThread(), "main thread only")
