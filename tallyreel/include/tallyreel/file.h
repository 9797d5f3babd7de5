// file.h -- files under the archives: the abstract file, the growable
// memory file and the file over a compound-file stream.
//
// Read answers the bytes it could read (fewer at the end); Write, Seek and
// the stream opens report failures with CFileException. Positions and
// lengths are 64-bit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <tallyreel/except.h>
#include <tallyreel/export.h>
#include <tallyreel/text.h>

class cfbStorage;
class cfbStream;

class TALLYREEL_API CFile
{
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        modeCreate = 0x1000,
    };
    enum SeekPosition : unsigned { begin = 0, current = 1, end = 2 };

    virtual ~CFile();
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual void Write(const void* buffer, size_t count) = 0;
    virtual uint64_t Seek(int64_t offset, unsigned from) = 0;
    virtual uint64_t GetLength() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual void Close() = 0;
    virtual CString GetFilePath() const { return {}; }
    // Writes what the file buffers (none of these files buffers anything).
    virtual void Flush() {}
    // Cuts or extends the file; CFileException (accessDenied) where that
    // cannot be done.
    virtual void SetLength(uint64_t length);

    uint64_t SeekToBegin() { return Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
};

// A file held in memory, growing in steps of growBytes.
class TALLYREEL_API CMemFile : public CFile
{
public:
    explicit CMemFile(size_t growBytes = 1024);
    ~CMemFile() override;
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    uint64_t Seek(int64_t offset, unsigned from) override;
    uint64_t GetLength() const override { return m_length; }
    uint64_t GetPosition() const override { return m_position; }
    void Close() override;
    void SetLength(uint64_t length) override;

    const uint8_t* data() const { return m_data; }
    // Makes room for a length of at least bytes (the length is unchanged).
    void reserve(uint64_t bytes);
    // Takes the content (the file is empty afterwards).
    std::vector<uint8_t> take();
    // Replaces the content.
    void assign(std::vector<uint8_t> bytes);

private:
    uint8_t* m_data = nullptr; // malloc'd, so that growing can move pages instead of bytes
    uint64_t m_capacity = 0;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
    size_t m_growBytes;
};

// A file over one stream of a compound file.
class TALLYREEL_API COleStreamFile : public CFile
{
public:
    COleStreamFile();
    ~COleStreamFile() override;

    // Opens or creates the named element of the storage. Answers false and
    // fills *error (when given) with the cause on failure: fileNotFound for a
    // missing element, accessDenied for a storage that cannot be written,
    // hardIO for an element whose sectors cannot be read.
    bool OpenStream(cfbStorage* storage, const CString& name, unsigned flags, CFileException* error);
    bool CreateStream(cfbStorage* storage, const CString& name, unsigned flags, CFileException* error);
    bool isOpen() const { return m_stream != nullptr; }

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    uint64_t Seek(int64_t offset, unsigned from) override;
    uint64_t GetLength() const override;
    uint64_t GetPosition() const override { return m_position; }
    void Close() override;
    CString GetFilePath() const override { return m_name; }

private:
    // Keeps an opened stream, or fills *error from the failure code.
    bool take(int32_t hr, std::shared_ptr<cfbStream> stream, const CString& name, CFileException* error);

    std::shared_ptr<cfbStream> m_stream;
    uint64_t m_position = 0;
    CString m_name;
};
