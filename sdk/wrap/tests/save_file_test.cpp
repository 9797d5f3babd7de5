// Saving a file through a temporary file beside it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <ztwrap/save.h>

namespace {

class SaveFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ztwrap_save_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }
    std::string Path(const char* name) const { return dir + "/" + name; }
    static std::string Read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void Write(const std::string& path, const char* text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    int Files() const
    {
        int n = 0;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    std::string dir;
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
