// loader_package.cpp -- the loader "Package": recognition by extension, and
// the load that reads the manifest and runs the five installation passes.
#include <string.h>

#include <ztwrap/globals.h>
#include <ztwrap/guid.h>

#include <package/install.h>
#include <package/loader.h>

namespace {

const ZtTagEntry kTags[] = {
    {"loader.classList", "75A235A4-7CE4-5F7F-BDE5-E6B4CCE01F4F", nullptr}, // "sideeffect"
    {"loader.dosPattern", "*.LPK", nullptr},
    {"server.username", PACKAGE_SERVER_NAME, nullptr},
    {"server.logsubsystem", "io-status", nullptr},
    {},
};

// The passes, in the order they run: the item tag's walk, the install
// folder, and whether the items are kits.
struct Pass
{
    void (PackageElement::*walk)(ElementVisitor&);
    const char* folder;
    bool kit;
};
const Pass kPasses[] = {
    {&PackageElement::VisitAssets, "asset", false},    {&PackageElement::VisitConfigs, "configs", false},
    {&PackageElement::VisitScripts, "scripts", false}, {&PackageElement::VisitPlugins, "configs", false},
    {&PackageElement::VisitKits, "configs", true},
};

// The text after the path's last ".", or the whole path, lower-cased.
bool IsPackageName(const char* path)
{
    const char* dot = strrchr(path, '.');
    std::string extension = dot ? dot + 1 : path;
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "lpk";
}

// Closes the archive however the load ends.
struct OpenArchive
{
    ~OpenArchive()
    {
        if (archive.zip)
            unzClose(archive.zip);
    }
    PackageArchive archive;
};

} // namespace

CPackageLoader::~CPackageLoader()
{
    close();
}

void CPackageLoader::close()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

int32_t CPackageLoader::count()
{
    return ZtTagTableCount(kTags);
}

ZTresult CPackageLoader::describe(int32_t index, ZtTagEntry* out)
{
    return ZtTagTableDescribe(kTags, index, out);
}

ZTresult CPackageLoader::recognize(ZtLoadRequest* request)
{
    m_log.ensureLog();
    close();
    if (!request || !request->path || !IsPackageName(request->path))
        return ZTe_FAILED;
    m_file = fopen(request->path, "rb");
    if (!m_file)
        return ZTe_FAILED;
    request->klass = ZtLookupGuid("sideeffect");
    return ZTe_OK;
}

ZTresult CPackageLoader::load(ZtLoadRequest* request, void*)
{
    auto* files = static_cast<IZtFileService*>(ZtGetGlobal(&ZtGuids::FileService));
    if (!files || !request || !request->path)
        return ZTe_FAILED;
    ZTresult result = ZTe_OK;
    bool manifest = false;
    {
        OpenArchive open;
        try {
            m_log.ensureLog();
            open.archive.zip = unzOpen64(request->path);
            std::string text;
            if (open.archive.zip && unzLocateFile(open.archive.zip, "index.xml", 2) == UNZ_OK) {
                bool damaged = false;
                result = ReadCurrentEntry(open.archive.zip, kManifestMaxBytes, open.archive.budget, &text,
                                          &damaged);
                if (damaged)
                    m_log.error(PACKAGE_TEXT_ZIP_ERROR);
            }
            if (ZT_SUCCEEDED(result) && !text.empty()) {
                PackageElement root(0);
                File file(0);
                manifest = file.Parse(text, root);
                for (const Pass& pass : kPasses) {
                    if (!manifest)
                        break;
                    const char* folder = nullptr;
                    result = files->table->SystemPath(files, pass.folder, &folder);
                    if (ZT_SUCCEEDED(result) && folder) {
                        InstallableVisitor items(folder, open.archive, pass.kit, m_log);
                        (root.*pass.walk)(items);
                    }
                }
            }
        } catch (...) {
            m_log.error(PACKAGE_TEXT_FAILED);
            result = ZTe_FAILED;
        }
    }
    if (ZT_SUCCEEDED(result)) {
        if (manifest)
            m_log.info(PACKAGE_TEXT_LOADED);
        else
            m_log.error(PACKAGE_TEXT_NO_MANIFEST);
    }
    return result;
}

ZTresult CPackageLoader::cleanup(ZtLoadRequest*)
{
    close();
    return ZTe_OK;
}
