// docparts.cpp -- the document parts beside the display lists: the version
// history with its states, stamps and date-code histories.
#include <tallyreel/docparts.h>

#include <ctime>

#include <tallyreel/archive.h>
#include <tallyreel/except.h>

TR_IMPLEMENT_SERIAL(moStamp_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moDateCodeHistory_c, suObArray, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moVersionHistory_c, suObArray, 1 | VERSIONABLE_SCHEMA)

namespace {

constexpr int32_t kOpenEnd = 9999999;

// Reads a count of elements of at least `size` bytes each.
uint64_t readCount32(CArchive& ar, uint64_t size)
{
    int32_t n = 0;
    ar >> n;
    if (n < 0)
        throw CArchiveException(CArchiveException::endOfFile, {}, "negative count");
    ar.checkCount(uint64_t(n), size);
    return uint64_t(n);
}

} // namespace

moStamp_c::moStamp_c()
    : time(int64_t(std::time(nullptr)))
{}

moStamp_c::moStamp_c(int first, int second, int kindValue)
    : kind(kindValue)
    , firstNumber(first)
    , secondNumber(second)
    , time(int64_t(std::time(nullptr)))
{}

void moStamp_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << uint16_t(kind) << uint16_t(firstNumber) << uint16_t(secondNumber) << time << text;
        return;
    }
    uint16_t k = 0, a = 0, b = 0;
    ar >> k >> a >> b >> time >> text;
    kind = k, firstNumber = a, secondNumber = b;
}

void moDateCodeState_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << code;
    else
        ar >> code;
}

moDateCodeHistory_c::~moDateCodeHistory_c()
{
    deleteAll();
}

void moDateCodeHistory_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(GetSize());
        for (CObject* o : items)
            o->Serialize(ar);
        return;
    }
    const uint64_t n = readCount32(ar, 4);
    for (uint64_t i = 0; i < n; i++) {
        auto* state = new moDateCodeState_c();
        append(state);
        state->Serialize(ar);
    }
}

int32_t moDateCodeHistory_c::lastDateCode() const
{
    if (items.empty())
        throw CInvalidArgException();
    return static_cast<const moDateCodeState_c*>(items.back())->code & 0xFFFFFF;
}

moVersionState_c::moVersionState_c(uint32_t number, int first, int second, bool flag)
    : stamp(first, second, flag ? 3 : 0)
    , versionNumber(number)
{}

moVersionState_c::~moVersionState_c()
{
    if (history)
        suDeleteObject(history);
}

uint32_t moVersionState_c::version(int32_t* code) const
{
    if (code && history)
        *code = history->lastDateCode();
    return versionNumber;
}

void moVersionState_c::Serialize(CArchive& ar)
{
    stamp.Serialize(ar);
    if (ar.IsStoring())
        return;
    ar >> versionNumber;
    if (versionNumber >= 376) {
        // A null reference or another class is no date-code history.
        CObject* read = ar.ReadObject(moDateCodeHistory_c::staticClass());
        if (!read)
            throw CArchiveException(CArchiveException::badClass, {}, "no date-code history");
        history = static_cast<moDateCodeHistory_c*>(read);
    } else {
        int32_t code = 0;
        if (versionNumber >= 373) {
            ar >> code;
            if (code != 0 && uint32_t(code) / 100 < 1000)
                code += uint32_t(code) / 100 < 96 ? 2000000 : 1900000;
        }
        history = new moDateCodeHistory_c();
        history->append(new moDateCodeState_c(code));
    }
    dateCode = history->lastDateCode();
    if (versionNumber == 5000 && dateCode < kOpenEnd)
        history->append(new moDateCodeState_c(kOpenEnd));
}

moVersionHistory_c::~moVersionHistory_c()
{
    deleteAll();
}

uint32_t moVersionHistory_c::lastVersion() const
{
    if (items.empty())
        throw CInvalidArgException();
    return static_cast<const moVersionState_c*>(items.back())->versionNumber;
}

void moVersionHistory_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const uint64_t n = readCount32(ar, 10); // a stamp's numbers and time at least
    for (uint64_t i = 0; i < n; i++) {
        auto* state = new moVersionState_c(0, -1, -1, false);
        append(state);
        state->Serialize(ar);
    }
    const uint32_t v = lastVersion();
    if (!ar.m_bForceFlat && v >= 793) {
        ar >> value1 >> value2;
        if (v >= 1116)
            ar >> value3;
    }
    if (v >= 1132)
        ar >> value4 >> value5 >> value6;
}
