// The floating-point value types: "float", "uvcoord", "distance", "percent",
// "angle", "time", "light", "fpixel" and "color1". Each stores one double.
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <lingra/lang.h>

#include <sollum/block.h>
#include <sollum/evaluate.h>
#include <sollum/exotype.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>

#include "umath_internal.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kRadian = 57.29577951308232;

inline double& D(void* value)
{
    return *static_cast<double*>(value);
}

int Room(const ExoTextBuf* buf, int unitLength)
{
    const int r = buf->length - 1 - unitLength;
    return r < 0 ? 0 : r;
}

bool Usable(const ExoTextBuf* buf)
{
    return buf && buf->buffer && buf->length > 0;
}

// The number in room (without unit), then the unit text, into the record.
intptr_t PutNumber(ExoTextBuf* buf, double x, int decimals, bool suffix, const char* unit)
{
    if (!Usable(buf))
        return 0;
    const int unitLength = static_cast<int>(strlen(unit));
    const int room = Room(buf, unitLength);
    char number[512];
    UmathFixedText(x, number, room > 500 ? 500 : room, decimals, suffix);
    char text[600];
    snprintf(text, sizeof(text), "%s%s", number, unit);
    return UmathPutText(buf, text);
}

intptr_t RawText(void* value, ExoTextBuf* buf, int decimals)
{
    return PutNumber(buf, D(value), decimals, true, "");
}

// Display parsing: the whole text with the term set, brought to dimension 1.
double Parse(const char* text, const ExprTermSet* terms, double factor)
{
    ExprPair r = {0.0, 0};
    ExprEvaluate(text ? text : "", terms, &r, 0);
    return ExprToUnit(&r, factor);
}

// Snaps to the grid of step s and moves by count steps.
void StepBy(double* v, double s, int32_t count)
{
    if (!(s > 0.0) || !isfinite(s))
        return;
    *v = (nearbyint(*v / s) + count) * s;
}

double Divisor(uint32_t flags)
{
    return (flags & EXOSTEP_FINE) ? 10000.0 : ((flags & EXOSTEP_COARSE) ? 1.0 : 100.0);
}

// The "float" step of a magnitude.
double FloatStep(double magnitude, uint32_t flags)
{
    const double k = Divisor(flags);
    double s = UmathNiceStep(magnitude, 5, -1) / k;
    if (s < 0.1 / k)
        s = 0.1 / k;
    return s;
}

int FloatDetent(double magnitude, double s)
{
    if (DCompare(magnitude, s) == 0)
        return 2;
    return fmod(nearbyint(magnitude * 100.0 / s), 100.0) == 0.0 ? 1 : 0;
}

int NiceDetent(double magnitude)
{
    double s = UmathNiceStep(magnitude, 5, -1);
    if (s < 0.1)
        s = 0.1;
    return FloatDetent(magnitude, s);
}

// --- The shared parts ---------------------------------------------------------

intptr_t CommonQuery(void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_KIND:
        return EXOKIND_FLOAT;
    case EXOOP_RAW:
        return UmathPtr(value);
    case EXOOP_STREAM:
        return UmathStreamWriteFloats(arg, &D(value), 1);
    default:
        return 0;
    }
}

// --- "float", "uvcoord" -------------------------------------------------------

intptr_t FloatQuery(ExoType*, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        return RawText(value, static_cast<ExoTextBuf*>(arg), 4);
    case EXOOP_DETENT:
        return NiceDetent(fabs(D(value)));
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- "distance" ---------------------------------------------------------------

intptr_t DistanceQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    switch (op) {
    case EXOOP_TEXT: {
        if (!Usable(buf))
            return 0;
        double x = D(value);
        char* out = buf->buffer;
        int room = buf->length - 1;
        if (x < 0 && room > 0) {
            *out++ = '-';
            --room;
            x = -x;
        }
        UmathEncodeUnits(out, x, room);
        return UmathPtr(buf->buffer);
    }
    case EXOOP_RAWTEXT:
        return RawText(value, buf, 4);
    case EXOOP_DETENT: {
        const double m = fabs(D(value));
        double s = UmathNiceUnitStep(m, 5, -1);
        if (s < 0.01)
            s = 0.01;
        return FloatDetent(m, s);
    }
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- "percent" ----------------------------------------------------------------

intptr_t PercentQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    switch (op) {
    case EXOOP_TEXT:
        if (UmathPercentSystem() == 0)
            return PutNumber(buf, D(value) * 100.0, 4, true, " %");
        return RawText(value, buf, 4);
    case EXOOP_RAWTEXT:
        return RawText(value, buf, 4);
    case EXOOP_DETENT: {
        const double n = nearbyint(fabs(D(value)) * 10000.0);
        if (fmod(n, 10000.0) == 0.0)
            return 2;
        return fmod(n, 1000.0) == 0.0 ? 1 : 0;
    }
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- "angle" ------------------------------------------------------------------

intptr_t AngleQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    switch (op) {
    case EXOOP_TEXT: {
        if (!Usable(buf))
            return 0;
        const char* degree = LingraSpecial(LINGRA_SPECIAL_DEGREE);
        char number[512];
        const int room = Room(buf, 5);
        UmathFixedText(D(value) * kRadian, number, room > 500 ? 500 : room, 4, true);
        char text[600];
        snprintf(text, sizeof(text), "%s %s", number, degree ? degree : "");
        return UmathPutText(buf, text);
    }
    case EXOOP_RAWTEXT:
        return PutNumber(buf, D(value) * kRadian, 4, true, "");
    case EXOOP_DETENT: {
        const double n = nearbyint(fabs(D(value)) * kRadian * 100.0);
        if (fmod(n, 9000.0) == 0.0)
            return 2;
        return fmod(n, 3000.0) == 0.0 || fmod(n, 4500.0) == 0.0 ? 1 : 0;
    }
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- "time" -------------------------------------------------------------------

intptr_t TimeQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    switch (op) {
    case EXOOP_TEXT:
        if (!Usable(buf))
            return 0;
        UmathEncodeTime(buf->buffer, D(value), buf->length - 1);
        return UmathPtr(buf->buffer);
    case EXOOP_RAWTEXT:
        return RawText(value, buf, 4);
    case EXOOP_DETENT: {
        const double t = D(value);
        const double n = nearbyint(t);
        if (fabs(t - n) > 0.5 / UmathTimeFPS())
            return 0;
        return fmod(n, 10.0) == 0.0 ? 2 : 1;
    }
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- "light" ------------------------------------------------------------------

double LightShown(double x)
{
    return UmathLightSystem() == 1 ? x * UmathLightEfficacy() : x;
}

intptr_t LightQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    switch (op) {
    case EXOOP_TEXT:
        if (UmathLightSystem() == 1)
            return PutNumber(buf, D(value) * UmathLightEfficacy(), 3, false, " cd/m2");
        return PutNumber(buf, D(value), 3, true, " W/srm2");
    case EXOOP_RAWTEXT:
        return RawText(value, buf, 4);
    case EXOOP_DETENT:
        return NiceDetent(fabs(LightShown(D(value))));
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- "fpixel" -----------------------------------------------------------------

intptr_t FPixelQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    switch (op) {
    case EXOOP_TEXT:
        return PutNumber(buf, D(value), 3, true, " pixels");
    case EXOOP_RAWTEXT:
        return RawText(value, buf, 3);
    case EXOOP_DETENT:
        return NiceDetent(fabs(D(value)));
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- "color1" -----------------------------------------------------------------

intptr_t Color1Query(ExoType*, void* value, int32_t op, void* arg)
{
    auto* buf = static_cast<ExoTextBuf*>(arg);
    switch (op) {
    case EXOOP_TEXT:
        if (!Usable(buf))
            return 0;
        buf->buffer[0] = 0;
        UmathEncodeColor(buf->buffer, D(value), buf->length - 1);
        return buf->buffer[0] ? UmathPtr(buf->buffer) : 0;
    case EXOOP_RAWTEXT:
        return RawText(value, buf, 4);
    case EXOOP_DETENT:
        return NiceDetent(fabs(D(value)));
    default:
        return CommonQuery(value, op, arg);
    }
}

// --- Modify handlers ----------------------------------------------------------

intptr_t TypedModify(ExoType* type, void* value, int32_t op, void* arg)
{
    const char* text = static_cast<const char*>(arg);
    const int32_t code = type->code;
    if (op == EXOOP_TEXT) {
        switch (code) {
        case EXOCODE_DISTANCE:
            D(value) = Parse(text, UmathDistanceTerms(), UmathStandardUnitLength());
            return 1;
        case EXOCODE_PERCENT:
            D(value) = Parse(text, ExprPercentTerms(), UmathPercentSystem() == 0 ? 0.01 : 1.0);
            return 1;
        case EXOCODE_ANGLE:
            D(value) = Parse(text, ExprAngleTerms(), kDegree);
            return 1;
        case EXOCODE_TIME:
            D(value) = Parse(text, UmathTimeTerms(), UmathTimeSystem() == 1 ? 1.0 / UmathTimeFPS() : 1.0);
            return 1;
        case EXOCODE_LIGHT:
            D(value) =
                Parse(text, UmathLightTerms(), UmathLightSystem() == 1 ? 1.0 / UmathLightEfficacy() : 1.0);
            return 1;
        case EXOCODE_FPIXEL:
            D(value) = Parse(text, ExprPixelTerms(), 1.0);
            return 1;
        case EXOCODE_COLOR1:
            D(value) = UmathParseColor(text ? text : "", 0);
            return 1;
        default:
            D(value) = Parse(text, ExprPlainTerms(), 1.0);
            return 1;
        }
    }
    if (op == EXOOP_RAWTEXT && code == EXOCODE_ANGLE) {
        double degrees = 0.0;
        PullDouble(text, &degrees);
        D(value) = degrees * kDegree;
        return 1;
    }
    if (op == EXOOP_STEP) {
        const auto* step = static_cast<const ExoStep*>(arg);
        double& v = D(value);
        double s;
        switch (code) {
        case EXOCODE_DISTANCE:
            if (step->flags & EXOSTEP_UNITS) {
                s = UmathNiceUnitStep(step->scale, 5, 1);
            } else {
                const double k = Divisor(step->flags);
                s = UmathNiceUnitStep(fabs(v), 5, -1) / k;
                if (s < 0.01 / k)
                    s = 0.01 / k;
                s = UmathNiceUnitStep(s, 5, 1);
            }
            break;
        case EXOCODE_PERCENT:
            s = (step->flags & EXOSTEP_FINE) ? 0.0001 : ((step->flags & EXOSTEP_COARSE) ? 0.05 : 0.005);
            break;
        case EXOCODE_ANGLE:
            s = ((step->flags & EXOSTEP_FINE) ? 0.001 : ((step->flags & EXOSTEP_COARSE) ? 5.0 : 0.1))
                * kDegree;
            break;
        case EXOCODE_TIME: {
            const double frame = 1.0 / UmathTimeFPS();
            if ((step->flags & EXOSTEP_FINE) && !UmathFrameSnap())
                s = 0.01 * frame;
            else if (step->flags & EXOSTEP_COARSE)
                s = 1.0;
            else
                s = frame;
            break;
        }
        case EXOCODE_LIGHT: {
            const double shown = fabs(LightShown(v));
            s = FloatStep(shown, step->flags);
            if (UmathLightSystem() == 1)
                s /= UmathLightEfficacy();
            break;
        }
        default:
            s = FloatStep(fabs(v), step->flags);
            break;
        }
        StepBy(&v, s, step->count);
        return 1;
    }
    return UmathFloatModify(type, value, op, arg);
}

} // namespace

intptr_t UmathFloatModify(ExoType*, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT: {
        ExprPair r = {0.0, 0};
        ExprEvaluate(static_cast<const char*>(arg) ? static_cast<const char*>(arg) : "", ExprPlainTerms(), &r,
                     0);
        D(value) = r.value;
        return 1;
    }
    case EXOOP_RAWTEXT:
        D(value) = 0.0;
        PullDouble(static_cast<const char*>(arg), &D(value));
        return 1;
    case EXOOP_COMPARE: {
        const double a = D(value), b = D(arg);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case EXOOP_STEP: {
        const auto* step = static_cast<const ExoStep*>(arg);
        StepBy(&D(value), FloatStep(fabs(D(value)), step->flags), step->count);
        return 1;
    }
    case EXOOP_ADD:
        D(value) += D(arg);
        return 1;
    case EXOOP_MULTIPLY:
    case EXOOP_SCALE:
        D(value) *= D(arg);
        return 1;
    case EXOOP_CLEAR:
        D(value) = 0.0;
        return 1;
    case EXOOP_COPY:
    case EXOOP_RAW:
        memcpy(value, arg, sizeof(double));
        return 1;
    case EXOOP_STREAM:
        return UmathStreamReadFloats(arg, &D(value), 1);
    default:
        return -1;
    }
}

// A double as the nearest float; magnitudes past the float range become
// infinities (which the binary reader reads back as 0).
static float NarrowToFloat(double x)
{
    if (x > FLT_MAX)
        return INFINITY;
    if (x < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(x);
}

intptr_t UmathStreamWriteFloats(void* writer, const double* values, int count)
{
    float f[16];
    while (count > 0) {
        const int n = count < 16 ? count : 16;
        for (int i = 0; i < n; ++i)
            f[i] = NarrowToFloat(values[i]);
        BlkWriteFP(static_cast<IZtBlockWrite*>(writer), f, n);
        values += n;
        count -= n;
    }
    return 0;
}

intptr_t UmathStreamReadFloats(void* reader, double* values, int count)
{
    float f[16] = {};
    if (count < 1 || count > 16 || BlkReadFP(static_cast<IZtBlockRead*>(reader), f, count) != count)
        return 0;
    for (int i = 0; i < count; ++i)
        values[i] = f[i];
    return 1;
}

ExoType UmathTypeFloat = {"float", EXOCODE_FLOAT, sizeof(double),  nullptr,
                          nullptr, FloatQuery,    UmathFloatModify};
ExoType UmathTypeUVCoord = {"uvcoord", EXOCODE_UVCOORD, sizeof(double),  nullptr,
                            nullptr,   FloatQuery,      UmathFloatModify};
ExoType UmathTypeDistance = {"distance", EXOCODE_DISTANCE, sizeof(double), nullptr,
                             nullptr,    DistanceQuery,    TypedModify};
ExoType UmathTypePercent = {"percent", EXOCODE_PERCENT, sizeof(double), nullptr,
                            nullptr,   PercentQuery,    TypedModify};
ExoType UmathTypeAngle = {"angle", EXOCODE_ANGLE, sizeof(double), nullptr, nullptr, AngleQuery, TypedModify};
ExoType UmathTypeTime = {"time", EXOCODE_TIME, sizeof(double), nullptr, nullptr, TimeQuery, TypedModify};
ExoType UmathTypeLight = {"light", EXOCODE_LIGHT, sizeof(double), nullptr, nullptr, LightQuery, TypedModify};
ExoType UmathTypeFPixel = {"fpixel", EXOCODE_FPIXEL, sizeof(double), nullptr,
                           nullptr,  FPixelQuery,    TypedModify};
ExoType UmathTypeColor1 = {"color1", EXOCODE_COLOR1, sizeof(double), nullptr,
                           nullptr,  Color1Query,    TypedModify};
