// util_debug.cpp -- debug output, the cycle profiler and the fatal stop.
#include <sollum/debug.h>
#include <sollum/zeze.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

#include "zeze_internal.h"

struct DBChannel
{
    DBChannel* next;
    char* name;
    std::atomic<int> enabled; // 1 on, 0 off, -1 on when the global level reaches `level`
    std::atomic<int> level;
};

namespace {

std::atomic<int> s_level{0};
const char* s_prefix = nullptr;
bool s_atLineStart = true;
FILE* s_logFile = nullptr;
std::atomic<DBCaptureFn> s_capture{nullptr};
std::atomic<DBChannel*> s_channels{nullptr};
std::recursive_mutex s_outputLock; // one output call at a time
std::mutex s_channelLock;

// Cycle profiler state
struct CycleState
{
    uint32_t start;
    uint32_t length;
    int32_t ring[8];
    uint32_t ringIndex;
    uint32_t count;
    double average;
    int depth;
};
CycleState s_cycle;
std::atomic<uint32_t> s_nextTimerId{1};

DBChannel* FindChannel(const char* name)
{
    for (DBChannel* c = s_channels.load(std::memory_order_acquire); c; c = c->next)
        if (strcmp(c->name, name) == 0)
            return c;
    return nullptr;
}

DBChannel* MakeChannel(const char* name, int enabled, int level)
{
    auto* c = new (std::nothrow) DBChannel;
    char* copy = strdup(name);
    if (!c || !copy) {
        delete c;
        free(copy);
        return nullptr;
    }
    c->name = copy;
    c->enabled = enabled;
    c->level = level;
    c->next = s_channels.load(std::memory_order_relaxed);
    s_channels.store(c, std::memory_order_release);
    return c;
}

bool ChannelOn(const DBChannel* c)
{
    if (c->enabled == 1)
        return true;
    if (c->enabled == 0)
        return false;
    return s_level.load(std::memory_order_relaxed) >= c->level;
}

void WriteOut(const char* channel, const char* text)
{
    std::lock_guard<std::recursive_mutex> guard(s_outputLock);
    if (!s_prefix) {
        fputs(text, stdout);
    } else {
        for (const char* p = text; *p; ++p) {
            if (s_atLineStart) {
                fputs(s_prefix, stdout);
                s_atLineStart = false;
            }
            fputc(*p, stdout);
            if (*p == '\n')
                s_atLineStart = true;
        }
    }
    fflush(stdout);
    if (s_logFile) {
        fputs(text, s_logFile);
        fflush(s_logFile);
    }
    if (DBCaptureFn capture = s_capture.load())
        capture(channel, text);
}

// Formats into the output buffer; a longer text is cut at the buffer's size.
void FormatOut(const char* channel, const char* head, const char* format, va_list args)
{
    char buffer[DB_BUFFER_SIZE];
    size_t used = 0;
    if (head) {
        const int n = snprintf(buffer, sizeof buffer, "%s", head);
        used =
            n < 0 ? 0 : (static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
    }
    if (format)
        vsnprintf(buffer + used, sizeof buffer - used, format, args);
    else
        buffer[used] = 0;
    WriteOut(channel, buffer);
}

void ChannelOut(const char* channel, const char* format, va_list args)
{
    if (!channel) {
        FormatOut(nullptr, nullptr, format, args);
        return;
    }
    const DBChannel* c = FindChannel(channel);
    if (!c || !ChannelOn(c))
        return;
    char head[DB_BUFFER_SIZE];
    snprintf(head, sizeof head, "[%s] ", channel);
    FormatOut(channel, head, format, args);
}

void RingAdd(int32_t* ring, uint32_t& index, uint32_t& count, double& average, int32_t value)
{
    ring[index] = value;
    index = index + 1;
    if (index > count)
        count = index;
    index %= 8;
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += ring[i];
    average = count ? sum / count : 0.0;
}

} // namespace

extern "C" {

void DBenable(int level)
{
    s_level.store(level);
}

int DBlevel(void)
{
    return s_level.load();
}

void DBsetPrefix(const char* prefix)
{
    std::lock_guard<std::recursive_mutex> guard(s_outputLock);
    s_prefix = prefix;
}

void DBlogFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> guard(s_outputLock);
    if (s_logFile) {
        fclose(s_logFile);
        s_logFile = nullptr;
    }
    if (path)
        s_logFile = fopen(path, "w");
}

void DBcapture(DBCaptureFn fn)
{
    s_capture.store(fn);
}

void DBselect(const char* name, int enabled)
{
    std::lock_guard<std::mutex> guard(s_channelLock);
    if (DBChannel* c = FindChannel(name))
        c->enabled = enabled;
    else
        MakeChannel(name, enabled, 5);
}

void DBsystem(const char* name, int level)
{
    std::lock_guard<std::mutex> guard(s_channelLock);
    if (DBChannel* c = FindChannel(name))
        c->level = level;
    else
        MakeChannel(name, -1, level);
}

int DBtest(const char* name)
{
    const DBChannel* c = FindChannel(name);
    return c && ChannelOn(c) ? 1 : 0;
}

void DBprintf(const char* format, ...)
{
    if (s_level.load(std::memory_order_relaxed) < 2)
        return;
    va_list args;
    va_start(args, format);
    FormatOut(nullptr, nullptr, format, args);
    va_end(args);
}

void DBLprintf(int level, const char* format, ...)
{
    if (s_level.load(std::memory_order_relaxed) < level)
        return;
    va_list args;
    va_start(args, format);
    FormatOut(nullptr, nullptr, format, args);
    va_end(args);
}

void DBSprintf(const char* channel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ChannelOut(channel, format, args);
    va_end(args);
}

void DBVprintf(const char* channel, const char* format, va_list args)
{
    ChannelOut(channel, format, args);
}

void DBLSprintf(int level, const char* channel, const char* format, ...)
{
    if (s_level.load(std::memory_order_relaxed) < level)
        return;
    va_list args;
    va_start(args, format);
    ChannelOut(channel, format, args);
    va_end(args);
}

void DBtimer(DBTimerRecord* timer, int flags, const char* format, ...)
{
    if (!DBtest("time"))
        return;
    std::lock_guard<std::recursive_mutex> guard(s_outputLock);
    const uint32_t now = ZEZE_MSTime(2, 0); // the run-time clock (MSRuntime)

    if (timer && (flags & (DBTIMER_START | DBTIMER_STOP | DBTIMER_PAUSE))) {
        if (flags & DBTIMER_START) {
            if (timer->flags & DBTIMER_PAUSE) {
                timer->ringIndex = (timer->ringIndex + 7) % 8;
                timer->start = now - static_cast<uint32_t>(timer->ring[timer->ringIndex]);
            } else {
                timer->start = now;
            }
            s_cycle.depth++;
            if (timer->id == 0)
                timer->id = s_nextTimerId.fetch_add(1);
        } else if (timer->flags & DBTIMER_START) {
            timer->last = now - timer->start;
            s_cycle.depth--;
            RingAdd(timer->ring, timer->ringIndex, timer->count, timer->average,
                    static_cast<int32_t>(timer->last));
        }
        timer->flags = static_cast<uint32_t>(flags);
        if (!format)
            return;
    }

    if (!timer && !format) {
        if (s_cycle.start != 0) {
            s_cycle.length = now - s_cycle.start;
            RingAdd(s_cycle.ring, s_cycle.ringIndex, s_cycle.count, s_cycle.average,
                    static_cast<int32_t>(s_cycle.length));
            char line[160];
            snprintf(line, sizeof line, "\n[time   0000: CYCLE  milliseconds] ---------------  %d (%.1f)\n",
                     static_cast<int>(s_cycle.length), s_cycle.average);
            WriteOut(nullptr, line);
        }
        s_cycle.start = now;
        return;
    }
    if (!format)
        return;

    const int since = static_cast<int>(now - s_cycle.start);
    char line[DB_BUFFER_SIZE];
    int depth = s_cycle.depth;
    if (!timer) {
        snprintf(line, sizeof line, "[time   %04d                   ] ", since);
    } else if (flags & DBTIMER_START) {
        snprintf(line, sizeof line, "[time%02X %04d:        start       ] ", timer->id, since);
        depth -= 1;
    } else if (flags & DBTIMER_SHARE) {
        const double pct = s_cycle.average != 0 ? 100.0 * timer->last / s_cycle.average : 0.0;
        snprintf(line, sizeof line, "[time%02X %04d: %4d        ~ %2.0f%%  ] ", timer->id, since,
                 static_cast<int>(timer->last), pct);
    } else {
        const double pct = s_cycle.average != 0 ? 100.0 * timer->average / s_cycle.average : 0.0;
        snprintf(line, sizeof line, "[time%02X %04d: %4d (%6.1f) %4.1f%%] ", timer->id, since,
                 static_cast<int>(timer->last), timer->average, pct);
    }
    size_t used = strnlen(line, sizeof line);
    for (int i = 0; i < depth && used + 2 < sizeof line; ++i) {
        line[used++] = '.';
        line[used++] = ' ';
    }
    line[used] = 0;
    va_list args;
    va_start(args, format);
    vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);
    used = strnlen(line, sizeof line);
    if (used + 1 < sizeof line) {
        line[used] = '\n';
        line[used + 1] = 0;
    }
    WriteOut(nullptr, line);
}

void DBfail(const char* source, int line, const char* text1, const char* text2)
{
    DBLprintf(1, "#[fail] <%s>:%d %s %s\n", source ? source : "", line, text1 ? text1 : "",
              text2 ? text2 : "");
}

void DBcheckFailed(const char* file, int line, const char* condition, const char* text)
{
    const char* slash = file ? strrchr(file, '/') : nullptr;
    const char* source = slash ? slash + 1 : file;
    DBfail(source, line, condition, text);
    if (DBlevel() < 1)
        fprintf(stderr, "#[fail] <%s>:%d %s %s\n", source ? source : "", line, condition ? condition : "",
                text ? text : "");
    fflush(stdout);
    fflush(stderr);
    abort();
}

int DBonMainThread(void)
{
    return ZezeMainThreadState() != 0;
}

void panic(const char* text)
{
    static std::atomic<int> s_panicked{0};
    if (s_panicked.exchange(1) == 0) {
        // There is no message box here: the warning goes to standard error.
        fprintf(stderr, "Anomalous Exit!: %s\n", text ? text : "");
        fflush(stderr);
        DBLprintf(0, "PANIC EXIT -- %s\n", text ? text : "");
        exit(10);
    }
    _exit(10);
}

int crash(void)
{
    return 0;
}

int MSWinVersion(void)
{
    return 3; // the current family of the platform
}

} // extern "C"

void DBCrashWrite(const char* text)
{
    // No lock: the faulting thread may hold one.
    const size_t n = strlen(text);
    ssize_t r = write(STDOUT_FILENO, text, n);
    if (s_logFile)
        r = write(fileno(s_logFile), text, n);
    (void)r;
}
