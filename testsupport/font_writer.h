// font_writer.h -- Type 1 font files made on the spot, for the font tests
// and the font fuzz target.
//
// Programs are written as text: decimal numbers, operator names, "b<N>" for
// one raw byte and "n<N>" for a number in the 5-byte form. A font is built
// from its full name, lenIV, subroutines and named glyph programs, encrypted
// as the format prescribes, and laid out plain, segmented or as a raw
// resource fork.
#pragma once

#include <stdint.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fonttest {

inline std::string Program(const std::string& text)
{
    static const std::map<std::string, std::vector<int>> kOps = {
        {"hstem", {1}},
        {"vstem", {3}},
        {"vmoveto", {4}},
        {"rlineto", {5}},
        {"hlineto", {6}},
        {"vlineto", {7}},
        {"rrcurveto", {8}},
        {"closepath", {9}},
        {"callsubr", {10}},
        {"return", {11}},
        {"hsbw", {13}},
        {"endchar", {14}},
        {"rmoveto", {21}},
        {"hmoveto", {22}},
        {"vhcurveto", {30}},
        {"hvcurveto", {31}},
        {"dotsection", {12, 0}},
        {"vstem3", {12, 1}},
        {"hstem3", {12, 2}},
        {"seac", {12, 6}},
        {"sbw", {12, 7}},
        {"div", {12, 12}},
        {"callothersubr", {12, 16}},
        {"pop", {12, 17}},
        {"setcurrentpoint", {12, 33}},
    };
    std::string out;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        if (auto op = kOps.find(w); op != kOps.end()) {
            for (int b : op->second)
                out += static_cast<char>(b);
        } else if (w[0] == 'b') {
            out += static_cast<char>(std::stoi(w.substr(1)));
        } else {
            const bool wide = w[0] == 'n';
            const long long v = std::stoll(wide ? w.substr(1) : w);
            if (!wide && v >= -107 && v <= 107) {
                out += static_cast<char>(v + 139);
            } else if (!wide && v >= 108 && v <= 1131) {
                out += static_cast<char>((v - 108) / 256 + 247);
                out += static_cast<char>((v - 108) % 256);
            } else if (!wide && v >= -1131 && v <= -108) {
                out += static_cast<char>((-v - 108) / 256 + 251);
                out += static_cast<char>((-v - 108) % 256);
            } else {
                const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
                out += static_cast<char>(255);
                for (int s = 24; s >= 0; s -= 8)
                    out += static_cast<char>((u >> s) & 0xFF);
            }
        }
    }
    return out;
}

// `prefix` zero bytes and the text, encrypted with the key.
inline std::string Encrypt(const std::string& plain, uint16_t key, int prefix)
{
    std::string in(static_cast<size_t>(prefix > 0 ? prefix : 0), '\0');
    in += plain;
    std::string out;
    for (unsigned char p : in) {
        const unsigned char c = static_cast<unsigned char>(p ^ (key >> 8));
        key = static_cast<uint16_t>((c + key) * 52845u + 22719u);
        out += static_cast<char>(c);
    }
    return out;
}

struct Type1Recipe
{
    std::optional<std::string> fullName = "Test Sans";
    std::optional<int> lenIV;                                // written when set
    std::vector<std::string> subrs;                          // programs as text
    std::optional<std::string> subrCount;                    // the count word, when not subrs.size()
    std::vector<std::pair<std::string, std::string>> glyphs; // name, program as text
    std::string beforeSubrs;                                 // clear text inside the encrypted part
    std::string header = "%!PS-AdobeFont-1.0: TestSans 1.0";
    bool raw = false; // programs are bytes, not text
};

struct Type1Parts
{
    std::string clear, binary, trailer;
};

inline std::string Entry(const std::string& program, int lenIV)
{
    const std::string data = Encrypt(program, 4330, lenIV);
    return std::to_string(data.size()) + " RD " + data;
}

inline Type1Parts Build(const Type1Recipe& recipe)
{
    Type1Parts parts;
    parts.clear = recipe.header + "\n%%Comment line\n10 dict begin\n/FontInfo 8 dict dup begin\n";
    if (recipe.fullName)
        parts.clear += "/FullName (" + *recipe.fullName + ") readonly def\n";
    parts.clear += "end readonly def\n/FontName /TestSans def\n/Encoding StandardEncoding def\n"
                   "currentdict end\ncurrentfile eexec\n";
    const int lenIV = recipe.lenIV.value_or(4);
    std::string e =
        "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
        "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n";
    if (recipe.lenIV)
        e += "/lenIV " + std::to_string(*recipe.lenIV) + " def\n";
    e += recipe.beforeSubrs;
    e += "/Subrs " + recipe.subrCount.value_or(std::to_string(recipe.subrs.size())) + " array\n";
    for (size_t i = 0; i < recipe.subrs.size(); ++i)
        e += "dup " + std::to_string(i) + " "
            + Entry(recipe.raw ? recipe.subrs[i] : Program(recipe.subrs[i]), lenIV) + " NP\n";
    e += "ND\n2 index /CharStrings " + std::to_string(recipe.glyphs.size()) + " dict dup begin\n";
    for (const auto& [name, text] : recipe.glyphs)
        e += "/" + name + " " + Entry(recipe.raw ? text : Program(text), lenIV) + " ND\n";
    e += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
         "mark currentfile closefile\n";
    parts.binary = Encrypt(e, 55665, 4);
    for (int i = 0; i < 8; ++i)
        parts.trailer += std::string(64, '0') + "\n";
    parts.trailer += "cleartomark\n";
    return parts;
}

inline std::string Plain(const Type1Parts& p)
{
    return p.clear + p.binary + p.trailer;
}

inline std::string Segment(int type, const std::string& data)
{
    std::string h = {static_cast<char>(0x80), static_cast<char>(type)};
    for (int s = 0; s < 32; s += 8)
        h += static_cast<char>((data.size() >> s) & 0xFF);
    return h + data;
}

inline std::string Segmented(const Type1Parts& p)
{
    return Segment(1, p.clear) + Segment(2, p.binary) + Segment(1, p.trailer)
        + std::string{static_cast<char>(0x80), 3};
}

// A raw resource fork: a 256-byte header, then resources of at most `chunk`
// bytes, each behind its 32-bit big-endian length (counting the type and the
// zero byte), its type and a zero byte.
inline std::string Resource(const Type1Parts& p, size_t chunk = 2000)
{
    std::string out(256, '\0');
    auto add = [&](int type, const std::string& data) {
        for (size_t at = 0; at < data.size(); at += chunk) {
            const std::string piece = data.substr(at, chunk);
            const uint32_t n = static_cast<uint32_t>(piece.size() + 2);
            for (int s = 24; s >= 0; s -= 8)
                out += static_cast<char>((n >> s) & 0xFF);
            out += static_cast<char>(type);
            out += '\0';
            out += piece;
        }
    };
    add(1, p.clear);
    add(2, p.binary);
    add(1, p.trailer);
    return out;
}

// The font file of a fuzz input: the first byte picks what the rest is. An
// even byte: a font file as it stands. An odd byte: the program of glyph "B"
// (code 66) in a font with the standard flex and hint replacement
// subroutines, the program itself as subroutine 4, and the glyphs .notdef,
// "A" and "acute" for accented characters.
inline std::string FuzzInputFont(const std::string& input)
{
    if (input.empty() || (input[0] & 1) == 0)
        return input.empty() ? input : input.substr(1);
    const std::string program = input.substr(1);
    Type1Recipe recipe;
    recipe.raw = true;
    recipe.subrs = {
        Program("3 0 callothersubr pop pop setcurrentpoint return"),
        Program("0 1 callothersubr return"),
        Program("0 2 callothersubr return"),
        Program("return"),
        program,
    };
    recipe.glyphs = {
        {".notdef", Program("0 250 hsbw endchar")},
        {"A", Program("20 600 hsbw 0 0 rmoveto 100 0 rlineto endchar")},
        {"acute", Program("10 300 hsbw 0 0 rmoveto 0 50 rlineto endchar")},
        {"B", program},
    };
    return Plain(Build(recipe));
}

} // namespace fonttest
