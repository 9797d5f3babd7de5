// shade_item_test.cpp -- layer items: the locator and clip a new layer takes
// from its source, the locator a deleted layer takes with it, and the types
// layers go under.
#include <gtest/gtest.h>

#include "shade_fixture.h"

namespace {

class ShadeItemTest : public ShadeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShadeTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(DefineLinkTargets());
        projected = Layer("procedural", "grid", 0x2 | 0x4);
        ASSERT_GT(projected, 0);
        plain = Layer("procedural", "flat", 0);
        ASSERT_GT(plain, 0);
    }

    int Locators() { return CineItemCount(scene, 8); }

    int32_t projected = 0;
    int32_t plain = 0;
};

TEST_F(ShadeItemTest, ANewLayerOfAProjectedTypeGetsItsOwnLocator)
{
    CineItem* layer = CineItemCreate(scene, projected);
    CineItem* flat = CineItemCreate(scene, plain);
    ASSERT_TRUE(layer && flat);
    ASSERT_NE(TLayerLocator(layer), nullptr);
    EXPECT_EQ(CineItemType(TLayerLocator(layer)), 8);
    EXPECT_EQ(TLayerLocator(flat), nullptr);
    EXPECT_EQ(Locators(), 1);
}

TEST_F(ShadeItemTest, ACopyProjectsThroughItsOwnCopyOfTheLocatorAndSharesTheClip)
{
    CineItem* layer = CineItemCreate(scene, projected);
    CineItem* clip = CineItemCreate(scene, 2);
    ASSERT_TRUE(layer && clip);
    ASSERT_EQ(HyGraphAddLink(Links(), layer, clip), ZTe_OK);
    CineItem* locator = TLayerLocator(layer);
    ASSERT_NE(locator, nullptr);

    CineItem* copy = CineItemCopy(layer, 0);
    ASSERT_NE(copy, nullptr);
    CineItem* own = TLayerLocator(copy);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, locator);
    EXPECT_EQ(CineItemType(own), 8);
    EXPECT_EQ(TLayerLocator(layer), locator);
    EXPECT_EQ(Locators(), 2);
    EXPECT_EQ(TLayerClip(copy), clip);
}

TEST_F(ShadeItemTest, DeletingTheLastLayerOfALocatorDeletesIt)
{
    CineItem* first = CineItemCreate(scene, projected);
    CineItem* second = CineItemCreate(scene, plain);
    ASSERT_TRUE(first && second);
    CineItem* locator = TLayerLocator(first);
    ASSERT_NE(locator, nullptr);
    ASSERT_EQ(HyGraphAddLink(Links(), second, locator), ZTe_OK);
    ASSERT_EQ(Locators(), 1);

    CineItemDestroy(first);
    EXPECT_EQ(Locators(), 1) << "the other layer keeps it";
    EXPECT_EQ(TLayerLocator(second), locator);
    CineItemDestroy(second);
    EXPECT_EQ(Locators(), 0);
}

TEST_F(ShadeItemTest, LayersGoOnlyUnderLayersRendersLightsAndEnvironments)
{
    // The item's own package answers: a "textureLayer" item's.
    CineItem* layer = CineItemCreate(scene, 12);
    CineItem* group = CineItemCreate(scene, projected);
    CineItem* other = CineItemCreate(scene, locator);
    ASSERT_TRUE(layer && group && other);
    EXPECT_EQ(CineItemSetParent(layer, group, -1), 0);
    EXPECT_EQ(CineItemParent(layer), group);
    EXPECT_EQ(CineItemSetParent(layer, other, -1), 1) << "refused";
    EXPECT_EQ(CineItemParent(layer), group);
}

} // namespace
