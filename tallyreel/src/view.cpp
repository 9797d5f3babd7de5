// view.cpp -- reading the view layout and node name objects.
#include <tallyreel/view.h>

TR_IMPLEMENT_SERIAL(uiSplitterInfo_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uiUserModelEnv_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moNodeName_c, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

// The fewest bytes a pane takes: two transforms without rotation and the word.
constexpr uint64_t kMinPaneBytes = 34 + 34 + 2;

int32_t Word(CArchive& ar)
{
    uint16_t w;
    ar >> w;
    return int32_t(w);
}

void ReadPane(CArchive& ar, uint32_t version, uiPaneInfo& pane)
{
    pane.viewTransform = std::make_unique<gcXform_c>();
    pane.viewTransform->serializeIn(ar);
    pane.secondTransform = std::make_unique<gcXform_c>();
    pane.secondTransform->serializeIn(ar);
    pane.paneWord = Word(ar);
    if (version >= 1117) {
        pane.paneMode = Word(ar);
        if (pane.paneMode == 0xFFFF)
            pane.paneMode = 0;
    }
    if (version >= 438)
        ar >> pane.paneValue;
    if (version >= 3035)
        ar >> pane.paneName;
}

// The stream's version, and whether the archive is loading (storing
// writes nothing).
bool Loading(CArchive& ar, uint32_t* version)
{
    suArchiveVersion v;
    v.lookup(&ar);
    if (ar.IsStoring())
        return false;
    *version = v.get();
    return true;
}

template <class T>
CArchive& Extract(CArchive& ar, T*& object)
{
    object = ar.readObject<T>();
    return ar;
}

} // namespace

void uiSplitterInfo_c::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    rows = Word(ar);
    columns = Word(ar);
    for (int32_t& w : layoutWords)
        w = Word(ar);
    uint64_t count = uint64_t(rows) * uint64_t(columns);
    ar.checkCount(count, kMinPaneBytes);
    for (uint64_t n = 0; n < count; n++) {
        uiPaneInfo dropped;
        ReadPane(ar, v, n < kPanes ? panes[n] : dropped);
    }
}

void uiUserModelEnv_c::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    ar >> name;
    mainLayout.Serialize(ar);
    if (v >= 904)
        ar >> envWord1 >> envWord2;
    if (v >= 1301)
        secondLayout.Serialize(ar);
    if (v >= 2278)
        ar >> envWord3 >> envWord4;
    if (v >= 3926)
        ar >> envWord5;
}

void moNodeName_c::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    ar >> name;
}

CArchive& operator>>(CArchive& ar, uiUserModelEnv_c*& object)
{
    return Extract(ar, object);
}

CArchive& operator>>(CArchive& ar, uiSplitterInfo_c*& object)
{
    return Extract(ar, object);
}

CArchive& operator>>(CArchive& ar, moNodeName_c*& object)
{
    return Extract(ar, object);
}
