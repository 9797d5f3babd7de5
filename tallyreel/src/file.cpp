// file.cpp -- the memory file and the compound-file stream file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <tallyreel/compound.h>
#include <tallyreel/file.h>

CFile::~CFile() = default;

void CFile::SetLength(uint64_t)
{
    throw CFileException(CFileException::accessDenied, -1, GetFilePath());
}

// ---- CMemFile

CMemFile::CMemFile(size_t growBytes)
    : m_growBytes(growBytes ? growBytes : 1024)
{}

CMemFile::~CMemFile()
{
    free(m_data);
}

void CMemFile::reserve(uint64_t bytes)
{
    if (bytes <= m_capacity)
        return;
    // Grow in whole steps, and at least geometrically so that appends stay linear.
    uint64_t want = std::max<uint64_t>(bytes, m_capacity + m_capacity / 2);
    want = (want + m_growBytes - 1) / m_growBytes * m_growBytes;
    if (want > SIZE_MAX)
        throw std::bad_alloc();
    auto* grown = static_cast<uint8_t*>(realloc(m_data, static_cast<size_t>(want)));
    if (!grown)
        throw std::bad_alloc();
    m_data = grown;
    m_capacity = want;
}

size_t CMemFile::Read(void* buffer, size_t count)
{
    if (m_position >= m_length || count == 0)
        return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_length - m_position));
    memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
}

void CMemFile::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return;
    uint64_t end = m_position + count;
    reserve(end);
    if (m_position > m_length)
        memset(m_data + m_length, 0, static_cast<size_t>(m_position - m_length)); // a gap after a seek
    memcpy(m_data + m_position, buffer, count);
    m_position = end;
    m_length = std::max(m_length, end);
}

uint64_t CMemFile::Seek(int64_t offset, unsigned from)
{
    int64_t base = from == begin ? 0 : from == current ? int64_t(m_position) : int64_t(m_length);
    int64_t target = base + offset;
    if (target < 0)
        throw CFileException(CFileException::badSeek);
    m_position = static_cast<uint64_t>(target);
    return m_position;
}

void CMemFile::Close()
{
    free(m_data);
    m_data = nullptr;
    m_capacity = m_length = m_position = 0;
}

void CMemFile::SetLength(uint64_t length)
{
    reserve(length);
    if (length > m_length)
        memset(m_data + m_length, 0, static_cast<size_t>(length - m_length));
    m_length = length;
}

std::vector<uint8_t> CMemFile::take()
{
    std::vector<uint8_t> out(m_data, m_data + m_length);
    Close();
    return out;
}

void CMemFile::assign(std::vector<uint8_t> bytes)
{
    Close();
    reserve(bytes.size());
    if (!bytes.empty())
        memcpy(m_data, bytes.data(), bytes.size());
    m_length = bytes.size();
}

// ---- COleStreamFile

COleStreamFile::COleStreamFile() = default;
COleStreamFile::~COleStreamFile() = default;

namespace {

void SetError(CFileException* error, int cause, const CString& name)
{
    if (error)
        *error = CFileException(cause, -1, name);
}

int CauseOf(HRESULT hr)
{
    switch (hr) {
    case STG_E_FILENOTFOUND:
        return CFileException::fileNotFound;
    case STG_E_ACCESSDENIED:
        return CFileException::accessDenied;
    case STG_E_INVALIDNAME:
        return CFileException::badPath;
    default:
        return CFileException::hardIO;
    }
}

} // namespace

bool COleStreamFile::OpenStream(cfbStorage* storage, const CString& name, unsigned flags,
                                CFileException* error)
{
    Close();
    std::shared_ptr<cfbStream> stream;
    HRESULT hr = storage ? storage->openStream(name, (flags & (modeWrite | modeReadWrite)) != 0, stream)
                         : STG_E_INVALIDHANDLE;
    return take(hr, std::move(stream), name, error);
}

bool COleStreamFile::CreateStream(cfbStorage* storage, const CString& name, unsigned /*flags*/,
                                  CFileException* error)
{
    Close();
    std::shared_ptr<cfbStream> stream;
    HRESULT hr = storage ? storage->createStream(name, stream) : STG_E_INVALIDHANDLE;
    return take(hr, std::move(stream), name, error);
}

bool COleStreamFile::take(HRESULT hr, std::shared_ptr<cfbStream> stream, const CString& name,
                          CFileException* error)
{
    if (hr != S_OK) {
        SetError(error, CauseOf(hr), name);
        return false;
    }
    m_stream = std::move(stream);
    m_name = name;
    m_position = 0;
    return true;
}

size_t COleStreamFile::Read(void* buffer, size_t count)
{
    if (!m_stream)
        throw CFileException(CFileException::invalidFile, -1, m_name);
    size_t got = 0;
    if (m_stream->read(m_position, buffer, count, &got) != S_OK)
        throw CFileException(CFileException::hardIO, -1, m_name);
    m_position += got;
    return got;
}

void COleStreamFile::Write(const void* buffer, size_t count)
{
    if (!m_stream)
        throw CFileException(CFileException::invalidFile, -1, m_name);
    if (m_stream->write(m_position, buffer, count) != S_OK)
        throw CFileException(CFileException::accessDenied, -1, m_name);
    m_position += count;
}

uint64_t COleStreamFile::Seek(int64_t offset, unsigned from)
{
    if (!m_stream)
        throw CFileException(CFileException::invalidFile, -1, m_name);
    int64_t base = from == begin ? 0 : from == current ? int64_t(m_position) : int64_t(m_stream->size());
    if (base + offset < 0)
        throw CFileException(CFileException::badSeek, -1, m_name);
    m_position = static_cast<uint64_t>(base + offset);
    return m_position;
}

uint64_t COleStreamFile::GetLength() const
{
    return m_stream ? m_stream->size() : 0;
}

void COleStreamFile::Close()
{
    m_stream.reset();
    m_position = 0;
}
