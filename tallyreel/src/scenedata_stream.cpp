// scenedata_stream.cpp -- the "ShaderData" stream.
//
// Sections: field helpers; the records; custom views and their folder;
// the entry points (ReadGlistenData, WriteGlistenData, ILFileExists).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <tallyreel/archive.h>
#include <tallyreel/doccache.h>
#include <tallyreel/file.h>
#include <tallyreel/reader.h>
#include <tallyreel/runtime.h>
#include <tallyreel/scenedata.h>

namespace {

// ---- field helpers

// One field in either direction.
void Field(GNArchive& g, float& v)
{
    if (g.isLoading())
        g.ar >> v;
    else
        g.ar << v;
}
void Field(GNArchive& g, int32_t& v)
{
    if (g.isLoading())
        g.ar >> v;
    else
        g.ar << v;
}
void Field(GNArchive& g, uint32_t& v)
{
    if (g.isLoading())
        g.ar >> v;
    else
        g.ar << v;
}
void Field(GNArchive& g, bool& v)
{
    if (g.isLoading()) {
        uint8_t b;
        g.ar >> b;
        v = b != 0;
    } else {
        g.ar << uint8_t(v ? 1 : 0);
    }
}
void Field(GNArchive& g, std::string& v)
{
    if (g.isLoading()) {
        CString s;
        g.ar >> s;
        v = suWideToAnsi(s);
    } else {
        g.ar << suAnsiToWide(v);
    }
}
template <size_t N>
void Field(GNArchive& g, float (&v)[N])
{
    for (float& f : v)
        Field(g, f);
}

// A counted list of records: loading appends each element as it is read
// (nothing is reserved from the count), storing writes the count and each
// element in order.
template <class T>
void List(GNArchive& g, std::vector<T>& list)
{
    uint32_t n = static_cast<uint32_t>(list.size());
    Field(g, n);
    if (g.isLoading()) {
        list.clear();
        for (uint32_t i = 0; i < n; i++) {
            T element;
            element.serialize(g);
            list.push_back(element);
        }
    } else {
        for (T& element : list)
            element.serialize(g);
    }
}

// A presence byte, then the record when present (made when loading).
template <class T>
void Optional(GNArchive& g, T*& record)
{
    bool present = record != nullptr;
    Field(g, present);
    if (present) {
        if (!record)
            record = new T;
        record->serialize(g);
    }
}

// Whether a stored custom-view name can be a file name here.
bool UsableName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    out.clear();
    uint8_t buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    close(fd);
    return n == 0 && out.size() <= 0xFFFFFFFFu;
}

void WriteView(GNArchive& g, const CString& path, const std::vector<uint8_t>& bytes)
{
    g.ar << path << uint32_t(bytes.size());
    g.ar.Write(bytes.data(), bytes.size());
}

} // namespace

bool GNArchive::isLoading() const
{
    return ar.IsLoading();
}

// ---- the records

void GNFloatChannel::serialize(GNArchive& g)
{
    Field(g, ChannelName);
    Field(g, FloatVal);
}

void GNStringTag::serialize(GNArchive& g)
{
    Field(g, TagID);
    Field(g, Tag);
}

void GNMaskMaterial::serialize(GNArchive& g)
{
    Field(g, MaskName);
    Field(g, MaskType);
    Field(g, MaskPTag);
    Field(g, MaterialName);
    Field(g, DiffuseColor);
    Field(g, MaterialAtRoot);
    if (g.isLoading())
        AdvMaterialIsSet = g.version >= 1;
    if (g.version >= 1) {
        List(g, FloatChannels);
        List(g, StringTags);
    }
}

void GNEnvironmentMaterial::serialize(GNArchive& g)
{
    Field(g, EnvironmentName);
    if (g.version >= 2)
        List(g, StringTags);
    if (g.version >= 8) {
        Field(g, WhiteLevel);
        Field(g, Clamp);
        Field(g, Gamma);
        Field(g, Bloom);
        Field(g, BloomThr);
        Field(g, BloomRad);
        Field(g, ToneAmt);
    }
}

void GNCameraData::serialize(GNArchive& g)
{
    Field(g, Rotation);
    Field(g, Translation);
    Field(g, Target);
    if (g.version >= 4) {
        Field(g, FocalLength);
        Field(g, ProjType);
    }
    if (g.version >= 6) {
        if (g.isLoading())
            readCustomViews(g);
        else
            writeCustomViews(g);
    }
    if (g.version >= 8) {
        Field(g, FocusDist);
        Field(g, FStop);
        Field(g, FrameWidth);
        Field(g, FrameHeight);
        Field(g, RDOF);
        Field(g, PreviewRenderQuality);
        Field(g, FullRenderQuality);
    }
    if (g.version >= 9)
        Field(g, ImageFormat);
}

void GNSceneData::serialize(GNArchive& g)
{
    Field(g, EnvironmentImage);
    Field(g, EnvVisibility);
    Field(g, BackPlateImage);
    Field(g, BkplVisibility);
    if (g.version >= 7) {
        Field(g, Floor);
        Field(g, FloorFlip);
        Field(g, FloorVisibility);
    }
    if (g.version >= 10)
        Field(g, FloorType);
}

void GNTextureInfo::serialize(GNArchive& g)
{
    Field(g, Scale);
    Field(g, Position);
    Field(g, Rotation);
    Field(g, ProjectionType);
    Field(g, ProjectionAxis);
    Field(g, HorizontalWrap);
    Field(g, VerticalWrap);
}

void GNData::serialize(GNArchive& g)
{
    if (g.isLoading()) {
        g.ar >> g.version;
        StorageVersion = g.version;
    } else {
        g.version = kStoredVersion;
        g.ar << g.version;
    }
    List(g, MaskMaterials);
    EnvironmentMaterial.serialize(g);
    if (g.version >= 3)
        Optional(g, CameraData);
    if (g.version >= 5)
        Optional(g, SceneData);
}

// ---- custom views and their folder

int gnh_getGNCustomViewsFolder(CString* folder)
{
    std::string base;
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/')
            return 0;
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string path = base;
    int level = 0;
    for (const char* name : {"Brightforge", "Presets", "Views"}) {
        std::string next = path + "/" + name;
        struct stat st;
        if (!(stat(next.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) && mkdir(next.c_str(), 0700) != 0)
            break;
        path = next;
        level++;
    }
    if (level == 0)
        return 0;
    if (folder)
        *folder = suAnsiToWide(path + "/");
    return level == 3 ? 1 : 0;
}

void GNCameraData::readCustomViews(GNArchive& g)
{
    CString folder;
    if (!gnh_getGNCustomViewsFolder(&folder))
        folder.clear();
    int32_t count;
    g.ar >> count;
    for (int32_t i = 0; i < count; i++)
        readCustomView(g, folder);
}

void GNCameraData::readCustomView(GNArchive& g, const CString& folder)
{
    std::string name;
    Field(g, name);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    uint32_t length;
    g.ar >> length;
    g.ar.checkCount(length, 1);
    std::vector<uint8_t> bytes(length);
    g.ar.ReadExact(bytes.data(), bytes.size());
    if (folder.empty() || !UsableName(name))
        return;
    std::string path = suWideToAnsi(folder) + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
}

void GNCameraData::writeCustomViews(GNArchive& g)
{
    // Every entry is read first, so the count written is the number of
    // entries that follow.
    std::vector<std::pair<CString, std::vector<uint8_t>>> views;
    CString folder;
    if (gnh_getGNCustomViewsFolder(&folder)) {
        std::string narrow = suWideToAnsi(folder);
        std::vector<std::string> names;
        if (DIR* d = opendir(narrow.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                struct stat st;
                if (n.empty() || n[0] == '.' || lstat((narrow + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
                names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            std::vector<uint8_t> bytes;
            if (ReadWholeFile(narrow + n, bytes))
                views.emplace_back(suAnsiToWide(narrow + n), std::move(bytes));
        }
    }
    g.ar << int32_t(views.size());
    for (const auto& [path, bytes] : views)
        WriteView(g, path, bytes);
}

int GNCameraData::writeCustomView(GNArchive& g, const CString& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(suWideToAnsi(path), bytes))
        return 0;
    WriteView(g, path, bytes);
    return 1;
}

// ---- the entry points

GNData* GNData::ReadGlistenData(const char* path)
{
    const CString wide = suAnsiToWide(path ? path : "");
    suLibraryLock lock;
    struct Cleanup
    {
        const CString& path;
        dlDocReader reader;
        ~Cleanup()
        {
            reader.releaseThirdPartyStore();
            suDocStorageCache::remove(path);
        }
    } cleanup{wide, {}};
    std::shared_ptr<cfbStorage> glisten = cleanup.reader.readThirdPartyStore(wide);
    if (!glisten)
        return nullptr;
    COleStreamFile stream;
    if (!stream.OpenStream(glisten.get(), u"ShaderData", CFile::modeRead | CFile::shareExclusive, nullptr))
        return nullptr;
    CArchive ar(&stream, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
    GNArchive g(ar, kStoredVersion);
    auto data = std::make_unique<GNData>();
    data->serialize(g);
    ar.Close();
    stream.Close();
    return data.release();
}

bool GNData::WriteGlistenData(const char*, GNData*)
{
    return false;
}

bool GNData::ILFileExists(const char* path)
{
    const CString wide = suAnsiToWide(path ? path : "");
    suLibraryLock lock;
    bool cachedBefore = suDocStorageCache::lookup(wide) != nullptr;
    bool opens = suDocStorageCache::open(wide, false) != nullptr;
    if (!cachedBefore)
        suDocStorageCache::remove(wide);
    return opens;
}
