// net_cache.cpp -- the shared folder, its identity ("nodesync.txt") and the
// network file cache.
//
// Sections: Shared folder, Identity, Preparing a cache, Caches and entries.
#include <errno.h>
#include <fcntl.h>
#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/path.h>
#include <sollum/scan.h>
#include <sollum/zezecall.h>
#include <sollum/zezefile.h>

#include <vantor/net.h>
#include <vantor/netcache.h>

namespace {

struct Entry
{
    std::string key;
    std::string file; // name in the cache folder
    std::string versionDate;
    int32_t version = 0;
};

} // namespace

struct NetCache
{
    std::string name;
    std::string folder;         // absolute path of the cache folder
    std::string relative;       // "<machine>/<name>"
    std::vector<Entry> entries; // newest first
    int32_t counter = 0;
    int32_t dirty = 1;
    std::string answer; // the path the last lookup or removal answered
};

// --- Shared folder ---

namespace {

struct Shared
{
    int32_t made = 0;
    std::string path;
    std::string machine; // the machine folder name, once made
    std::string ident;
    std::vector<NetCache*> caches; // newest first
    int32_t keepEntries = 0;
};

Shared s_shared;

Shared& State()
{
    if (!s_shared.made) {
        const char* user = FileSystemPath(ZEZE_SYSPATH_USER);
        s_shared.path = user ? user : "";
        s_shared.made = 1;
    }
    return s_shared;
}

std::string Compose(const std::string& name, const std::string& folder)
{
    std::string result(size_t(PATH_MAX) + name.size() + folder.size() + 2, '\0');
    FilePathCompose(result.data(), name.c_str(), folder.c_str());
    result.resize(strlen(result.c_str()));
    return result;
}

void Unprepare(NetCache* cache)
{
    cache->entries.clear();
    cache->folder.clear();
    cache->relative.clear();
    cache->dirty = 1;
}

} // namespace

const char* NetSharedPath(void)
{
    return CkptGuard<const char*>("", [] { return State().path.c_str(); });
}

void NetSetSharedPath(const char* path)
{
    CkptGuard(0, [&] {
        Shared& s = State();
        const char* p = path ? path : "";
        if (s.path == p)
            return 0;
        s.path = p;
        s.ident.clear();
        for (NetCache* cache : s.caches)
            Unprepare(cache);
        return 0;
    });
}

char* NetComposeSharedPath(char* result, const char* path)
{
    if (!result)
        return nullptr;
    FilePathCompose(result, path, NetSharedPath());
    return result;
}

void NetMachineFolderName(const char* computerName, char* out, size_t size)
{
    static const char kHex[] = "0123456789ABCDEF";
    if (!out || size == 0)
        return;
    size_t n = 0;
    for (const char* p = computerName ? computerName : ""; *p && n < 507; p++) {
        const auto c = uint8_t(*p);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        const char three[3] = {plain ? char(c) : '_', kHex[c >> 4], kHex[c & 0xF]};
        const size_t len = plain ? 1 : 3;
        if (n + len >= size)
            break;
        memcpy(out + n, three, len);
        n += len;
    }
    out[n] = 0;
}

// --- Identity ---

namespace {

// The file's bytes, at most 511; -1 when it cannot be opened.
int ReadIdent(const std::string& path, char* text)
{
    const int fd = ZEZE_CALL(open)(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int n = 0;
    while (n < 511) {
        const ssize_t got = ZEZE_CALL(read)(fd, text + n, size_t(511 - n));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        n += int(got);
    }
    ZEZE_CALL(close)(fd);
    text[n] = 0;
    return n;
}

// A name beside the ident file that no other machine or process uses.
std::string Beside(const std::string& path, const char* what)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string name = host;
    for (char& c : name)
        if (c == '/')
            c = '_';
    char buffer[64];
    snprintf(buffer, sizeof buffer, ".%d.%s", int(getpid()), what);
    return path + "." + name + buffer;
}

// Writes the proposal as the whole ident file, only where none exists: a
// finished temporary file is linked into place (atomic, also on NFS).
void ProposeIdent(const std::string& path, const std::string& proposal)
{
    const std::string temp = Beside(path, "tmp");
    ZEZE_CALL(unlink)(temp.c_str());
    const int fd = ZEZE_CALL(open)(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = ZEZE_CALL(write)(fd, proposal.data(), proposal.size()) == ssize_t(proposal.size());
    const bool closed = ZEZE_CALL(close)(fd) == 0;
    if (written && closed)
        link(temp.c_str(), path.c_str());
    ZEZE_CALL(unlink)(temp.c_str());
}

// Takes a short ident file away. One that has meanwhile become another
// machine's full identity goes back where it was, unless yet another is
// already there.
void DropShortIdent(const std::string& path)
{
    const std::string aside = Beside(path, "old");
    if (ZEZE_CALL(rename)(path.c_str(), aside.c_str()) != 0)
        return;
    char text[512];
    if (ReadIdent(aside, text) > 16)
        link(aside.c_str(), path.c_str());
    ZEZE_CALL(unlink)(aside.c_str());
}

} // namespace

const char* NetSharedPathIdent(void)
{
    return CkptGuard<const char*>("ERROR", [] {
        Shared& s = State();
        if (!s.ident.empty())
            return s.ident.c_str();
        if (s.path.empty())
            return "ERROR";
        const std::string path = Compose("nodesync.txt", s.path);
        char proposal[64];
        snprintf(proposal, sizeof proposal, "%d.%d.%d", int32_t(HashStringIndex(NetServiceGetComputerName())),
                 int32_t(HashStringIndex(s.path.c_str())), int32_t(time(nullptr)));
        for (int tries = 0; tries < 99; tries++) {
            char text[512];
            const int n = ReadIdent(path, text);
            if (n > 16) {
                s.ident = text;
                return s.ident.c_str();
            }
            if (n < 0)
                DBprintf("Ident_Read can't open file: %s\n", path.c_str());
            else
                DropShortIdent(path);
            ProposeIdent(path, proposal);
        }
        return "ERROR";
    });
}

// --- Preparing a cache ---

namespace {

// Deletes every file below an open folder, links included (never followed);
// the subfolders stay. Answers 0 or an errno value.
int EmptyFolder(int folder, int depth)
{
    DIR* dir = fdopendir(folder);
    if (!dir) {
        const int error = errno;
        close(folder);
        return error;
    }
    int result = 0;
    std::vector<std::string> subfolders;
    while (dirent* e = readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        struct stat st
        {};
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            subfolders.push_back(e->d_name);
        else if (unlinkat(dirfd(dir), e->d_name, 0) != 0 && errno != ENOENT)
            result = errno;
    }
    for (const std::string& name : subfolders) {
        if (depth >= 64) // deeper than any cache goes
            break;
        const int sub = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            const int error = EmptyFolder(sub, depth + 1);
            result = result ? result : error;
        }
    }
    closedir(dir);
    return result;
}

void Prepare(NetCache* cache)
{
    if (!cache->dirty)
        return;
    Shared& s = State();
    if (s.machine.empty()) {
        char machine[512];
        NetMachineFolderName(NetServiceGetComputerName(), machine, sizeof machine);
        s.machine = machine;
    }
    cache->relative = s.machine + "/" + cache->name;
    cache->folder = Compose(cache->relative, s.path);
    // Emptying a folder named relative to wherever the program runs could
    // delete anybody's files.
    if (!FileIsAbsolute(s.path.c_str())) {
        DBfail("front/network", __LINE__, "Bad cache dir:", cache->folder.c_str());
        CkptRecover(ZTe_NOTAVAILABLE);
    }
    struct stat st
    {};
    if (lstat(cache->folder.c_str(), &st) != 0) {
        const ZTresult code = FileMakeDir(cache->folder.c_str());
        if (ZT_FAILED(code)) {
            DBfail("front/network", __LINE__, "Unable to create cache dir:", cache->folder.c_str());
            CkptRecover(code);
        }
    } else {
        // The machine and cache folders must be folders of their own, not
        // links to somewhere else.
        const int shared = open(s.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int machine = shared < 0
            ? -1
            : openat(shared, s.machine.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int folder = machine < 0
            ? -1
            : openat(machine, cache->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (shared >= 0)
            close(shared);
        if (machine >= 0)
            close(machine);
        if (folder < 0) {
            DBfail("front/network", __LINE__, "Bad cache dir:", cache->folder.c_str());
            CkptRecover(ZTe_NOTAVAILABLE);
        }
        EmptyFolder(folder, 0);
    }
    cache->dirty = 0;
}

Entry* Find(NetCache* cache, const char* key)
{
    for (Entry& e : cache->entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

// The key file's modification date as a text (empty when it cannot be read).
std::string FileDate(const char* key)
{
    ZezeFileAttr attr{};
    if (!ZEZE_FileGetAttr(key, &attr))
        return std::string();
    char text[32];
    snprintf(text, sizeof text, "%08x%08x", attr.timeHigh, attr.timeLow);
    return text;
}

} // namespace

// --- Caches and entries ---

NetCache* NetCacheCreate(const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name || !InternalIdentOK(name, 1, nullptr, nullptr))
        return nullptr;
    return CkptGuard<NetCache*>(nullptr, [&] {
        Shared& s = State();
        for (NetCache* c : s.caches)
            if (c->name == name)
                return static_cast<NetCache*>(nullptr);
        auto cache = std::make_unique<NetCache>();
        cache->name = name;
        s.caches.insert(s.caches.begin(), cache.get());
        return cache.release();
    });
}

void NetCacheDestroy(NetCache* cache)
{
    if (!cache)
        return;
    auto& caches = s_shared.caches;
    for (size_t i = 0; i < caches.size(); i++)
        if (caches[i] == cache)
            caches.erase(caches.begin() + long(i--));
    delete cache;
}

const char* NetCachePath(NetCache* cache, uint32_t which)
{
    return CkptInner<const char*>(nullptr, [&] {
        Prepare(cache);
        return (which & 0x1) ? cache->relative.c_str() : cache->folder.c_str();
    });
}

const char* NetCacheLookup(NetCache* cache, const char* key, uint32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!cache || !key)
        return nullptr;
    return CkptInner<const char*>(nullptr, [&]() -> const char* {
        Entry* e = Find(cache, key);
        if (!e && !(flags & NETCACHE_CREATE))
            return nullptr;
        Prepare(cache);
        if (!e) {
            const char* ext = FileExtension(key);
            char name[32];
            snprintf(name, sizeof name, "%c%04d", (flags & NETCACHE_COPY) ? 'c' : 'g', int(cache->counter));
            Entry fresh;
            fresh.key = key;
            fresh.file = std::string(name) + (ext ? ext : ".tmp");
            cache->entries.insert(cache->entries.begin(), std::move(fresh));
            cache->counter++;
            e = &cache->entries.front();
        }
        const std::string path = Compose(e->file, cache->folder);
        if (flags & NETCACHE_COPY) {
            const std::string date = FileDate(key);
            if (!date.empty() && date != e->versionDate) {
                DBprintf("  > copy %s to %s\n", key, path.c_str());
                // A link planted in the cache folder is replaced, not written through.
                ZEZE_CALL(unlink)(path.c_str());
                e->versionDate = FileMakeCopy(key, path.c_str(), 0) ? date : std::string();
            }
        }
        if (flags & NETCACHE_RELATIVE)
            cache->answer = cache->relative + "/" + e->file;
        else if (flags & NETCACHE_FILENAME)
            cache->answer = e->file;
        else
            cache->answer = path;
        return cache->answer.c_str();
    });
}

void NetCacheSetVersion(NetCache* cache, const char* key, int32_t version)
{
    if (!cache || !key)
        return;
    CkptGuard(0, [&] {
        if (Entry* e = Find(cache, key)) {
            e->version = version;
            e->versionDate = FileDate(key);
        }
        return 0;
    });
}

int32_t NetCacheVersion(NetCache* cache, const char* key)
{
    Entry* e = cache && key ? Find(cache, key) : nullptr;
    return e ? e->version : -1;
}

int32_t NetCacheRemove(NetCache* cache, const char* key)
{
    if (!cache || !key || cache->dirty)
        return 0;
    return CkptGuard(0, [&] {
        Entry* e = Find(cache, key);
        if (!e)
            return 0;
        cache->answer = Compose(e->file, cache->folder);
        ZEZE_CALL(unlink)(cache->answer.c_str());
        return 1;
    });
}

void NetCacheClear(NetCache* cache)
{
    if (!cache)
        return;
    cache->entries.clear();
    cache->dirty = 1;
}

void NetCacheSetSave(int32_t flag)
{
    s_shared.keepEntries = flag;
}

int32_t NetCacheUseSave(void)
{
    return s_shared.keepEntries;
}
