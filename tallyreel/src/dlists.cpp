// dlists.cpp -- the display lists.
#include <tallyreel/archive.h>
#include <tallyreel/dlists.h>

CDisplayListsBase::~CDisplayListsBase() = default;

bool CDisplayListsBase::convert(dlModel*, const CString&)
{
    return false;
}

void CDisplayListsBase::read(CArchive& ar)
{
    ar >> present;
}
