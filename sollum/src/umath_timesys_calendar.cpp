// umath_timesys_calendar.cpp -- calendar values: dates, date-times and times of day,
// and their value types "datetime", "date" and "timeofday".
//
// Day numbers that run past the end of a year carry into the next year by
// that year's real length (366 days in leap years), and below day 1 into the
// previous year by its length, so 31 December 2012 plus one day is
// 1 January 2013.
//
// The stream form of the three types is one 32-bit float (shared with
// "float"), which keeps about seven significant digits: a stored "datetime"
// (year x 1000 + day + fraction) keeps its date but only about two hours of
// its time of day. Stored files rely on that form, so it stays.
//
// Years run from -kYearLimit to kYearLimit, so that a "date" (year x 1000 +
// day) fits its 32-bit form; texts, stored values and steps beyond that are
// held at the limit, and NaN reads as 0.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <sollum/exotype.h>
#include <sollum/sun.h>
#include <sollum/scan.h>
#include <sollum/timesys.h>

#include "umath_internal.h"
#include "umath_systems_internal.h"

namespace {

constexpr int kYearLimit = 2000000;
// Days (and hours and minutes) as given beyond this are held here: a few
// thousand years, so that carrying them into years stays quick.
constexpr int kDayLimit = 1000000;

int Held(int64_t v, int limit)
{
    return static_cast<int>(v < -limit ? -limit : (v > limit ? limit : v));
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int YearLength(int year)
{
    return IsLeap(year) ? 366 : 365;
}

// Brings a day of the year into 1..length of its year, moving the year.
void NormalizeDay(int* day, int* year)
{
    *day = Held(*day, kDayLimit);
    while (*day > YearLength(*year)) {
        *day -= YearLength(*year);
        ++*year;
    }
    while (*day < 1) {
        --*year;
        *day += YearLength(*year);
    }
    *year = Held(*year, kYearLimit);
}

void ZoneParts(int* whole, double* fraction)
{
    const double z = TimeZone();
    *whole = UmathTruncate(z);
    *fraction = z - *whole;
}

// The stored hour and minutes of a local hour and minute: the zone's whole
// hours come off the hour and its fraction goes to the minutes, which carry
// into the hour (the hour may leave 0 to 23).
void StoredClock(int hour, int minute, int* h, double* m)
{
    int iz;
    double fz;
    ZoneParts(&iz, &fz);
    *m = fz * 60.0 + minute;
    *h = hour - iz;
    if (*m >= 60.0) {
        *m -= 60.0;
        ++*h;
    } else if (*m < 0.0) {
        *m += 60.0;
        --*h;
    }
}

// The year and day of the year of a date or date-time value.
void SplitDate(double value, int* day, int* year)
{
    *year = Held(UmathTruncate(value / 1000.0), kYearLimit);
    *day = Held(UmathTruncate(floor(value - 1000.0 * *year)), kDayLimit);
}

} // namespace

// --- Dates -------------------------------------------------------------------

int32_t DateSet(int month, int day, int year)
{
    year = Held(year, kYearLimit);
    return static_cast<int32_t>(int64_t{year} * 1000 + MDYToDOY(month, Held(day, kDayLimit), year));
}

void DateGet(int32_t date, int* month, int* day, int* year)
{
    int y = date / 1000;
    int a = date - 1000 * y;
    NormalizeDay(&a, &y);
    int m = 1;
    const int d = DOYToDOM(a, y, &m);
    if (month)
        *month = m;
    if (day)
        *day = d;
    if (year)
        *year = y;
}

// --- Date-times --------------------------------------------------------------

double DateTimeSet(int month, int day, int year, int hour, int minute, double seconds)
{
    year = Held(year, kYearLimit);
    day = Held(day, kDayLimit);
    hour = Held(hour, kDayLimit);
    minute = Held(minute, kDayLimit);
    int h;
    double m;
    StoredClock(hour, minute, &h, &m);
    int d = MDYToDOY(month, day, year);
    if (h < 0) {
        --d;
        h += 24;
    } else if (h >= 24) {
        ++d;
        h -= 24;
    }
    NormalizeDay(&d, &year);
    return year * 1000.0 + d + ((h * 60.0 + m) * 60.0 + seconds) / 86400.0;
}

namespace {

// The local hour, minute and seconds of a date-time and the day carry
// (-1, 0 or 1) of the local hour. roundMinutes rounds the minutes to the
// nearest instead of keeping the seconds.
void LocalTime(double dateTime, bool roundMinutes, int* hour, int* minute, double* seconds, int* dayCarry)
{
    int iz;
    double fz;
    ZoneParts(&iz, &fz);
    // A hair over the stored fraction, so that 14:30 does not read 14:29:59.
    const double f = (dateTime - floor(dateTime)) * 24.0 + 1e-9;
    const int c = UmathTruncate(f);
    double m = (f + fz - c) * 60.0;
    if (roundMinutes)
        m = floor(m + 0.5);
    int M = UmathTruncate(floor(m));
    double s = (m - M) * 60.0;
    s = s > 0.0 ? floor(s) : 0.0;
    int carry = 0;
    if (M < 0) {
        M += 60;
        carry = -1;
    } else if (M >= 60) {
        M -= 60;
        carry = 1;
    }
    int h = iz + c + carry;
    int dc = 0;
    if (h < 0) {
        h += 24;
        dc = -1;
    } else if (h >= 24) {
        h -= 24;
        dc = 1;
    }
    if (hour)
        *hour = h;
    if (minute)
        *minute = M;
    if (seconds)
        *seconds = s;
    if (dayCarry)
        *dayCarry = dc;
}

void DateOfDateTime(double dateTime, bool roundMinutes, int* month, int* day, int* year)
{
    int carry = 0;
    LocalTime(dateTime, roundMinutes, nullptr, nullptr, nullptr, &carry);
    int d, y;
    SplitDate(dateTime, &d, &y);
    d += carry;
    NormalizeDay(&d, &y);
    int m = 1;
    const int dom = DOYToDOM(d, y, &m);
    if (month)
        *month = m;
    if (day)
        *day = dom;
    if (year)
        *year = y;
}

} // namespace

void DateTimeGetDate(double dateTime, int* month, int* day, int* year)
{
    DateOfDateTime(dateTime, true, month, day, year);
}

void DateTimeGetTime(double dateTime, int* hour, int* minute, double* seconds)
{
    LocalTime(dateTime, false, hour, minute, seconds, nullptr);
}

// --- Times of day ------------------------------------------------------------

double TimeOfDaySet(int hour, int minute, double seconds)
{
    hour = Held(hour, kDayLimit);
    minute = Held(minute, kDayLimit);
    int h;
    double m;
    StoredClock(hour, minute, &h, &m);
    return ((h * 60.0 + m) * 60.0 + seconds) / 3600.0;
}

void TimeOfDayGet(double x, int* hour, int* minute, double* seconds)
{
    int iz;
    double fz;
    ZoneParts(&iz, &fz);
    const double whole = trunc(x);
    const double m = (x + fz - whole) * 60.0;
    int M = UmathTruncate(floor(m));
    double s = (m - M) * 60.0;
    if (s >= 59.999999) {
        ++M;
        s = fmod(s, 59.999999);
    }
    int h = iz + UmathTruncate(fmod(whole, 24.0)); // shown modulo 24
    while (M < 0) {
        M += 60;
        --h;
    }
    while (M > 59) {
        M -= 60;
        ++h;
    }
    h %= 24;
    if (h < 0)
        h += 24;
    if (hour)
        *hour = h;
    if (minute)
        *minute = M;
    if (seconds)
        *seconds = s;
}

// --- Value types -------------------------------------------------------------

namespace {

double& D(void* value)
{
    return *static_cast<double*>(value);
}

// Reads month/day/year (up to three integers separated by '/').
const char* PullDate(const char* p, int* month, int* day, int* year)
{
    int32_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const char* q = PullInteger(p, &parts[i]);
        if (!q)
            break;
        p = q;
        if (i < 2) {
            if (*p != '/')
                break;
            ++p;
        }
    }
    *month = parts[0];
    *day = parts[1];
    *year = parts[2];
    return p;
}

// Reads hour[:minute[:seconds]].
const char* PullClock(const char* p, int* hour, int* minute, double* seconds)
{
    int32_t h = 0, m = 0;
    double s = 0.0;
    p = PullWhite(p);
    if (const char* q = PullInteger(p, &h)) {
        p = q;
        if (*p == ':') {
            if ((q = PullInteger(p + 1, &m))) {
                p = q;
                if (*p == ':')
                    if ((q = PullDouble(p + 1, &s)))
                        p = q;
            }
        }
    }
    *hour = h;
    *minute = m;
    *seconds = s;
    return p;
}

intptr_t PutText(void* arg, const char* text)
{
    return UmathPutText(static_cast<ExoTextBuf*>(arg), text);
}

// A calendar value set from a text: it clears, then takes read(text) when
// there is a text.
template <class Read>
intptr_t SetFromText(void* value, void* arg, Read read)
{
    D(value) = 0.0;
    if (const char* p = static_cast<const char*>(arg))
        D(value) = read(p);
    return 1;
}

// The query of a calendar type: its text (both forms) as format(value, text,
// size) writes it; everything else as a float's.
template <class Format>
intptr_t CalendarQuery(ExoType* type, void* value, int32_t op, void* arg, Format format)
{
    if (op != EXOOP_TEXT && op != EXOOP_RAWTEXT)
        return UmathTypeFloat.query(type, value, op, arg);
    char text[80];
    format(D(value), text, sizeof(text));
    return PutText(arg, text);
}

intptr_t DateTimeQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    return CalendarQuery(type, value, op, arg, [](double v, char* text, size_t size) {
        int month, day, year, hour, minute;
        DateOfDateTime(v, true, &month, &day, &year);
        LocalTime(v, true, &hour, &minute, nullptr, nullptr);
        snprintf(text, size, "%2d/%02d/%4d %02d:%02d", month, day, year, hour, minute);
    });
}

intptr_t DateTimeModify(ExoType* type, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        return SetFromText(value, arg, [](const char* p) {
            int month, day, year, hour, minute;
            double seconds;
            p = PullDate(p, &month, &day, &year);
            PullClock(p, &hour, &minute, &seconds);
            return DateTimeSet(month, day, year, hour, minute, seconds);
        });
    case EXOOP_STEP: {
        const ExoStep* step = static_cast<const ExoStep*>(arg);
        D(value) += step->count / ((step->flags & EXOSTEP_FINE) ? 1440.0 : 144.0);
        return 1;
    }
    default:
        return UmathFloatModify(type, value, op, arg);
    }
}

intptr_t DateQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    return CalendarQuery(type, value, op, arg, [](double v, char* text, size_t size) {
        int month, day, year;
        DateGet(UmathTruncate(v), &month, &day, &year);
        snprintf(text, size, "%2d/%02d/%04d", month, day, year);
    });
}

intptr_t DateModify(ExoType* type, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        return SetFromText(value, arg, [&](const char* p) -> double {
            if (op == EXOOP_RAWTEXT && !strchr(p, '/')) {
                double v = 0.0;
                PullDouble(p, &v);
                return v;
            }
            int month, day, year;
            PullDate(p, &month, &day, &year);
            return DateSet(month, day, year);
        });
    case EXOOP_STEP: {
        const ExoStep* step = static_cast<const ExoStep*>(arg);
        int month, day, year;
        DateGet(UmathTruncate(D(value)), &month, &day, &year);
        int doy;
        if (step->flags & EXOSTEP_FINE) {
            doy = Held(int64_t{MDYToDOY(month, day, year)} + step->count, kDayLimit);
        } else if (step->flags & EXOSTEP_COARSE) {
            // Months counted from year 0, so a step of any size is one sum.
            const int64_t months = int64_t{year} * 12 + (month - 1) + step->count;
            const int64_t y = months >= 0 ? months / 12 : -((-months + 11) / 12);
            year = Held(y, kYearLimit);
            month = static_cast<int>(months - y * 12) + 1; // 0..11 plus 1, whatever the sum
            doy = MDYToDOY(month, day, year);
        } else {
            doy = Held(int64_t{MDYToDOY(month, day, year)} + 7 * int64_t{step->count}, kDayLimit);
        }
        NormalizeDay(&doy, &year);
        month = 1;
        day = DOYToDOM(doy, year, &month);
        D(value) = DateSet(month, day, year);
        return 1;
    }
    default:
        return UmathFloatModify(type, value, op, arg);
    }
}

intptr_t TimeOfDayQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    return CalendarQuery(type, value, op, arg, [](double v, char* text, size_t size) {
        int hour, minute;
        TimeOfDayGet(v, &hour, &minute, nullptr);
        snprintf(text, size, "%02d:%02d", hour, minute);
    });
}

intptr_t TimeOfDayModify(ExoType* type, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_TEXT:
        return SetFromText(value, arg, [](const char* p) {
            int hour, minute;
            double seconds;
            PullClock(p, &hour, &minute, &seconds);
            return TimeOfDaySet(hour, minute, seconds);
        });
    case EXOOP_RAWTEXT: {
        double v = 0.0;
        if (arg)
            PullDouble(static_cast<const char*>(arg), &v);
        D(value) = v;
        return 1;
    }
    case EXOOP_STEP: {
        const ExoStep* step = static_cast<const ExoStep*>(arg);
        const double unit = (step->flags & EXOSTEP_FINE) ? 60.0 : (step->flags & EXOSTEP_COARSE) ? 6.0 : 30.0;
        D(value) += step->count / unit;
        return 1;
    }
    default:
        return UmathFloatModify(type, value, op, arg);
    }
}

ExoType s_dateTime = {"datetime", EXOCODE_DATETIME, sizeof(double), nullptr,
                      nullptr,    DateTimeQuery,    DateTimeModify};
ExoType s_date = {"date", EXOCODE_DATE, sizeof(double), nullptr, nullptr, DateQuery, DateModify};
ExoType s_timeOfDay = {"timeofday", EXOCODE_TIMEOFDAY, sizeof(double), nullptr,
                       nullptr,     TimeOfDayQuery,    TimeOfDayModify};

// The registry registers the calendar types at its start through these
// pointers (they are constant-initialised to null before this runs).
struct RegisterCalendar
{
    RegisterCalendar()
    {
        UmathTypeDateTimePtr = &s_dateTime;
        UmathTypeDatePtr = &s_date;
        UmathTypeTimeOfDayPtr = &s_timeOfDay;
    }
} s_registerCalendar;

} // namespace
