// docparts.h -- document parts the reader holds beside its display lists:
// the version history (its OLE items are in oleitems.h, its line styles in
// linefont.h).
//
// The history class is not registered yet, so reading the "History"
// stream meets an unknown class and the document has no history. The
// reader of the history replaces the declaration here.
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
