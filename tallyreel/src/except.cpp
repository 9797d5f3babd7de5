// except.cpp -- messages of the reader exceptions.
#include <cstdio>

#include <tallyreel/except.h>

namespace {

const char* ArchiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::genericException:
        return "An unknown error occurred while accessing";
    case CArchiveException::readOnly:
        return "An attempt was made to write to the reading archive";
    case CArchiveException::endOfFile:
        return "An unexpected end of file was found while reading";
    case CArchiveException::writeOnly:
        return "An attempt was made to read from the writing archive";
    case CArchiveException::badIndex:
        return "An invalid object reference was found in";
    case CArchiveException::badClass:
        return "An unexpected object class was found in";
    case CArchiveException::badSchema:
        return "An unsupported schema or missing element was found in";
    default:
        return "No error occurred in";
    }
}

const char* FileCauseText(int cause)
{
    switch (cause) {
    case CFileException::fileNotFound:
        return "was not found";
    case CFileException::badPath:
        return "has an invalid path";
    case CFileException::accessDenied:
        return "cannot be accessed";
    case CFileException::invalidFile:
        return "is not open";
    case CFileException::badSeek:
        return "could not be positioned";
    case CFileException::hardIO:
        return "had a read or write error";
    case CFileException::sharingViolation:
        return "is in use";
    case CFileException::diskFull:
        return "could not be written: the disk is full";
    case CFileException::endOfFile:
        return "ended unexpectedly";
    default:
        return "had an unexpected error";
    }
}

std::string NameOr(const CString& name, const char* fallback)
{
    return name.empty() ? std::string(fallback) : suWideToAnsi(name);
}

} // namespace

CException::~CException() = default;

CArchiveException::CArchiveException(int cause, const CString& fileName, const std::string& detail)
    : m_cause(cause)
    , m_strFileName(fileName)
{
    m_message = std::string(ArchiveCauseText(cause)) + " " + NameOr(fileName, "an unnamed file") + ".";
    if (!detail.empty())
        m_message += " " + detail;
}

CFileException::CFileException(int cause, long osError, const CString& fileName)
    : m_cause(cause)
    , m_lOsError(osError)
    , m_strFileName(fileName)
{
    m_message = NameOr(fileName, "An unnamed file") + " " + FileCauseText(cause) + ".";
}

COleException::COleException(int32_t sc)
    : m_sc(sc)
{
    char text[80];
    snprintf(text, sizeof text, "The compound document could not be opened (code %08x).",
             static_cast<unsigned>(sc));
    m_message = text;
}

CInvalidArgException::CInvalidArgException()
{
    m_message = "An invalid argument was given.";
}

CMemoryException::CMemoryException()
{
    m_message = "Out of memory.";
}
