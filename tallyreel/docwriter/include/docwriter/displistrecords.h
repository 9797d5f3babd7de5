// displistrecords.h -- archived forms of display items and display item
// lists, the layer manager, the line-font manager and the whole
// "DisplayLists" stream, each with the fields of a given document version
// (0 stands for 5000).
//
// Display item fields come from counters, so a misplaced read shows: the
// k-th vector written is (k + 0.5, -(k + 0.25), 2k + 1), the k-th double
// 10.5 + k, the k-th int32 (and uint32 value) 100 + k, the k-th float
// value 0.5 k, each counted from 0 per item in stream order. Frames are
// translations (1, 2, 3) with scale 2.
//
// Registered record writers (description language, "record NAME ARGS"):
//   dispitems K...                 a display item list of items of kinds K
//   layermgr N                     a layer manager of N layers "Ln"
//   linefontmgr                    a line-font manager of three entries
//   displists                      the sample part lists (present word on)
//   bracketlists                   the sample bracket part (below)
//   assemblylists                  the sample assembly (below)
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/componentrecords.h>
#include <docwriter/document.h>
#include <docwriter/linefontrecords.h>
#include <docwriter/records.h>
#include <docwriter/scenerecords.h>
#include <docwriter/tessrecords.h>

namespace docwriter {

struct DisplayItemForm
{
    int32_t kind = 0;
    int32_t leading = 0x1EAD;     // the skipped int32
    int32_t count = 2;            // points of 5, 6, 31; identifiers of 23
    std::u16string text = u"abc"; // every kind's (first) text
    std::u16string text2 = u"de"; // kind 19's second text
    uint32_t word = 1;            // 4: the flag word (byte from 3065); 18, 19: frame word; 23: no-list flag
    uint32_t bit = 1;             // 18: the bit word
    int16_t valuesFlag = 1;       // 7, 15, 18: float values follow
    std::optional<uint32_t> valueCount; // 18 from 2796 (else characters - 1)
    LineFontChoiceForm choice{7, 0.5f, 0x10007};
};
void WriteDisplayItem(ArchiveWriter& w, const DisplayItemForm& item, unsigned version);
// A count, then the items.
void WriteDisplayItemList(ArchiveWriter& w, const std::vector<DisplayItemForm>& items, unsigned version);
// The vector, double and int32 the counters give for k.
void ItemVector(int k, double out[3]);
inline double ItemReal(int k)
{
    return 10.5 + k;
}
inline int32_t ItemInt(int k)
{
    return 100 + k;
}

struct LayerMgrForm
{
    std::vector<std::pair<int32_t, std::u16string>> names;
    std::vector<std::pair<int32_t, int32_t>> values;
};
void WriteLayerMgr(ArchiveWriter& w, const LayerMgrForm& layers);

struct LineFontMgrForm
{
    // Line type and configuration (null when absent).
    std::vector<std::pair<std::u16string, std::optional<LFConfigForm>>> entries;
};
void WriteLineFontMgr(ArchiveWriter& w, const LineFontMgrForm& fonts, unsigned version);

struct DisplayRecordForm
{
    int32_t skipped = 0x51;
    XformForm view, view2;
    std::u16string text = u"View";
    int32_t skipped2 = 0x52;
    int32_t configValue = 5;
    int32_t configFlag = 1;             // from 2375
    std::optional<LayerMgrForm> object; // the per-configuration object (null when none)
    std::vector<DisplayItemForm> items; // from 773
};

struct DisplayListsForm
{
    int32_t present = 1;
    std::optional<int32_t> recordCount; // written in place of the records' number
    BoxForm bounds;
    double skipped = 0.75;                    // from 4043
    std::vector<DisplayItemForm> oldItems;    // below 773
    std::optional<ModelEnvForm> modelEnv;     // null when absent
    std::optional<LineFontMgrForm> lineFonts; // from 767; null when absent
    XformForm modelXform;                     // from 3229
    std::vector<DisplayRecordForm> records;
    int32_t more = 1;
    int lights = 1;                    // sample point lights; -1: no array
    std::vector<LightForm> lightForms; // when not empty: these lights in place of the samples
    std::optional<VisualPropertiesForm> appearance;
    bool assembly = false; // the shaded data of `components` in place of the part
    ShadedArrayForm components;
    PartForm part;
    std::vector<std::optional<SketchBitmapForm>> sketches; // from 1900
    std::optional<int32_t> sketchCount;                    // written in place of the pictures' number
    int32_t item16 = 0x16;                                 // from 4590
    int32_t sceneKind = 0;                                 // from 3935
    std::optional<RendererSceneForm> scene;                // written after the kind
};
Bytes WriteDisplayLists(const DisplayListsForm& lists, unsigned version);
// Lists with two records (a layer manager and items of every read kind in
// the first), a line-font manager, a light, the appearance, a part of one
// face, one sketch picture and a spherical scene.
DisplayListsForm SampleDisplayLists(unsigned version);
// A small bracket for the loaders: an L of two plates (one body, four
// faces of one strip each), a steel part appearance, a painted face and a
// wooden face with renderer materials, a decal on face 3, a directional and
// a spot light, a gradient background.
DisplayListsForm SampleBracketLists();
// An assembly of two parts: a bracket (one body of two quads, faces 1 and
// 2, appearances under configurations 0 and 1) placed three times ("Frame"
// twice in configuration 0, once in 1 with its own red appearance, one of
// them inside "Sub-1@Frame"), a plate placed hidden and as "Render" with a
// component decal on face 1; a component without a tessellation and one in
// a configuration the bracket has no appearance for. A point light, a
// textured appearance with a renderer material, and a scene the assembly
// does not take over.
DisplayListsForm SampleAssemblyLists();
// A quad as one strip (four vertices: corners in strip order), its normal
// and texture points (0 0, 1 0, 0 1, 1 1).
FaceForm Quad(const std::array<float, 12>& corners, const std::array<float, 3>& normal, int32_t faceId);
// A plastic look of that colour, named after the text.
VisualPropertiesForm Look(uint32_t colour, const std::u16string& name);
// Every kind the reader makes a payload for.
std::vector<int32_t> ReadDisplayKinds();

void RegisterDisplayListRecordWriters(std::map<std::string, RecordWriter>& registry);

} // namespace docwriter
