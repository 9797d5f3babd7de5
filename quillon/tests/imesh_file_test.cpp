// imesh_file_test.cpp -- the "mesh" client of the scene file: meshes
// written once each under their numbers and read back into their items'
// values, the post-load change report, and "mesh" blocks whose number is
// missing or taken.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sollum/port.h>

#include "imesh_fixture.h"

namespace {

class MeshFileTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        char pattern[] = "/tmp/imeshfileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/meshes.ovs";
    }
    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        IMeshTest::TearDown();
    }

    // Saves the scene; the file's text.
    std::string Save()
    {
        ZTresult result = ZTe_FAILED;
        CinemaExport(scene, nullptr, path.c_str(), nullptr, &result);
        EXPECT_EQ(result, ZTe_OK);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void Write(const std::string& text) { std::ofstream(path) << text; }

    std::string folder;
    std::string path;
};

// The vertex counts of the stored meshes of the scene's mesh items, in item order.
std::vector<int> StoredCounts(Cinema* scene)
{
    std::vector<int> counts;
    CineAction* setup = CineActionGetDefault(scene, 0);
    for (int i = 0; i < CineItemCount(scene, IMESH_TYPE_MESH); ++i) {
        Mesh* mesh = IMeshGetMesh(CineItemByIndex(scene, IMESH_TYPE_MESH, i), setup);
        counts.push_back(mesh ? MeshNumVrts(mesh) : -1);
    }
    return counts;
}

struct ChangeLog
{
    std::vector<Mesh*> meshes; // reported with the vertex and polygon bits
    static void Hear(void* user, void*, uint32_t code, void* data)
    {
        if (code == (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS))
            static_cast<ChangeLog*>(user)->meshes.push_back(static_cast<Mesh*>(data));
    }
};

TEST_F(MeshFileTest, MeshesAreWrittenUnderTheirNumbersAndReadBackIntoTheirItems)
{
    ASSERT_NE(MeshItem(3), nullptr);
    ASSERT_NE(MeshItem(5), nullptr);
    const std::string text = Save();
    const size_t first = text.find("<mesh id=\"1\"");
    const size_t second = text.find("<mesh id=\"2\"");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(text.find("<mesh id=\"3\""), std::string::npos);

    ChangeLog log;
    ASSERT_TRUE(GlobalPortAttach("meshes", &log, ChangeLog::Hear));
    Cinema* loaded = CinemaLoad(path.c_str(), 0);
    GlobalPortDetach("meshes", &log);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(StoredCounts(loaded), (std::vector<int>{3, 5}));
    // After the load every loaded mesh reported its change.
    CineAction* setup = CineActionGetDefault(loaded, 0);
    for (int i = 0; i < 2; ++i) {
        Mesh* mesh = IMeshGetMesh(CineItemByIndex(loaded, IMESH_TYPE_MESH, i), setup);
        EXPECT_NE(std::find(log.meshes.begin(), log.meshes.end(), mesh), log.meshes.end()) << i;
    }
}

// A "mesh" block without a number, or with one the file gave already,
// fails the load (its mesh does not stay behind: the leak check sees it).
TEST_F(MeshFileTest, MeshBlocksWithoutANumberOrWithATakenOneFailTheLoad)
{
    ASSERT_NE(MeshItem(3), nullptr);
    ASSERT_NE(MeshItem(4), nullptr);
    const std::string text = Save();
    const size_t second = text.find("<mesh id=\"2\"");
    ASSERT_NE(second, std::string::npos);
    struct Case
    {
        const char* name;
        const char* replacement;
    };
    for (const Case& c : {Case{"taken", "<mesh id=\"1\""}, Case{"missing", "<mesh"}}) {
        SCOPED_TRACE(c.name);
        std::string broken = text;
        broken.replace(second, std::string("<mesh id=\"2\"").size(), c.replacement);
        Write(broken);
        const int scenes = CinemaCount();
        EXPECT_EQ(CinemaLoad(path.c_str(), 0), nullptr);
        EXPECT_EQ(CinemaCount(), scenes);
    }
    Write(text);
    Cinema* loaded = CinemaLoad(path.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(StoredCounts(loaded), (std::vector<int>{3, 4}));
}

} // namespace
