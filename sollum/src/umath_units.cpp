// umath_units.cpp -- distance units: the five unit systems with their text
// forms and nice steps, the distance terms of the expression evaluator, the
// percent system, the English inch limit and the game unit.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <sollum/evaluate.h>
#include <sollum/exotype.h>
#include <sollum/scan.h>
#include <sollum/units.h>

#include "umath_systems_internal.h"

namespace {

struct Unit
{
    const char* suffix;
    double length;
};

// Every unit record, in ascending length; also the unit words of the terms.
Unit s_um = {"um", 0.000001};
Unit s_mil = {"mil", 0.0000254};
Unit s_mm = {"mm", 0.001};
Unit s_c = {"c", 0.01};
Unit s_cm = {"cm", 0.01};
Unit s_u = {"u", 0.01875}; // the game unit: GameUnitSetScale changes it
Unit s_in = {"in", 0.0254};
Unit s_ft = {"ft", 0.3048};
Unit s_m = {"m", 1.0};
Unit s_kft = {"kft", 304.8};
Unit s_km = {"km", 1000.0};
Unit s_k = {"k", 1000.0};
Unit s_mi = {"mi", 1609.344};
Unit s_nmi = {"nmi", 1852.0};
Unit s_Mm = {"Mm", 1000000.0};

const Unit* const kWords[] = {&s_um, &s_mil, &s_mm, &s_c, &s_cm, &s_u,   &s_in, &s_ft,
                              &s_m,  &s_kft, &s_km, &s_k, &s_mi, &s_nmi, &s_Mm};

const Unit* const kSIUnits[] = {&s_um, &s_mm, &s_m, &s_km, &s_Mm};
const Unit* const kMetricUnits[] = {&s_um, &s_mm, &s_cm, &s_m, &s_km, &s_Mm};
const Unit* const kEnglishUnits[] = {&s_mil, &s_in, &s_ft, &s_mi};
const Unit* const kGameUnits[] = {&s_u};
const Unit* const kUnitlessUnits[] = {&s_m};

// Hint tables: the choices, the choice type, and the standard unit as the
// default in the end entry (kept in step with StandardUnitSet).
TextHint s_hintSI[] = {{0, "micrometers"}, {1, "millimeters"},     {2, "meters"}, {3, "kilometers"},
                       {4, "megameters"},  {-1, "=distance-unit"}, {2, nullptr}};
TextHint s_hintMetric[] = {{0, "micrometers"}, {1, "millimeters"}, {2, "centimeters"},     {3, "meters"},
                           {4, "kilometers"},  {5, "megameters"},  {-1, "=distance-unit"}, {3, nullptr}};
TextHint s_hintEnglish[] = {{0, "mils"},  {1, "inches"},          {2, "feet"},
                            {3, "miles"}, {-1, "=distance-unit"}, {2, nullptr}};
TextHint s_hintGame[] = {{0, "units"}, {-1, "=distance-unit"}, {0, nullptr}};
TextHint s_hintUnitless[] = {{0, "meters"}, {-1, "=distance-unit"}, {0, nullptr}};

typedef void (*EncodeFn)(char* buffer, double x, int room);
typedef double (*StepFn)(double x, int mask, int mode);

struct UnitSystem
{
    const Unit* const* units;
    EncodeFn encode;
    StepFn step;
    TextHint* hints;
    int count;
    int standard;
};

void UnitText(char* buffer, double x, int room);
void EnglishText(char* buffer, double x, int room);
void GameText(char* buffer, double x, int room);
void UnitlessText(char* buffer, double x, int room);
double EnglishStep(double x, int mask, int mode);
double GameStep(double x, int mask, int mode);

UnitSystem s_systems[] = {
    {kSIUnits, UnitText, NiceStep, s_hintSI, 5, 2},
    {kMetricUnits, UnitText, NiceStep, s_hintMetric, 6, 3},
    {kEnglishUnits, EnglishText, EnglishStep, s_hintEnglish, 4, 2},
    {kGameUnits, GameText, GameStep, s_hintGame, 1, 0},
    {kUnitlessUnits, UnitlessText, NiceStep, s_hintUnitless, 1, 0},
};
constexpr int kSystemCount = 5;

int s_systemIndex = 0; // as stored by UnitSystemSet
int s_active = 0;      // always 0..4
int s_inchLimit = 36;
int s_percentSystem = 0;

UnitSystem& Active()
{
    return s_systems[s_active];
}

int ClampUnit(const UnitSystem& sys, int index)
{
    return index < 0 ? 0 : (index >= sys.count ? sys.count - 1 : index);
}

int Best(const UnitSystem& sys, double x)
{
    x = fabs(x);
    if (!(10000.0 * x >= sys.units[0]->length))
        return sys.standard;
    if (sys.count > 1 && x < sys.units[1]->length)
        return 0;
    int best = 0;
    for (int i = 0; i < sys.count; ++i)
        if (sys.units[i]->length <= x)
            best = i;
    return best;
}

// The unit text of a non-negative distance in the active system.
void UnitText(char* buffer, double x, int room)
{
    const UnitSystem& sys = Active();
    int unit = Best(sys, x);
    const double v = x / sys.units[unit]->length;
    const char* suffix = sys.units[unit]->suffix;
    int r = room - static_cast<int>(strlen(suffix)) - 1;
    char number[256];
    if (!(fabs(v) <= 1e20)) { // also infinities and NaN
        snprintf(number, sizeof(number), "%g", v);
    } else {
        const int digits = fabs(v) <= 1.0 ? 1 : static_cast<int>(ceil(log10(fabs(v))));
        int decimals = r - digits - 1;
        decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
        if (UmathSysFixed(v, number, r, decimals, false)) {
            suffix = sys.units[sys.standard]->suffix;
            r = room - static_cast<int>(strlen(suffix)) - 1;
        }
    }
    char text[600];
    snprintf(text, sizeof(text), "%s%s%s", number, static_cast<int>(strlen(number)) < r ? " " : "", suffix);
    UmathSysPut(buffer, room, text);
}

int DigitCount(int n)
{
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
}

// Feet and inches between 1/64 inch and ten miles; the unit text outside.
void EnglishText(char* buffer, double x, int room)
{
    if (x < 0.000396875 || x >= 16093.44) {
        UnitText(buffer, x, room);
        return;
    }
    char text[600] = "";
    double b = x / 0.0254;
    int d = -1;
    bool feetWritten = false;
    if (b > s_inchLimit) {
        const int feet = static_cast<int>(b / 12.0 + 0.0008);
        b -= 12.0 * feet;
        if (b < 0.00001)
            b = 0.0;
        snprintf(text, sizeof(text), "%d'", feet);
        d = DigitCount(feet);
        feetWritten = true;
    }
    const int decimals = room - (b >= 10.0 ? 1 : 0) - d - 5;
    if (decimals >= -1) {
        char inches[256];
        const int zero =
            UmathSysFixed(b, inches, room - d - 3, decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals), false);
        if (zero) {
            if (!feetWritten) {
                UnitText(buffer, x, room);
                return;
            }
        } else {
            strcat(text, inches);
            strcat(text, "\"");
        }
    }
    UmathSysPut(buffer, room, text);
}

void GameText(char* buffer, double x, int room)
{
    const double v = x / s_u.length;
    const int decimals = v > 1024.0 ? 0 : v > 16.0 ? 1 : v > 4.0 ? 2 : 5;
    char number[256];
    UmathSysFixed(v, number, room - 1, decimals, false);
    UmathSysPut(buffer, room, number);
}

void UnitlessText(char* buffer, double x, int room)
{
    int decimals = 1;
    if (x != 0.0) {
        const double l = floor(log10(x));
        decimals = 1 - static_cast<int>(l < 0.0 ? l : 0.0);
        decimals = decimals < 0 ? 0 : (decimals > 8 ? 8 : decimals);
    }
    char number[256];
    UmathSysFixed(x, number, room - 1, decimals, false);
    UmathSysPut(buffer, room, number);
}

const double kEnglishTable[] = {0.000254, 0.000396875, 0.00079375, 0.0015875, 0.003175, 0.00635,
                                0.0127,   0.0254,      0.0508,     0.1524,    0.3048};

double EnglishStep(double x, int mask, int mode)
{
    const double a = fabs(x);
    double r;
    if (a == 0.0)
        return 0.0;
    if (a >= 16093.44) {
        r = NiceStep(a / 1609.344, mask, mode) * 1609.344;
    } else if (a >= 0.3048) {
        r = NiceStep(a / 0.3048, mask, mode) * 0.3048;
        if (mode > 0 && r > 16093.44)
            r = 16093.44;
        else if (mode == 0 && fabs(r - a) > 16093.44 - a)
            r = 16093.44;
    } else if (a >= 0.000254) {
        r = UmathTableStep(a, kEnglishTable, 11, mode);
    } else {
        r = NiceStep(a / 0.0254, mask, mode) * 0.0254;
    }
    return copysign(r, x);
}

double GameStep(double x, int, int mode)
{
    const double y = fabs(x) / s_u.length;
    if (y == 0.0 || !isfinite(y))
        return 0.0;
    const double p = pow(2.0, floor(log2(y)));
    double r;
    if (mode == -1)
        r = p;
    else if (mode == 1)
        r = 2.0 * p;
    else
        r = y / p <= 1.414 ? p : 2.0 * p;
    return copysign(r * s_u.length, x);
}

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
        if (const char* q = PullUDouble(p, &inches)) {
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
        for (const Unit* u : kWords) {
            if (strlen(u->suffix) == n && memcmp(u->suffix, start, n) == 0) {
                out->value *= u->length;
                out->dimension = 1;
                break;
            }
        }
    }
    return p;
}

double StandardLength()
{
    const UnitSystem& sys = Active();
    return sys.units[sys.standard]->length;
}

double DistanceConvert(double value, int32_t power)
{
    const double unit = StandardLength();
    for (; power > 0; --power)
        value *= unit;
    for (; power < 0; ++power)
        value /= unit;
    return value;
}

const ExprTermSet kDistanceTerms = {DistanceTerm, DistanceConvert};

} // namespace

// --- Shared helpers ----------------------------------------------------------

int UmathSysFixed(double x, char* out, int room, int decimals, bool suffix)
{
    room = room < 0 ? 0 : (room > 200 ? 200 : room);
    return EncodeDouble(x, out, room, decimals, suffix ? 1 : 0);
}

void UmathSysPut(char* buffer, int room, const char* text)
{
    if (!buffer || room < 0)
        return;
    size_t n = strlen(text);
    if (n > static_cast<size_t>(room))
        n = static_cast<size_t>(room);
    memmove(buffer, text, n);
    buffer[n] = 0;
}

double UmathTableStep(double x, const double* table, int n, int mode)
{
    double below = table[0], above = table[n - 1];
    for (int i = 0; i < n; ++i)
        if (table[i] <= x)
            below = table[i];
    for (int i = n - 1; i >= 0; --i)
        if (table[i] >= x)
            above = table[i];
    if (mode > 0)
        return above;
    if (mode < 0)
        return below;
    return above - x <= x - below ? above : below;
}

// --- Unit systems ------------------------------------------------------------

void UnitSystemSet(int index)
{
    s_systemIndex = index;
    if (index >= 0 && index < kSystemCount)
        s_active = index;
    UmathUnitsNotify(UNITS_EVENT_SYSTEM, s_active);
}

int UnitSystemGet(void)
{
    return s_systemIndex;
}

int NumberOfUnits(void)
{
    return Active().count;
}

const char* UnitSuffix(int index)
{
    const UnitSystem& sys = Active();
    return sys.units[ClampUnit(sys, index)]->suffix;
}

int StandardUnitGet(void)
{
    return Active().standard;
}

void StandardUnitSet(int index)
{
    UnitSystem& sys = Active();
    sys.standard = ClampUnit(sys, index);
    TextHint* end = sys.hints;
    while (end->name)
        ++end;
    end->value = sys.standard;
}

const TextHint* StandardUnitHint(void)
{
    return Active().hints;
}

int BestUnits(double x)
{
    return Best(Active(), x);
}

double ConvertToUnits(double x, int index)
{
    const UnitSystem& sys = Active();
    return x / sys.units[ClampUnit(sys, index)]->length;
}

double ConvertFromUnits(double x, int index)
{
    const UnitSystem& sys = Active();
    return x * sys.units[ClampUnit(sys, index)]->length;
}

void EncodeUnits(char* buffer, double x, int room)
{
    if (!buffer || room < 0)
        return;
    if (x < 0.0) {
        if (room < 1) {
            buffer[0] = 0;
            return;
        }
        buffer[0] = '-';
        Active().encode(buffer + 1, -x, room - 1);
        return;
    }
    Active().encode(buffer, x, room);
}

// --- Nice steps --------------------------------------------------------------

double NiceStep(double x, int mask, int mode)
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

double NiceAngleStep(double x, int mask, int mode)
{
    static const double kDegrees[] = {10, 30, 60, 90, 180, 360, 720, 1000};
    constexpr double kToDegrees = 57.29577951308232;
    const double d = fabs(x) * kToDegrees;
    double r;
    if (d <= 10.0 || d >= 1000.0)
        r = NiceStep(d, mask, mode);
    else
        r = UmathTableStep(d, kDegrees, 8, mode);
    return copysign(r / kToDegrees, x);
}

double NiceUnitStep(double x, int mask, int mode)
{
    return Active().step(x, mask, mode);
}

// --- Expressions -------------------------------------------------------------

const ExprTermSet* DistanceTermSet(void)
{
    return &kDistanceTerms;
}

double* ParseExpression(const char* text, double* out, int withUnits)
{
    ExprPair r = {0.0, 0};
    if (!withUnits) {
        ExprEvaluate(text ? text : "", ExprPlainTerms(), &r, 0);
        *out = r.value;
        return out;
    }
    ExprEvaluate(text ? text : "", &kDistanceTerms, &r, 0);
    *out = ExprToUnit(&r, StandardLength());
    return out;
}

// --- Small settings ----------------------------------------------------------

int EnglishInchLimit(void)
{
    return s_inchLimit;
}

void EnglishSetInchLimit(int inches)
{
    s_inchLimit = inches;
}

double GameUnitScale(void)
{
    return s_u.length;
}

void GameUnitSetScale(double metres)
{
    s_u.length = metres;
}

int PercentSystemGet(void)
{
    return s_percentSystem;
}

void PercentSystemSet(int system)
{
    s_percentSystem = system;
}
