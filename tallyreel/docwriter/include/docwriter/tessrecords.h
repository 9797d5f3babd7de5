// tessrecords.h -- archived forms of stored arrays, visual properties and
// the part, body and face tessellation records, each with the fields of a
// given document version (0 stands for 5000).
//
// Registered record writers (description language, "record NAME ARGS"):
//   visprops                       the sample visual-properties object
//   tesspart BODIES FACES          a part of BODIES bodies of FACES sample
//                                  faces each (one triangle strip per face)
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/document.h>
#include <docwriter/records.h>

namespace docwriter {

// A stored array: element size (0: none, nothing more), step, type, count,
// then the element bytes.
struct StoredArrayForm
{
    int32_t elementSize = 0;
    int32_t step = 1, type = 1;
    int32_t count = 0;
    Bytes elements;
};
void WriteStoredArray(ArchiveWriter& w, const StoredArrayForm& a);
StoredArrayForm IntArray(const std::vector<int32_t>& values);
StoredArrayForm FloatArray(const std::vector<float>& values, int32_t perElement);

struct VisualPropertiesForm
{
    uint32_t colour = 0xC0C0C0; // from 145
    uint32_t mode = 0;          // from 212
    uint32_t thirdColour = 0;   // from 173
    MaterialForm material;
    std::u16string firstName; // from 2860, as suppressed
    int32_t suppressed = 0;
    int32_t applied = 1;       // from 2900
    std::u16string secondName; // from 2902
    int32_t extra1 = 0;        // from 3506
    int32_t dropped = 0;       // 3669 to 4177
    int32_t extra2 = 0;        // from 4178
};
// The object (tag and fields); answers its index.
uint32_t WriteVisualProperties(ArchiveWriter& w, const VisualPropertiesForm& p, unsigned version);

// A visual-properties object in a record: null, a new object, or a
// reference to the object of that index written before.
using VisualRef = std::variant<std::monostate, VisualPropertiesForm, uint32_t>;
void WriteVisualRef(ArchiveWriter& w, const VisualRef& ref, unsigned version);

struct AuxForm
{
    int32_t a = 0, b = 0, c = 0;
    StoredArrayForm arrays[5];
    std::optional<std::array<double, 9>> vectors; // from 2418
};

struct FaceRecordForm
{
    int32_t tag = 0, stripCount = 0;
    StoredArrayForm stripLengths, positions, normals;
    StoredArrayForm stripCodes, stripCodeCounts; // from 990
    StoredArrayForm stripFlags;                  // from 1332
    StoredArrayForm legacy1, legacy2;            // 1254 to 2672
    StoredArrayForm oldParams;                   // below 817
    std::optional<std::vector<float>> params;    // from 817
    int32_t value1 = 0, value2 = 0;
    BoxForm box;
    double legacyDouble = 0; // below 4458
    int32_t legacyFlag = 0;  // 1182 to 2011
    int32_t legacyMark = 0;  // from 1254
    StoredArrayForm dropped; // 1276 to 3181
    int32_t value3 = 0, value4 = 0, value5 = 0, value6 = 0;
    float floats[4] = {};
    std::optional<StoredArrayForm> uvs;                                 // from 2305
    std::optional<std::pair<StoredArrayForm, StoredArrayForm>> extra12; // from 2305
    std::optional<std::pair<StoredArrayForm, StoredArrayForm>> extra34; // from 4249
    std::optional<AuxForm> aux;                                         // from 2407
    std::optional<std::u16string> droppedNodeName;                      // 2597 to 3195; null when unset
};
void WriteFaceRecord(ArchiveWriter& w, const FaceRecordForm& f, unsigned version);

struct FaceForm
{
    FaceRecordForm tess;
    std::vector<std::pair<int32_t, VisualRef>> visualProperties; // below 4271 the first only
    int32_t faceId = 0;                                          // from 4056
    int32_t faceValue2 = -1;                                     // from 4477
    std::vector<std::pair<int32_t, int32_t>> values;             // from 4611
};

struct BodyPropForm
{
    int32_t key = -1;
    VisualRef visualProperties;
    int32_t shown = 1, value1 = 3, value2 = 1, value3 = 1; // from 4342
};

struct BodyForm
{
    std::vector<FaceForm> faces;
    int nestedBodies = 0; // empty bodies written into the face array after the faces
    int32_t flag = 0, bodyValue = 0, value3 = 0;
    std::vector<BodyPropForm> props; // 2891 to 4270 the first only
    std::vector<DecalRecordForm> decals;
};

struct PartForm
{
    std::vector<BodyForm> bodies;
    std::vector<std::pair<int32_t, VisualRef>> visualProperties; // 998 to 4270 the first only
    int64_t stamp = 0;                                           // from 1271
    std::vector<int32_t> listA, listB;                           // from 2131, equal sizes
    std::vector<DecalRecordForm> decals;                         // from 4056
    int32_t configIndex = -1;                                    // from 4336
    int32_t trailingValue = 0;                                   // from 4861
};

void WriteFace(ArchiveWriter& w, const FaceForm& f, unsigned version);
void WriteBody(ArchiveWriter& w, const BodyForm& b, unsigned version);
// The part object; answers its index.
uint32_t WritePart(ArchiveWriter& w, const PartForm& p, unsigned version);
// A uint32 count, then the decal records.
void WriteDecals(ArchiveWriter& w, const std::vector<DecalRecordForm>& decals, unsigned version);
// The part's fields without its object tag (as the display lists hold it).
void WritePartFields(ArchiveWriter& w, const PartForm& p, unsigned version);

// A face of one strip of `vertices` vertices (positions (i, 2i, 3i),
// normals (0, 0, 1), uvs (i, -i)) and the sample appearance under -1.
FaceForm SampleFace(int vertices, int32_t faceId);
VisualPropertiesForm SampleVisualProperties();

void RegisterTessRecordWriters(std::map<std::string, RecordWriter>& registry);

} // namespace docwriter
