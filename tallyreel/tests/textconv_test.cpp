// textconv_test.cpp -- the loader's text functions and debug lines.
#include <gtest/gtest.h>

#include <memory>

#include <tallyreel/textconv.h>

#include "testdoc.h"

TEST(TextConv, DebugLines)
{
    LogCapture log;
    gnh_odprintf("count %d\n\n", 3);
    gnh_odprintf("%s", " \t trailing \t\r\n\v\f ");
    gnh_odprintf("%s", std::string(5000, 'x').c_str());
    gnh_odprintf("%s", "");
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[0], "count 3\r\n");
    EXPECT_EQ(log.lines()[1], " \t trailing\r\n");
    EXPECT_EQ(log.lines()[2], std::string(4093, 'x') + "\r\n");
    EXPECT_EQ(log.lines()[3], "\r\n");
}

TEST(TextConv, Conversions)
{
    std::unique_ptr<char16_t[]> empty(gnh_CharStarToWideChar(""));
    EXPECT_EQ(empty[0], u'\0');

    // Two bytes of UTF-8, an invalid byte and a four-byte character.
    const char* narrow = "Z\xC3\xBCrich\xFF\xF0\x9F\x99\x82";
    std::unique_ptr<char16_t[]> wide(gnh_CharStarToWideChar(narrow));
    EXPECT_EQ(std::u16string(wide.get()), u"Z\u00FCrich\xDCFF\U0001F642");
    EXPECT_EQ(gnh_WStringToString(wide.get()), narrow);
    EXPECT_EQ(gnh_WStringToString(std::u16string{u'a', char16_t(0xD800), u'b'}), "a?b");

    EXPECT_EQ(gnh_makeLowerCaseString("MiXeD Case-09 \xC3\x9C\xC3\x84"), "mixed case-09 \xC3\x9C\xC3\x84");
    EXPECT_EQ(gnh_makeLowerCaseString(nullptr), "");
    EXPECT_TRUE(gnh_isOrvaneApp());
}
