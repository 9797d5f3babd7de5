// The whole-number and choice value types: "integer", "pixel", "boolean",
// "axis", and the byte count "memory".
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sollum/block.h>
#include <sollum/evaluate.h>
#include <sollum/exotype.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>

#include "umath_internal.h"

namespace {

inline int32_t& I(void* value)
{
    return *static_cast<int32_t*>(value);
}

inline double& D(void* value)
{
    return *static_cast<double*>(value);
}

// Sums and products wrap in 32 bits like the stored integer.
int32_t Wrap(int64_t x)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
}

// atoi semantics without its undefined overflow: the decimal integer the
// text begins with (after blanks and a sign), 0 when there is none.
int32_t LeadingInt(const char* text)
{
    if (!text)
        return 0;
    const long v = strtol(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

intptr_t PutFormatted(void* arg, const char* text)
{
    return UmathPutText(static_cast<ExoTextBuf*>(arg), text);
}

int Order(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Stream forms: "integer" and "pixel" one signed 32-bit integer, "boolean"
// and "axis" one signed byte, "memory" one 64-bit double.
intptr_t WriteInt(void* writer, void* value)
{
    BlkWriteI4(static_cast<IZtBlockWrite*>(writer), &I(value), 1);
    return 0;
}

intptr_t WriteByte(void* writer, void* value)
{
    const int8_t b = static_cast<int8_t>(I(value));
    BlkWriteI1(static_cast<IZtBlockWrite*>(writer), &b, 1);
    return 0;
}

// The byte read back sign-extended, stored as it is.
intptr_t ReadByte(void* reader, void* value)
{
    int8_t b = 0;
    if (BlkReadI1(static_cast<IZtBlockRead*>(reader), &b, 1) != 1)
        return 0;
    I(value) = b;
    return 1;
}

// --- "integer" and "pixel" ----------------------------------------------------

intptr_t IntegerQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    char text[32];
    switch (op) {
    case EXOOP_TEXT:
        snprintf(text, sizeof(text), type->code == EXOCODE_PIXEL ? "%d pixels" : "%d", I(value));
        return PutFormatted(arg, text);
    case EXOOP_RAWTEXT:
        snprintf(text, sizeof(text), "%d", I(value));
        return PutFormatted(arg, text);
    case EXOOP_DETENT: {
        const int32_t v = I(value);
        if (v % 50 == 0)
            return 2;
        return v % 10 == 0 ? 1 : 0;
    }
    case EXOOP_KIND:
        return EXOKIND_INTEGER;
    case EXOOP_RAW:
        return UmathPtr(value);
    case EXOOP_STREAM:
        return WriteInt(arg, value);
    default:
        return 0;
    }
}

intptr_t IntegerModify(ExoType* type, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT: {
        const char* text = static_cast<const char*>(arg);
        ExprPair r = {0.0, 0};
        if (type->code == EXOCODE_PIXEL) {
            ExprEvaluate(text ? text : "", ExprPixelTerms(), &r, 0);
            I(value) = UmathRound(r.value < 0.0 ? 0.0 : r.value);
        } else {
            ExprEvaluate(text ? text : "", ExprPlainTerms(), &r, 0);
            I(value) = UmathRound(r.value);
        }
        return 1;
    }
    case EXOOP_RAWTEXT:
        I(value) = 0;
        PullInteger(static_cast<const char*>(arg), &I(value));
        return 1;
    case EXOOP_COMPARE:
        return Order(I(value), I(arg));
    case EXOOP_STEP:
        I(value) = Wrap(static_cast<int64_t>(I(value)) + static_cast<const ExoStep*>(arg)->count);
        return 1;
    case EXOOP_ADD:
        I(value) = Wrap(static_cast<int64_t>(I(value)) + I(arg));
        return 1;
    case EXOOP_MULTIPLY:
        I(value) = Wrap(static_cast<int64_t>(I(value)) * I(arg));
        return 1;
    case EXOOP_SCALE:
        I(value) = UmathTruncate(I(value) * D(arg) + 0.5);
        return 1;
    case EXOOP_CLEAR:
        I(value) = 0;
        return 1;
    case EXOOP_COPY:
    case EXOOP_RAW:
        memcpy(value, arg, sizeof(int32_t));
        return 1;
    case EXOOP_STREAM: {
        int32_t v = 0;
        if (BlkReadI4(static_cast<IZtBlockRead*>(arg), &v, 1) != 1)
            return 0;
        I(value) = v;
        return 1;
    }
    default:
        return -1;
    }
}

// --- Choice types -------------------------------------------------------------

// The handlers of a choice type ("boolean", "axis"): a small whole number,
// streamed as one byte. name gives the display (display true) or raw text of
// a number; parse reads text; keep holds a copied number in range (streamed
// numbers are taken as they come).
intptr_t ChoiceQuery(void* value, int32_t op, void* arg, const char* (*name)(int32_t number, bool display))
{
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        return PutFormatted(arg, name(I(value), op == EXOOP_TEXT));
    case EXOOP_KIND:
        return EXOKIND_INTEGER;
    case EXOOP_RAW:
        return UmathPtr(value);
    case EXOOP_STREAM:
        return WriteByte(arg, value);
    default:
        return 0;
    }
}

intptr_t ChoiceModify(void* value, int32_t op, void* arg, int32_t (*parse)(const char* text),
                      int32_t (*keep)(int32_t number))
{
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        I(value) = parse(static_cast<const char*>(arg));
        return 1;
    case EXOOP_COMPARE:
        return Order(I(value), I(arg));
    case EXOOP_CLEAR:
        I(value) = 0;
        return 1;
    case EXOOP_COPY:
    case EXOOP_RAW:
        I(value) = keep(I(arg));
        return 1;
    case EXOOP_STREAM:
        return ReadByte(arg, value);
    default:
        return -1;
    }
}

// --- "boolean" ----------------------------------------------------------------

const char* BooleanName(int32_t number, bool display)
{
    if (display)
        return number ? "True" : "False";
    return number ? "true" : "false";
}

intptr_t BooleanQuery(ExoType*, void* value, int32_t op, void* arg)
{
    return ChoiceQuery(value, op, arg, BooleanName);
}

int32_t ParseBoolean(const char* text)
{
    if (!text)
        return 0;
    if (CIstrcmp(text, "true", 1) == 0 || CIstrcmp(text, "on", 1) == 0 || CIstrcmp(text, "yes", 1) == 0)
        return 1;
    if (*text >= '0' && *text <= '9')
        return LeadingInt(text) != 0 ? 1 : 0;
    return 0;
}

int32_t KeepBoolean(int32_t number)
{
    return number != 0 ? 1 : 0;
}

intptr_t BooleanModify(ExoType*, void* value, int32_t op, void* arg)
{
    return ChoiceModify(value, op, arg, ParseBoolean, KeepBoolean);
}

// --- "axis" -------------------------------------------------------------------

const char* AxisName(int32_t number, bool display)
{
    static const char* const kUpper[] = {"X", "Y", "Z"};
    static const char* const kLower[] = {"x", "y", "z"};
    if (number < 0 || number > 2)
        return "ERROR";
    return display ? kUpper[number] : kLower[number];
}

intptr_t AxisQuery(ExoType*, void* value, int32_t op, void* arg)
{
    return ChoiceQuery(value, op, arg, AxisName);
}

int32_t ParseAxis(const char* text)
{
    if (!text)
        return 0;
    if (CIstrcmp(text, "x", 1) == 0)
        return 0;
    if (CIstrcmp(text, "y", 1) == 0)
        return 1;
    if (CIstrcmp(text, "z", 1) == 0)
        return 2;
    if (*text >= '0' && *text <= '9') {
        const int32_t v = LeadingInt(text);
        return v >= 3 ? 2 : v;
    }
    return 0;
}

int32_t ClampAxis(int32_t v)
{
    return v < 0 ? 0 : (v > 2 ? 2 : v);
}

intptr_t AxisModify(ExoType*, void* value, int32_t op, void* arg)
{
    return ChoiceModify(value, op, arg, ParseAxis, ClampAxis);
}

// --- "memory" -----------------------------------------------------------------

constexpr double kKilo = 1024.0;
constexpr double kMega = 1048576.0;
constexpr double kGiga = 1073741824.0;

intptr_t MemoryQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    const double bytes = value ? D(value) : 0.0;
    switch (op) {
    case EXOOP_TEXT: {
        if (!buf || !buf->buffer || buf->length < 1)
            return 0;
        const char* unit = " GB";
        double shown = bytes / kGiga;
        if (bytes < kMega) {
            unit = " K";
            shown = bytes / kKilo;
        } else if (bytes < kGiga) {
            unit = " MB";
            shown = bytes / kMega;
        }
        // The unit keeps its room: the number gets what is left, and the
        // whole text is cut to the buffer.
        int room = buf->length - 1 - static_cast<int>(strlen(unit));
        room = room < 0 ? 0 : (room > 60 ? 60 : room);
        char number[64];
        UmathFixedText(shown, number, room, 2, false);
        char text[80];
        snprintf(text, sizeof(text), "%s%s", number, unit);
        return UmathPutText(buf, text);
    }
    case EXOOP_RAWTEXT: {
        char text[400];
        snprintf(text, sizeof(text), "%.0f", bytes);
        return UmathPutText(buf, text);
    }
    case EXOOP_DETENT:
        return fmod(bytes, kKilo) == 0.0 ? 2 : 0;
    case EXOOP_KIND:
        return EXOKIND_FLOAT;
    case EXOOP_RAW:
        return UmathPtr(value);
    case EXOOP_STREAM:
        BlkWriteFP8(static_cast<IZtBlockWrite*>(arg), &D(value), 1);
        return 0;
    default:
        return 0;
    }
}

double AtLeastZero(double x)
{
    return x < 0.0 ? 0.0 : x;
}

double ParseMemory(const char* text)
{
    if (!text)
        return 0.0;
    const double number = strtod(text, nullptr);
    double factor = kGiga;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == 'B' || c == 'b') {
            factor = 1.0;
            break;
        }
        if (c == 'K' || c == 'k') {
            factor = kKilo;
            break;
        }
        if (c == 'M' || c == 'm') {
            factor = kMega;
            break;
        }
        if (c == 'G' || c == 'g') {
            factor = kGiga;
            break;
        }
    }
    return AtLeastZero(number * factor);
}

intptr_t MemoryModify(ExoType*, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT:
        D(value) = ParseMemory(static_cast<const char*>(arg));
        return 1;
    case EXOOP_RAWTEXT:
        D(value) = arg ? AtLeastZero(strtod(static_cast<const char*>(arg), nullptr)) : 0.0;
        return 1;
    case EXOOP_COMPARE:
        return Order(D(value), D(arg));
    case EXOOP_STEP: {
        const auto* step = static_cast<const ExoStep*>(arg);
        const double size = (step->flags & EXOSTEP_FINE) ? 524288.0
            : (step->flags & EXOSTEP_COARSE)             ? 134217728.0
                                                         : 8388608.0;
        D(value) = AtLeastZero(D(value) + trunc(step->count * size));
        return 1;
    }
    case EXOOP_CLEAR:
        D(value) = 0.0;
        return 1;
    case EXOOP_COPY:
    case EXOOP_RAW:
        D(value) = AtLeastZero(D(arg));
        return 1;
    case EXOOP_STREAM: {
        double v = 0.0;
        if (BlkReadFP8(static_cast<IZtBlockRead*>(arg), &v, 1) != 1)
            return 0;
        D(value) = AtLeastZero(v);
        return 1;
    }
    default:
        return -1;
    }
}

} // namespace

ExoType UmathTypeInteger = {"integer", EXOCODE_INTEGER, sizeof(int32_t), nullptr,
                            nullptr,   IntegerQuery,    IntegerModify};
ExoType UmathTypePixel = {"pixel", EXOCODE_PIXEL, sizeof(int32_t), nullptr,
                          nullptr, IntegerQuery,  IntegerModify};
ExoType UmathTypeBoolean = {"boolean", EXOCODE_BOOLEAN, sizeof(int32_t), nullptr,
                            nullptr,   BooleanQuery,    BooleanModify};
ExoType UmathTypeAxis = {"axis", EXOCODE_AXIS, sizeof(int32_t), nullptr, nullptr, AxisQuery, AxisModify};
ExoType UmathTypeMemory = {"memory", EXOCODE_MEMORY, sizeof(double), nullptr,
                           nullptr,  MemoryQuery,    MemoryModify};
