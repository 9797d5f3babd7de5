// linefont_mgr.cpp -- the line-font manager: reading, completion of older
// documents, lookups.
#include <tallyreel/linefontmgr.h>

TR_IMPLEMENT_SERIAL(uiLineFontMgr_c, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

// A new configuration copying the line-font name and choice of the entry
// under `source`, else (name, index 0).
uiLFConfig_c* CopyOrDefault(const uiLineFontMgr_c& mgr, const char16_t* source, const char16_t* name)
{
    auto it = mgr.lineTypes.find(source);
    if (it != mgr.lineTypes.end())
        return new uiLFConfig_c(*it->second);
    return new uiLFConfig_c(name, 0, 0);
}

} // namespace

uiLineFontMgr_c::~uiLineFontMgr_c()
{
    for (auto& entry : lineTypes)
        suDeleteObject(entry.second);
    lineTypes.clear();
    values.clear();
}

void uiLineFontMgr_c::store(const CString& lineType, uiLFConfig_c* config)
{
    // A configuration the manager made is its own until it stands in the map.
    std::unique_ptr<uiLFConfig_c> made(config && !config->owningTable() ? config : nullptr);
    uiLFConfig_c*& slot = lineTypes[lineType];
    made.release();
    uiLFConfig_c* old = slot;
    slot = config;
    // Only configurations the manager made are deleted: each stands under
    // one line type. Those of the stream (which may stand under several)
    // are only forgotten.
    if (old != config)
        suDeleteObject(old);
}

void uiLineFontMgr_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    uint32_t v = suLoadingVersion(ar);
    if (owningTable() != ar.loadTable().get())
        m_table = ar.loadTable();
    uint16_t n;
    ar >> n;
    for (uint16_t i = 0; i < n; i++) {
        CString lineType;
        ar >> lineType;
        uiLFConfig_c* config;
        ar >> config;
        if (!config)
            continue;
        if (config->name.empty()) {
            int slot = suLineCategoryPosition(lineType);
            if (slot >= 0) {
                config->name = suLineCategoryDefaultStyle(slot);
                config->choice = uiLineFontSpec_c(0);
            }
        }
        store(lineType, config);
    }
    if (v < 197)
        store(u"Centerlines", new uiLFConfig_c(u"CENTER", 0, 0));
    if (v < 204)
        store(u"Crosshatch", new uiLFConfig_c(u"CONTINUOUS", 0, 0));
    if (v < 922)
        store(u"CosmeticThread", new uiLFConfig_c(u"DUMMYTHREAD", 0, 0));
    if (v < 1298) {
        store(u"TanHidden", CopyOrDefault(*this, u"TanVisible", u"PHANTOM"));
        store(u"ViewArrow", new uiLFConfig_c(u"HIDDEN", 1, 0));
    }
    if (v <= 1902 && lineTypes.size() < 14)
        store(u"Explodelines", new uiLFConfig_c(u"PHANTOM", 0, 0));
    if (v < 2020)
        store(u"BreakLines", CopyOrDefault(*this, u"Section", u"HIDDEN"));
}

bool uiLineFontMgr_c::lookup(const CString& lineType, uiLFConfig_c& out) const
{
    auto it = lineTypes.find(lineType);
    if (it == lineTypes.end())
        return false;
    out.assign(*it->second);
    return true;
}

int16_t uiLineFontMgr_c::lineWeightIndex(const CString& lineType) const
{
    auto it = lineTypes.find(lineType);
    return it == lineTypes.end() ? 0 : it->second->choice.index;
}

int32_t uiLineFontMgr_c::lookupValue(const CString& name) const
{
    auto it = values.find(name);
    return it == values.end() ? -1 : it->second;
}

int uiLineFontMgr_c::configAt(int i, uiLFConfig_c& out) const
{
    if (i < 0 || size_t(i) >= lineTypes.size())
        return 0;
    auto it = lineTypes.begin();
    std::advance(it, i);
    out.assign(*it->second);
    return 1;
}

CArchive& operator>>(CArchive& ar, uiLineFontMgr_c*& object)
{
    object = ar.readObject<uiLineFontMgr_c>();
    return ar;
}
