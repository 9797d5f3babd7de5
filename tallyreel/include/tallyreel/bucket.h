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

#include <tallyreel/dispitem.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>

class CArchive;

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
