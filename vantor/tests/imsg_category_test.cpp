// Category paths, category user names, trees built from entries, and
// recent lists.
#include "imsg_test_util.h"

#include <string>
#include <vector>

#include <vantor/imsgcategory.h>

namespace {

using Categories = MsgFixture;

std::vector<std::string> Entries(CatNode* node)
{
    std::vector<std::string> out;
    for (int i = 0; i < CatTreeEntryCount(node); ++i)
        out.push_back(CatTreeEntryByIndex(node, i));
    return out;
}

std::vector<std::string> Children(CatNode* node)
{
    std::vector<std::string> out;
    for (int i = 0; i < CatTreeCatCount(node); ++i)
        out.push_back(CatTreeCatPath(CatTreeCatByIndex(node, i)));
    return out;
}

using Texts = std::vector<std::string>;

TEST(CatPath, ComponentsAndPull)
{
    struct Case
    {
        const char* path;
        int components;
    };
    const Case cases[] = {{"Modeling/Mesh", 2}, {"Modeling/  ", 1}, {"", 0},  {nullptr, 0},
                          {"a/b/c", 3},         {"a/ b", 2},        {".", 1}, {"a//b", 3}};
    for (const Case& c : cases)
        EXPECT_EQ(CatPathComponents(c.path), c.components) << (c.path ? c.path : "(null)");

    char buffer[64];
    int found = -1;
    EXPECT_EQ(CatPathPull("Modeling/Mesh/Edge", 2, buffer, sizeof buffer, &found), ZTe_OK);
    EXPECT_STREQ(buffer, "Modeling/Mesh");
    EXPECT_EQ(found, 2);
    EXPECT_EQ(CatPathPull("Modeling/Mesh/Edge", 3, buffer, sizeof buffer, &found), ZTe_OK);
    EXPECT_STREQ(buffer, "Modeling/Mesh/Edge");
    EXPECT_EQ(CatPathPull("Modeling/Mesh/Edge", 4, buffer, sizeof buffer, &found), ZTe_NOTFOUND);
    EXPECT_EQ(found, 3);
    EXPECT_EQ(CatPathPull("Modeling/Mesh/Edge", 0, buffer, sizeof buffer, &found), ZTe_OK);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(found, 0);
    EXPECT_EQ(CatPathPull("Modeling/Mesh", 1, buffer, 5, nullptr), ZTe_TRUNCATED);
    EXPECT_STREQ(buffer, "Mode");
}

TEST_F(Categories, ConfigurationAndUserNames)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    EXPECT_STREQ(CatByEntry("Commands", "mesh.edge"), "Modeling/Mesh/Edge");
    EXPECT_EQ(CatByEntry("Commands", "nothing"), nullptr);
    EXPECT_EQ(CatByEntry("Nowhere", "mesh.edge"), nullptr);
    EXPECT_STREQ(CatPathUserName("Commands", "Modeling"), "Modelling");
    EXPECT_STREQ(CatPathUserName("Commands", "Nope"), "Nope");
    EXPECT_STREQ(CatPathUserName("Commands", ".uncategorized"), "Other");
    EXPECT_STREQ(CatPathUserName("Commands", ".recent"), "Recent");
}

TEST_F(Categories, TreeFilesEntriesByPath)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    EXPECT_EQ(CatTreeCreate(""), nullptr);
    CatNode* root = CatTreeCreate("Commands");
    ASSERT_NE(root, nullptr);
    const struct
    {
        const char* name;
        const char* userName;
    } entries[] = {{"mesh.edge", "Edge"}, {"mesh.poly", "Poly"}, {"secret", "Secret"}, {"mesh.new", "New"},
                   {"alpha.go", "Go"},    {"app.top", "Top"},    {"stray", "Stray"},   {"stray2", "Another"}};
    uintptr_t data = 1;
    for (const auto& e : entries)
        ASSERT_EQ(CatTreeAddEntry(root, e.name, e.userName, data++), 1) << e.name;

    // Categories sort by user name ("Modelling" before "Zeta"), with
    // ".uncategorized" last.
    EXPECT_EQ(Children(root), (Texts{"Modeling", "Alpha", ".uncategorized"}));
    EXPECT_EQ(Entries(root), Texts{"app.top"});
    CatNode* modeling = CatTreeCatByIndex(root, 0);
    EXPECT_EQ(Entries(modeling), (Texts{"mesh.new", "secret"}));
    EXPECT_EQ(Children(modeling), Texts{"Modeling/Mesh"});
    CatNode* mesh = CatTreeCatByIndex(modeling, 0);
    EXPECT_STREQ(CatTreeCatUserName(mesh), "Meshes");
    EXPECT_EQ(CatTreeCatParent(mesh), modeling);
    EXPECT_EQ(Entries(mesh), Texts{"mesh.poly"});
    EXPECT_EQ(Entries(CatTreeCatByIndex(root, 1)), Texts{"alpha.go"});
    CatNode* other = CatTreeCatByIndex(root, 2);
    EXPECT_EQ(Entries(other), (Texts{"stray2", "stray"}));
    EXPECT_STREQ(CatTreeCatUserName(other), "Other");

    EXPECT_EQ(CatTreeCatFlags(root), CAT_FLAG_ROOT);
    EXPECT_EQ(CatTreeCatFlags(modeling), CAT_FLAG_CATEGORY);
    EXPECT_EQ(CatTreeCatFlags(other), CAT_FLAG_UNCATEGORIZED);
    EXPECT_EQ(CatTreeCatPath(root), nullptr);
    EXPECT_EQ(CatTreeCatUserName(root), nullptr);

    CatNode* edge = CatTreeCatLookup(root, "Modeling/Mesh/Edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(CatTreeCatParent(edge), mesh);
    EXPECT_EQ(CatTreeCatLookup(root, "Mesh"), nullptr);
    EXPECT_EQ(CatTreeCatLookup(mesh, "Modeling/Mesh"), mesh);
    EXPECT_EQ(CatTreeEntryLookup(root, "mesh.edge"), edge);
    EXPECT_EQ(CatTreeEntryLookup(root, "app.top"), root);
    EXPECT_EQ(CatTreeEntryLookup(root, "nothing"), nullptr);

    EXPECT_STREQ(CatTreeEntryUserNameByIndex(edge, 0), "Edge");
    EXPECT_EQ(CatTreeEntryDataByIndex(edge, 0), 1u);
    EXPECT_EQ(CatTreeEntryByIndex(edge, 1), nullptr);
    EXPECT_EQ(CatTreeEntryDataByIndex(edge, -1), 0u);
    EXPECT_EQ(CatTreeCatByIndex(root, 3), nullptr);

    EXPECT_EQ(CatTreeAddEntry(mesh, "late", "Late", 0), 0); // not a root
    EXPECT_EQ(CatTreeCatRecent(mesh), nullptr);
    CatTreeDestroy(root);
}

TEST_F(Categories, RootOfUncategorizedEntriesIsTransparent)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    CatNode* root = CatTreeCreate("Nothing");
    CatTreeAddEntry(root, "b", "Bee", 0);
    CatTreeAddEntry(root, "a", "Ant", 0);
    EXPECT_EQ(CatTreeCatCount(root), 0);
    EXPECT_EQ(Entries(root), (Texts{"a", "b"}));
    EXPECT_EQ(CatTreeCatFlags(root), CAT_FLAG_UNCATEGORIZED);
    EXPECT_EQ(CatTreeEntryLookup(root, "b"), CatTreeCatLookup(root, ".uncategorized"));
    CatTreeDestroy(root);
}

TEST_F(Categories, WordsWithMarkFileUnderTheirOwnCategory)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    CatNode* root = CatTreeCreate("Commands >Tools");
    for (const char* name : {"tool.move", "tool.turn", "mesh.poly"})
        ASSERT_EQ(CatTreeAddEntry(root, name, name, 0), 1);
    EXPECT_EQ(Children(root), (Texts{"Modeling", "Tools"}));
    CatNode* tools = CatTreeCatByIndex(root, 1);
    EXPECT_EQ(Children(tools), Texts{"Transform"});
    CatNode* transform = CatTreeCatByIndex(tools, 0);
    EXPECT_EQ(Children(transform), Texts{"Transform/Move"}); // one node for both entries
    EXPECT_EQ(Entries(CatTreeCatByIndex(transform, 0)), (Texts{"tool.move", "tool.turn"}));
    CatTreeDestroy(root);
}

TEST_F(Categories, RecentLists)
{
    ASSERT_NO_FATAL_FAILURE(Start(););
    EXPECT_EQ(CatSetMaxRecentItems(-1), 5); // refused
    EXPECT_EQ(CatGetMaxRecentItems(), 5);
    const char* names[] = {"n1", "n2", "n3", "n4", "n5", "n6"};
    for (const char* name : names)
        EXPECT_EQ(CatAddRecent("Commands", name), ZTe_OK);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n6"), 0);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n1"), 5); // six stored
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n0"), -1);

    CatNode* root = CatTreeCreate("Commands");
    for (const char* name : names)
        CatTreeAddEntry(root, name, name, 0);
    CatNode* recent = CatTreeCatRecent(root);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(Entries(recent), (Texts{"n6", "n5", "n4", "n3", "n2"})); // five shown
    EXPECT_STREQ(CatTreeCatUserName(recent), "Recent");
    EXPECT_EQ(CatTreeCatParent(recent), root);
    CatTreeDestroy(root);

    // A listed name moves to the front without growing the list.
    EXPECT_EQ(CatAddRecent("Commands", "n4"), ZTe_OK);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n4"), 0);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n6"), 1);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n1"), 5);
    // A seventh name drops the name at the position of the maximum, the
    // first one a tree does not show.
    EXPECT_EQ(CatAddRecent("Commands", "n7"), ZTe_OK);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n7"), 0);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n3"), 4);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n2"), -1);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n1"), 5);

    // An entry that cannot be recent is never listed.
    EXPECT_EQ(CatAddRecent("Commands", "secret"), ZTe_OK);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "secret"), -1);
    EXPECT_EQ(CatEntryRecentIndex("Commands", "n7"), 0);
}

} // namespace
