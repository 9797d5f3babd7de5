// records.cpp -- archived forms of geometry records, boxes, view objects
// and object arrays.
#include <stdexcept>

#include <docwriter/linefontrecords.h>
#include <docwriter/scenerecords.h>
#include <docwriter/displistrecords.h>
#include <docwriter/records.h>
#include <docwriter/tessrecords.h>

namespace docwriter {

namespace {

unsigned Effective(unsigned version)
{
    return version == 0 ? 5000 : version;
}

std::vector<double> Numbers(const std::vector<std::string>& args, size_t from = 0)
{
    std::vector<double> out;
    for (size_t i = from; i < args.size(); i++)
        out.push_back(std::stod(args[i]));
    return out;
}

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

void Need(const std::string& name, size_t got, size_t want)
{
    if (got != want)
        throw std::runtime_error("record " + name + " takes " + std::to_string(want) + " numbers");
}

} // namespace

void WriteVec3(ArchiveWriter& w, const double v[3])
{
    w.f64(v[0]).f64(v[1]).f64(v[2]);
}

void WriteXform(ArchiveWriter& w, const XformForm& xf)
{
    w.u8(xf.hasRotation ? 1 : 0);
    if (xf.hasRotation)
        for (double v : xf.rows)
            w.f64(v);
    WriteVec3(w, xf.translation);
    w.f64(xf.scale).u8(xf.trailing);
}

void WriteAxis(ArchiveWriter& w, const double point[3], const double direction[3])
{
    WriteVec3(w, point);
    WriteVec3(w, direction);
}

void WritePointDir(ArchiveWriter& w, const double point[3], const double direction[3], double radius,
                   double angle)
{
    WriteAxis(w, point, direction);
    w.f64(radius).f64(angle);
}

void WriteBox(ArchiveWriter& w, const BoxForm& box)
{
    WriteVec3(w, box.centre);
    WriteVec3(w, box.maximum);
    WriteVec3(w, box.minimum);
    w.f64(box.radius);
}

void WriteSplitterFields(ArchiveWriter& w, const SplitterForm& s, unsigned version)
{
    unsigned v = Effective(version);
    w.u16(s.rows).u16(s.columns);
    for (uint16_t word : s.words)
        w.u16(word);
    for (const PaneForm& p : s.panes) {
        WriteXform(w, p.view);
        WriteXform(w, p.second);
        w.u16(p.word);
        if (v >= 1117)
            w.u16(p.mode);
        if (v >= 438)
            w.f64(p.value);
        if (v >= 3035)
            w.wideString(p.name);
    }
}

void WriteSplitter(ArchiveWriter& w, const SplitterForm& s, unsigned version)
{
    w.beginObject("uiSplitterInfo_c", 1);
    WriteSplitterFields(w, s, version);
}

void WriteModelEnv(ArchiveWriter& w, const ModelEnvForm& env, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject("uiUserModelEnv_c", 1);
    w.wideString(env.name);
    WriteSplitterFields(w, env.mainLayout, version);
    if (v >= 904)
        w.i32(env.words[0]).i32(env.words[1]);
    if (v >= 1301)
        WriteSplitterFields(w, env.secondLayout, version);
    if (v >= 2278)
        w.i32(env.words[2]).i32(env.words[3]);
    if (v >= 3926)
        w.i32(env.words[4]);
}

void WriteNodeName(ArchiveWriter& w, const std::u16string& name)
{
    w.beginObject("moNodeName_c", 1);
    w.wideString(name);
}

SplitterForm SampleSplitter(uint16_t rows, uint16_t columns, uint16_t mode)
{
    SplitterForm s;
    s.rows = rows, s.columns = columns;
    for (int i = 0; i < 6; i++)
        s.words[i] = uint16_t(100 + i);
    for (unsigned n = 0; n < unsigned(rows) * columns; n++) {
        PaneForm p;
        p.view.translation[0] = n, p.view.translation[1] = n + 1, p.view.translation[2] = n + 2;
        p.view.scale = 1 + n;
        p.second.hasRotation = true; // a quarter turn about z
        const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
        std::copy(quarter, quarter + 9, p.second.rows);
        p.second.translation[2] = -double(n);
        p.word = uint16_t(10 + n);
        p.mode = mode;
        p.value = n + 0.5;
        p.name = u"pane " + Wide(std::to_string(n));
        s.panes.push_back(p);
    }
    return s;
}

void WriteOptionalArray(ArchiveWriter& w, bool present, size_t count,
                        const std::function<void(ArchiveWriter&, size_t)>& element)
{
    w.i32(present ? 1 : 0);
    if (!present)
        return;
    w.count(count);
    for (size_t i = 0; i < count; i++)
        element(w, i);
}

void RegisterObjectRecordWriters(std::map<std::string, RecordWriter>& r)
{
    RegisterMaterialRecordWriters(r);
    RegisterTessRecordWriters(r);
    RegisterLineFontRecordWriters(r);
    RegisterSceneRecordWriters(r);
    RegisterDisplayListRecordWriters(r);
    r["vec3"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        std::vector<double> n = Numbers(args);
        Need("vec3", n.size(), 3);
        WriteVec3(w, n.data());
    };
    r["axis"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        std::vector<double> n = Numbers(args);
        Need("axis", n.size(), 6);
        WriteAxis(w, n.data(), n.data() + 3);
    };
    r["pointdir"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        std::vector<double> n = Numbers(args);
        Need("pointdir", n.size(), 8);
        WritePointDir(w, n.data(), n.data() + 3, n[6], n[7]);
    };
    r["xform"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        std::vector<double> n = Numbers(args);
        XformForm xf;
        size_t at = 0;
        if (n.size() == 13) {
            xf.hasRotation = true;
            std::copy(n.begin(), n.begin() + 9, xf.rows);
            at = 9;
        } else {
            Need("xform", n.size(), 4);
        }
        std::copy(n.begin() + long(at), n.begin() + long(at) + 3, xf.translation);
        xf.scale = n[at + 3];
        WriteXform(w, xf);
    };
    r["box"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        std::vector<double> n = Numbers(args);
        Need("box", n.size(), 10);
        BoxForm b;
        std::copy(n.begin(), n.begin() + 3, b.centre);
        std::copy(n.begin() + 3, n.begin() + 6, b.maximum);
        std::copy(n.begin() + 6, n.begin() + 9, b.minimum);
        b.radius = n[9];
        WriteBox(w, b);
    };
    r["nodename"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        WriteNodeName(w, Wide(args.empty() ? std::string() : args[0]));
    };
    r["splitter"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        std::vector<double> n = Numbers(args);
        Need("splitter", n.size(), 2);
        WriteSplitter(w, SampleSplitter(uint16_t(n[0]), uint16_t(n[1])), version);
    };
    r["modelenv"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        std::vector<double> n = Numbers(args, 1);
        Need("modelenv", n.size(), 2);
        ModelEnvForm env;
        env.name = Wide(args[0]);
        env.mainLayout = SampleSplitter(uint16_t(n[0]), uint16_t(n[1]));
        env.secondLayout = SampleSplitter(1, 2, 0xFFFF);
        for (int i = 0; i < 5; i++)
            env.words[i] = 20 + i;
        WriteModelEnv(w, env, version);
    };
    r["obarray"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        std::vector<double> n = Numbers(args);
        Need("obarray", n.size(), 1);
        WriteOptionalArray(w, n[0] >= 0, n[0] >= 0 ? size_t(n[0]) : 0, [](ArchiveWriter& a, size_t i) {
            WriteNodeName(a, u"node " + Wide(std::to_string(i)));
        });
    };
}

} // namespace docwriter
