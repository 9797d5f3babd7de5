// layer.cpp -- the layer manager.
#include <tallyreel/layer.h>

TR_IMPLEMENT_SERIAL(uiLayerMgr_c, CObject, 1 | VERSIONABLE_SCHEMA)

void uiLayerMgr_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(names.size());
        for (const auto& [number, name] : names)
            ar << number << name;
        ar.WriteCount(values.size());
        for (const auto& [number, value] : values)
            ar << number << value;
        return;
    }
    uint64_t n = ar.ReadCount();
    ar.checkCount(n, 5); // a key and at least a string's length byte
    for (uint64_t i = 0; i < n; i++) {
        int32_t number;
        CString name;
        ar >> number >> name;
        names[number] = name;
    }
    n = ar.ReadCount();
    ar.checkCount(n, 8);
    for (uint64_t i = 0; i < n; i++) {
        int32_t number, value;
        ar >> number >> value;
        values[number] = value;
    }
}

void uiLayerMgr_c::addLayer(int32_t number, const CString& name, int32_t value)
{
    names[number] = name;
    values[number] = value;
}

bool uiLayerMgr_c::layerName(int32_t number, CString& name) const
{
    auto it = names.find(number);
    if (it == names.end())
        return false;
    name = it->second;
    return true;
}

int32_t uiLayerMgr_c::layerValue(int32_t number) const
{
    auto it = values.find(number);
    return it == values.end() ? 0 : it->second;
}

CArchive& operator>>(CArchive& ar, uiLayerMgr_c*& object)
{
    object = ar.readObject<uiLayerMgr_c>();
    return ar;
}
