// capture.h -- collects the debug output printed while it is alive.
#pragma once

#include <string>

#include <sollum/debug.h>

class DebugCapture
{
public:
    DebugCapture()
    {
        text().clear();
        DBcapture(&DebugCapture::Collect);
    }
    ~DebugCapture() { DBcapture(nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::string& str() const { return text(); }
    void clear() { text().clear(); }

private:
    static std::string& text()
    {
        static std::string s;
        return s;
    }
    static void Collect(const char*, const char* t) { text() += t; }
};
