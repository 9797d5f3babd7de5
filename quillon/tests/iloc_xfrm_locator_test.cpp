// iloc_xfrm_locator_test.cpp -- the locator interface of positioned items,
// driven through raw slots by a C guest module; the transform methods of the
// older scene service and the item interface's legacy-channel slot, which
// answer through it; a world transform read whose steps fail leaves nothing.
#include <gtest/gtest.h>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <stdexcept>
#include <vector>

#include <ztlocator.h>
#include <ztscene.h>

#include <fault_points.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include <quillon/evalmod.h>
#include <quillon/itemiface.h>
#include <quillon/xfrm.h>

#include "iloc_xfrm_fixture.h"
#include "modules/locator_guest.h"

namespace {

class LocatorTest : public XfrmFixture
{
protected:
    void TearDown() override
    {
        for (void* object : held)
            if (object)
                XObjectRelease(object);
        held.clear();
        for (CineEval* c : contexts)
            CineEvalDestroy(c);
        XfrmFixture::TearDown();
    }

    // The item's locator interface (held until the end of the test).
    void* Locator(CineItem* item)
    {
        void* ifc = XObjectQuery(CineItemAsXObject(item), GUIDLookup(ZT_GUID_LOCATOR));
        held.push_back(ifc);
        return ifc;
    }

    void* Hold(void* object)
    {
        held.push_back(object);
        return object;
    }

    static const IZtLocatorTable* T(void* ifc)
    {
        return static_cast<const IZtLocatorTable*>(*static_cast<void**>(ifc));
    }

    static CineItem* ItemOf(void* object)
    {
        return object ? static_cast<CineItem*>(XObjectPtr(object)) : nullptr;
    }

    CineEval* Context()
    {
        CineEval* c = CineEvalCreateSpecial(scene, 1);
        if (!c)
            throw std::runtime_error("the context was not made");
        contexts.push_back(c);
        CineEvalSetAction(c, CineActionGetDefault(scene, 9));
        EXPECT_EQ(CinemaEvaluate(c), 1);
        return c;
    }

    std::vector<void*> held;
    std::vector<CineEval*> contexts;
};

TEST_F(LocatorTest, EveryPositionedTypeAnswersTheInterface)
{
    for (int32_t type : {ILOC_TYPE_LOCATOR, ILOC_TYPE_CAMERA, ILOC_TYPE_LIGHT, ILOC_TYPE_GROUP_LOCATOR}) {
        SCOPED_TRACE(type);
        CineItem* item = Make(type);
        void* ifc = Locator(item);
        ASSERT_NE(ifc, nullptr);
        EXPECT_EQ(XObjectPtr(ifc), item);
        EXPECT_NE(CineItemSupportIfc(item, GUIDLookup(ZT_GUID_LOCATOR)), 0);
    }
    EXPECT_EQ(Locator(Make(ILOC_TYPE_SCENE)), nullptr);
    EXPECT_EQ(Locator(Make(ILOC_TYPE_TRANSLATION)), nullptr);
}

TEST_F(LocatorTest, AGuestModuleWorksTransformsThroughRawSlots)
{
    void* module = dlopen(LOCATOR_GUEST, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto run = reinterpret_cast<GuestLocatorFn>(dlsym(module, GUEST_LOCATOR_ENTRY));
    ASSERT_NE(run, nullptr);

    CineItem* empty = Make(ILOC_TYPE_LOCATOR);
    CineItem* trio = Make(ILOC_TYPE_CAMERA);
    CineItem* fresh = Make(ILOC_TYPE_LOCATOR);
    ASSERT_TRUE(empty && trio && fresh);
    for (int32_t kind : {XFRM_SCALE, XFRM_ROTATION, XFRM_TRANSLATION})
        ASSERT_NE(XfrmAddStdTransform(trio, kind), nullptr);
    const std::vector<CineItem*> before = List(trio);
    ASSERT_EQ(before.size(), 3u);
    CineItem* placed = before[2];
    CineActionSetConstant(setup, placed, XFRM_CHAN_VALUE, 5.0);
    // The empty item is hidden in the views (bit 1 of the flags word).
    auto* state = static_cast<ILocGLState*>(CineActionWriteCustom(setup, empty, ILOC_CHAN_GLSTATE));
    ASSERT_NE(state, nullptr);
    state->flags = 2;
    CineEval* context = Context();
    CineAction* sceneAction = CineActionGetDefault(scene, 1);

    GuestLocatorRun r{};
    r.empty = Locator(empty);
    r.trio = Locator(trio);
    r.fresh = Locator(fresh);
    r.evaluation = Hold(CineEvalToExport(context, 0));
    r.action = Hold(CineActionWriteExport(sceneAction));
    ASSERT_TRUE(r.empty && r.trio && r.fresh && r.evaluation && r.action);
    ASSERT_EQ(run(&r), 1);
    for (void* object :
         {r.madeItem[0], r.madeItem[1], r.foundItem, r.beforeItem, r.afterItem, r.firstItem, r.lastItem})
        Hold(object);

    // Kinds beyond the four the interface takes are refused.
    EXPECT_EQ(r.compensation, ZTe_INVALIDARG);
    EXPECT_EQ(r.setBadKind, ZTe_INVALIDARG);
    // Slot 6 twice: one translation.
    EXPECT_EQ(r.missing, ZTe_NOTFOUND);
    EXPECT_EQ(r.made[0], ZTe_OK);
    EXPECT_EQ(r.made[1], ZTe_OK);
    CineItem* translation = XfrmGetStdTransform(empty, XFRM_TRANSLATION, 0);
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(ItemOf(r.madeItem[0]), translation);
    EXPECT_EQ(ItemOf(r.madeItem[1]), translation);
    EXPECT_EQ(r.madeChannel[0], XFRM_CHAN_VALUE);
    EXPECT_EQ(r.found, ZTe_OK);
    EXPECT_EQ(ItemOf(r.foundItem), translation);
    // Slot 7 without an action: constants of "setup" at time 0.
    EXPECT_EQ(r.set, ZTe_OK);
    CineItem* scale = XfrmGetStdTransform(empty, XFRM_SCALE, 0);
    ASSERT_NE(scale, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Setup(scale, XFRM_CHAN_VALUE + k), 2.0 + k);
        EXPECT_EQ(CineActionState(setup, scale, XFRM_CHAN_VALUE + k), ACTSTATE_CONSTANT);
    }

    // Slots 8 and 9 beside the standard rotation and scale.
    ASSERT_EQ(r.before, ZTe_OK);
    ASSERT_EQ(r.after, ZTe_OK);
    EXPECT_EQ(r.beforeChannel, XFRM_CHAN_VALUE);
    CineItem* newRotation = ItemOf(r.beforeItem);
    CineItem* newScale = ItemOf(r.afterItem);
    EXPECT_EQ(CineItemType(newRotation), ILOC_TYPE_ROTATION);
    EXPECT_EQ(Setup(newRotation, XFRM_CHAN_VALUE), 0.5);
    EXPECT_EQ(List(trio), (std::vector<CineItem*>{before[0], newScale, newRotation, before[1], before[2]}));
    EXPECT_EQ(r.reserved, ZTe_OK);

    // Slot 11 on an empty list makes the only item, its values in the
    // action asked; slot 12 appends after making the standard rotation.
    ASSERT_EQ(r.first, ZTe_OK);
    ASSERT_EQ(r.last, ZTe_OK);
    CineItem* first = ItemOf(r.firstItem);
    EXPECT_EQ(CineItemType(first), ILOC_TYPE_TRANSLATION);
    EXPECT_EQ(CineActionValue(sceneAction, first, XFRM_CHAN_VALUE + 2, 0.0), 3.0);
    EXPECT_EQ(CineActionTestChannel(setup, first, XFRM_CHAN_VALUE + 2), 0);
    EXPECT_EQ(
        List(fresh),
        (std::vector<CineItem*>{XfrmGetStdTransform(fresh, XFRM_ROTATION, 0), first, ItemOf(r.lastItem)}));

    // Slot 3: the hidden flag, and no answer without an evaluation.
    EXPECT_EQ(r.visible, 1);
    EXPECT_EQ(r.notEvaluation, ZTe_FAILED);
    // Slot 4: the world transform read through the evaluation.
    EXPECT_EQ(r.world, ZTe_OK);
    EXPECT_EQ(r.position[0], 5.0);
    EXPECT_EQ(r.position[1], 0.0);
    EXPECT_EQ(r.matrix[0], 1.0);
    EXPECT_EQ(r.worldNoEvaluation, ZTe_FAILED);
    void* visible = Locator(fresh);
    EXPECT_EQ(T(visible)->EvalTest(visible, r.evaluation), ZTe_OK);
}

// Each allocation of a world transform read through the locator interface,
// and through the older scene service, fails in turn: frames and armed
// actions balance and nothing the slots held leaks (the world matrix's value
// object, and the service's locator, were kept when a later step failed).
TEST_F(LocatorTest, EveryFailedAllocationOfAWorldTransformLeavesNothing)
{
    ASSERT_EQ(IZtItemStartup(), 1);
    int application = 0;
    void* global = Hold(XObjectAllocate("global", &application, nullptr));
    ASSERT_NE(global, nullptr);
    void* two = Hold(XObjectQuery(global, GUIDLookup(ZT_GUID_SCENESERVICE2)));
    ASSERT_NE(two, nullptr);
    const auto* s2 = static_cast<const IZtSceneService2Table*>(*static_cast<void**>(two));
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    ASSERT_NE(XfrmAddStdTransform(item, XFRM_TRANSLATION), nullptr);
    void* ifc = Locator(item);
    ASSERT_NE(ifc, nullptr);
    void* evaluation = Hold(CineEvalToExport(Context(), 0));
    ASSERT_NE(evaluation, nullptr);
    double matrix[9], position[3];
    for (bool service : {false, true}) {
        SCOPED_TRACE(service ? "scene service" : "locator");
        auto read = [&] {
            return service ? s2->WorldTransform(two, CineItemAsXObject(item), 0.0, matrix, position)
                           : T(ifc)->WorldTransform(ifc, evaluation, matrix, position);
        };
        ASSERT_EQ(read(), ZTe_OK);
        long points = 0;
        for (long n = 1;; ++n) {
            const int level = CkptLevel();
            const int armed = CkptArmed();
            ZTresult code = ZTe_OK;
            bool fired = false;
            {
                FaultPoints faults(FaultKind::Alloc, n);
                code = read();
                fired = faults.fired();
            }
            CkptLatchCode();
            EXPECT_EQ(CkptLevel(), level) << n;
            EXPECT_EQ(CkptArmed(), armed) << n;
            if (!fired) {
                EXPECT_EQ(code, ZTe_OK);
                points = n - 1;
                break;
            }
        }
        EXPECT_GT(points, 0);
    }
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    IZtItemShutdown();
}

TEST_F(LocatorTest, TheOlderSceneServiceAndItemObjectsAnswerThroughIt)
{
    ASSERT_EQ(IZtItemStartup(), 1);
    int application = 0;
    void* global = Hold(XObjectAllocate("global", &application, nullptr));
    ASSERT_NE(global, nullptr);
    void* two = Hold(XObjectQuery(global, GUIDLookup(ZT_GUID_SCENESERVICE2)));
    ASSERT_NE(two, nullptr);
    const auto* s2 = static_cast<const IZtSceneService2Table*>(*static_cast<void**>(two));

    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    void* object = CineItemAsXObject(item);
    void* transform = nullptr;
    int32_t channel = -1;
    EXPECT_EQ(s2->StdTransform(two, object, XFRM_TRANSLATION, &transform), ZTe_NOTFOUND);
    EXPECT_EQ(s2->StdTransform(two, object, XFRM_PIVOT_COMP, &transform), ZTe_INVALIDARG);
    ASSERT_EQ(s2->StdTransformMake(two, object, XFRM_TRANSLATION, &transform, &channel), ZTe_OK);
    CineItem* translation = ItemOf(Hold(transform));
    EXPECT_EQ(translation, XfrmGetStdTransform(item, XFRM_TRANSLATION, 0));
    EXPECT_EQ(channel, XFRM_CHAN_VALUE);
    const double where[3] = {4.0, 5.0, 6.0};
    EXPECT_EQ(s2->SetStdTransform(two, object, nullptr, XFRM_TRANSLATION, where), ZTe_OK);
    EXPECT_EQ(Setup(translation, XFRM_CHAN_VALUE + 1), 5.0);

    // 24 and 25 beside the standard transform, 30 first, 31 last.
    void* added[4] = {};
    EXPECT_EQ(s2->AddTransformBefore(two, object, nullptr, XFRM_TRANSLATION, nullptr, &added[0], nullptr),
              ZTe_OK);
    EXPECT_EQ(s2->AddTransformAfter(two, object, nullptr, XFRM_TRANSLATION, nullptr, &added[1], nullptr),
              ZTe_OK);
    EXPECT_EQ(s2->AddTransformFirst(two, object, nullptr, XFRM_SCALE, nullptr, &added[2], nullptr), ZTe_OK);
    EXPECT_EQ(s2->AddTransform(two, object, nullptr, XFRM_ROTATION, nullptr, &added[3], &channel), ZTe_OK);
    for (void* a : added)
        Hold(a);
    CineItem* rotation = XfrmGetStdTransform(item, XFRM_ROTATION, 0);
    // The standard rotation goes after the first scale item.
    EXPECT_EQ(List(item),
              (std::vector<CineItem*>{ItemOf(added[2]), rotation, ItemOf(added[0]), translation,
                                      ItemOf(added[1]), ItemOf(added[3])}));

    // Slot 20: the world transform at a time in the "scene" action.
    double matrix[9] = {}, position[3] = {};
    EXPECT_EQ(s2->WorldTransform(two, object, 0.0, matrix, position), ZTe_OK);
    EXPECT_EQ(position[0], 4.0);
    EXPECT_EQ(position[2], 6.0);
    EXPECT_EQ(matrix[4], 1.0);
    // Items that are not positioned have no transforms.
    CineItem* sceneItem = Make(ILOC_TYPE_SCENE);
    EXPECT_EQ(s2->StdTransform(two, CineItemAsXObject(sceneItem), XFRM_SCALE, &transform), ZTe_FAILED);

    // The item object's slot 18 makes the transform an old name needs.
    CineItem* other = Make(ILOC_TYPE_LOCATOR);
    void* itemIfc = Hold(XObjectQuery(CineItemAsXObject(other), GUIDLookup(CINE_ITEM_IFC_GUID)));
    ASSERT_NE(itemIfc, nullptr);
    const auto* it = static_cast<const CineItemIfcTable*>(*static_cast<void**>(itemIfc));
    EXPECT_EQ(it->LegacyChannel(itemIfc, "scl.Z", &channel, &transform), ZTe_OK);
    Hold(transform);
    EXPECT_EQ(channel, XFRM_CHAN_VALUE + 2);
    EXPECT_EQ(ItemOf(transform), XfrmGetStdTransform(other, XFRM_SCALE, 0));
    EXPECT_EQ(it->LegacyChannel(itemIfc, "size.X", &channel, &transform), ZTe_FAILED);
    EXPECT_EQ(transform, nullptr);
    IZtItemShutdown();
}

} // namespace
