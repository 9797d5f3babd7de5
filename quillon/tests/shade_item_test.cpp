// shade_item_test.cpp -- layer items: the locator and clip a new layer takes
// from its source, the locator a deleted layer takes with it, and the types
// layers go under.
#include <gtest/gtest.h>

#include <quillon/item.h>
#include <quillon/itemtype.h>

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

namespace {

// The texture interface of layer items, typed as its slots are.
struct TextureIfc
{
    ZT_COMMON_SLOTS;
    ZTresult (*Locator)(void* self, void** item);
    ZTresult (*SetLocator)(void* self, void* item);
    ZTresult (*Clip)(void* self, void** item);
    ZTresult (*SetClip)(void* self, void* item);
    const char* (*ClipFile)(void* self);
    ZTresult (*Image)(void* self, void** image);
    int32_t (*ProjectionType)(void* self, double time);
    int32_t (*ProjectionAxis)(void* self, double time);
    const char* (*Effect)(void* self);
    ZTresult (*SetEffect)(void* self, const char* effect);
};

TEST_F(ShadeItemTest, TheTextureInterfaceSetsLinksAndReadsTheProjection)
{
    CineItem* layer = CineItemCreate(scene, plain);
    CineItem* locator = CineItemCreate(scene, 8);
    CineItem* clip = CineItemCreate(scene, 2);
    ASSERT_TRUE(layer && locator && clip);
    void* ifc = CineItemInterface(layer, GUIDLookup("texture"));
    ASSERT_NE(ifc, nullptr);
    const auto* t = *static_cast<TextureIfc* const*>(ifc);
    void* found = nullptr;
    EXPECT_EQ(t->Locator(ifc, &found), ZTe_NOTFOUND);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(t->ProjectionAxis(ifc, 0.0), 2); // no locator
    EXPECT_EQ(t->ProjectionType(ifc, 0.0), 0);

    void* locatorObject = CineItemInterface(locator, GUIDLookup(CINE_ITEM_IFC_GUID));
    void* clipObject = CineItemInterface(clip, GUIDLookup(CINE_ITEM_IFC_GUID));
    ASSERT_TRUE(locatorObject && clipObject);
    EXPECT_EQ(t->SetLocator(ifc, locatorObject), ZTe_OK);
    EXPECT_EQ(TLayerLocator(layer), locator);
    EXPECT_EQ(t->SetClip(ifc, clipObject), ZTe_OK);
    EXPECT_EQ(t->SetClip(ifc, clipObject), ZTe_OK); // the same clip changes nothing
    EXPECT_EQ(TLayerClip(layer), clip);
    EXPECT_EQ(t->Clip(ifc, &found), ZTe_OK);
    EXPECT_EQ(found, clipObject);
    EXPECT_EQ(t->SetClip(ifc, nullptr), ZTe_OK);
    EXPECT_EQ(t->SetLocator(ifc, nullptr), ZTe_OK);
    EXPECT_EQ(TLayerClip(layer), nullptr);
    EXPECT_EQ(TLayerLocator(layer), nullptr);
    XObjectRelease(locatorObject);
    XObjectRelease(clipObject);
    XObjectRelease(ifc);
}

} // namespace
