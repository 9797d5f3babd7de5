// destination_folder.cpp -- the name checks of package destinations and
// folders walked below an install folder without following links.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <package/destination.h>

namespace {

std::vector<std::string> Split(const std::string& relative)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        std::string part = relative.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// Opens the named folder inside at without following a link: the
// descriptor or -errno (ELOOP for a link, even one to a folder).
int OpenChild(int at, const std::string& name)
{
    const int fd = openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    int err = errno;
    struct stat st;
    if (err == ENOTDIR && fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        err = ELOOP;
    return -err;
}

ZTresult CodeOf(int err)
{
    switch (err) {
    case ELOOP:
    case EACCES:
    case EPERM:
    case EROFS:
        return ZTe_NOACCESS;
    case ENOTDIR:
        return ZTe_INVALIDARG;
    default:
        return ZTe_NOTFOUND;
    }
}

} // namespace

bool SafeRelativeName(std::string* name)
{
    for (char& c : *name)
        if (c == '\\')
            c = '/';
    const std::string& n = *name;
    if (!n.empty() && n[0] == '/')
        return false; // absolute, or a "//host" share
    if (n.size() >= 2 && n[1] == ':')
        return false; // a drive
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos)
            end = n.size();
        if (n.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool RelativeBelow(const std::string& folder, const std::string& composed, std::string* relative)
{
    if (composed == folder) {
        relative->clear();
        return true;
    }
    std::string prefix = folder;
    if (prefix.empty() || (prefix.back() != '/' && prefix.back() != ':'))
        prefix += '/';
    if (composed.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string rest = composed.substr(prefix.size());
    std::string checked = rest;
    if (!SafeRelativeName(&checked) || checked != rest)
        return false; // a "\" here would be written as it stands
    *relative = rest;
    return true;
}

InstallFolder::InstallFolder(const std::string& path)
    : m_path(path)
    , m_fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{}

InstallFolder::~InstallFolder()
{
    if (m_fd >= 0)
        close(m_fd);
}

int InstallFolder::OpenParent(const std::string& relative, std::string* name) const
{
    if (m_fd < 0)
        return -EBADF;
    std::vector<std::string> parts = Split(relative);
    name->clear();
    if (parts.empty())
        return -EINVAL;
    *name = parts.back();
    parts.pop_back();
    int at = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (at < 0)
        return -errno;
    for (const std::string& part : parts) {
        const int next = OpenChild(at, part);
        close(at);
        if (next < 0)
            return next;
        at = next;
    }
    return at;
}

InstallFolder::Kind InstallFolder::Type(const std::string& relative) const
{
    if (Split(relative).empty())
        return m_fd >= 0 ? kFolder : kNothing;
    std::string name;
    const int parent = OpenParent(relative, &name);
    if (parent < 0)
        return parent == -ENOENT ? kNothing : kOther;
    struct stat st;
    Kind kind = kOther;
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        kind = errno == ENOENT ? kNothing : kOther;
    else if (S_ISREG(st.st_mode))
        kind = kFile;
    else if (S_ISDIR(st.st_mode))
        kind = kFolder;
    close(parent);
    return kind;
}

ZTresult InstallFolder::MakeFolder(const std::string& relative) const
{
    if (m_fd < 0)
        return ZTe_NOTFOUND;
    const std::vector<std::string> parts = Split(relative);
    int at = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (at < 0)
        return ZTe_NOTFOUND;
    bool made = false;
    for (const std::string& part : parts) {
        int next = OpenChild(at, part);
        if (next == -ENOENT) {
            if (mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) {
                const int err = errno;
                close(at);
                return CodeOf(err);
            }
            made = true;
            next = OpenChild(at, part); // what is there now, still without links
        }
        close(at);
        if (next < 0)
            return CodeOf(-next);
        at = next;
    }
    close(at);
    return made ? ZTe_OK : ZTe_ALREADYEXISTS;
}
