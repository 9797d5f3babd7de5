// Tests of item names: unique names and index styles, names taken again
// after a removal, clearing a name, the index helpers, display names of
// reference items and synthesised names.
#include <string>
#include <vector>

#include "item_fixture.h"

namespace {

struct NameTest : SceneTest
{
    void TearDown() override
    {
        CinemaSetIndexStyle(CINEMA_STYLE_PAREN);
        SceneTest::TearDown();
    }
};

std::vector<std::string> UniqueNames(const std::vector<CineItem*>& items)
{
    std::vector<std::string> names;
    for (CineItem* item : items)
        names.push_back(CineItemUniqueName(item));
    return names;
}

TEST_F(NameTest, UnnamedItemsTakeTheLowestFreeIndex)
{
    std::vector<CineItem*> items;
    for (int i = 0; i < 3; ++i)
        ASSERT_MADE(items.emplace_back(CineItemCreate(scene, locator)));
    EXPECT_EQ(UniqueNames(items), (std::vector<std::string>{"Locator", "Locator (2)", "Locator (3)"}));

    Listen();
    ASSERT_EQ(CinemaSetIndexStyle(CINEMA_STYLE_UNDERSCORE), ZTe_OK);
    EXPECT_EQ(log.DataOf(CINEV_ITEM_NAME), (std::vector<void*>{items[1], items[2]}));
    EXPECT_EQ(UniqueNames(items), (std::vector<std::string>{"Locator", "Locator_2", "Locator_3"}));
    EXPECT_EQ(CinemaSetIndexStyle(7), ZTe_INVALIDARG);
    EXPECT_EQ(CinemaIndexStyle(), CINEMA_STYLE_UNDERSCORE);

    ASSERT_EQ(CinemaSetIndexStyle(CINEMA_STYLE_PAREN), ZTe_OK);
    CineItemDestroy(items[1]);
    CineItem* fourth = CineItemCreate(scene, locator);
    ASSERT_MADE(fourth);
    EXPECT_STREQ(CineItemUniqueName(fourth), "Locator (2)");
    EXPECT_STREQ(CineItemUniqueName(items[2]), "Locator (3)");
    EXPECT_EQ(CineItemUniqueIndex(fourth), 2);
}

TEST_F(NameTest, ClearingANameStillReportsIt)
{
    CineItem* item = CineItemCreate(scene, locator);
    ASSERT_MADE(item);
    CineItemSetName(item, "Lamp");
    EXPECT_STREQ(CineItemUniqueName(item), "Lamp");
    CinemaHasChanged(scene);
    Listen();
    Step([&] { CineItemSetName(item, ""); });
    EXPECT_EQ(CineItemName(item), nullptr);
    EXPECT_STREQ(CineItemUniqueName(item), "Locator");
    EXPECT_EQ(log.DataOf(CINEV_ITEM_NAME), std::vector<void*>{item});
    EXPECT_EQ(CinemaHasChanged(scene), 2);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_STREQ(CineItemName(item), "Lamp");
    EXPECT_STREQ(CineItemUniqueName(item), "Lamp");
}

TEST_F(NameTest, IndexHelpers)
{
    const char* name = "Cube";
    char buffer[64];
    EXPECT_EQ(CinemaAppendIndex(name, buffer, 1), name);
    ASSERT_EQ(CinemaSetIndexStyle(CINEMA_STYLE_PLAIN), ZTe_OK);
    EXPECT_STREQ(CinemaAppendIndex(name, buffer, 2), "Cube2");

    struct Case
    {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"Cube2", "Cube"}, Case{"Cube", "Cube"}, Case{"Cube 10x", "Cube 10x"},
                          Case{"R2D2", "R2D"}, Case{"Box (12)", "Box"}, Case{"Box_3", "Box"}, Case{"42", ""},
                          Case{"Ma\xc3\xa9"
                               "7",
                               "Ma"}}) {
        std::string text = c.in;
        EXPECT_STREQ(CinemaRemoveIndex(text.data()), c.out) << c.in;
    }
}

TEST_F(NameTest, PlainStyleNamesThatEndInDigitsFindTheirFreedIndex)
{
    ASSERT_EQ(CinemaSetIndexStyle(CINEMA_STYLE_PLAIN), ZTe_OK);
    CineItem* a = CineItemCreate(scene, locator);
    ASSERT_MADE(a);
    CineItemSetName(a, "Cam1");
    CineItem* b = CineItemCreate(scene, locator);
    ASSERT_MADE(b);
    CineItemSetName(b, "Cam");
    CineItem* c = CineItemCreate(scene, locator);
    ASSERT_MADE(c);
    CineItemSetName(c, "Cam");
    EXPECT_EQ(UniqueNames({a, b, c}), (std::vector<std::string>{"Cam1", "Cam", "Cam2"}));
    // "Cam1" is free again: the next "Cam" that asks takes no index beyond it.
    CineItemSetName(a, "Other");
    CineItem* d = CineItemCreate(scene, locator);
    ASSERT_MADE(d);
    CineItemSetName(d, "Cam");
    EXPECT_STREQ(CineItemUniqueName(d), "Cam3");
    CineItemDestroy(c);
    CineItem* e = CineItemCreate(scene, locator);
    ASSERT_MADE(e);
    CineItemSetName(e, "Cam");
    EXPECT_STREQ(CineItemUniqueName(e), "Cam2");
}

const char* LongName(CineItem*)
{
    static const std::string name(1500, 'q');
    return name.c_str();
}

TEST_F(NameTest, DisplayNamesOfReferencesAndSynthesisedNames)
{
    ASSERT_EQ(CinePackageSynthNameFunc("Light", LongName), ZTe_OK);
    EXPECT_EQ(CinePackageSynthNameFunc("Nothing", LongName), ZTe_NOTFOUND);
    CineItem* lamp = CineItemCreate(scene, light);
    ASSERT_MADE(lamp);
    EXPECT_EQ(std::string(CineItemUniqueName(lamp)), std::string(1500, 'q'));

    CineItem* cube = CineItemCreate(scene, mesh);
    ASSERT_MADE(cube);
    CineItemSetName(cube, "Cube");
    Cinema* parent = CinemaCreate(0);
    ASSERT_EQ(CineSubCinemaAdd(parent, scene, 1), 1);
    CineItem* ref = CineItemLocalize(parent, cube);
    ASSERT_NE(ref, nullptr);
    EXPECT_STREQ(CineItemUniqueName(ref), "untitled: Cube");
    // A new name of the target reaches the reference.
    CineItemSetName(cube, "Box");
    EXPECT_STREQ(CineItemUniqueName(ref), "untitled: Box");
}

} // namespace
