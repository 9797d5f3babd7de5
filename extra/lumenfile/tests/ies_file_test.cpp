// The IES LM-63 reader on files the tests write: editions and the extension
// rule, label pieces, line ends and separators, tilt data in the file and
// beside it, value groups, the messages of every failure, and hostile
// counts and numbers.
#include <gtest/gtest.h>

#include <locale.h>

#include <string>
#include <vector>

#include <ies_maker.h>
#include <lumenfile/ies.h>
#include <ztfake/folder.h>

namespace {

using iesmake::IesText;

std::vector<std::string> Labels(const IESProfile& p)
{
    std::vector<std::string> out;
    for (const IESLabelLine* l = p.labels; l; l = l->next)
        out.emplace_back(l->text);
    return out;
}

std::vector<float> Values(const float* v, int32_t n)
{
    return v ? std::vector<float>(v, v + n) : std::vector<float>{};
}

void ExpectEmpty(const IESProfile& p)
{
    EXPECT_EQ(p.fileName, nullptr);
    EXPECT_EQ(p.labels, nullptr);
    EXPECT_EQ(p.tilt, nullptr);
    EXPECT_EQ(p.tiltAngles, nullptr);
    EXPECT_EQ(p.tiltFactors, nullptr);
    EXPECT_EQ(p.verticalAngles, nullptr);
    EXPECT_EQ(p.horizontalAngles, nullptr);
    EXPECT_EQ(p.candela, nullptr);
}

class IesRead : public ::testing::Test
{
protected:
    void TearDown() override { IESFreeProfile(&profile); }

    // Reads bytes written under name; the reader's stderr goes to err.
    int32_t Read(const std::string& bytes, const std::string& name = "lamp.ies")
    {
        dir.write(name, bytes);
        return ReadPath(dir.path(name));
    }
    int32_t ReadPath(const std::string& path)
    {
        IESFreeProfile(&profile);
        testing::internal::CaptureStderr();
        const int32_t result = IESReadFile(path.c_str(), &profile);
        err = testing::internal::GetCapturedStderr();
        if (!result)
            ExpectEmpty(profile);
        return result;
    }

    ztfake::TempFolder dir;
    IESProfile profile{};
    std::string err;
};

TEST_F(IesRead, AWholeFileFillsTheRecord)
{
    ASSERT_EQ(Read(IesText().text()), 1) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(profile.fileName, dir.path("lamp.ies"));
    EXPECT_EQ(profile.format, IES_FORMAT_1995);
    EXPECT_EQ(Labels(profile), (std::vector<std::string>{"[TEST] lamp", "[MANUFAC] us"}));
    EXPECT_EQ(profile.lampCount, 1);
    EXPECT_EQ(profile.lumensPerLamp, 1000.0f);
    EXPECT_EQ(profile.candelaMultiplier, 1.0f);
    EXPECT_EQ(profile.verticalCount, 3);
    EXPECT_EQ(profile.horizontalCount, 2);
    EXPECT_EQ(profile.photometricType, 1);
    EXPECT_EQ(profile.unitsType, 2);
    EXPECT_EQ(profile.width, 0.5f);
    EXPECT_EQ(profile.length, 0.6f);
    EXPECT_EQ(profile.height, 0.1f);
    EXPECT_EQ(profile.ballastFactor, 1.0f);
    EXPECT_EQ(profile.ballastLampFactor, 1.0f);
    EXPECT_EQ(profile.inputWatts, 40.0f);
    EXPECT_EQ(Values(profile.verticalAngles, 3), (std::vector<float>{0, 45, 90}));
    EXPECT_EQ(Values(profile.horizontalAngles, 2), (std::vector<float>{0, 90}));
    EXPECT_EQ(Values(profile.candela[0], 3), (std::vector<float>{100, 80, 60}));
    EXPECT_EQ(Values(profile.candela[1], 3), (std::vector<float>{90, 70, 50}));
    EXPECT_STREQ(profile.tilt, "NONE");
    EXPECT_EQ(profile.tiltAngles, nullptr);
    EXPECT_EQ(profile.tiltFactors, nullptr);
}

TEST_F(IesRead, TheFirstLineNamesTheEditionOrTheExtensionDecides)
{
    struct Case
    {
        const char* first;
        const char* name;
        int32_t result;
        int32_t format;
    } const cases[] = {
        {"IESNA:LM-63-1995", "a.txt", 1, IES_FORMAT_1995},
        {"IESNA91", "a.txt", 1, IES_FORMAT_1991},
        {"IESNA:LM-63-2002", "a.IES", 1, IES_FORMAT_1986},
        {"IESNA:LM-63-2002", "a.iEs", 1, IES_FORMAT_1986},
        {"Any text", "a.iesx", 1, IES_FORMAT_1986},
        {"iesna91", "a.ies", 1, IES_FORMAT_1986},
        {"IESNA:LM-63-2002", "a.txt", 0, 0},
        {"Any text", "a.ie", 0, 0},
        {"Any text", "noextension", 0, 0},
    };
    for (const Case& c : cases) {
        IesText t;
        t.edition = std::string(c.first) + "\n";
        ASSERT_EQ(Read(t.text(), c.name), c.result) << c.first << " " << c.name;
        EXPECT_EQ(err, "") << c.name << ": refused without a message";
        if (!c.result)
            continue;
        EXPECT_EQ(profile.format, c.format) << c.first;
        const std::vector<std::string> labels = Labels(profile);
        ASSERT_FALSE(labels.empty());
        if (c.format == IES_FORMAT_1986)
            EXPECT_EQ(labels[0], c.first) << "the first line is the first label";
        else
            EXPECT_EQ(labels[0], "[TEST] lamp");
    }
}

TEST_F(IesRead, LongLinesArePiecesAndLineEndsAndSeparatorsDoNotMatter)
{
    IesText t;
    t.labels = std::string(100, 'a') + "\n" + std::string(80, 'b') + "\n";
    ASSERT_EQ(Read(t.text()), 1) << err;
    EXPECT_EQ(Labels(profile),
              (std::vector<std::string>{std::string(80, 'a'), std::string(20, 'a'), std::string(80, 'b')}))
        << "80 characters a piece; a line end after a full piece ends it";

    // A value line of 600 characters: its 512-character piece ends in the
    // padding, the last values come from the next piece.
    IesText wide;
    wide.vertical = "0" + std::string(509, ' ') + "45 90\n";
    ASSERT_EQ(Read(wide.text()), 1) << err;
    EXPECT_EQ(Values(profile.verticalAngles, 3), (std::vector<float>{0, 45, 90}));

    // CR LF, commas and values spread over lines with blank lines between.
    IesText crlf;
    crlf.vertical = "0,45,\n\n   \n90\n";
    crlf.candela = "100,80,60\n90\t70,50\n";
    std::string text;
    for (char ch : crlf.text())
        text += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ASSERT_EQ(Read(text), 1) << err;
    EXPECT_EQ(Labels(profile), (std::vector<std::string>{"[TEST] lamp", "[MANUFAC] us"}));
    EXPECT_EQ(Values(profile.verticalAngles, 3), (std::vector<float>{0, 45, 90}));
    EXPECT_EQ(Values(profile.candela[1], 3), (std::vector<float>{90, 70, 50}));
}

TEST_F(IesRead, TiltDataInTheFileOrBesideIt)
{
    IesText t;
    t.tilt = "TILT=INCLUDE\n1\n3\n0 90 180\n1.0,0.9,0.8\n";
    ASSERT_EQ(Read(t.text()), 1) << err;
    EXPECT_STREQ(profile.tilt, "INCLUDE");
    EXPECT_EQ(profile.lampToLuminaire, 1);
    EXPECT_EQ(profile.tiltCount, 3);
    EXPECT_EQ(Values(profile.tiltAngles, 3), (std::vector<float>{0, 90, 180}));
    EXPECT_EQ(Values(profile.tiltFactors, 3), (std::vector<float>{1.0f, 0.9f, 0.8f}));

    // A tilt file named relatively lies beside the profile, whatever the
    // current folder.
    dir.write("lamp.tlt", "2\r\n2\r\n0 90\r\n1 0.5\r\n");
    t.tilt = "TILT=lamp.tlt\n";
    ASSERT_EQ(Read(t.text()), 1) << err;
    EXPECT_STREQ(profile.tilt, "lamp.tlt");
    EXPECT_EQ(profile.lampToLuminaire, 2);
    EXPECT_EQ(Values(profile.tiltFactors, 2), (std::vector<float>{1.0f, 0.5f}));
    t.tilt = "TILT=" + dir.path("lamp.tlt") + "\n";
    EXPECT_EQ(Read(t.text()), 1) << "an absolute name as it stands";

    // A cut tilt file names itself in the message.
    dir.write("cut.tlt", "2\n2\n0 90\n");
    t.tilt = "TILT=cut.tlt\n";
    EXPECT_EQ(Read(t.text()), 0);
    EXPECT_EQ(err, "ERROR: unexpected end of file " + dir.path("cut.tlt") + "\n");

    // "NONE " with a blank is a file name that does not open: silent.
    for (const char* silent : {"TILT=NONE \n", "TILT=missing.tlt\n"}) {
        t.tilt = silent;
        EXPECT_EQ(Read(t.text()), 0) << silent;
        EXPECT_EQ(err, "") << silent;
    }
    // No tilt pairs: nothing to read, no arrays.
    t.tilt = "TILT=INCLUDE\n1\n0\n";
    ASSERT_EQ(Read(t.text()), 1) << err;
    EXPECT_EQ(profile.tiltCount, 0);
    EXPECT_EQ(profile.tiltAngles, nullptr);
}

TEST_F(IesRead, EachValueGroupStartsOnANewLine)
{
    IesText t;
    t.header = "1 1000 1 3 2\n1 2 0.5 0.6 0.1 99 98\n";
    ASSERT_EQ(Read(t.text()), 1) << err;
    EXPECT_EQ(profile.unitsType, 2);
    EXPECT_EQ(profile.height, 0.1f);
    EXPECT_EQ(profile.ballastFactor, 1.0f) << "values after the tenth are ignored";

    // Horizontal angles continuing the vertical angles' line are lost: the
    // horizontal list starts on the next line.
    t = IesText();
    t.header = "1 1000 1 3 1 1 2 0.5 0.6 0.1\n";
    t.vertical = "0 45 90 7\n";
    t.horizontal = "5\n";
    t.candela = "100 80 60\n";
    ASSERT_EQ(Read(t.text()), 1) << err;
    EXPECT_EQ(Values(profile.horizontalAngles, 1), (std::vector<float>{5}));
    EXPECT_EQ(Values(profile.candela[0], 3), (std::vector<float>{100, 80, 60}));
}

TEST_F(IesRead, NumbersIgnoreTheLocaleAndTakeSignsAndExponents)
{
    ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        << "no locale with a decimal comma: scripts/setup.sh makes de_DE.UTF-8";
    IesText t;
    t.header = "+1 1.5e3 1 3 2 1 2 -0.5 .6 0.1\n";
    t.candela = "1E2 8e+1 +60\n90.25 -70 5e-1\n";
    const int32_t result = Read(t.text());
    setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(result, 1) << err;
    EXPECT_EQ(profile.lampCount, 1);
    EXPECT_EQ(profile.lumensPerLamp, 1500.0f);
    EXPECT_EQ(profile.width, -0.5f);
    EXPECT_EQ(profile.length, 0.6f);
    EXPECT_EQ(Values(profile.candela[0], 3), (std::vector<float>{100, 80, 60}));
    EXPECT_EQ(Values(profile.candela[1], 3), (std::vector<float>{90.25f, -70, 0.5f}));
}

TEST_F(IesRead, FailuresTellTheirReasonAndKeepNothing)
{
    const std::string path = dir.path("lamp.ies");
    const std::string eof = "ERROR: unexpected end of file " + path + "\n";
    const std::string oom = "ERROR: out of memory\n";
    const std::string full = IesText().text();
    struct Case
    {
        const char* what;
        std::string text;
        std::string message;
    };
    auto with = [](auto change) {
        IesText t;
        change(t);
        return t.text();
    };
    const Case cases[] = {
        {"empty file", "", eof},
        {"no TILT= line", "IESNA91\n[TEST] x\n", eof},
        {"cut in the candela table", full.substr(0, full.size() - 4), eof},
        {"cut before the second row", full.substr(0, full.size() - 10), eof},
        {"negative tilt count", with([](IesText& t) { t.tilt = "TILT=INCLUDE\n1\n-2\n"; }), oom},
        {"huge tilt count", with([](IesText& t) { t.tilt = "TILT=INCLUDE\n1\n10001\n"; }), oom},
        {"zero vertical angles", with([](IesText& t) { t.header = "1 1000 1 0 2 1 2 0 0 0\n"; }), ""},
        {"zero horizontal angles", with([](IesText& t) { t.header = "1 1000 1 3 0 1 2 0 0 0\n"; }), ""},
        {"negative vertical count", with([](IesText& t) { t.header = "1 1000 1 -3 2 1 2 0 0 0\n"; }), ""},
        {"huge angle count", with([](IesText& t) { t.header = "1 1000 1 10001 2 1 2 0 0 0\n"; }), oom},
        {"huge candela table", with([](IesText& t) { t.header = "1 1000 1 5000 2001 1 2 0 0 0\n"; }), oom},
        {"count past an int", with([](IesText& t) { t.header = "1 1000 1 99999999999 2 1 2 0 0 0\n"; }), ""},
        {"text for a number", with([](IesText& t) { t.vertical = "0 abc 90\n"; }), ""},
        {"number then text", with([](IesText& t) { t.vertical = "0 45x 90\n"; }), ""},
        {"infinity", with([](IesText& t) { t.candela = "inf 80 60\n90 70 50\n"; }), ""},
        {"past a float", with([](IesText& t) { t.candela = "1e39 80 60\n90 70 50\n"; }), ""},
        {"empty group line", with([](IesText& t) { t.electrical = "  \n1 1 40\n"; }), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.text), 0) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
    EXPECT_EQ(ReadPath(dir.path("missing.ies")), 0);
    EXPECT_EQ(err, "ERROR: could not open file " + dir.path("missing.ies") + "\n");
    EXPECT_EQ(ReadPath(dir.path("")), 0) << "a folder opens but cannot be read";
    EXPECT_EQ(err, "ERROR: could not read file " + dir.path("") + "\n");
}

TEST_F(IesRead, EveryCutOfAFileFailsCleanlyOrReadsWhatIsThere)
{
    IesText t;
    t.tilt = "TILT=INCLUDE\n1\n3\n0 90 180\n1.0,0.9,0.8\n";
    const std::string full = t.text();
    for (size_t n = 0; n < full.size(); ++n) {
        const int32_t result = Read(full.substr(0, n));
        // Only cuts inside the last value ("5" of "50") still hold them all.
        EXPECT_EQ(result, n + 2 >= full.size() ? 1 : 0) << n;
    }
}

} // namespace
