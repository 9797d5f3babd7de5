// archive.cpp -- reading and writing archives.
//
// Sections: buffer and raw bytes; strings and counts; objects and classes;
// version records.
#include <cstring>
#include <new>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>

namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxMapCount = 0x3FFFFFFE;
constexpr size_t kMaxClassName = 64;

} // namespace

// ---- buffer and raw bytes

CArchive::CArchive(CFile* file, unsigned mode, size_t bufferSize)
    : m_file(file)
    , m_mode(mode)
    , m_buffer(bufferSize < 128 ? 128 : bufferSize)
    , m_table(std::make_shared<suLoadTable>())
{}

CArchive::~CArchive()
{
    if (m_versionRecord)
        m_versionRecord->archive = nullptr;
    if (IsStoring() && m_file && !(m_mode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (const CException&) {}
    }
}

void CArchive::fail(int cause, const std::string& detail) const
{
    throw CArchiveException(cause, m_file ? m_file->GetFilePath() : CString(), detail);
}

void CArchive::requireLoading() const
{
    if (!IsLoading())
        fail(CArchiveException::writeOnly);
}

void CArchive::Close()
{
    if (IsStoring())
        Flush();
    m_file = nullptr;
    m_cur = m_max = 0;
}

void CArchive::Flush()
{
    if (IsStoring() && m_file && m_cur > 0) {
        m_file->Write(m_buffer.data(), m_cur);
        m_cur = 0;
    }
}

void CArchive::fill()
{
    if (m_cur < m_max)
        memmove(m_buffer.data(), m_buffer.data() + m_cur, m_max - m_cur);
    m_max -= m_cur;
    m_cur = 0;
    if (m_file)
        m_max += m_file->Read(m_buffer.data() + m_max, m_buffer.size() - m_max);
}

size_t CArchive::Read(void* buffer, size_t count)
{
    requireLoading();
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (m_cur == m_max) {
            if (!m_file)
                break;
            // Large reads bypass the buffer.
            if (count - done >= m_buffer.size()) {
                size_t n = m_file->Read(out + done, count - done);
                done += n;
                break;
            }
            fill();
            if (m_cur == m_max)
                break;
        }
        size_t n = std::min(count - done, m_max - m_cur);
        memcpy(out + done, m_buffer.data() + m_cur, n);
        m_cur += n, done += n;
    }
    return done;
}

void CArchive::ReadExact(void* buffer, size_t count)
{
    if (count == 0) {
        requireLoading();
        return;
    }
    if (count <= m_max - m_cur && IsLoading()) {
        memcpy(buffer, m_buffer.data() + m_cur, count);
        m_cur += count;
        return;
    }
    if (Read(buffer, count) != count)
        fail(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, size_t count)
{
    if (IsLoading())
        fail(CArchiveException::readOnly);
    auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        if (m_cur == m_buffer.size())
            Flush();
        size_t n = std::min(count, m_buffer.size() - m_cur);
        memcpy(m_buffer.data() + m_cur, in, n);
        m_cur += n, in += n, count -= n;
    }
}

uint64_t CArchive::remaining() const
{
    uint64_t left = m_max - m_cur;
    if (m_file) {
        uint64_t length = m_file->GetLength(), position = m_file->GetPosition();
        if (length > position)
            left += length - position;
    }
    return left;
}

void CArchive::checkCount(uint64_t count, uint64_t elementSize) const
{
    requireLoading();
    uint64_t left = remaining();
    if (elementSize == 0)
        elementSize = 1;
    if (count > left / elementSize)
        fail(CArchiveException::endOfFile);
}

// ---- strings and counts

uint64_t CArchive::readStringLength(bool* wide)
{
    *wide = false;
    uint8_t b;
    *this >> b;
    if (b < 0xFF)
        return b;
    uint16_t w;
    *this >> w;
    if (w == 0xFFFE) {
        *wide = true;
        *this >> b;
        if (b < 0xFF)
            return b;
        *this >> w;
    }
    if (w < 0xFFFF)
        return w;
    uint32_t d;
    *this >> d;
    if (d < 0xFFFFFFFF)
        return d;
    uint64_t q;
    *this >> q;
    return q;
}

CArchive& CArchive::operator>>(CString& s)
{
    requireLoading();
    bool wide;
    uint64_t length = readStringLength(&wide);
    checkCount(length, wide ? 2 : 1);
    std::vector<uint8_t> bytes(static_cast<size_t>(length) * (wide ? 2 : 1));
    ReadExact(bytes.data(), bytes.size());
    if (wide) {
        s.resize(static_cast<size_t>(length));
        for (size_t i = 0; i < s.size(); i++)
            s[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    } else {
        s = suWindows1252ToWide(bytes.data(), bytes.size());
    }
    return *this;
}

CArchive& CArchive::operator<<(const CString& s)
{
    // Always the 16-bit form.
    *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    uint64_t n = s.size();
    if (n < 0xFF) {
        *this << uint8_t(n);
    } else {
        *this << uint8_t(0xFF);
        if (n < 0xFFFF) {
            *this << uint16_t(n);
        } else {
            *this << uint16_t(0xFFFF);
            if (n < 0xFFFFFFFF) {
                *this << uint32_t(n);
            } else {
                *this << uint32_t(0xFFFFFFFF) << n;
            }
        }
    }
    for (char16_t c : s)
        *this << uint16_t(c);
    return *this;
}

uint64_t CArchive::ReadCount()
{
    uint16_t w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    uint32_t d;
    *this >> d;
    if (d != 0xFFFFFFFF)
        return d;
    uint64_t q;
    *this >> q;
    return q;
}

void CArchive::WriteCount(uint64_t count)
{
    if (count < 0xFFFF) {
        *this << uint16_t(count);
    } else {
        *this << uint16_t(0xFFFF);
        if (count < 0xFFFFFFFF)
            *this << uint32_t(count);
        else
            *this << uint32_t(0xFFFFFFFF) << count;
    }
}

// ---- objects and classes

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, uint32_t* schema,
                                         uint32_t* objectTag)
{
    requireLoading();
    uint16_t tag;
    *this >> tag;
    uint32_t obTag;
    if (tag == kBigObjectTag) {
        *this >> obTag;
    } else {
        obTag = (uint32_t(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }
    if (!(obTag & kBigClassTag)) {
        if (!objectTag)
            fail(CArchiveException::badIndex);
        *objectTag = obTag;
        return nullptr;
    }

    const CRuntimeClass* cls;
    uint32_t stored;
    if (tag == kNewClassTag) {
        uint16_t schemaNumber, nameLength;
        *this >> schemaNumber >> nameLength;
        if (nameLength >= kMaxClassName)
            fail(CArchiveException::badClass, "A class name is too long.");
        char name[kMaxClassName];
        ReadExact(name, nameLength);
        cls = CRuntimeClass::FromName(std::string_view(name, nameLength));
        if (!cls)
            fail(CArchiveException::badClass, "Unknown class \"" + std::string(name, nameLength) + "\".");
        if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != schemaNumber && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            fail(CArchiveException::badSchema);
        stored = schemaNumber;
        if (m_table->size() >= kMaxMapCount)
            fail(CArchiveException::badIndex);
        m_table->addClass(cls, stored);
    } else {
        uint32_t index = obTag & ~kBigClassTag;
        if (index == 0 || index >= m_table->size() || !m_table->at(index).cls)
            fail(CArchiveException::badIndex);
        cls = m_table->at(index).cls;
        stored = m_table->at(index).schema;
    }
    if (requested && !cls->IsDerivedFrom(requested))
        fail(CArchiveException::badClass,
             std::string("Expected class \"") + requested->m_lpszClassName + "\".");
    if (schema)
        *schema = stored;
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    requireLoading();
    uint32_t schema = 0, obTag = 0;
    const CRuntimeClass* cls = ReadClass(requested, &schema, &obTag);
    if (!cls) {
        if (obTag >= m_table->size())
            fail(CArchiveException::badIndex);
        const suLoadTable::Entry& e = m_table->at(obTag);
        if (obTag != 0 && !e.object)
            fail(CArchiveException::badIndex); // a class where an object belongs
        if (e.object && requested && !e.object->IsKindOf(requested))
            fail(CArchiveException::badClass);
        return e.object;
    }
    if (m_depth >= kMaxObjectDepth)
        fail(CArchiveException::genericException, "Objects are nested too deeply.");
    if (m_table->size() >= kMaxMapCount)
        fail(CArchiveException::badIndex);
    std::unique_ptr<CObject> made(cls->CreateObject());
    if (!made)
        fail(CArchiveException::badClass);
    CObject* object = made.get();
    m_table->addObject(std::move(made)); // indexed before its fields, for references to itself
    uint32_t saved = m_objectSchema;
    m_objectSchema = schema;
    m_depth++;
    struct Restore
    {
        CArchive* ar;
        uint32_t schema;
        ~Restore()
        {
            ar->m_depth--;
            ar->m_objectSchema = schema;
        }
    } restore{this, saved};
    object->Serialize(*this);
    return object;
}

TR_IMPLEMENT_SERIAL(CObArray, CObject, 0)

void CObArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(items.size());
        return; // objects are only ever read
    }
    uint64_t count = ar.ReadCount();
    ar.checkCount(count, 2); // every object takes at least its tag
    items.clear();
    items.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; i++)
        items.push_back(ar.ReadObject(nullptr));
}

// ---- version records

suArchiveVersionMap::suArchiveVersionMap(CArchive* ar)
    : archive(ar)
{
    if (!archive)
        return;
    if (archive->m_versionRecord)
        archive->m_versionRecord->archive = nullptr;
    archive->m_versionRecord = this;
}

suArchiveVersionMap::~suArchiveVersionMap()
{
    if (archive && archive->m_versionRecord == this)
        archive->m_versionRecord = nullptr;
}

void suArchiveVersion::lookup(CArchive* archive)
{
    m_record = archive ? archive->m_versionRecord : nullptr;
    if (!m_record)
        throw CArchiveException(CArchiveException::genericException,
                                archive && archive->GetFile() ? archive->GetFile()->GetFilePath() : CString(),
                                "The stream's document version was not registered.");
}

uint32_t suArchiveVersion::get() const
{
    if (!m_record)
        throw CArchiveException(CArchiveException::genericException, {},
                                "The stream's document version was not registered.");
    return m_record->version == 0 ? 5000 : m_record->version;
}

uint32_t suLoadingVersion(CArchive& ar)
{
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::writeOnly,
                                ar.GetFile() ? ar.GetFile()->GetFilePath() : CString());
    suArchiveVersion version;
    version.lookup(&ar);
    return version.get();
}
