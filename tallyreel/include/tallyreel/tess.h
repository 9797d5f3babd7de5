// tess.h -- the stored tessellation of a part: one part record holding a
// body record per body, each holding a face record per face. A face carries
// its triangle strips (positions, normals, optional texture coordinates);
// part, bodies and faces carry their appearance per configuration, and
// part and bodies their decal records.
//
// Per-configuration maps are ordered maps from a configuration index to a
// value. Older documents store one entry, filed under -1. Every lookup
// first replaces the key by -1 when the map holds exactly one entry, then
// finds the key; an absent key gives null (0 for values) and inserts
// nothing.
//
// Ownership: the objects a stream makes belong to its load table (object.h);
// records hold plain pointers to them and release them with suDeleteObject.
// Visual properties of bodies and faces may be shared by several records
// and keys: `releaseVisualProperties` frees each of them once, whatever its
// keys. Decal records are owned by the part or body that read them.
//
// Stream forms (V the stream's document version): see tess.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <tallyreel/box.h>
#include <tallyreel/decalrecord.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/obarray.h>
#include <tallyreel/visprops.h>

class dlInstance;
class dlPart;

// A stored array of any element size (the stream decides it).
using suStoredArray = suDynArray<uint8_t>;

// One entry of a face's parameter list (24 bytes).
struct uoTessParam
{
    int32_t kind;
    int32_t reserved;
    double value;
    double second;
};
static_assert(sizeof(uoTessParam) == 24);

class TALLYREEL_API uoFaceTessAux
{
public:
    void serializeIn(CArchive& ar);

    int32_t auxA = 0, auxB = 0;
    suStoredArray auxArray1, auxArray2;
    int32_t auxC = 0;
    suStoredArray auxArray3, auxArray4, auxArray5;
    std::unique_ptr<gcVec3_c[]> vectors; // three, or null
};

// A face's triangulation: strip s uses the next stripLengths[s] entries of
// positions, normals and (when present) uvs; a strip of n vertices stands
// for n - 2 triangles. Element sizes are as stored (4 for lengths, 12 for
// positions and normals, 8 for uvs in every document written so far).
class TALLYREEL_API uoFaceTessRecord
{
public:
    uoFaceTessRecord() = default;
    uoFaceTessRecord(const uoFaceTessRecord&) = delete;
    uoFaceTessRecord& operator=(const uoFaceTessRecord&) = delete;

    void serializeIn(CArchive& ar);

    // An empty parameter list (capacity 0, step 100, type 2); stamps it.
    void newParams();
    // Appends one entry (making the list when there is none); stamps it.
    void addParam(const uoTessParam& entry);
    // paramsStamp = now, in 100-ns ticks since 1601.
    void touchParams();

    int32_t tag = 0;
    int32_t stripCount = 0;
    suStoredArray stripLengths;
    suStoredArray positions;
    suStoredArray normals;
    suStoredArray stripCodes, stripCodeCounts;
    suStoredArray stripFlags;
    int32_t hasStripCodes = 0;
    suStoredArray legacyArray1, legacyArray2;
    int32_t hasLegacyData = 0;
    suStoredArray params;
    int32_t paramsPresent = 0;
    uint64_t paramsStamp = 0;
    int32_t value1 = 0, value2 = 0;
    gcBox_c box;
    double legacyDouble = 0;
    int32_t legacyFlag = 1;
    int32_t legacyMark = 0;
    int32_t value3 = 0, value4 = 0, value5 = 0, value6 = 0;
    float float1 = 0, float2 = 0, float3 = 0, float4 = 0;
    int32_t uvCount = 0;
    suStoredArray uvs;
    suStoredArray extraArray1, extraArray2, extraArray3, extraArray4;
    std::unique_ptr<uoFaceTessAux> aux;
};

// The appearance of a body for one configuration, with four kept values.
// The visual properties are not owned by the record.
class TALLYREEL_API uoBodyPropInfo_c : public CObject
{
    TR_DECLARE_SERIAL(uoBodyPropInfo_c)
public:
    uoBodyPropInfo_c() = default;
    uoBodyPropInfo_c(moVisualProperties_c* properties, int32_t shown, int32_t value1, int32_t value2,
                     int32_t value3);
    void Serialize(CArchive& ar) override;

    int32_t shown = 1; // 0 hides the body's faces
    int32_t value1 = 3, value2 = 1, value3 = 1;
    moVisualProperties_c* visualProperties = nullptr;
};

class TALLYREEL_API uoTempFaceTessData_c : public CObject
{
    TR_DECLARE_SERIAL(uoTempFaceTessData_c)
public:
    void Serialize(CArchive& ar) override;

    moVisualProperties_c* visualPropertiesFor(int32_t configIndex) const;
    int32_t valueFor(int32_t configIndex) const;

    uoFaceTessRecord tess;
    int32_t faceId = 0;
    std::map<int32_t, moVisualProperties_c*> visualProperties; // not owned
    std::map<int32_t, int32_t> values;
    int32_t faceValue2 = -1;
};

// Elements: the faces (uoTempFaceTessData_c), stream order.
class TALLYREEL_API uoTempBodyTessData_c : public suObArray
{
    TR_DECLARE_SERIAL(uoTempBodyTessData_c)
public:
    ~uoTempBodyTessData_c() override;
    void Serialize(CArchive& ar) override;

    uoBodyPropInfo_c* propInfoFor(int32_t configIndex) const;
    moVisualProperties_c* visualPropertiesFor(int32_t configIndex) const;

    int32_t flag = 0;
    int32_t bodyValue = 0;
    int32_t value3 = 0;
    std::vector<std::unique_ptr<uoAppearanceData>> decals;
    std::map<int32_t, uoBodyPropInfo_c*> propInfo; // owned
};

// Elements: the bodies (uoTempBodyTessData_c), stream order.
class TALLYREEL_API uoTempPartTessData_c : public suObArray
{
    TR_DECLARE_SERIAL(uoTempPartTessData_c)
public:
    ~uoTempPartTessData_c() override;
    void Serialize(CArchive& ar) override;

    moVisualProperties_c* visualPropertiesFor(int32_t configIndex) const;
    // Moves the visual properties of every body record and face, under
    // every key, into the set (each once) and nulls the pointers left
    // behind. The part's own appearance stays.
    void collectVisualProperties(suObArray& set);
    // Collects and frees them (each once).
    void releaseVisualProperties();
    // The part's decal records on the converted part's faces: one decal per
    // record and face; a face id the part lacks gives none. The document
    // path is where mask images are sought. Nothing for a null part.
    void applyDecals(dlPart* part, const CString& path) const;
    // applyDecals with the instance's part (nothing when either is null).
    void applyDecalsToRoot(dlInstance* root, const CString& path) const;

    int64_t stamp = 0; // seconds since 1970
    int32_t listCount = 0;
    std::unique_ptr<int32_t[]> listA, listB;
    int32_t atLeast2160 = 0;
    std::map<int32_t, moVisualProperties_c*> visualProperties; // owned
    std::vector<std::unique_ptr<uoAppearanceData>> decals;
    int32_t configIndex = -1;
    int32_t trailingValue = 0;
};

// The stamp of parts older than 1271: local midnight of 1 January 1990;
// COleException(E_INVALIDARG) when the local time cannot be converted.
TALLYREEL_API int64_t suTessLegacyStamp();
// Decal records in their counted form (uint32 n, then n records), appended.
TALLYREEL_API void uoReadDecalRecords(CArchive& ar, std::vector<std::unique_ptr<uoAppearanceData>>& decals);
