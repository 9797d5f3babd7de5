// storage.h -- one open CAD document: its root storage, one current
// sub-storage, one current stream with an archive laid over it, and the
// version numbers carried in the names of its root elements.
//
// A stream X is stored plain (X) or compressed (X + "__ZLB", X + "__Zip");
// opening it for loading finds out which, and a compressed stream is
// decoded whole into memory, so a reader never sees the difference. No open
// leaves a file anywhere.
//
// Operations answer 1 for success and 0 for failure unless said otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <tallyreel/archive.h>
#include <tallyreel/compound.h>
#include <tallyreel/export.h>
#include <tallyreel/file.h>
#include <tallyreel/text.h>

class TALLYREEL_API suDocStorage_c
{
public:
    // Opens the document at path (read-only unless writable). A storage
    // handed in becomes the root as given and nothing is opened. An empty
    // path or a file that is no compound file gives an object without a root
    // storage; a missing file gives a temporary in-memory storage when
    // writable and COleException(STG_E_FILENOTFOUND) when not; other
    // failures throw COleException with their code.
    suDocStorage_c(const CString& path, bool writable, CDocument* document,
                   std::shared_ptr<cfbStorage> storage);
    ~suDocStorage_c();
    suDocStorage_c(const suDocStorage_c&) = delete;
    suDocStorage_c& operator=(const suDocStorage_c&) = delete;

    // isStream 0: the sub-storage of that name. Loading: the stream in the
    // form found; storing: plain for kind 0, else compressed. Throws
    // CArchiveException(badSchema) when a compressed element was found but
    // cannot be opened.
    int openStream(int storing, const CString& name, int isStream, int kind);
    int openSubStorage(int storing, const CString& name);
    int closeSubStorage();
    // Lets go of the sub-storage without closing it; the caller took it
    // with subStorage() first.
    int detachSubStorage();
    int openPlainStream(int storing, const CString& name);
    int openCompressedStream(int storing, const CString& name, int kind);
    // 4 for a readable "__ZLB" element, 2 for "__Zip" without a plain one, else 0.
    int detectCompression(const CString& name);
    int closeStream();
    // The open archive; throws CArchiveException(genericException) when none.
    CArchive* archive();
    // The length of the file under the archive (the plain length of a
    // compressed stream), 0 when none is open.
    uint64_t streamSize() const;
    unsigned modelVersion() const;
    unsigned displayListVersion() const;
    unsigned readVersion(const CString& prefix) const;
    int compressStream(CFile* source, CFile* target);
    void showCompressionReport();
    int decompressStream();

    cfbStorage* rootStorage() const { return m_root.get(); }
    // A hold on the root storage (null when none).
    const std::shared_ptr<cfbStorage>& rootHandle() const { return m_root; }
    const std::shared_ptr<cfbStorage>& subStorage() const { return m_sub; }
    int kind() const { return m_kind; }
    const CString& streamName() const { return m_streamName; }
    void setCompressionTime(int seconds) { m_time = seconds; }
    // The document that the archives of this storage name (CArchive::m_pDocument);
    // setting it also changes the archive that is open.
    CDocument* document() const { return m_document; }
    void setDocument(CDocument* document);

private:
    cfbStorage* current() const { return m_sub ? m_sub.get() : m_root.get(); }
    void makeArchive(CFile* file, unsigned mode, size_t bufferSize);

    CString m_streamName;
    CDocument* m_document;
    std::shared_ptr<cfbStorage> m_root;
    std::shared_ptr<cfbStorage> m_sub;
    int m_ownsRoot = 0;
    COleStreamFile m_streamFile;
    std::unique_ptr<CArchive> m_archive;
    std::unique_ptr<CMemFile> m_content; // plain content of a compressed stream
    int m_storing = 0;
    int m_kind = 0;
    int m_ratio = 0;
    int m_time = 0;
};

// The system's temporary folder: TMPDIR, TEMP, TMP (the first absolute
// one), else /tmp; without a trailing "/".
TALLYREEL_API std::string suSystemTempFolder();

// The per-process temporary folder ("ilt" and the process id under the
// system's temporary folder, ending in "/"), made on first use with mode
// 0700; a name that already exists and was not made by this process is
// never taken over (another private name is made instead). Empty when no
// folder can be made.
TALLYREEL_API CString suDocTempFolder();

// Looks up a running CAD application by process id; there is none on this
// system, so the answer is always null.
TALLYREEL_API void* suFindRunningApplication(int processId);
