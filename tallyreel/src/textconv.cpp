// textconv.cpp -- the loader's text functions and debug lines.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <tallyreel/runtime.h>
#include <tallyreel/textconv.h>

std::string gnh_WStringToString(const CString& wide)
{
    return suWideToAnsi(wide);
}

char16_t* gnh_CharStarToWideChar(const char* narrow)
{
    std::string_view text = narrow ? narrow : "";
    CString wide = suAnsiToWide(text);
    // A UTF-8 sequence never gives more UTF-16 units than it has bytes.
    auto* out = new char16_t[text.size() + 1]();
    std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
    return out;
}

std::string gnh_makeLowerCaseString(const char* narrow)
{
    return suWideToAnsi(suLowerAscii(suAnsiToWide(narrow ? narrow : "")));
}

void gnh_odprintf(const char* format, ...)
{
    constexpr size_t kLongest = 4093;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, kLongest + 1, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    std::string line = buffer;
    size_t end = line.find_last_not_of(" \t\n\v\f\r");
    line.erase(end == std::string::npos ? 0 : end + 1);
    line += "\r\n";
    suLogText(line);
}

bool gnh_isOrvaneApp()
{
    return true;
}
