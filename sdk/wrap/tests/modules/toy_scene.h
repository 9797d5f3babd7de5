// toy_scene.h -- a scene loader and a scene saver of a small text format,
// built on the scene loader and saver bases: the module toy_loader.zt serves
// both, and the scene tests run them in process too. One command a line,
// one line a parse step:
//
//   toyscene                      first line
//   item TYPE [NAME]              addItem (and setName)
//   select INDEX | parent INDEX | link GRAPH INDEX | package NAME
//   tag CODE TEXT                 setTag, CODE four characters
//   int|float|flag|string|hint CHANNEL VALUE
//   color CHANNEL R G B
//   mesh [NAME]                   addMesh
//   point X Y Z | poly P0 P1 ...  (a 'FACE' of the points) | ptag POLY CODE TEXT
//   vmap TYPE NAME | uv MAP POINT POLY U V
//   transform KIND X Y Z
//   material TAG | image PATH EFFECT [UVMAP]   (PATH relative to the file)
//   rough EXPONENT
//   fail CODE                     the step reports the code (hexadecimal)
//   throw                         recognizeFile throws (on the first line)
//
// A line of another command ends the load with ZTe_INVALIDARG.
//
// The saver writes what it knows of a scene (the item types and channels of
// kKnownTypes) in one order, so that a file in that order is written back
// as it was read:
//
//   toyscene
//   item TYPE [NAME] | mesh [NAME]   the items of each known type in turn
//                                    (not those of its subtypes), in scene order
//   parent INDEX                     when the parent was written before
//   tag CODE TEXT                    each tag of the item
//   KIND CHANNEL VALUE               each known channel the item has
//   point X Y Z                      a mesh's points,
//   poly P0 P1 ...                   its faces, each followed by
//   ptag POLY MATR TEXT              its material when it has one,
//   vmap TXUV NAME                   and each UV map with the value of
//   uv MAP POINT POLY U V            every face corner that has one
//   select INDEX                     then, for each item whose parent was
//   parent INDEX                     written after it, its parent
//
// Numbers are written in their shortest form that reads back exactly. The
// file is written to a temporary file renamed over the target when the
// writing pass is complete, so a failed save leaves no partial file.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <ztwrap/save.h>
#include <ztwrap/saver.h>
#include <ztwrap/scene.h>

namespace toyscene {

inline uint32_t Code(const std::string& text)
{
    uint32_t code = 0;
    for (size_t k = 0; k < 4; ++k)
        code = (code << 8) | static_cast<uint8_t>(k < text.size() ? text[k] : ' ');
    return code;
}

class Reader : public CZtFileReader
{
public:
    ~Reader() override { close(); }
    bool open(const char* name) override
    {
        close();
        fileName = name ? name : "";
        m_file = name ? fopen(name, "r") : nullptr;
        opens += m_file != nullptr;
        return m_file != nullptr;
    }
    void setMonitor(void* monitor) override { this->monitor = monitor; }
    bool hasError() const override { return m_file && ferror(m_file); }
    ZTresult errorCode() const override { return ZTe_IO_ERROR; }
    void close() override
    {
        if (m_file) {
            fclose(m_file);
            ++closes;
        }
        m_file = nullptr;
    }
    // The next line without its end, false at the end of the file.
    bool line(std::string& out)
    {
        out.clear();
        if (!m_file)
            return false;
        int c;
        while ((c = fgetc(m_file)) != EOF && c != '\n')
            out += static_cast<char>(c);
        return c != EOF || !out.empty();
    }
    bool isOpen() const { return m_file != nullptr; }

    int opens = 0, closes = 0;
    void* monitor = nullptr;

private:
    FILE* m_file = nullptr;
};

class Loader : public CZtSceneLoader
{
public:
    CZtFileReader* file() override { return &reader; }

    bool recognizeFile() override
    {
        std::string first;
        if (!reader.line(first))
            return false;
        if (first == "throw")
            throw std::runtime_error("toy");
        return first == "toyscene";
    }

    bool beginScene() override
    {
        std::string first;
        return reader.line(first) && first == "toyscene";
    }

    bool parseStep(ZTresult& status) override
    {
        std::string text;
        if (!reader.line(text))
            return false;
        std::istringstream in(text);
        std::string command;
        in >> command;
        CZtSceneHelper& s = m_helper;
        if (command.empty()) {
        } else if (command == "item") {
            std::string type, name;
            in >> type >> name;
            s.addItem(type.c_str());
            if (!name.empty())
                s.setName(name.c_str());
        } else if (command == "select") {
            s.setItem(Int(in));
        } else if (command == "parent") {
            s.setParent(Int(in));
        } else if (command == "link") {
            std::string graph;
            in >> graph;
            s.addLink(graph.c_str(), Int(in));
        } else if (command == "package") {
            s.addPackage(Word(in).c_str());
        } else if (command == "tag") {
            const uint32_t code = Code(Word(in));
            s.setTag(code, Rest(in).c_str());
        } else if (command == "int") {
            const std::string channel = Word(in);
            s.setChannelInt(channel.c_str(), Int(in));
        } else if (command == "flag") {
            const std::string channel = Word(in);
            s.setChannelFlag(channel.c_str(), Int(in) != 0);
        } else if (command == "float") {
            const std::string channel = Word(in);
            s.setChannelFloat(channel.c_str(), Number(in));
        } else if (command == "string") {
            const std::string channel = Word(in);
            s.setChannelString(channel.c_str(), Rest(in).c_str());
        } else if (command == "hint") {
            const std::string channel = Word(in);
            s.setChannelHint(channel.c_str(), Word(in).c_str());
        } else if (command == "color") {
            const std::string channel = Word(in);
            double rgb[3];
            for (double& c : rgb)
                c = Number(in);
            s.setChannelColor(channel.c_str(), rgb);
        } else if (command == "mesh") {
            const std::string name = Word(in);
            s.addMesh();
            if (!name.empty())
                s.setName(name.c_str());
        } else if (command == "point") {
            double p[3];
            for (double& c : p)
                c = Number(in);
            s.addPoint(p);
        } else if (command == "poly") {
            s.beginPolygon(Code("FACE"));
            int point;
            while (in >> point)
                s.addVertex(point);
            s.addPolygon();
        } else if (command == "ptag") {
            const int polygon = Int(in);
            const uint32_t code = Code(Word(in));
            s.setPolygonTag(polygon, code, Rest(in).c_str());
        } else if (command == "vmap") {
            const uint32_t type = Code(Word(in));
            s.addVertexMap(type, Word(in).c_str());
        } else if (command == "uv") {
            const int map = Int(in), point = Int(in), polygon = Int(in);
            float uv[2];
            uv[0] = static_cast<float>(Number(in));
            uv[1] = static_cast<float>(Number(in));
            s.setMapValue(map, uv, point, polygon);
        } else if (command == "transform") {
            const int kind = Int(in);
            double v[3];
            for (double& c : v)
                c = Number(in);
            s.setTransform(kind, v);
        } else if (command == "material") {
            s.addMaterialGroup(Rest(in).c_str());
        } else if (command == "image") {
            std::string path = Word(in);
            const std::string effect = Word(in), uv = Word(in);
            absolutePath(path);
            s.addImageMap(path.c_str(), effect.c_str(), uv.empty() ? nullptr : uv.c_str());
        } else if (command == "rough") {
            s.setRoughnessFromExponent(Number(in));
        } else if (command == "fail") {
            status = static_cast<ZTresult>(strtoul(Word(in).c_str(), nullptr, 16));
        } else {
            status = ZTe_INVALIDARG;
        }
        return true;
    }

    const CZtSceneHelper& helper() const { return m_helper; }

    Reader reader;

private:
    static std::string Word(std::istringstream& in)
    {
        std::string w;
        in >> w;
        return w;
    }
    static std::string Rest(std::istringstream& in)
    {
        std::string rest;
        std::getline(in >> std::ws, rest);
        return rest;
    }
    static int Int(std::istringstream& in) { return atoi(Word(in).c_str()); }
    static double Number(std::istringstream& in) { return strtod(Word(in).c_str(), nullptr); }
};

// --- Writing --------------------------------------------------------------------------

// The shortest text of a number that reads back as the same number.
template <class T>
std::string Number(T value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A four-character code as text, without trailing blanks.
inline std::string CodeText(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((code >> shift) & 0xFF);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A channel the format knows: its kind (the command that reads it) and name.
struct KnownChannel
{
    const char* kind;
    const char* name;
};

// An item type the format knows, with the channels it writes.
struct KnownType
{
    const char* type;
    bool mesh; // written as "mesh" with its points, faces and UV maps
    std::vector<KnownChannel> channels;
};

inline const std::vector<KnownType>& KnownTypes()
{
    static const std::vector<KnownType> types = {
        {"groupLocator", false, {}},
        {"toyItem",
         false,
         {{"float", "focal"},
          {"int", "resX"},
          {"string", "label"},
          {"flag", "shadow"},
          {"hint", "mode"},
          {"color", "tint"}}},
        {"camera", false, {{"float", "focalLen"}, {"int", "resX"}}},
        {"mesh", true, {}},
    };
    return types;
}

class Writer : public CZtFileFormat
{
public:
    bool open(const char* fileName) override
    {
        m_file.abort();
        m_writing = m_failed = false;
        name = fileName ? fileName : "";
        return fileName && m_file.begin(fileName);
    }
    void set(bool writing) override { m_writing = writing; }
    bool test() override { return m_failed || (m_file.stream() && ferror(m_file.stream())); }
    // Gives up a file that was not committed.
    void close() override { m_file.abort(); }

    // Writes the line in the writing pass.
    void line(const std::string& text)
    {
        if (m_writing && m_file.stream()
            && (fputs(text.c_str(), m_file.stream()) < 0 || fputc('\n', m_file.stream()) < 0))
            m_failed = true;
    }
    // Puts the written file in place of the target.
    bool commit()
    {
        m_failed = m_failed || !m_file.commit();
        return !m_failed;
    }

private:
    CZtSaveFile m_file;
    bool m_writing = false, m_failed = false;
};

class Saver : public CZtSceneSaver
{
public:
    CZtFileFormat* file() override { return &writer; }

    ZTresult scanScene() override
    {
        m_index.clear();
        m_lateParents.clear();
        m_items = 0;
        writer.line("toyscene");
        for (const KnownType& known : KnownTypes()) {
            setType(known.type);
            while (next()) {
                const char* type = typeName();
                if (type && strcmp(type, known.type) == 0)
                    writeItem(known);
            }
        }
        for (const auto& late : m_lateParents) {
            auto parent = m_index.find(late.second);
            if (parent == m_index.end())
                continue; // a parent the format does not know
            writer.line("select " + std::to_string(late.first));
            writer.line("parent " + std::to_string(parent->second));
        }
        if (isWritePass() && !ZT_FAILED(result()) && !writer.commit())
            fail(ZTe_IO_ERROR);
        return result();
    }

    void visitPoint() override
    {
        m_pointIndex[pointId()] = m_points++;
        float p[3] = {0, 0, 0};
        pointPosition(p);
        writer.line("point " + Number(p[0]) + " " + Number(p[1]) + " " + Number(p[2]));
    }

    void visitPolygon() override
    {
        const std::string polygon = std::to_string(m_polygons++);
        const int vertices = polygonVertexCount();
        if (m_corners) {
            for (int v = 0; v < vertices; ++v) {
                const ZtPointID point = polygonVertex(v);
                float uv[2];
                if (polygonMapValue(uv, point))
                    writer.line("uv " + std::to_string(m_map) + " " + std::to_string(m_pointIndex[point])
                                + " " + polygon + " " + Number(uv[0]) + " " + Number(uv[1]));
            }
            return;
        }
        std::string text = "poly";
        for (int v = 0; v < vertices; ++v)
            text += " " + std::to_string(m_pointIndex[polygonVertex(v)]);
        writer.line(text);
        if (const char* material = polygonMaterial())
            writer.line("ptag " + polygon + " MATR " + material);
    }

    Writer writer;

private:
    static constexpr uint32_t kFace = 0x46414345;  // 'FACE'
    static constexpr uint32_t kUVMap = 0x54585556; // 'TXUV'

    void writeItem(const KnownType& known)
    {
        CZtUser_Item item;
        if (!getItem(item))
            return;
        const int index = m_items++;
        const char* unique = uniqueName();
        m_index[unique ? unique : ""] = index;
        const char* name = nullptr;
        if (ZT_FAILED(item.Name(&name)))
            name = nullptr;
        std::string head = known.mesh ? "mesh" : std::string("item ") + known.type;
        if (name && *name)
            head += std::string(" ") + name;
        writer.line(head);
        writeParent(item, index);
        for (int i = 0; i < tagCount(); ++i) {
            uint32_t code = 0;
            if (const char* text = tagByIndex(i, &code))
                writer.line("tag " + CodeText(code) + " " + text);
        }
        for (const KnownChannel& channel : known.channels)
            writeChannel(channel);
        if (known.mesh)
            writeMesh();
    }

    void writeParent(const CZtUser_Item& item, int index)
    {
        void* object = nullptr;
        CZtUser_Item parent;
        const char* unique = nullptr;
        if (item.Parent(&object) != ZTe_OK || !parent.adopt(object) || ZT_FAILED(parent.UniqueName(&unique))
            || !unique)
            return;
        auto written = m_index.find(unique);
        if (written != m_index.end())
            writer.line("parent " + std::to_string(written->second));
        else
            m_lateParents.emplace_back(index, unique);
    }

    void writeChannel(const KnownChannel& channel)
    {
        const std::string kind = channel.kind, name = channel.name;
        const std::string head = kind + " " + name + " ";
        if (kind == "color") {
            if (channelIndex((name + ".R").c_str()) < 0)
                return;
            double rgb[3];
            channelColor(channel.name, rgb);
            writer.line(head + Number(rgb[0]) + " " + Number(rgb[1]) + " " + Number(rgb[2]));
            return;
        }
        if (channelIndex(channel.name) < 0)
            return;
        if (kind == "int") {
            writer.line(head + std::to_string(channelInt(channel.name)));
        } else if (kind == "flag") {
            writer.line(head + (channelFlag(channel.name) ? "1" : "0"));
        } else if (kind == "float") {
            writer.line(head + Number(channelFloat(channel.name)));
        } else if (kind == "string") {
            const char* text = channelString(channel.name);
            writer.line(head + (text ? text : ""));
        } else if (kind == "hint") {
            char text[256];
            channelHint(channel.name, text, sizeof text);
            writer.line(head + text);
        }
    }

    void writeMesh()
    {
        m_pointIndex.clear();
        m_points = m_polygons = 0;
        m_corners = false;
        scanPoints();
        scanPolygons(kFace, false);
        // The UV maps, by name: the accessor walks the maps of the type.
        std::vector<std::string> maps;
        struct Names : CZtImpl_AbstractVisitor
        {
            CZtUser_MeshMap* maps;
            std::vector<std::string>* names;
            ZTresult evaluate() override
            {
                const char* name = nullptr;
                if (!ZT_FAILED(maps->Name(&name)) && name)
                    names->push_back(name);
                return ZTe_OK;
            }
        } names;
        names.maps = &scanner()->maps;
        names.names = &maps;
        if (scanner()->maps.isBound()) {
            scanner()->maps.FilterByType(kUVMap);
            scanner()->maps.Enum(names);
            scanner()->maps.FilterByType(0);
        }
        m_corners = true;
        m_map = 0;
        for (const std::string& map : maps) {
            if (!selectMap(kUVMap, map.c_str()))
                continue;
            writer.line("vmap TXUV " + map);
            m_polygons = 0;
            scanPolygons(kFace, false);
            ++m_map;
        }
        m_corners = false;
    }

    std::map<std::string, int> m_index;                     // written items by unique name
    std::vector<std::pair<int, std::string>> m_lateParents; // item, its parent's unique name
    int m_items = 0;
    std::map<ZtPointID, int> m_pointIndex;
    int m_points = 0, m_polygons = 0, m_map = 0;
    bool m_corners = false; // the face walk writes UV values, not faces
};

} // namespace toyscene
