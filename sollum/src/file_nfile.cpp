// file_nfile.cpp -- the file service: path aliases and their clients,
// search paths, storable references, locating files through the alternate
// function, and the "fileservice" interface of the object "global".
//
// Sections: the "fileservice" interface; module; aliases; search paths;
// references; locating.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/math.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/nfile.h>
#include <sollum/path.h>
#include <sollum/port.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include <string.h>

#include <list>
#include <string>
#include <vector>

#include "file_ref_internal.h"
#include "file_nfile_internal.h"

namespace {

struct AliasClient
{
    ListPriNode node;
    NFileAliasResolver resolver;
};

struct UserAlias
{
    std::string name;
    std::string folder;
};

struct Remap
{
    std::string oldPrefix;
    std::string newPrefix;
};

struct Service
{
    ListHeader clients;
    bool clientsReady = false;
    std::list<UserAlias> userAliases;
    std::list<std::string> searchPaths; // nodes stay put: NFilePathNext hands out their strings
    std::vector<Remap> remaps;
    std::vector<std::string> skipList;
    NFileAlternateFn alternate = nullptr;
    void* alternateData = nullptr;
};

ZtModuleCount s_module;
Service s_service;

ListHeader* Clients()
{
    if (!s_service.clientsReady) {
        NewList(&s_service.clients);
        s_service.clientsReady = true;
    }
    return &s_service.clients;
}

void FreeClients()
{
    ListHeader* list = Clients();
    while (ListNode* n = RemHead(list))
        FreeHeap(n, sizeof(AliasClient));
}

// Offers the aliases of every client below the given priority to fn, in
// client order; stops at the first non-zero answer and returns it.
template <class Fn>
int EachAlias(int belowPriority, int aliasableOnly, Fn&& fn)
{
    auto thunk = [](void* data, const char* name, const char* folder) -> int {
        return (*static_cast<Fn*>(data))(name, folder);
    };
    for (AliasClient* c : ListItems<AliasClient>(Clients())) {
        if (c->node.priority >= belowPriority)
            break;
        if (int r = c->resolver(thunk, &fn, aliasableOnly))
            return r;
    }
    return 0;
}

int SystemPathAliases(NFileAliasFn callback, void* data, int aliasableOnly)
{
    for (int n = 0; n < FileSystemPathCount(); ++n) {
        const int index = FileSystemPathByIndex(n);
        if (aliasableOnly && !FileSystemPathCanBeAliased(index))
            continue;
        const char* folder = FileSystemPath(index);
        if (!folder || !*folder)
            continue;
        if (int r = callback(data, FileSystemPathName(index), folder))
            return r;
    }
    return 0;
}

int UserAliases(NFileAliasFn callback, void* data, int)
{
    for (const UserAlias& a : s_service.userAliases)
        if (int r = callback(data, a.name.c_str(), a.folder.c_str()))
            return r;
    return 0;
}

const char* FindAlias(const std::string& name, int belowPriority, int aliasableOnly)
{
    const char* found = nullptr;
    EachAlias(belowPriority, aliasableOnly, [&](const char* aliasName, const char* folder) {
        if (CIstrcmp(aliasName, name.c_str(), 1) != 0)
            return 0;
        found = folder;
        return 1;
    });
    return found;
}

std::string Neutral(const char* path)
{
    std::string s = path ? path : "";
    NFileFromLocal(s.data(), s.c_str());
    return s;
}

std::string Local(const std::string& neutral)
{
    std::string s = neutral;
    NFileToLocal(s.data(), s.c_str());
    return s;
}

// The alias name of a path: the text before a colon that comes before the
// first "/"; empty when there is none.
bool SplitAlias(const char* path, std::string* name, const char** rest)
{
    const char* colon = strchr(path, ':');
    const char* slash = strchr(path, '/');
    if (!colon || colon == path || (slash && slash < colon))
        return false;
    name->assign(path, static_cast<size_t>(colon - path));
    *rest = colon + 1;
    return true;
}

bool Exists(const std::string& path)
{
    return !path.empty() && path.size() < NFILE_PATH_SIZE && FileTestType(path.c_str()) != 0;
}

char* CopyResult(char* result, const std::string& text)
{
    SafeStrncpy(result, text.c_str(), NFILE_PATH_SIZE);
    return result;
}

bool EndsWithSeparator(const std::string& s)
{
    return !s.empty() && (s.back() == '/' || s.back() == ':');
}

// Splits at "/" and ":" boundaries: each element with the separator before it.
std::vector<std::string> Elements(const std::string& path)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == ':') {
            out.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Learns the folder move between a missing name and the file chosen for it:
// the heads before their longest common tail of elements.
void LearnRemap(const std::string& name, const std::string& chosen)
{
    const std::vector<std::string> a = Elements(name), b = Elements(chosen);
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[a.size() - 1 - common] == b[b.size() - 1 - common])
        ++common;
    if (common == 0 || common >= a.size() || common >= b.size())
        return;
    // The tails run from the separator before the first common element.
    size_t tailA = 0, tailB = 0;
    for (size_t i = 0; i < common; ++i) {
        tailA += a[a.size() - 1 - i].size() + 1;
        tailB += b[b.size() - 1 - i].size() + 1;
    }
    Remap r{name.substr(0, name.size() - tailA), chosen.substr(0, chosen.size() - tailB)};
    if (r.oldPrefix.empty())
        return;
    s_service.remaps.push_back(std::move(r));
}

// A name under the old prefix of a remap, at an element boundary.
bool Remapped(const std::string& name, const Remap& r, std::string* out)
{
    const size_t n = r.oldPrefix.size();
    if (name.size() <= n || name.compare(0, n, r.oldPrefix) != 0)
        return false;
    if (name[n] != '/' && name[n] != ':' && !EndsWithSeparator(r.oldPrefix))
        return false;
    *out = r.newPrefix + name.substr(n);
    return true;
}

// The search-path and remap steps of locating a name without a known alias.
bool FindOnSearchPaths(const std::string& name, std::string* found)
{
    if (!FileIsAbsolute(name.c_str())) {
        for (const std::string& folder : s_service.searchPaths) {
            std::string composed(name.size() + folder.size() + 2, '\0');
            FilePathCompose(composed.data(), name.c_str(), folder.c_str());
            composed.resize(strlen(composed.c_str()));
            if (Exists(composed)) {
                *found = composed;
                return true;
            }
        }
        return false;
    }
    if (!Exists(name))
        return false;
    *found = name;
    return true;
}

void Teardown()
{
    FreeClients();
    s_service.userAliases.clear();
    s_service.searchPaths.clear();
    s_service.remaps.clear();
    s_service.skipList.clear();
    s_service.alternate = nullptr;
    s_service.alternateData = nullptr;
    FileTypeTeardown();
}

// --- The "fileservice" interface ----------------------------------------

ZTresult FS_SystemPath(void*, const char* name, const char** folder) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        const char* f = FileSystemPath(FileSystemPathIndex(name));
        if (folder)
            *folder = f;
        return f ? ZTe_OK : ZTe_NOTFOUND;
    });
}

const char* FS_DefaultIO(void*, int flag) noexcept
{
    return CkptGuard<const char*>("", [&] { return FileSystemDefaultIO(flag); });
}

int FS_IsRelative(void*, const char* path) noexcept
{
    return FileIsAbsolute(path) ? 0 : 1;
}

int FS_PathsDiffer(void*, const char* a, const char* b) noexcept
{
    return FilePathsEqual(a, b) ? 0 : 1;
}

ZTresult FS_ParseName(void*, const char* path, char* name, char* folder) noexcept
{
    return CkptBoundary([&] { FileParseName(path, name, folder); });
}

int FS_Compose(void*, char* result, const char* name, const char* folder) noexcept
{
    return CkptGuard(0, [&] { return FilePathCompose(result, name, folder); });
}

ZTresult FS_MakeRelative(void*, char* result, const char* path, const char* base) noexcept
{
    return CkptBoundary([&] { return FileMakeRelative(result, path, base) ? ZTe_OK : ZTe_FAILED; });
}

ZTresult FS_MakeUnique(void*, char* path) noexcept
{
    return CkptBoundary([&] { return FileMakeUnique(path); });
}

ZTresult FS_Extension(void*, const char* name, const char** extension) noexcept
{
    const char* e = FileExtension(name);
    if (extension)
        *extension = e;
    return e ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult FS_SetExtension(void*, char* name, const char* extension) noexcept
{
    return FileSetExtension(name, extension) ? ZTe_OK : ZTe_FALSE;
}

ZTresult FS_MakeDir(void*, const char* path) noexcept
{
    return FileMakeDir(path);
}

ZTresult FS_TestType(void*, const char* path, int* type) noexcept
{
    const int t = FileTestType(path);
    if (type)
        *type = t;
    return t ? ZTe_OK : ZTe_FALSE;
}

ZTresult FS_TestMode(void*, const char* path, int* mode) noexcept
{
    const int m = FileTestMode(path);
    if (mode)
        *mode = m;
    return ZTe_OK;
}

ZTresult FS_Rename(void*, const char* oldPath, const char* newPath) noexcept
{
    return FileRename(oldPath, newPath) ? ZTe_OK : ZTe_FAILED;
}

ZTresult FS_Copy(void*, const char* source, const char* target, int overwrite) noexcept
{
    return FileMakeCopy(source, target, overwrite) ? ZTe_OK : ZTe_FAILED;
}

ZTresult FS_Delete(void*, const char* path) noexcept
{
    return FileDelete(path) ? ZTe_OK : ZTe_FAILED;
}

ZTresult FS_OpenWithDefaultApp(void*, const char* path) noexcept
{
    return CkptBoundary([&] { return FileOpenWithDefaultApp(path) ? ZTe_OK : ZTe_FAILED; });
}

ZTresult FS_Reveal(void*, const char* path) noexcept
{
    return CkptBoundary([&] { return FileRevealInFileViewer(path) ? ZTe_OK : ZTe_FAILED; });
}

ZTresult FS_Execute(void*, const char* const* words, int show) noexcept
{
    return CkptBoundary([&] { return FileExecute(words, show) ? ZTe_OK : ZTe_FAILED; });
}

ZTresult FS_ToURL(void*, const char* path, char* buffer, int size) noexcept
{
    return CkptBoundary([&] { return SafeStrncpy(buffer, FileToURL(path), size); });
}

ZTresult FS_FromURL(void*, const char* url, char* buffer, int size) noexcept
{
    return CkptBoundary([&] { return SafeStrncpy(buffer, FileFromURL(url), size); });
}

char* FS_ToNeutral(void*, char* buffer, const char* local) noexcept
{
    return NFileFromLocal(buffer, local);
}

char* FS_ToPlatform(void*, char* buffer, const char* neutral) noexcept
{
    return NFileToLocal(buffer, neutral);
}

char* FS_ResolveAlias(void*, char* result, const char* path) noexcept
{
    return CkptGuard<char*>(result, [&] { return NFileToLocalAlias(result, path); });
}

IZtFileServiceTable s_table = {
    nullptr,       nullptr,         nullptr,         FS_SystemPath, FS_DefaultIO,
    FS_IsRelative, FS_PathsDiffer,  FS_ParseName,    FS_Compose,    FS_MakeRelative,
    FS_MakeUnique, FS_Extension,    FS_SetExtension, FS_MakeDir,    FS_TestType,
    FS_TestMode,   FS_Rename,       FS_Copy,         FS_Delete,     FS_OpenWithDefaultApp,
    FS_Reveal,     FS_Execute,      FS_ToURL,        FS_FromURL,    FS_ToNeutral,
    FS_ToPlatform, FS_ResolveAlias,
};

// Adds the interface to "global" once per life of the object model: the GUID
// name is registered together with the interface.
void AddInterface()
{
    ZtGUID value;
    GUIDDecode(&value, ZT_GUID_FILESERVICE);
    const char* known = GUIDGetName(&value);
    if (known && strcmp(known, "fileservice") == 0)
        return;
    XCOMDefineObject("fileservice", nullptr);
    const ZtGUID* guid = GUIDSetAlias("fileservice", ZT_GUID_FILESERVICE);
    if (!guid || !XCOMAddInterface("global", guid, &s_table))
        CkptRecover(ZTe_STARTUP);
}

} // namespace

// ---------------------------------------------------------------------------
// Module

int NFileStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);
        ZtModuleRequire(MTStartup, MTShutdown);
        CkptArm0(0, Teardown);
        FileTypeSetup();
        FileRefAsyncStart();
        NFileAddAliasClient(SystemPathAliases, NFILE_PRIORITY_SYSTEM);
        NFileAddAliasClient(UserAliases, NFILE_PRIORITY_USER);
        AddInterface();
    });
}

void NFileShutdown(void)
{
    ZtModuleStop(s_module, [] {
        FileRefAsyncStop();
        Teardown();
        MTShutdown();
        PortsShutdown();
        XCOMShutdown();
    });
}

// ---------------------------------------------------------------------------
// Aliases

void NFileAddAliasClient(NFileAliasResolver resolver, int priority)
{
    if (!resolver)
        return;
    CkptInnerVoid([&] {
        auto* c = static_cast<AliasClient*>(StdAlloc(sizeof(AliasClient)));
        c->node.priority = priority;
        c->resolver = resolver;
        InsertSeq(Clients(), &c->node);
    });
}

const char* NFileGetAlias(const char* name, int aliasableOnly)
{
    if (!name)
        return nullptr;
    return CkptInner<const char*>(nullptr,
                                  [&] { return FindAlias(name, NFILE_PRIORITY_LIMIT, aliasableOnly); });
}

int NFileSetUserAlias(const char* name, const char* folder)
{
    if (!name || !*name)
        return 0;
    return CkptInner(0, [&] {
        if (FindAlias(name, NFILE_PRIORITY_USER, 0))
            return 0;
        auto& aliases = s_service.userAliases;
        for (auto it = aliases.begin(); it != aliases.end(); ++it) {
            if (it->name != name)
                continue;
            if (folder && *folder)
                it->folder = folder;
            else
                aliases.erase(it);
            return 1;
        }
        if (!InternalIdentOK(name, 0, "_", nullptr))
            return 0;
        if (folder && *folder)
            aliases.push_back(UserAlias{name, folder});
        return 1;
    });
}

void NFileClearUserAliases(void)
{
    s_service.userAliases.clear();
}

bool NFileResolveAlias(const char* path, std::string* out)
{
    std::string name;
    const char* rest = nullptr;
    if (!path || !SplitAlias(path, &name, &rest))
        return false;
    const char* folder = FindAlias(name, NFILE_PRIORITY_LIMIT, 0);
    if (!folder)
        return false;
    const std::string r = Local(rest);
    if (FileIsAbsolute(r.c_str())) {
        *out = r;
    } else if (!r.empty()) {
        std::string f = Neutral(folder);
        if (!EndsWithSeparator(f))
            f += '/';
        *out = Local(f + r);
    } else {
        *out = Local(folder);
    }
    return true;
}

char* NFileToLocalAlias(char* result, const char* path)
{
    if (!result)
        return result;
    return CkptInner<char*>(result, [&] {
        std::string out;
        if (!NFileResolveAlias(path, &out))
            out = Local(path ? path : "");
        return CopyResult(result, out);
    });
}

// ---------------------------------------------------------------------------
// Search paths

void NFilePathAdd(const char* folder, int atEnd)
{
    if (!folder || !*folder)
        return;
    CkptInnerVoid([&] {
        auto& paths = s_service.searchPaths;
        if (!atEnd) {
            paths.emplace_front(folder);
            return;
        }
        for (const std::string& p : paths)
            if (FilePathsEqual(p.c_str(), folder))
                return;
        paths.emplace_back(folder);
    });
}

void NFilePathRemove(const char* folder)
{
    if (!folder)
        return;
    auto& paths = s_service.searchPaths;
    const size_t n = strlen(folder);
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (ZEZE_FileNCmp(it->c_str(), folder, std::min(n, it->size())) == 0) {
            paths.erase(it);
            return;
        }
    }
}

const char* NFilePathNext(const char* previous)
{
    auto& paths = s_service.searchPaths;
    if (!previous)
        return paths.empty() ? nullptr : paths.front().c_str();
    auto it = paths.begin();
    while (it != paths.end() && it->c_str() != previous)
        ++it;
    if (it == paths.end()) {
        it = paths.begin();
        while (it != paths.end() && *it != previous)
            ++it;
    }
    if (it == paths.end() || ++it == paths.end())
        return nullptr;
    return it->c_str();
}

// ---------------------------------------------------------------------------
// References

char* NFileReference(char* result, const char* path)
{
    if (!result)
        return result;
    return CkptInner<char*>(result, [&] {
        const std::string p = Neutral(path);
        if (!FileIsAbsolute(p.c_str()))
            return CopyResult(result, p);

        std::string best;
        size_t bestLength = 0, restAt = 0;
        EachAlias(NFILE_PRIORITY_LIMIT, 1, [&](const char* name, const char* folder) {
            const std::string f = Neutral(folder);
            const size_t n = f.size();
            if (n == 0 || n >= p.size() || n < bestLength || ZEZE_FileNCmp(p.c_str(), f.c_str(), n) != 0)
                return 0;
            size_t at;
            if (p[n] == '/' || p[n] == '\\')
                at = n + 1;
            else if (f.back() == '/')
                at = n;
            else
                return 0;
            best = name;
            bestLength = n;
            restAt = at;
            return 0;
        });
        if (!best.empty())
            return CopyResult(result, best + ":" + p.substr(restAt));

        for (const std::string& folder : s_service.searchPaths) {
            const std::string f = Neutral(folder.c_str());
            const size_t n = f.size();
            if (n == 0 || n >= p.size() || ZEZE_FileNCmp(p.c_str(), f.c_str(), n) != 0)
                continue;
            size_t at = n;
            if (p[n] == '/') {
                while (at < p.size() && p[at] == '/')
                    ++at;
            } else if (!EndsWithSeparator(f)) {
                continue;
            }
            if (at < p.size())
                return CopyResult(result, p.substr(at));
        }
        return CopyResult(result, p);
    });
}

const char* NFileResolveRef(const char* reference, int flags, const char* base)
{
    if (!reference || !*reference)
        return nullptr;
    return CkptInner<const char*>(nullptr, [&]() -> const char* {
        int accept = flags & (NFILE_RESOLVE_FILE | NFILE_RESOLVE_FOLDER);
        if (!accept)
            accept = NFILE_RESOLVE_FILE | NFILE_RESOLVE_FOLDER;
        int tries = flags & (NFILE_RESOLVE_ABSOLUTE | NFILE_RESOLVE_ALIAS | NFILE_RESOLVE_BASE);
        if (!tries)
            tries = NFILE_RESOLVE_ABSOLUTE | NFILE_RESOLVE_ALIAS | NFILE_RESOLVE_BASE;
        auto accepted = [&](const std::string& p) {
            const int type = p.empty() ? 0 : FileTestType(p.c_str());
            return (type == 1 && (accept & NFILE_RESOLVE_FILE))
                || (type == 2 && (accept & NFILE_RESOLVE_FOLDER));
        };
        auto answer = [](const std::string& p) {
            char* out =
                static_cast<char*>(RollBuf(static_cast<uint32_t>(p.size() < 512 ? 512 : p.size() + 1)));
            memcpy(out, p.c_str(), p.size() + 1);
            return out;
        };
        if ((tries & NFILE_RESOLVE_ABSOLUTE) && FileIsAbsolute(reference)) {
            const std::string p = Local(reference);
            if (accepted(p))
                return answer(p);
        }
        std::string resolved;
        if ((tries & NFILE_RESOLVE_ALIAS) && NFileResolveAlias(reference, &resolved) && accepted(resolved))
            return answer(resolved);
        if ((tries & NFILE_RESOLVE_BASE) && base && *base) {
            std::string folder = base;
            if (flags & NFILE_RESOLVE_BASEFILE) {
                folder.assign(strlen(base) + 2, '\0');
                FileParseName(base, nullptr, folder.data());
                folder.resize(strlen(folder.c_str()));
            }
            std::string composed(strlen(reference) + folder.size() + 2, '\0');
            FilePathCompose(composed.data(), reference, folder.c_str());
            composed.resize(strlen(composed.c_str()));
            if (accepted(composed))
                return answer(composed);
        }
        return nullptr;
    });
}

// ---------------------------------------------------------------------------
// Locating

ZTresult NFileLocate(char* result, const char* name, const char* storedName)
{
    if (!result)
        return ZTe_INVALIDARG;
    result[0] = '\0';
    if (!name || !*name)
        return ZTe_NOTFOUND;
    return CkptInner<ZTresult>(ZTe_FAILED, [&]() -> ZTresult {
        const std::string n = name;
        std::string found;
        if (NFileResolveAlias(name, &found)) {
            if (Exists(found))
                return CopyResult(result, found), ZTe_OK;
        } else if (FindOnSearchPaths(n, &found)) {
            return CopyResult(result, found), ZTe_OK;
        }
        for (const Remap& r : s_service.remaps)
            if (Remapped(n, r, &found) && Exists(found))
                return CopyResult(result, found), ZTe_OK;

        if (!s_service.alternate || !storedName)
            return ZTe_NOTFOUND;
        for (const std::string& s : s_service.skipList)
            if (s == storedName)
                return ZTe_FILE_SKIPPED;

        const int answer = s_service.alternate(s_service.alternateData, name, result, storedName);
        switch (answer) {
        case NFILE_ALT_ABORT:
            result[0] = '\0';
            return ZTe_ABORT;
        case NFILE_ALT_SKIPALL:
            s_service.skipList.emplace_back(storedName);
            [[fallthrough]];
        case NFILE_ALT_SKIP:
            result[0] = '\0';
            return ZTe_FILE_SKIPPED;
        default:
            break;
        }
        result[NFILE_PATH_SIZE - 1] = '\0';
        const std::string chosen = result;
        if (!Exists(chosen)) {
            result[0] = '\0';
            return ZTe_NOTFOUND;
        }
        if (answer != NFILE_ALT_ONCE)
            LearnRemap(Neutral(name), Neutral(chosen.c_str()));
        return ZTe_OK;
    });
}

ZTresult NFileLocateAny(char* result, const char* name, const char* storedName)
{
    if (!result)
        return ZTe_INVALIDARG;
    if (name && FileIsAbsolute(name) && Exists(name)) {
        CopyResult(result, name);
        return ZTe_OK;
    }
    return CkptInner<ZTresult>(ZTe_FAILED,
                               [&] { return NFileLocate(result, Neutral(name).c_str(), storedName); });
}

void NFileSetAlternate(NFileAlternateFn function, void* data)
{
    s_service.alternate = function;
    s_service.alternateData = data;
}

void NFileResetSkipAll(void)
{
    s_service.skipList.clear();
}
