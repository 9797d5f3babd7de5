// bucket.h -- the stored geometry of one view: thirteen curve lists, two
// display item lists, curve groups (older documents), four maps from stored
// objects to curve lists and a few view values; and the word-keyed string
// map read inside it. Nothing interprets a bucket after reading.
//
// Stream form (V the document version): direction (3 doubles), int32,
// int32, double, int32; the 2D flag (V >= 1181; a transform follows when
// set); curve lists 1, 2 (V >= 1858), 3-8, 9-10 (V >= 1876), 12-13
// (V >= 4518), 11 (V >= 2033); curve groups (V < 2650); item list 1
// (V >= 596) and 2 (V >= 1216); int32 (V >= 1236; > 0 puts key 1 in the
// word map); a word-to-string map, dropped (V >= 2650); the four keyed
// curve maps (V >= 2771): a count, then per entry an object, a curve list.
//
// The 2D flag read applies to the curves of this bucket only: the archive's
// wire state is restored on every exit, failures included.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <tallyreel/dispitem.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class CArchive;
class moVisualProperties_c;

class TALLYREEL_API CMapWordToString : public CObject
{
public:
    // Loading: a count, then pairs of uint16 key and string (a repeated key
    // keeps the last value). Storing writes nothing.
    void Serialize(CArchive& ar) override;
    std::map<uint16_t, CString> map;
};

class TALLYREEL_API gcBucket_c : public CObject
{
public:
    static constexpr int kCurveLists = 13;
    static constexpr int kKeyedMaps = 4;

    gcBucket_c();
    ~gcBucket_c() override;
    gcBucket_c(const gcBucket_c&) = delete;
    gcBucket_c& operator=(const gcBucket_c&) = delete;

    // Reads the bucket; the write-only exception on a storing archive.
    void serializeIn(CArchive& ar);

    // Dynamic arrays of uoWireCurve_c, owned (index 0 is list 1).
    void* curveLists[kCurveLists] = {};
    // Word keys to null values (key 1 only).
    std::map<uint16_t, void*> wordMap;
    // Stored object (the load table's) to a dynamic array of curves, owned.
    std::map<CObject*, void*> keyedMaps[kKeyedMaps];
    std::unique_ptr<uoDisplayItemList> items1, items2;
    gcVec3_c direction{0, 0, 1};
    int32_t firstValue = 0, secondValue = 0;
    double factor = 1.0;
    int32_t thirdValue = 25;
    void* groups = nullptr; // dynamic array of uoWireCurveGroup_c, owned
    int32_t flag2D = 0;
    std::unique_ptr<gcXform_c> placement;
};

// What one view shows: its geometry bucket, up to two placements, view
// values, nested child buckets and (from 3217) visual properties.
//
// Stream form: the bucket; a presence word and a transform; (V >= 1290) a
// second presence word and transform; the view word; parameters 0-4; the
// flags (V < 916: 0/1 for bit 0); the child count and the children (view
// bucket objects); (2626 < V < 2650) a count and three int32 each, dropped;
// (V >= 3217) a visual-properties object. Storing writes nothing.
class TALLYREEL_API uiViewBucket_c : public CObject
{
    TR_DECLARE_SERIAL(uiViewBucket_c)
public:
    uiViewBucket_c();
    ~uiViewBucket_c() override;
    uiViewBucket_c(const uiViewBucket_c&) = delete;
    uiViewBucket_c& operator=(const uiViewBucket_c&) = delete;
    void Serialize(CArchive& ar) override;

    gcBucket_c* bucket() const { return m_bucket.get(); }
    gcXform_c* firstXform() const { return m_first.get(); }
    gcXform_c* secondXform() const { return m_second.get(); }
    int32_t viewWord() const { return m_viewWord; }
    // Null when the stream had no children.
    const std::vector<uiViewBucket_c*>* children() const { return m_children.get(); }
    // The load table's; the bucket does not free it.
    moVisualProperties_c* visualProperties() const { return m_visual; }
    int32_t parameter(int i) const { return i >= 0 && i < 6 ? m_parameters[i] : 0; }
    uint32_t flags() const { return m_flags; }
    void setViewFlag(bool on) { m_flags = on ? (m_flags | 1u) : (m_flags & ~1u); }

private:
    std::unique_ptr<gcBucket_c> m_bucket;
    std::unique_ptr<gcXform_c> m_first;
    int32_t m_viewWord = 0;
    std::unique_ptr<std::vector<uiViewBucket_c*>> m_children; // freed with suDeleteObject
    moVisualProperties_c* m_visual = nullptr;
    std::unique_ptr<gcXform_c> m_second;
    int32_t m_parameters[6] = {0, 0, 2, 0, 0, 0};
    uint32_t m_flags = 1;
};

// One view bucket object (null for a null reference); another class gives
// the bad-class exception. The object belongs to the load table.
TALLYREEL_API CArchive& operator>>(CArchive& ar, uiViewBucket_c*& object);
