// archive.cpp -- the archive byte writer.
#include <cstring>

#include <docwriter/archive.h>

namespace docwriter {

void PutU16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutU64(Bytes& out, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutF64(Bytes& out, double v)
{
    uint64_t u;
    memcpy(&u, &v, sizeof u);
    PutU64(out, u);
}

ArchiveWriter& ArchiveWriter::u8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

ArchiveWriter& ArchiveWriter::u16(uint16_t v)
{
    PutU16(m_bytes, v);
    return *this;
}

ArchiveWriter& ArchiveWriter::u32(uint32_t v)
{
    PutU32(m_bytes, v);
    return *this;
}

ArchiveWriter& ArchiveWriter::u64(uint64_t v)
{
    PutU64(m_bytes, v);
    return *this;
}

ArchiveWriter& ArchiveWriter::f32(float v)
{
    uint32_t u;
    memcpy(&u, &v, sizeof u);
    return u32(u);
}

ArchiveWriter& ArchiveWriter::f64(double v)
{
    PutF64(m_bytes, v);
    return *this;
}

ArchiveWriter& ArchiveWriter::raw(const void* bytes, size_t count)
{
    auto* p = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), p, p + count);
    return *this;
}

void ArchiveWriter::length(uint64_t n, LengthForm form)
{
    if (form == LengthForm::Shortest)
        form = n < 0xFF      ? LengthForm::Shortest
            : n < 0xFFFF     ? LengthForm::Word
            : n < 0xFFFFFFFF ? LengthForm::Dword
                             : LengthForm::Qword;
    if (form == LengthForm::Shortest) {
        u8(uint8_t(n));
        return;
    }
    u8(0xFF);
    if (form == LengthForm::Word) {
        u16(uint16_t(n));
        return;
    }
    u16(0xFFFF);
    if (form == LengthForm::Dword) {
        u32(uint32_t(n));
        return;
    }
    u32(0xFFFFFFFF);
    u64(n);
}

ArchiveWriter& ArchiveWriter::wideString(const std::u16string& text, LengthForm form)
{
    u8(0xFF);
    u16(0xFFFE);
    length(text.size(), form);
    for (char16_t c : text)
        u16(uint16_t(c));
    return *this;
}

ArchiveWriter& ArchiveWriter::narrowString(const std::string& bytes, LengthForm form)
{
    length(bytes.size(), form);
    return raw(bytes.data(), bytes.size());
}

ArchiveWriter& ArchiveWriter::count(uint64_t n, LengthForm form)
{
    if (form == LengthForm::Shortest)
        form = n < 0xFFFF ? LengthForm::Word : n < 0xFFFFFFFF ? LengthForm::Dword : LengthForm::Qword;
    if (form == LengthForm::Word)
        return u16(uint16_t(n));
    u16(0xFFFF);
    if (form == LengthForm::Dword)
        return u32(uint32_t(n));
    u32(0xFFFFFFFF);
    return u64(n);
}

ArchiveWriter& ArchiveWriter::nullObject()
{
    return u16(0);
}

void ArchiveWriter::tag(uint32_t value, bool isClass)
{
    if (value < 0x7FFF) {
        u16(uint16_t(isClass ? (0x8000 | value) : value));
    } else {
        u16(0x7FFF);
        u32(isClass ? (0x80000000u | value) : value);
    }
}

uint32_t ArchiveWriter::beginObject(const std::string& className, uint16_t schema)
{
    auto it = m_classes.find(className);
    if (it == m_classes.end()) {
        u16(0xFFFF);
        u16(schema);
        u16(uint16_t(className.size()));
        raw(className.data(), className.size());
        m_classes[className] = m_next++;
    } else {
        tag(it->second, true);
    }
    return m_next++;
}

ArchiveWriter& ArchiveWriter::reference(uint32_t index)
{
    tag(index, false);
    return *this;
}

} // namespace docwriter
