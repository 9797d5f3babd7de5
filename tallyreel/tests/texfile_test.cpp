// texfile_test.cpp -- the image search over a tree of folders (data
// folder, document folder, listed, further and appearance folders), the
// data folder, the default appearance colour and the ignored-images list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <tallyreel/texfile.h>

#include "testdoc.h"

namespace fs = std::filesystem;

namespace {

// A tree under a temporary folder; the data folder and the appearance
// folders point into it, and the current folder is its "cwd" while the
// tree lives.
class Tree
{
public:
    Tree()
        : root(fs::path(folder.path()) / "t")
    {
        for (const char* file : {"Data/Images/Textures/decals/decals.bmp",
                                 "Data/Images/Textures/decals/star.jpg",
                                 "Data/Images/Textures/decals/both.png",
                                 "Data/Images/Textures/wood/oak.png",
                                 "Data/Graphics/Materials/wood.jpg",
                                 "doc/near.png",
                                 "doc/mark.dds",
                                 "doc/plain",
                                 "doc/oak.png",
                                 "doc/both.png",
                                 "doc/here.png",
                                 "doc/twice.png",
                                 "cwd/here.png",
                                 "listed2/listed.png",
                                 "listed2/twice.png",
                                 "listed2/further.png",
                                 "listed2/custom2.png",
                                 "listed3/notab.png",
                                 "colourdir/only.png",
                                 "further/env.hdr",
                                 "further/further.png",
                                 "further/sub/env2.hdr",
                                 "appear/custom.png",
                                 "appear/custom2.png"})
            make(file);
        fs::create_directories(root / "listed1");
        write("doc/__ImageLocations__.txt",
              "DEFAULT_COLOR\t" + path("colourdir") + "\n" + path("listed3") + "\nfirst\t" + path("listed1")
                  + "\r\nempty\t\nsecond\t" + path("listed2") + "\n");
        setenv("TALLYREEL_DATA_DIR", path("Data").c_str(), 1);
        setenv("TALLYREEL_APPEARANCE_FOLDERS", (path("nothing") + ";" + path("appear") + ";").c_str(), 1);
        suForgetDataDir();
        char* here = getcwd(nullptr, 0);
        previous = here;
        free(here);
        EXPECT_EQ(chdir(path("cwd").c_str()), 0);
    }
    ~Tree()
    {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        unsetenv("TALLYREEL_DATA_DIR");
        unsetenv("TALLYREEL_APPEARANCE_FOLDERS");
        suForgetDataDir();
        fs::remove_all(root);
    }
    std::string path(const std::string& relative) const { return (root / relative).string(); }
    void make(const std::string& relative) const { write(relative, "x"); }
    void write(const std::string& relative, const std::string& text) const
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << text;
    }

private:
    TempFolder folder;
    fs::path root;
    std::string previous;
};

// Windows spelling of a path in the tree: backslashes, other letter case.
CString Windows(const std::string& path)
{
    std::string out;
    for (char c : path)
        out += c == '/' ? '\\' : char(toupper(static_cast<unsigned char>(c)));
    return suAnsiToWide(out);
}

} // namespace

TEST(ImageSearch, OrderOfPlaces)
{
    Tree t;
    std::string doc = t.path("doc") + "/";
    const CString further = suAnsiToWide(t.path("further") + "/");
    struct Case
    {
        CString name;
        TextureImageType kind;
        bool withFurther;
        std::string
            expected; // relative to the tree; "=" + text: that text, not found; "@" + text: found there
    };
    const Case cases[] = {
        // The name as it stands, in its Linux spelling.
        {suAnsiToWide(t.path("doc/near.png")), TextureImageAppearance, false, "doc/near.png"},
        {Windows(t.path("doc/Near.png")), TextureImageWithFolder, false, "doc/near.png"},
        // Its last component in the current folder, before the document's folder.
        {u"C:\\elsewhere\\here.png", TextureImageAppearance, false, "@here.png"},
        // Decals in the data folder's decal images, before the document's folder.
        {u"D:\\x\\both.png", TextureImageDecal, false, "Data/Images/Textures/decals/both.png"},
        {u"D:\\x\\STAR.Jpg", TextureImageDecal, false, "Data/Images/Textures/decals/star.jpg"},
        {u"D:\\x\\both.png", TextureImageAppearance, false, "doc/both.png"},
        // Other formats and no extension: the default decal image.
        {u"C:\\a\\mark.dds", TextureImageDecal, false, "Data/Images/Textures/decals/decals.bmp"},
        {u"C:\\a\\plain", TextureImageDecal, false, "Data/Images/Textures/decals/decals.bmp"},
        {u"C:\\a\\mark.dds", TextureImageAppearance, false, "doc/mark.dds"},
        // "\data\images\textures\" in the data folder, before the document's folder.
        {u"C:\\Program Files\\App\\Data\\Images\\Textures\\Wood\\Oak.png", TextureImageAppearance, false,
         "Data/Images/Textures/wood/oak.png"},
        {u"C:\\Program Files\\App\\Data\\Images\\Textures\\Wood\\Oak.png", TextureImageWithFolder, false,
         "Data/Images/Textures/wood/oak.png"},
        {u"C:\\Program Files\\App\\Data\\Images\\Textures\\Wood\\Oak.png", TextureImageDecal, false,
         "doc/oak.png"},
        {u"\\images\\textures\\wood\\oak.png", TextureImageAppearance, false,
         "Data/Images/Textures/wood/oak.png"},
        // The document's folder before the listed folders; those in file
        // order; DEFAULT_COLOR and lines without a tab name no folder.
        {u"C:\\x\\twice.png", TextureImageWithFolder, false, "doc/twice.png"},
        {u"C:\\x\\listed.png", TextureImageWithFolder, false, "listed2/listed.png"},
        {u"C:\\x\\only.png", TextureImageWithFolder, false, "=" + t.path("listed2") + "\\only.png"},
        {u"C:\\x\\notab.png", TextureImageWithFolder, false, "=" + t.path("listed2") + "\\notab.png"},
        // The further folder after the listed ones, for kind 2 only.
        {u"C:\\x\\further.png", TextureImageWithFolder, true, "listed2/further.png"},
        {u"C:\\x\\env.hdr", TextureImageWithFolder, true, "further/env.hdr"},
        {u"C:\\x\\env.hdr", TextureImageAppearance, true, "=" + t.path("appear") + "\\env.hdr"},
        {suAnsiToWide(t.path("Data")) + u"\\Sub\\Env2.HDR", TextureImageWithFolder, true,
         "further/sub/env2.hdr"},
        // The appearance folders last, for kind 1 only.
        {u"C:\\x\\custom2.png", TextureImageAppearance, false, "listed2/custom2.png"},
        {u"C:\\x\\custom.png", TextureImageAppearance, false, "appear/custom.png"},
        {u"C:\\x\\custom.png", TextureImageWithFolder, false, "=" + t.path("listed2") + "\\custom.png"},
        // Nothing found: the last candidate.
        {u"C:\\x\\missing.png", TextureImageDecal, false, "=" + t.path("listed2") + "\\missing.png"},
        {u"C:\\x\\missing.png", TextureImageWithFolder, true, "=" + t.path("further") + "/missing.png"},
    };
    CString data = gnh_getDataDir();
    EXPECT_EQ(data, suAnsiToWide(t.path("Data")));
    for (const Case& c : cases) {
        std::string label = suWideToAnsi(c.name) + " kind " + std::to_string(c.kind);
        CString result;
        int found =
            findFile(c.name.c_str(), data, suAnsiToWide(doc), c.kind, &result, c.withFurther ? further : u"");
        if (c.expected[0] == '=') {
            EXPECT_EQ(found, 0) << label;
            EXPECT_EQ(suWideToAnsi(result), c.expected.substr(1)) << label;
        } else {
            EXPECT_NE(found, 0) << label;
            EXPECT_EQ(suWideToAnsi(result), c.expected[0] == '@' ? c.expected.substr(1) : t.path(c.expected))
                << label;
        }
        // The exported lookup answers the same, or the name when nothing is found.
        std::string answer =
            gnh_getTextureFilename(c.name, doc.c_str(), c.kind, c.withFurther ? further : u"");
        EXPECT_EQ(answer, found ? suWideToAnsi(result) : suWideToAnsi(c.name)) << label;
    }
}

TEST(ImageSearch, SystemTextureAndDataFolder)
{
    Tree t;
    std::string doc = t.path("doc") + "/";
    EXPECT_EQ(gnh_getTextureFilename(u"<SystemTexture>\\Graphics\\Materials\\wood.jpg", doc.c_str(),
                                     TextureImageAppearance, u""),
              t.path("Data/Graphics/Materials/wood.jpg"));
    // Not found: the expanded name.
    EXPECT_EQ(gnh_getTextureFilename(u"<SystemTexture>\\Graphics\\gone.jpg", doc.c_str(),
                                     TextureImageAppearance, u""),
              t.path("Data") + "\\Graphics\\gone.jpg");
    // A marker elsewhere in the name is no marker: the name stays whole.
    EXPECT_EQ(gnh_getTextureFilename(u"x<SystemTexture>\\Graphics\\gone.jpg", doc.c_str(),
                                     TextureImageAppearance, u""),
              "x<SystemTexture>\\Graphics\\gone.jpg");

    // A data folder that is not there is sought again; a found one stays.
    setenv("TALLYREEL_DATA_DIR", t.path("later").c_str(), 1);
    suForgetDataDir();
    EXPECT_EQ(gnh_getDataDir(), u"");
    t.make("later/x");
    EXPECT_EQ(gnh_getDataDir(), suAnsiToWide(t.path("later")));
    setenv("TALLYREEL_DATA_DIR", t.path("Data").c_str(), 1);
    EXPECT_EQ(gnh_getDataDir(), suAnsiToWide(t.path("later")));

    // The installation shapes around a program.
    t.make("one/bin/program");
    t.make("one/data/x");
    t.make("two/a/b/bin/program");
    t.make("two/ilfapp/Data/x");
    t.make("three/a/b/bin/program");
    EXPECT_EQ(suDataDirOfProgram(t.path("one/bin/program")), t.path("one/data"));
    EXPECT_EQ(suDataDirOfProgram(t.path("two/a/b/bin/program")), t.path("two/ilfapp/Data"));
    EXPECT_EQ(suDataDirOfProgram(t.path("three/a/b/bin/program")), "");
    EXPECT_EQ(suDataDirOfProgram("program"), "");
}

TEST(ImageSearch, PathsOnTheFileSystem)
{
    Tree t;
    std::string spelled;
    EXPECT_TRUE(suImagePathExists(Windows(t.path("Data/Graphics/Materials/wood.jpg")), &spelled));
    EXPECT_EQ(spelled, t.path("Data/Graphics/Materials/wood.jpg"));
    EXPECT_TRUE(suImagePathExists(u"HERE.PNG", &spelled)); // relative to the current folder
    EXPECT_EQ(spelled, "here.png");
    EXPECT_TRUE(suImagePathExists(suAnsiToWide(t.path("Data")) + u"\\\\graphics\\", &spelled));
    EXPECT_EQ(spelled, t.path("Data/Graphics"));
    EXPECT_FALSE(suImagePathExists(u"C:\\here.png"));
    EXPECT_FALSE(suImagePathExists(u"c:here.png"));
    EXPECT_FALSE(suImagePathExists(u""));
    EXPECT_FALSE(suImagePathExists(Windows(t.path("doc/near.png/x"))));
    // A NUL ends no name early; a name longer than any path is no file
    // (and is not walked one component at a time).
    EXPECT_FALSE(suImagePathExists(suAnsiToWide(t.path("doc/near.png")) + u'\0' + u"x"));
    CString deep;
    for (int i = 0; i < 200000; i++)
        deep += u"A\\";
    EXPECT_FALSE(suImagePathExists(deep + u"near.png"));
    // Of two names equal but for case, the exact one; without it the smallest.
    t.make("case/Name.png");
    t.make("case/name.PNG");
    EXPECT_TRUE(suImagePathExists(suAnsiToWide(t.path("case/name.PNG")), &spelled));
    EXPECT_EQ(spelled, t.path("case/name.PNG"));
    EXPECT_TRUE(suImagePathExists(suAnsiToWide(t.path("case/NAME.png")), &spelled));
    EXPECT_EQ(spelled, t.path("case/Name.png"));
}

TEST(ImageLists, DefaultAppearanceColour)
{
    Tree t;
    struct Case
    {
        const char* text; // null: no file
        uint32_t colour;
    };
    const Case cases[] = {
        {"DEFAULT_COLOR\t255\n", 255},
        {"DEFAULT_COLOR\t255\r\n", 255},
        {"folder\t/x\nDEFAULT_COLOR 16711680\nDEFAULT_COLOR\t65280", 65280}, // no tab: skipped
        {"DEFAULT_COLOR\t\nDEFAULT_COLOR\t16\n", 16},                        // no value: skipped
        {"DEFAULT_COLOR\t33554431\n", 0xFFFFFF},
        {"DEFAULT_COLOR\t12abc\n", 12},
        {"DEFAULT_COLOR\tgrey\nDEFAULT_COLOR\t16\n", 0x7F7F7F},
        {"default_color\t16\n", 0x7F7F7F},
        {"", 0x7F7F7F},
        {nullptr, 0x7F7F7F},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string folder = "colours" + std::to_string(n++) + "/";
        if (c.text)
            t.write(folder + "__ImageLocations__.txt", c.text);
        EXPECT_EQ(gnh_GetDefaultAppearanceCol(suAnsiToWide(t.path(folder))), c.colour)
            << (c.text ? c.text : "no file");
    }
    // A line of any length.
    t.write("long/__ImageLocations__.txt", "x\t" + std::string(100000, 'y') + "\nDEFAULT_COLOR\t7\n");
    EXPECT_EQ(gnh_GetDefaultAppearanceCol(suAnsiToWide(t.path("long/"))), 7u);
}

TEST(ImageLists, IgnoredImages)
{
    Tree t;
    t.write("ignored/__IgnoredImages__.txt", "  Wood.JPG \t\nwood.jpg\r\nMarble.png\nwood.jpg\n");
    gnh_PopulateIgnoredMissingImagesList((t.path("ignored") + "/").c_str());
    EXPECT_EQ(suIgnoredMissingImages(), (std::vector<CString>{u"wood.jpg", u"marble.png"}));
    for (const char16_t* name : {u"wood.jpg", u"WOOD.JPG", u"Marble.PNG"})
        EXPECT_TRUE(gnh_IsInIgnoredMissingImagesList(name)) << suWideToAnsi(name);
    EXPECT_FALSE(gnh_IsInIgnoredMissingImagesList(u" wood.jpg"));
    EXPECT_FALSE(gnh_IsInIgnoredMissingImagesList(u"oak.jpg"));
    // Each call replaces the list; an empty folder or no file empties it.
    gnh_PopulateIgnoredMissingImagesList((t.path("doc") + "/").c_str());
    EXPECT_TRUE(suIgnoredMissingImages().empty());
    gnh_PopulateIgnoredMissingImagesList((t.path("ignored") + "/").c_str());
    gnh_PopulateIgnoredMissingImagesList("");
    EXPECT_FALSE(gnh_IsInIgnoredMissingImagesList(u"wood.jpg"));
}
