// Composition with numbered arguments (the "%d"/"%f" convention and typed
// arguments), cutting at the buffer's size, dimmed notes and line breaks.
#include <gtest/gtest.h>

#include <string>

#include <vantor/imsg.h>

#include <sollum/debug.h>

#include <lingra/lang.h>

#include <capture.h>

namespace {

std::string Compose(const char* pattern, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    MsgComposeV(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

TEST(MsgCompose, PatternsAndNumericArguments)
{
    EXPECT_EQ(Compose("%1%%", "%d", 5), "5%");
    EXPECT_EQ(Compose("%2 of %1", "%d", 3, "files"), "files of 3");
    EXPECT_EQ(Compose("%1 takes %2 s", "%.2f", 2.5, "%5d", 7), "2.50 takes     7 s");
    EXPECT_EQ(Compose("%1", "%ld", 7), "7"); // no 64-bit read of a 32-bit value
    EXPECT_EQ(Compose("%1", "%5d items", 4), "    4 items");
    EXPECT_EQ(Compose("%1", "100%"), "100%"); // text that does not begin with "%"
    EXPECT_EQ(Compose("line\\nnext %1", "x"), "line\nnext x");
    EXPECT_EQ(Compose("no arguments"), "no arguments");

    EXPECT_EQ(Compose(nullptr), "$NULL PATTERN");
    for (const char* invalid : {"%1 %1", "only %2", "trailing %", "%a", "%1 %3 %2 %2"})
        EXPECT_EQ(Compose(invalid, "a", "b", "c"), "$INVALID PATTERN") << invalid;

    // Formats that would read an argument that was never passed, or read
    // one with the wrong type.
    EXPECT_EQ(Compose("%1", "%x"), "$BAD ARGUMENT PATTERN #1");
    EXPECT_EQ(Compose("%1", "%d and %f", 1), "$BAD ARGUMENT PATTERN #1");
    EXPECT_EQ(Compose("%1 %2", "a", "%s d"), "$BAD ARGUMENT PATTERN #2");
    EXPECT_EQ(Compose("%1", "%d%d", 1), "$BAD ARGUMENT PATTERN #1");
    EXPECT_EQ(Compose("%1", "%*d", 1), "$BAD ARGUMENT PATTERN #1");
    EXPECT_EQ(Compose("%1", "%1000d", 1), "$BAD ARGUMENT PATTERN #1");
}

TEST(MsgCompose, NullArgumentIsReportedAndReplaced)
{
    DBenable(1);
    DebugCapture log;
    EXPECT_EQ(Compose("[%1]", static_cast<const char*>(nullptr)), "[(invalid)]");
    EXPECT_NE(log.str().find("#[fail] <vantor/imsg>:"), std::string::npos);
    EXPECT_NE(log.str().find("NULL string for message argument"), std::string::npos);
    DBenable(0);
}

TEST(MsgCompose, TypedArgumentsTakeTextAsItStands)
{
    char buffer[128];
    const MsgArg args[] = {MsgArgText("%d%s%n"), MsgArgInt(3), MsgArgDouble(2.5), MsgArgInt(7, "%03d")};
    EXPECT_STREQ(MsgComposeTyped(buffer, sizeof buffer, "%1|%2|%3|%4", args, 4), "%d%s%n|3|2.5|007");
    const MsgArg bad[] = {MsgArgDouble(1.0, "%s")};
    EXPECT_STREQ(MsgComposeTyped(buffer, sizeof buffer, "%1", bad, 1), "$BAD ARGUMENT PATTERN #1");
    DebugCapture log;
    EXPECT_STREQ(MsgComposeTyped(buffer, sizeof buffer, "%1 %2", args, 1), "%d%s%n (invalid)");
}

TEST(MsgCompose, CutsAtTheBufferSize)
{
    char buffer[8];
    EXPECT_STREQ(MsgCompose(buffer, sizeof buffer, "%2 of %1", "%d", 3, "files"), "files o");
    EXPECT_STREQ(MsgCompose(buffer, 5, nullptr), "$NUL");
    EXPECT_STREQ(MsgCompose(buffer, 1, "abc"), "");
    buffer[0] = 'x';
    EXPECT_EQ(MsgCompose(buffer, 0, "abc"), buffer); // nothing written
    EXPECT_EQ(buffer[0], 'x');

    // A two-byte character is never split.
    LingraSetLanguage("ja");
    EXPECT_STREQ(MsgCompose(buffer, 4, "\x82\xa0\x82\xa2"), "\x82\xa0");
    EXPECT_STREQ(MsgCompose(buffer, 8, "a%1", "\x82\xa0\x82\xa2\x82\xa4"), "a\x82\xa0\x82\xa2\x82\xa4");
    EXPECT_STREQ(MsgCompose(buffer, 7, "a%1", "\x82\xa0\x82\xa2\x82\xa4"), "a\x82\xa0\x82\xa2");
    LingraSetLanguage("en_US");
}

TEST(MsgText, DimsTrailingNote)
{
    struct Case
    {
        const char* text;
        std::string expect;
    };
    const std::string dim = "\x03(c:4113)";
    const Case cases[] = {
        {"Word (note)", "Word" + dim + " (note)"}, {"(note)", dim + "(note)"},
        {"a (b (c))  ", "a" + dim + " (b (c))  "}, {"No note", "No note"},
        {"(early) word", "(early) word"},          {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        EXPECT_EQ(MsgDimTextInParentheses(c.text, buffer), buffer);
        EXPECT_EQ(std::string(buffer), c.expect) << c.text;
    }
}

TEST(MsgText, BreaksLines)
{
    struct Case
    {
        const char* text;
        int maximum;
        const char* expect;
    };
    const Case cases[] = {
        {"abc def ghi", 5, "abc\ndef ghi"},
        {"ab cd\nef gh", 4, "ab\ncd\nef\ngh"},
        {"abcdefgh", 3, "abcdefgh"},
        {"a\tbcdef", 2, "a\nbcdef"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(AdjustTextLineLength(text.data(), c.maximum), text.data());
        EXPECT_EQ(text, c.expect) << c.text;
    }
}

} // namespace
