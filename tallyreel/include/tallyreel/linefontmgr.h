// linefontmgr.h -- the line-font manager: which line font and weight each
// line type (visible edges, hidden edges, centre lines ...) is drawn with.
//
// Stream form (loading; storing writes nothing), v the stream's document
// version: uint16 entry count, then per entry the line-type name (string)
// and a uiLFConfig_c object. A configuration with an empty line-font name
// whose line type is one of the built-in line categories (case-sensitive)
// takes that category's default line font, weight -1.0, style 0, index 0.
// Older documents are completed afterwards, in this order: v < 197
// "Centerlines" (CENTER); v < 204 "Crosshatch" (CONTINUOUS); v < 922
// "CosmeticThread" (DUMMYTHREAD); v < 1298 "TanHidden" (a copy of
// "TanVisible", else PHANTOM) and "ViewArrow" (HIDDEN, index 1); v <= 1902
// with fewer than 14 entries "Explodelines" (PHANTOM); v < 2020
// "BreakLines" (a copy of "Section", else HIDDEN). The completion entries
// have index 0 (unless said) and value 0.
//
// Ownership: configurations read from the stream belong to the archive's
// load table; those the manager makes are its own. A configuration that a
// later one replaces is let go at once (suDeleteObject), so each is freed
// once. A null configuration reference stores nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/linefont.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class TALLYREEL_API uiLineFontMgr_c : public CObject
{
    TR_DECLARE_SERIAL(uiLineFontMgr_c)
public:
    uiLineFontMgr_c() = default;
    ~uiLineFontMgr_c() override;
    uiLineFontMgr_c(const uiLineFontMgr_c&) = delete;
    uiLineFontMgr_c& operator=(const uiLineFontMgr_c&) = delete;
    void Serialize(CArchive& ar) override;

    // Copies the entry's line-font name and choice into `out`; false when
    // the line type is absent.
    bool lookup(const CString& lineType, uiLFConfig_c& out) const;
    // The entry's line-font index, 0 when absent.
    int16_t lineWeightIndex(const CString& lineType) const;
    // The value stored under the name, -1 when absent (nothing fills them).
    int32_t lookupValue(const CString& name) const;
    // Copies the i-th entry in the map's order; 0 when i is out of range.
    int configAt(int i, uiLFConfig_c& out) const;
    int count() const { return int(lineTypes.size()); }
    // Stores the configuration under the line type, letting go of the one
    // it replaces.
    void store(const CString& lineType, uiLFConfig_c* config);

    std::unordered_map<CString, uiLFConfig_c*> lineTypes;
    std::map<CString, int32_t> values;

private:
    std::shared_ptr<suLoadTable> m_table; // of configurations read, when the manager is not its object
};

// One object of the class (null for a null reference); another class gives
// the bad-class archive exception. The object belongs to the load table.
TALLYREEL_API CArchive& operator>>(CArchive& ar, uiLineFontMgr_c*& object);
