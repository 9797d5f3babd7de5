// Days of the year, the time-zone setting and the sun's position.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/sun.h>

namespace {

const double kPi = 3.141592653589793;
const double kDeg = kPi / 180.0;

TEST(MathCalendar, DayOfYearBothWays)
{
    struct Case
    {
        int month, day, year, doy;
    };
    const Case toDoy[] = {{3, 1, 2000, 61},   {3, 1, 1900, 60}, {3, 1, 2004, 61},    {2, 29, 2001, 60},
                          {13, 1, 2001, 335}, {0, 5, 2001, 5},  {12, 31, 2000, 366}, {1, 1, 1999, 1}};
    for (const Case& c : toDoy)
        EXPECT_EQ(MDYToDOY(c.month, c.day, c.year), c.doy) << c.month << "/" << c.day << "/" << c.year;

    struct Back
    {
        int doy, year, day, month;
    };
    const Back fromDoy[] = {{60, 2001, 1, 3},    {60, 2000, 29, 2}, {400, 2001, 31, 12}, {0, 2001, 1, 1},
                            {366, 2000, 31, 12}, {32, 2001, 1, 2},  {31, 2001, 31, 1}};
    for (const Back& b : fromDoy) {
        int month = -1;
        EXPECT_EQ(DOYToDOM(b.doy, b.year, &month), b.day) << b.doy << " " << b.year;
        EXPECT_EQ(month, b.month) << b.doy << " " << b.year;
    }
    EXPECT_EQ(DOYToDOM(100, 2001, nullptr), 10);

    TimeZoneSet(5.5f);
    EXPECT_EQ(TimeZone(), 0.0f);
}

SunSiteTime Site(int day, int month, int year, int hour, double latDeg, double lonDeg, float zone = 0)
{
    SunSiteTime s{};
    s.day = day;
    s.month = month;
    s.year = year;
    s.hour = hour;
    s.timeZone = zone;
    s.latitude = latDeg * kDeg;
    s.longitude = lonDeg * kDeg;
    return s;
}

TEST(MathSun, PositionExamples)
{
    double az = 0, el = 0;
    SunSiteTime s = Site(21, 6, 2000, 12, 45, 0);
    ASSERT_EQ(SunAngles(&s, &az, &el), 1);
    EXPECT_NEAR(el, 1.1945, 5e-4);
    EXPECT_NEAR(el / kDeg, 68.44, 0.01);
    EXPECT_NEAR(az, 0.0199, 5e-4);

    s = Site(21, 3, 2000, 12, 0, 0);
    ASSERT_EQ(SunAngles(&s, &az, &el), 1);
    EXPECT_NEAR(el / kDeg, 88.17, 0.01);

    s = Site(21, 3, 2000, 0, 0, 0);
    ASSERT_EQ(SunAngles(&s, &az, &el), 1);
    EXPECT_NEAR(el / kDeg, -8.964, 0.001); // zenith capped at 99 plus refraction
    EXPECT_NEAR(el, -0.15645, 5e-5);

    // A time zone moves the clock: 14:00 at +2 h is 12:00 at Greenwich.
    double az2, el2;
    s = Site(21, 6, 2000, 14, 45, 0, 2.0f);
    ASSERT_EQ(SunAngles(&s, &az2, &el2), 1);
    EXPECT_NEAR(el2, 1.1945, 5e-4);

    // Afternoon sun stands west (negative azimuth).
    s = Site(21, 6, 2000, 16, 45, 0);
    ASSERT_EQ(SunAngles(&s, &az, &el), 1);
    EXPECT_LT(az, -0.5);
}

TEST(MathSun, OutOfRangeFieldsAreReplacedOrRefused)
{
    double az, el, az2, el2;
    SunSiteTime a = Site(21, 6, 1949, 12, 45, 0);
    SunSiteTime b = Site(21, 6, 2000, 12, 45, 0);
    ASSERT_EQ(SunAngles(&a, &az, &el), 1);
    ASSERT_EQ(SunAngles(&b, &az2, &el2), 1);
    EXPECT_EQ(el, el2); // 1949 is computed as 2000
    EXPECT_EQ(az, az2);

    a = Site(21, 0, 2000, 12, 45, 0); // month 0 is June
    ASSERT_EQ(SunAngles(&a, &az, &el), 1);
    EXPECT_EQ(el, el2);

    double keepAz = 123, keepEl = 456;
    SunSiteTime bad[] = {Site(21, 6, 2000, 12, 45, 0, 13.0f), Site(21, 6, 2000, 12, 91, 0),
                         Site(21, 6, 2000, 12, 45, 181)};
    for (SunSiteTime& s : bad) {
        EXPECT_EQ(SunAngles(&s, &keepAz, &keepEl), 0);
        EXPECT_EQ(keepAz, 123.0);
    }

    // Numbers no integer holds: NaN places are refused, NaN or huge seconds
    // read as 0, and a zone setting of any size is defined.
    const float nan = NAN;
    SunSiteTime nans[] = {Site(21, 6, 2000, 12, 45, 0, nan), Site(21, 6, 2000, 12, NAN, 0),
                          Site(21, 6, 2000, 12, 45, NAN)};
    for (SunSiteTime& s : nans)
        EXPECT_EQ(SunAngles(&s, &keepAz, &keepEl), 0);
    for (const float second : {nan, 1e30f, -1e30f, 60.0f}) {
        a = b;
        a.second = second;
        ASSERT_EQ(SunAngles(&a, &az, &el), 1) << second;
        EXPECT_EQ(el, el2) << second;
    }
    for (const float zone : {nan, 1e30f, -1e30f, INFINITY})
        TimeZoneSet(zone);
    TimeZoneSet(0.0f);
}

TEST(MathSun, ViewAngle)
{
    const double az = 0.7, el = 0.4;
    double toSun[3] = {sin(az) * cos(el), sin(el), cos(az) * cos(el)};
    EXPECT_NEAR(SunViewAngle(toSun, az, el, 1), 0.0, 1e-7);
    double away[3] = {-toSun[0], -toSun[1], -toSun[2]};
    EXPECT_NEAR(SunViewAngle(away, az, el, 1), kPi, 1e-7);
    double zUp[3] = {sin(az) * cos(el), cos(az) * cos(el), sin(el)};
    EXPECT_NEAR(SunViewAngle(zUp, az, el, 2), 0.0, 1e-7);

    double v[3] = {0, 0, 5};
    EXPECT_EQ(SunViewAngle(v, 0, 0, 1), 0.0);
    EXPECT_EQ(v[2], 1.0);
    double up[3] = {0, 1, 0};
    EXPECT_NEAR(SunViewAngle(up, 0, 0, 1), kPi / 2, 1e-15);
    // An up axis other than 1 or 2 is taken as y up.
    double w[3] = {0, 0, 1};
    EXPECT_EQ(SunViewAngle(w, 0, 0, 0), 0.0);
}

} // namespace
