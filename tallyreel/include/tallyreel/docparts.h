// docparts.h -- document parts the reader holds beside its display lists:
// the version history (its OLE items are in oleitems.h, its line styles in
// linefont.h).
//
// Stream forms (loading; a history stores nothing):
//   moVersionHistory_c   int32 count, the states; then, with v the last
//                        state's version: on an archive that is not flat,
//                        v >= 793 values 1 and 2, v >= 1116 value 3; v >= 1132
//                        value 4 (uint16), values 5 and 6.
//   moVersionState_c     the stamp, uint32 version; from 376 a date-code
//                        history object; below, an int32 code from 373
//                        (else 0), five-digit codes widened to seven.
//   moDateCodeHistory_c  int32 count, each code an int32.
//   moStamp_c            three uint16 (kind, two numbers), the time (int64
//                        seconds), a string.
// Empty lists where a last element is needed throw CInvalidArgException.
#pragma once

#include <cstdint>
#include <memory>

#include <tallyreel/export.h>
#include <tallyreel/obarray.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class TALLYREEL_API moStamp_c : public CObject
{
    TR_DECLARE_SERIAL(moStamp_c)
public:
    moStamp_c();
    moStamp_c(int first, int second, int kindValue);
    void Serialize(CArchive& ar) override;

    int32_t kind = 0;
    int32_t firstNumber = 0, secondNumber = 0;
    int64_t time = 0; // seconds since 1970
    CString text;
};

class TALLYREEL_API moDateCodeState_c : public CObject
{
public:
    explicit moDateCodeState_c(int32_t dateCode = 0)
        : code(dateCode)
    {}
    void Serialize(CArchive& ar) override;
    int32_t code;
};

class TALLYREEL_API moDateCodeHistory_c : public suObArray
{
    TR_DECLARE_SERIAL(moDateCodeHistory_c)
public:
    ~moDateCodeHistory_c() override;
    void Serialize(CArchive& ar) override;
    // The last code masked to 24 bits; CInvalidArgException when empty.
    int32_t lastDateCode() const;
};

class TALLYREEL_API moVersionState_c : public CObject
{
public:
    moVersionState_c(uint32_t versionNumber, int first, int second, bool flag);
    ~moVersionState_c() override;
    moVersionState_c(const moVersionState_c&) = delete;
    moVersionState_c& operator=(const moVersionState_c&) = delete;
    void Serialize(CArchive& ar) override;
    // The version; with dateCode given and a history, also its last code.
    uint32_t version(int32_t* dateCode = nullptr) const;

    moStamp_c stamp;
    uint32_t versionNumber;
    moDateCodeHistory_c* history = nullptr; // owned (suDeleteObject)
    int32_t dateCode = -1;
};

class TALLYREEL_API moVersionHistory_c : public suObArray
{
    TR_DECLARE_SERIAL(moVersionHistory_c)
public:
    ~moVersionHistory_c() override;
    void Serialize(CArchive& ar) override;
    // The last state's version; CInvalidArgException when empty.
    uint32_t lastVersion() const;

    int32_t spare = 0;
    int32_t value1 = 0;
    int32_t value2 = -1;
    int32_t value3 = 0; // 999 when the document has an "AuxiliaryHeader" stream
    uint16_t value4 = 0;
    int32_t value5 = 0;
    int32_t value6 = 0;
};
