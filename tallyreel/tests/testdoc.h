// testdoc.h -- helpers shared by the tallyreel tests: a private temporary
// folder, files from bytes, and the log sink's lines.
#pragma once

#include <string>
#include <vector>

#include <docwriter/archive.h>

// A fresh folder under the system's temporary folder, removed with its
// files at the end of the test.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    // Writes the bytes to a file of that name in the folder; answers its path.
    std::string file(const std::string& name, const docwriter::Bytes& bytes) const;
    // Names of the entries in the folder.
    std::vector<std::string> entries() const;

private:
    std::string m_path;
};

// Collects the lines the library logs while it is alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return m_lines; }
    bool contains(const std::string& part) const;

private:
    std::vector<std::string> m_lines;
};

docwriter::Bytes ReadFileBytes(const std::string& path);
