// Saving a file through a temporary file beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <ztfake/folder.h>
#include <ztwrap/save.h>

namespace {

class SaveFiles : public ::testing::Test
{
protected:
    std::string Path(const char* name) const { return dir.path(name); }
    std::string Read(const std::string& path) const { return dir.read(path.substr(dir.path().size() + 1)); }
    void Write(const std::string& path, const char* text) const
    {
        dir.write(path.substr(dir.path().size() + 1), text);
    }
    int Files() const { return dir.count(); }
    ztfake::TempFolder dir;
};

TEST_F(SaveFiles, ACommitReplacesTheFileAndKeepsItsMode)
{
    const std::string path = Path("a.hdr");
    Write(path, "old");
    chmod(path.c_str(), 0640);
    CZtSaveFile save;
    ASSERT_TRUE(save.begin(path.c_str()));
    fputs("new", save.stream());
    EXPECT_EQ(Read(path), "old") << "nothing changes before the commit";
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(Read(path), "new");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Files(), 1) << "no temporary file is left";
}

TEST_F(SaveFiles, AGivenUpSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string path = Path("a.hdr");
    Write(path, "old");
    {
        CZtSaveFile save;
        ASSERT_TRUE(save.begin(path.c_str()));
        fputs("partial", save.stream());
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Files(), 1);
    CZtSaveFile missing;
    EXPECT_FALSE(missing.begin(Path("no/such/folder/a.hdr").c_str()));
    EXPECT_FALSE(missing.commit());
}

TEST_F(SaveFiles, ALinkIsWrittenThroughAndStays)
{
    const std::string target = Path("target.hdr"), link = Path("link.hdr");
    Write(target, "old");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    CZtSaveFile save;
    ASSERT_TRUE(save.begin(link.c_str()));
    fputs("new", save.stream());
    ASSERT_TRUE(save.commit());
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read(target), "new");
}

TEST_F(SaveFiles, WithoutFollowingALinkOnTheWayOrAtTheNameIsRefused)
{
    const std::string outside = Path("outside");
    ASSERT_EQ(mkdir(outside.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Path("tree").c_str(), 0777), 0);
    Write(Path("outside/file"), "keep");
    ASSERT_EQ(symlink(outside.c_str(), Path("tree/hop").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/file").c_str(), Path("tree/name").c_str()), 0);
    CZtSaveFile save;
    EXPECT_FALSE(save.begin(Path("tree/hop/file").c_str(), CZtSaveFile::kNoFollow)) << "a link to a folder";
    EXPECT_FALSE(save.begin(Path("tree/name").c_str(), CZtSaveFile::kNoFollow)) << "a link at the name";
    const int tree = open(Path("tree").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(tree, 0);
    EXPECT_FALSE(save.beginAt(tree, "name", CZtSaveFile::kNoFollow));
    EXPECT_FALSE(save.beginAt(tree, "hop/file", CZtSaveFile::kNoFollow)) << "one name, no path";
    EXPECT_EQ(Read(Path("outside/file")), "keep");

    ASSERT_TRUE(save.beginAt(tree, "new", CZtSaveFile::kNoFollow));
    close(tree); // the save keeps a copy of the folder
    fputs("inside", save.stream());
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(Read(Path("tree/new")), "inside");
    ASSERT_TRUE(save.begin(Path("tree/./new").c_str(), CZtSaveFile::kNoFollow));
    fputs("again", save.stream());
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(Read(Path("tree/new")), "again");
}

} // namespace
