// file_path_system.cpp -- the system folders of the installation.
//
// Linux places: the temporary folder from TMPDIR, TEMP or TMP (else /tmp);
// the maker's folder "Brightforge" under the XDG configuration folder and the
// content folder "Brightforge" under the XDG data folder; the documents folder
// of the XDG user folders; the profile folder from HOME. There is no
// registry: its look-ups report on the "registry" channel and find nothing.
#include <sollum/debug.h>
#include <sollum/math.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

#include "zeze_file_internal.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

using namespace zfile;

namespace {

const char kMaker[] = "Brightforge";
const char kBaseKey[] = "SOFTWARE\\Brightforge\\Tulo";
const char kVersionKey[] = "SOFTWARE\\Brightforge\\Tulo\\5";
// The console program that runs the engine headless.
const char kHeadlessProgram[] = "glisten";

// A non-empty environment value, or null.
const char* Env(const char* name)
{
    const char* v = ZEZE_EnvVar(name);
    return v && *v ? v : nullptr;
}

bool IsFolder(const std::string& path)
{
    return path == "/" || FileTestType(path.c_str()) == 2;
}

std::string ProgramFolder()
{
    const char* p = FileSystemPath(ZEZE_SYSPATH_PROGRAM);
    return p ? p : "";
}

// A registry value: there is no registry on this platform, so the look-up
// reports its steps and finds nothing.
bool RegistryValue(const char* key, const char* value, std::string* out)
{
    (void)value;
    (void)out;
    DBSprintf("registry", "Looking for base registry key \"%s\" in default registry\n", key);
    DBSprintf("registry", "Key not found:\n");
    DBSprintf("registry", "Looking for base registry key \"%s\" in alternate %s-bit registry\n", key, "64");
    DBSprintf("registry", "Key not found:\n");
    DBSprintf("registry", "Not found; failing.\n");
    return false;
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under HOME; empty when neither is there.
std::string XdgHome(const char* variable, const char* fallback)
{
    const char* v = Env(variable);
    if (v && v[0] == '/')
        return v;
    const char* home = Env("HOME");
    return home ? Join(home, fallback) : std::string();
}

// Makes a folder whose parent exists (or can be made); nothing when the
// parent is a file.
void EnsureFolder(const std::string& folder)
{
    if (IsFolder(folder))
        return;
    std::string parent(folder.size() + 2, '\0');
    FileParseName(folder.c_str(), nullptr, parent.data());
    parent.resize(strlen(parent.c_str()));
    int type = parent.empty() ? 2 : FileTestType(parent.c_str());
    if (type == 0) {
        if (ZT_FAILED(FileMakeDir(parent.c_str())))
            return;
    } else if (type != 2) {
        return;
    }
    FileMakeDir(folder.c_str());
}

// The maker's folder, joined with a special name when given.
std::string MakerFolder(const char* special)
{
    std::string base = XdgHome("XDG_CONFIG_HOME", ".config");
    if (!base.empty())
        EnsureFolder(base);
    if (base.empty() || !IsFolder(base)) {
        // No configuration folder: the profile folder.
        const char* home = Env("HOME");
        if (!home || !IsFolder(home)) {
            DBLprintf(1, "User profile directory not found!\n");
            return ProgramFolder();
        }
        base = home;
    }
    std::string folder = Join(base, kMaker);
    if (special)
        folder = Join(folder, special);
    EnsureFolder(folder);
    return folder;
}

std::string ContentFolder()
{
    std::string value;
    if (RegistryValue(kBaseKey, "CurrentVerContentDir", &value))
        return value;
    std::string base = XdgHome("XDG_DATA_HOME", ".local/share");
    if (!base.empty()) {
        std::string folder = Join(base, kMaker);
        EnsureFolder(folder);
        if (IsFolder(folder))
            return folder;
    }
    return "/";
}

// The documents folder of the XDG user folders (user-dirs.dirs), else
// ~/Documents; empty without HOME.
std::string DocumentsFolder()
{
    const char* home = Env("HOME");
    if (!home)
        return std::string();
    std::string folder;
    std::string dirs = Join(XdgHome("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs");
    if (FILE* f = fopen(dirs.c_str(), "re")) {
        char line[1024];
        while (fgets(line, sizeof line, f)) {
            const char* p = line;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (strncmp(p, "XDG_DOCUMENTS_DIR=\"", 19) != 0)
                continue;
            p += 19;
            const char* end = strchr(p, '"');
            if (!end)
                continue;
            std::string v(p, end);
            if (v.compare(0, 5, "$HOME") == 0)
                v = home + v.substr(5);
            if (!v.empty() && v[0] == '/')
                folder = v;
        }
        fclose(f);
    }
    if (folder.empty() || folder == home || folder + "/" == home)
        folder = Join(home, "Documents");
    if (!IsFolder(folder))
        FileMakeDir(folder.c_str());
    return IsFolder(folder) ? folder : std::string();
}

// The folder of a program file: the folder joined with a subfolder when it
// exists, else a level-1 line and the program folder.
std::string ProgramSubfolder(const char* sub, const char* missing)
{
    std::string folder = Join(ProgramFolder(), sub);
    if (IsFolder(folder))
        return folder;
    DBLprintf(1, "%s", missing);
    return ProgramFolder();
}

std::string ExeName()
{
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return std::string();
    buf[n] = '\0';
    return buf;
}

bool Compute(int index, std::string* out)
{
    std::string value;
    switch (index) {
    case ZEZE_SYSPATH_EXENAME:
        *out = ExeName();
        return !out->empty();
    case ZEZE_SYSPATH_PROGRAM: {
        std::string exe = ExeName();
        if (exe.empty())
            return false;
        std::string folder(exe.size() + 2, '\0');
        FileParseName(exe.c_str(), nullptr, folder.data());
        *out = folder.c_str();
        return true;
    }
    case ZEZE_SYSPATH_TEMP: {
        const char* t = Env("TMPDIR");
        if (!t)
            t = Env("TEMP");
        if (!t)
            t = Env("TMP");
        *out = t ? t : P_tmpdir;
        return true;
    }
    case ZEZE_SYSPATH_HEADLESS:
    case ZEZE_SYSPATH_HEADLESS32: {
        std::string file = Join(ProgramFolder(), kHeadlessProgram);
        if (file != "/" && FileTestType(file.c_str()) == 0)
            return false;
        *out = file;
        return true;
    }
    case ZEZE_SYSPATH_HELP:
        if (RegistryValue(kVersionKey, "DocsDir", &value))
            *out = value;
        else
            *out = ProgramSubfolder("help", "Help/docs directory not found!\n");
        return true;
    case ZEZE_SYSPATH_MODULE:
        if (const char* e = Env("ORVANE_EXTRA"))
            *out = e;
        else
            *out = ProgramSubfolder("extra", "Module directory not found!\n");
        return true;
    case ZEZE_SYSPATH_RESOURCE:
        if (const char* e = Env("ORVANE_RESRC"))
            *out = e;
        else
            *out = ProgramSubfolder("resrc", "Resource directory not found!\n");
        return true;
    case ZEZE_SYSPATH_PREFS:
    case ZEZE_SYSPATH_USER:
        *out = MakerFolder(nullptr);
        return true;
    case ZEZE_SYSPATH_CONTENT:
        *out = ContentFolder();
        return true;
    case ZEZE_SYSPATH_ASSET:
        *out = Join(ContentFolder(), "Assets");
        if (!IsFolder(*out))
            DBLprintf(1, "Asset directory not found!\n");
        return true;
    case ZEZE_SYSPATH_CONFIGS:
        *out = MakerFolder(SpecialName(4));
        return true;
    case ZEZE_SYSPATH_SCRIPTS:
        *out = MakerFolder(SpecialName(5));
        return true;
    case ZEZE_SYSPATH_DOCUMENTS: {
        *out = DocumentsFolder();
        if (out->empty()) {
            const char* c = FileSystemPath(ZEZE_SYSPATH_CONTENT);
            *out = c ? c : "";
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

const char* ZEZE_FileSysPath(int index)
{
    std::string value;
    if (!Compute(index, &value))
        return nullptr;
    // One trailing "/" goes, except the root's and one after a volume colon.
    if (value.size() > 1 && value.back() == '/' && value[value.size() - 2] != ':')
        value.pop_back();
    auto* out =
        static_cast<char*>(RollBuf(static_cast<uint32_t>(value.size() < 260 ? 260 : value.size() + 1)));
    if (!out)
        return nullptr;
    memcpy(out, value.c_str(), value.size() + 1);
    return out;
}
