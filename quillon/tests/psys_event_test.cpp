// psys_event_test.cpp -- particle events: types and their data functions,
// walks by type, and event stacks with stored lists and shared entries.
#include "psys_fixture.h"

namespace {

int s_made = 0;
int s_freed = 0;
int s_payload = 7;

void* MakeData()
{
    ++s_made;
    return &s_payload;
}

void FreeData(void*)
{
    ++s_freed;
}

const CineEventFuncs kFuncs = {MakeData, FreeData};

struct List
{
    ListHeader* l = CineEventListCreate();
    ~List() { CineEventListDestroy(l); }
};

TEST_F(PSysTest, EventsWalkByTypeAndFreeTheirData)
{
    s_made = s_freed = 0;
    const int first = CineEventDefine(1, &kFuncs);
    const int second = CineEventDefine(2, nullptr);
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    List list;
    ASSERT_MADE(list.l);
    EXPECT_EQ(CineEventFirst(list.l, -1), nullptr);
    CineEvent* e[3];
    const int types[3] = {first, second, first};
    for (int i = 0; i < 3; ++i) {
        ASSERT_MADE(e[i] = CineEventCreate(types[i], 0.5 * i));
        CineEventAdd(list.l, e[i]);
    }
    EXPECT_EQ(s_made, 2);
    EXPECT_EQ(CineEventData(e[0]), &s_payload);
    EXPECT_EQ(CineEventData(e[1]), nullptr);
    EXPECT_EQ(CineEventTime(e[2]), 1.0f);
    EXPECT_EQ(CineEventFirst(list.l, first), e[0]);
    EXPECT_EQ(CineEventNext(list.l, e[0], first), e[2]);
    EXPECT_EQ(CineEventNext(list.l, e[2], first), nullptr);
    EXPECT_EQ(CineEventFirst(list.l, second), e[1]);
    EXPECT_EQ(CineEventNext(list.l, e[0], -1), e[1]);
    CineEventRemove(e[1]);
    CineEventDestroy(e[1]);
    CineEvent* unknown = CineEventCreate(999, 0.0);
    ASSERT_MADE(unknown);
    EXPECT_EQ(CineEventData(unknown), nullptr);
    CineEventDestroy(unknown);
    CineEventListClear(list.l);
    EXPECT_EQ(s_freed, 2);
    EXPECT_EQ(CineEventFirst(list.l, -1), nullptr);
    EXPECT_EQ(CineEventPackage(), nullptr);
}

struct Marker
{
    int type;
    int runs = 0;
};

void AddMarker(void* data, ListHeader* events)
{
    auto* m = static_cast<Marker*>(data);
    ++m->runs;
    if (CineEvent* e = CineEventCreate(m->type, 2.0))
        CineEventAdd(events, e);
}

const EventStackFilter kMarker = {nullptr, AddMarker};

TEST_F(PSysTest, EventStacksApplyStoredListsAndCopySharedResults)
{
    const int type = CineEventDefine(3, nullptr);
    ASSERT_GE(type, 0);
    EventStack* a = EventStackCreate();
    ASSERT_MADE(a);
    ListHeader* stored = CineEventListCreate();
    ASSERT_MADE(stored);
    for (int i = 0; i < 2; ++i)
        if (CineEvent* e = CineEventCreate(type, i))
            CineEventAdd(stored, e);
    EXPECT_EQ(EventStackApplyEList(a, stored), 1);
    Marker low{type}, high{type};
    EXPECT_EQ(EventStackAddFilter(a, &kMarker, &low), 1);
    EventStack* b = EventStackCopy(a);
    ASSERT_MADE(b);
    EXPECT_EQ(EventStackAddFilter(b, &kMarker, &high), 1);

    ListHeader* rb = EventStackEvaluate(b);
    ASSERT_MADE(rb);
    EXPECT_EQ(EListCount(rb), 4);
    EXPECT_EQ(EventStackEvaluate(b), rb);
    ListHeader* ra = EventStackEvaluate(a);
    ASSERT_MADE(ra);
    EXPECT_EQ(EListCount(ra), 3);
    EXPECT_EQ(EListCount(stored), 2); // the stored list keeps its events
    EXPECT_EQ(low.runs, 1);
    EXPECT_EQ(high.runs, 1);
    EventStackDestroy(b);
    EventStackDestroy(a);
}

} // namespace
