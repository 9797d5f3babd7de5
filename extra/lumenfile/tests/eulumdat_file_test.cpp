// The EULUMDAT reader on files the tests write: fields and their widths,
// header checks, the stored planes of every symmetry, the data, and the
// sampler, also on cut files and planes that do not match the angles.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <ldt_maker.h>
#include <lumenfile/eulumdat.h>
#include <ztfake/folder.h>

namespace {

using ldtmake::Ldt;

class LdtRead : public ::testing::Test
{
protected:
    std::string Put(const std::string& bytes)
    {
        dir.write("lamp.ldt", bytes);
        return dir.path("lamp.ldt");
    }
    ZTresult Header(const std::string& bytes)
    {
        profile = EULUMDATProfile();
        EXPECT_TRUE(in.open(Put(bytes).c_str()));
        const ZTresult result = EULUMDATReadHeader(in, profile);
        if (result != ZTe_OK) {
            EXPECT_FALSE(in.isOpen()) << "a failed header closes the file";
        }
        return result;
    }
    // Header and data; false when the header fails.
    bool Read(const std::string& bytes)
    {
        if (Header(bytes) != ZTe_OK)
            return false;
        EULUMDATReadData(in, profile);
        EXPECT_FALSE(in.isOpen());
        return true;
    }

    ztfake::TempFolder dir;
    EULUMDATStream in;
    EULUMDATProfile profile;
};

TEST_F(LdtRead, AWholeFileFillsTheProfileWithAnyLineEnds)
{
    for (const char* end : {"\n", "\r\n"}) {
        ASSERT_TRUE(Read(Ldt().text(end))) << "line end " << (end[1] ? "CR LF" : "LF");
        EXPECT_EQ(profile.company, "Maker");
        EXPECT_EQ(profile.type, 1);
        EXPECT_EQ(profile.symmetry, 0);
        EXPECT_EQ(profile.planes, 2);
        EXPECT_EQ(profile.planeDistance, 180);
        EXPECT_EQ(profile.gammaCount, 3);
        EXPECT_EQ(profile.luminaire, "Lamp");
        EXPECT_EQ(profile.fileName, "l.ldt");
        EXPECT_EQ(profile.length, 1200.0f);
        EXPECT_EQ(profile.areaLength, 600.0f);
        EXPECT_EQ(profile.lightOutputRatio, 80.0f);
        EXPECT_EQ(profile.lampSetCount, 1);
        ASSERT_EQ(profile.lampSets.size(), 1u);
        EXPECT_EQ(profile.lampSets[0].type, "LED");
        EXPECT_EQ(profile.lampSets[0].colour, "3000K");
        EXPECT_EQ(profile.lampSets[0].watts, 20.0f);
        EXPECT_EQ(profile.totalFlux, 2000.0);
        EXPECT_EQ(profile.directRatios[9], 0.5f);
        EXPECT_EQ(profile.cAngles, (std::vector<float>{0, 180}));
        EXPECT_EQ(profile.gammaAngles, (std::vector<float>{0, 45, 90}));
        EXPECT_EQ(profile.intensities, (std::vector<float>{300, 200, 100, 250, 150, 50}));
        EXPECT_EQ(profile.peak, 300.0f);
    }
}

TEST_F(LdtRead, FieldsAreCutToTheirWidthAndEndAtLineEndsOrTabs)
{
    EULUMDATStream s;
    ASSERT_TRUE(s.open(Put("abcdefghij\n12\t34\r\nxy\rz\n\n").c_str()));
    char buf[9];
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 8u);
    EXPECT_STREQ(buf, "abcdefgh") << "a full field is terminated, the rest of the line skipped";
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 3u);
    EXPECT_STREQ(buf, "12\t") << "a tab is kept and ends the field";
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 2u);
    EXPECT_STREQ(buf, "34") << "CR LF is one line end";
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 2u);
    EXPECT_STREQ(buf, "xy") << "a lone CR ends a line";
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 1u);
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 0u);
    EXPECT_FALSE(s.atEnd());
    EXPECT_EQ(EULUMDATReadField(s, buf, 0), 0u);
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 0u);
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(EULUMDATReadField(s, buf, 8), 0u) << "every field past the end is empty";

    // Values through the widths, in a decimal-comma locale.
    ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        << "no locale with a decimal comma: scripts/setup.sh makes de_DE.UTF-8";
    Ldt ldt;
    ldt.lampSets[2] = "1250,5";
    ldt.intensities[0] = "123.456";
    ldt.intensities[1] = "7.5\t99";
    ldt.line(24) = "1.5";
    const bool read = Read(ldt.text());
    setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(read);
    EXPECT_EQ(profile.lampSets[0].flux, 1250.5f);
    EXPECT_EQ(profile.conversion, 1.5f);
    EXPECT_EQ(profile.intensities[0], 123.45f) << "six characters";
    EXPECT_EQ(profile.intensities[1], 7.5f);
    EXPECT_EQ(profile.intensities[2], 99.0f) << "the text after the tab is the next value";
    EXPECT_EQ(profile.intensities[3], 100.0f);

    // 360 planes in a two-character field are 36.
    ldt = Ldt();
    ldt.line(4) = "360";
    ASSERT_TRUE(Read(ldt.text()));
    EXPECT_EQ(profile.planes, 36);
}

TEST_F(LdtRead, TheHeaderRefusesWhatCannotBeALuminaire)
{
    struct Case
    {
        const char* what;
        int line;
        const char* value;
    } const cases[] = {
        {"blank before the type", 2, " 1"},
        {"type 0", 2, "0"},
        {"type 4", 2, "4"},
        {"symmetry 5", 3, "5"},
        {"no symmetry", 3, ""},
        {"zero planes", 4, "0"},
        {"negative planes", 4, "-1"},
        {"zero intensities", 6, "0"},
        {"zero lamp sets", 26, "0"},
        {"text for lamp sets", 26, "x"},
    };
    for (const Case& c : cases) {
        Ldt ldt;
        ldt.line(c.line) = c.value;
        EXPECT_EQ(Header(ldt.text()), ZTe_FAILED) << c.what;
    }
    EXPECT_EQ(Header(""), ZTe_FAILED) << "empty file";
    EXPECT_EQ(Header("Maker\n1\n0"), ZTe_FAILED) << "ends within three lines";
    EXPECT_EQ(Header("Maker\n1\n0\n"), ZTe_FAILED) << "ends after three lines";

    // A file ending after line 26: with its line end the data is all zero.
    std::string head;
    for (const std::string& l : Ldt().head)
        head += l + "\n";
    ASSERT_TRUE(Read(head));
    EXPECT_EQ(profile.lampSets.size(), 1u);
    EXPECT_EQ(profile.totalFlux, 0.0);
    EXPECT_EQ(profile.intensities, std::vector<float>(6, 0.0f));
    EXPECT_EQ(profile.peak, 0.0f);
    EXPECT_EQ(Header(head.substr(0, head.size() - 1)), ZTe_FAILED) << "without it the header fails";
}

TEST_F(LdtRead, TheSymmetryGivesTheStoredPlanes)
{
    struct Case
    {
        const char* symmetry;
        const char* planes;
        int32_t first, last;
    } const cases[] = {
        {"0", "24", 1, 24}, {"1", "24", 1, 1}, {"2", "24", 1, 13}, {"3", "24", 19, 31},
        {"4", "24", 1, 7},  {"1", "1", 1, 1},  {"3", "1", 1, 1},   {"2", "3", 1, 2},
    };
    for (const Case& c : cases) {
        Ldt ldt;
        ldt.line(3) = c.symmetry;
        ldt.line(4) = c.planes;
        ASSERT_TRUE(Read(ldt.text())) << c.symmetry << "/" << c.planes;
        EXPECT_EQ(profile.firstPlane, c.first) << c.symmetry << "/" << c.planes;
        EXPECT_EQ(profile.lastPlane, c.last) << c.symmetry << "/" << c.planes;
        EXPECT_EQ(profile.intensities.size(), static_cast<size_t>((c.last - c.first + 1) * 3));
        EXPECT_EQ(profile.cAngles.size(), static_cast<size_t>(atoi(c.planes)));
    }
}

TEST_F(LdtRead, TheSamplerInterpolatesAndStaysWithinTheStoredPlanes)
{
    ASSERT_TRUE(Read(Ldt().text()));
    struct Case
    {
        double c, gamma, value;
    } const cases[] = {
        {0, 0, 300},   {0, 22.5, 250}, {0, 90, 100},   {0, 90.001, 0}, {180, 45, 150},
        {90, 45, 175}, {270, 0, 300},  {-10, 45, 200}, {0, -5, 300},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EULUMDATSample(profile, c.c, c.gamma), c.value) << c.c << "/" << c.gamma;

    // One stored plane, C angles past it, a first C angle below 0: every C
    // reads that plane.
    Ldt one;
    one.line(3) = "1";
    one.line(4) = "4";
    one.cAngles = {"-90", "0", "90", "180"};
    one.intensities = {"30", "20", "10"};
    ASSERT_TRUE(Read(one.text()));
    for (double c : {-100.0, -45.0, 0.0, 45.0, 135.0, 200.0})
        EXPECT_DOUBLE_EQ(EULUMDATSample(profile, c, 45.0), 20.0) << c;

    // Symmetry 3 stores more planes than the C angles say: no read past them.
    Ldt three;
    three.line(3) = "3";
    three.line(4) = "24";
    three.cAngles.clear();
    for (int i = 0; i < 24; ++i)
        three.cAngles.push_back(std::to_string(i * 15));
    three.intensities.assign(13 * 3, "7");
    ASSERT_TRUE(Read(three.text()));
    for (double c = -30; c <= 400; c += 7.5)
        EXPECT_DOUBLE_EQ(EULUMDATSample(profile, c, 30.0), 7.0) << c;
}

TEST_F(LdtRead, EveryCutOfAFileReadsOrFailsCleanly)
{
    const std::string full = Ldt().text("\r\n");
    for (size_t n = 0; n < full.size(); n += 3)
        if (Read(full.substr(0, n))) {
            for (double gamma : {0.0, 30.0, 90.0})
                EXPECT_GE(EULUMDATSample(profile, 0.0, gamma), 0.0) << n;
        }
}

} // namespace
