// zeze_file.cpp -- the platform layer, file half: attributes, folder
// listings, path forms, file operations and starting programs.
#include <lingra/lang.h>
#include <sollum/debug.h>
#include <sollum/zezecall.h>
#include <sollum/zezefile.h>
#include <sollum/zezesave.h>

#include "zeze_file_internal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

// ---------------------------------------------------------------------------
// Text helpers shared with the file name operations.

namespace zfile {

const char* PullChar(const char* text, int* code, int* length)
{
    int c = 0;
    const char* next = text ? LingraPullChar(text, &c, length) : nullptr;
    if (code)
        *code = next ? c : 0;
    return next;
}

char* SearchLast(const char* text, int code)
{
    return text && *text ? LingraSearch(text, code, 1) : nullptr;
}

void CapitalizeName(char* text)
{
    if (*text)
        LingraCapitalize(text, LINGRA_CAP_KEEPMIXED);
}

const char* SpecialName(int number)
{
    return LingraSpecial(number);
}

const char* AfterVolume(const char* path)
{
    for (const char* p = path; *p && *p != '/'; ++p)
        if (*p == ':')
            return p + 1;
    return path;
}

std::string Join(const std::string& folder, const char* name)
{
    std::string out = folder;
    if (!out.empty() && out.back() != '/' && out.back() != ':')
        out += '/';
    out += name;
    return out;
}

std::string Trimmed(const char* path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

bool SplitPath(const std::string& path, std::string* name, std::string* folder)
{
    std::string n, f;
    bool atColon = false;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        // The root keeps its "/": the folder of /x is /.
        f = path.substr(0, slash == 0 ? 1 : slash);
        n = path.substr(slash + 1);
    } else if (size_t colon = path.rfind(':'); colon != std::string::npos) {
        f = path.substr(0, colon + 1);
        n = path.substr(colon + 1);
        atColon = true;
    } else {
        n = path;
    }
    if (name)
        *name = n;
    if (folder)
        *folder = f;
    return atColon;
}

// Starts a program without a shell and reaps it in the background. show 0
// puts it in a new session with its standard handles on /dev/null. Answers 0
// or the system error.
int Spawn(const std::vector<std::string>& words, int show)
{
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    if (!show) {
        flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // No handle of the engine is inherited beyond the standard three.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err)
        return err;
    // Nobody waits for the program; a small thread collects its exit status.
    // Without a thread (the system has none to give) the program still runs
    // and is collected when the process ends.
    try {
        std::thread([pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (const std::system_error&) {}
    return 0;
}

} // namespace zfile

using namespace zfile;

namespace {

// 100-ns units between 1 January 1601 and 1 January 1970.
constexpr uint64_t kEpochDelta = 116444736000000000ull;

void FillTime(ZezeFileAttr* record, const struct timespec& t)
{
    int64_t units = static_cast<int64_t>(t.tv_sec) * 10000000 + t.tv_nsec / 100;
    uint64_t ft = units < -static_cast<int64_t>(kEpochDelta) ? 0 : static_cast<uint64_t>(units) + kEpochDelta;
    record->timeHigh = static_cast<uint32_t>(ft >> 32);
    record->timeLow = static_cast<uint32_t>(ft);
}

const char* LastName(const char* path)
{
    const char* slash = SearchLast(path, '/');
    return slash ? slash + 1 : AfterVolume(path);
}

uint32_t TypeCode(const char* path)
{
    uint32_t code = 0x20202020u;
    const char* dot = SearchLast(LastName(path), '.');
    if (!dot)
        return code;
    for (int i = 0; i < 4 && dot[i]; ++i) {
        int shift = 24 - 8 * i;
        code =
            (code & ~(0xFFu << shift)) | (static_cast<uint32_t>(static_cast<unsigned char>(dot[i])) << shift);
    }
    return code;
}

void FolderRecord(ZezeFileAttr* record)
{
    *record = ZezeFileAttr{};
    record->size = -1.0;
}

int Fill(const char* path, const struct stat& st, ZezeFileAttr* record)
{
    if (S_ISDIR(st.st_mode)) {
        FolderRecord(record);
    } else {
        record->type = TypeCode(path);
        record->size = static_cast<double>(st.st_size);
    }
    FillTime(record, st.st_mtim);
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Names and tests

// Linux names are bytes: two names that differ only in letter case are two
// files, so paths compare byte for byte.
int ZEZE_FileNCmp(const char* a, const char* b, size_t n)
{
    return strncmp(a, b, n);
}

int FilePathsEqual(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

int FileIsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

int FileTestType(const char* path)
{
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

int FileTestMode(const char* path)
{
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0)
        return 0;
    // Read-only like the file attribute: no write permission for anybody, or
    // none for this process.
    bool writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) && access(path, W_OK) == 0;
    return writable ? 3 : 1;
}

// ---------------------------------------------------------------------------
// Attributes and listings

int ZEZE_FileGetAttr(const char* path, ZezeFileAttr* record)
{
    if (!path || !*path)
        return 0;
    if (strcmp(path, "/") == 0) {
        FolderRecord(record);
        return 1;
    }
    struct stat st;
    if (stat(path, &st) != 0 && lstat(path, &st) != 0)
        return 0;
    return Fill(path, st, record);
}

int ZEZE_FileStringAttr(const char* path, const ZezeFileAttr* record, char* text, int mode)
{
    if (mode == 0) {
        std::string p = Trimmed(path ? path : "");
        if (p == "/") {
            snprintf(text, ZEZE_FILE_TEXT_SIZE, "/");
            return 1;
        }
        snprintf(text, ZEZE_FILE_TEXT_SIZE, "%s", LastName(p.c_str()));
        CapitalizeName(text);
        return 1;
    }
    if (mode == 1) {
        uint64_t ft = (static_cast<uint64_t>(record->timeHigh) << 32) | record->timeLow;
        time_t t =
            static_cast<time_t>((static_cast<int64_t>(ft) - static_cast<int64_t>(kEpochDelta)) / 10000000);
        struct tm tm
        {};
        localtime_r(&t, &tm);
        snprintf(text, ZEZE_FILE_TEXT_SIZE, "%04d.%02d.%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                 tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        return 1;
    }
    return 0;
}

void ZEZE_FileScanDir(const char* folder, ZezeFileScanFn fn, void* reference)
{
    ZezeFileAttr record;
    if (!folder) {
        FolderRecord(&record);
        fn(reference, "/", &record);
        return;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder), closedir);
    if (!dir)
        return;
    std::string full;
    while (struct dirent* e = readdir(dir.get())) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        full = Join(folder, e->d_name);
        record = ZezeFileAttr{};
        // An entry removed since the listing was read is left out.
        if (!ZEZE_FileGetAttr(full.c_str(), &record))
            continue;
        fn(reference, full.c_str(), &record);
    }
}

// ---------------------------------------------------------------------------
// Path forms

char* FileStringToLocal(const char* neutral, char* buffer, size_t size)
{
    if (size)
        snprintf(buffer, size, "%s", neutral ? neutral : "");
    return buffer;
}

char* FileStringFromLocal(const char* local, char* buffer, size_t size)
{
    return FileStringToLocal(local, buffer, size);
}

char* NFileFromLocal(char* buffer, const char* local)
{
    if (!local)
        local = "";
    memmove(buffer, local, strlen(local) + 1);
    return buffer;
}

char* NFileToLocal(char* buffer, const char* neutral)
{
    return NFileFromLocal(buffer, neutral);
}

// ---------------------------------------------------------------------------
// File operations

ZTresult FileMakeDir(const char* path)
{
    if (!path || !*path)
        return ZTe_INVALIDARG;
    std::string p = Trimmed(path);
    std::string parent;
    SplitPath(p, nullptr, &parent);
    if (!parent.empty() && parent != "/") {
        int type = FileTestType(parent.c_str());
        if (type == 0) {
            ZTresult code = FileMakeDir(parent.c_str());
            if (ZT_FAILED(code))
                return code;
        } else if (type != 2) {
            return ZTe_INVALIDARG;
        }
    }
    if (mkdir(p.c_str(), 0777) == 0)
        return ZTe_OK;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return ZTe_NOTFOUND;
    case EEXIST:
        return ZTe_ALREADYEXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
        return ZTe_NOACCESS;
    default:
        return ZTe_FAILED;
    }
}

int FileDelete(const char* path)
{
    struct stat st;
    if (!path || !*path || lstat(path, &st) != 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return rmdir(path) == 0;
    return ZEZE_CALL(unlink)(path) == 0;
}

namespace {

// Copies the rest of in to out: true when every byte was written.
bool CopyData(int in, FILE* out)
{
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ZEZE_CALL(read)(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (ZEZE_CALL(fwrite)(buf.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
            return false;
    }
}

} // namespace

int FileMakeCopy(const char* source, const char* target, int overwrite)
{
    if (!source || !target || !*source || !*target)
        return 0;
    int in = ZEZE_CALL(open)(source, O_RDONLY | O_CLOEXEC, 0);
    if (in < 0)
        return 0;
    struct stat st, tst;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return 0;
    }
    // Copying a file onto itself would empty it.
    if (stat(target, &tst) == 0 && tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) {
        close(in);
        return 0;
    }
    FILE* out = nullptr;
    FileSave* save = nullptr;
    if (overwrite) {
        // An existing target is replaced only by a complete copy.
        save = FileSaveBegin(target, 0, nullptr);
        out = FileSaveStream(save);
    } else {
        const int fd = ZEZE_CALL(open)(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        out = fd < 0 ? nullptr : ZEZE_CALL(fdopen)(fd, "wb");
        if (fd >= 0 && !out) {
            close(fd);
            ZEZE_CALL(unlink)(target);
        }
    }
    if (!out) {
        close(in);
        return 0;
    }
    bool ok = CopyData(in, out);
    if (ok) {
        ok = ZEZE_CALL(fflush)(out) == 0;
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(fileno(out), times);
        fchmod(fileno(out), st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
    }
    close(in);
    if (save) {
        if (ok)
            return FileSaveCommit(save) == ZTe_OK;
        FileSaveAbort(save);
        return 0;
    }
    ok = (ZEZE_CALL(fclose)(out) == 0) && ok;
    if (!ok)
        ZEZE_CALL(unlink)(target); // the new file is ours: never the user's old one
    return ok;
}

int FileRename(const char* oldPath, const char* newPath)
{
    if (!oldPath || !newPath || !*oldPath || !*newPath)
        return 0;
    if (ZEZE_CALL(renameat2)(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE) == 0)
        return 1;
    int err = errno;
    struct stat st;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename.
        if (lstat(newPath, &st) == 0)
            return 0;
        return ZEZE_CALL(rename)(oldPath, newPath) == 0;
    }
    if (err != EXDEV)
        return 0;
    // Across file systems: copy the file, then remove the original.
    if (lstat(oldPath, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    if (!FileMakeCopy(oldPath, newPath, 0))
        return 0;
    if (ZEZE_CALL(unlink)(oldPath) != 0) {
        ZEZE_CALL(unlink)(newPath);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// File types and the environment

void MacSetFileType(const char*, uint32_t) {}

const char* ZEZE_EnvVar(const char* name)
{
    return name ? getenv(name) : nullptr;
}
