// The display systems as the floating-point value types see them.
//
// These are the start-up settings of the unit, time, light, colour and
// percent systems: SI units with metres standard, seconds at 30 frames per
// second with frame snap, radiance with an efficacy of 179, colour
// components as plain numbers, percentages as value times 100. The modules
// that own those settings (with their setters, notifications and the other
// systems' text forms) answer these functions in their place.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <sollum/evaluate.h>
#include <sollum/scan.h>

#include "umath_internal.h"

namespace {

struct Unit
{
    const char* suffix;
    double length;
};

// Every unit word a distance may carry, in ascending length.
const Unit kUnitWords[] = {
    {"um", 0.000001}, {"mil", 0.0000254}, {"mm", 0.001}, {"c", 0.01},    {"cm", 0.01},
    {"u", 0.01875},   {"in", 0.0254},     {"ft", 0.3048}, {"m", 1.0},    {"kft", 304.8},
    {"km", 1000.0},   {"k", 1000.0},      {"mi", 1609.344}, {"nmi", 1852.0}, {"Mm", 1000000.0},
};

// The SI system: um, mm, m, km, Mm; metres standard.
const Unit kSI[] = {{"um", 0.000001}, {"mm", 0.001}, {"m", 1.0}, {"km", 1000.0}, {"Mm", 1000000.0}};
constexpr int kSIStandard = 2;
constexpr int kSICount = 5;

bool IsWordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == 0xB4;
}

bool IsWordChar(unsigned char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

const char* DistanceTerm(const char* text, ExprPair* out)
{
    const char* p = PullUDouble(text, &out->value);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (*p == '"') {
        out->value *= 0.0254;
        out->dimension = 1;
        return p + 1;
    }
    if (*p == '\'') {
        out->value *= 0.3048;
        out->dimension = 1;
        ++p;
        double inches = 0.0;
        const char* q = PullUDouble(p, &inches);
        if (q) {
            q = PullWhite(q);
            if (*q == '"') {
                out->value += inches * 0.0254;
                p = q + 1;
            }
        }
        return p;
    }
    if (IsWordStart(static_cast<unsigned char>(*p))) {
        const char* start = p;
        while (IsWordChar(static_cast<unsigned char>(*p)))
            ++p;
        const size_t n = static_cast<size_t>(p - start);
        for (const Unit& u : kUnitWords) {
            if (strlen(u.suffix) == n && strncmp(u.suffix, start, n) == 0) {
                out->value *= u.length;
                out->dimension = 1;
                break;
            }
        }
    }
    return p;
}

double DistanceConvert(double value, int32_t power)
{
    const double unit = UmathStandardUnitLength();
    for (; power > 0; --power)
        value *= unit;
    for (; power < 0; ++power)
        value /= unit;
    return value;
}

const ExprTermSet kDistance = {DistanceTerm, DistanceConvert};

// The plain form of a time: a number, then 's' (seconds) or 'f' (frames).
const char* TimeTerm(const char* text, ExprPair* out)
{
    const char* p = PullDouble(text, &out->value);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (*p == 's' || *p == 'S') {
        out->dimension = 1;
        ++p;
    } else if (*p == 'f' || *p == 'F') {
        out->value /= UmathTimeFPS();
        out->dimension = 1;
        ++p;
    }
    return p;
}

double TimeConvert(double value, int32_t power)
{
    if (UmathTimeSystem() != 1)
        return value;
    for (; power > 0; --power)
        value /= UmathTimeFPS();
    for (; power < 0; ++power)
        value *= UmathTimeFPS();
    return value;
}

const ExprTermSet kTime = {TimeTerm, TimeConvert};

bool MatchNoCase(const char* p, const char* word)
{
    for (; *word; ++p, ++word)
        if (!*p || LowerCase(static_cast<unsigned char>(*p)) != LowerCase(static_cast<unsigned char>(*word)))
            return false;
    return true;
}

const char* LightTerm(const char* text, ExprPair* out)
{
    const char* p = PullUDouble(text, &out->value);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (MatchNoCase(p, "cd/m2")) {
        out->value /= UmathLightEfficacy();
        out->dimension = 1;
        p += 5;
    } else if (MatchNoCase(p, "W/srm2")) {
        out->dimension = 1;
        p += 6;
    }
    return p;
}

double LightConvert(double value, int32_t power)
{
    if (UmathLightSystem() != 1)
        return value;
    for (; power > 0; --power)
        value /= UmathLightEfficacy();
    for (; power < 0; ++power)
        value *= UmathLightEfficacy();
    return value;
}

const ExprTermSet kLight = {LightTerm, LightConvert};

int BestUnit(double x)
{
    x = fabs(x);
    if (10000.0 * x < kSI[0].length)
        return kSIStandard;
    if (x < kSI[1].length)
        return 0;
    int best = 0;
    for (int i = 0; i < kSICount; ++i)
        if (kSI[i].length <= x)
            best = i;
    return best;
}

} // namespace

double UmathNiceStep(double x, int mask, int mode)
{
    if (x == 0.0 || !isfinite(x))
        return x == 0.0 ? 0.0 : x;
    double mantissas[5];
    int n = 0;
    mantissas[n++] = 1.0;
    if (mask & 1)
        mantissas[n++] = 2.0;
    if (mask & 2)
        mantissas[n++] = 2.5;
    if (mask & 4)
        mantissas[n++] = 5.0;
    mantissas[n++] = 10.0;
    const double l = log10(fabs(x));
    const double k = floor(l);
    const double f = l - k;
    double below = 1.0, above = 10.0;
    // Exact mantissas (0.5, 20) must not fall between two marks by rounding.
    constexpr double kSlack = 1e-12;
    for (int i = 0; i < n; ++i)
        if (log10(mantissas[i]) <= f + kSlack)
            below = mantissas[i];
    for (int i = n - 1; i >= 0; --i)
        if (log10(mantissas[i]) >= f - kSlack)
            above = mantissas[i];
    double m;
    if (mode > 0)
        m = above;
    else if (mode < 0)
        m = below;
    else
        m = (log10(above) - f) <= (f - log10(below)) ? above : below;
    return copysign(pow(10.0, k) * m, x);
}

int UmathPercentSystem()
{
    return 0;
}

const ExprTermSet* UmathDistanceTerms()
{
    return &kDistance;
}

double UmathStandardUnitLength()
{
    return kSI[kSIStandard].length;
}

void UmathEncodeUnits(char* buffer, double x, int room)
{
    int unit = BestUnit(x);
    const double v = x / kSI[unit].length;
    const char* suffix = kSI[unit].suffix;
    int r = room - static_cast<int>(strlen(suffix)) - 1;
    char number[64];
    if (fabs(v) > 1e20) {
        snprintf(number, sizeof(number), "%g", v);
    } else {
        const int digits = fabs(v) <= 1.0 ? 1 : static_cast<int>(ceil(log10(fabs(v))));
        int decimals = r - digits - 1;
        decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
        const int rr = r < 0 ? 0 : (r > 60 ? 60 : r);
        if (UmathFixedText(v, number, rr, decimals, false)) {
            unit = kSIStandard;
            suffix = kSI[unit].suffix;
            r = room - static_cast<int>(strlen(suffix)) - 1;
        }
    }
    char text[160];
    snprintf(text, sizeof(text), "%s%s%s", number, static_cast<int>(strlen(number)) < r ? " " : "", suffix);
    ExoTextBuf buf = {buffer, room + 1};
    UmathPutText(&buf, text);
}

double UmathNiceUnitStep(double x, int mask, int mode)
{
    return UmathNiceStep(x, mask, mode);
}

int UmathTimeSystem()
{
    return 0;
}

double UmathTimeFPS()
{
    return 30.0;
}

int UmathFrameSnap()
{
    return 1;
}

const ExprTermSet* UmathTimeTerms()
{
    return &kTime;
}

void UmathEncodeTime(char* buffer, double seconds, int room)
{
    // Seconds: three decimals, the whole-number suffix when room is left, " s".
    char number[64];
    const int r = room - 3;
    UmathFixedText(seconds, number, r < 0 ? 0 : (r > 60 ? 60 : r), 3, true);
    char text[80];
    snprintf(text, sizeof(text), "%s s", number);
    ExoTextBuf buf = {buffer, room + 1};
    UmathPutText(&buf, text);
}

int UmathLightSystem()
{
    return 0;
}

double UmathLightEfficacy()
{
    return 179.0;
}

const ExprTermSet* UmathLightTerms()
{
    return &kLight;
}

int UmathColorSystem()
{
    return 1;
}

void UmathEncodeColor(char* buffer, double x, int room)
{
    char text[80];
    const int r = room < 0 ? 0 : (room > 60 ? 60 : room);
    switch (UmathColorSystem()) {
    case 1: UmathFixedText(x, text, r, 2, true); break;
    case 2: {
        char number[64];
        UmathFixedText(100.0 * x, number, r - 2 < 0 ? 0 : r - 2, 1, false);
        snprintf(text, sizeof(text), "%s%%", number);
        break;
    }
    case 3:
    case 4: {
        double v = nearbyint(255.0 * x);
        if (!(v >= 0.0))
            v = 0.0;
        if (v > 1e9)
            v = 1e9;
        snprintf(text, sizeof(text), UmathColorSystem() == 3 ? "%d" : "%02x", static_cast<int>(v));
        break;
    }
    default: return;
    }
    ExoTextBuf buf = {buffer, room + 1};
    UmathPutText(&buf, text);
}

double UmathParseColor(const char* text, int system)
{
    if (system == 0)
        system = UmathColorSystem();
    switch (system) {
    case 1: {
        ExprPair r;
        ExprEvaluate(text, ExprPlainTerms(), &r, 0);
        return r.value;
    }
    case 2: {
        ExprPair r;
        ExprEvaluate(text, ExprPercentTerms(), &r, 0);
        return ExprToUnit(&r, UmathPercentSystem() == 0 ? 0.01 : 1.0);
    }
    case 3: {
        int32_t v = 0;
        PullInteger(text, &v);
        return static_cast<double>(static_cast<float>(v) * 0.003921569f);
    }
    case 4: {
        uint32_t v = 0;
        PullHexInt(text, &v);
        return static_cast<double>(static_cast<float>(v) * 0.003921569f);
    }
    default: return 0.0;
    }
}
