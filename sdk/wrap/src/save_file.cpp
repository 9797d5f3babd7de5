// save_file.cpp -- writing a file through a temporary file beside it.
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

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool CZtSaveFile::begin(const char* path)
{
    abort();
    if (!path || !*path)
        return false;
    m_target = Resolve(path);
    struct stat old;
    const bool exists = stat(m_target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return false;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp =
            m_target + "." + std::to_string(getpid()) + "-" + std::to_string(s_serial.fetch_add(1)) + ".part";
        fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_temp.clear();
        return false;
    }
    if (exists)
        (void)fchmod(fd, old.st_mode & 07777);
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        close(fd);
        unlink(m_temp.c_str());
        m_temp.clear();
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
    if (!ok || rename(m_temp.c_str(), m_target.c_str()) != 0) {
        unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    // The new name on disk too.
    const int dir = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
    return true;
}

void CZtSaveFile::abort()
{
    if (m_stream) {
        fclose(m_stream);
        m_stream = nullptr;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}
