// storage.cpp -- the open document: opening, sub-storages, stream kinds,
// plain and compressed streams, versions and the temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <tallyreel/codec.h>
#include <tallyreel/runtime.h>
#include <tallyreel/storage.h>

namespace {

const CString kZlbSuffix = u"__ZLB";
const CString kZipSuffix = u"__Zip";

// The element probe of detectCompression: opens and reads 4 bytes.
bool Probe(cfbStorage* storage, const CString& name)
{
    COleStreamFile probe;
    if (!probe.OpenStream(storage, name, CFile::modeRead | CFile::shareExclusive, nullptr))
        return false;
    uint8_t bytes[4];
    try {
        return probe.Read(bytes, 4) == 4;
    } catch (const CException&) {
        return false;
    }
}

} // namespace

// ---- opening

suDocStorage_c::suDocStorage_c(const CString& path, bool writable, CDocument* document,
                               std::shared_ptr<cfbStorage> storage)
    : m_document(document)
{
    if (storage) {
        m_root = std::move(storage);
        return;
    }
    if (path.empty())
        return;
    std::string narrow = suWideToAnsi(path);
    if (cfbStorage::isStorageFile(narrow) == S_FALSE)
        return;
    HRESULT hr = cfbStorage::openFile(narrow, writable, m_root);
    if (hr == STG_E_FILENOTFOUND && writable) {
        m_root = cfbStorage::createTemporary();
        hr = S_OK;
    }
    if (hr != S_OK) {
        m_root.reset();
        throw COleException(hr);
    }
    m_ownsRoot = 1;
}

suDocStorage_c::~suDocStorage_c()
{
    try {
        closeStream();
    } catch (const CException&) {}
    closeSubStorage();
    m_root.reset();
}

void suDocStorage_c::setDocument(CDocument* document)
{
    m_document = document;
    if (m_archive)
        m_archive->m_pDocument = document;
}

// ---- sub-storages

int suDocStorage_c::openSubStorage(int storing, const CString& name)
{
    closeSubStorage();
    if (storing)
        return 1;
    if (!m_root)
        return 0;
    std::shared_ptr<cfbStorage> sub;
    if (m_root->openStorage(name, sub) != S_OK)
        return 0;
    m_sub = std::move(sub);
    return 1;
}

int suDocStorage_c::closeSubStorage()
{
    if (!m_sub)
        return 0;
    m_sub->commit();
    m_sub.reset();
    return 1;
}

int suDocStorage_c::detachSubStorage()
{
    if (!m_sub)
        return 0;
    m_sub.reset();
    return 1;
}

// ---- streams

int suDocStorage_c::openStream(int storing, const CString& name, int isStream, int kind)
{
    if (!isStream)
        return openSubStorage(storing, name);
    if (!storing) {
        int found = detectCompression(name);
        return found == 0 ? openPlainStream(0, name) : openCompressedStream(0, name, found);
    }
    return kind == 0 ? openPlainStream(1, name) : openCompressedStream(1, name, kind);
}

void suDocStorage_c::makeArchive(CFile* file, unsigned mode, size_t bufferSize)
{
    m_archive = std::make_unique<CArchive>(file, mode, bufferSize);
    m_archive->m_pDocument = m_document;
    m_archive->m_bForceFlat = false;
}

int suDocStorage_c::openPlainStream(int storing, const CString& name)
{
    closeStream();
    m_streamName = name;
    if (!m_root)
        return 0;
    bool ok = storing
        ? m_streamFile.CreateStream(current(), name,
                                    CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, nullptr)
        : m_streamFile.OpenStream(current(), name, CFile::modeRead | CFile::shareExclusive, nullptr);
    if (!ok)
        return 0;
    m_kind = 0;
    if (storing) {
        makeArchive(&m_streamFile, CArchive::store | CArchive::bNoFlushOnDelete, 65536);
        m_archive->SetStoreParams(9833, 1024);
    } else {
        makeArchive(&m_streamFile, CArchive::load | CArchive::bNoFlushOnDelete, 65536);
        m_archive->SetLoadParams(4096);
    }
    return 1;
}

int suDocStorage_c::detectCompression(const CString& name)
{
    closeStream();
    if (!m_root)
        return 0;
    cfbStorage* at = current();
    std::shared_ptr<cfbStream> exists;
    if (at->openStream(name + kZlbSuffix, false, exists) == S_OK)
        return Probe(at, name + kZlbSuffix) ? 4 : 0;
    if (at->openStream(name, false, exists) == S_OK)
        return 0;
    return Probe(at, name + kZipSuffix) ? 2 : 0;
}

int suDocStorage_c::openCompressedStream(int storing, const CString& name, int kind)
{
    closeStream();
    m_kind = kind;
    m_streamName = name;
    m_storing = storing;
    if (!m_root)
        return 0;
    if (storing) {
        // The archive writes into memory; closing compresses the content
        // into the suffixed element.
        m_content = std::make_unique<CMemFile>(1024);
        makeArchive(m_content.get(), CArchive::store | CArchive::bNoFlushOnDelete, 65536);
        return 1;
    }
    CString element = name + (kind == 2 ? kZipSuffix : kZlbSuffix);
    CFileException error;
    if (!m_streamFile.OpenStream(current(), element, CFile::modeRead | CFile::shareExclusive, &error)) {
        m_kind = 0;
        if (error.m_cause == CFileException::fileNotFound)
            throw CArchiveException(CArchiveException::badSchema);
        return 0;
    }
    m_content = std::make_unique<CMemFile>(1024);
    makeArchive(m_content.get(), CArchive::load | CArchive::bNoFlushOnDelete, 4096);
    int result = 0;
    try {
        result = decompressStream();
    } catch (const CException&) {
        result = 0;
    }
    m_streamFile.Close();
    m_content->SeekToBegin();
    return result;
}

int suDocStorage_c::decompressStream()
{
    m_streamFile.SeekToBegin();
    m_content->SeekToBegin();
    suPkZipProc_c proc(&m_streamFile, m_content.get(), 0);
    return proc.decompress(0);
}

int suDocStorage_c::closeStream()
{
    if (m_kind == 0) {
        if (!m_archive)
            return 0;
        m_archive->Close();
        m_streamFile.Close();
        m_archive.reset();
        return 1;
    }
    int kind = m_kind;
    m_kind = 0;
    if (m_storing) {
        m_storing = 0;
        int ok = 1;
        if (m_archive) {
            m_archive->Close();
            m_archive.reset();
        }
        // Compress what was stored into the suffixed element.
        COleStreamFile target;
        CString element = m_streamName + (kind == 2 ? kZipSuffix : kZlbSuffix);
        if (m_content
            && target.CreateStream(current(), element, CFile::modeCreate | CFile::modeReadWrite, nullptr))
            ok = compressStream(m_content.get(), &target) ? 1 : 0;
        else
            ok = 0;
        m_content.reset();
        return ok;
    }
    if (m_archive)
        m_archive->Close();
    m_content.reset();
    m_archive.reset();
    m_streamFile.Close();
    return 1;
}

CArchive* suDocStorage_c::archive()
{
    if (!m_archive)
        throw CArchiveException(CArchiveException::genericException);
    return m_archive.get();
}

uint64_t suDocStorage_c::streamSize() const
{
    if (!m_archive || !m_archive->GetFile())
        return 0;
    return m_archive->GetFile()->GetLength();
}

// ---- versions

unsigned suDocStorage_c::readVersion(const CString& prefix) const
{
    if (!m_root)
        return 0;
    std::vector<cfbElementInfo> elements = m_root->elements();
    if (elements.size() > 512)
        elements.resize(512); // one batch
    if (elements.size() < 4)
        return 0;
    for (const auto& e : elements) {
        if (e.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        size_t underscore = e.name.find_last_of(u'_');
        // The decimal number after the last underscore, as _wtoi reads it.
        const CString digits = e.name.substr(underscore + 1);
        size_t i = 0;
        while (i < digits.size() && (digits[i] == u' ' || digits[i] == u'\t'))
            i++;
        bool negative = false;
        if (i < digits.size() && (digits[i] == u'+' || digits[i] == u'-'))
            negative = digits[i++] == u'-';
        int64_t value = 0;
        for (; i < digits.size() && digits[i] >= u'0' && digits[i] <= u'9'; i++) {
            value = value * 10 + (digits[i] - u'0');
            if (value > 0x7FFFFFFF)
                value = 0x7FFFFFFF;
        }
        return static_cast<unsigned>(negative ? -value : value);
    }
    return 0;
}

unsigned suDocStorage_c::modelVersion() const
{
    return readVersion(u"_MO_VERSION_");
}
unsigned suDocStorage_c::displayListVersion() const
{
    return readVersion(u"_DL_VERSION_");
}

// ---- compression

int suDocStorage_c::compressStream(CFile* source, CFile* target)
{
    try {
        source->SeekToBegin();
        target->SeekToBegin();
        suPkZipProc_c proc(source, target, m_kind);
        int ratio = proc.compress();
        m_ratio = ratio;
        return ratio == -1 ? 0 : 1;
    } catch (const CException&) {
        return 0;
    }
}

void suDocStorage_c::showCompressionReport()
{
    closeStream();
    suMessageBox("The Compression details for " + suWideToAnsi(m_streamName) + "\nRatio : 100 : "
                 + std::to_string(m_ratio) + "\nTime  : " + std::to_string(m_time) + "secs");
}

// ---- the temporary folder

namespace {

std::mutex s_tempMutex;
std::string s_tempFolder; // made by this process, or empty

// Removes the folder when the library is unloaded, if nothing is in it.
struct TempFolderCleanup
{
    ~TempFolderCleanup()
    {
        if (!s_tempFolder.empty())
            rmdir(s_tempFolder.c_str());
    }
} s_tempCleanup;

} // namespace

std::string suSystemTempFolder()
{
    const char* base = nullptr;
    for (const char* name : {"TMPDIR", "TEMP", "TMP", "temp", "tmp"}) {
        const char* v = getenv(name);
        if (v && v[0] == '/') {
            base = v;
            break;
        }
    }
    std::string root = base ? base : "/tmp";
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

CString suDocTempFolder()
{
    std::lock_guard<std::mutex> lock(s_tempMutex);
    std::string& made = s_tempFolder;
    struct stat st;
    if (!made.empty() && lstat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
        return suAnsiToWide(made + "/");
    std::string want = suSystemTempFolder() + "/ilt" + std::to_string(getpid());
    if (mkdir(want.c_str(), 0700) == 0) {
        made = want;
    } else {
        // The name is taken (by someone else, or by a process that died):
        // never use it, make a fresh private folder instead.
        std::string pattern = want + ".XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            return {};
        made = buffer.data();
    }
    return suAnsiToWide(made + "/");
}

void* suFindRunningApplication(int)
{
    return nullptr;
}
