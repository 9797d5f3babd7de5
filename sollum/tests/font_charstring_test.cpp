// The Type 1 charstring interpreter, one small synthetic program per case:
// each case writes a font whose glyph "B" holds the program and builds it.
#include "font_test_util.h"

#include <capture.h>
#include <sollum/debug.h>

namespace {

using namespace fonttest;

// The standard flex and hint replacement subroutines 0-3.
const std::vector<std::string> kStandardSubrs = {
    "3 0 callothersubr pop pop setcurrentpoint return",
    "0 1 callothersubr return",
    "0 2 callothersubr return",
    "return",
};

// A flex from (100, 0) through the reference point (110, 20) and six more
// points to (200, 0), ended by subroutine 0.
const std::string kFlexPoints = "1 callsubr 10 20 rmoveto 2 callsubr -10 0 rmoveto 2 callsubr 20 10 rmoveto "
                                "2 callsubr 20 0 rmoveto 2 callsubr 20 0 rmoveto 2 callsubr 20 -10 rmoveto "
                                "2 callsubr 20 -20 rmoveto 2 callsubr 50 200 0 0 callsubr ";
const std::string kFlexCurves = "C 100 0 100 20 120 30 140 30 1; C 140 30 160 30 180 20 200 0 1";

struct Case
{
    const char* what;
    std::string program;
    std::string segments; // the expected segments
    int width;            // the expected advance when the build succeeds
    ZTresult code;        // 0 or the failure
    std::vector<std::string> subrs = kStandardSubrs;
    std::optional<std::string> subrCount = std::nullopt;
};

Glyph BuildB(const Case& c, int index)
{
    Type1Recipe recipe;
    recipe.subrs = c.subrs;
    recipe.subrCount = c.subrCount;
    recipe.glyphs = {
        {".notdef", "0 250 hsbw endchar"},
        {"A", "20 600 hsbw 0 0 rmoveto 100 0 rlineto endchar"},
        {"acute", "10 300 hsbw 0 0 rmoveto 0 50 rlineto endchar"},
        {"B", c.program},
    };
    const std::string path = WriteFile("case" + std::to_string(index) + ".pfa", Plain(Build(recipe)));
    FontPtr font(Load(path));
    if (!font) {
        ADD_FAILURE() << c.what << ": the font did not open";
        return {};
    }
    return BuildGlyph(font.get(), 'B');
}

TEST(Charstring, Programs)
{
    const Case cases[] = {
        {"closed square",
         "50 600 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto -100 0 rlineto closepath endchar",
         "L 50 0 150 0 0; L 150 0 150 100 1; L 150 100 50 100 1; L 50 100 50 0 2", 600, 0},
        {"curves", "0 500 hsbw 10 20 30 40 50 60 rrcurveto 1 2 3 4 vhcurveto 5 6 7 8 hvcurveto endchar",
         "C 0 0 10 20 40 60 90 120 0; C 90 120 90 121 92 124 96 124 1; C 96 124 101 124 107 131 107 139 1",
         500, 0},
        {"number forms", "0 500 hsbw 300 -300 rlineto n1000 -1131 rlineto endchar",
         "L 0 0 300 -300 0; L 300 -300 1300 -1431 1", 500, 0},
        {"moves", "0 500 hsbw 5 hmoveto 7 vmoveto 1 hlineto 2 vlineto endchar", "L 5 7 6 7 0; L 6 7 6 9 1",
         500, 0},
        {"sbw", "10 20 700 0 sbw 0 0 rmoveto 5 5 rlineto endchar", "L 10 20 15 25 0", 700, 0},
        {"hints dropped", "0 500 hsbw 1 2 hstem 3 4 vstem 1 2 3 4 5 6 hstem3 dotsection 4 0 rlineto endchar",
         "L 0 0 4 0 0", 500, 0},
        {"rlineto with 3 operands", "0 500 hsbw 1 2 3 rlineto endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"endchar with an operand", "0 500 hsbw 1 endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"div truncates toward zero", "0 500 hsbw -7 2 div 0 rlineto endchar", "L 0 0 -3 0 0", 500, 0},
        {"div by zero", "0 500 hsbw 7 0 div 0 rlineto endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"div of one operand", "0 500 hsbw 7 div endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"div of INT_MIN by -1", "0 500 hsbw n-2147483648 -1 div 0 rlineto endchar", "", 0,
         ZTe_FONT_BADGLYPH},
        {"closepath without a contour", "0 500 hsbw closepath 10 0 rlineto endchar", "L 0 0 10 0 0", 500, 0},
        {"rmoveto ends a contour without closing it",
         "0 500 hsbw 10 0 rlineto 5 5 rmoveto 0 10 rlineto endchar", "L 0 0 10 0 0; L 15 5 15 15 0", 500, 0},
        {"closepath leaves the current point where the contour ended",
         "0 500 hsbw 10 0 rlineto 0 10 rlineto closepath 5 0 rmoveto 0 5 rlineto endchar",
         "L 0 0 10 0 0; L 10 0 10 10 1; L 10 10 0 0 2; L 15 10 15 15 0", 500, 0},
        {"flex inside a contour", "0 500 hsbw 0 0 rmoveto 100 0 rlineto " + kFlexPoints + "closepath endchar",
         "L 0 0 100 0 0; " + kFlexCurves + "; L 200 0 0 0 2", 500, 0},
        {"flex starting a contour", "0 500 hsbw 100 0 rmoveto " + kFlexPoints + "closepath endchar",
         "C 100 0 100 20 120 30 140 30 0; C 140 30 160 30 180 20 200 0 1; L 200 0 100 0 2", 500, 0},
        {"flex without pop pop setcurrentpoint",
         "0 500 hsbw 0 0 rmoveto 100 0 rlineto " + kFlexPoints + "endchar",
         "L 0 0 100 0 0; " + kFlexCurves,
         0,
         ZTe_FONT_BADGLYPH,
         {"3 0 callothersubr pop pop return", kStandardSubrs[1], kStandardSubrs[2], kStandardSubrs[3]}},
        {"flex point outside a flex", "0 500 hsbw 2 callsubr endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"hint replacement calls subroutine 3",
         "0 500 hsbw 7 1 3 callothersubr pop callsubr endchar",
         "L 0 0 5 0 0",
         500,
         0,
         {kStandardSubrs[0], kStandardSubrs[1], kStandardSubrs[2], "5 0 rlineto return"}},
        {"hint replacement without pop", "0 500 hsbw 7 1 3 callothersubr callsubr endchar", "", 0,
         ZTe_FONT_BADGLYPH},
        {"other othersubr: arguments back first first, then setcurrentpoint",
         "0 500 hsbw 10 20 2 7 callothersubr pop pop setcurrentpoint 5 0 rlineto endchar", "L 10 20 15 20 0",
         500, 0},
        {"setcurrentpoint needs exactly two values",
         "0 500 hsbw 10 20 2 7 callothersubr pop setcurrentpoint endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"callothersubr with too few arguments", "0 500 hsbw 3 7 callothersubr endchar", "", 0,
         ZTe_FONT_BADGLYPH},
        {"undefined subroutine draws nothing", "0 500 hsbw 4 callsubr 10 0 rlineto endchar", "L 0 0 10 0 0",
         500, 0, kStandardSubrs, "5"},
        {"subroutine number out of range", "0 500 hsbw 5 callsubr endchar", "", 0, ZTe_FONT_BADGLYPH,
         kStandardSubrs, "5"},
        {"negative subroutine number", "0 500 hsbw -1 callsubr endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"program ending in return", "0 500 hsbw 10 0 rlineto return", "L 0 0 10 0 0", 0, ZTe_FONT_BADGLYPH},
        {"program ending without endchar", "0 500 hsbw 10 0 rlineto", "L 0 0 10 0 0", 0, ZTe_FONT_BADGLYPH},
        {"seac: accent offset, base advance", "0 999 hsbw 0 30 40 65 194 seac",
         "L 40 40 40 90 0; L 20 0 120 0 0", 600, 0},
        {"seac whose base code has no glyph", "0 999 hsbw 0 30 40 0 194 seac", "", 0, ZTe_FONT_BADGLYPH},
        {"seac whose accent code is out of range", "0 999 hsbw 0 30 40 65 300 seac", "", 0,
         ZTe_FONT_BADGLYPH},
        {"seac whose accent glyph is undefined", "0 999 hsbw 0 30 40 65 66 seac", "", 0, ZTe_FONT_BADGLYPH},
        {"undefined operator", "0 500 hsbw b2 endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"undefined escape", "0 500 hsbw b12 b40 endchar", "", 0, ZTe_FONT_BADGLYPH},
        {"lone pop", "0 500 hsbw pop endchar", "", 0, ZTe_FONT_BADGLYPH},
        // Outside input: limits instead of faults.
        {"24 operands fit", "0 500 hsbw 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 hstem endchar", "",
         500, 0},
        {"25 operands do not", "0 500 hsbw 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 hstem endchar",
         "", 0, ZTe_FONT_BADGLYPH},
        {"endless subroutine recursion",
         "0 500 hsbw 0 callsubr endchar",
         "",
         0,
         ZTe_FONT_BADGLYPH,
         {"0 callsubr return"}},
        {"nine nested subroutines run",
         "0 500 hsbw 8 callsubr endchar",
         "L 0 0 1 0 0",
         500,
         0,
         {"1 0 rlineto return", "0 callsubr return", "1 callsubr return", "2 callsubr return",
          "3 callsubr return", "4 callsubr return", "5 callsubr return", "6 callsubr return",
          "7 callsubr return"}},
        {"ten do not",
         "0 500 hsbw 9 callsubr endchar",
         "",
         0,
         ZTe_FONT_BADGLYPH,
         {"1 0 rlineto return", "0 callsubr return", "1 callsubr return", "2 callsubr return",
          "3 callsubr return", "4 callsubr return", "5 callsubr return", "6 callsubr return",
          "7 callsubr return", "8 callsubr return"}},
        {"seac inside an accent part", "0 999 hsbw 0 0 0 65 66 seac", "", 0, ZTe_FONT_BADGLYPH},
        {"4-byte number cut short", "0 500 hsbw b255 b1 b2", "", 0, ZTe_FONT_BADGLYPH},
        {"2-byte number cut short", "0 500 hsbw b247", "", 0, ZTe_FONT_BADGLYPH},
        {"escape cut short", "0 500 hsbw b12", "", 0, ZTe_FONT_BADGLYPH},
        {"point sum beyond the int range", "0 500 hsbw 100 0 rmoveto n2147483647 0 rlineto endchar", "", 0,
         ZTe_FONT_BADGLYPH},
        {"the 16-bit current point wraps", "0 500 hsbw n40000 0 rmoveto 10 0 rlineto endchar",
         "L -25536 0 -25526 0 0", 500, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const Glyph g = BuildB(c, index++);
        EXPECT_EQ(g.code, c.code) << c.what;
        EXPECT_EQ(g.Text(), c.segments) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(g.width, c.width) << c.what;
        }
    }
}

// A failure inside the interpreter prints the assertion line of the font code.
TEST(Charstring, FailuresPrintTheAssertionLine)
{
    DebugCapture capture;
    DBenable(1);
    const Glyph g = BuildB({"", "0 500 hsbw 1 2 3 rlineto endchar", "", 0, ZTe_FONT_BADGLYPH}, 999);
    DBenable(0);
    EXPECT_EQ(g.code, ZTe_FONT_BADGLYPH);
    EXPECT_NE(capture.str().find("#[fail] <font>:"), std::string::npos) << capture.str();
}

} // namespace
