// document.cpp -- skeletons and the record writers of the document classes.
#include <stdexcept>

#include <docwriter/compress.h>
#include <docwriter/document.h>
#include <docwriter/olerecords.h>
#include <docwriter/records.h>

namespace docwriter {

void AddStream(CompoundWriter& writer, const std::string& path, const Bytes& plain, StreamForm form)
{
    switch (form) {
    case StreamForm::Plain:
        writer.addStream(path, plain);
        break;
    case StreamForm::Zlb:
        writer.addStream(path + "__ZLB", BlockEncode(plain).bytes);
        break;
    case StreamForm::Zip:
        writer.addStream(path + "__Zip", BlockEncode(plain).bytes);
        break;
    case StreamForm::ZlbImplode:
        writer.addStream(path + "__ZLB", ImplodeLiterals(plain));
        break;
    case StreamForm::ZipImplode:
        writer.addStream(path + "__Zip", ImplodeLiterals(plain));
        break;
    }
}

CompoundWriter BuildDocument(const DocumentLayout& layout)
{
    CompoundWriter w;
    if (layout.modelVersion) {
        std::string name = "_MO_VERSION_" + std::to_string(layout.modelVersion);
        w.addStorage(name);
        if (layout.history)
            w.addStream(name + "/History", *layout.history);
    }
    if (layout.dlVersion)
        w.addStorage("_DL_VERSION_" + std::to_string(layout.dlVersion));
    if (layout.auxiliaryHeader)
        w.addStream("AuxiliaryHeader", Bytes(4, 0));
    if (layout.thirdPartyStore)
        w.addStorage("ThirdPtyStore");
    if (layout.contents) {
        w.addStorage("Contents");
        if (layout.configs) {
            ArchiveWriter a;
            WriteConfigHeaders(a, *layout.configs, layout.modelVersion);
            w.addStream(layout.modelVersion < 2070 ? "Contents/CMgrHdr" : "Contents/CMgrHdr2", a.bytes());
        }
        if (layout.displayLists)
            AddStream(w, "Contents/DisplayLists", *layout.displayLists, layout.displayListsForm);
    }
    return w;
}

void WriteConfigHeaders(ArchiveWriter& w, const std::vector<ConfigEntry>& entries, unsigned version)
{
    unsigned v = version == 0 ? 5000 : version;
    w.beginObject("dmConfigMgrHeader_c", 1);
    w.count(entries.size());
    for (const ConfigEntry& e : entries) {
        w.beginObject("dmConfigHeader_c", 1);
        w.i32(e.status).wideString(e.name).i32(e.number1);
        if (v >= 1341)
            w.u32(e.number2);
        if (v >= 2037)
            w.wideString(e.alternateName).i32(e.number3);
        if (v >= 2136)
            w.i32(e.number4);
        if (v >= 2610)
            w.wideString(e.text1).wideString(e.text2);
        if (v >= 3928)
            w.i32(e.number5);
    }
}

Bytes EmptyDisplayLists()
{
    return Bytes(4, 0);
}

namespace {

std::map<std::string, RecordWriter>& Registry()
{
    static std::map<std::string, RecordWriter> registry = [] {
        std::map<std::string, RecordWriter> r;
        // record configs NAME:STATUS ...
        r["configs"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
            std::vector<ConfigEntry> entries;
            for (const std::string& a : args) {
                size_t colon = a.rfind(':');
                ConfigEntry e;
                std::string name = colon == std::string::npos ? a : a.substr(0, colon);
                e.name.assign(name.begin(), name.end());
                e.status = colon == std::string::npos ? 2 : std::stoi(a.substr(colon + 1));
                entries.push_back(e);
            }
            WriteConfigHeaders(w, entries, version);
        };
        RegisterObjectRecordWriters(r);
        RegisterOleRecordWriters(r);
        return r;
    }();
    return registry;
}

} // namespace

void RegisterRecordWriter(const std::string& name, RecordWriter writer)
{
    Registry()[name] = std::move(writer);
}

const RecordWriter* FindRecordWriter(const std::string& name)
{
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

} // namespace docwriter
