// Time systems: frame conversions, the text of a time in every system, time
// terms, nice time steps and the "time" type under the time systems.
#include <gtest/gtest.h>

#include <string>

#include <sollum/exotype.h>
#include <sollum/timesys.h>

#include "umath_test_util.h"

namespace {

std::string TimeText(double seconds, int room = 20)
{
    return EncodedText(EncodeTime, seconds, room);
}

class TimeTest : public DisplaySystemsTest
{
protected:
    void Reset() override
    {
        TimeSystemSet(TIMESYS_SECONDS);
        TimeGlobalSetFPS(30.0);
        TimeGlobalSetFPFt(18.3);
        TimeGlobalSetFrameSnap(1);
    }
};

TEST_F(TimeTest, RatesAndFrames)
{
    TimeGlobalSetFPS(0);
    TimeGlobalSetFPS(-24);
    EXPECT_EQ(TimeGlobalFPS(), 30.0);
    TimeGlobalSetFPS(24);
    EXPECT_EQ(TimeGlobalFPS(), 24.0);
    TimeGlobalSetFPS(30);

    EXPECT_EQ(TimeToFrame(1.0166, nullptr), 30);
    EXPECT_EQ(TimeToFrame(1.0175, nullptr), 31);
    double f = 0;
    EXPECT_EQ(TimeToFrame(1.0166, &f), 30);
    EXPECT_NEAR(f, 0.498, 1e-9);
    EXPECT_EQ(TimeToFrame(1.0175, &f), 30);
    EXPECT_NEAR(f, 0.525, 1e-9);
    EXPECT_EQ(TimeToFrame(-1.0175, &f), -30); // whole part and fraction keep the sign
    EXPECT_NEAR(f, -0.525, 1e-9);
    EXPECT_EQ(TimeToFrameWithFPS(2.0, nullptr, 24.0), 48);
    EXPECT_DOUBLE_EQ(FrameToTime(45), 1.5);
    EXPECT_DOUBLE_EQ(FrameToTimeWithFPS(12, 24), 0.5);
}

TEST_F(TimeTest, TextsInEverySystem)
{
    struct Row
    {
        int system;
        double fps, fpft, seconds;
        const char* text;
    };
    const Row rows[] = {
        {TIMESYS_SECONDS, 30, 18.3, 2.0, "2.0 s"},
        {TIMESYS_SECONDS, 30, 18.3, 1.23456, "1.235 s"},
        {TIMESYS_SECONDS, 30, 18.3, -0.0001, "0.0 s"},
        {TIMESYS_FRAMES, 30, 18.3, 1.0, "30"},
        {TIMESYS_FRAMES, 30, 18.3, 0.51, "15.3"},
        {TIMESYS_SMPTE, 30, 18.3, 3725.5, "01:02:05:15"},
        {TIMESYS_SMPTE, 30, 18.3, 3661.5, "01:01:01:15"},
        {TIMESYS_SMPTE, 30, 18.3, 61.5, "01:01:15"},
        {TIMESYS_SMPTE, 30, 18.3, -75, "-01:15:00"},
        {TIMESYS_FILM, 24, 16, 10, "15' +00"},
        {TIMESYS_FILM, 24, 16, -10.5, "-15' +12"},
        {7, 30, 18.3, 2.0, "2.0 s"}, // any other system shows seconds
    };
    for (const Row& r : rows) {
        TimeSystemSet(r.system);
        TimeGlobalSetFPS(r.fps);
        TimeGlobalSetFPFt(r.fpft);
        EXPECT_EQ(TimeText(r.seconds), r.text) << r.system << " " << r.seconds;
    }
    TimeSystemSet(TIMESYS_SMPTE);
    TimeGlobalSetFPS(30);
    EXPECT_EQ(TimeText(3725.5, 5), "01:02");
}

TEST_F(TimeTest, ParsingTimes)
{
    struct Row
    {
        int system;
        const char* text;
        double seconds;
    };
    const Row rows[] = {
        {TIMESYS_FRAMES, "1:15", 1.5},
        {TIMESYS_FRAMES, "45", 1.5},
        {TIMESYS_SECONDS, "45", 45},
        {TIMESYS_SECONDS, "2s + 15f", 2.5},
        {TIMESYS_SECONDS, "1:02:03:15", 3723.5},
        {TIMESYS_SECONDS, "1:1:1:1:1", 3661 + 1 / 30.0}, // at most four fields: evaluation stops
        {TIMESYS_SECONDS, "1:x", 1},                     // a colon without a number: a plain number
        {TIMESYS_SECONDS, "-1:15", -1.5},
        {TIMESYS_SECONDS, "10' +12", (10 * 18.3 + 12) / 30},
        {TIMESYS_SECONDS, "10'+12F", (10 * 18.3 + 12) / 30},
        {TIMESYS_SECONDS, "1.5e1s", 15},
        {TIMESYS_FRAMES, "2s + 15", 2.5},
        {TIMESYS_FRAMES, "", 0},
    };
    for (const Row& r : rows) {
        TimeSystemSet(r.system);
        EXPECT_NEAR(ParseTime(r.text), r.seconds, 1e-9) << r.system << " '" << r.text << "'";
    }
}

TEST_F(TimeTest, NiceTimeSteps)
{
    struct Row
    {
        int system;
        double fps, x;
        int mode;
        double step;
    };
    const Row rows[] = {
        {TIMESYS_SECONDS, 30, 700, 0, 600},
        {TIMESYS_SECONDS, 30, 700, 1, 1800},
        {TIMESYS_SECONDS, 30, 0.37, 0, 0.5},
        {TIMESYS_SECONDS, 30, 7200, 0, 7200},
        {TIMESYS_SMPTE, 30, 0.07, 0, 2 / 30.0},      // 0.05 s is no frame multiple
        {TIMESYS_SMPTE, 30, 0.4, 0, 0.5},            // 15 frames
        {TIMESYS_FRAMES, 29.97, 1.0, 0, 20 / 29.97}, // fractional rate: frame steps
        {TIMESYS_FRAMES, 30, 0.001, 0, 1 / 30.0},    // snapped to a whole frame
        {TIMESYS_FILM, 24, 10, 0, 16 / 24.0 * 20},   // whole feet of 16 frames
        {TIMESYS_FILM, 24, 0.1, 0, 2 / 24.0},
    };
    for (const Row& r : rows) {
        TimeSystemSet(r.system);
        TimeGlobalSetFPS(r.fps);
        TimeGlobalSetFPFt(16);
        EXPECT_NEAR(NiceTimeStep(r.x, 5, r.mode), r.step, 1e-9) << r.system << " " << r.x;
    }
    TimeSystemSet(TIMESYS_FRAMES);
    TimeGlobalSetFPS(30);
    TimeGlobalSetFrameSnap(0);
    EXPECT_NEAR(NiceTimeStep(0.001, 5, 0), 0.02 / 30, 1e-12);
}

TEST_F(TimeTest, TimeType)
{
    Value t("time");
    struct Row
    {
        int system;
        double value;
        const char* display;
        const char* raw;
    };
    const Row rows[] = {
        {TIMESYS_SECONDS, 2.0, "2.0 s", "2.0"},
        {TIMESYS_FRAMES, 1.0, "30", "1.0"},
        {TIMESYS_SMPTE, 61.5, "01:01:15", "61.5"},
        {TIMESYS_FILM, 10.0, "16' +08", "10.0"},
    };
    for (const Row& r : rows) {
        TimeSystemSet(r.system);
        t.d() = r.value;
        EXPECT_EQ(t.Text(), r.display) << r.value;
        EXPECT_EQ(t.Raw(), r.raw) << r.value;
    }
    // A bare number: frames in the frames system, seconds elsewhere.
    TimeSystemSet(TIMESYS_FRAMES);
    EXPECT_EQ(t.Parse("15"), 1);
    EXPECT_NEAR(t.d(), 0.5, 1e-12);
    EXPECT_EQ(t.Parse("1s + 3"), 1);
    EXPECT_NEAR(t.d(), 1.1, 1e-12);
    TimeSystemSet(TIMESYS_SECONDS);
    EXPECT_EQ(t.Parse("15"), 1);
    EXPECT_NEAR(t.d(), 15, 1e-12);

    // Steps: one frame; detents on whole seconds within half a frame.
    t.d() = 1.0;
    EXPECT_EQ(t.Step(1), 1);
    EXPECT_NEAR(t.d(), 1 + 1 / 30.0, 1e-12);
    t.d() = 10.0;
    EXPECT_EQ(t.Detent(), 2);
    t.d() = 3.01;
    EXPECT_EQ(t.Detent(), 1);
    t.d() = 3.1;
    EXPECT_EQ(t.Detent(), 0);
}

} // namespace
