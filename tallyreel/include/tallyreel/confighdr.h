// confighdr.h -- the configuration headers of a document (stream "CMgrHdr"
// below document version 2070, "CMgrHdr2" from it on): one manager object
// holding one header per configuration; status 1 marks the active one.
#pragma once

#include <cstdint>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class TALLYREEL_API dmConfigHeader_c : public CObject
{
    TR_DECLARE_SERIAL(dmConfigHeader_c)
public:
    void Serialize(CArchive& ar) override;

    int32_t status = 2;
    CString name;
    int32_t number1 = 0;
    uint32_t number2 = 0;
    CString alternateName;
    int32_t number3 = -1;
    int32_t number4 = 0;
    CString text1;
    CString text2;
    int32_t number5 = 0;
};

class TALLYREEL_API dmConfigMgrHeader_c : public CObject
{
    TR_DECLARE_SERIAL(dmConfigMgrHeader_c)
public:
    // Deletes the headers (suDeleteObject: those read from a stream stay
    // with its load table), then empties the array.
    ~dmConfigMgrHeader_c() override;
    void Serialize(CArchive& ar) override;

    CObArray headers; // dmConfigHeader_c objects
    int32_t newerFormat = 0;
    int32_t unused = 0;
};

// One manager header (null for a null reference); an object of another
// class gives the bad-class archive exception.
TALLYREEL_API CArchive& operator>>(CArchive& ar, dmConfigMgrHeader_c*& object);
