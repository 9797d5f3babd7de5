// runtime.cpp -- log sink, message boxes, the library lock and serial numbers.
#include <atomic>
#include <cstdio>
#include <vector>

#include <tallyreel/runtime.h>

namespace {

std::mutex s_sinkMutex;
suLogSinkFn s_sink = nullptr;
void* s_sinkContext = nullptr;

} // namespace

void suSetLogSink(suLogSinkFn sink, void* context)
{
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    s_sink = sink;
    s_sinkContext = context;
}

void suLogText(const std::string& line)
{
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    if (s_sink)
        s_sink(s_sinkContext, line.c_str());
    else
        fprintf(stderr, line.ends_with('\n') ? "%s" : "%s\n", line.c_str());
}

void suLog(const char* format, ...)
{
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(n > 0 ? size_t(n) + 1 : 1);
    vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    suLogText(text.data());
}

int suMessageBox(const std::string& text)
{
    suLogText(text);
    return 1;
}

std::recursive_mutex& suLibraryMutex()
{
    static auto* mutex = new std::recursive_mutex; // outlives every static object that locks it
    return *mutex;
}

uint64_t suNextSerial()
{
    static std::atomic<uint64_t> s_serial{0};
    return ++s_serial;
}
