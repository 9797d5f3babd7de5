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

struct ConfigEntry
{
    std::u16string name;
    int32_t status = 2;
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
