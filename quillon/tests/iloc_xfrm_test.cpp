// iloc_xfrm_test.cpp -- transform lists and standard transforms: where each
// kind goes in a list, pivots and their inverses, what refuses and what is
// logged, type values, older channel names, moves, and kinds mirrored onto
// sources and instances.
#include <gtest/gtest.h>

#include <capture.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/ord.h>

#include <quillon/itemtype.h>
#include <quillon/xfrm.h>

#include "iloc_xfrm_fixture.h"

namespace {

class XfrmTest : public XfrmFixture
{
protected:
    // The list as kinds ("V" for an inverse, "?" for anything else).
    std::string Kinds(CineItem* item)
    {
        static const char* const names[] = {"S", "R", "T", "P", "Q", "H", "PR", "QR"};
        std::string text;
        for (CineItem* t : List(item)) {
            const int kind = XfrmStdTransformType(t);
            if (!text.empty())
                text += " ";
            text += kind >= 0 ? names[kind] : XfrmTransformType(t) == XFRM_VALUE_SYSTEM ? "V" : "?";
        }
        return text;
    }
};

TEST_F(XfrmTest, StandardKindsTakeTheirPlaces)
{
    struct Row
    {
        std::vector<int32_t> kinds;
        const char* list;
    };
    const Row rows[] = {
        {{XFRM_SCALE, XFRM_ROTATION, XFRM_TRANSLATION}, "S R T"},
        {{XFRM_SCALE, XFRM_ROTATION, XFRM_TRANSLATION, XFRM_PIVOT}, "V S R T P"},
        {{XFRM_PIVOT}, "V R P"},
        {{XFRM_TRANSLATION, XFRM_ROTATION, XFRM_SCALE}, "S R T"},
        {{XFRM_TRANSLATION, XFRM_PIVOT, XFRM_PIVOT_COMP}, "V T P Q"},
        {{XFRM_SCALE, XFRM_ROTATION, XFRM_TRANSLATION, XFRM_PIVOT_ROTATION}, "S V R PR T"},
        {{XFRM_SCALE, XFRM_SHEAR, XFRM_ROTATION}, "S R H"},
        {{XFRM_ROTATION, XFRM_PIVOT_ROTATION, XFRM_PIVOT_ROTATION_COMP}, "V R PR QR"},
    };
    for (const Row& r : rows) {
        CineItem* item = Make(ILOC_TYPE_LOCATOR);
        ASSERT_NE(item, nullptr);
        for (int32_t kind : r.kinds)
            EXPECT_NE(Add(item, kind), nullptr) << r.list << " kind " << kind;
        EXPECT_EQ(Kinds(item), r.list);
    }
}

TEST_F(XfrmTest, PivotsLinkToTheirInverses)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    CineItem* pivot = Add(item, XFRM_PIVOT);
    ASSERT_NE(pivot, nullptr);
    CineItem* inverse = List(item).front();
    EXPECT_EQ(CineItemType(inverse), ILOC_TYPE_TRANSFORM);
    EXPECT_EQ(XfrmGetInverseTransformItem(pivot), inverse);
    EXPECT_EQ(XfrmGetPivotFromInverse(inverse), pivot);
    EXPECT_EQ(XfrmIsPivot(pivot), 1);
    EXPECT_EQ(XfrmIsPivotInverse(inverse), 1);
    EXPECT_EQ(XfrmIsPivot(inverse), 0);
    EXPECT_EQ(XfrmRootItem(pivot), item);
    EXPECT_EQ(XfrmRootItem(item), nullptr);
    EXPECT_EQ(XfrmGetFirstTransform(item), inverse);
    EXPECT_EQ(XfrmGetLastTransform(item), pivot);
    EXPECT_EQ(XfrmGetStdTransformByName(item, "pivot"), pivot);
    EXPECT_EQ(XfrmGetStdTransformByName(item, "pivotComp"), nullptr);
    EXPECT_EQ(XfrmGetStdTransformByName(item, "nothing"), nullptr);
    EXPECT_EQ(XfrmFindTransformOfType(item, ILOC_TYPE_TRANSFORM, 1), inverse);
    // The pre and post lists of "xfrmLocal".
    OrdArray array;
    OrdInit(&array);
    EXPECT_EQ(XfrmGetPostTransformArray(pivot, &array), 1);
    EXPECT_EQ(XfrmGetPreTransformArray(inverse, &array), 1);
    ASSERT_EQ(array.count, 2u);
    EXPECT_EQ(array.items[0], inverse);
    EXPECT_EQ(array.items[1], pivot);
    OrdFree(&array);
}

TEST_F(XfrmTest, RefusalsAndRepeatsAreLogged)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(Add(item, XFRM_SHEAR), nullptr);
    EXPECT_NE(capture.str().find("Failed to create standard transform"), std::string::npos);
    EXPECT_EQ(Add(item, XFRM_PIVOT_COMP), nullptr);
    EXPECT_EQ(Add(item, 9), nullptr);
    EXPECT_TRUE(List(item).empty());
    EXPECT_EQ(XfrmGetStdTransform(item, 8, 0), nullptr);

    capture.clear();
    CineItem* translation = Add(item, XFRM_TRANSLATION);
    EXPECT_EQ(capture.str().find("already assigned"), std::string::npos);
    EXPECT_EQ(Add(item, XFRM_TRANSLATION), translation);
    DBenable(0);
    EXPECT_NE(capture.str().find("Standard transform already assigned"), std::string::npos);
    EXPECT_NE(capture.str().find("<quillon/iloc>"), std::string::npos);
    EXPECT_EQ(List(item).size(), 1u);
    EXPECT_EQ(XfrmRemStdTransform(item, XFRM_TRANSLATION), 1);
    EXPECT_EQ(XfrmRemStdTransform(item, XFRM_TRANSLATION), 0);
    EXPECT_TRUE(List(item).empty());
}

TEST_F(XfrmTest, TypeValuesOfStandardAndUserTransforms)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    Add(item, XFRM_SCALE);
    CineItem* shear = Add(item, XFRM_SHEAR);
    CineItem* pivot = Add(item, XFRM_PIVOT);
    ASSERT_TRUE(shear && pivot);
    CineItem* inverse = XfrmGetInverseTransformItem(pivot);
    EXPECT_EQ(XfrmStdTransformType(shear), XFRM_SHEAR);
    EXPECT_EQ(XfrmStdTransformType(pivot), XFRM_PIVOT);
    EXPECT_EQ(XfrmStdTransformType(inverse), -1);
    EXPECT_EQ(XfrmStdTransformType(item), -1);
    EXPECT_EQ(XfrmIsStdTransform(shear), 1);
    EXPECT_EQ(XfrmIsStdTransform(pivot), 0);

    // A system value stays; a user value (0 or above 10) may change.
    EXPECT_EQ(XfrmSetTransformType(shear, 12), XFRM_VALUE_SYSTEM);
    EXPECT_EQ(XfrmStdTransformType(shear), XFRM_SHEAR);
    CineItem* user = XfrmAddTransformItem(item, ILOC_TYPE_ROTATION);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(XfrmTransformType(user), 0);
    EXPECT_EQ(XfrmSetTransformType(user, 11), 1);
    EXPECT_EQ(XfrmTransformType(user), 11);
    EXPECT_EQ(XfrmSetTransformType(user, 12), 1);
    EXPECT_EQ(XfrmTransformType(user), 12);
    EXPECT_EQ(XfrmStdTransformType(user), -1);
    EXPECT_EQ(XfrmTransformType(pivot), XFRM_VALUE_SYSTEM);

    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(XfrmAddTransformItem(item, 4711), nullptr);
    DBenable(0);
    EXPECT_NE(capture.str().find("Unable to create transform item, unknown type"), std::string::npos);
    EXPECT_EQ(CkptLatchCode(), ZTe_NOTFOUND);
}

TEST_F(XfrmTest, OlderChannelNamesFindTheirTransforms)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    Add(item, XFRM_SCALE);
    Add(item, XFRM_ROTATION);
    Add(item, XFRM_TRANSLATION);
    Add(item, XFRM_PIVOT);
    Add(item, XFRM_PIVOT_COMP);
    struct Row
    {
        const char* name;
        int32_t kind;    // -1: none
        int32_t channel; // what the index holds afterwards (from -7)
        bool found;
    };
    const Row rows[] = {
        {"pos.X", XFRM_TRANSLATION, 2, true},    {"rot.Z", XFRM_ROTATION, 4, true},
        {"scl.Y", XFRM_SCALE, 3, true},          {"pivPos.X", XFRM_PIVOT, 2, true},
        {"pivPosC.Y", XFRM_PIVOT_COMP, 3, true}, {"rotOrd", XFRM_ROTATION, 5, true},
        {"pos.w", XFRM_TRANSLATION, -7, true},   {"size.Y", -1, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int32_t channel = -7;
        int32_t kind = 99;
        CineItem* t = XfrmFindLegacyChannel(item, r.name, &channel, &kind);
        EXPECT_EQ(kind, r.kind);
        EXPECT_EQ(channel, r.channel);
        EXPECT_EQ(t, r.found ? XfrmGetStdTransform(item, r.kind, 0) : nullptr);
    }
    int32_t kind = 99;
    EXPECT_EQ(XfrmFindLegacyChannel(XfrmGetFirstTransform(item), "pos.X", nullptr, &kind), nullptr);
    EXPECT_EQ(kind, -1);
}

TEST_F(XfrmTest, MovesStayInsideTheReferencesList)
{
    CineItem* a = Make(ILOC_TYPE_LOCATOR);
    CineItem* b = Make(ILOC_TYPE_LOCATOR);
    CineItem* scale = Add(a, XFRM_SCALE);
    CineItem* translation = Add(a, XFRM_TRANSLATION);
    CineItem* other = Add(b, XFRM_ROTATION);
    ASSERT_TRUE(scale && translation && other);
    EXPECT_EQ(XfrmMoveRelative(translation, scale, 0), 1);
    EXPECT_EQ(Kinds(a), "T S");
    EXPECT_EQ(XfrmMoveRelative(scale, scale, 1), 0);
    EXPECT_EQ(XfrmMoveRelative(scale, a, 1), 0);
    // Moving next to another item's transform takes it over there.
    EXPECT_EQ(XfrmMoveRelative(scale, other, 1), 1);
    EXPECT_EQ(Kinds(a), "T");
    EXPECT_EQ(Kinds(b), "R S");
    EXPECT_EQ(XfrmRootItem(scale), b);

    // A reference in no list is logged.
    CineItem* loose = CineItemCreate(scene, ILOC_TYPE_TRANSLATION);
    ASSERT_NE(loose, nullptr);
    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(XfrmMoveRelative(scale, loose, 0), 0);
    DBenable(0);
    EXPECT_NE(capture.str().find("Error - core transform not found"), std::string::npos);
    EXPECT_EQ(Kinds(b), "R S");
}

TEST_F(XfrmTest, KindsMirrorOntoSourceAndInstances)
{
    CineItem* source = Make(ILOC_TYPE_LOCATOR);
    ASSERT_NE(source, nullptr);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CinemaCopyBegin(scene, nullptr);
    CineItem* instance = CineItemDuplicate(source, 0);
    CinemaCopyEnd(scene);
    UndoBlockEnd();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(CineItemSource(instance), source);

    // Added on the instance: the source gets it too, as the instance's source.
    CineItem* mine = Add(instance, XFRM_TRANSLATION);
    CineItem* theirs = XfrmGetStdTransform(source, XFRM_TRANSLATION, 0);
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(CineItemSource(mine), theirs);
    // Added on the source: the instance follows.
    DebugCapture capture;
    DBenable(1);
    CineItem* rotation = Add(source, XFRM_ROTATION);
    DBenable(0);
    CineItem* follows = XfrmGetStdTransform(instance, XFRM_ROTATION, 0);
    ASSERT_TRUE(rotation && follows);
    EXPECT_EQ(CineItemSource(follows), rotation);
    EXPECT_EQ(Kinds(instance), "R T");
    // A kind no member can have ends without going round.
    EXPECT_EQ(Add(instance, XFRM_SHEAR), nullptr);
    EXPECT_EQ(XfrmGetStdTransform(source, XFRM_SHEAR, 0), nullptr);
}

} // namespace
