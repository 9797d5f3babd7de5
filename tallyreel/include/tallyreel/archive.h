// archive.h -- archives: the persistent-object format of the document's
// streams, read over a file's bytes.
//
// Format (little-endian): numbers as stored; strings with a length prefix
// (one byte; 0xFF then two bytes; 0xFFFF then four; 0xFFFFFFFF then eight),
// preceded by 0xFF 0xFFFE when the characters are 16-bit, else Windows-1252
// bytes; counts as two bytes, or 0xFFFF then four. An object is a 16-bit tag:
// 0 null; 0xFFFF a new class (schema, name length, name) followed by the
// object's fields; 0x8000 | n an object of the class at index n followed by
// its fields; n a reference to the object at index n; 0x7FFF announces the
// same as a 32-bit tag (the class bit then 0x80000000).
//
// Failures throw CArchiveException (end of file, bad class, bad schema, bad
// index, generic). Counts are checked against the bytes left before anything
// is allocated for them, and objects nest at most kMaxObjectDepth deep.
// Objects read belong to the archive's load table (object.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tallyreel/except.h>
#include <tallyreel/export.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class CDocument;
class CFile;
class suArchiveVersionMap;
struct uoWireReadState;

class TALLYREEL_API CArchive
{
public:
    enum Mode : unsigned { store = 0, load = 1, bNoFlushOnDelete = 2 };
    static constexpr unsigned kMaxObjectDepth = 256;

    CArchive(CFile* file, unsigned mode, size_t bufferSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return !IsLoading(); }
    CFile* GetFile() const { return m_file; }
    // Writes pending bytes (storing) and detaches from the file.
    void Close();
    void Flush();

    // Raw bytes: Read answers what it could read; ReadExact throws at the end.
    size_t Read(void* buffer, size_t count);
    void ReadExact(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);
    // Bytes left between the read position and the end of the file.
    uint64_t remaining() const;
    // Throws end-of-file unless count elements of at least elementSize bytes
    // each can still follow.
    void checkCount(uint64_t count, uint64_t elementSize) const;

    CArchive& operator>>(uint8_t& v) { return get(v); }
    CArchive& operator>>(int8_t& v) { return get(v); }
    CArchive& operator>>(uint16_t& v) { return get(v); }
    CArchive& operator>>(int16_t& v) { return get(v); }
    CArchive& operator>>(uint32_t& v) { return get(v); }
    CArchive& operator>>(int32_t& v) { return get(v); }
    CArchive& operator>>(uint64_t& v) { return get(v); }
    CArchive& operator>>(int64_t& v) { return get(v); }
    CArchive& operator>>(float& v) { return get(v); }
    CArchive& operator>>(double& v) { return get(v); }
    CArchive& operator>>(CString& s);

    CArchive& operator<<(uint8_t v) { return put(v); }
    CArchive& operator<<(int8_t v) { return put(v); }
    CArchive& operator<<(uint16_t v) { return put(v); }
    CArchive& operator<<(int16_t v) { return put(v); }
    CArchive& operator<<(uint32_t v) { return put(v); }
    CArchive& operator<<(int32_t v) { return put(v); }
    CArchive& operator<<(uint64_t v) { return put(v); }
    CArchive& operator<<(int64_t v) { return put(v); }
    CArchive& operator<<(float v) { return put(v); }
    CArchive& operator<<(double v) { return put(v); }
    CArchive& operator<<(const CString& s);

    uint64_t ReadCount();
    void WriteCount(uint64_t count);

    // Reads an object (see the header). With a requested class, an object of
    // another class throws badClass. The object belongs to the load table.
    CObject* ReadObject(const CRuntimeClass* requested);
    template <class T>
    T* readObject()
    {
        return static_cast<T*>(ReadObject(T::staticClass()));
    }
    // Reads a class tag only (the class of the object that follows).
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested, uint32_t* schema, uint32_t* objectTag);
    // The stored schema of the object being read.
    uint32_t GetObjectSchema() const { return m_objectSchema; }

    // A shared pointer to an object of this archive's load table that keeps
    // the whole table alive; null for null.
    template <class T>
    std::shared_ptr<T> keep(T* object) const
    {
        return object ? std::shared_ptr<T>(m_table, object) : nullptr;
    }
    const std::shared_ptr<suLoadTable>& loadTable() const { return m_table; }

    // Settings kept for the readers; they change nothing in how bytes are read.
    void SetLoadParams(unsigned growBy) { m_loadGrowBy = growBy; }
    void SetStoreParams(unsigned hashSize, unsigned blockSize)
    {
        m_storeHashSize = hashSize;
        m_storeBlockSize = blockSize;
    }
    // The document the objects read belong to (an OLE container), or null.
    CDocument* m_pDocument = nullptr;
    bool m_bForceFlat = true;
    unsigned m_loadGrowBy = 1024;
    unsigned m_storeHashSize = 2053;
    unsigned m_storeBlockSize = 128;

    // The wire-curve reading state (wire.h), made on first use.
    std::shared_ptr<uoWireReadState> m_wireState;
    // The version record registered on this archive (see suArchiveVersionMap).
    suArchiveVersionMap* m_versionRecord = nullptr;

private:
    template <class T>
    CArchive& get(T& v)
    {
        uint8_t b[sizeof(T)];
        ReadExact(b, sizeof b);
        v = FromLittle<T>(b);
        return *this;
    }
    template <class T>
    CArchive& put(T v)
    {
        uint8_t b[sizeof(T)];
        ToLittle(v, b);
        Write(b, sizeof b);
        return *this;
    }
    template <class T>
    static T FromLittle(const uint8_t* b)
    {
        using U =
            std::conditional_t<sizeof(T) == 1, uint8_t,
                               std::conditional_t<sizeof(T) == 2, uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); i++)
            u |= U(b[i]) << (8 * i);
        T v;
        static_assert(sizeof v == sizeof u);
        __builtin_memcpy(&v, &u, sizeof v);
        return v;
    }
    template <class T>
    static void ToLittle(T v, uint8_t* b)
    {
        using U =
            std::conditional_t<sizeof(T) == 1, uint8_t,
                               std::conditional_t<sizeof(T) == 2, uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        U u;
        __builtin_memcpy(&u, &v, sizeof v);
        for (size_t i = 0; i < sizeof(T); i++)
            b[i] = uint8_t(u >> (8 * i));
    }
    void fill();
    void requireLoading() const;
    uint64_t readStringLength(bool* wide);
    [[noreturn]] void fail(int cause, const std::string& detail = {}) const;

    CFile* m_file;
    unsigned m_mode;
    std::vector<uint8_t> m_buffer;
    size_t m_cur = 0; // next byte in the buffer
    size_t m_max = 0; // end of valid bytes in the buffer
    std::shared_ptr<suLoadTable> m_table;
    uint32_t m_objectSchema = 0xFFFFFFFF;
    unsigned m_depth = 0;
};

// An array of objects in the archive form: a count, then each object. The
// objects belong to the archive's load table.
class TALLYREEL_API CObArray : public CObject
{
    TR_DECLARE_SERIAL(CObArray)
public:
    void Serialize(CArchive& ar) override;
    size_t GetSize() const { return items.size(); }
    CObject* GetAt(size_t index) const { return items[index]; }

    std::vector<CObject*> items;
};

// The document version of the stream an archive reads. A record registers
// itself on the archive for its lifetime (the stream's reader makes one as
// a local object and sets its version), replacing any record registered
// before; every record reader asks for it. A record that is replaced, or
// whose archive goes first, is left registered nowhere.
class TALLYREEL_API suArchiveVersionMap
{
public:
    explicit suArchiveVersionMap(CArchive* archive);
    ~suArchiveVersionMap();
    suArchiveVersionMap(const suArchiveVersionMap&) = delete;
    suArchiveVersionMap& operator=(const suArchiveVersionMap&) = delete;

    CArchive* archive; // null once the record is registered nowhere
    uint32_t version = 0;
    uint32_t flags = 0;
};

class TALLYREEL_API suArchiveVersion
{
public:
    // Finds the record registered on the archive; throws the generic archive
    // exception when none is.
    void lookup(CArchive* archive);
    // The registered version, 5000 for a registered 0.
    uint32_t get() const;

private:
    const suArchiveVersionMap* m_record = nullptr;
};

// The document version of the stream a record reader loads: the write-only
// exception on a storing archive, else the registered version (5000 for a
// registered 0; the generic exception when none is registered).
TALLYREEL_API uint32_t suLoadingVersion(CArchive& ar);
