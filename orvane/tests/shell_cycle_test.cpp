// shell_cycle_test.cpp -- the headless loop in process: the top of cycle
// that rolls back selection batches a command left open, and the answer
// lines of queries (hint names, no values, unreadable values).
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "shell_fixture.h"

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/texthint.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2query.h>
#include <vantor/command.h>
#include <vantor/cmdsi.h>
#include <vantor/sel.h>

namespace {

constexpr uint32_t kType = 0x54435943; // "TCYC"

int32_t Compare(void* a, void* b)
{
    const int32_t x = *static_cast<int32_t*>(a);
    const int32_t y = *static_cast<int32_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void Select(int32_t element)
{
    SelSelectElement(kType, &element);
}

// "test.openBatch depth:N": selects element 9 inside N batches it never ends.
const CmdArgDef kBatchArgs[] = {{"depth", "integer", 0, nullptr}, {nullptr, nullptr, 0, nullptr}};

void OpenBatch(void* command, int32_t)
{
    const int32_t depth = CommandArgGetInt(command, nullptr, 0, 0);
    for (int32_t i = 0; i < depth; ++i)
        SelStartBatch();
    Select(9);
}

// "test.query": a hinted integer, a plain integer, an argument whose query
// delivers nothing and one whose value cannot be read as text.
const TextHint kModeHints[] = {{0, "off"}, {1, "on"}, {2, "auto"}, {0, nullptr}};
constexpr uint32_t kQuery = ZTfCMDARG_OPTIONAL | ZTfCMDARG_QUERY;
const CmdArgDef kQueryArgs[] = {{"mode", "integer", kQuery, kModeHints},
                                {"count", "integer", kQuery, nullptr},
                                {"none", "integer", kQuery, nullptr},
                                {"bad", "t.unreadable", kQuery, nullptr},
                                {nullptr, nullptr, 0, nullptr}};

intptr_t UnreadableQuery(ExoType*, void* value, int32_t op, void*)
{
    if (op == EXOOP_TEXT || op == EXOOP_RAWTEXT)
        CkptRecover(ZTe_FAILED);
    if (op == EXOOP_KIND)
        return EXOKIND_OTHER;
    return op == EXOOP_RAW ? reinterpret_cast<intptr_t>(value) : 0;
}
intptr_t UnreadableModify(ExoType*, void*, int32_t op, void*)
{
    if (op == EXOOP_COMPARE)
        return 0;
    return op == EXOOP_COPY || op == EXOOP_RAW || op == EXOOP_CLEAR || op == EXOOP_SHUTDOWN ? 1 : -1;
}
ExoType s_unreadable = {"t.unreadable", 0, sizeof(int32_t), nullptr, nullptr, UnreadableQuery, UnreadableModify};

ZTresult Query(void*, int32_t index, void* values)
{
    switch (index) {
    case 0: // a hinted value, one without a hint name
        QueryValAddInt(values, 2);
        QueryValAddInt(values, 0);
        return QueryValAddInt(values, 7);
    case 1:
        return QueryValAddInt(values, 2);
    case 3: {
        int32_t raw = 1;
        return QueryValAddValue(values, &raw);
    }
    default:
        return ZTe_OK;
    }
}

void Nothing(void*, int32_t) {}

class ShellCycle : public shelltest::Engine
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartEngine());
        SelRegisterType(kType, "testCycle", sizeof(int32_t), Compare, 1);
        ExoTypeDefine(&s_unreadable);
        CmdDefine("test.openBatch", OpenBatch);
        CmdDefineArgs(kBatchArgs, 0, nullptr);
        CmdDefineFlags(0, nullptr);
        CmdDefine("test.query", Nothing);
        CmdDefineArgs(kQueryArgs, 0, Query);
        CmdDefineFlags(0, nullptr);
    }

    static std::string Run(const char* line)
    {
        ::testing::internal::CaptureStdout();
        ShellExecuteLine(line);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ShellCycle, TopOfCycleRollsBackBatchesACommandLeftOpen)
{
    SelStartBatch();
    Select(1);
    SelEndBatch();
    for (int32_t depth : {1, 3}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(Run(("test.openBatch depth:" + std::to_string(depth)).c_str()), "+ ok\n");
        // The command returned with its batches open and element 9 selected.
        EXPECT_EQ(SelTestBatch(), depth);
        EXPECT_EQ(SelNumElements(kType), 2);
        ShellTopOfCycle();
        EXPECT_EQ(SelTestBatch(), 0);
        ASSERT_EQ(SelNumElements(kType), 1);
        EXPECT_EQ(*static_cast<int32_t*>(SelGetPrimary(kType)), 1);
    }
}

TEST_F(ShellCycle, QueriesPrintHintNamesAndTheirFailures)
{
    const struct
    {
        const char* line;
        const char* output;
    } cases[] = {
        // A hinted integer prints its hint name; a value without one its number.
        {"test.query mode:?", ": auto\n: off\n: 7\n+ ok\n"},
        {"test.query count:?", ": 2\n+ ok\n"},
        {"test.query none:?", "#(no values)\n"},
        {"test.query bad:?", ": #(error retrieving value)\n+ ok\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.output);
    }
}

} // namespace
