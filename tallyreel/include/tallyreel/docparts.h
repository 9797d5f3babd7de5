// docparts.h -- document parts the reader holds beside its display lists:
// the version history and the OLE items (its line styles are in
// linefont.h).
//
// The history class is not registered yet, so reading the "History"
// stream meets an unknown class and the document has no history; there
// are no OLE items. The readers of these parts replace the declarations
// here.
#pragma once

#include <cstdint>

#include <tallyreel/export.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class TALLYREEL_API moVersionHistory_c : public CObject
{
public:
    int32_t auxiliaryHeader = 0;
};

class TALLYREEL_API ILDLOleDocumentContainer
{
public:
    virtual ~ILDLOleDocumentContainer();
};

// The document's OLE items; null when it has none.
TALLYREEL_API ILDLOleDocumentContainer* dlReadOleItems(const CString& path);
