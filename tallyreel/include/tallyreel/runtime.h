// runtime.h -- library-wide services: the log sink, message boxes and the
// library lock, serial numbers.
//
// The library never blocks on a user: its message boxes and the lines the
// readers print go, one line per call, to one log sink (standard error
// unless the host sets another). The sink may be called from any thread.
//
// Reading state that is process-wide (the storage cache, the temporary
// folder) is guarded by one recursive library lock; the document reader
// holds it for a whole read, so one document is read at a time.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>

#include <tallyreel/export.h>

typedef void (*suLogSinkFn)(void* context, const char* line);

// Sets the sink (null restores standard error). The sink gets each line
// without its line feed, except debug lines (`gnh_odprintf`), which end in
// CR LF as debugger lines do.
TALLYREEL_API void suSetLogSink(suLogSinkFn sink, void* context);
TALLYREEL_API void suLog(const char* format, ...) TALLYREEL_PRINTF(1, 2);
TALLYREEL_API void suLogText(const std::string& line);

// "Shows" a message box with an OK button: the text goes to the log sink.
// Answers 1 (OK).
TALLYREEL_API int suMessageBox(const std::string& text);

TALLYREEL_API std::recursive_mutex& suLibraryMutex();

// A new number on every call (1, 2, 3, ... from any thread). Objects that
// are ordered by identity (decals, the parts' display lists) take one at
// creation, so a document gives the same order on every run.
TALLYREEL_API uint64_t suNextSerial();

class suLibraryLock
{
public:
    suLibraryLock()
        : m_lock(suLibraryMutex())
    {}

private:
    std::lock_guard<std::recursive_mutex> m_lock;
};
