// docparts.cpp -- the document parts beside the display lists.
#include <tallyreel/docparts.h>

ILDLOleDocumentContainer::~ILDLOleDocumentContainer() = default;

ILDLOleDocumentContainer* dlReadOleItems(const CString&)
{
    return nullptr;
}
