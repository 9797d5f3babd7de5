// Reference tables: both directions, automatic numbering, tracking, and
// deferred links with their failures.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <vector>

#include <capture.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/reftab.h>

namespace {

template <class Body>
ZTresult Failure(Body&& body)
{
    return CkptFrame(
        [&]() -> ZTresult {
            body();
            return ZTe_OK;
        },
        [] { return CkptLatchCode(); });
}

int p, q, r, o;

TEST(RefTab, AssociationsBothWays)
{
    RefTab* t = RefTabCreate();
    ASSERT_MADE(t);
    EXPECT_EQ(RefTabAddPointer(t, &p), 1);
    EXPECT_EQ(RefTabAddPointer(t, &p), 1);
    EXPECT_EQ(RefTabPointerCount(t), 1);
    EXPECT_EQ(RefTabAddID(t, 9), 1);
    EXPECT_EQ(RefTabTestPointer(t, &p), 1);
    EXPECT_EQ(RefTabTestPointer(t, &q), 0);
    EXPECT_EQ(RefTabTestID(t, 9), 1);
    EXPECT_EQ(RefTabTestID(t, 8), 0);
    EXPECT_EQ(RefTabGetID(t, &p), -1);
    EXPECT_EQ(RefTabGetPointer(t, 9), nullptr);

    EXPECT_EQ(RefTabAssociate(t, &p, 5), 1);
    EXPECT_EQ(RefTabAssociate(t, &p, 5), 1);
    EXPECT_EQ(RefTabGetID(t, &p), 5);
    EXPECT_EQ(RefTabGetPointer(t, 5), &p);
    EXPECT_EQ(Failure([&] { RefTabAssociate(t, &p, 6); }), ZTe_REF_DUPLICATE);
    EXPECT_EQ(Failure([&] { RefTabAssociate(t, &q, 5); }), ZTe_REF_DUPLICATE);

    RefTabClear(t);
    EXPECT_EQ(RefTabPointerCount(t), 0);
    EXPECT_EQ(RefTabTestID(t, 5), 0);
    RefTabDestroy(t);
}

TEST(RefTab, AutomaticNumbersFollowTheOrderOfAddition)
{
    RefTab* t = RefTabCreate();
    ASSERT_MADE(t);
    std::vector<int> many(100);
    RefTabAddPointer(t, &p);
    RefTabAddPointer(t, &q);
    RefTabAddPointer(t, &r);
    for (int& m : many)
        RefTabAddPointer(t, &m);
    RefTabAssignAuto(t, 1);
    EXPECT_EQ(RefTabGetID(t, &p), 1);
    EXPECT_EQ(RefTabGetID(t, &q), 2);
    EXPECT_EQ(RefTabGetID(t, &r), 3);
    EXPECT_EQ(RefTabGetID(t, &many[99]), 103);
    int seen = 0;
    for (int i = 0; i < RefTabPointerCount(t); ++i)
        seen += RefTabPointerByIndex(t, i) != nullptr;
    EXPECT_EQ(seen, 103);
    EXPECT_EQ(RefTabPointerByIndex(t, 103), nullptr);
    EXPECT_EQ(RefTabPointerByIndex(t, -1), nullptr);
    RefTabDestroy(t);
}

TEST(RefTab, TrackingSeesKnownAndNewPointers)
{
    RefTab* t = RefTabCreate();
    ASSERT_MADE(t);
    std::vector<void*> seen;
    auto track = [](void* user, void* pointer) -> int {
        static_cast<std::vector<void*>*>(user)->push_back(pointer);
        return 7;
    };
    EXPECT_EQ(RefTabTrackFunc(t, track, &seen), 0);
    RefTabDestroy(t);
    t = RefTabCreate();
    ASSERT_MADE(t);
    RefTabAddPointer(t, &p);
    RefTabAddPointer(t, &q);
    EXPECT_EQ(RefTabTrackFunc(t, track, &seen), 7);
    EXPECT_EQ(seen.size(), 2u);
    RefTabAddPointer(t, &q);
    RefTabAssociate(t, &r, 3);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), &r);
    RefTabDestroy(t);
}

TEST(RefTab, DeferredLinksResolveInOrder)
{
    RefTab* t = RefTabCreate();
    ASSERT_MADE(t);
    void* slot = nullptr;
    std::vector<std::pair<void*, void*>> calls;
    EXPECT_EQ(RefTabDeferPointer(t, 7, &slot), 1);
    EXPECT_EQ(RefTabDeferResolve(
                  t, 8,
                  [](void* a, void* b, void* pointer) {
                      static_cast<std::vector<std::pair<void*, void*>>*>(a)->emplace_back(b, pointer);
                  },
                  &calls, &q),
              1);
    RefTabAssociate(t, &o, 7);
    RefTabAssociate(t, &p, 8);
    RefTabResolve(t);
    EXPECT_EQ(slot, &o);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, &q);
    EXPECT_EQ(calls[0].second, &p);
    slot = nullptr;
    RefTabResolve(t); // the list was emptied
    EXPECT_EQ(slot, nullptr);
    RefTabDestroy(t);
}

TEST(RefTab, ResolvingUnknownOrUnpairedIdentifiersFails)
{
    DBenable(1);
    DebugCapture capture;
    RefTab* t = RefTabCreate();
    ASSERT_MADE(t);
    void* first = nullptr;
    void* second = nullptr;
    RefTabAssociate(t, &o, 1);
    RefTabDeferPointer(t, 1, &first);
    RefTabDeferPointer(t, 2, &second);
    EXPECT_EQ(Failure([&] { RefTabResolve(t); }), ZTe_REF_BADID);
    EXPECT_EQ(first, &o); // records before the failing one were performed
    EXPECT_NE(capture.str().find("#[fail] <strm>"), std::string::npos);
    RefTabAddID(t, 2);
    EXPECT_EQ(Failure([&] { RefTabResolve(t); }), ZTe_REF_BADPTR);
    RefTabAssociate(t, &p, 2);
    RefTabResolve(t);
    EXPECT_EQ(second, &p);
    RefTabDestroy(t);
    DBenable(0);
}

} // namespace
