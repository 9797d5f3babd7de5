// Undoable changes: answers when recording and when not, and each kind of
// change undone and redone exactly.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/undo.h>

#include <assert_made.h>

#include "fault_points.h"

namespace {

class Changes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(UndoSysStartup(), 1);
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
    }
    void TearDown() override { UndoSysShutdown(); }

    // Runs change inside a complete block and answers its result.
    // Runs change in a block of its own; stops the test (an exception) where
    // the block could not begin: a change made unrecorded would leave the
    // recorded steps out of step with the array.
    static int InBlock(const std::function<int()>& change)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        if (!UndoBlockIsEmpty())
            throw std::runtime_error("the undo block could not begin");
        const int result = change();
        UndoBlockEnd();
        return result;
    }
};

std::vector<std::string> Items(const OrdArray& a)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < a.count; ++i)
        out.push_back(static_cast<const char*>(a.items[i]));
    return out;
}

TEST_F(Changes, SetIntAnswersByState)
{
    int32_t value = 1;
    EXPECT_EQ(UndoableSetInt(&value, 2), 2) << "no block open";
    EXPECT_EQ(value, 2);
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(InBlock([&] { return UndoableSetInt(&value, 3); }), 1);
    EXPECT_EQ(value, 3);
    UndoSysUndo(0);
    EXPECT_EQ(value, 2);
    UndoSysRedo(0);
    EXPECT_EQ(value, 3);

    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    EXPECT_EQ(UndoableSetInt(&value, 4), 1);
    EXPECT_EQ(value, 3) << "made when the pending block closes";
    UndoBlockEnd();
    EXPECT_EQ(value, 4);

    UndoSuspendBegin();
    EXPECT_EQ(InBlock([&] { return UndoableSetInt(&value, 5); }), 2);
    UndoSuspendEnd();
    EXPECT_EQ(value, 5);
}

int32_t SetFromWorker(MTThread*, void* address)
{
    return UndoableSetInt(static_cast<int32_t*>(address), 9);
}

TEST_F(Changes, OtherThreadsChangesAreMadeNotRecorded)
{
    int32_t value = 0;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    MTThread* t = MTThreadCreate(SetFromWorker, &value, MT_PRIORITY_NORMAL);
    ASSERT_MADE(t);
    MTThreadRun(t);
    EXPECT_EQ(MTThreadWait(t), 2);
    MTThreadDestroy(t);
    EXPECT_EQ(UndoBlockIsEmpty(), 1);
    UndoBlockEnd();
    EXPECT_EQ(value, 9);
}

void Duplicate(void* p)
{
    StringFree(static_cast<char*>(p));
}

// Every kind of change: recorded in a block, undone and redone exactly.
TEST_F(Changes, EachKindUndoesAndRedoesExactly)
{
    int32_t number = 10;
    void* pointer = &number;
    void* owned = StringCopy("old owned");
    char* text = StringCopy("old text");
    char bytes[8] = "abcdefg";
    const char *a = "a", *b = "b", *c = "c", *d = "d", *x = "x";
    OrdArray array = {};
    for (const char* s : {a, b, c, d})
        OrdAppend(&array, const_cast<char*>(s));
    OrdArray contents = {};
    for (const char* s : {a, x, d})
        OrdAppend(&contents, const_cast<char*>(s));
    int other = 0;

    auto before = [&] {
        EXPECT_EQ(number, 10);
        EXPECT_EQ(pointer, &number);
        EXPECT_STREQ(static_cast<char*>(owned), "old owned");
        EXPECT_STREQ(text, "old text");
        EXPECT_EQ(memcmp(bytes, "abcdefg", 8), 0);
        EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c", "d"}));
    };
    auto after = [&] {
        EXPECT_EQ(number, 20);
        EXPECT_EQ(pointer, &other);
        EXPECT_STREQ(static_cast<char*>(owned), "new owned");
        EXPECT_STREQ(text, "new text");
        EXPECT_EQ(memcmp(bytes, "abXYefg", 8), 0);
        EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "x", "d"}));
    };

    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(UndoableSetInt(&number, 20), 1);
    EXPECT_EQ(UndoableSetPointer(&pointer, &other), 1);
    EXPECT_EQ(UndoableSetPointerF(&owned, StringCopy("new owned"), Duplicate), 1);
    EXPECT_EQ(UndoableSetString(&text, "new text"), 1);
    EXPECT_EQ(UndoableMemCopy(bytes + 2, "XY", 2), 1);
    EXPECT_EQ(UndoableOrdReplace(&array, &contents), 1);
    UndoBlockEnd();
    after();
    for (int i = 0; i < 2; ++i) {
        UndoSysUndo(0);
        before();
        UndoSysRedo(0);
        after();
    }
    UndoSysClear(); // the history frees what it holds
    StringFree(text);
    StringFree(static_cast<char*>(owned));
    OrdFree(&array);
    OrdFree(&contents);
}

TEST_F(Changes, UnrecordedFormsSimplyMakeTheChange)
{
    void* pointer = nullptr;
    int target = 0;
    EXPECT_EQ(UndoableSetPointer(&pointer, &target), 2);
    EXPECT_EQ(pointer, &target);
    char* text = nullptr;
    EXPECT_EQ(UndoableSetString(&text, "one"), 2);
    EXPECT_EQ(UndoableSetString(&text, "two"), 2); // frees "one"
    EXPECT_STREQ(text, "two");
    void* owned = StringCopy("first");
    EXPECT_EQ(UndoableSetPointerF(&owned, StringCopy("second"), Duplicate), 2); // frees "first"
    EXPECT_STREQ(static_cast<char*>(owned), "second");
    char bytes[4] = "abc";
    EXPECT_EQ(UndoableMemCopy(bytes, "xy", 2), 2);
    EXPECT_STREQ(bytes, "xyc");
    EXPECT_EQ(UndoNumUndo(), 0);
    StringFree(text);
    StringFree(static_cast<char*>(owned));
}

TEST_F(Changes, StringChangeInsidePendingBlockWaitsForIt)
{
    char* text = StringCopy("before");
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    EXPECT_EQ(UndoableSetString(&text, "after"), 1);
    EXPECT_STREQ(text, "before");
    UndoBlockEnd();
    EXPECT_STREQ(text, "after");
    UndoSysUndo(0);
    EXPECT_STREQ(text, "before");
    UndoSysClear(); // "after" is the history's and goes with it
    StringFree(text);
}

// --- Ordered arrays -----------------------------------------------------------------------

std::vector<std::string> g_freed;
void FreeElement(void* e)
{
    g_freed.push_back(static_cast<char*>(e));
    StringFree(static_cast<char*>(e));
}

// A copy of text; one that could not be made stops the test.
char* Copy(const char* text)
{
    char* copy = StringCopy(text);
    if (!copy)
        throw std::runtime_error("the text was not copied");
    return copy;
}

int CompareStrings(const void* key, const void* element)
{
    return strcmp(static_cast<const char*>(key), static_cast<const char*>(element));
}

TEST_F(Changes, OrderedInsertRemoveAndMove)
{
    g_freed.clear();
    OrdArray array = {};
    EXPECT_EQ(UndoableOrdInsert(&array, Copy("b"), CompareStrings, 0, FreeElement), 2);
    EXPECT_EQ(InBlock([&] { return UndoableOrdInsert(&array, Copy("d"), CompareStrings, 0, FreeElement); }),
              1);
    EXPECT_EQ(InBlock([&] { return UndoableOrdInsert(&array, Copy("a"), nullptr, -1, FreeElement); }), 1);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"b", "d", "a"}));
    EXPECT_EQ(InBlock([&] { return UndoableOrdInsert(&array, Copy("c"), nullptr, 1, FreeElement); }), 1);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"b", "c", "d", "a"}));
    EXPECT_EQ(InBlock([&] { return UndoableOrdExchange(&array, 3, 0); }), 1);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(InBlock([&] { return UndoableOrdRemove(&array, -1, FreeElement); }), 1);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c"}));
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(UndoableOrdExchange(&array, 2, 2), 1);
    EXPECT_EQ(UndoBlockIsEmpty(), 1) << "moving to the same place records nothing";
    UndoBlockAbort(0);
    EXPECT_EQ(UndoableOrdRemove(&array, 7, FreeElement), 0);
    EXPECT_EQ(UndoableOrdExchange(&array, 0, 9), 0);

    UndoSysUndo(0);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c", "d"}));
    UndoSysUndo(0);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"b", "c", "d", "a"}));
    UndoSysUndo(0);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"b", "d", "a"}));
    UndoSysRedo(0);
    UndoSysRedo(0);
    UndoSysRedo(0);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(g_freed.empty());

    // Dropping the steps: the removed "d" is freed; inserted elements are not.
    UndoSysClear();
    EXPECT_EQ(g_freed, std::vector<std::string>{"d"});
    OrdFreeAll(&array, reinterpret_cast<OrdFreeFn>(StringFree));
}

TEST_F(Changes, DroppingAnUndoneInsertFreesTheElement)
{
    g_freed.clear();
    OrdArray array = {};
    InBlock([&] { return UndoableOrdInsert(&array, StringCopy("e"), nullptr, 0, FreeElement); });
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(array.count, 0u);
    UndoSysClear();
    EXPECT_EQ(g_freed, std::vector<std::string>{"e"});
    OrdFree(&array);
}

TEST_F(Changes, ReplaceRecordSavesOnlyTheChangedRun)
{
    const char *a = "a", *b = "b", *c = "c", *d = "d", *x = "x";
    OrdArray array = {}, contents = {};
    for (const char* s : {a, b, c, d})
        OrdAppend(&array, const_cast<char*>(s));
    for (const char* s : {a, x, d})
        OrdAppend(&contents, const_cast<char*>(s));
    UndoOrdReplace* r = UndoableOrdReplaceCreate(&array, &contents);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start, 1u);
    EXPECT_EQ(r->arrayRun, 2u);
    EXPECT_EQ(r->savedRun, 1u);
    EXPECT_EQ(r->saved[0], x);
    UndoableOrdReplaceApply(r);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "x", "d"}));
    UndoableOrdReplaceApply(r);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c", "d"}));
    UndoableOrdReplaceDestroy(r);

    EXPECT_EQ(UndoableOrdReplaceCreate(&array, &array), nullptr) << "equal contents";
    // Growing at the end and emptying.
    OrdArray longer = {}, empty = {};
    for (const char* s : {a, b, c, d, x, x})
        OrdAppend(&longer, const_cast<char*>(s));
    r = UndoableOrdReplaceCreate(&array, &longer);
    UndoableOrdReplaceApply(r);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c", "d", "x", "x"}));
    UndoableOrdReplaceApply(r);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"a", "b", "c", "d"}));
    UndoableOrdReplaceDestroy(r);
    EXPECT_EQ(UndoableOrdReplace(&array, &empty), 1);
    EXPECT_EQ(array.count, 0u);
    UndoableOrdReplaceApply(nullptr);
    OrdFree(&array);
    OrdFree(&contents);
    OrdFree(&longer);
}

// --- The general form ----------------------------------------------------------------------

int g_sanityCalls;
void Sanity()
{
    g_sanityCalls++;
}

std::vector<int32_t> g_codes;
void Toggle(void* data, int32_t code, void*)
{
    g_codes.push_back(code);
    *static_cast<int*>(data) ^= 1;
    UndoNewCode(code + 1);
}
std::vector<int32_t> g_freeCodes;
void FreeToggle(void*, int32_t code)
{
    g_freeCodes.push_back(code);
}

TEST_F(Changes, ApplyPendingOutsideBlocksChecksTwiceAndDropsTheEntry)
{
    g_sanityCalls = 0;
    g_codes.clear();
    g_freeCodes.clear();
    UndoSysSetExternalSanityCheckFunc(Sanity);
    int flag = 0;
    EXPECT_EQ(UndoApplyPending(5, Toggle, &flag, FreeToggle), 2);
    EXPECT_EQ(g_sanityCalls, 2);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(g_codes, std::vector<int32_t>{5});
    EXPECT_EQ(g_freeCodes, std::vector<int32_t>{6}) << "freed at once with the rewritten code";

    // Recording: checked once, the entry kept; its action rewrites its code.
    g_sanityCalls = 0;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(UndoApplyPending(0, Toggle, &flag, FreeToggle), 1);
    UndoBlockEnd();
    EXPECT_EQ(g_sanityCalls, 1);
    UndoSysUndo(0);
    UndoSysRedo(0);
    EXPECT_EQ(g_codes, (std::vector<int32_t>{5, 0, 1, 2}));
    EXPECT_EQ(flag, 0);

    // Suspended: no check at all.
    g_sanityCalls = 0;
    UndoSuspendBegin();
    EXPECT_EQ(UndoApplyPending(0, Toggle, &flag, nullptr), 2);
    UndoSuspendEnd();
    EXPECT_EQ(g_sanityCalls, 0);
    UndoSysSetExternalSanityCheckFunc(nullptr);
}

void FailingAction(void*, int32_t, void*)
{
    CkptRecover(ZTe_ABORT);
}

TEST_F(Changes, FailedChangeLeavesNothingRecorded)
{
    g_freeCodes.clear();
    int data = 0;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    const ZTresult code = CkptBoundary([&] { UndoApplyPending(3, FailingAction, &data, FreeToggle); });
    EXPECT_EQ(code, ZTe_ABORT);
    EXPECT_EQ(g_freeCodes, std::vector<int32_t>{3}) << "the data was released";
    EXPECT_EQ(UndoBlockIsEmpty(), 1);
    UndoBlockEnd();
}

int g_ownedFrees;
void CountedFree(void* p)
{
    ++g_ownedFrees;
    StringFree(static_cast<char*>(p));
}

// A set-pointer change takes over its value: where any step of recording it
// fails, the pointer keeps its value and the new one is freed, once.
TEST_F(Changes, AFailedSetPointerFreesItsValueOnce)
{
    void* owned = StringCopy("old");
    ASSERT_NE(owned, nullptr);
    for (long n = 1;; ++n) {
        char* value = StringCopy("new");
        ASSERT_NE(value, nullptr);
        g_ownedFrees = 0;
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        ASSERT_EQ(UndoBlockIsEmpty(), 1);
        int result;
        bool fired;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            result = UndoableSetPointerF(&owned, value, CountedFree);
            fired = faults.fired();
        }
        UndoBlockEnd();
        if (!fired) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(owned, value);
            break;
        }
        EXPECT_EQ(result, 0) << "point " << n;
        EXPECT_STREQ(static_cast<char*>(owned), "old") << "point " << n;
        EXPECT_EQ(g_ownedFrees, 1) << "point " << n;
        ASSERT_LT(n, 100);
    }
    UndoSysClear(); // frees the old value the history holds
    StringFree(static_cast<char*>(owned));
}

} // namespace
