// Where a package may write: the names refused, the composed paths taken
// apart, and folders and files below an install folder that never go
// through a symbolic link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <ztfake/folder.h>

#include <package/destination.h>

namespace {

TEST(Destination, NamesThatLeaveTheirFolderAreRefused)
{
    struct Case
    {
        const char* name;
        bool safe;
        const char* written;
    } cases[] = {
        {"a/b.cfg", true, "a/b.cfg"},
        {"a\\b.cfg", true, "a/b.cfg"},
        {"", true, ""},
        {"./a/./b", true, "./a/./b"},
        {"a..b/..c/d..", true, "a..b/..c/d.."},
        {"kit/", true, "kit/"},
        {"/etc/passwd", false, ""},
        {"\\x", false, ""},
        {"//host/share", false, ""},
        {"\\\\host\\share", false, ""},
        {"C:x", false, ""},
        {"c:\\windows", false, ""},
        {"..", false, ""},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"a\\..\\x", false, ""},
        {"mykit/..", false, ""},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(SafeRelativeName(&name), c.safe) << c.name;
        if (c.safe) {
            EXPECT_EQ(name, c.written) << c.name;
        }
    }
}

TEST(Destination, AComposedPathMustBeTheFolderAndASafeName)
{
    std::string relative = "unchanged";
    EXPECT_TRUE(RelativeBelow("/r/configs", "/r/configs", &relative));
    EXPECT_EQ(relative, "");
    EXPECT_TRUE(RelativeBelow("/r/configs", "/r/configs/kit/a.cfg", &relative));
    EXPECT_EQ(relative, "kit/a.cfg");
    EXPECT_TRUE(RelativeBelow("/r/configs/", "/r/configs/a", &relative));
    EXPECT_EQ(relative, "a");
    for (const char* composed :
         {"/r/configsX/a", "/r/other/a", "/r/configs/../x", "/r/configs/a\\..\\..\\x", "/x", "/r/configs//x"})
        EXPECT_FALSE(RelativeBelow("/r/configs", composed, &relative)) << composed;
}

class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(dir.path("root").c_str(), 0777), 0);
        ASSERT_EQ(mkdir(dir.path("outside").c_str(), 0777), 0);
        dir.write("outside/file", "theirs");
        dir.write("root/file", "mine");
        ASSERT_EQ(symlink(dir.path("outside").c_str(), dir.path("root/hop").c_str()), 0);
        ASSERT_EQ(symlink(dir.path("outside/file").c_str(), dir.path("root/alias").c_str()), 0);
    }
    ztfake::TempFolder dir;
};

TEST_F(Folders, WhatIsThereIsSeenWithoutFollowingLinks)
{
    InstallFolder root(dir.path("root"));
    ASSERT_TRUE(root.IsOpen());
    EXPECT_EQ(root.Type(""), InstallFolder::kFolder);
    EXPECT_EQ(root.Type("file"), InstallFolder::kFile);
    EXPECT_EQ(root.Type("none"), InstallFolder::kNothing);
    EXPECT_EQ(root.Type("none/deeper"), InstallFolder::kNothing);
    EXPECT_EQ(root.Type("alias"), InstallFolder::kOther) << "a link to a file";
    EXPECT_EQ(root.Type("hop"), InstallFolder::kOther) << "a link to a folder";
    EXPECT_EQ(root.Type("hop/file"), InstallFolder::kOther) << "through a link";
    EXPECT_EQ(root.Type("file/x"), InstallFolder::kOther) << "through a file";
    EXPECT_FALSE(InstallFolder(dir.path("missing")).IsOpen());
}

TEST_F(Folders, FoldersAreMadeWithTheirParentsButNeverThroughALink)
{
    InstallFolder root(dir.path("root"));
    EXPECT_EQ(root.MakeFolder("kit/a/b"), ZTe_OK);
    EXPECT_EQ(root.Type("kit/a/b"), InstallFolder::kFolder);
    EXPECT_EQ(root.MakeFolder("kit/a"), ZTe_ALREADYEXISTS);
    EXPECT_EQ(root.MakeFolder("hop/x"), ZTe_NOACCESS);
    EXPECT_EQ(root.MakeFolder("hop"), ZTe_NOACCESS);
    EXPECT_EQ(root.MakeFolder("file/x"), ZTe_INVALIDARG);
    struct stat st;
    EXPECT_NE(lstat(dir.path("outside/x").c_str(), &st), 0) << "nothing made outside";

    std::string name;
    const int parent = root.OpenParent("kit/a/b/new.cfg", &name);
    ASSERT_GE(parent, 0);
    EXPECT_EQ(name, "new.cfg");
    close(parent);
    EXPECT_EQ(root.OpenParent("hop/file", &name), -ELOOP);
    EXPECT_EQ(root.OpenParent("none/file", &name), -ENOENT);
}

} // namespace
