// file_test_util.h -- temporary folders and environment changes for the file
// tests.
#pragma once

#include <filesystem>

#include <sollum/path.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <sollum/debug.h>

// A fresh folder under /tmp, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/zfileXXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Read-only entries are removable by their folder's owner.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& str() const { return path_; }
    const char* c_str() const { return path_.c_str(); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets or unsets environment variables and puts them back at the end.
class EnvGuard
{
public:
    ~EnvGuard()
    {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Save(name);
        unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name)
    {
        if (saved_.count(name))
            return;
        const char* v = getenv(name.c_str());
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits up to five seconds for a file to appear.
inline bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 500; ++i) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Debug output at a level, put back afterwards.
struct DebugLevel
{
    int saved = DBlevel();
    explicit DebugLevel(int level) { DBenable(level); }
    ~DebugLevel() { DBenable(saved); }
};

// Makes the folders res, module, user and prefs in a temporary folder and
// points the resource, module, user and prefs system paths at them.
inline void PointSystemFoldersAt(const TempFolder& tmp)
{
    for (const char* sub : {"res", "module", "user", "prefs"})
        std::filesystem::create_directories(tmp / sub);
    FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (tmp / "res").c_str());
    FileSetSystemPath(ZEZE_SYSPATH_MODULE, (tmp / "module").c_str());
    FileSetSystemPath(ZEZE_SYSPATH_USER, (tmp / "user").c_str());
    FileSetSystemPath(ZEZE_SYSPATH_PREFS, (tmp / "prefs").c_str());
}
