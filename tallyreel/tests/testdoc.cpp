// testdoc.cpp -- shared test helpers.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <tallyreel/runtime.h>

#include "testdoc.h"

TempFolder::TempFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/tallyreel-test.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
}

TempFolder::~TempFolder()
{
    for (const std::string& e : entries())
        unlink((m_path + "/" + e).c_str());
    rmdir(m_path.c_str());
}

std::string TempFolder::file(const std::string& name, const docwriter::Bytes& bytes) const
{
    std::string path = m_path + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

std::vector<std::string> TempFolder::entries() const
{
    std::vector<std::string> out;
    if (DIR* d = opendir(m_path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                out.push_back(n);
        }
        closedir(d);
    }
    return out;
}

LogCapture::LogCapture()
{
    suSetLogSink(
        [](void* self, const char* line) { static_cast<LogCapture*>(self)->m_lines.push_back(line); }, this);
}

LogCapture::~LogCapture()
{
    suSetLogSink(nullptr, nullptr);
}

bool LogCapture::contains(const std::string& part) const
{
    for (const std::string& l : m_lines)
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

docwriter::Bytes ReadFileBytes(const std::string& path)
{
    docwriter::Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}
