// describe.cpp -- the description language of test documents.
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <docwriter/compress.h>
#include <docwriter/describe.h>
#include <docwriter/document.h>

namespace docwriter {

namespace {

std::vector<std::string> Tokens(const std::string& line, int number)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '#')
            break;
        if (isspace(static_cast<unsigned char>(c))) {
            i++;
            continue;
        }
        std::string token;
        if (c == '"') {
            i++;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    if (e == 'n')
                        d = '\n';
                    else if (e == 'x' && i + 2 <= line.size())
                        d = char(std::strtol(line.substr(i, 2).c_str(), nullptr, 16)), i += 2;
                    else
                        d = e;
                }
                token += d;
            }
            if (!closed)
                throw std::runtime_error("line " + std::to_string(number) + ": unclosed string");
            out.push_back("\"" + token); // marked as quoted
        } else {
            while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])))
                token += line[i++];
            out.push_back(token);
        }
    }
    return out;
}

std::string Unquote(const std::string& t)
{
    return !t.empty() && t[0] == '"' ? t.substr(1) : t;
}

std::u16string Wide(const std::string& s)
{
    std::u16string out;
    for (unsigned char c : s)
        out += char16_t(c);
    return out;
}

LengthForm FormOf(const std::vector<std::string>& t, size_t at)
{
    if (t.size() <= at)
        return LengthForm::Shortest;
    if (t[at] == "word")
        return LengthForm::Word;
    if (t[at] == "dword")
        return LengthForm::Dword;
    return LengthForm::Shortest;
}

Damage DamageOf(const std::string& name, int number)
{
    static const std::pair<const char*, Damage> kinds[] = {
        {"fat-cycle", Damage::FatCycle},
        {"difat-loop", Damage::DifatLoop},
        {"out-of-range", Damage::OutOfRangeSector},
        {"directory-cycle", Damage::DirectoryCycle},
        {"size-beyond-chain", Damage::SizeBeyondChain},
        {"bad-sector-shift", Damage::BadSectorShift},
        {"truncate", Damage::Truncate},
    };
    for (const auto& k : kinds)
        if (name == k.first)
            return k.second;
    throw std::runtime_error("line " + std::to_string(number) + ": unknown damage \"" + name + "\"");
}

} // namespace

CompoundWriter Describe(const std::string& text)
{
    CompoundWriter w;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    unsigned version = 5000;
    // The stream being described.
    bool inStream = false;
    std::string streamPath, streamForm;
    ArchiveWriter body;

    auto need = [&](const std::vector<std::string>& t, size_t n) {
        if (t.size() < n)
            throw std::runtime_error("line " + std::to_string(number) + ": \"" + t[0]
                                     + "\" needs more arguments");
    };
    auto num = [&](const std::string& s) -> long long {
        char* end = nullptr;
        long long v = std::strtoll(s.c_str(), &end, 0);
        if (!end || *end)
            throw std::runtime_error("line " + std::to_string(number) + ": bad number \"" + s + "\"");
        return v;
    };

    while (std::getline(in, line)) {
        number++;
        std::vector<std::string> t = Tokens(line, number);
        if (t.empty())
            continue;
        const std::string& op = t[0];
        if (inStream) {
            if (op == "end") {
                const Bytes& plain = body.bytes();
                if (streamForm == "plain")
                    AddStream(w, streamPath, plain, StreamForm::Plain);
                else if (streamForm == "zlb")
                    AddStream(w, streamPath, plain, StreamForm::Zlb);
                else if (streamForm == "zip")
                    AddStream(w, streamPath, plain, StreamForm::Zip);
                else if (streamForm == "zlb-implode")
                    AddStream(w, streamPath, plain, StreamForm::ZlbImplode);
                else if (streamForm == "zip-implode")
                    AddStream(w, streamPath, plain, StreamForm::ZipImplode);
                else if (streamForm == "zlb-legacy")
                    w.addStream(streamPath + "__ZLB", LegacyRecords(plain));
                else if (streamForm == "zip-legacy")
                    w.addStream(streamPath + "__Zip", LegacyRecords(plain));
                else
                    throw std::runtime_error("line " + std::to_string(number) + ": unknown form \""
                                             + streamForm + "\"");
                inStream = false;
                body = ArchiveWriter();
            } else if (op == "u8") {
                need(t, 2), body.u8(uint8_t(num(t[1])));
            } else if (op == "i16") {
                need(t, 2), body.i16(int16_t(num(t[1])));
            } else if (op == "i32") {
                need(t, 2), body.i32(int32_t(num(t[1])));
            } else if (op == "u32") {
                need(t, 2), body.u32(uint32_t(num(t[1])));
            } else if (op == "u64") {
                need(t, 2), body.u64(uint64_t(num(t[1])));
            } else if (op == "f32") {
                need(t, 2), body.f32(std::strtof(t[1].c_str(), nullptr));
            } else if (op == "f64") {
                need(t, 2), body.f64(std::strtod(t[1].c_str(), nullptr));
            } else if (op == "hex") {
                for (size_t i = 1; i < t.size(); i++)
                    for (size_t k = 0; k + 1 < t[i].size(); k += 2)
                        body.u8(uint8_t(std::strtol(t[i].substr(k, 2).c_str(), nullptr, 16)));
            } else if (op == "text") {
                need(t, 2);
                std::string s = Unquote(t[1]);
                body.raw(s.data(), s.size());
            } else if (op == "wstring") {
                need(t, 2), body.wideString(Wide(Unquote(t[1])), FormOf(t, 2));
            } else if (op == "nstring") {
                need(t, 2), body.narrowString(Unquote(t[1]), FormOf(t, 2));
            } else if (op == "count") {
                need(t, 2), body.count(uint64_t(num(t[1])), FormOf(t, 2));
            } else if (op == "null") {
                body.nullObject();
            } else if (op == "object") {
                need(t, 2), body.beginObject(t[1], uint16_t(t.size() > 2 ? num(t[2]) : 1));
            } else if (op == "ref") {
                need(t, 2), body.reference(uint32_t(num(t[1])));
            } else if (op == "fill") {
                need(t, 3);
                Bytes fill(size_t(num(t[1])), uint8_t(num(t[2])));
                body.raw(fill);
            } else if (op == "record") {
                need(t, 2);
                const RecordWriter* r = FindRecordWriter(t[1]);
                if (!r)
                    throw std::runtime_error("line " + std::to_string(number) + ": unknown record \"" + t[1]
                                             + "\"");
                std::vector<std::string> args;
                for (size_t i = 2; i < t.size(); i++)
                    args.push_back(Unquote(t[i]));
                (*r)(body, args, version);
            } else {
                throw std::runtime_error("line " + std::to_string(number) + ": unknown content \"" + op
                                         + "\"");
            }
            continue;
        }
        if (op == "sectors") {
            need(t, 2), w.setSectorSize(uint32_t(num(t[1])));
        } else if (op == "fat-sectors") {
            need(t, 2), w.setMinimumFatSectors(uint32_t(num(t[1])));
        } else if (op == "model") {
            need(t, 2);
            version = unsigned(num(t[1]));
            w.addStorage("_MO_VERSION_" + t[1]);
        } else if (op == "dl") {
            need(t, 2), w.addStorage("_DL_VERSION_" + t[1]);
        } else if (op == "version") {
            need(t, 2), version = unsigned(num(t[1]));
        } else if (op == "aux") {
            w.addStream("AuxiliaryHeader", Bytes(4, 0));
        } else if (op == "storage") {
            need(t, 2), w.addStorage(Unquote(t[1]));
        } else if (op == "stream") {
            need(t, 2);
            inStream = true;
            streamPath = Unquote(t[1]);
            streamForm = t.size() > 2 ? t[2] : "plain";
        } else if (op == "damage") {
            need(t, 2);
            DamageSwitch d{DamageOf(t[1], number), {}, 0};
            for (size_t i = 2; i < t.size(); i++) {
                if (d.kind == Damage::Truncate)
                    d.at = uint64_t(num(t[i]));
                else
                    d.target = Unquote(t[i]);
            }
            w.damage(d);
        } else {
            throw std::runtime_error("line " + std::to_string(number) + ": unknown statement \"" + op + "\"");
        }
    }
    if (inStream)
        throw std::runtime_error("the description ends inside stream \"" + streamPath + "\"");
    return w;
}

} // namespace docwriter
