// file_path.cpp -- system paths (cached, overridable by the environment) and
// the operations on file names.
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/path.h>
#include <sollum/texthint.h>
#include <sollum/zezefile.h>

#include "zeze_file_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

using namespace zfile;

namespace {

struct SysPathRow
{
    int index;
    const char* name;
    bool canReset;
    bool canAlias;
};

// In the order of the table of names.
const SysPathRow kRows[] = {
    {1, "program", false, true},    {0, "exename", false, false},  {2, "project", false, false},
    {3, "temp", true, true},        {9, "resource", true, true},   {8, "module", true, true},
    {10, "prefs", true, true},      {7, "help", true, true},       {11, "user", true, true},
    {12, "content", true, true},    {13, "asset", true, true},     {14, "configs", true, true},
    {15, "scripts", true, true},    {16, "documents", true, true}, {5, "headless", true, false},
    {6, "headless32", true, false},
};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];
constexpr int kMaxIndex = 16;

const SysPathRow* RowOf(int index)
{
    for (const SysPathRow& r : kRows)
        if (r.index == index)
            return &r;
    return nullptr;
}

// The cached folders. A replaced folder string is kept (retired) rather than
// freed, so a string handed out earlier stays valid on every thread.
struct SysPathCache
{
    std::recursive_mutex lock;
    char* folder[kMaxIndex + 1] = {};
    std::vector<char*> retired;

    void Set(int index, const char* value)
    {
        if (folder[index])
            retired.push_back(folder[index]);
        folder[index] = nullptr;
        if (value)
            folder[index] = StringCopy(value);
    }
};

SysPathCache& Cache()
{
    static SysPathCache* cache = new SysPathCache; // lives as long as the process
    return *cache;
}

bool Empty(const char* s)
{
    return !s || !*s;
}

void CopyOut(char* out, const std::string& s)
{
    if (out)
        memcpy(out, s.c_str(), s.size() + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// System paths

const char* FileSystemPath(int index)
{
    if (!RowOf(index))
        return nullptr;
    SysPathCache& c = Cache();
    std::lock_guard<std::recursive_mutex> hold(c.lock);
    if (c.folder[index] || index == ZEZE_SYSPATH_PROJECT)
        return c.folder[index];
    const char* value = nullptr;
    if (index != ZEZE_SYSPATH_EXENAME && index != ZEZE_SYSPATH_PROGRAM) {
        std::string var = "ORVANE_";
        for (const char* p = RowOf(index)->name; *p; ++p)
            var += static_cast<char>(*p - ('a' <= *p && *p <= 'z' ? 32 : 0));
        value = ZEZE_EnvVar(var.c_str());
    }
    if (!value)
        value = ZEZE_FileSysPath(index);
    // Another caller may have filled it meanwhile (the computation can ask
    // for other system paths).
    if (value && !c.folder[index])
        c.Set(index, value);
    return c.folder[index];
}

const char* FileSystemPathName(int index)
{
    const SysPathRow* r = RowOf(index);
    return r ? r->name : nullptr;
}

int FileSystemPathIndex(const char* name)
{
    // The names as a hint table (a choice list), ending with the default -1.
    static const TextHint* table = [] {
        static TextHint t[kRowCount + 1];
        for (int i = 0; i < kRowCount; ++i)
            t[i] = TextHint{kRows[i].index, kRows[i].name};
        t[kRowCount] = TextHint{-1, nullptr};
        return t;
    }();
    return TextHintDecode(name, table);
}

int FileSystemPathCount(void)
{
    return kRowCount;
}

int FileSystemPathByIndex(int n)
{
    return n >= 0 && n < kRowCount ? kRows[n].index : -1;
}

int FileSystemPathCanBeReset(int index)
{
    const SysPathRow* r = RowOf(index);
    return r && r->canReset;
}

int FileSystemPathCanBeAliased(int index)
{
    const SysPathRow* r = RowOf(index);
    return r && r->canAlias;
}

void FileSetSystemPath(int index, const char* folder)
{
    if (index <= ZEZE_SYSPATH_PROJECT || !RowOf(index))
        return;
    SysPathCache& c = Cache();
    std::lock_guard<std::recursive_mutex> hold(c.lock);
    if (Empty(folder)) {
        c.Set(index, nullptr);
        return;
    }
    if (!FileIsAbsolute(folder) || FileTestType(folder) != 2) {
        DBprintf("Unable to set system path %d to {%s}", index, folder);
        return;
    }
    c.Set(index, folder);
}

const char* FileSetProjectDir(const char* folder)
{
    SysPathCache& c = Cache();
    std::lock_guard<std::recursive_mutex> hold(c.lock);
    c.Set(ZEZE_SYSPATH_PROJECT, folder);
    return c.folder[ZEZE_SYSPATH_PROJECT];
}

const char* FileSystemDefaultIO(int flag)
{
    const char* project = FileSystemPath(ZEZE_SYSPATH_PROJECT);
    if (!Empty(project))
        return project;
    static const int withFlag[] = {ZEZE_SYSPATH_ASSET, ZEZE_SYSPATH_CONTENT, ZEZE_SYSPATH_DOCUMENTS};
    static const int withoutFlag[] = {ZEZE_SYSPATH_DOCUMENTS};
    const int* order = flag ? withFlag : withoutFlag;
    int count = flag ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        const char* p = FileSystemPath(order[i]);
        if (!Empty(p))
            return p;
    }
    return "";
}

// ---------------------------------------------------------------------------
// File names

int FilePathCompose(char* result, const char* name, const char* folder)
{
    std::string n = name ? name : "";
    std::string f = folder ? folder : "";
    NFileFromLocal(n.data(), n.c_str());
    NFileFromLocal(f.data(), f.c_str());
    std::string out;
    int r;
    if (FileIsAbsolute(n.c_str())) {
        out = n;
        r = 1;
    } else if (!n.empty()) {
        out = Join(f, n.c_str());
        r = 0;
    } else {
        out = f;
        r = 1;
    }
    CopyOut(result, out);
    NFileToLocal(result, result);
    return r;
}

int FileParseName(const char* path, char* name, char* folder)
{
    std::string p = path ? path : "";
    NFileFromLocal(p.data(), p.c_str());
    std::string n, f;
    const bool atColon = SplitPath(p, &n, &f);
    if (name) {
        CopyOut(name, n);
        NFileToLocal(name, name);
    }
    if (!folder)
        return atColon;
    CopyOut(folder, f);
    NFileToLocal(folder, folder);
    return !f.empty();
}

// ---------------------------------------------------------------------------
// URLs

const char* FileToURL(const char* path)
{
    if (!path)
        path = "";
    // An absolute path brings the third slash of "file:///" itself.
    const char* rest = path[0] == '/' ? path + 1 : path;
    size_t size = strlen(rest) + 9;
    auto* out = static_cast<char*>(RollBuf(static_cast<uint32_t>(size < 512 ? 512 : size)));
    if (!out)
        return nullptr;
    snprintf(out, size, "file:///%s", rest);
    return out;
}

const char* FileFromURL(const char* text)
{
    const char* at = text ? strstr(text, "file:///") : nullptr;
    if (!at)
        return nullptr;
    const char* rest = at + 7; // keep the third slash: the root
    size_t size = strlen(rest) + 1;
    auto* out = static_cast<char*>(RollBuf(static_cast<uint32_t>(size < 512 ? 512 : size)));
    if (!out)
        return nullptr;
    memcpy(out, rest, size);
    return out;
}

int FileMakeAbsolute(char* result, const char* path)
{
    const char* program = FileSystemPath(ZEZE_SYSPATH_PROGRAM);
    return FilePathCompose(result, path, program ? program : "");
}

int FileMakeRelative(char* result, const char* path, const char* base)
{
    size_t n = base ? strlen(base) : 0;
    if (n && path && ZEZE_FileNCmp(path, base, n) == 0
        && (path[n] == '/' || path[n] == '\0' || base[n - 1] == '/' || base[n - 1] == ':')) {
        const char* rest = path + n;
        while (*rest == '/')
            ++rest;
        memmove(result, rest, strlen(rest) + 1);
        return 1;
    }
    if (!path)
        path = "";
    memmove(result, path, strlen(path) + 1);
    return 0;
}

char* FileExtension(const char* name)
{
    if (!name)
        return nullptr;
    const char* dot = nullptr;
    bool seenSlash = false;
    int code = 0;
    for (const char* p = name; p;) {
        const char* next = PullChar(p, &code, nullptr);
        if (!next)
            break;
        if (code == '/') {
            dot = nullptr;
            seenSlash = true;
        } else if (code == ':' && !seenSlash) {
            dot = nullptr;
        } else if (code == '.') {
            dot = p;
        }
        p = next;
    }
    return const_cast<char*>(dot);
}

int FileSetExtension(char* name, const char* extension)
{
    if (!extension)
        extension = "";
    char* dot = FileExtension(name);
    if (dot && strcmp(dot + 1, extension) == 0)
        return 0;
    if (dot) {
        strcpy(dot + 1, extension);
    } else {
        size_t n = strlen(name);
        name[n] = '.';
        strcpy(name + n + 1, extension);
    }
    return 1;
}

ZTresult FileMakeUnique(char* path)
{
    std::string folder(strlen(path) + 2, '\0');
    FileParseName(path, nullptr, folder.data());
    folder.resize(strlen(folder.c_str()));
    if (FileTestType(folder.empty() ? "." : folder.c_str()) != 2)
        return ZTe_NOTFOUND;
    if (FileTestMode(path) == 0)
        return ZTe_OK;

    char* dot = FileExtension(path);
    std::string extension = dot ? dot : "";
    std::string base(path, dot ? static_cast<size_t>(dot - path) : strlen(path));
    std::string candidate;
    for (unsigned k = 1;; ++k) {
        candidate = base + "_" + std::to_string(k) + extension;
        if (FileTestMode(candidate.c_str()) == 0)
            break;
    }
    CopyOut(path, candidate);
    return ZTe_OK;
}

int StagedFileStartup(void)
{
    const char* temp = FileSystemPath(ZEZE_SYSPATH_TEMP);
    if (!temp)
        return 1;
    std::string list = Join(temp, "ZtStagedFiles.txt");
    if (FILE* f = fopen(list.c_str(), "re")) {
        char first[512], second[512];
        while (fgets(first, sizeof first, f) && fgets(second, sizeof second, f)) {
            // The pairs name staged files; start-up does nothing with them yet.
        }
        fclose(f);
    }
    return 1;
}
