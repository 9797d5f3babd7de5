// Path name functions: native and neutral forms, absolute names, parents and
// relative names, in the Windows form of names stored in files and in the
// Linux form of paths the engine hands in; and caller buffers too small for
// the result.
#include <gtest/gtest.h>

#include <string>

#include <ztwrap/path.h>

namespace {

TEST(Path, Forms)
{
    const struct
    {
        const char* path;
        bool absolute;
    } absolute[] = {
        {"C:\\a\\b.txt", true}, {"C:/a", true},  {"\\\\srv\\share\\f.png", true},
        {"//srv/x", true},      {"C:", false},   {"C:x", false},
        {"\\", false},          {"a\\b", false}, {"", false},
        {"/s/a.ext", true},     {"/", true},     {"\\\\", false},
    };
    for (const auto& c : absolute)
        EXPECT_EQ(ZtPathIsAbsolute(c.path), c.absolute) << c.path;

    const struct
    {
        const char* native;
        const char* neutral;
    } neutral[] = {
        {"C:\\a\\b.txt", "C:a/b.txt"}, {"a\\b/c", "a/b/c"},      {"\\\\srv\\share\\f.png", "srv:share/f.png"},
        {"\\\\srv", "srv:"},           {"/s/a.ext", "/s/a.ext"}, {"", ""},
    };
    for (const auto& c : neutral)
        EXPECT_EQ(ZtPathToNeutral(c.native), c.neutral) << c.native;

    const struct
    {
        const char* neutral;
        const char* native;
    } native[] = {
        {"C:a/b.txt", "C:\\a\\b.txt"},
        {"C:", "C:\\"},
        {"a/b", "a\\b"},
        {"srv:share/f", "\\\\srv\\share\\f"},
        {"/s/a.ext", "/s/a.ext"},
        {"/s/a:b", "/s/a:b"},
        {"a\\b", "a\\b"},
    };
    for (const auto& c : native)
        EXPECT_EQ(ZtPathToNative(c.neutral), c.native) << c.neutral;

    EXPECT_EQ(ZtPathFolder("C:\\s\\a.ext"), "C:\\s\\");
    EXPECT_EQ(ZtPathFolder("/s/a.ext"), "/s/");
    EXPECT_EQ(ZtPathFolder("C:\\s/t\\a.ext"), "C:\\s/");
    EXPECT_EQ(ZtPathFolder("name"), "name");
}

TEST(Path, MakeAbsolute)
{
    const struct
    {
        const char* base;
        const char* path;
        const char* result;
        bool made;
    } cases[] = {
        {"C:\\scenes\\s.ext", "tex\\a.png", "C:\\scenes\\tex\\a.png", true},
        {"C:\\scenes\\s.ext", ".\\tex\\a.png", "C:\\scenes\\tex\\a.png", true},
        {"C:\\scenes\\s.ext", "D:\\x.png", "D:\\x.png", true},
        {"C:\\s\\s.ext", "a\\b.png", "C:\\s\\a\\b.png", true}, // a one-letter folder is no drive
        {"C:\\scenes\\s.ext", "", "C:\\scenes\\", false},
        {"C:\\scenes\\s.ext", ".\\", "C:\\scenes\\", false},
        {"C:\\scenes\\s.ext", ".\\D:\\x.png", "D:\\x.png", false},
        {"/s/a.ext", "tex/a.png", "/s/tex/a.png", true},
        {"/s/a.ext", "tex\\a.png", "/s/tex/a.png", true},
        {"/s/a.ext", "/elsewhere/b.png", "/elsewhere/b.png", true},
        {"/s/a.ext", "", "/s/", false},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(ZtPathMakeAbsolute(c.base, c.path, out), c.made) << c.base << " " << c.path;
        EXPECT_EQ(out, c.result) << c.base << " " << c.path;
    }
}

TEST(Path, Parent)
{
    const struct
    {
        const char* path;
        const char* parent;
    } cases[] = {
        {"C:\\a\\b.txt", "C:\\a"}, {"C:\\b.txt", "C:\\"}, {"b.txt", ""}, {"/s/a.png", "/s"}, {"/a.png", "/"},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_TRUE(ZtPathParent(c.path, &out)) << c.path;
        EXPECT_EQ(out, c.parent) << c.path;
    }
    std::string out = "untouched";
    EXPECT_FALSE(ZtPathParent("a/srv:x", &out)); // a volume after the last separator
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(ZtPathParent("C:\\a\\b.txt", nullptr));
}

TEST(Path, MakeRelative)
{
    const struct
    {
        const char* path;
        const char* base;
        const char* result;
        bool made;
    } cases[] = {
        {"C:\\Proj\\Tex\\a.png", "c:\\proj\\s", "Tex\\a.png", true}, // Windows names ignore case
        {"C:\\Proj\\Tex\\a.png", "C:\\pro\\s", "C:\\Proj\\Tex\\a.png", false},
        {"tex\\a.png", "C:\\proj\\s", "tex\\a.png", true},
        {"D:\\x.png", "C:\\proj\\s", "D:\\x.png", false},
        {"C:\\proj\\a.png", "C:\\proj\\s", "a.png", true},
        {"/s/tex/a.png", "/s/a.ext", "tex/a.png", true},     // Linux names keep '/'
        {"/S/tex/a.png", "/s/a.ext", "/S/tex/a.png", false}, // and their case
        {"/st/a.png", "/s/a.ext", "/st/a.png", false},
        {"/s/a.png", "noFolder", "/s/a.png", false},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(ZtPathMakeRelative(c.path, out, c.base), c.made) << c.path << " " << c.base;
        EXPECT_EQ(out, c.result) << c.path << " " << c.base;
    }
}

TEST(Path, CallerBuffersHoldTheWholeResultOrNothing)
{
    char small[8];
    EXPECT_EQ(ZtPathToNeutral("C:\\a\\b.txt", small, sizeof small), nullptr); // 9 bytes needed
    EXPECT_STREQ(small, "");
    char fits[10];
    EXPECT_STREQ(ZtPathToNeutral("C:\\a\\b.txt", fits, sizeof fits), "C:a/b.txt");
    EXPECT_EQ(ZtPathToNative("C:a/b.txt", fits, sizeof fits), nullptr); // one byte more than the neutral form
    char wider[11];
    EXPECT_STREQ(ZtPathToNative("C:a/b.txt", wider, sizeof wider), "C:\\a\\b.txt");

    char out[16];
    EXPECT_FALSE(ZtPathMakeAbsolute("C:\\scenes\\s.ext", "tex\\a.png", out, sizeof out));
    EXPECT_STREQ(out, "");
    char big[64];
    EXPECT_TRUE(ZtPathMakeAbsolute("C:\\scenes\\s.ext", "tex\\a.png", big, sizeof big));
    EXPECT_STREQ(big, "C:\\scenes\\tex\\a.png");
    EXPECT_TRUE(ZtPathMakeRelative("C:\\proj\\a.png", big, sizeof big, "C:\\proj\\s"));
    EXPECT_STREQ(big, "a.png");
    EXPECT_FALSE(ZtPathMakeRelative("C:\\proj\\a.png", small, 3, "C:\\proj\\s"));
    EXPECT_FALSE(ZtPathParent("C:\\a\\b.txt", small, 3));
    EXPECT_TRUE(ZtPathParent("C:\\a\\b.txt", small, sizeof small));
    EXPECT_STREQ(small, "C:\\a");
    EXPECT_EQ(ZtPathToNative(nullptr, small, sizeof small), small); // null reads as empty
    EXPECT_STREQ(small, "");
}

} // namespace
