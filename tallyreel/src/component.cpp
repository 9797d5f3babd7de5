// component.cpp -- the shaded and wireframe data of assembly components
// and their arrays: reading, and the release of what components share.
#include <tallyreel/component.h>

#include <atomic>
#include <new>
#include <unordered_set>

#include <tallyreel/archive.h>
#include <tallyreel/bucket.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/tess.h>
#include <tallyreel/visprops.h>
#include <tallyreel/wire.h>

TR_IMPLEMENT_SERIAL(uoTempAssemblySHDData_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uoTempSubAssemblySHDData_c, uoTempAssemblySHDData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uoTempAssemblySHDDataArray_c, suObArray, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uoTempAssemblyWFRData_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uoTempAssemblyWFRDataArray_c, suObArray, 1 | VERSIONABLE_SCHEMA)

TALLYREEL_API extern std::atomic<bool> g_terminateLoad;

namespace {

// The viewer data of both component kinds: the four inline members of
// older documents, or the record's own form.
void ReadViewerData(CArchive& ar, uint32_t v, moViewerComponentData_c& viewer)
{
    if (v >= 931) {
        viewer.Serialize(ar);
        return;
    }
    CString name;
    gcXform_c transform;
    gcBox_c box;
    moVisualProperties_c* properties = nullptr;
    ar >> name;
    transform.serializeIn(ar);
    box.serializeIn(ar);
    ar >> properties;
    const moViewerComponentData_c legacy(name, transform, box, properties);
    viewer = legacy;
}

void* NewArray(int capacity, int step, int elementSize)
{
    void* h = suDynArrayAlloc(capacity, step, 1, elementSize);
    if (!h)
        throw std::bad_alloc();
    return h;
}

// Whether the object may be touched: not null, and not one that its load
// table is freeing (the arrays are released while their table frees them).
bool Alive(const CObject* o)
{
    return o && !suIsDyingObject(o);
}

// Each distinct live pointer once, in order of first appearance.
template <class T>
void AddOnce(std::vector<T*>& list, std::unordered_set<T*>& seen, T* p)
{
    if (Alive(p) && seen.insert(p).second)
        list.push_back(p);
}

// The live shaded-data components of the array.
std::vector<uoTempAssemblySHDData_c*> LiveComponents(const CObArray& array)
{
    std::vector<uoTempAssemblySHDData_c*> out;
    for (CObject* o : array.items) {
        if (!Alive(o))
            continue;
        if (auto* c = dynamic_cast<uoTempAssemblySHDData_c*>(o))
            out.push_back(c);
    }
    return out;
}

} // namespace

// ---- shaded data

uoTempAssemblySHDData_c::uoTempAssemblySHDData_c() = default;

uoTempAssemblySHDData_c::~uoTempAssemblySHDData_c()
{
    decals.clear();
    if (intList)
        amDynamicArrayFree(intList);
    intList = nullptr;
    objects.deleteAll(); // those of a load table are only let go
}

void uoTempAssemblySHDData_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const uint32_t v = suLoadingVersion(ar);
    ReadViewerData(ar, v, viewerData);
    partTess = ar.readObject<uoTempPartTessData_c>();
    if (g_terminateLoad.load())
        return;
    if (v >= 3183)
        ar >> componentValue;
    if (v >= 3551) {
        objects.Serialize(ar);
        nestedData = ar.readObject<uoTempAssemblySHDData_c>();
    }
    if (v >= 3959)
        ar >> componentValue2;
    if (v >= 4056)
        uoReadDecalRecords(ar, decals);
    configIndex = -1;
    if (v >= 4336)
        ar >> configIndex;
    if (v >= 4528) {
        int32_t n = 0;
        ar >> n;
        if (n > 0)
            ar.checkCount(uint64_t(n), 4);
        for (int32_t i = 0; i < n; i++) {
            int32_t value = 0;
            ar >> value;
            if (!intList)
                intList = NewArray(8, 16, 4);
            void* grown = amDynamicArrayAdd(intList, &value);
            if (!grown)
                throw std::bad_alloc();
            intList = grown;
        }
    }
}

// ---- the shaded-data array

uoTempAssemblySHDDataArray_c::~uoTempAssemblySHDDataArray_c()
{
    if (suIsDyingObject(this))
        return; // its table frees everything the array reaches
    releaseVisualProperties();
    releaseComponents();
}

uoTempAssemblySHDData_c* uoTempAssemblySHDDataArray_c::component(size_t index) const
{
    return index < items.size() ? dynamic_cast<uoTempAssemblySHDData_c*>(items[index]) : nullptr;
}

void uoTempAssemblySHDDataArray_c::collectVisualProperties(suObArray& set)
{
    set.items.clear();
    std::vector<uoTempPartTessData_c*> parts;
    std::unordered_set<uoTempPartTessData_c*> seen;
    for (const uoTempAssemblySHDData_c* c : LiveComponents(*this))
        AddOnce(parts, seen, c->partTess);
    for (uoTempPartTessData_c* part : parts)
        part->collectVisualProperties(set);
}

void uoTempAssemblySHDDataArray_c::releaseVisualProperties()
{
    suObArray set;
    collectVisualProperties(set);
    set.deleteAll();
}

void uoTempAssemblySHDDataArray_c::releaseComponents()
{
    std::vector<uoTempPartTessData_c*> parts;
    std::unordered_set<uoTempPartTessData_c*> seen;
    for (uoTempAssemblySHDData_c* c : LiveComponents(*this)) {
        AddOnce(parts, seen, c->partTess);
        c->partTess = nullptr;
    }
    for (uoTempPartTessData_c* part : parts)
        part->releaseVisualProperties();
    for (uoTempPartTessData_c* part : parts)
        suDeleteObject(part);
    deleteAll();
}

// ---- wireframe data

uoTempAssemblyWFRData_c::uoTempAssemblyWFRData_c() = default;

uoTempAssemblyWFRData_c::~uoTempAssemblyWFRData_c()
{
    uoWireCurveListClear(curves, false);
    curves = nullptr;
}

void uoTempAssemblyWFRData_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const uint32_t v = suLoadingVersion(ar);
    ReadViewerData(ar, v, viewerData);
    ar >> bucket;
    int32_t n = 0;
    ar >> n;
    uoWireCurveListClear(curves, false);
    curves = nullptr;
    if (n >= 0) {
        ar.checkCount(uint64_t(n), 16); // the least a curve record takes
        curves = NewArray(n, 1, int(sizeof(uoWireCurve_c)));
    }
    uoWireCurveListReadRecords(ar, curves, n);
    ar >> wfrValue;
}

// ---- the wireframe-data array

uoTempAssemblyWFRDataArray_c::~uoTempAssemblyWFRDataArray_c()
{
    if (suIsDyingObject(this))
        return; // its table frees everything the array reaches
    releaseComponents();
}

void uoTempAssemblyWFRDataArray_c::releaseComponents()
{
    std::vector<uiViewBucket_c*> buckets;
    std::unordered_set<uiViewBucket_c*> seen;
    for (CObject* o : items) {
        if (auto* c = Alive(o) ? dynamic_cast<uoTempAssemblyWFRData_c*>(o) : nullptr) {
            AddOnce(buckets, seen, c->bucket);
            c->bucket = nullptr;
        }
    }
    for (uiViewBucket_c* b : buckets)
        suDeleteObject(b);
    deleteAll();
}
