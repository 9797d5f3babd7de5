// install_visitor.cpp -- the visitors of an installation pass: items to
// destinations, plain sources to one file each, kit sources to folder
// trees; and the platform rule of a source.
#include <ztwrap/globals.h>
#include <ztwrap/guid.h>

#include <package/install.h>

namespace {

// The file service's composition of folder and name (a 1024-byte path).
bool Compose(const std::string& folder, const std::string& name, std::string* out)
{
    auto* files = static_cast<IZtFileService*>(ZtGetGlobal(&ZtGuids::FileService));
    if (!files)
        return false;
    char buffer[1024] = {};
    files->table->Compose(files, buffer, name.c_str(), folder.c_str());
    buffer[sizeof buffer - 1] = '\0';
    out->assign(buffer);
    return true;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : name.empty() ? folder : folder + "/" + name;
}

} // namespace

bool PlatformMatches(const std::string& platform)
{
    if (platform.empty())
        return true;
    auto* system = static_cast<IZtPlatformService*>(ZtGetGlobal(&ZtGuids::PlatformService));
    int32_t type = 0;
    if (!system || ZT_FAILED(system->table->OSType(system, &type)))
        return false;
    if (type == ZT_OSTYPE_MACOSX && platform == "MacOSX")
        return true;
    if (type == ZT_OSTYPE_WINDOWS)
        return platform == (system->table->IsWin32Build(system) ? "Win32" : "Win64");
    return false;
}

// --- The items of a pass ---

InstallableVisitor::InstallableVisitor(const std::string& installFolder, PackageArchive& archive, bool kit,
                                       CZtLogMessage& log)
    : m_folder(installFolder)
    , m_archive(archive)
    , m_kit(kit)
    , m_log(log)
{}

InstallableVisitor::~InstallableVisitor() = default;

bool InstallableVisitor::Visit(Element& element)
{
    auto* item = dynamic_cast<InstallableElement*>(&element);
    if (!item)
        return false;
    if (!item->HasSource() || !item->HasTarget())
        return false;
    std::string target = item->Target();
    std::string destination, relative;
    if (!m_folder.IsOpen() || !SafeRelativeName(&target) || !Compose(m_folder.Path(), target, &destination)
        || !RelativeBelow(m_folder.Path(), destination, &relative))
        return true; // nothing of this item is installed
    if (m_kit) {
        ExtractSourceKitVisitor sources(destination, relative, m_folder, m_archive, m_log);
        item->VisitSources(sources);
    } else {
        ExtractSourceVisitor sources(destination, relative, m_folder, m_archive, m_log);
        item->VisitSources(sources);
    }
    return true;
}

// --- Plain sources ---

ExtractSourceBase::~ExtractSourceBase() = default;
ExtractSourceVisitor::~ExtractSourceVisitor() = default;

bool ExtractSourceVisitor::Visit(const std::string& source, const std::string& platform)
{
    if (!PlatformMatches(platform))
        return true;
    if (unzLocateFile(m_archive.zip, source.c_str(), 2) != UNZ_OK)
        return false;
    bool overwriteAll = false; // Yes To All is Yes for one file
    return ExtractCurrentEntry(m_destination, m_folder, m_relative, m_archive, m_log, overwriteAll) == ZTe_OK;
}

// --- Kit sources ---

ExtractSourceKitVisitor::~ExtractSourceKitVisitor() = default;

// The folder at relative, made when it is not one already.
ZTresult ExtractSourceKitVisitor::Folder(const std::string& relative) const
{
    return m_folder.Type(relative) == InstallFolder::kFolder ? ZTe_OK : m_folder.MakeFolder(relative);
}

bool ExtractSourceKitVisitor::Visit(const std::string& source, const std::string& platform)
{
    if (!PlatformMatches(platform))
        return true;
    std::string prefix = source;
    if (!SafeRelativeName(&prefix))
        return false;
    bool overwriteAll = false; // for the entries of this source
    if (unzGoToFirstFile(m_archive.zip) != UNZ_OK)
        return false;
    ZTresult f = ZTe_NOTFOUND;
    for (int more = UNZ_OK; more == UNZ_OK; more = unzGoToNextFile(m_archive.zip)) {
        EntryInfo info;
        if (!CurrentEntryInfo(m_archive.zip, &info))
            continue;
        if (info.name == "index.xml" || info.name.compare(0, source.size(), source) != 0)
            continue;
        if (!m_ready) {
            if (ZT_FAILED(Folder(Join(m_relative, prefix))))
                return false;
            m_ready = true;
        }
        std::string name = info.name;
        std::string path, relative;
        if (info.tooLong || name.empty() || !SafeRelativeName(&name)) {
            f = ZTe_FAILED; // refused: never cut, never outside the kit
        } else if (name.back() == '/') {
            f = Folder(Join(m_relative, name));
        } else if (!Compose(m_destination, name, &path) || !RelativeBelow(m_folder.Path(), path, &relative)) {
            f = ZTe_FAILED;
        } else {
            f = ExtractCurrentEntry(path, m_folder, relative, m_archive, m_log, overwriteAll);
        }
        if (f == ZT_MSG_NOTOALL)
            return true; // the rest of this source is declined
        if (ZT_FAILED(f) && f != ZT_MSG_NO)
            return false;
    }
    return ZT_SUCCEEDED(f);
}
