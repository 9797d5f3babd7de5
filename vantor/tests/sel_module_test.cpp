// The selection module: counted starts and stops, a restart, the time, the
// key time and time ranges, and the debug dump.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include <vantor/sel.h>

#include "capture.h"
#include "sel_test_util.h"

namespace {

using Module = SelFixture;

TEST_F(Module, CountedStartsAndRestart)
{
    Vert a{1, 1, 0};
    SelSelectElement(kVerx, &a);
    // A second start does nothing; neither does the first of two stops.
    ASSERT_EQ(SelectionStartup(), 1);
    EXPECT_EQ(SelTypeCount(), 5);
    SelectionShutdown();
    EXPECT_EQ(SelTypeCount(), 5);
    EXPECT_EQ(SelNumElements(kVerx), 1);

    // The last stop frees everything (the leak check of the test build
    // sees what it left); a new start works with types registered again.
    // An undo step that outlives the module does nothing when undone.
    ASSERT_EQ(UndoSysStartup(), 1);
    Vert b{1, 2, 0};
    Undoable([&] { SelSelectElement(kVerx, &b); });
    GlobalPortDetach("selglobal", this);
    SelectionShutdown();
    EXPECT_EQ(SelTypeCount(), 0);
    EXPECT_EQ(SelNumElements(kVerx), 0);
    ASSERT_EQ(SelectionStartup(), 1);
    EXPECT_EQ(SelTypeCount(), 0);
    ASSERT_EQ(SelRegisterType(kVerx, "vertex", sizeof(Vert), CompareVerts, 1), 1);
    SelSelectElement(kVerx, &a);
    EXPECT_EQ(SelTestElement(kVerx, &a), 9);
    ASSERT_EQ(UndoNumUndo(), 1);
    EXPECT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(SelNumElements(kVerx), 1);
    EXPECT_EQ(SelTestElement(kVerx, &b), 0);
    UndoSysClear();
    UndoSysShutdown();
    ASSERT_EQ(GlobalPortAttach("selglobal", this, Record), 1);
}

TEST_F(Module, Time)
{
    // The current time: 4096 only.
    SelSetTime(0.0);
    EXPECT_EQ(events, (std::vector<SelEventRecord>{{SELEV_TIMESET, 0, 0}}));
    events.clear();
    SelSetTime(1.5);
    EXPECT_EQ(events, (std::vector<SelEventRecord>{{SELEV_TIMESET, 0, 0}, {SELEV_TIME, 0, 0}}));
    EXPECT_EQ(SelTime(), 1.5);
    // NaN always counts as new.
    for (int i = 0; i < 2; ++i) {
        events.clear();
        SelSetTime(NAN);
        EXPECT_EQ(events.size(), 2u);
    }
    events.clear();
    SelSetKeyTime(2.0);
    EXPECT_EQ(events, (std::vector<SelEventRecord>{{SELEV_TIMESET, 0, 0}, {SELEV_KEYTIME, 0, 0}}));
    EXPECT_EQ(SelKeyTime(), 2.0);

    const uint32_t k = 0x4B455931;
    double start = 0, end = 0;
    EXPECT_EQ(SelTimeRange(k, &start, &end), 0);
    events.clear();
    EXPECT_EQ(SelSetTimeRange(k, 2.0, 2.5), 1);
    ASSERT_EQ(SelTimeRange(k, &start, &end), 1);
    EXPECT_EQ(start, 2.0);
    EXPECT_EQ(end, 3.0);
    EXPECT_EQ(events, (std::vector<SelEventRecord>{{SELEV_TIMERANGE, k, 0}}));
    events.clear();
    EXPECT_EQ(SelSetTimeRange(k, 2.0, 2.5), 1);
    EXPECT_TRUE(events.empty());
    // A reversed range changes nothing.
    EXPECT_EQ(SelSetTimeRange(k, 5.0, 4.0), 1);
    EXPECT_EQ(SelSetTimeRange(k + 1, 5.0, 4.0), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(SelNumTimeRanges(), 1);
    EXPECT_EQ(SelTimeRange(k, nullptr, &end), 1);
    EXPECT_EQ(end, 3.0);
    EXPECT_EQ(SelSetTimeRange(k, 1.0, 4.0), 1);
    EXPECT_EQ(SelTimeRange(k, &start, nullptr), 1);
    EXPECT_EQ(start, 1.0);
    EXPECT_EQ(SelNumTimeRanges(), 1);
}

std::string Dump(uint32_t flags)
{
    DebugCapture capture;
    DBenable(2);
    SelectDump(flags);
    DBenable(0);
    return capture.str();
}

const char* SubName(uint32_t subtype)
{
    return subtype == 1 ? "mesh one" : nullptr;
}

TEST_F(Module, Dump)
{
    Vert a{1, 1, 0}, b{2, 2, 0};
    static int view;
    SelSelectElement(kVerx, &a);
    SelSelectElement(kVerx, &b);
    SelSelectElement(kView, &view);
    SelDeselectElement(kVerx, &b);
    SelRegisterSubtypes(kVerx, MeshOf, SubName, nullptr);
    const std::string sep = "------------------------------\n";
    EXPECT_EQ(Dump(1),
              "Selection Types\n" + sep
                  + "[Name]         [Type]  [Size]  [Selected]\n"
                    "vertex          model    12     1  \n"
                    "edge            model    12     0  \n"
                    "polygon         model    12     0  \n"
                    "item            model     0     0  \n"
                    "viewport        UI        0     1  \n"
                  + sep);
    EXPECT_EQ(Dump(2 | 4 | 8 | 0x20),
              "\nStack 0\n" + sep
                  + "+- Explicit Priority\nviewport       \n"
                    "+- Implicit Priority\nviewport       \n"
                    "+- Subpriority Queue\nviewport        (0: \"-\")\n"
                    "+- Stack Headers\nviewport        (0: \"-\")\t1\n"
                    "+- History Headers\n"
                  + sep);
    EXPECT_EQ(Dump(2 | 8 | 0x10),
              "\nStack 1\n" + sep
                  + "+- Stack Headers\nvertex          (1: \"mesh one\")\t1\n"
                    "+- History Headers\nvertex          (2: \"-\")\t1\n"
                  + sep);
    const std::string priorities = Dump(4 | 0x10);
    EXPECT_EQ(priorities.rfind("\nStack 1\n" + sep + "+- Explicit Priority\nvertex         \nedge", 0), 0u)
        << priorities;
    EXPECT_NE(priorities.find(
                  "+- Subpriority Queue\nvertex          (2: \"-\")\nvertex          (1: \"mesh one\")\n"),
              std::string::npos)
        << priorities;
}

TEST_F(Module, CleanupFreesHeadersOnly)
{
    Vert a{1, 1, 0}, b{1, 2, 0};
    SelSelectElement(kVerx, &a);
    SelSelectElement(kVerx, &b);
    SelDeselectElement(kVerx, &b);
    events.clear();
    SelectionCleanup();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(SelGetPrimary(kVerx), nullptr);
    EXPECT_EQ(SelGetRetained(kVerx), nullptr);
    // The count is left as it was; the dump tells the difference.
    EXPECT_EQ(SelNumElements(kVerx), 1);
    EXPECT_NE(Dump(1).find("vertex          model    12     1  \n   actually 0 selected!\n"),
              std::string::npos);
    uint32_t subs[2];
    EXPECT_EQ(SelGetSubtypeList(kVerx, subs, 2), 1);
}

} // namespace
