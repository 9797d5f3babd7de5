// except.h -- the exceptions of the document readers.
//
// Record readers report a damaged or unexpected stream by throwing one of
// these by value; the document reader and the scene-data reader catch them
// by reference to `CException` at their edges. Storage and codec
// operations answer 1 for success and 0 for failure instead. The classes
// are exported so that catch clauses in the loader plug-in match.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

class TALLYREEL_API CException : public std::exception
{
public:
    ~CException() override;
    // The message as the system shows it (narrow text).
    const std::string& GetErrorMessage() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

protected:
    std::string m_message;
};

class TALLYREEL_API CArchiveException : public CException
{
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    explicit CArchiveException(int cause, const CString& fileName = {}, const std::string& detail = {});

    int m_cause;
    CString m_strFileName;
};

class TALLYREEL_API CFileException : public CException
{
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };
    explicit CFileException(int cause = none, long osError = -1, const CString& fileName = {});

    int m_cause;
    long m_lOsError;
    CString m_strFileName;
};

// A failure of the compound-file layer, carrying its result code.
class TALLYREEL_API COleException : public CException
{
public:
    explicit COleException(int32_t sc);

    int32_t m_sc;
};

// An argument that must not be null was.
class TALLYREEL_API CInvalidArgException : public CException
{
public:
    CInvalidArgException();
};

// Memory ran out while reading (a std::bad_alloc caught at a reader's edge).
class TALLYREEL_API CMemoryException : public CException
{
public:
    CMemoryException();
};
