// sky_sun.cpp -- days of the year, the time-zone setting and the sun's
// position (the SOLPOS solar position steps for azimuth and refracted
// elevation, in single precision and degrees).
#include <sollum/sun.h>
#include <sollum/mathvec.h>

#include <math.h>

#include <atomic>

namespace {

const int kDaysBefore[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

inline int IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::atomic<int> s_timeZoneHalfHours{0};

constexpr float kDegPerRad = 57.295779513f;
constexpr float kRadPerDeg = 0.0174532925f;

inline float Reduce360(float x)
{
    x -= 360.0f * static_cast<int>(x / 360.0f);
    if (x < 0.0f)
        x += 360.0f;
    return x;
}

} // namespace

int MDYToDOY(int month, int day, int year)
{
    if (month < 1)
        month = 1;
    else if (month > 12)
        month = 12;
    return day + kDaysBefore[IsLeap(year)][month];
}

int DOYToDOM(int dayOfYear, int year, int* month)
{
    const int leap = IsLeap(year);
    if (dayOfYear < 1)
        dayOfYear = 1;
    else if (dayOfYear > 365 + leap)
        dayOfYear = 365 + leap;
    int m = 12;
    while (m > 1 && kDaysBefore[leap][m] >= dayOfYear)
        m--;
    if (month)
        *month = m;
    return dayOfYear - kDaysBefore[leap][m];
}

float TimeZone(void)
{
    return 0.0f;
}

// Zones are held within a day either way (NaN is 0), so that any float
// converts to a defined count of half hours.
void TimeZoneSet(float hours)
{
    const float half = hours * 2.0f;
    const int held =
        !(half == half) ? 0 : (half > 48.0f ? 48 : (half < -48.0f ? -48 : static_cast<int>(half)));
    s_timeZoneHalfHours.store(held, std::memory_order_relaxed);
}

int SunAngles(const SunSiteTime* site, double* azimuth, double* elevation)
{
    const float latitude = static_cast<float>(site->latitude * 57.29577951308232);
    const float longitude = static_cast<float>(site->longitude * 57.29577951308232);
    const float timeZone = site->timeZone;
    int year = site->year, month = site->month, day = site->day;
    int hour = site->hour, minute = site->minute;
    // NaN and huge seconds are out of range like any other (not converted).
    int second = site->second >= 0.0f && site->second < 60.0f ? static_cast<int>(site->second) : 0;

    // Out-of-range date and time fields are replaced, not reported.
    if (year < 1950 || year > 2050)
        year = 2000;
    if (month < 1 || month > 12)
        month = 6;
    if (day < 1 || day > 31)
        day = 1;
    if (hour < 0 || hour > 24)
        hour = 0;
    if (minute < 0 || minute > 59)
        minute = 0;
    if (second < 0 || second > 59)
        second = 0;
    if (hour == 24 && (minute > 0 || second > 0))
        hour = 0;
    // Written so that NaN is refused too.
    if (!(fabsf(timeZone) <= 12.0f && fabsf(latitude) <= 90.0f && fabsf(longitude) <= 180.0f))
        return 0;

    const int daynum = day + kDaysBefore[IsLeap(year)][month];

    const float utime = static_cast<float>((hour * 3600.0 + minute * 60.0 + second) / 3600.0 - timeZone);
    const int delta = year - 1949;
    const int leap = static_cast<int>(delta / 4.0);
    const float julday = static_cast<float>(32916.5 + delta * 365.0 + leap + daynum + utime / 24.0);
    const float ectime = static_cast<float>(julday - 51545.0);

    const float mnlong = Reduce360(static_cast<float>(280.460 + 0.9856474 * ectime));
    const float mnanom = Reduce360(static_cast<float>(357.528 + 0.9856003 * ectime));
    const float eclong = Reduce360(static_cast<float>(mnlong + 1.915 * sin(mnanom * kRadPerDeg)
                                                      + 0.020 * sin(2.0 * mnanom * kRadPerDeg)));
    const float ecobli = static_cast<float>(23.439 - 4.0e-07 * ectime);
    const float declin =
        static_cast<float>(kDegPerRad * asin(sin(ecobli * kRadPerDeg) * sin(eclong * kRadPerDeg)));
    const float top = static_cast<float>(cos(kRadPerDeg * ecobli) * sin(kRadPerDeg * eclong));
    const float bottom = static_cast<float>(cos(kRadPerDeg * eclong));
    float rascen = static_cast<float>(kDegPerRad * atan2(top, bottom));
    if (rascen < 0.0f)
        rascen += 360.0f;

    float gmst = static_cast<float>(6.697375 + 0.0657098242 * ectime + utime);
    gmst -= 24.0f * static_cast<int>(gmst / 24.0f);
    if (gmst < 0.0f)
        gmst += 24.0f;
    const float lmst = Reduce360(gmst * 15.0f + longitude);
    float hrang = lmst - rascen;
    if (hrang < -180.0f)
        hrang += 360.0f;
    else if (hrang > 180.0f)
        hrang -= 360.0f;

    // Zenith without refraction, capped at 99 degrees.
    const float sd = static_cast<float>(sin(kRadPerDeg * declin));
    const float cd = static_cast<float>(cos(kRadPerDeg * declin));
    const float sl = static_cast<float>(sin(kRadPerDeg * latitude));
    const float cl = static_cast<float>(cos(kRadPerDeg * latitude));
    float cz = static_cast<float>(sd * sl + cd * cl * cos(kRadPerDeg * hrang));
    if (fabsf(cz) > 1.0f)
        cz = cz >= 0.0f ? 1.0f : -1.0f;
    float zenetr = static_cast<float>(acos(cz) * kDegPerRad);
    if (zenetr > 99.0f)
        zenetr = 99.0f;
    const float elevetr = 90.0f - zenetr;

    // Azimuth clockwise from north.
    float azim;
    const float ce = static_cast<float>(cos(kRadPerDeg * elevetr));
    const float se = static_cast<float>(sin(kRadPerDeg * elevetr));
    const float cecl = ce * cl;
    if (fabsf(cecl) >= 0.001f) {
        float ca = (se * sl - sd) / cecl;
        if (ca > 1.0f)
            ca = 1.0f;
        else if (ca < -1.0f)
            ca = -1.0f;
        azim = static_cast<float>(180.0 - acos(ca) * kDegPerRad);
        if (hrang > 0.0f)
            azim = 360.0f - azim;
    } else {
        azim = 180.0f;
    }

    // Refraction at 1013 mb and 15 degrees C.
    float refcor;
    if (elevetr > 85.0f) {
        refcor = 0.0f;
    } else {
        const float tanelev = static_cast<float>(tan(kRadPerDeg * elevetr));
        if (elevetr >= 5.0f)
            refcor = static_cast<float>(58.1 / tanelev - 0.07 / pow(tanelev, 3) + 0.000086 / pow(tanelev, 5));
        else if (elevetr >= -0.575f)
            refcor = static_cast<float>(
                1735.0 + elevetr * (-518.2 + elevetr * (103.4 + elevetr * (-12.79 + elevetr * 0.711))));
        else
            refcor = static_cast<float>(-20.774 / tanelev);
        const float prestemp = static_cast<float>((1013.0 * 283.0) / (1013.0 * (273.0 + 15.0)));
        refcor *= prestemp / 3600.0f;
    }
    float elevref = elevetr + refcor;
    if (elevref < -9.0f)
        elevref = -9.0f;

    *azimuth = (180.0 - azim) * 0.017453292519943295;
    *elevation = elevref * 0.017453292519943295;
    return 1;
}

double SunViewAngle(double* view, double azimuth, double elevation, int upAxis)
{
    // Only y (1) and z (2) can be up; any other index is taken as y up so
    // that every component of the sun vector is set.
    if (upAxis != 2)
        upAxis = 1;
    double sun[3];
    const double ce = cos(elevation);
    const int other = upAxis == 2 ? 1 : 2;
    sun[0] = sin(azimuth) * ce;
    sun[upAxis] = sin(elevation);
    sun[other] = cos(azimuth) * ce;
    const double s = view[0] * view[0] + view[1] * view[1] + view[2] * view[2];
    if (s > 0.0)
        VNormalize(view);
    const double c = view[0] * sun[0] + view[1] * sun[1] + view[2] * sun[2];
    if (c >= 1.0)
        return 0.0;
    if (c <= -1.0)
        return 3.141592653589793;
    return acos(c);
}
