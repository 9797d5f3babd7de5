// runtime.h -- library-wide services: the log sink, message boxes and the
// library lock.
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
#include <mutex>
#include <string>

#include <tallyreel/export.h>

typedef void (*suLogSinkFn)(void* context, const char* line);

// Sets the sink (null restores standard error). The sink gets each line
// without its line feed.
TALLYREEL_API void suSetLogSink(suLogSinkFn sink, void* context);
TALLYREEL_API void suLog(const char* format, ...) TALLYREEL_PRINTF(1, 2);
TALLYREEL_API void suLogText(const std::string& line);

// "Shows" a message box with an OK button: the text goes to the log sink.
// Answers 1 (OK).
TALLYREEL_API int suMessageBox(const std::string& text);

TALLYREEL_API std::recursive_mutex& suLibraryMutex();

class suLibraryLock
{
public:
    suLibraryLock()
        : m_lock(suLibraryMutex())
    {}

private:
    std::lock_guard<std::recursive_mutex> m_lock;
};
