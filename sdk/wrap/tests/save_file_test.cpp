// Saving a file through a temporary file beside it.
#include <gtest/gtest.h>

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

} // namespace
