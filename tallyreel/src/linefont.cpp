// linefont.cpp -- the built-in line tables, line-font choices and
// configurations, line attributes and the component line-font properties.
#include <tallyreel/linefont.h>

#include <utility>

TR_IMPLEMENT_SERIAL(uiLFConfig_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moComponentProperty, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moComponentPropertyHolder, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

struct Category
{
    const char16_t* name;
    const char16_t* defaultStyle;
};

const Category kCategories[kLineCategorySlots] = {
    {u"Visible", u"CONTINUOUS"},
    {u"Hidden", u"HIDDEN"},
    {u"Sketch", u"CONTINUOUS"},
    {u"Detail", u"CONTINUOUS"},
    {u"Section", u"HIDDEN"},
    {u"Dimensions", u"CONTINUOUS"},
    {u"Centerlines", u"CENTER"},
    {u"Crosshatch", u"CONTINUOUS"},
    {u"TanVisible", u"PHANTOM"},
    {u"DetailBorder", u"CONTINUOUS"},
    {u"CosmeticThread", u"DUMMYTHREAD"},
    {u"TanHidden", u"PHANTOM"},
    {u"ViewArrow", u"HIDDEN"},
    {u"Explodelines", u"PHANTOM"},
    {u"BreakLines", u"HIDDEN"},
    {u"*--SPACER--", u"CONTINUOUS"},
    {u"*User Dashed", u"HIDDEN"},
    {u"*User Phantom", u"PHANTOM"},
    {u"*User Center", u"CENTER"},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
    {u"", u""},
};

// Built when the library loads, freed when it unloads.
const char16_t* const kDefinitionText[kLineFontDefinitionCount] = {
    u"*CONTINUOUS,Solid",
    u"A,12",
    u"*HIDDEN,Dashed",
    u"A,.25,-.125",
    u"*PHANTOM,Phantom",
    u"A,1.25,-.25,.25,-.25,.25,-.25",
    u"*CHAIN,Chain",
    u"A,1.25,-.25,.25,-.25",
    u"*CENTER,Center",
    u"A,3,-.25,.25,-.25",
    u"*STITCH,Stitch",
    u"A,0,-.125",
    u"*CHAIN_THICK,Thin/Thick Chain",
    u"A,1.25,-.25,.25,-.25",
    u"B,THICKENDS",
};

// Loading: the version; storing: false (these objects store nothing).
bool Loading(CArchive& ar, uint32_t* version)
{
    if (ar.IsStoring())
        return false;
    *version = suLoadingVersion(ar);
    return true;
}

template <class T>
CArchive& Extract(CArchive& ar, T*& object)
{
    object = ar.readObject<T>();
    return ar;
}

} // namespace

// ---- Built-in tables ----

CString suLineCategoryName(int slot)
{
    return slot >= 0 && slot < kLineCategorySlots ? CString(kCategories[slot].name) : CString();
}

CString suLineCategoryDefaultStyle(int slot)
{
    return slot >= 0 && slot < kLineCategorySlots ? CString(kCategories[slot].defaultStyle) : CString();
}

int suLineCategoryPosition(const CString& name)
{
    for (int i = 0; i < kLineCategorySlots; i++)
        if (name == kCategories[i].name)
            return i;
    return -1;
}

suDualString_c suLineFontDefinition(int i)
{
    return i >= 0 && i < kLineFontDefinitionCount ? suDualString_c(kDefinitionText[i]) : suDualString_c();
}

// ---- Line-font choice ----

void uiLineFontSpec_c::serializeIn(CArchive& ar, int widthCode)
{
    if (ar.IsStoring()) {
        ar << index << weight;
        return;
    }
    if (suLoadingVersion(ar) >= 3905) {
        ar >> index >> weight;
        return;
    }
    switch (widthCode) {
    case 1: {
        int8_t b;
        ar >> b;
        index = b;
        break;
    }
    case 2:
        ar >> index;
        break;
    case 3: {
        int32_t w;
        ar >> w;
        index = int16_t(uint16_t(uint32_t(w) & 0xFFFF));
        break;
    }
    default:
        break;
    }
}

// ---- Line-font configurations ----

uiLFConfig_c::uiLFConfig_c()
    : name(u"Visible")
{
    choice.index = 0;
}

uiLFConfig_c::uiLFConfig_c(const CString& configName, int fontIndex, int32_t configValue)
    : name(configName)
    , choice(fontIndex)
    , value(configValue)
{}

uiLFConfig_c::uiLFConfig_c(const uiLFConfig_c& other)
    : CObject(other)
    , name(other.name)
    , choice(other.choice)
{}

uiLFConfig_c& uiLFConfig_c::assign(const uiLFConfig_c& other)
{
    name = other.name;
    choice = other.choice;
    return *this;
}

void uiLFConfig_c::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    ar >> name;
    choice.serializeIn(ar, 2);
    if (v >= 3231) {
        int16_t stored;
        ar >> stored;
        value = stored;
    } else {
        value = 0;
    }
}

uiLFConfigMap uiBuildLFConfigMap()
{
    uiLFConfigMap map;
    for (int i = 0; i < kLineCategorySlots; i++)
        map[kCategories[i].name] =
            std::make_unique<uiLFConfig_c>(kCategories[i].defaultStyle, i == 0 ? 1 : 0, 0);
    return map;
}

void uiReleaseLFConfigMap(uiLFConfigMap& map)
{
    map.clear();
}

// ---- Line attributes ----

void moLineAttributes_c::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> attribute1 >> attribute2;
    if (v >= 1095) {
        uint8_t flag;
        ar >> flag;
        attributeFlag = flag;
    }
    serializeInSecondHalf(ar);
}

void moLineAttributes_c::serializeInSecondHalf(CArchive& ar)
{
    ar >> colour >> attribute3;
    choice.serializeIn(ar, 2);
}

// ---- Component line-font properties ----

moComponentProperty::moComponentProperty() = default;

moComponentProperty::moComponentProperty(const uiLFConfigMap& byCategory)
{
    for (int i = 0; i < kConfigurations; i++) {
        auto it = byCategory.find(kCategories[i].name);
        if (it != byCategory.end() && it->second)
            configurations[size_t(i)].assign(*it->second);
    }
}

int moComponentProperty::storedConfigurations(uint32_t v)
{
    // The first version of each step and the count from there on.
    static const std::pair<uint32_t, int> kSteps[] = {{3932, 24}, {3890, 23}, {2020, 15}, {1902, 14},
                                                      {1298, 13}, {922, 11},  {709, 10}};
    for (const auto& [from, n] : kSteps)
        if (v >= from)
            return n;
    return 9;
}

void moComponentProperty::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    int n = storedConfigurations(v);
    for (int i = 0; i < n; i++)
        configurations[size_t(i)].Serialize(ar);
    if (v >= 1171)
        attributes.serializeIn(ar);
    if (v >= 1303)
        ar >> ignoredByte;
}

moComponentPropertyHolder::~moComponentPropertyHolder()
{
    suDeleteObject(property);
    if (referenced != property && referenced != this)
        suDeleteObject(referenced);
}

void moComponentPropertyHolder::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    if (v < 2606) {
        ar >> name;
    } else {
        referenced = ar.ReadObject(nullptr);
        if (v >= 2711)
            ar >> name;
    }
    property = ar.readObject<moComponentProperty>();
    if (v < 2139) {
        int32_t number;
        ar >> number;
        if (number >= 0)
            numbers.push_back(uint32_t(number));
    } else {
        uint64_t count = ar.ReadCount();
        ar.checkCount(count, 4);
        numbers.resize(size_t(count));
        for (uint32_t& n : numbers)
            ar >> n;
    }
}

CArchive& operator>>(CArchive& ar, uiLFConfig_c*& object)
{
    return Extract(ar, object);
}

CArchive& operator>>(CArchive& ar, moComponentProperty*& object)
{
    return Extract(ar, object);
}

CArchive& operator>>(CArchive& ar, moComponentPropertyHolder*& object)
{
    return Extract(ar, object);
}
