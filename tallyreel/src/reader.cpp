// reader.cpp -- the document reader.
//
// Sections: document types; readDocument; the version history; the
// configuration header; the display lists.
#include <strings.h>

#include <cstdlib>
#include <string>

#include <tallyreel/confighdr.h>
#include <tallyreel/doccache.h>
#include <tallyreel/reader.h>
#include <tallyreel/runtime.h>
#include <tallyreel/textconv.h>

std::atomic<bool> g_terminateLoad{false};

namespace {

const char* const kTooNewMessage = "Version in loader dlls need to be in synch with that in Ironleaf. "
                                   "Document may not be loaded correctly in "
                                   "Glisten";

// The last n characters of the path, lower-cased (ASCII).
std::string Tail(const CString& path, size_t n)
{
    if (path.size() < n)
        return {};
    std::string out;
    for (size_t i = path.size() - n; i < path.size(); i++) {
        char16_t c = path[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        out += c < 0x80 ? char(c) : '\x01';
    }
    return out;
}

// Reads the open stream with its archive registered at the version; an
// exception while reading answers false. Closes the stream and the
// sub-storage in every case.
template <class Read>
bool ReadRegistered(suDocStorage_c& storage, unsigned version, Read read)
{
    bool result = true;
    {
        CArchive* ar = storage.archive();
        suArchiveVersionMap registration(ar);
        registration.version = version;
        try {
            read(*ar);
        } catch (const CException&) {
            result = false;
        }
    }
    storage.closeStream();
    storage.closeSubStorage();
    return result;
}

// Removes the document from the cache when the read ends, however it ends.
struct ForgetDocument
{
    const CString& path;
    ~ForgetDocument() { suDocStorageCache::remove(path); }
};

} // namespace

// ---- document types

bool suIsDocumentType(const CString& path, int type)
{
    static const char* const kTypes[4][3] = {
        {".ilfprt", ".ilftpr", ".prt"},
        {".ilfasm", ".ilftas", ".asm"},
        {".ilfdrw", ".ilftdr", ".drw"},
        {".ilflfp", nullptr, ".lfp"},
    };
    if (type < 0 || type > 3)
        return false;
    std::string longTail = Tail(path, 7), shortTail = Tail(path, 4);
    const char* const* t = kTypes[type];
    return longTail == t[0] || (t[1] && longTail == t[1]) || shortTail == t[2];
}

bool suCStringEqualsAnsi(const CString& wide, const char* narrow)
{
    return narrow && wide == suAnsiToWide(narrow);
}

// ---- the reader

dlDocReader::dlDocReader()
    : lineStyles(std::make_unique<moLineStyleList>())
{
    lineStyles->loadDefaults();
}

dlDocReader::~dlDocReader()
{
    versionHistory.reset();
    partLists.reset();
    assemblyLists.reset();
    oleContainer.reset();
    lineStyles->clear();
    lineStyles.reset();
}

bool dlDocReader::hasNoDisplayLists() const
{
    if (!partLists && !assemblyLists)
        return true;
    return partLists ? partLists->isEmpty() : assemblyLists->isEmpty();
}

void dlDocReader::readPartDisplayLists(CArchive& ar)
{
    partLists->read(ar, modelXform, configValue, configFlag);
}
void dlDocReader::readAssemblyDisplayLists(CArchive& ar)
{
    assemblyLists->read(ar, modelXform, configValue, configFlag);
}
void dlDocReader::readSketchBitmaps(CArchive& ar)
{
    CDisplayListsBase::readSketchBitmaps(ar);
}

int dlDocReader::readDocument(const CString& path, dlModel** model)
{
    suLibraryLock lock;
    ForgetDocument forget{path};
    documentPath = path;
    *model = nullptr;
    try {
        oleContainer.reset(dlReadOleItems(path));
        std::shared_ptr<suDocStorage_c> storage = suDocStorageCache::open(path, false);
        if (!storage || !storage->rootStorage())
            return dlReadCannotOpen;

        unsigned a = storage->modelVersion();
        if (a > 5000) {
            if (!gnh_isOrvaneApp())
                return dlReadTooNew;
            const char* mode = getenv("GLISTEN_REGRESSION_MODE");
            if (!(mode && strcasecmp(mode, "ON") == 0))
                suMessageBox(kTooNewMessage);
        }
        bool newFormat = a >= 3870;
        unsigned b = storage->displayListVersion();
        if (b == 0)
            b = a;
        if (b < 629)
            return dlReadTooOld;

        readVersionHistory(*storage);
        readConfigurationHeader(*storage);

        if (storage->openStream(0, u"Contents", 0, 0) && storage->openStream(0, u"DisplayLists", 1, 0)) {
            CArchive* ar = storage->archive();
            suArchiveVersionMap registration(ar);
            registration.version = b;
            try {
                if (suIsDocumentType(path, 0) || suIsDocumentType(path, 3)) {
                    partLists = std::make_unique<CPartDisplayLists>();
                    readPartDisplayLists(*ar);
                } else if (suIsDocumentType(path, 1)) {
                    assemblyLists = std::make_unique<CAssmDisplayLists>();
                    readAssemblyDisplayLists(*ar);
                } else if (!suIsDocumentType(path, 2)) {
                    return dlReadNotADocument;
                }
            } catch (const CArchiveException&) {
                // A damaged stream ends only the reading of the lists: they
                // keep what was read before the damage.
            }
        }

        if (hasNoDisplayLists()) {
            auto empty = std::make_unique<dlModel>();
            empty->HasNoDisplayLists = 1;
            *model = empty.release();
            return dlReadDone;
        }
        if (g_terminateLoad)
            return dlReadDone;
        auto made = std::make_unique<dlModel>();
        CDisplayListsBase* lists =
            partLists ? static_cast<CDisplayListsBase*>(partLists.get()) : assemblyLists.get();
        lists->convert(made.get(), path);
        made->IsRecentVersion = newFormat ? 1 : 0;
        if (g_terminateLoad)
            return dlReadDone;
        made->DocumentVersion = static_cast<int32_t>(a);
        *model = made.release();
        return dlReadDone;
    } catch (const CException& e) {
        suLogText(e.GetErrorMessage().substr(0, 511));
    } catch (const std::bad_alloc&) {
        suLogText(CMemoryException().GetErrorMessage());
    }
    return dlReadFailed;
}

// ---- the version history

bool dlDocReader::readVersionHistory(suDocStorage_c& storage)
{
    if (!storage.rootStorage())
        return false;
    unsigned a = storage.modelVersion();
    if (a < 376)
        return true;
    if (!storage.openStream(0, u"_MO_VERSION_" + suAnsiToWide(std::to_string(a)), 0, 0))
        return false;
    if (!storage.openStream(0, u"History", 1, 0)) {
        storage.closeSubStorage();
        return false;
    }
    bool result = ReadRegistered(storage, a, [&](CArchive& ar) {
        if (auto* history = dynamic_cast<moVersionHistory_c*>(ar.ReadObject(nullptr)))
            versionHistory = ar.keep(history);
    });
    if (storage.openStream(0, u"AuxiliaryHeader", 1, 0)) {
        if (versionHistory)
            versionHistory->value3 = 999;
        storage.closeStream();
    }
    return result;
}

// ---- the configuration header

bool dlDocReader::readConfigurationHeader(suDocStorage_c& storage)
{
    if (!storage.rootStorage())
        return false;
    if (!storage.openStream(0, u"Contents", 0, 0))
        return false;
    unsigned a = storage.modelVersion();
    if (!storage.openStream(0, a < 2070 ? u"CMgrHdr" : u"CMgrHdr2", 1, 0)) {
        storage.closeSubStorage();
        return false;
    }
    return ReadRegistered(storage, a, [&](CArchive& ar) {
        if (auto* manager = ar.readObject<dmConfigMgrHeader_c>()) {
            for (CObject* item : manager->headers.items) {
                auto* header = dynamic_cast<dmConfigHeader_c*>(item);
                if (header && header->status == 1) {
                    activeConfigName = header->name;
                    break;
                }
            }
        }
    });
}

dlModel* dlReadModelFile(const CString& path)
{
    suLibraryLock lock;
    dlDocReader reader;
    dlModel* model = nullptr;
    reader.readDocument(path, &model);
    return model;
}
