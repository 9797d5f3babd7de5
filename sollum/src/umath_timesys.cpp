// umath_timesys.cpp -- time systems: frames per second, frame conversions, the
// text of a time, the time terms of the expression evaluator and nice time
// steps.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <sollum/evaluate.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>
#include <sollum/timesys.h>
#include <sollum/units.h>

#include "umath_internal.h"
#include "umath_systems_internal.h"

namespace {

int s_system = TIMESYS_SECONDS;
double s_fps = 30.0;
double s_fpft = 18.3;
int s_snap = 1;

// A whole number without sign: digits only.
const char* PullWhole(const char* p, int* value)
{
    if (*p < '0' || *p > '9')
        return nullptr;
    int32_t v = 0;
    const char* q = PullInteger(p, &v);
    if (!q || v < 0)
        return nullptr;
    *value = v;
    return q;
}

// a:b, a:b:c or a:b:c:d: frames last, then seconds, minutes, hours.
const char* ColonTerm(const char* text, ExprPair* out)
{
    int fields[4];
    int n = 0;
    const char* p = PullWhole(text, &fields[n]);
    if (!p || *p != ':')
        return nullptr;
    ++n;
    while (*p == ':' && n < 4) {
        const char* q = PullWhole(p + 1, &fields[n]);
        if (!q)
            return nullptr;
        ++n;
        p = q;
    }
    static const double kScale[] = {1.0, 60.0, 3600.0};
    double value = fields[n - 1] / s_fps;
    for (int i = n - 2, k = 0; i >= 0; --i, ++k)
        value += fields[i] * kScale[k];
    out->value = value;
    out->dimension = 1;
    return p;
}

// feet' +frames, optionally ended by 'F'.
const char* FilmTerm(const char* text, ExprPair* out)
{
    int feet = 0, frames = 0;
    const char* p = PullWhole(text, &feet);
    if (!p || *p != '\'')
        return nullptr;
    ++p;
    if (*p == ' ' && p[1] == '+')
        ++p;
    if (*p != '+')
        return nullptr;
    p = PullWhite(p + 1);
    p = PullWhole(p, &frames);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (*p == 'F' || *p == 'f')
        ++p;
    else if (*p)
        return nullptr;
    out->value = (feet * s_fpft + frames) / s_fps;
    out->dimension = 1;
    return p;
}

const char* TimeTerm(const char* text, ExprPair* out)
{
    if (const char* p = ColonTerm(text, out))
        return p;
    if (const char* p = FilmTerm(text, out))
        return p;
    out->value = 0.0;
    out->dimension = 0;
    const char* p = PullDouble(text, &out->value);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (*p == 'S' || *p == 's') {
        out->dimension = 1;
        ++p;
    } else if (*p == 'F' || *p == 'f') {
        out->value /= s_fps;
        out->dimension = 1;
        ++p;
    }
    return p;
}

double TimeConvert(double value, int32_t power)
{
    if (s_system != TIMESYS_FRAMES)
        return value;
    for (; power > 0; --power)
        value /= s_fps;
    for (; power < 0; ++power)
        value *= s_fps;
    return value;
}

const ExprTermSet kTimeTerms = {TimeTerm, TimeConvert};

double SecondsStep(double x, int mask, int mode)
{
    static const double kTable[] = {10, 30, 60, 120, 300, 600, 1800, 3600};
    if (x <= 10.0)
        return NiceStep(x, mask, mode);
    if (x < 3600.0)
        return UmathTableStep(x, kTable, 8, mode);
    return NiceStep(x / 3600.0, mask, mode) * 3600.0;
}

double FrameStep(double x, int mask, int mode)
{
    double n = NiceStep(x * s_fps, mask, mode);
    if (s_snap && n < 1.0)
        n = 1.0;
    return n / s_fps;
}

} // namespace

void TimeSystemSet(int system)
{
    s_system = system;
    UmathUnitsNotify(UNITS_EVENT_TIME, system);
}

int TimeSystemGet(void)
{
    return s_system;
}

double TimeGlobalFPS(void)
{
    return s_fps;
}

void TimeGlobalSetFPS(double fps)
{
    if (fps > 0.0)
        s_fps = fps;
}

double TimeGlobalFPFt(void)
{
    return s_fpft;
}

void TimeGlobalSetFPFt(double framesPerFoot)
{
    s_fpft = framesPerFoot;
}

int TimeGlobalFrameSnap(void)
{
    return s_snap;
}

void TimeGlobalSetFrameSnap(int on)
{
    s_snap = on;
}

int TimeToFrameWithFPS(double seconds, double* fraction, double fps)
{
    const double f = seconds * fps;
    const double whole = trunc(f);
    const double rest = isfinite(f) ? f - whole : 0.0;
    if (fraction) {
        *fraction = rest;
        return UmathTruncate(whole);
    }
    return UmathTruncate(whole + (rest >= 0.5 ? 1.0 : 0.0));
}

int TimeToFrame(double seconds, double* fraction)
{
    return TimeToFrameWithFPS(seconds, fraction, s_fps);
}

double FrameToTime(double frames)
{
    return frames / s_fps;
}

double FrameToTimeWithFPS(double frames, double fps)
{
    return frames / fps;
}

void EncodeTime(char* buffer, double t, int room)
{
    if (!buffer || room < 0)
        return;
    char text[600];
    switch (s_system) {
    case TIMESYS_FRAMES:
        UmathSysFixed(t * s_fps, text, room - 3, 3, false);
        break;
    case TIMESYS_SMPTE: {
        double s = fabs(t);
        const int h = UmathTruncate(s / 3600.0);
        s -= h * 3600.0;
        const int m = UmathTruncate(s / 60.0);
        s -= m * 60.0;
        const int c = UmathTruncate(s);
        s -= c;
        const int f = UmathTruncate(s * s_fps + 0.5);
        const char* sign = t < 0.0 ? "-" : "";
        if (h != 0)
            snprintf(text, sizeof(text), "%s%02d:%02d:%02d:%02d", sign, h, m, c, f);
        else
            snprintf(text, sizeof(text), "%s%02d:%02d:%02d", sign, m, c, f);
        break;
    }
    case TIMESYS_FILM: {
        const int k = UmathTruncate(fabs(t) * s_fps);
        const int feet = UmathTruncate(k / s_fpft);
        const int rest = UmathTruncate(static_cast<double>(k) - UmathTruncate(feet * s_fpft));
        snprintf(text, sizeof(text), t < 0.0 ? "-%d' +%02d" : "%d' +%02d", feet, rest);
        break;
    }
    default: {
        char number[256];
        UmathSysFixed(t, number, room - 3, 3, true);
        snprintf(text, sizeof(text), "%s s", number);
        break;
    }
    }
    UmathSysPut(buffer, room, text);
}

const ExprTermSet* TimeTermSet(void)
{
    return &kTimeTerms;
}

double ParseTime(const char* text)
{
    ExprPair r = {0.0, 0};
    ExprEvaluate(text ? text : "", &kTimeTerms, &r, 0);
    if (s_system == TIMESYS_FRAMES)
        return ExprToUnit(&r, 1.0 / s_fps);
    return r.value;
}

double NiceTimeStep(double x, int mask, int mode)
{
    const bool wholeFps = s_fps == floor(s_fps);
    switch (s_system) {
    case TIMESYS_SMPTE:
    case TIMESYS_FRAMES: {
        if (s_system == TIMESYS_FRAMES && !wholeFps)
            return FrameStep(x, mask, mode);
        const double r = SecondsStep(x, mask, mode);
        if (r < 1.0 && DCompare(Dnint(s_fps * r) / s_fps, r) != 0)
            return FrameStep(x, mask, mode);
        return r;
    }
    case TIMESYS_FILM: {
        const double p = s_fpft / s_fps;
        if (x >= p)
            return NiceStep(x / p, mask, mode) * p;
        return FrameStep(x, mask, mode);
    }
    default:
        return SecondsStep(x, mask, mode);
    }
}
