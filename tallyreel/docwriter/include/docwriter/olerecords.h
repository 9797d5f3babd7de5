// olerecords.h -- the stream "OleItems" of a document's "Contents": a count
// and the item objects, each with the client item's part (item number,
// draw aspect) and the item's fields of a given document version (0 stands
// for 5000). A "CBaseRectItem" is its tag alone.
//
// Registered record writer (description language, "record NAME ARGS"):
//   oleitems CLASS...              the list with one sample item of each
//                                  class (CRectItem, CVisioItem, ...)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/document.h>

namespace docwriter {

struct OleItemForm
{
    std::string className = "CRectItem";
    uint32_t itemNumber = 1;
    uint16_t drawAspect = 1;
    // The item's fields; each is written when the version has it.
    uint16_t marker = 0x5500;                                 // from 739
    double corners[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}; // from 739
    int32_t firstValue = 11, flags = 0;                       // from 739
    int32_t secondValue = 12;                                 // from 814
    double doubles[2] = {0.25, 0.5};                          // from 1037
    std::optional<std::vector<uint32_t>> familyTable =
        std::vector<uint32_t>{21, 22, 23, 24}; // from 1702; null when unset
    std::u16string text = u"Item";             // from 2580
    uint32_t value11 = 31;                     // from 2756
    Bytes trailing;                            // from 3871, after its uint32 size
};

// One item object (tag, client part, fields).
void WriteOleItem(ArchiveWriter& w, const OleItemForm& item, unsigned version);
// The whole stream: the count, then the items.
Bytes OleItemsStream(const std::vector<OleItemForm>& items, unsigned version);

void RegisterOleRecordWriters(std::map<std::string, RecordWriter>& registry);

} // namespace docwriter
