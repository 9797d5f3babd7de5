// viewer.h -- the viewer data of one assembly component: its name, its
// transform, box, appearance, file name and visibility, and the further
// values, texts and name tables that later documents store.
//
// Stream form (v the document version; every comparison unsigned): name,
// transform, box, a moVisualProperties_c object, file name; int32 flag 9
// (below 2131 kept as 0/1); uint32 value 11; the time (int64); texts 13
// and 14; v >= 1897 value 15; v >= 2149 a count and that many uint32;
// v >= 2725 the mode, and when it is not 6 values 18 and 19; v >= 2971 a
// double (else 0.0); v >= 3531 visible; v >= 4817 value 6; v >= 4820
// value 7; v >= 3551 values 23 and 22; v >= 3555 values 24 and 25;
// v >= 3602 value 16; v >= 4271 value 26; v >= 4366 value 27; v >= 4804
// texts 28-30; v >= 4832 a count of names; v >= 4835 a count of keys, each
// key with a count of values; v >= 4841 value 33.
//
// Names and the map's keys and values are ordered by UTF-16 code units
// and never hold an empty text. The record owns its visual properties
// (suDeleteObject: those a load table owns are only forgotten).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <tallyreel/box.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class moVisualProperties_c;

class TALLYREEL_API moViewerComponentData_c : public CObject
{
    TR_DECLARE_SERIAL(moViewerComponentData_c)
public:
    static constexpr int32_t kPlainMode = 6; // a mode followed by no values

    moViewerComponentData_c();
    // The four members of older documents; the record takes over the
    // visual properties.
    moViewerComponentData_c(const CString& name, const gcXform_c& transform, const gcBox_c& box,
                            moVisualProperties_c* visualProperties);
    moViewerComponentData_c(const moViewerComponentData_c&) = delete;
    // Copies the record's values, clones the visual properties (none when
    // the other has none) and merges the other's names and map into these.
    // The number list and values 16, 26, 27 and 33 are not copied.
    moViewerComponentData_c& operator=(const moViewerComponentData_c& other);
    ~moViewerComponentData_c() override;

    // Loading reads the record; storing writes nothing.
    void Serialize(CArchive& ar) override;

    CString getName() const { return name; }
    CString getFileName() const { return fileName; }
    const gcXform_c* getXform() const { return &transform; }
    moVisualProperties_c* getVisualProperties() const { return visualProperties; }
    int32_t getVisible() const { return visible; }

    // Adds a non-empty text to the names.
    void addName(const CString& text);
    // Adds the value to the key's set (made when absent): 1; 0 when either
    // text is empty.
    int addMapping(const CString& key, const CString& value);
    bool hasNames() const { return !names.empty(); }
    bool hasMappings() const { return !nameMap.empty(); }
    bool hasName(const CString& text) const { return !text.empty() && names.count(text) != 0; }
    bool hasKey(const CString& key) const { return nameMap.count(key) != 0; }

    CString name;
    gcXform_c transform;
    gcBox_c box;
    moVisualProperties_c* visualProperties = nullptr;
    int32_t visible = 1;
    int32_t value6 = 0;
    int32_t value7 = 1;
    CString fileName;
    int32_t flag9 = 0;
    std::vector<uint32_t> numbers;
    uint32_t value11 = 101;
    int64_t time = 0; // seconds since 1970
    CString text13, text14;
    int32_t value15 = 0;
    int32_t value16 = 0;
    int32_t mode = kPlainMode;
    int32_t value18 = 0;
    int32_t value19 = 1;
    double real20 = 0.0;
    int32_t value21 = 0;
    int32_t value22 = 1;
    int32_t value23 = -1;
    int32_t value24 = 0;
    int32_t value25 = 0;
    int32_t value26 = 0;
    int32_t value27 = 0;
    CString texts28[3];
    std::set<CString> names;
    std::map<CString, std::set<CString>> nameMap;
    int32_t value33 = 0;
    int32_t value34 = 0;
};
