// font_charstring.cpp -- the Type 1 charstring interpreter: runs one glyph
// program of a Type 1 font and hands its outline to the line and curve
// callbacks as it goes.
//
// All arithmetic is integer, in charstring units. The operand stack holds 24
// values, subroutines and accented parts nest at most 10 deep, and every
// number and operator is read inside the program's bytes. Sums that leave the
// int range fail the glyph; the 16-bit current point wraps.
//
// The interpreter implements the drawing, metric, subroutine, flex and
// accented-character operators; hints are read and dropped.
#include <limits.h>

#include "font_internal.h"

namespace font {
namespace {

struct CharstringState
{
    const Type1Font* font;
    OFontLineFunc line;
    OFontCurveFunc curve;
    void* user;
    int stack[kCharstringStack];
    int count;
    int open; // a contour has been started and not closed or ended by a move
    int16_t x, y;
    int16_t advanceX, advanceY;
    int16_t bearingX, bearingY;
    int16_t startX, startY;
    int16_t offsetX, offsetY;
    int done;
    int depth;
    int flex; // 0 outside a flex, 1-7 collecting points, 8 when all are in
    int flexOpen;
    int16_t flexX[8], flexY[8];
};

[[noreturn]] void Bad(int line)
{
    Fail(line, ZTe_FONT_BADGLYPH);
}

int16_t Wrap16(int v)
{
    return static_cast<int16_t>(v);
}

int Add(int a, int b)
{
    int sum;
    if (__builtin_add_overflow(a, b, &sum))
        Bad(__LINE__);
    return sum;
}

void Push(CharstringState& s, int value)
{
    if (s.count == kCharstringStack)
        Bad(__LINE__);
    s.stack[s.count++] = value;
}

void Exactly(const CharstringState& s, int n)
{
    if (s.count != n)
        Bad(__LINE__);
}

void Enter(CharstringState& s)
{
    if (++s.depth > kCharstringDepth)
        Bad(__LINE__);
}

// The flag of the next segment; the first segment of a contour starts it.
int BeginSegment(CharstringState& s)
{
    if (s.open)
        return 1;
    s.startX = s.x;
    s.startY = s.y;
    s.open = 1;
    return 0;
}

void LineTo(CharstringState& s, int dx, int dy)
{
    const int x = Add(s.x, dx), y = Add(s.y, dy);
    const int flag = BeginSegment(s);
    if (s.line)
        s.line(s.user, s.x, s.y, x, y, flag);
    s.x = Wrap16(x);
    s.y = Wrap16(y);
}

void CurveTo(CharstringState& s, int dx1, int dy1, int dx2, int dy2, int dx3, int dy3)
{
    const int x1 = Add(s.x, dx1), y1 = Add(s.y, dy1);
    const int x2 = Add(x1, dx2), y2 = Add(y1, dy2);
    const int x3 = Add(x2, dx3), y3 = Add(y2, dy3);
    const int flag = BeginSegment(s);
    if (s.curve)
        s.curve(s.user, s.x, s.y, x1, y1, x2, y2, x3, y3, flag);
    s.x = Wrap16(x3);
    s.y = Wrap16(y3);
}

void MoveBy(CharstringState& s, int dx, int dy)
{
    s.x = Wrap16(Add(s.x, dx));
    s.y = Wrap16(Add(s.y, dy));
    s.open = 0;
}

// The side bearing and advance of hsbw and sbw; the current point goes to
// the side bearing, shifted by the accent offset.
void SetMetrics(CharstringState& s, int sbx, int sby, int wx, int wy)
{
    s.bearingX = Wrap16(sbx);
    s.bearingY = Wrap16(sby);
    s.advanceX = Wrap16(wx);
    s.advanceY = Wrap16(wy);
    s.x = Wrap16(Add(sbx, s.offsetX));
    s.y = Wrap16(Add(sby, s.offsetY));
}

void Run(CharstringState& s, const Charstring& program);

// seac: the accent (achar) offset by (adx, ady), then the base (bchar),
// whose advance the glyph keeps.
void Accented(CharstringState& s)
{
    Exactly(s, 5);
    const int adx = s.stack[1], ady = s.stack[2], bchar = s.stack[3], achar = s.stack[4];
    const int base = AccentGlyph(bchar), accent = AccentGlyph(achar);
    if (base == 0 || accent == 0)
        Bad(__LINE__);
    s.offsetX = Wrap16(adx);
    s.offsetY = Wrap16(ady);
    s.open = 0;
    s.count = 0;
    Enter(s);
    Run(s, s.font->glyphs[accent]);
    if (!s.done)
        Bad(__LINE__);
    s.done = 0;
    s.offsetX = s.offsetY = 0;
    s.open = 0;
    s.count = 0;
    Run(s, s.font->glyphs[base]);
    --s.depth;
    if (!s.done)
        Bad(__LINE__);
}

// True when the program's next two bytes are the escape `op`.
bool NextIs(const Charstring& program, int i, int op)
{
    return i + 1 < program.length && program.data[i] == 12 && program.data[i + 1] == op;
}

constexpr int kPop = 17;
constexpr int kSetCurrentPoint = 33;

// callothersubr at program byte i (just past the operator); answers the
// position after the pop and setcurrentpoint operators it consumes.
int OtherSubroutine(CharstringState& s, const Charstring& program, int i)
{
    if (s.count < 2)
        Bad(__LINE__);
    const int number = s.stack[--s.count];
    const int n = s.stack[--s.count];
    if (n < 0 || n > s.count)
        Bad(__LINE__);
    switch (number) {
    case 3: // hint replacement: the following callsubr calls subroutine 3
        if (n != 1 || !NextIs(program, i, kPop))
            Bad(__LINE__);
        s.stack[s.count - 1] = 3;
        return i + 2;
    case 1: // flex start
        if (s.flex != 0 || n != 0)
            Bad(__LINE__);
        s.flex = 1;
        s.flexX[0] = s.x;
        s.flexY[0] = s.y;
        s.flexOpen = s.open;
        return i;
    case 2: // flex point
        if (s.flex < 1 || s.flex > 7 || n != 0)
            Bad(__LINE__);
        s.flexX[s.flex] = s.x;
        s.flexY[s.flex] = s.y;
        ++s.flex;
        return i;
    case 0: { // flex end: the two curves
        if (s.flex != 8 || n != 3)
            Bad(__LINE__);
        int flag = 1;
        if (!s.flexOpen) {
            flag = 0;
            s.startX = s.flexX[0];
            s.startY = s.flexY[0];
        }
        const int16_t* fx = s.flexX;
        const int16_t* fy = s.flexY;
        if (s.curve) {
            s.curve(s.user, fx[0], fy[0], fx[2], fy[2], fx[3], fy[3], fx[4], fy[4], flag);
            s.curve(s.user, fx[4], fy[4], fx[5], fy[5], fx[6], fy[6], fx[7], fy[7], 1);
        }
        s.count -= 3;
        s.open = 1;
        s.x = fx[7];
        s.y = fy[7];
        s.flex = 0;
        if (!NextIs(program, i, kPop) || !NextIs(program, i + 2, kPop)
            || !NextIs(program, i + 4, kSetCurrentPoint))
            Bad(__LINE__);
        return i + 6;
    }
    default: {
        // Unknown: the arguments come back, first first, through the pops
        // that follow; a setcurrentpoint after them moves the point.
        int arguments[kCharstringStack];
        s.count -= n;
        for (int k = 0; k < n; ++k)
            arguments[k] = s.stack[s.count + k];
        for (int k = 0; k < n && NextIs(program, i, kPop); ++k, i += 2)
            Push(s, arguments[k]);
        if (NextIs(program, i, kSetCurrentPoint)) {
            if (s.count != 2)
                Bad(__LINE__);
            s.x = Wrap16(s.stack[0]);
            s.y = Wrap16(s.stack[1]);
            s.open = 0;
            s.count = 0;
            i += 2;
        }
        return i;
    }
    }
}

// The escape operator whose second byte is at program byte i; moves i past
// what it consumes and answers 1 when the stack is to be emptied after it,
// 0 when the operator keeps it (div, callothersubr).
int Escape(CharstringState& s, const Charstring& program, int& i)
{
    if (i >= program.length)
        Bad(__LINE__);
    switch (program.data[i++]) {
    case 0: // dotsection
    case 1: // vstem3
    case 2: // hstem3
        return 1;
    case 6: // seac
        Accented(s);
        return 1;
    case 7: // sbw
        Exactly(s, 4);
        SetMetrics(s, s.stack[0], s.stack[1], s.stack[2], s.stack[3]);
        return 1;
    case 12: { // div
        if (s.count < 2)
            Bad(__LINE__);
        const int b = s.stack[--s.count];
        int& a = s.stack[s.count - 1];
        if (b == 0 || (a == INT_MIN && b == -1))
            Bad(__LINE__);
        a /= b;
        return 0;
    }
    case 16: // callothersubr
        i = OtherSubroutine(s, program, i);
        return 0;
    default:
        Bad(__LINE__);
    }
}

void Run(CharstringState& s, const Charstring& program)
{
    const uint8_t* p = program.data;
    const int n = program.length;
    if (!p)
        return;
    int i = 0;
    auto need = [&](int bytes) {
        if (n - i < bytes)
            Bad(__LINE__);
    };
    while (i < n) {
        const int v = p[i++];
        if (v >= 32) {
            int value;
            if (v <= 246) {
                value = v - 139;
            } else if (v <= 250) {
                need(1);
                value = (v - 247) * 256 + p[i++] + 108;
            } else if (v <= 254) {
                need(1);
                value = -(v - 251) * 256 - p[i++] - 108;
            } else {
                need(4);
                value = static_cast<int32_t>(uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16
                                             | uint32_t(p[i + 2]) << 8 | uint32_t(p[i + 3]));
                i += 4;
            }
            Push(s, value);
            continue;
        }
        const int* a = s.stack;
        switch (v) {
        case 1: // hstem
        case 3: // vstem
        case 15:
        case 16:
        case 17:
            break;
        case 4: // vmoveto
            Exactly(s, 1);
            MoveBy(s, 0, a[0]);
            break;
        case 5: // rlineto
            Exactly(s, 2);
            LineTo(s, a[0], a[1]);
            break;
        case 6: // hlineto
            Exactly(s, 1);
            LineTo(s, a[0], 0);
            break;
        case 7: // vlineto
            Exactly(s, 1);
            LineTo(s, 0, a[0]);
            break;
        case 8: // rrcurveto
            Exactly(s, 6);
            CurveTo(s, a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        case 9: // closepath: the current point stays where the contour ended
            if (s.open) {
                if (s.line)
                    s.line(s.user, s.x, s.y, s.startX, s.startY, 2);
                s.open = 0;
            }
            break;
        case 10: { // callsubr
            if (s.count < 1)
                Bad(__LINE__);
            const int k = s.stack[--s.count];
            if (k < 0 || k >= s.font->subrCount)
                Bad(__LINE__);
            Enter(s);
            Run(s, s.font->subrs[k]);
            --s.depth;
            if (s.done)
                return;
            continue;
        }
        case 11: // return
            return;
        case 12:
            if (Escape(s, program, i) == 0)
                continue;
            break;
        case 13: // hsbw
            Exactly(s, 2);
            SetMetrics(s, a[0], 0, a[1], 0);
            break;
        case 14: // endchar
            Exactly(s, 0);
            s.done = 1;
            break;
        case 21: // rmoveto
            Exactly(s, 2);
            MoveBy(s, a[0], a[1]);
            break;
        case 22: // hmoveto
            Exactly(s, 1);
            MoveBy(s, a[0], 0);
            break;
        case 30: // vhcurveto
            Exactly(s, 4);
            CurveTo(s, 0, a[0], a[1], a[2], a[3], 0);
            break;
        case 31: // hvcurveto
            Exactly(s, 4);
            CurveTo(s, a[0], 0, a[1], a[2], 0, a[3]);
            break;
        default:
            Bad(__LINE__);
        }
        s.count = 0;
        if (s.done)
            return;
    }
}

} // namespace

int CharstringBuild(const Type1Font* font, int glyph, OFontLineFunc line, OFontCurveFunc curve, void* user,
                    int* advance)
{
    CharstringState s{};
    s.font = font;
    s.line = line;
    s.curve = curve;
    s.user = user;
    s.depth = 1;
    Run(s, font->glyphs[glyph]);
    *advance = s.advanceX;
    return s.done;
}

} // namespace font
