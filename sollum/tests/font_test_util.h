// font_test_util.h -- helpers of the font tests: files in a folder of the
// test program's own, a recorder of glyph segments, and frames around
// loading and building.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/font.h>

#include <font_writer.h>

namespace fonttest {

// A folder of its own for the files of this test program.
inline const std::filesystem::path& TempFolder()
{
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("fonttest-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    static const struct Remover
    {
        ~Remover() { std::filesystem::remove_all(folder); }
    } remover;
    return folder;
}

inline std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = (TempFolder() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The segments of a glyph as text: "L x0 y0 x1 y1 flag" and
// "C x0 y0 x1 y1 x2 y2 x3 y3 flag".
struct Glyph
{
    int width = 0;
    ZTresult code = 0;
    std::vector<std::string> segments;

    std::string Text() const
    {
        std::string t;
        for (const auto& s : segments)
            t += (t.empty() ? "" : "; ") + s;
        return t;
    }
};

inline int RecordLine(void* user, int x0, int y0, int x1, int y1, int flag)
{
    std::ostringstream s;
    s << "L " << x0 << " " << y0 << " " << x1 << " " << y1 << " " << flag;
    static_cast<std::vector<std::string>*>(user)->push_back(s.str());
    return 0;
}

inline int RecordCurve(void* user, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, int flag)
{
    std::ostringstream s;
    s << "C " << x0 << " " << y0 << " " << x1 << " " << y1 << " " << x2 << " " << y2 << " " << x3 << " " << y3
      << " " << flag;
    static_cast<std::vector<std::string>*>(user)->push_back(s.str());
    return 0;
}

inline Glyph BuildGlyph(OFont* font, int code)
{
    Glyph g;
    if (!font) { // a font that could not be opened: the test goes no further with it
        ADD_FAILURE() << "no font to build a glyph from";
        g.code = ZTe_INVALIDARG;
        return g;
    }
    g.code =
        CkptBoundary([&] { g.width = OFontBuildChar(font, code, RecordLine, RecordCurve, &g.segments); });
    return g;
}

// Opens a font inside a frame; the code of a failure goes to *code.
inline OFont* Load(const std::string& id, ZTresult* code = nullptr)
{
    OFont* font = nullptr;
    const ZTresult c = CkptBoundary([&] { font = OFontLoad(id.c_str()); });
    if (code)
        *code = c;
    return font;
}

struct FontCloser
{
    void operator()(OFont* f) const { OFontDestroy(f); }
};
using FontPtr = std::unique_ptr<OFont, FontCloser>;

} // namespace fonttest
