// archive.h -- writes archive bytes: numbers, strings in every stored form,
// counts and objects (null, a new class, a known class, a reference, in the
// small and the big tag forms). The writer keeps the index map a reader
// builds: every new class and every new object takes the next index.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace docwriter {

using Bytes = std::vector<uint8_t>;

// How a string's or a count's length is stored.
enum class LengthForm {
    Shortest, // the form a writer picks for the length
    Word,     // 0xFF then two bytes (strings) / always two bytes (counts)
    Dword,    // 0xFF 0xFFFF then four bytes / 0xFFFF then four bytes
    Qword,    // 0xFF 0xFFFF 0xFFFFFFFF then eight bytes / 0xFFFF 0xFFFFFFFF then eight bytes
};

class ArchiveWriter
{
public:
    ArchiveWriter& u8(uint8_t v);
    ArchiveWriter& i16(int16_t v) { return u16(uint16_t(v)); }
    ArchiveWriter& u16(uint16_t v);
    ArchiveWriter& i32(int32_t v) { return u32(uint32_t(v)); }
    ArchiveWriter& u32(uint32_t v);
    ArchiveWriter& u64(uint64_t v);
    ArchiveWriter& f32(float v);
    ArchiveWriter& f64(double v);
    ArchiveWriter& raw(const void* bytes, size_t count);
    ArchiveWriter& raw(const Bytes& bytes) { return raw(bytes.data(), bytes.size()); }

    // A string of 16-bit characters (the 0xFF 0xFFFE form).
    ArchiveWriter& wideString(const std::u16string& text, LengthForm form = LengthForm::Shortest);
    // A string of single bytes (Windows-1252).
    ArchiveWriter& narrowString(const std::string& bytes, LengthForm form = LengthForm::Shortest);
    ArchiveWriter& count(uint64_t n, LengthForm form = LengthForm::Shortest);

    ArchiveWriter& nullObject();
    // Starts an object of the class: a new-class tag on the class's first
    // use, a class reference afterwards. The caller writes the fields next.
    // Answers the object's index.
    uint32_t beginObject(const std::string& className, uint16_t schema = 1);
    // A reference to an object written before.
    ArchiveWriter& reference(uint32_t index);
    // Indexes taken so far plus one (the next index).
    uint32_t nextIndex() const { return m_next; }

    const Bytes& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    void tag(uint32_t value, bool isClass);
    void length(uint64_t n, LengthForm form);

    Bytes m_bytes;
    std::map<std::string, uint32_t> m_classes;
    uint32_t m_next = 1;
};

// Little-endian helpers for hand-made bytes.
void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);
void PutU64(Bytes& out, uint64_t v);
void PutF64(Bytes& out, double v);

} // namespace docwriter
