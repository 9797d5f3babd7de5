// componentrecords.h -- archived forms of assembly components: the viewer
// data and the shaded data (tessellations shared by reference) with their
// array, each with the fields of a given document version (0 stands for
// 5000). The wireframe components are in wirerecords.h, the sample
// assembly lists in displistrecords.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <functional>

#include <docwriter/archive.h>
#include <docwriter/records.h>
#include <docwriter/tessrecords.h>

namespace docwriter {

struct ViewerDataForm
{
    std::u16string name = u"Part-1@Top";
    XformForm transform;
    BoxForm box;
    VisualRef visual;
    std::u16string fileName = u"part.ilfprt";
    int32_t flag9 = 0;
    uint32_t value11 = 111;
    int64_t time = 1000;
    std::u16string text13 = u"t13", text14 = u"t14";
    int32_t value15 = 15;                                                    // from 1897
    std::vector<uint32_t> numbers;                                           // from 2149
    int32_t mode = 6;                                                        // from 2725
    int32_t value18 = 18, value19 = 19;                                      // from 2725, mode not 6
    double real20 = 20.5;                                                    // from 2971
    int32_t visible = 1;                                                     // from 3531
    int32_t value6 = 66;                                                     // from 4817
    int32_t value7 = 77;                                                     // from 4820
    int32_t value23 = 23, value22 = 22;                                      // from 3551
    int32_t value24 = 24, value25 = 25;                                      // from 3555
    int32_t value16 = 16;                                                    // from 3602
    int32_t value26 = 26;                                                    // from 4271
    int32_t value27 = 27;                                                    // from 4366
    std::u16string texts28[3] = {u"a", u"b", u"c"};                          // from 4804
    std::vector<std::u16string> names;                                       // from 4832
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> map; // from 4835
    int32_t value33 = 33;                                                    // from 4841
};
// The record's own form (no object tag).
void WriteViewerData(ArchiveWriter& w, const ViewerDataForm& f, unsigned version);
// What a component holds: below 931 name, transform, box and visual
// properties only; else the record's own form.
void WriteComponentViewer(ArchiveWriter& w, const ViewerDataForm& f, unsigned version);

// Objects that several records refer to, by their index in a list of
// forms: the first use writes the object, later uses a reference.
class SharedObjects
{
public:
    // Index -1 writes a null object; writeNew writes the object and
    // answers its archive index.
    void write(ArchiveWriter& w, int index, const std::function<uint32_t(ArchiveWriter&)>& writeNew);

private:
    std::map<int, uint32_t> m_written;
};

struct ShadedComponentForm
{
    std::string className = "uoTempAssemblySHDData_c";
    ViewerDataForm viewer;
    int tess = 0;                                // index into the array's tessellations; -1 null
    int32_t componentValue = 31;                 // from 3183
    std::vector<VisualPropertiesForm> objects;   // from 3551
    std::shared_ptr<ShadedComponentForm> nested; // from 3551 (null object when none)
    int32_t componentValue2 = 39;                // from 3959
    std::vector<DecalRecordForm> decals;         // from 4056
    int32_t configIndex = -1;                    // from 4336
    std::vector<int32_t> intList;                // from 4528
};
// The object up to its nested data, and what follows the nested data: a
// chain of nested components can be written level by level.
void WriteShadedHead(ArchiveWriter& w, const ShadedComponentForm& c, SharedObjects& shared,
                     const std::vector<PartForm>& parts, unsigned version);
void WriteShadedTail(ArchiveWriter& w, const ShadedComponentForm& c, unsigned version);
void WriteShadedComponent(ArchiveWriter& w, const ShadedComponentForm& c, SharedObjects& shared,
                          const std::vector<PartForm>& parts, unsigned version);

struct ShadedArrayForm
{
    std::vector<PartForm> tessellations;
    std::vector<std::optional<ShadedComponentForm>> components; // null slots allowed
};
// The array's own form (a count, then each component), as the lists hold it.
void WriteShadedArray(ArchiveWriter& w, const ShadedArrayForm& a, unsigned version);

} // namespace docwriter
