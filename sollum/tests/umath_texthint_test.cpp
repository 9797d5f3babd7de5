// Text hints: encoding and decoding choices and flags, limits, table queries.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/texthint.h>

namespace {

const TextHint kFlags[] = {{1, "+a"}, {2, "+b"}, {0, nullptr}};
const TextHint kMixed[] = {{0, "off"}, {1, "on"}, {4, "+x"}, {0, nullptr}};
const TextHint kUnits[] = {{0, "=distance-unit"}, {0, "mm"}, {1, "cm"}, {2, "m"}, {1, "Metre"}, {2, nullptr}};
const TextHint kLimited[] = {{10, "&max"}, {2, "&min"}, {5, nullptr}};
const TextHint kCrossed[] = {{2, "&MIN"}, {1, "&max"}, {0, nullptr}}; // min first, then max wins
const TextHint kScaled[] = {{15000, "%min"}, {25000, "%max"}, {0, nullptr}};
const TextHint kDegrees[] = {{-900000, "%minDegrees"}, {900000, "%maxDegrees"}, {7, "&min"}, {0, nullptr}};
const TextHint kFormat[] = {{0, "@>hex"}, {0, "@dec"}, {0, nullptr}};
const TextHint kTwice[] = {{1, "same"}, {2, "SAME"}, {0, nullptr}};
const TextHint kChoiceWithLimit[] = {{0, "low"}, {9, "high"}, {9, "&max"}, {3, nullptr}};

TEST(TextHint, EncodeAndDecode)
{
    struct EncodeCase
    {
        const TextHint* table;
        int32_t value;
        const char* text;
        ZTresult status;
    };
    const EncodeCase encodes[] = {
        {TextHintBoolean(), 1, "yes", ZTe_OK},
        {TextHintBoolean(), 0, "no", ZTe_OK},
        {TextHintBoolean(), 7, "7", ZTe_HINT_NOCHOICE},
        {kFlags, 3, "+ab", ZTe_HINT_NOTCHOICELIST},
        {kFlags, 2, "+b", ZTe_HINT_NOTCHOICELIST},
        {kFlags, 0, "0", ZTe_HINT_NOTCHOICELIST},
        {kMixed, 5, "+x", ZTe_HINT_NOTCHOICELIST},
        {kMixed, 1, "1", ZTe_HINT_NOTCHOICELIST},
        {kUnits, 1, "cm", ZTe_OK}, // the first choice of the value
        {kLimited, 50, "10", ZTe_HINT_NOTCHOICELIST},
        {kChoiceWithLimit, 50, "9", ZTe_HINT_NOTCHOICELIST}, // a limit makes it no choice list
        {nullptr, -12, "-12", ZTe_HINT_NOTCHOICELIST},
    };
    for (const EncodeCase& c : encodes) {
        char buffer[TEXTHINT_BUFSIZE];
        ZTresult status = 12345;
        EXPECT_EQ(TextHintEncode2(c.value, c.table, buffer, &status), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
        EXPECT_EQ(status, c.status) << c.text;
    }

    struct DecodeCase
    {
        const TextHint* table;
        const char* text;
        int32_t value;
        ZTresult status;
    };
    const DecodeCase decodes[] = {
        {TextHintBoolean(), "YES", 1, ZTe_OK},
        {TextHintBoolean(), "no", 0, ZTe_OK},
        {TextHintBoolean(), "maybe", 0, ZTe_OK},
        {TextHintBoolean(), "5", 5, ZTe_HINT_NOCHOICE},
        {TextHintBoolean(), "  1", 1, ZTe_OK},
        {TextHintBoolean(), nullptr, 0, ZTe_OK},
        {kFlags, "+ba", 3, ZTe_HINT_NOTCHOICELIST},
        {kFlags, "+A", 0, ZTe_HINT_NOTCHOICELIST}, // flag letters compare exactly: default
        {kMixed, "on+x", 4, ZTe_HINT_NOTCHOICELIST},
        {kUnits, "METRE", 1, ZTe_OK},
        {kUnits, "m", 2, ZTe_OK},    // whole words only: "m" is not "mm"
        {kTwice, "Same", 2, ZTe_OK}, // the last matching choice wins
        {kUnits, "inch", 2, ZTe_OK}, // the default
        {kUnits, nullptr, 2, ZTe_OK},
        {kUnits, "-3", -3, ZTe_HINT_NOCHOICE},
        {kLimited, "50", 10, ZTe_HINT_NOTCHOICELIST},
        {kLimited, "word", 5, ZTe_HINT_NOTCHOICELIST},
        {nullptr, "word", 0, ZTe_OK},
        {nullptr, "17", 17, ZTe_HINT_NOTCHOICELIST},
    };
    for (const DecodeCase& c : decodes) {
        ZTresult status = 12345;
        EXPECT_EQ(TextHintDecode2(c.text, c.table, &status), c.value) << (c.text ? c.text : "(null)");
        EXPECT_EQ(status, c.status) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(TextHintDecode("yes", TextHintBoolean()), 1);

    // Every choice and flag combination reads back what it wrote.
    for (const TextHint* table : {TextHintBoolean(), kFlags, kUnits}) {
        for (int32_t v = 0; v < 4; ++v) {
            const char* text = TextHintEncode(v, table, nullptr);
            EXPECT_EQ(TextHintDecode(text, table), v) << text;
        }
    }
}

TEST(TextHint, RollingTextsStayDistinct)
{
    const char* a = TextHintEncode(1, TextHintBoolean(), nullptr);
    const char* b = TextHintEncode(0, TextHintBoolean(), nullptr);
    EXPECT_STREQ(a, "yes");
    EXPECT_STREQ(b, "no");
    EXPECT_NE(a, b);
}

TEST(TextHint, LongTextsAreCutToTheBuffer)
{
    static const std::string longName = "z" + std::string(400, 'q');
    const TextHint table[] = {{0, longName.c_str()}, {0, nullptr}};
    char buffer[TEXTHINT_BUFSIZE + 8];
    memset(buffer, '#', sizeof buffer);
    TextHintEncode(0, table, buffer);
    EXPECT_EQ(strlen(buffer), static_cast<size_t>(TEXTHINT_BUFSIZE - 1));
    EXPECT_EQ(buffer[TEXTHINT_BUFSIZE], '#');
}

TEST(TextHint, Limits)
{
    EXPECT_EQ(TextHintLimit(50, kLimited), 10);
    EXPECT_EQ(TextHintLimit(-3, kLimited), 2);
    EXPECT_EQ(TextHintLimit(4, kLimited), 4);
    // Crossed bounds: the later entry decides.
    EXPECT_EQ(TextHintLimit(0, kCrossed), 1);
    EXPECT_EQ(TextHintLimit(5, kCrossed), 1);
    EXPECT_EQ(TextHintLimit(5, nullptr), 5);

    EXPECT_DOUBLE_EQ(TextHintFloatLimit(0.2, kScaled), 1.5);
    EXPECT_DOUBLE_EQ(TextHintFloatLimit(3.0, kScaled), 2.5);
    EXPECT_DOUBLE_EQ(TextHintFloatLimit(2.0, kScaled), 2.0);
    EXPECT_DOUBLE_EQ(TextHintFloatLimit(-100.0, kDegrees), 7.0);
    EXPECT_DOUBLE_EQ(TextHintFloatLimit(100.0, kDegrees), 90.0);
    EXPECT_DOUBLE_EQ(TextHintFloatLimit(12.5, kLimited), 10.0);

    int32_t i = 0;
    double d = 0;
    EXPECT_EQ(TextHintHasMin(kScaled, &i, &d), 1);
    EXPECT_EQ(i, 2);
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_EQ(TextHintHasMax(kScaled, &i, nullptr), 1);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(TextHintHasMin(kLimited, &i, &d), 1);
    EXPECT_EQ(i, 2);
    EXPECT_DOUBLE_EQ(d, 2.0);
    EXPECT_EQ(TextHintHasMin(kDegrees, &i, &d), 1); // "%minDegrees" comes first
    EXPECT_EQ(i, -90);
    EXPECT_DOUBLE_EQ(d, -90.0);
    EXPECT_EQ(TextHintHasMin(TextHintBoolean(), &i, &d), 0);
    EXPECT_EQ(TextHintHasMax(nullptr, nullptr, nullptr), 0);

    EXPECT_EQ(TextHintHasMaxDegrees(kDegrees, &d), 1);
    EXPECT_DOUBLE_EQ(d, 90.0);
    EXPECT_EQ(TextHintHasMinDegrees(kScaled, &d), 0);
}

TEST(TextHint, TableQueries)
{
    EXPECT_EQ(TextHintChoiceCount(TextHintBoolean()), 2);
    EXPECT_EQ(TextHintChoiceCount(kUnits), 4);
    for (const TextHint* t : {kFlags, kMixed, kLimited, kScaled, kFormat, kChoiceWithLimit})
        EXPECT_EQ(TextHintChoiceCount(t), 0);
    const TextHint empty[] = {{0, "=nothing"}, {0, nullptr}};
    EXPECT_EQ(TextHintChoiceCount(empty), 0);

    const TextHint* e = TextHintChoiceByIndex(kUnits, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "m");
    EXPECT_EQ(TextHintChoiceByIndex(kUnits, 4), nullptr);
    EXPECT_EQ(TextHintChoiceByIndex(kUnits, -1), nullptr);
    EXPECT_STREQ(TextHintChoiceByIndex(kChoiceWithLimit, 1)->name, "high");

    EXPECT_STREQ(TextHintChoiceType(kUnits), "distance-unit");
    EXPECT_EQ(TextHintChoiceType(kFlags), nullptr);
    EXPECT_STREQ(TextHintFormatType(kFormat), "hex");
    EXPECT_EQ(TextHintFormatWriteOnly(kFormat), 1);
    const TextHint readable[] = {{0, "@dec"}, {0, nullptr}};
    EXPECT_STREQ(TextHintFormatType(readable), "dec");
    EXPECT_EQ(TextHintFormatWriteOnly(readable), 0);
    EXPECT_EQ(TextHintFormatType(kUnits), nullptr);

    EXPECT_STREQ(TextHintFind(2, kUnits), "m");
    EXPECT_STREQ(TextHintFind(0, kUnits), "=distance-unit"); // any kind of entry
    EXPECT_STREQ(TextHintFind(10, kLimited), "&max");
    EXPECT_EQ(TextHintFind(3, kUnits), nullptr);
}

} // namespace
