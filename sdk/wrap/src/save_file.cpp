// save_file.cpp -- writing a file through a temporary file beside it: the
// target found through links (or refused across them), a temporary file in
// its folder, and the flush, rename and folder flush that put it in place.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <ztwrap/save.h>

namespace {

std::atomic<unsigned> s_serial{0};

// The file a path names: the target of a link (followed to its end), else
// the path itself.
std::string Resolve(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            std::string target = real;
            free(real);
            return target;
        }
    }
    return path;
}

// Opens the folder of path and gives the last name; with noFollow every
// folder on the way is opened without following a link. -1 on failure.
int OpenFolder(const std::string& path, bool noFollow, std::string* name)
{
    const size_t last = path.rfind('/');
    *name = last == std::string::npos ? path : path.substr(last + 1);
    if (!noFollow) {
        const std::string folder = last == std::string::npos ? "." : last == 0 ? "/" : path.substr(0, last);
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that may be written but not read is still saved into.
        return fd >= 0 || errno != EACCES ? fd : open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    int at = open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (at >= 0 && last != std::string::npos && start < last) {
        size_t end = path.find('/', start);
        if (end == std::string::npos || end > last)
            end = last;
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(at);
        at = next;
    }
    // A descriptor that can be flushed when the folder may be read.
    const int readable = at < 0 ? -1 : openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0) {
        close(at);
        at = readable;
    }
    return at;
}

} // namespace

bool CZtSaveFile::begin(const char* path, int flags)
{
    abort();
    if (!path || !*path)
        return false;
    std::string target = path;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    if (!(flags & kNoFollow))
        target = Resolve(target.c_str());
    std::string name;
    const int folder = OpenFolder(target, flags & kNoFollow, &name);
    if (folder < 0)
        return false;
    return start(folder, name, flags);
}

bool CZtSaveFile::beginAt(int folder, const char* name, int flags)
{
    abort();
    if (folder < 0 || !name)
        return false;
    const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    return copy >= 0 && start(copy, name, flags);
}

// Takes the folder descriptor over and makes the temporary file in it.
bool CZtSaveFile::start(int folder, const std::string& name, int flags)
{
    m_folder = folder;
    m_name = name;
    if (m_name.empty() || m_name == "." || m_name == ".." || m_name.find('/') != std::string::npos) {
        abort();
        return false;
    }
    struct stat old;
    bool exists = fstatat(m_folder, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        if (flags & kNoFollow) {
            abort();
            return false;
        }
        exists = false; // a link that leads nowhere is replaced by the file
    }
    if (exists && !S_ISREG(old.st_mode)) {
        abort(); // a folder or a device is not replaced
        return false;
    }
    const std::string base = m_name.substr(0, 200);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp = "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(s_serial.fetch_add(1))
            + ".tmp";
        fd = openat(m_folder, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_temp.clear();
        abort();
        return false;
    }
    if (exists)
        (void)fchmod(fd, old.st_mode & 07777);
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        close(fd);
        abort();
        return false;
    }
    return true;
}

bool CZtSaveFile::commit()
{
    if (!m_stream)
        return false;
    bool ok = fflush(m_stream) == 0 && !ferror(m_stream) && fsync(fileno(m_stream)) == 0;
    ok = fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (!ok || renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) != 0) {
        abort();
        return false;
    }
    m_temp.clear();
    (void)fsync(m_folder); // the new name on disk too
    abort();               // nothing left to give up: closes the folder
    return true;
}

void CZtSaveFile::abort()
{
    if (m_stream) {
        fclose(m_stream);
        m_stream = nullptr;
    }
    if (!m_temp.empty()) {
        unlinkat(m_folder, m_temp.c_str(), 0);
        m_temp.clear();
    }
    if (m_folder >= 0) {
        close(m_folder);
        m_folder = -1;
    }
    m_name.clear();
}
