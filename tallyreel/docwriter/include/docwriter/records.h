// records.h -- archived forms of the document objects: geometry records,
// boxes, view objects and object arrays, each with the fields of a given
// document version (0 stands for 5000, as in the reader).
//
// Registered record writers (description language, "record NAME ARGS"):
//   vec3 X Y Z                     three doubles
//   axis PX PY PZ DX DY DZ         point and direction
//   pointdir P(3) D(3) R A         point, direction, radius, angle
//   xform TX TY TZ S               transform without rotation (34 bytes)
//   xform R(9) TX TY TZ S          with rotation rows (106 bytes)
//   box C(3) MAX(3) MIN(3) R       bounds record (80 bytes)
//   nodename NAME                  moNodeName_c object
//   splitter ROWS COLS             uiSplitterInfo_c object, sample panes
//   modelenv NAME ROWS COLS        uiUserModelEnv_c object, sample layouts
//   obarray N                      presence flag 1, N node names; N < 0:
//                                  flag 0
//   material                       the sample material (texture,
//                                  appearance, four user properties)
//   material-plain                 a material without texture and
//                                  appearance, factors 0.5 0.6 0.7 0.8
//   light CLASS                    the sample light of that class
//                                  (moLight_c, moSpotLight_c, ...)
//   decalrecord                    the sample decal appearance record
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/document.h>

namespace docwriter {

struct XformForm
{
    bool hasRotation = false;
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double translation[3] = {};
    double scale = 1.0;
    uint8_t trailing = 0;
};

struct BoxForm
{
    double centre[3] = {};
    double maximum[3] = {-1, -1, -1};
    double minimum[3] = {1, 1, 1};
    double radius = -2.0;
};

struct PaneForm
{
    XformForm view, second;
    uint16_t word = 0;
    uint16_t mode = 0;   // from 1117
    double value = 0;    // from 438
    std::u16string name; // from 3035
};

struct SplitterForm
{
    uint16_t rows = 1, columns = 1;
    uint16_t words[6] = {};
    std::vector<PaneForm> panes; // written as given (rows x columns of them)
};

struct ModelEnvForm
{
    std::u16string name;
    SplitterForm mainLayout;
    int32_t words[5] = {};     // two from 904, two from 2278, one from 3926
    SplitterForm secondLayout; // from 1301
};

void WriteVec3(ArchiveWriter& w, const double v[3]);
void WriteXform(ArchiveWriter& w, const XformForm& xf);
void WriteAxis(ArchiveWriter& w, const double point[3], const double direction[3]);
void WritePointDir(ArchiveWriter& w, const double point[3], const double direction[3], double radius,
                   double angle);
void WriteBox(ArchiveWriter& w, const BoxForm& box);

// The fields of one splitter layout (no object tag).
void WriteSplitterFields(ArchiveWriter& w, const SplitterForm& s, unsigned version);
void WriteSplitter(ArchiveWriter& w, const SplitterForm& s, unsigned version);
void WriteModelEnv(ArchiveWriter& w, const ModelEnvForm& env, unsigned version);
void WriteNodeName(ArchiveWriter& w, const std::u16string& name);
// A layout of rows x columns panes whose fields are made from the pane
// number (transforms, word 10 + n, value n + 0.5, name "pane n"), every
// mode `mode`.
SplitterForm SampleSplitter(uint16_t rows, uint16_t columns, uint16_t mode = 7);

// An optional object array: the presence flag, then the count and each
// element (written by `element`).
void WriteOptionalArray(ArchiveWriter& w, bool present, size_t count,
                        const std::function<void(ArchiveWriter&, size_t)>& element);

// ---- Materials, lights and decal records (records_material.cpp) ----

// One user property: kind 0 writes `real`, 1 `integer`, 2 `text`, any
// other kind nothing more.
struct UserPropertyForm
{
    int32_t kind = 0;
    float real = 0;
    int32_t integer = 0;
    std::u16string text;
};

struct TextureForm
{
    double size[2] = {1, 1};
    double mappingPair[4] = {};   // axis 0 pair, axis 1 pair
    double mappingTriple[6] = {}; // axis 0 triple, axis 1 triple
    double rotationDegrees = 0;
    std::u16string fileName;
    int16_t kind = 0;
    int32_t flag = 1;
    double param[2] = {}; // from 3870
};

struct AppearanceForm
{
    int32_t link[2] = {};
    std::u16string name;
    uint8_t mappingKind = 2;
    int32_t colour = 0xFFFFFF;
    float frame[10] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // axisU, axisV, origin, mapping scale
    int32_t index = -1;                               // from 4178
    float reflection = 0.7f;                          // from 4178
    float aux1 = 0;                                   // from 4258
    float aux2to4[3] = {};                            // from 4288
    int32_t auxMode = 0;                              // from 4288
    float aux5 = 0, aux6 = 0;                         // from 4453, as the rest of this group
    std::u16string imageFile;
    uint32_t specularColour = 0xFFFFFF;
    float roughness = 0, refractionIndex = 0;
    std::u16string bumpFile;
    float gatedValue1 = 0, gatedValue2 = 0, luminous = 0;
    uint32_t flags = 0;
    float transparencyRoughness = 0; // from 4474, as the next two
    int32_t finishIndex = 0;
    float aux7to14[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    float knurlSize = 1, aux16 = 90; // from 4511
    float dimpleSize = 1;            // from 4525
};

struct MaterialForm
{
    std::u16string materialName, name;
    double factors[4] = {1, 1, 1, 0.3125};    // ambient, diffuse, specular, shininess
    double transparency = 0, emission = 0;    // from 371
    std::optional<TextureForm> texture;       // presence word from 2360
    int32_t options[5] = {1, 0, 1, 1, 1};     // from 2389
    std::u16string extraText;                 // from 2566
    int32_t option6 = 1;                      // from 3508
    std::optional<AppearanceForm> appearance; // presence word from 3870
    std::vector<UserPropertyForm> userProperties;
};

// A light of any class: the base fields, then the fields of the class.
struct LightForm
{
    std::string className = "moLight_c";
    double intensity = 0, value1 = 0, value2 = 0;
    // The older form (below 1064) only.
    double s = 0, t = 0, u = 0;
    double P[3] = {}, Q[3] = {}, R[3] = {};
    uint32_t colour = 0xFFFFFF;
    int32_t number1 = 0, flag = 0, number2 = 0; // flag and number2 from 1064
    int32_t number3 = 0;                        // from 1106
    std::u16string name, secondName;            // from 381; the second not from 1031 to 1107
    int32_t skipped = 0;                        // from 3265 to 4501
    int32_t enabled = 0;                        // from 4502
    int32_t number4 = 0;                        // from 3330
    int32_t enabledAgain = 0;                   // from 4516, as the next three
    double radiance = 0;
    int32_t shadows = 0;
    double shadowSamples = 0;
    std::vector<UserPropertyForm> userProperties;
    int32_t lightNumber = 0; // from 4598
    // Direction lights.
    double direction[3] = {}; // from 1064
    double spread = 0;        // from 4516
    // Point and spot lights.
    double position[3] = {}; // from 1064
    int32_t volumetrics = 0; // from 4516, as the volume values
    double volumeSamples = 0;
    double pointRadius = 0, volumeRadius = 0;
    // Spot lights.
    double target[3] = {};                                    // from 1064
    double coneHalfAngle = 0;                                 // from 1064
    double spotValue2 = 0, spotVector[3] = {}, spotScale = 0; // from 1087
    double spotEdge = 0, spotRadius = 0, volumeHeight = 0;    // from 4516
};

struct PlacementForm
{
    int32_t faceId = 0;
    float transU = 0, transV = 0, angleUV = 0;
    float rotationDegrees = 0, offsetU = 0, offsetV = 0; // from 4828
    int32_t mirror = 0;                                  // from 4828
};

struct DecalRecordForm
{
    uint8_t mappingType = 2;
    float frame[10] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::u16string maskFile;
    uint8_t maskMode = 0;
    int32_t maskInvert = 0;
    std::vector<int32_t> maskColours;
    std::optional<uint32_t> colourCount; // written in place of the list's size
    TextureForm texture;
    MaterialForm material;
    std::vector<PlacementForm> placements;
    std::optional<int32_t> placementCount; // written in place of the list's size
    int32_t useUnderlyingAppearance = 1;   // from 4504
    int32_t decalId = 0;                   // from 4540
};

void WriteUserProperties(ArchiveWriter& w, const std::vector<UserPropertyForm>& properties);
void WriteTexture(ArchiveWriter& w, const TextureForm& texture, unsigned version);
void WriteAppearance(ArchiveWriter& w, const AppearanceForm& appearance, unsigned version);
void WriteMaterial(ArchiveWriter& w, const MaterialForm& material, unsigned version);
// The light object (tag and fields).
void WriteLight(ArchiveWriter& w, const LightForm& light, unsigned version);
void WriteDecalRecord(ArchiveWriter& w, const DecalRecordForm& record, unsigned version);

// Samples whose every field differs from its default: a texture (kind
// 0xFFFF), an appearance (image and bump files below a data folder), a
// material holding both and user properties of kinds 0, 1, 2 and 7, a
// light of the class, a decal record with two colours and two placements.
TextureForm SampleTexture();
AppearanceForm SampleAppearance();
MaterialForm SampleMaterial();
LightForm SampleLight(const std::string& className);
DecalRecordForm SampleDecalRecord();

// Adds the writers above to the registry (document.cpp calls it).
void RegisterObjectRecordWriters(std::map<std::string, RecordWriter>& registry);
void RegisterMaterialRecordWriters(std::map<std::string, RecordWriter>& registry);

} // namespace docwriter
