// Calendar values and the "date", "datetime" and "timeofday" types: texts,
// parsing, steps (with real year lengths), detents, kinds and stream forms.
#include <gtest/gtest.h>

#include <string>

#include <sollum/exotype.h>
#include <sollum/timesys.h>

#include "umath_stream_util.h"
#include "umath_test_util.h"

namespace {

using CalendarTest = ValueStreamTest;

TEST(Calendar, DatesAndTimes)
{
    EXPECT_EQ(DateSet(3, 1, 2012), 2012061);
    EXPECT_EQ(DateSet(3, 1, 2011), 2011060);
    struct Row
    {
        int32_t date;
        int month, day, year;
    };
    const Row rows[] = {
        {2011400, 2, 4, 2012},                            // day 400 of a common year
        {2012400, 2, 3, 2013},                            // day 400 of a leap year
        {2012366, 12, 31, 2012}, {2011366, 1, 1, 2012},   // one past the end of a common year
        {2011036, 2, 5, 2011},   {2012000, 12, 31, 2011}, // day 0 is the last day of the year before
    };
    for (const Row& r : rows) {
        int m = 0, d = 0, y = 0;
        DateGet(r.date, &m, &d, &y);
        EXPECT_EQ(m, r.month) << r.date;
        EXPECT_EQ(d, r.day) << r.date;
        EXPECT_EQ(y, r.year) << r.date;
    }

    const double dt = DateTimeSet(2, 5, 2011, 14, 30, 15);
    EXPECT_NEAR(dt, 2011036 + (14.5 + 15 / 3600.0) / 24, 1e-9);
    int h, mi, m, d, y;
    double s;
    DateTimeGetTime(dt, &h, &mi, &s);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(mi, 30);
    EXPECT_EQ(s, 15.0);
    DateTimeGetDate(dt, &m, &d, &y);
    EXPECT_EQ(m * 10000 + d * 100 + y % 100, 20511);
    DateTimeGetTime(2011036 + 14.5 / 24, &h, &mi, &s);
    EXPECT_EQ(h * 100 + mi, 1430);
    EXPECT_EQ(s, 0.0);
    // 23:59:50 reads as the same day; its minutes round up to the next day
    // only for the date shown with rounded minutes.
    DateTimeGetDate(DateTimeSet(12, 31, 2012, 23, 59, 50), &m, &d, &y);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20130101);

    EXPECT_NEAR(TimeOfDaySet(13, 30, 30), 13.508333333, 1e-8);
    TimeOfDayGet(13.5, &h, &mi, &s);
    EXPECT_EQ(h * 100 + mi, 1330);
    TimeOfDayGet(24.25, &h, &mi, &s);
    EXPECT_EQ(h * 100 + mi, 15);
    TimeOfDayGet(10.0 + 59.9999999 / 3600, &h, &mi, &s);
    EXPECT_EQ(h * 100 + mi, 1001);
}

TEST_F(CalendarTest, TypeTables)
{
    // The stream form is one 32-bit float, which holds a date-time only to
    // an eighth of a day (three hours): files keep that form.
    struct Row
    {
        const char* type;
        double value;
        const char* display;
        const char* raw;
        double streamed;
    };
    const Row rows[] = {
        {"date", 2011036, " 2/05/2011", " 2/05/2011", 2011036},
        {"date", 2012366, "12/31/2012", "12/31/2012", 2012366},
        {"datetime", 2011036.5, " 2/05/2011 12:00", " 2/05/2011 12:00", 2011036.5},
        {"datetime", 2011036 + 23.999 / 24, " 2/06/2011 00:00", " 2/06/2011 00:00", 2011037},
        {"datetime", 2011036 + 14.5 / 24, " 2/05/2011 14:30", " 2/05/2011 14:30", 2011036.625}, // 15:00
        {"timeofday", 13.5, "13:30", "13:30", 13.5},
        {"timeofday", 24.25, "00:15", "00:15", 24.25},
        {"timeofday", 13.508333333, "13:30", "13:30", static_cast<double>(13.508333333f)},
    };
    for (const Row& r : rows) {
        Value v(r.type);
        ASSERT_NE(v.raw(), nullptr) << r.type;
        EXPECT_EQ(v.type()->query(v.type(), nullptr, EXOOP_KIND, nullptr), EXOKIND_FLOAT);
        v.d() = r.value;
        EXPECT_EQ(v.Text(), r.display) << r.type << " " << r.value;
        EXPECT_EQ(v.Raw(), r.raw) << r.type << " " << r.value;
        StreamedCopy back(v);
        EXPECT_EQ(back.answer(), 1);
        EXPECT_EQ(back.d(), r.streamed) << r.type << " " << r.value;
        EXPECT_EQ(StreamOut(v.type(), v.raw()).size(), 12u); // a header and 4 bytes
    }
    Value dt("datetime");
    dt.d() = 2011036.5;
    EXPECT_EQ(dt.Text(10), " 2/05/201"); // cut to the buffer
    EXPECT_EQ(ExoTypeLookup(EXOCODE_DATE, nullptr), ExoTypeLookup(0, "date"));
    EXPECT_EQ(ExoTypeByLetter('y'), dt.type());
}

TEST_F(CalendarTest, Parsing)
{
    Value date("date"), dt("datetime"), tod("timeofday");
    EXPECT_EQ(date.Parse("2/5/2011"), 1);
    EXPECT_EQ(date.d(), 2011036);
    EXPECT_EQ(date.ParseRaw("2011036"), 1);
    EXPECT_EQ(date.d(), 2011036);
    EXPECT_EQ(date.ParseRaw("3/1/2012"), 1);
    EXPECT_EQ(date.d(), 2012061);

    EXPECT_EQ(dt.Parse("2/5/2011 23:30"), 1);
    EXPECT_NEAR(dt.d(), 2011036 + 23.5 / 24, 1e-9);
    EXPECT_EQ(dt.ParseRaw("2/5/2011 1:02:03.5"), 1);
    EXPECT_NEAR(dt.d(), 2011036 + (3600 + 120 + 3.5) / 86400.0, 1e-9);
    EXPECT_EQ(dt.Parse("2/5/2011"), 1);
    EXPECT_EQ(dt.d(), 2011036);

    EXPECT_EQ(tod.Parse("13:30:30"), 1);
    EXPECT_NEAR(tod.d(), 13.508333, 1e-6);
    EXPECT_EQ(tod.Parse("7"), 1);
    EXPECT_EQ(tod.d(), 7.0);
    EXPECT_EQ(tod.ParseRaw("13.25"), 1);
    EXPECT_EQ(tod.d(), 13.25);
}

TEST_F(CalendarTest, Steps)
{
    struct Row
    {
        const char* type;
        double start;
        int count;
        uint32_t flags;
        double result;
    };
    const Row rows[] = {
        {"date", 2011365, 1, EXOSTEP_FINE, 2012001},   // 31 Dec 2011 + 1 day
        {"date", 2012366, 1, EXOSTEP_FINE, 2013001},   // 31 Dec 2012 + 1 day (leap year)
        {"date", 2013001, -1, EXOSTEP_FINE, 2012366},  // and back
        {"date", 2011349, 1, EXOSTEP_COARSE, 2012015}, // 15 Dec + 1 month
        {"date", 2012015, -1, EXOSTEP_COARSE, 2011349},
        {"date", 2011001, 2, 0, 2011015}, // weeks
        {"date", 2012360, 1, 0, 2013001}, // 25 Dec 2012 + 1 week
        {"datetime", 2011036.5, 1, EXOSTEP_FINE, 2011036.5 + 1 / 1440.0},
        {"datetime", 2011036.5, 1, 0, 2011036.5 + 1 / 144.0},
        {"timeofday", 10.0, 3, 0, 10.1},
        {"timeofday", 10.0, 1, EXOSTEP_FINE, 10.0 + 1 / 60.0},
        {"timeofday", 10.0, 1, EXOSTEP_COARSE, 10.0 + 1 / 6.0},
    };
    for (const Row& r : rows) {
        Value v(r.type);
        v.d() = r.start;
        EXPECT_EQ(v.Step(r.count, r.flags), 1);
        EXPECT_NEAR(v.d(), r.result, 1e-9) << r.type << " " << r.start << " by " << r.count;
    }
    // The float operations come through the shared handler.
    Value a("date"), b("date");
    a.d() = 2011001;
    b.d() = 2011002;
    EXPECT_EQ(a.type()->modify(a.type(), a.raw(), EXOOP_COMPARE, b.raw()), -1);
    EXPECT_EQ(a.type()->modify(a.type(), a.raw(), EXOOP_COPY, b.raw()), 1);
    EXPECT_EQ(a.d(), 2011002);
    Value t("timeofday");
    t.d() = 10.0;
    EXPECT_EQ(t.Detent(), 2);
}

} // namespace
