// wire.cpp -- wireframe curve records and curve groups: construction,
// release, and the stream forms (points read as one float block through the
// archive's scratch; 2D points placed by the archive's placement).
#include <tallyreel/wire.h>

#include <cstring>
#include <new>

#include <tallyreel/archive.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/except.h>
#include <tallyreel/linefont.h>

namespace {

[[noreturn]] void beyondEnd(const char* what)
{
    throw CArchiveException(CArchiveException::endOfFile, {}, what);
}

// A count of items of the given size that must fit in the bytes left.
void requireFits(CArchive& ar, int64_t count, uint64_t itemSize, const char* what)
{
    if (count < 0 || uint64_t(count) > ar.remaining() / itemSize)
        beyondEnd(what);
}

void* newArray(int capacity, int step, int elementSize)
{
    void* h = suDynArrayAlloc(capacity, step, 1, elementSize);
    if (!h)
        throw std::bad_alloc();
    return h;
}

void freeArray(void*& h)
{
    if (h)
        amDynamicArrayFree(h);
    h = nullptr;
}

} // namespace

uoWireReadState& uoWireState(CArchive& ar)
{
    if (!ar.m_wireState)
        ar.m_wireState = std::make_shared<uoWireReadState>();
    return *ar.m_wireState;
}

uoWireCurve_c::uoWireCurve_c(int tagValue, int second, int curveKind, const void* params, int eighth)
    : kind(curveKind)
    , tag(tagValue)
    , secondValue(second)
    , eighthValue(eighth)
{
    if (curveKind >= 1 && curveKind <= 3 && params)
        parametersArray = amDynamicArrayCopy(params, 0);
}

int uoWireCurve_c::pointCount() const
{
    return pointsArray ? amDynamicArrayCount(pointsArray) : 0;
}

int uoWireCurve_c::parameterCount() const
{
    return parametersArray ? amDynamicArrayCount(parametersArray) : 0;
}

void uoWireCurve_c::freeArrays()
{
    freeArray(pointsArray);
    freeArray(parametersArray);
}

void uoWireCurve_c::clearLineFont()
{
    delete lineFont;
    lineFont = nullptr;
}

void uoWireCurve_c::releaseAll()
{
    freeArrays();
    clearLineFont();
}

void uoWireCurve_c::setLineFont(const uiLFEntry* entry)
{
    uiLFEntry* copy = entry ? new uiLFEntry(*entry) : nullptr;
    clearLineFont();
    lineFont = copy;
}

void uoWireCurve_c::serializeIn(CArchive& ar)
{
    const uint32_t v = suLoadingVersion(ar);
    ar >> firstValue >> secondValue >> thirdValue;
    if (v < 1646)
        firstValue = -1;
    int32_t n = 0;
    ar >> n;
    tag = 0;
    freeArray(pointsArray);
    pointsArray = newArray(n > 0 ? n : 0, 100, int(sizeof(gcVec3_c)));
    if (n <= 0)
        return;

    uoWireReadState& state = uoWireState(ar);
    const int k = state.points2D ? 2 : 3;
    requireFits(ar, int64_t(n) * k, 4, "curve points beyond the end");
    const size_t floats = size_t(n) * size_t(k);
    if (state.scratch.size() < floats)
        state.scratch.resize((floats + 299) / 300 * 300);
    ar.ReadExact(state.scratch.data(), floats * 4);
    suDynArraySetCount(pointsArray, n);
    auto* out = static_cast<gcVec3_c*>(pointsArray);
    const float* f = state.scratch.data();
    for (int i = 0; i < n; i++) {
        float c[3] = {0, 0, 0};
        std::memcpy(c, f + size_t(i) * k, size_t(k) * 4); // stored little-endian, as on the host
        out[i] = gcVec3_c(c[0], c[1], c[2]);
        if (k == 2)
            out[i].applyTransform(state.placement);
    }

    if (v >= 761) {
        uint8_t hasFont = 0;
        ar >> hasFont;
        if (hasFont) {
            auto* entry = new uiLFEntry();
            entry->value = -1;
            try {
                entry->serializeIn(ar);
            } catch (...) {
                delete entry;
                throw;
            }
            clearLineFont();
            lineFont = entry;
        }
    }
    if (v >= 916) {
        ar >> kind;
        if (kind >= 1 && kind <= 3) {
            int32_t c = 0;
            ar >> c;
            requireFits(ar, c, 8, "curve parameters beyond the end");
            freeArray(parametersArray);
            parametersArray = newArray(c, c, 8);
            suDynArraySetCount(parametersArray, c);
            auto* p = static_cast<double*>(parametersArray);
            for (int i = 0; i < c; i++)
                ar >> p[i];
        }
    }
    if (v >= 2079)
        ar >> fourthValue;
    if (v >= 2102)
        ar >> fifthValue;
    if (v >= 2749)
        ar >> sixthValue;
    if (v >= 2771)
        ar >> seventhValue;
    else
        seventhValue = -1;
    if (v >= 4830)
        ar >> eighthValue;
}

void uoWireCurveListClear(void* list, bool keep)
{
    if (!list)
        return;
    auto* records = static_cast<uoWireCurve_c*>(list);
    const int n = amDynamicArrayCount(list);
    for (int i = 0; i < n; i++)
        records[i].releaseAll();
    amDynamicArrayResize(list, 0);
    if (!keep)
        amDynamicArrayFree(list);
}

void uoWireCurveListRead(CArchive& ar, void*& list)
{
    int32_t n = 0;
    ar >> n;
    requireFits(ar, n, 16, "curve records beyond the end");
    uoWireCurveListReadRecords(ar, list, n);
}

void uoWireCurveListReadRecords(CArchive& ar, void*& list, int32_t n)
{
    if (n <= 0)
        return;
    requireFits(ar, n, 16, "curve records beyond the end");
    if (!list)
        list = newArray(8, 16, int(sizeof(uoWireCurve_c)));
    // Grown at once to the capacity the appends would reach step by step
    // (growth by the step is linear: a long list would be copied once per
    // step).
    list = amDynArrayRealloc(list, amDynamicArrayCount(list) + n); // unchanged when it fails
    for (int i = 0; i < n; i++) {
        const uoWireCurve_c temporary;
        void* grown = amDynamicArrayAdd(list, &temporary);
        if (!grown)
            throw std::bad_alloc();
        list = grown;
        static_cast<uoWireCurve_c*>(list)[amDynamicArrayCount(list) - 1].serializeIn(ar);
    }
}

uoWireCurveGroup_c::uoWireCurveGroup_c(int first, int third, int fourth, int fifth)
    : values{first, 6, third, fourth, fifth}
{
    curves = newArray(0, 100, int(sizeof(uoWireCurve_c)));
    try {
        secondCurves = newArray(0, 10, int(sizeof(uoWireCurve_c)));
    } catch (...) {
        freeArray(curves);
        throw;
    }
}

void uoWireCurveGroup_c::release()
{
    uoWireCurveListClear(curves, false);
    uoWireCurveListClear(secondCurves, false);
    curves = secondCurves = nullptr;
}

void uoWireCurveGroup_c::serializeIn(CArchive& ar)
{
    const uint32_t v = suLoadingVersion(ar);
    for (int32_t& value : values)
        ar >> value;
    if (v >= 1860 && v <= 1866) {
        int32_t discarded = 0;
        ar >> discarded;
    }
    uoWireCurveListRead(ar, curves);
}
