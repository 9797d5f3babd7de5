// component.h -- the components of an assembly's display lists: the shaded
// data of each component (its viewer data and the tessellation of the part
// it shows), the wireframe data (viewer data, a view bucket and edge
// curves), and their arrays.
//
// Stream forms (V the document version):
//   viewer data    V < 931: name, transform, box, a moVisualProperties_c
//                  object (the record is built from these); else the
//                  record's own form (viewer.h).
//   shaded data    viewer data; a uoTempPartTessData_c object (null, new or
//                  a reference: components of one part share it); nothing
//                  more once the load is being stopped; V >= 3183 int32;
//                  V >= 3551 an object array, then a shaded-data object;
//                  V >= 3959 int32; V >= 4056 uint32 n and n decal records;
//                  V >= 4336 the configuration index (else -1); V >= 4528
//                  int32 n and n int32.
//   wireframe data viewer data; a uiViewBucket_c object (records may share
//                  one); int32 n and n curve records; int32.
//   the arrays     the object array form.
//
// Ownership: components, tessellations, buckets and nested data read from
// a stream belong to the stream's load table, so what several components
// share is freed once. A component owns its decal records, its integer
// list, its curves and the objects of `objects` (suDeleteObject). The arrays let go of what they reach when they are
// destroyed (suDeleteObject), whether or not the load was stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <tallyreel/decalrecord.h>
#include <tallyreel/export.h>
#include <tallyreel/obarray.h>
#include <tallyreel/viewer.h>

class dlInstance;
class dlPart;
class uiViewBucket_c;
class uoTempPartTessData_c;

class TALLYREEL_API uoTempAssemblySHDData_c : public CObject
{
    TR_DECLARE_SERIAL(uoTempAssemblySHDData_c)
public:
    uoTempAssemblySHDData_c();
    ~uoTempAssemblySHDData_c() override;
    uoTempAssemblySHDData_c(const uoTempAssemblySHDData_c&) = delete;
    uoTempAssemblySHDData_c& operator=(const uoTempAssemblySHDData_c&) = delete;

    void Serialize(CArchive& ar) override;
    virtual int isSubAssembly() const { return 0; }
    // The component's decal records on the part's faces: with an instance
    // every entry whose face exists gives a decal of the instance (its
    // FaceId the entry's); without one the decal goes on the face. Nothing
    // for a null part.
    void applyDecals(dlInstance* instance, dlPart* part, const CString& path) const;

    moViewerComponentData_c viewerData;
    uoTempPartTessData_c* partTess = nullptr; // shared, not owned
    int32_t componentValue = -1;
    uoTempAssemblySHDData_c* nestedData = nullptr; // not owned
    suObArray objects;                             // elements let go with the component
    int32_t componentValue2 = 0;
    std::vector<std::unique_ptr<uoAppearanceData>> decals;
    int32_t configIndex = -1;
    void* intList = nullptr; // dynamic array of int32, owned, or null
};

class TALLYREEL_API uoTempSubAssemblySHDData_c : public uoTempAssemblySHDData_c
{
    TR_DECLARE_SERIAL(uoTempSubAssemblySHDData_c)
public:
    int isSubAssembly() const override { return 1; }
};

// Elements: shaded data (or other objects, which nothing uses), stream order.
class TALLYREEL_API uoTempAssemblySHDDataArray_c : public suObArray
{
    TR_DECLARE_SERIAL(uoTempAssemblySHDDataArray_c)
public:
    // releaseVisualProperties, then releaseComponents.
    ~uoTempAssemblySHDDataArray_c() override;

    // The component at that index, or null (null slot or another class).
    uoTempAssemblySHDData_c* component(size_t index) const;
    // Empties the set (deleting nothing), then moves the body and face
    // visual properties of every component's tessellation into it (each
    // once).
    void collectVisualProperties(suObArray& set);
    // Collects them and deletes each once.
    void releaseVisualProperties();
    // Deletes every distinct tessellation once, then every component, and
    // empties the array.
    void releaseComponents();
};

class TALLYREEL_API uoTempAssemblyWFRData_c : public CObject
{
    TR_DECLARE_SERIAL(uoTempAssemblyWFRData_c)
public:
    uoTempAssemblyWFRData_c();
    ~uoTempAssemblyWFRData_c() override;
    uoTempAssemblyWFRData_c(const uoTempAssemblyWFRData_c&) = delete;
    uoTempAssemblyWFRData_c& operator=(const uoTempAssemblyWFRData_c&) = delete;

    void Serialize(CArchive& ar) override;

    moViewerComponentData_c viewerData;
    uiViewBucket_c* bucket = nullptr; // shared, not owned
    void* curves = nullptr;           // dynamic array of uoWireCurve_c, owned
    int32_t wfrValue = 0;
};

class TALLYREEL_API uoTempAssemblyWFRDataArray_c : public suObArray
{
    TR_DECLARE_SERIAL(uoTempAssemblyWFRDataArray_c)
public:
    ~uoTempAssemblyWFRDataArray_c() override;
    // Deletes every distinct bucket once, then every component, and
    // empties the array.
    void releaseComponents();
};
