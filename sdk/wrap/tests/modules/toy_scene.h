// toy_scene.h -- a scene loader of a small text format, built on the scene
// loader base: the module toy_loader.zt serves it, and the scene tests run it
// in process too. One command a line, one line a parse step:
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
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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

} // namespace toyscene
