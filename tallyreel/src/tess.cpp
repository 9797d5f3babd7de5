// tess.cpp -- tessellation records.
//
// Sections: the face tessellation record and its auxiliary record; body
// property records; faces; bodies; parts with the release of shared
// visual properties.
//
// Stream forms (V the stream's document version; "from N" when V >= N):
//   face record  int32 tag, int32 stripCount, arrays stripLengths,
//                positions, normals; from 990 arrays stripCodes and
//                stripCodeCounts; from 1332 array stripFlags; 1254-2672
//                arrays legacyArray1, legacyArray2; below 731 an array
//                dropped, 731-816 the parameter array, from 817 int32
//                presence and (when not 0) int32 n and n floats; int32
//                value1, value2; the box; below 4458 double legacyDouble;
//                1182-2011 int32 legacyFlag; from 1254 int32 legacyMark;
//                1276-3181 an array dropped; from 1674 int32 value3; from
//                2090 int32 value4; from 2107 int32 value5, value6, four
//                floats; from 2305 int32 presence + array uvs, int32
//                presence + two arrays; from 4249 int32 presence + two
//                arrays; from 2407 int32 presence + the auxiliary record;
//                2597-3195 one object of any class, dropped.
//   aux record   int32 auxA, auxB, arrays 1 and 2, int32 auxC, arrays 3-5;
//                from 2418 int32 presence + three vectors.
//   face         the record; below 4271 one visual-properties object
//                (key -1), else int32 n and n {int32 key, object}; from
//                4056 int32 faceId; from 4477 int32 faceValue2; from 4611
//                int32 n and n {int32 key, int32 value} (else value 0
//                under -1).
//   body         the face array; from 1287 int32 flag; from 2091 int32
//                bodyValue (else -1); from 2131 int32 value3; 2891-4270
//                one visual-properties object (key -1); 4271-4341 int32 n
//                and n {key, visual-properties object}; from 4342 int32 n
//                and n {key, uoBodyPropInfo_c object}; from 4056 uint32 n
//                and n decal records.
//   part         the body array; 998-4270 one visual-properties object
//                (key -1), from 4271 int32 n and n {key, object}; from
//                1271 the 8-byte time stamp (else 1990-01-01 local); from
//                2131 int32 n and two lists of n int32; from 4056 uint32 n
//                and n decal records; from 4336 int32 configIndex; from
//                4861 int32 trailingValue.
#include <atomic>
#include <ctime>
#include <unordered_set>

#include <tallyreel/except.h>
#include <tallyreel/tess.h>

// The load's stop flag (reader.h; declared here so that the records need
// not know the reader).
TALLYREEL_API extern std::atomic<bool> g_terminateLoad;

TR_IMPLEMENT_SERIAL(uoBodyPropInfo_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uoTempFaceTessData_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uoTempBodyTessData_c, suObArray, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(uoTempPartTessData_c, suObArray, 1 | VERSIONABLE_SCHEMA)

namespace {

constexpr int32_t kInvalidArg = int32_t(0x80070057u);

void ReadArray(CArchive& ar, suStoredArray& into)
{
    into.adopt(suDynArrayRead(ar));
}

void DropArray(CArchive& ar)
{
    amDynamicArrayFree(suDynArrayRead(ar));
}

int32_t ElementSize(const suStoredArray& a)
{
    int step, type, size;
    suDynamicGetStats(a.handle(), &step, &type, &size);
    return size;
}

// The single-entry rule: a map of one entry is asked under -1.
template <class Map>
typename Map::const_iterator Lookup(const Map& map, int32_t key)
{
    if (map.size() == 1)
        key = -1;
    return map.find(key);
}

// A counted list of {int32 key, value}: a count of 0 or below reads nothing.
template <class ReadOne>
void ReadKeyed(CArchive& ar, ReadOne readOne)
{
    int32_t n;
    ar >> n;
    for (int32_t i = 0; i < n; i++) {
        int32_t key;
        ar >> key;
        readOne(key);
    }
}

// Files an object under a key, freeing one it replaces unless it is still
// filed under another key.
template <class T>
void File(std::map<int32_t, T*>& map, int32_t key, T* object)
{
    T*& slot = map[key];
    T* old = slot;
    slot = object;
    if (old && old != object) {
        for (const auto& [k, v] : map)
            if (v == old)
                return;
        suDeleteObject(old);
    }
}

// Frees every object of the map once, however many keys it is filed under.
template <class T>
void DeleteEachOnce(std::map<int32_t, T*>& map)
{
    std::unordered_set<T*> done;
    for (auto& [key, object] : map)
        if (object && done.insert(object).second)
            suDeleteObject(object);
    map.clear();
}

} // namespace

void uoReadDecalRecords(CArchive& ar, std::vector<std::unique_ptr<uoAppearanceData>>& decals)
{
    uint32_t n;
    ar >> n;
    for (uint32_t i = 0; i < n; i++) {
        ar.checkCount(1, 1);
        decals.push_back(std::make_unique<uoAppearanceData>());
        decals.back()->serializeIn(ar);
    }
}

namespace {

// 100-ns ticks from 1601 to 1970.
constexpr uint64_t kTicksTo1970 = 116444736000000000ull;

} // namespace

// ---- the face tessellation record

void uoFaceTessAux::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> auxA >> auxB;
    ReadArray(ar, auxArray1);
    ReadArray(ar, auxArray2);
    ar >> auxC;
    ReadArray(ar, auxArray3);
    ReadArray(ar, auxArray4);
    ReadArray(ar, auxArray5);
    if (v >= 2418) {
        int32_t present;
        ar >> present;
        vectors.reset();
        if (present) {
            vectors = std::make_unique<gcVec3_c[]>(3);
            for (int i = 0; i < 3; i++)
                vectors[i].serializeIn(ar);
        }
    }
}

void uoFaceTessRecord::touchParams()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    paramsStamp = kTicksTo1970 + uint64_t(now.tv_sec) * 10000000ull + uint64_t(now.tv_nsec) / 100;
}

void uoFaceTessRecord::newParams()
{
    params.adopt(suDynArrayAlloc(0, 100, 2, int(sizeof(uoTessParam))));
    if (!params.handle())
        throw CMemoryException();
    touchParams();
}

void uoFaceTessRecord::addParam(const uoTessParam& entry)
{
    if (!params.handle())
        newParams();
    if (ElementSize(params) != int(sizeof(uoTessParam)))
        return; // a stored list of another layout takes no entries
    void* grown = amDynamicArrayAdd(params.handle(), &entry);
    if (!grown)
        throw CMemoryException();
    params.release();
    params.adopt(grown);
    touchParams();
}

void uoFaceTessRecord::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    hasStripCodes = 1;
    ar >> tag >> stripCount;
    ReadArray(ar, stripLengths);
    ReadArray(ar, positions);
    ReadArray(ar, normals);
    if (v >= 990) {
        ReadArray(ar, stripCodes);
        ReadArray(ar, stripCodeCounts);
    }
    if (v >= 1332) {
        ReadArray(ar, stripFlags);
        if (v < 1750 && stripFlags.count() > 0)
            *stripFlags.at(0) = 1;
    }
    if (v >= 990) {
        hasStripCodes = stripCodeCounts.count() > 0;
        // Codes 2024 become 1 and 2016 become 0, strip by strip, until
        // another code; the walk stays inside both arrays.
        if (hasStripCodes && stripCodes.handle() && ElementSize(stripCodes) == 4
            && ElementSize(stripCodeCounts) == 4) {
            auto* codes = reinterpret_cast<int32_t*>(stripCodes.handle());
            auto* counts = reinterpret_cast<const int32_t*>(stripCodeCounts.handle());
            int64_t i = 0;
            for (int32_t s = 0; s < stripCount && s < stripCodeCounts.count(); s++) {
                if (i < 0 || i >= stripCodes.count())
                    break;
                if (codes[i] == 2024)
                    codes[i] = 1;
                else if (codes[i] == 2016)
                    codes[i] = 0;
                else
                    break;
                i += counts[s];
            }
        }
    } else {
        hasStripCodes = 0;
    }
    if (v >= 1254 && v < 2673) {
        ReadArray(ar, legacyArray1);
        ReadArray(ar, legacyArray2);
        hasLegacyData = legacyArray1.count() > 0;
    } else {
        hasLegacyData = 0;
    }
    if (v < 731) {
        DropArray(ar);
    } else if (v < 817) {
        ReadArray(ar, params);
        paramsPresent = 1;
    } else {
        ar >> paramsPresent;
        if (paramsPresent) {
            int32_t n;
            ar >> n;
            newParams();
            if (n > 0) {
                ar.checkCount(uint64_t(n), 4);
                params.adopt(amDynArrayRealloc(params.release(), n));
            }
            for (int32_t i = 0; i < n; i++) {
                float f;
                ar >> f;
                addParam(uoTessParam{0, 0, double(f), 0.0});
            }
            paramsStamp = 0;
        }
    }
    ar >> value1 >> value2;
    box.serializeIn(ar);
    if (v < 4458)
        ar >> legacyDouble;
    else
        legacyDouble = -1.0;
    if (v >= 1182 && v < 2012) {
        ar >> legacyFlag;
        legacyFlag = 1;
    }
    if (v >= 1254)
        ar >> legacyMark;
    if (v >= 1276 && v < 3182)
        DropArray(ar);
    if (v >= 1254)
        hasLegacyData = legacyMark != 0 ? 1 : legacyArray1.count() > 0;
    value3 = 0;
    if (v >= 1674)
        ar >> value3;
    value4 = 0;
    if (v >= 2090)
        ar >> value4;
    if (v >= 2107) {
        ar >> value5 >> value6 >> float1 >> float2 >> float3 >> float4;
    } else {
        value5 = 0;
        value6 = 1;
    }
    if (v >= 2305) {
        int32_t present;
        ar >> present;
        uvCount = 0;
        if (present) {
            ReadArray(ar, uvs);
            uvCount = uvs.count();
        }
        ar >> present;
        if (present) {
            ReadArray(ar, extraArray1);
            ReadArray(ar, extraArray2);
        }
    }
    if (v >= 4249) {
        int32_t present;
        ar >> present;
        if (present) {
            ReadArray(ar, extraArray3);
            ReadArray(ar, extraArray4);
        }
    }
    if (v >= 2407) {
        int32_t present;
        ar >> present;
        aux.reset();
        if (present) {
            aux = std::make_unique<uoFaceTessAux>();
            aux->serializeIn(ar);
        }
    }
    if (v >= 2597 && v < 3196) {
        if (CObject* dropped = ar.ReadObject(nullptr))
            suDeleteObject(dropped);
    }
}

// ---- body property records

uoBodyPropInfo_c::uoBodyPropInfo_c(moVisualProperties_c* properties, int32_t shownFlag, int32_t v1,
                                   int32_t v2, int32_t v3)
    : shown(shownFlag)
    , value1(v1)
    , value2(v2)
    , value3(v3)
    , visualProperties(properties)
{}

void uoBodyPropInfo_c::Serialize(CArchive& ar)
{
    // Writing is not offered: the reader never stores documents.
    suLoadingVersion(ar);
    ar >> visualProperties >> shown >> value1 >> value2 >> value3;
}

// ---- faces

void uoTempFaceTessData_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    uint32_t v = suLoadingVersion(ar);
    tess.serializeIn(ar);
    if (v < 4271) {
        moVisualProperties_c* p;
        ar >> p;
        visualProperties[-1] = p;
    } else {
        ReadKeyed(ar, [&](int32_t key) {
            moVisualProperties_c* p;
            ar >> p;
            visualProperties[key] = p;
        });
    }
    faceId = 0;
    if (v >= 4056)
        ar >> faceId;
    faceValue2 = -1;
    if (v >= 4477)
        ar >> faceValue2;
    if (v < 4611) {
        values[-1] = 0;
    } else {
        ReadKeyed(ar, [&](int32_t key) { ar >> values[key]; });
    }
}

moVisualProperties_c* uoTempFaceTessData_c::visualPropertiesFor(int32_t configIndex) const
{
    auto it = Lookup(visualProperties, configIndex);
    return it == visualProperties.end() ? nullptr : it->second;
}

int32_t uoTempFaceTessData_c::valueFor(int32_t configIndex) const
{
    auto it = Lookup(values, configIndex);
    return it == values.end() ? 0 : it->second;
}

// ---- bodies

uoTempBodyTessData_c::~uoTempBodyTessData_c()
{
    DeleteEachOnce(propInfo);
    deleteAll();
}

void uoTempBodyTessData_c::Serialize(CArchive& ar)
{
    suObArray::Serialize(ar);
    if (ar.IsLoading()) {
        uint32_t v = suLoadingVersion(ar);
        flag = 0;
        if (v >= 1287)
            ar >> flag;
        bodyValue = -1;
        if (v >= 2091)
            ar >> bodyValue;
        if (v >= 2131)
            ar >> value3;
        if (v >= 2891 && v < 4271) {
            moVisualProperties_c* p;
            ar >> p;
            File(propInfo, -1, new uoBodyPropInfo_c(p, 1, 3, 1, 1));
        } else if (v >= 4271 && v < 4342) {
            ReadKeyed(ar, [&](int32_t key) {
                moVisualProperties_c* p;
                ar >> p;
                File(propInfo, key, new uoBodyPropInfo_c(p, 1, 3, 1, 1));
            });
        } else if (v >= 4342) {
            ReadKeyed(ar, [&](int32_t key) { File(propInfo, key, ar.readObject<uoBodyPropInfo_c>()); });
        }
        if (v >= 4056)
            uoReadDecalRecords(ar, decals);
    }
    for (CObject* face : items)
        if (face && !face->IsKindOf(uoTempFaceTessData_c::staticClass()))
            throw CFileException(CFileException::genericException, -1);
}

uoBodyPropInfo_c* uoTempBodyTessData_c::propInfoFor(int32_t configIndex) const
{
    auto it = Lookup(propInfo, configIndex);
    return it == propInfo.end() ? nullptr : it->second;
}

moVisualProperties_c* uoTempBodyTessData_c::visualPropertiesFor(int32_t configIndex) const
{
    uoBodyPropInfo_c* record = propInfoFor(configIndex);
    return record ? record->visualProperties : nullptr;
}

// ---- parts

int64_t suTessLegacyStamp()
{
    std::tm t{};
    t.tm_year = 90;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    std::time_t stamp = std::mktime(&t);
    if (stamp == std::time_t(-1))
        throw COleException(kInvalidArg);
    return int64_t(stamp);
}

uoTempPartTessData_c::~uoTempPartTessData_c()
{
    deleteAll();
    DeleteEachOnce(visualProperties);
}

void uoTempPartTessData_c::Serialize(CArchive& ar)
{
    if (ar.IsLoading() && g_terminateLoad.load())
        return;
    suObArray::Serialize(ar);
    if (ar.IsStoring())
        return;
    uint32_t v = suLoadingVersion(ar);
    if (v >= 998 && v < 4271) {
        moVisualProperties_c* p;
        ar >> p;
        File(visualProperties, -1, p);
    } else if (v >= 4271) {
        ReadKeyed(ar, [&](int32_t key) {
            moVisualProperties_c* p;
            ar >> p;
            File(visualProperties, key, p);
        });
    }
    if (v >= 1271)
        ar >> stamp;
    else
        stamp = suTessLegacyStamp();
    if (v >= 2131) {
        ar >> listCount;
        if (listCount > 0) {
            ar.checkCount(uint64_t(listCount) * 2, 4);
            listA = std::make_unique<int32_t[]>(size_t(listCount));
            listB = std::make_unique<int32_t[]>(size_t(listCount));
            for (int32_t i = 0; i < listCount; i++)
                ar >> listA[i];
            for (int32_t i = 0; i < listCount; i++)
                ar >> listB[i];
        }
    }
    if (v >= 4056)
        uoReadDecalRecords(ar, decals);
    configIndex = -1;
    if (v >= 4336)
        ar >> configIndex;
    atLeast2160 = v >= 2160;
    if (v >= 4861)
        ar >> trailingValue;
}

moVisualProperties_c* uoTempPartTessData_c::visualPropertiesFor(int32_t key) const
{
    auto it = Lookup(visualProperties, key);
    return it == visualProperties.end() ? nullptr : it->second;
}

void uoTempPartTessData_c::collectVisualProperties(suObArray& set)
{
    std::unordered_set<CObject*> seen(set.items.begin(), set.items.end());
    auto take = [&](moVisualProperties_c*& p) {
        if (p && seen.insert(p).second)
            set.append(p);
        p = nullptr;
    };
    for (CObject* element : items) {
        auto* body = dynamic_cast<uoTempBodyTessData_c*>(element);
        if (!body)
            continue;
        for (auto& [key, record] : body->propInfo)
            if (record)
                take(record->visualProperties);
        for (CObject* f : body->items)
            if (auto* face = dynamic_cast<uoTempFaceTessData_c*>(f))
                for (auto& [key, p] : face->visualProperties)
                    take(p);
    }
}

void uoTempPartTessData_c::releaseVisualProperties()
{
    suObArray set;
    collectVisualProperties(set);
    set.deleteAll();
}
