// layer.h -- the layer manager: a document's drawing layers, a table from
// layer number to name and one from layer number to a 32-bit value. The
// display lists meet it among their per-configuration objects; nothing
// reads the layers afterwards.
//
// Stream form (both directions): the name map, then the value map, each a
// count (the archive's count form) and per element the int32 key and the
// value (a string, or an int32). A repeated key keeps the last value.
#pragma once

#include <cstdint>
#include <map>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class TALLYREEL_API uiLayerMgr_c : public CObject
{
    TR_DECLARE_SERIAL(uiLayerMgr_c)
public:
    void Serialize(CArchive& ar) override;

    // Sets both entries of the number, replacing earlier ones.
    void addLayer(int32_t number, const CString& name, int32_t value);
    // True and the name when the number is present.
    bool layerName(int32_t number, CString& name) const;
    // The value, 0 when the number is absent.
    int32_t layerValue(int32_t number) const;

    std::map<int32_t, CString> names;
    std::map<int32_t, int32_t> values;
};

// One object of the class (null for a null reference); another class gives
// the bad-class archive exception. The object belongs to the load table.
TALLYREEL_API CArchive& operator>>(CArchive& ar, uiLayerMgr_c*& object);
