// compound.h -- compound files: a CAD document's storages and streams.
//
// A read-only reader of the published compound-file format (512- and
// 4096-byte sectors, the DIFAT, the mini stream), with element names
// compared without regard to case. A storage opened for writing keeps every
// change in memory: nothing is ever written back to the file, and a
// temporary storage (`createTemporary`) exists only in memory.
//
// Damage is reported, never crashed on: a header, FAT, DIFAT or directory
// that cannot be followed fails the open (STG_E_DOCFILECORRUPT or
// STG_E_INVALIDHEADER); a stream whose sector chain is broken, too short for
// its size or reaches past the end of the file fails only that stream's
// open. Storages and streams hold the file open through shared handles, so
// either may outlive the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

typedef int32_t HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002);
constexpr HRESULT STG_E_ACCESSDENIED = HRESULT(0x80030005);
constexpr HRESULT STG_E_INVALIDHANDLE = HRESULT(0x80030006);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = HRESULT(0x80030008);
constexpr HRESULT STG_E_READFAULT = HRESULT(0x8003001E);
constexpr HRESULT STG_E_INVALIDHEADER = HRESULT(0x800300FB);
constexpr HRESULT STG_E_INVALIDNAME = HRESULT(0x800300FC);
constexpr HRESULT STG_E_DOCFILECORRUPT = HRESULT(0x80030109);

enum cfbElementType { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_ROOT = 5 };

struct cfbElementInfo
{
    CString name;
    int type;
    uint64_t size;
};

struct cfbImage;
struct cfbNode;

class TALLYREEL_API cfbStream
{
public:
    cfbStream(std::shared_ptr<cfbImage> image, std::shared_ptr<cfbNode> node, std::vector<uint32_t> sectors,
              bool mini, bool writable);
    ~cfbStream();
    uint64_t size() const;
    // Reads up to count bytes at offset; *got is what was read (0 at the end).
    HRESULT read(uint64_t offset, void* buffer, size_t count, size_t* got);
    // Writes into the in-memory copy (writable streams only).
    HRESULT write(uint64_t offset, const void* buffer, size_t count);

private:
    std::shared_ptr<cfbImage> m_image;
    std::shared_ptr<cfbNode> m_node;
    std::vector<uint32_t> m_sectors;
    bool m_mini;
    bool m_writable;
};

class TALLYREEL_API cfbStorage
{
public:
    // S_OK for a compound file, S_FALSE for any other file, STG_E_FILENOTFOUND
    // or STG_E_ACCESSDENIED when the file cannot be read.
    static HRESULT isStorageFile(const std::string& path);
    static HRESULT openFile(const std::string& path, bool writable, std::shared_ptr<cfbStorage>& out);
    // Opens a copy of the given bytes.
    static HRESULT openBytes(const void* data, size_t size, std::shared_ptr<cfbStorage>& out);
    // An empty writable storage, held in memory only.
    static std::shared_ptr<cfbStorage> createTemporary();

    cfbStorage(std::shared_ptr<cfbImage> image, std::shared_ptr<cfbNode> node, bool writable);
    ~cfbStorage();

    HRESULT openStorage(const CString& name, std::shared_ptr<cfbStorage>& out);
    HRESULT openStream(const CString& name, bool write, std::shared_ptr<cfbStream>& out);
    // Creates (or replaces) a stream in memory; writable storages only.
    HRESULT createStream(const CString& name, std::shared_ptr<cfbStream>& out);
    // The elements in the order the file keeps them.
    std::vector<cfbElementInfo> elements() const;
    bool writable() const { return m_writable; }
    HRESULT commit() { return S_OK; }

private:
    std::shared_ptr<cfbImage> m_image;
    std::shared_ptr<cfbNode> m_node;
    bool m_writable;
};
