// document.h -- CAD document skeletons and record writers.
//
// A skeleton holds the elements the document reader looks at: the version
// elements "_MO_VERSION_<a>" (a storage, holding "History" when given) and
// "_DL_VERSION_<b>", the stream "AuxiliaryHeader", the storage
// "ThirdPtyStore", and the storage
// "Contents" with the configuration header ("CMgrHdr" below version 2070,
// else "CMgrHdr2") and "DisplayLists" in any stored form. The versions are
// parameters; the result is a CompoundWriter, so a test can add elements
// and damage before building.
//
// Record writers write one document class's archived form for a given
// document version. They are registered by name, so that the description
// command can use them; a reader's tests add a writer per class here.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/compound.h>

namespace docwriter {

// How a stream is stored.
enum class StreamForm {
    Plain,      // X
    Zlb,        // X__ZLB, block data
    Zip,        // X__Zip, block data
    ZlbImplode, // X__ZLB, implode data
    ZipImplode, // X__Zip, implode data
};

// Adds the stream at path in the given form.
void AddStream(CompoundWriter& writer, const std::string& path, const Bytes& plain, StreamForm form);

// One configuration header; the fields after the name are written when
// the version has them.
struct ConfigEntry
{
    ConfigEntry(std::u16string n = {}, int32_t s = 2)
        : name(std::move(n))
        , status(s)
    {}
    std::u16string name;
    int32_t status = 2;
    int32_t number1 = 0;
    uint32_t number2 = 0;         // from 1341
    std::u16string alternateName; // from 2037
    int32_t number3 = -1;         // from 2037
    int32_t number4 = 0;          // from 2136
    std::u16string text1, text2;  // from 2610
    int32_t number5 = 0;          // from 3928
};

struct DocumentLayout
{
    unsigned modelVersion = 5000; // 0: no "_MO_VERSION_" element
    unsigned dlVersion = 0;       // 0: no "_DL_VERSION_" element
    std::optional<Bytes> history; // the "History" stream in "_MO_VERSION_<a>"
    bool auxiliaryHeader = true;
    bool contents = true;
    bool thirdPartyStore = true; // the storage "ThirdPtyStore" (readers need four root elements for versions)
    std::optional<std::vector<ConfigEntry>> configs; // the configuration header
    std::optional<Bytes> displayLists;
    StreamForm displayListsForm = StreamForm::Plain;
};

CompoundWriter BuildDocument(const DocumentLayout& layout);

// The configuration header's archived form: the manager object and one
// header object per entry, with the fields of the given version.
void WriteConfigHeaders(ArchiveWriter& w, const std::vector<ConfigEntry>& entries, unsigned version);
// A "DisplayLists" stream that holds nothing (its present word is 0), or
// one whose present word is 1 followed by the given bytes.
Bytes EmptyDisplayLists();

// Record writers by name: (writer, arguments, document version).
using RecordWriter = std::function<void(ArchiveWriter&, const std::vector<std::string>&, unsigned)>;
void RegisterRecordWriter(const std::string& name, RecordWriter writer);
const RecordWriter* FindRecordWriter(const std::string& name);

} // namespace docwriter
