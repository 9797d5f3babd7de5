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
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// Adds the writers above to the registry (document.cpp calls it).
void RegisterObjectRecordWriters(std::map<std::string, RecordWriter>& registry);

} // namespace docwriter
