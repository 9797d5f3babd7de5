// wirerecords.h -- writes wireframe curve records and curve groups in their
// stream forms at a document version, and the analytic face and edge objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/componentrecords.h>
#include <docwriter/displistrecords.h>
#include <docwriter/linefontrecords.h>
#include <docwriter/records.h>
#include <docwriter/tessrecords.h>

namespace docwriter {

struct WireCurveForm
{
    int32_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // first to eighth
    // Stored floats: 2 or 3 per point (the reader's mode decides).
    std::vector<float> coords;
    int32_t pointCount = 0;
    std::optional<LFEntryForm> lineFont;
    int32_t kind = 0;
    std::vector<double> parameters; // written for kinds 1-3
};
void WriteWireCurve(ArchiveWriter& w, const WireCurveForm& c, unsigned version);

struct WireGroupForm
{
    int32_t values[5] = {11, 12, 13, 14, 15};
    std::vector<WireCurveForm> curves;
};
void WriteWireGroup(ArchiveWriter& w, const WireGroupForm& g, unsigned version);

// An analytic edge object: class name ("gcFCLine_c", "gcFCCircle_c",
// "gcFCEllipse_c" or "gcFCEdgeData_c"), the edge fields (two points, int,
// box as centre, maximum, minimum, radius, int), then `own` doubles.
struct AnalyticEdgeForm
{
    std::string className = "gcFCLine_c";
    double points[6] = {0, 0, 0, 1, 0, 0};
    int32_t first = 1, second = 2;
    double box[10] = {0.5, 0, 0, 1, 0, 0, 0, 0, 0, 0.5};
    std::vector<double> own;
};
void WriteAnalyticEdge(ArchiveWriter& w, const AnalyticEdgeForm& e);

// An analytic face object: class name, its edges, then `own` doubles.
struct AnalyticFaceForm
{
    std::string className = "gcFCPlane_c";
    std::vector<AnalyticEdgeForm> edges;
    std::vector<double> own;
};
void WriteAnalyticFace(ArchiveWriter& w, const AnalyticFaceForm& f);

// A view geometry bucket at a version (fields the version does not store
// are left out).
struct BucketForm
{
    double direction[3] = {0, 0, 1};
    int32_t values[3] = {1, 2, 25};
    double factor = 1.5;
    int32_t flag2D = 0;
    XformForm placement;
    std::vector<WireCurveForm> curveLists[13]; // index 0 is list 1
    std::vector<WireGroupForm> groups;
    std::vector<DisplayItemForm> items1, items2;
    int32_t word = 1;
    std::vector<std::pair<uint16_t, std::u16string>> strings;
    struct KeyedEntry
    {
        AnalyticFaceForm key;
        std::vector<WireCurveForm> curves;
    };
    std::vector<KeyedEntry> keyed[4];
    std::optional<int32_t> keyedCountOverride[4]; // stored in place of the count (entries then not written)
};
void WriteBucket(ArchiveWriter& w, const BucketForm& b, unsigned version);

// A view bucket object ("uiViewBucket_c") at a version.
struct ViewBucketForm
{
    BucketForm bucket;
    std::optional<XformForm> first, second;
    int32_t viewWord = 7;
    int32_t parameters[5] = {10, 11, 12, 13, 14};
    uint32_t flags = 0x10; // below 916 written as 0/1 for bit 0
    std::vector<ViewBucketForm> children;
    std::vector<int32_t> droppedTriples;        // 2627-2649: three values each
    std::optional<VisualPropertiesForm> visual; // from 3217 (else null)
};
// Answers the bucket's object index.
uint32_t WriteViewBucket(ArchiveWriter& w, const ViewBucketForm& b, unsigned version);

// A wireframe component object ("uoTempAssemblyWFRData_c").
struct WireComponentForm
{
    ViewerDataForm viewer;
    int bucket = 0; // index into the array's buckets; -1 null
    std::vector<WireCurveForm> curves;
    std::optional<int32_t> curveCount; // written in place of the curves' number
    int32_t wfrValue = 0x3F3;
};
void WriteWireComponent(ArchiveWriter& w, const WireComponentForm& c, SharedObjects& shared,
                        const std::vector<ViewBucketForm>& buckets, unsigned version);

struct WireArrayForm
{
    std::vector<ViewBucketForm> buckets;
    std::vector<WireComponentForm> components;
};
// The array as an object ("uoTempAssemblyWFRDataArray_c").
void WriteWireArray(ArchiveWriter& w, const WireArrayForm& a, unsigned version);

} // namespace docwriter
