// texfile.cpp -- the data folder, the image search and the list files.
//
// Sections: text helpers; paths on the Linux file system; the data folder;
// list files; the image search; the ignored-images list.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

#include <tallyreel/runtime.h>
#include <tallyreel/texfile.h>

namespace {

// ---- Text helpers ----------------------------------------------------------

constexpr std::u16string_view kSystemTexture = u"<SystemTexture>";
constexpr std::u16string_view kDecalFolder = u"\\images\\textures\\decals\\";
constexpr char kImageLocations[] = "__ImageLocations__.txt";
constexpr char kIgnoredImages[] = "__IgnoredImages__.txt";
constexpr uint32_t kMiddleGrey = 0x7F7F7F;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

CString TrimEnd(CString s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
    return s;
}

CString Trim(CString s)
{
    s = TrimEnd(std::move(s));
    size_t first = 0;
    while (first < s.size() && IsBlank(s[first]))
        first++;
    return s.substr(first);
}

CString Upper(CString s)
{
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return s;
}

size_t LastSeparator(std::u16string_view s)
{
    return s.find_last_of(u"\\/");
}

// The last component of a name (after its last separator, when that is not
// its first character; else the whole name), trailing white space removed.
CString LastComponent(const CString& name)
{
    size_t p = LastSeparator(name);
    return TrimEnd(p == CString::npos || p == 0 ? name : name.substr(p + 1));
}

// The text after the last "." when that is not the first character, upper
// case, trailing white space removed; empty otherwise.
CString Extension(const CString& name)
{
    size_t p = name.rfind(u'.');
    if (p == CString::npos || p == 0)
        return {};
    return Upper(TrimEnd(name.substr(p + 1)));
}

bool IsDecalFormat(const CString& extension)
{
    static const std::u16string_view kFormats[] = {u"JPEG", u"JPG", u"BMP",   u"PNG", u"GIF", u"RGB",
                                                   u"TIF",  u"TGA", u"TARGA", u"WMF", u"HDR"};
    return std::find(std::begin(kFormats), std::end(kFormats), extension) != std::end(kFormats);
}

// ---- Paths on the Linux file system ----------------------------------------

bool IsDrivePath(std::string_view p)
{
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool StatExists(const std::string& path, bool* isFolder = nullptr)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (isFolder)
        *isFolder = S_ISDIR(st.st_mode);
    return true;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entry of the folder whose name equals the component ignoring ASCII
// case; of several, the smallest name, so the answer does not depend on
// the order of the folder's entries. Empty when none does.
std::string EntryIgnoringCase(const std::string& folder, const std::string& component)
{
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return {};
    std::string best;
    while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (SameIgnoringAsciiCase(n, component) && (best.empty() || n < best))
            best = n;
    }
    closedir(d);
    return best;
}

// ---- The data folder --------------------------------------------------------

CString s_dataDir; // empty until found

std::string CutAtLastSeparator(std::string s, int times)
{
    for (int i = 0; i < times; i++) {
        size_t p = s.find_last_of("/\\");
        if (p == std::string::npos)
            break;
        s.erase(p);
    }
    return s;
}

bool IsFolder(const std::string& path, std::string* spelled)
{
    bool folder = false;
    return suImagePathExists(suAnsiToWide(path), spelled) && StatExists(*spelled, &folder) && folder;
}

std::string ProgramPath()
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

// ---- List files --------------------------------------------------------------

// Calls `line` for each line of the text file (UTF-8, any length, a CR
// before the line end dropped) until it answers false. False when the file
// does not open.
bool ForEachLine(const CString& path, const std::function<bool(const CString&)>& line)
{
    std::string spelled;
    if (!suImagePathExists(path, &spelled))
        return false;
    FILE* f = fopen(spelled.c_str(), "rb");
    if (!f)
        return false;
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t n;
    while ((n = getline(&buffer, &capacity, f)) >= 0) {
        size_t length = size_t(n);
        if (length > 0 && buffer[length - 1] == '\n')
            length--;
        if (length > 0 && buffer[length - 1] == '\r')
            length--;
        if (!line(suAnsiToWide(std::string_view(buffer, length))))
            break;
    }
    free(buffer);
    fclose(f);
    return true;
}

// Calls `entry` with the key and value of each line of an image locations
// file that has a tab and a value, until it answers false.
void ForEachLocation(const CString& path, const std::function<bool(const CString&, const CString&)>& entry)
{
    ForEachLine(path, [&](const CString& line) {
        size_t tab = line.find(u'\t');
        if (tab == CString::npos || tab + 1 == line.size())
            return true;
        return entry(line.substr(0, tab), line.substr(tab + 1));
    });
}

constexpr std::u16string_view kDefaultColourKey = u"DEFAULT_COLOR";

// ---- The image search -----------------------------------------------------------

// One search: the current candidate and whether it exists.
struct Search
{
    CString candidate;
    std::string spelled;
    bool found = false;

    bool tryPath(CString path)
    {
        candidate = std::move(path);
        found = suImagePathExists(candidate, &spelled);
        return found;
    }
};

// The drive and folder of a path: everything up to its last separator.
CString FolderOf(const CString& path)
{
    size_t p = LastSeparator(path);
    return p == CString::npos ? CString() : path.substr(0, p + 1);
}

std::vector<CString> AppearanceFolders()
{
    std::vector<CString> folders;
    const char* value = getenv("TALLYREEL_APPEARANCE_FOLDERS");
    if (!value)
        return folders;
    CString all = suAnsiToWide(value);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(u';', start);
        if (end == CString::npos)
            end = all.size();
        if (end > start)
            folders.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// ---- The ignored-images list ---------------------------------------------------

std::vector<CString> s_ignored;
std::unordered_set<CString> s_ignoredSet;

} // namespace

bool suImagePathExists(std::u16string_view path, std::string* spelled)
{
    std::string p = suWideToAnsi(path);
    // No file has a name with a NUL (stat would look at a shorter path) or
    // a path longer than the system takes (and walking such a name one
    // component at a time would cost its length squared).
    if (p.empty() || IsDrivePath(p) || p.size() >= PATH_MAX || p.find('\0') != std::string::npos)
        return false;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (StatExists(p)) {
        if (spelled)
            *spelled = p;
        return true;
    }
    // Component by component, ignoring case where the spelling misses,
    // starting below the longest folder that exists as spelled.
    bool absolute = p[0] == '/';
    std::vector<std::string> parts;
    for (size_t at = 0; at < p.size();) {
        size_t end = p.find('/', at);
        if (end == std::string::npos)
            end = p.size();
        if (end > at)
            parts.push_back(p.substr(at, end - at));
        at = end + 1;
    }
    if (parts.empty())
        return false;
    auto prefix = [&](size_t n) {
        std::string s = absolute ? "/" : "";
        for (size_t i = 0; i < n; i++)
            s = Join(s, parts[i]);
        return s;
    };
    size_t known = parts.size() - 1;
    bool folder = false;
    while (known > 0 && !(StatExists(prefix(known), &folder) && folder))
        known--;
    std::string at = prefix(known);
    for (size_t i = known; i < parts.size(); i++) {
        std::string next = Join(at, parts[i]);
        if (!StatExists(next)) {
            if (parts[i] == "." || parts[i] == "..")
                return false;
            std::string entry = EntryIgnoringCase(at, parts[i]);
            if (entry.empty())
                return false;
            next = Join(at, entry);
        }
        at = std::move(next);
    }
    if (spelled)
        *spelled = at;
    return true;
}

std::string suDataDirOfProgram(const std::string& programPath)
{
    std::string found;
    std::string base = CutAtLastSeparator(programPath, 2);
    if (!base.empty()) {
        if (IsFolder(base + "/Data", &found))
            return found;
        if (IsFolder(CutAtLastSeparator(base, 2) + "/ilfapp/DATA", &found))
            return found;
        return {};
    }
    if (IsFolder(CutAtLastSeparator(programPath, 4) + "/ilfapp/DATA", &found))
        return found;
    return {};
}

CString gnh_getDataDir()
{
    suLibraryLock lock;
    if (!s_dataDir.empty())
        return s_dataDir;
    std::string found;
    const char* set = getenv("TALLYREEL_DATA_DIR");
    if (set && *set) {
        std::string folder = set;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!IsFolder(folder, &found))
            found.clear();
    } else {
        found = suDataDirOfProgram(ProgramPath());
    }
    s_dataDir = suAnsiToWide(found);
    return s_dataDir;
}

void suForgetDataDir()
{
    suLibraryLock lock;
    s_dataDir.clear();
}

CString suExpandSystemTexture(const CString& path)
{
    if (!path.starts_with(kSystemTexture))
        return path;
    return gnh_getDataDir() + path.substr(kSystemTexture.size());
}

int findFile(const char16_t* nameText, const CString& dataDir, const CString& referencePath,
             TextureImageType kind, CString* result, const CString& furtherFolder)
{
    const CString name = nameText ? nameText : u"";
    const CString extension = Extension(name);
    Search s;

    // The name as it stands, then its last component in the current folder.
    CString bare = name;
    if (!s.tryPath(name)) {
        size_t p = LastSeparator(name);
        if (p != CString::npos && p != 0) {
            bare = TrimEnd(name.substr(p + 1));
            s.tryPath(bare);
        }
    }
    // The data folder's images of the kind.
    if (!s.found) {
        if (kind == TextureImageDecal) {
            s.tryPath(dataDir + CString(kDecalFolder) + bare);
        } else if (kind == TextureImageAppearance || kind == TextureImageWithFolder) {
            CString lower = suLowerAscii(name);
            size_t p = lower.find(u"\\data\\images\\textures\\");
            if (p != CString::npos && p > 0)
                s.tryPath(dataDir + lower.substr(p + 5));
            else if (lower.starts_with(u"\\images\\textures\\"))
                s.tryPath(dataDir + lower);
        }
    }
    // Next to the reference path, then in the listed folders.
    if (!s.found && !s.tryPath(FolderOf(referencePath) + LastComponent(s.candidate))) {
        ForEachLocation(referencePath + suWide(kImageLocations),
                        [&](const CString& key, const CString& value) {
                            return key == kDefaultColourKey || !s.tryPath(value + u"\\" + bare);
                        });
    }
    // Under the further folder.
    if (!s.found && kind == TextureImageWithFolder && !furtherFolder.empty()) {
        CString rest = suLowerAscii(name);
        CString lowerData = suLowerAscii(dataDir);
        if (!lowerData.empty() && rest.size() > lowerData.size() && rest.starts_with(lowerData))
            rest.erase(0, lowerData.size() + 1);
        if (!s.tryPath(furtherFolder + rest))
            s.tryPath(furtherFolder + bare);
    }
    // A decal image of a format decals cannot use: the default decal image.
    if (s.found && kind == TextureImageDecal && !IsDecalFormat(extension)) {
        CString fallback = dataDir + CString(kDecalFolder) + u"decals.bmp";
        if (!s.tryPath(fallback)) {
            s.candidate = fallback;
            s.spelled = suWideToAnsi(fallback);
        }
        s.found = true;
    }
    // The custom appearance folders.
    if (!s.found && kind == TextureImageAppearance) {
        for (const CString& folder : AppearanceFolders())
            if (s.tryPath(folder + u"\\" + bare))
                break;
    }
    if (result)
        *result = s.found ? suAnsiToWide(s.spelled) : s.candidate;
    return s.found ? 1 : 0;
}

std::string gnh_getTextureFilename(const CString& texturePath, const char* referencePath,
                                   TextureImageType kind, const CString& furtherFolder)
{
    suLibraryLock lock;
    CString candidate = suExpandSystemTexture(texturePath);
    CString found;
    if (findFile(candidate.c_str(), gnh_getDataDir(), suAnsiToWide(referencePath ? referencePath : ""), kind,
                 &found, furtherFolder))
        return suWideToAnsi(found);
    return suWideToAnsi(candidate);
}

uint32_t gnh_GetDefaultAppearanceCol(const CString& folder)
{
    uint32_t colour = kMiddleGrey;
    ForEachLocation(folder + suWide(kImageLocations), [&](const CString& key, const CString& value) {
        if (key != kDefaultColourKey)
            return true;
        std::string text = suWideToAnsi(value);
        const char* start = text.c_str();
        char* end = nullptr;
        long long number = strtoll(start, &end, 10);
        if (end != start)
            colour = uint32_t(number) & 0xFFFFFFu;
        return false;
    });
    return colour;
}

void gnh_PopulateIgnoredMissingImagesList(const char* folder)
{
    suLibraryLock lock;
    s_ignored.clear();
    s_ignoredSet.clear();
    if (!folder || !*folder)
        return;
    ForEachLine(suAnsiToWide(folder) + suWide(kIgnoredImages), [](const CString& line) {
        CString entry = Trim(suLowerAscii(line));
        if (s_ignoredSet.insert(entry).second)
            s_ignored.push_back(entry);
        return true;
    });
}

bool gnh_IsInIgnoredMissingImagesList(const CString& name)
{
    suLibraryLock lock;
    return s_ignoredSet.count(suLowerAscii(name)) != 0;
}

std::vector<CString> suIgnoredMissingImages()
{
    suLibraryLock lock;
    return s_ignored;
}
