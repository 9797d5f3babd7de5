// zeze_save.cpp -- saving a file safely (see zezesave.h): the target found
// through links (or refused across them), a temporary file beside it, and
// the flush, rename and folder flush that put it in place.
//
// All work is done relative to a descriptor of the target's folder, so a
// folder renamed or replaced by a link while the save runs cannot send the
// file elsewhere.
#include <sollum/zezesave.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <string>

#include <sollum/zezecall.h>

struct FileSave
{
    FILE* stream;
    int folder;       // descriptor of the target's folder
    std::string name; // the target's name in that folder
    std::string temp; // the temporary file's name in that folder
};

namespace {

constexpr int kMaxLinks = 40; // as the system's own limit on a chain of links

std::atomic<unsigned> s_serial{0};

ZTresult CodeOf(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return ZTe_NOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
    case EISDIR:
        return ZTe_NOACCESS;
    case ENOMEM:
        return ZTe_OUTOFMEMORY;
    case ENAMETOOLONG:
    case EINVAL:
        return ZTe_INVALIDARG;
    default:
        return ZTe_IO_ERROR;
    }
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the links of the path's last name to the file they name; the
// folders on the way are left to the system. ELOOP for a chain too long.
int FollowLinks(std::string& path)
{
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0; // a file, a folder or nothing yet: the target
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        link.resize(static_cast<size_t>(n));
        path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
    return ELOOP;
}

// Opens the folder of path, refusing a link anywhere on the way; the last
// name must not be a link either. Answers the descriptor or -errno.
int OpenFolderNoFollow(const std::string& path, std::string* name)
{
    int at = open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return -errno;
    size_t start = 0;
    const size_t last = path.rfind('/');
    *name = last == std::string::npos ? path : path.substr(last + 1);
    while (last != std::string::npos && start < last) {
        size_t end = path.find('/', start);
        if (end == std::string::npos || end > last)
            end = last;
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        struct stat st;
        if (next < 0 && err == ENOTDIR && fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(st.st_mode))
            err = ELOOP; // a link, even to a folder
        close(at);
        if (next < 0)
            return -err;
        at = next;
    }
    struct stat st;
    if (fstatat(at, name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        close(at);
        return -ELOOP;
    }
    // A descriptor that can be flushed when the folder may be read.
    const int readable = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0) {
        close(at);
        at = readable;
    }
    return at;
}

int OpenFolderFollow(const std::string& path, std::string* name)
{
    const std::string folder = FolderOf(path);
    *name = NameOf(path);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); // writable, not readable
    return fd < 0 ? -errno : fd;
}

void Discard(FileSave* save)
{
    if (save->stream)
        ZEZE_CALL(fclose)(save->stream);
    if (!save->temp.empty())
        unlinkat(save->folder, save->temp.c_str(), 0);
    close(save->folder);
    delete save;
}

} // namespace

FileSave* FileSaveBegin(const char* path, int flags, ZTresult* code)
{
    ZTresult dummy;
    if (!code)
        code = &dummy;
    if (!path || !*path) {
        *code = ZTe_INVALIDARG;
        return nullptr;
    }
    auto* save = new (std::nothrow) FileSave{};
    if (!save) {
        *code = ZTe_OUTOFMEMORY;
        return nullptr;
    }
    std::string target = path;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    int folder;
    if (flags & FILE_SAVE_NOFOLLOW) {
        folder = OpenFolderNoFollow(target, &save->name);
    } else {
        const int err = FollowLinks(target);
        folder = err ? -err : OpenFolderFollow(target, &save->name);
    }
    if (folder < 0 || save->name.empty() || save->name == "." || save->name == "..") {
        *code = folder < 0 ? CodeOf(-folder) : ZTe_INVALIDARG;
        if (folder >= 0)
            close(folder);
        delete save;
        return nullptr;
    }
    save->folder = folder;

    struct stat old;
    const bool exists = fstatat(folder, save->name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        *code = ZTe_NOACCESS; // a folder or a device is not replaced
        close(folder);
        delete save;
        return nullptr;
    }
    // A name of this save's own beside the target, short enough for the
    // system's limit on names.
    std::string base = save->name.substr(0, 200);
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(getpid()), s_serial.fetch_add(1));
        save->temp = "." + base + suffix;
        fd = ZEZE_CALL(openat)(folder, save->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *code = CodeOf(errno);
        save->temp.clear();
        Discard(save);
        return nullptr;
    }
    if (exists) {
        // The old file's permissions, and its owner and group where allowed.
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not allowed: the file keeps this process's group.
        }
        fchmod(fd, old.st_mode & 07777);
    }
    save->stream = ZEZE_CALL(fdopen)(fd, "wb");
    if (!save->stream) {
        *code = CodeOf(errno);
        close(fd);
        Discard(save);
        return nullptr;
    }
    *code = ZTe_OK;
    return save;
}

FILE* FileSaveStream(FileSave* save)
{
    return save ? save->stream : nullptr;
}

ZTresult FileSaveCommit(FileSave* save)
{
    if (!save)
        return ZTe_INVALIDARG;
    FILE* stream = save->stream;
    save->stream = nullptr;
    int err = 0;
    if (ZEZE_CALL(fflush)(stream) != 0 || ferror(stream))
        err = errno ? errno : EIO;
    if (!err && ZEZE_CALL(fsync)(fileno(stream)) != 0)
        err = errno;
    if (ZEZE_CALL(fclose)(stream) != 0 && !err)
        err = errno ? errno : EIO;
    if (!err
        && ZEZE_CALL(renameat2)(save->folder, save->temp.c_str(), save->folder, save->name.c_str(), 0) != 0)
        err = errno;
    if (err) {
        Discard(save);
        return CodeOf(err) == ZTe_NOTFOUND ? ZTe_IO_ERROR : CodeOf(err);
    }
    save->temp.clear(); // it is the file now
    // The rename is on disk only once the folder is. A folder that cannot be
    // read (opened for its path only) cannot be flushed; nothing else can be.
    ZTresult code = ZTe_OK;
    if (ZEZE_CALL(fsync)(save->folder) != 0 && errno != EBADF)
        code = ZTe_IO_ERROR;
    Discard(save);
    return code;
}

void FileSaveAbort(FileSave* save)
{
    if (save)
        Discard(save);
}
