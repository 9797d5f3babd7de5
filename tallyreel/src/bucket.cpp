// bucket.cpp -- view geometry buckets and the word-to-string map.
#include <tallyreel/bucket.h>

#include <new>

#include <tallyreel/archive.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/except.h>
#include <tallyreel/visprops.h>
#include <tallyreel/wire.h>

TR_IMPLEMENT_SERIAL(uiViewBucket_c, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

void* newCurveArray(int step)
{
    void* h = suDynArrayAlloc(0, step, 1, int(sizeof(uoWireCurve_c)));
    if (!h)
        throw std::bad_alloc();
    return h;
}

// Restores the archive's 2D flag and placement when the bucket ends.
class WireStateScope
{
public:
    explicit WireStateScope(uoWireReadState& s)
        : m_state(s)
        , m_flag(s.points2D)
        , m_placement(s.placement)
    {}
    ~WireStateScope() { restore(); }
    void restore()
    {
        m_state.points2D = m_flag;
        m_state.placement = m_placement;
    }
    WireStateScope(const WireStateScope&) = delete;
    WireStateScope& operator=(const WireStateScope&) = delete;

private:
    uoWireReadState& m_state;
    int m_flag;
    gcXform_c m_placement;
};

} // namespace

void CMapWordToString::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const uint64_t n = ar.ReadCount();
    ar.checkCount(n, 3); // a key and at least a length byte
    for (uint64_t i = 0; i < n; i++) {
        uint16_t key = 0;
        CString value;
        ar >> key >> value;
        map[key] = std::move(value);
    }
}

gcBucket_c::gcBucket_c()
    : items1(std::make_unique<uoDisplayItemList>(50000))
    , items2(std::make_unique<uoDisplayItemList>(500))
{
    try {
        for (int i = 0; i < kCurveLists; i++)
            curveLists[i] = newCurveArray(i == 1 ? 20 : 100);
        groups = suDynArrayAlloc(0, 5, 1, int(sizeof(uoWireCurveGroup_c)));
        if (!groups)
            throw std::bad_alloc();
    } catch (...) {
        for (void*& list : curveLists)
            uoWireCurveListClear(list, false), list = nullptr;
        throw;
    }
}

gcBucket_c::~gcBucket_c()
{
    for (void* list : curveLists)
        uoWireCurveListClear(list, false);
    for (auto& keyed : keyedMaps)
        for (auto& entry : keyed)
            uoWireCurveListClear(entry.second, false);
    if (groups) {
        auto* g = static_cast<uoWireCurveGroup_c*>(groups);
        for (int i = 0, n = amDynamicArrayCount(groups); i < n; i++)
            g[i].release();
        amDynamicArrayFree(groups);
    }
}

void gcBucket_c::serializeIn(CArchive& ar)
{
    const uint32_t v = suLoadingVersion(ar);
    uoWireReadState& state = uoWireState(ar);
    WireStateScope scope(state);

    direction.serializeIn(ar);
    ar >> firstValue >> secondValue >> factor >> thirdValue;
    if (v >= 1181) {
        ar >> flag2D;
        state.points2D = flag2D;
        if (flag2D) {
            if (!placement)
                placement = std::make_unique<gcXform_c>();
            placement->serializeIn(ar);
        }
    }
    auto readList = [&](int number) { uoWireCurveListRead(ar, curveLists[number - 1]); };
    readList(1);
    if (v >= 1858)
        readList(2);
    readList(3);
    readList(4);
    uoWireCurveListClear(curveLists[4], true);
    readList(5);
    for (int i : {6, 7, 8})
        readList(i);
    if (v >= 1876)
        readList(9), readList(10);
    if (v >= 4518)
        readList(12), readList(13);
    if (v >= 2033)
        readList(11);
    if (v < 2650) {
        int32_t n = 0;
        ar >> n;
        if (n < 0)
            throw CArchiveException(CArchiveException::endOfFile, {}, "negative curve group count");
        ar.checkCount(uint64_t(n), 24); // five values and a curve count each
        for (int32_t i = 0; i < n; i++) {
            uoWireCurveGroup_c temporary(-1, -1, 1, 0);
            void* grown = amDynamicArrayAdd(groups, &temporary);
            if (!grown) {
                temporary.release();
                throw std::bad_alloc();
            }
            groups = grown;
            static_cast<uoWireCurveGroup_c*>(groups)[amDynamicArrayCount(groups) - 1].serializeIn(ar);
        }
    }
    if (v >= 596) {
        items1->clear();
        items1->Serialize(ar);
    }
    if (v >= 1216) {
        items2->clear();
        items2->Serialize(ar);
    }
    scope.restore(); // the keyed curve maps are read in the mode before the bucket
    if (v >= 1236) {
        int32_t word = 0;
        ar >> word;
        if (word > 0)
            wordMap[1] = nullptr;
    }
    if (v >= 2650) {
        CMapWordToString discarded;
        discarded.Serialize(ar);
    }
    if (v >= 2771) {
        for (auto& keyed : keyedMaps) {
            int32_t m = 0;
            ar >> m;
            if (m > 0)
                ar.checkCount(uint64_t(m), 6); // an object tag and a count each
            for (int32_t i = 0; i < m; i++) {
                CObject* key = ar.ReadObject(nullptr);
                void* list = newCurveArray(100);
                // A repeated key keeps the last list; the one it replaces is freed.
                void*& slot = keyed[key];
                uoWireCurveListClear(slot, false);
                slot = list;
                uoWireCurveListRead(ar, slot);
            }
        }
    }
}

// ---- view buckets

uiViewBucket_c::uiViewBucket_c()
    : m_bucket(std::make_unique<gcBucket_c>())
{}

uiViewBucket_c::~uiViewBucket_c()
{
    if (m_children)
        for (uiViewBucket_c* child : *m_children)
            if (child)
                suDeleteObject(child);
}

void uiViewBucket_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const uint32_t v = suLoadingVersion(ar);
    m_bucket->serializeIn(ar);
    auto readXform = [&](std::unique_ptr<gcXform_c>& xform) {
        int32_t present = 0;
        ar >> present;
        if (!present)
            return;
        if (!xform)
            xform = std::make_unique<gcXform_c>();
        xform->serializeIn(ar);
    };
    readXform(m_first);
    if (v >= 1290)
        readXform(m_second);
    ar >> m_viewWord;
    for (int i = 0; i < 5; i++)
        ar >> m_parameters[i];
    if (v < 916) {
        int32_t flag = 0;
        ar >> flag;
        setViewFlag(flag != 0);
    } else {
        ar >> m_flags;
    }
    int32_t n = 0;
    ar >> n;
    if (n > 0) {
        ar.checkCount(uint64_t(n), 2); // every reference takes at least its tag
        if (!m_children)
            m_children = std::make_unique<std::vector<uiViewBucket_c*>>();
        for (int32_t i = 0; i < n; i++) {
            uiViewBucket_c* child = nullptr;
            ar >> child;
            m_children->push_back(child);
        }
    }
    if (v > 2626 && v < 2650) {
        int32_t k = 0;
        ar >> k;
        if (k > 0) {
            ar.checkCount(uint64_t(k), 12);
            for (int32_t i = 0; i < k * 3; i++) {
                int32_t dropped = 0;
                ar >> dropped;
            }
        }
    }
    if (v >= 3217)
        ar >> m_visual;
}

CArchive& operator>>(CArchive& ar, uiViewBucket_c*& object)
{
    object = ar.readObject<uiViewBucket_c>();
    return ar;
}
