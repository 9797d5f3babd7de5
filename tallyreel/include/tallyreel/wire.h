// wire.h -- wireframe curve records: one polyline with its identifying
// integers, an optional line-font entry and (kinds 1-3) a parameter list;
// curve groups bundling lists of them; and the reading state an archive
// keeps for them (float scratch, 2D-points mode, placement transform).
//
// Records live by value in dynamic arrays (element size sizeof(record)):
// ownership of the arrays and the line font moves with the bytes.
#pragma once

#include <cstdint>
#include <vector>

#include <tallyreel/export.h>
#include <tallyreel/geom.h>

class CArchive;
struct uiLFEntry;

// Reading state of one archive: the scratch for float blocks (grown to the
// largest block met), the 2D-points flag and the placement applied to 2D
// points. The geometry bucket reader sets the flag and placement for the
// span of one bucket.
struct TALLYREEL_API uoWireReadState
{
    std::vector<float> scratch;
    int points2D = 0;
    gcXform_c placement;
};

// The archive's wire reading state (made on first use).
TALLYREEL_API uoWireReadState& uoWireState(CArchive& ar);

struct TALLYREEL_API uoWireCurve_c
{
    // Kinds 1-3 copy the parameters (may be null).
    uoWireCurve_c(int tag, int secondValue, int kind, const void* parameters, int eighthValue);
    // The readers' temporary: (-1, -1, 0, none, 0).
    uoWireCurve_c()
        : uoWireCurve_c(-1, -1, 0, nullptr, 0)
    {}

    // Reads one record into this one, replacing its points and parameters.
    void serializeIn(CArchive& ar);
    // Frees the points and parameters (the line font stays).
    void freeArrays();
    // Frees both arrays and the line font.
    void releaseAll();
    // Replaces the line font by a copy of the entry (or none).
    void setLineFont(const uiLFEntry* entry);
    void clearLineFont();

    int pointCount() const;
    const gcVec3_c* points() const { return static_cast<const gcVec3_c*>(pointsArray); }
    int parameterCount() const;
    const double* parameters() const { return static_cast<const double*>(parametersArray); }

    int32_t kind = 0;
    void* parametersArray = nullptr; // dynamic array of doubles
    void* pointsArray = nullptr;     // dynamic array of gcVec3_c
    int32_t tag = 0;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    uiLFEntry* lineFont = nullptr;
    int32_t fifthValue = 0;
    int32_t fourthValue = 0;
    int32_t sixthValue = 0;
    int32_t seventhValue = -1;
    int32_t eighthValue = 0;
};

// Frees every record's arrays and line font, sets the count to 0 and,
// unless keep is set, frees the array itself.
TALLYREEL_API void uoWireCurveListClear(void* list, bool keep);
// Reads a count and that many records, each appended to the list (made
// with capacity 8, step 16 when null) and read in place. The count must fit
// in the bytes left.
TALLYREEL_API void uoWireCurveListRead(CArchive& ar, void*& list);
// The records of uoWireCurveListRead after its count (none for n <= 0).
TALLYREEL_API void uoWireCurveListReadRecords(CArchive& ar, void*& list, int32_t n);

class TALLYREEL_API uoWireCurveGroup_c
{
public:
    // Held by value in dynamic arrays like the curves: release() frees.
    uoWireCurveGroup_c(int first, int third, int fourth, int fifth);

    void serializeIn(CArchive& ar);
    // Frees both curve lists and their records.
    void release();

    int32_t values[5] = {};
    int32_t spare = 0;
    void* curves = nullptr;       // dynamic array of uoWireCurve_c
    void* secondCurves = nullptr; // never filled by the reader
};
