// The bootstrap runner over fake tables: start order, the result code of a
// failing start and the stops that unwind it.
#include <gtest/gtest.h>

#include <string>

#include <vantor/bootstrap.h>

#include <sollum/ckpt.h>

namespace {

std::string g_log;

template <char Name, int Result>
int Start()
{
    g_log += std::string("+") + Name;
    return Result;
}

template <char Name>
void Stop()
{
    g_log += std::string("-") + Name;
}

int RaisingStart()
{
    g_log += "+r";
    CkptRecover(ZTe_NOTAVAILABLE);
    return 1;
}

class Bootstrap : public ::testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
};

TEST_F(Bootstrap, StartsEnabledEntriesInOrderAndStopsInReverse)
{
    const BootstrapEntry table[] = {
        {Start<'a', 1>, Stop<'a'>, 1, 1}, {Start<'b', 1>, Stop<'b'>, 2, 0}, // disabled
        {nullptr, Stop<'c'>, 3, 1},                                         // a stop alone is not the end
        {Start<'d', 1>, nullptr, 4, 1},   {nullptr, nullptr, 0, 0},
        {Start<'e', 1>, Stop<'e'>, 5, 1}, // after the end
    };
    EXPECT_EQ(BootstrapStart(table), ZTe_OK);
    EXPECT_EQ(g_log, "+a+d");
    g_log.clear();
    BootstrapStop(table);
    EXPECT_EQ(g_log, "-c-a");
}

TEST_F(Bootstrap, EmptyTableStartsAndStopsNothing)
{
    const BootstrapEntry table[] = {{nullptr, nullptr, 7, 1}, {Start<'a', 1>, Stop<'a'>, 1, 1}};
    EXPECT_EQ(BootstrapStart(table), ZTe_OK);
    BootstrapStop(table);
    EXPECT_EQ(g_log, "");
}

TEST_F(Bootstrap, FailingStartGivesItsCodeAndUnwindsWhatStarted)
{
    struct Case
    {
        BootstrapStartFn failing;
        uint32_t code;
        ZTresult expect;
        const char* log;
    };
    const Case cases[] = {
        {Start<'f', 0>, 0x72, ZT_RESULT(0x85300072), "+a+f-c-a"},
        {Start<'f', 0>, 0xabcd0068, ZT_RESULT(0x85300068), "+a+f-c-a"}, // low 16 bits only
        {Start<'f', 0>, 0, ZTe_STARTUP, "+a+f-c-a"},
        {RaisingStart, 0x72, ZTe_NOTAVAILABLE, "+a+r-c-a"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        const BootstrapEntry table[] = {
            {Start<'a', 1>, Stop<'a'>, 1, 1},  {Start<'b', 1>, Stop<'b'>, 2, 0}, // disabled: never stopped
            {nullptr, Stop<'c'>, 3, 1}, // no start, but stopped on the unwinding
            {c.failing, Stop<'f'>, c.code, 1}, {Start<'g', 1>, Stop<'g'>, 5, 1}, {nullptr, nullptr, 0, 0},
        };
        EXPECT_EQ(BootstrapStart(table), c.expect) << c.log;
        EXPECT_EQ(g_log, c.log);
    }
}

TEST_F(Bootstrap, FailureDoesNotReachTheCallersFrame)
{
    const BootstrapEntry table[] = {{Start<'f', 0>, nullptr, 9, 1}, {nullptr, nullptr, 0, 0}};
    ZTresult answered = 0;
    const int reached = CkptFrame(
        [&] {
            answered = BootstrapStart(table);
            return 1;
        },
        [] { return 0; });
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(answered, ZT_RESULT(0x85300009));
    EXPECT_EQ(CkptLatchCode(), 0);
}

} // namespace
