// Reference-counted module start and stop.
#include <gtest/gtest.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/module.h>

namespace {

std::string g_log;
bool g_failStart = false;

ZtModuleCount s_base;
int BaseStartup()
{
    return ZtModuleStart(s_base, [] { g_log += "base+;"; });
}
void BaseShutdown()
{
    ZtModuleStop(s_base, [] { g_log += "base-;"; });
}

ZtModuleCount s_top;
int TopStartup()
{
    return ZtModuleStart(s_top, [] {
        if (!BaseStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, BaseShutdown);
        g_log += "top+;";
        if (g_failStart)
            CkptRecover(ZTe_STARTUP);
    });
}
void TopShutdown()
{
    ZtModuleStop(s_top, [] {
        g_log += "top-;";
        BaseShutdown();
    });
}

TEST(Module, OnlyFirstStartAndLastStopWork)
{
    g_log.clear();
    EXPECT_EQ(TopStartup(), 1);
    EXPECT_EQ(TopStartup(), 1);
    EXPECT_EQ(BaseStartup(), 1);
    EXPECT_EQ(g_log, "base+;top+;");
    TopShutdown();
    BaseShutdown();
    EXPECT_EQ(g_log, "base+;top+;");
    TopShutdown();
    EXPECT_EQ(g_log, "base+;top+;top-;base-;");
    TopShutdown(); // one stop too many does nothing
    EXPECT_EQ(g_log, "base+;top+;top-;base-;");
}

TEST(Module, FailedFirstStartUndoesAndResets)
{
    g_log.clear();
    g_failStart = true;
    EXPECT_EQ(TopStartup(), 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_STARTUP);
    EXPECT_EQ(g_log, "base+;top+;base-;") << "the armed stop of the needed module ran";
    g_failStart = false;
    g_log.clear();
    EXPECT_EQ(TopStartup(), 1) << "the count was reset: the next start works again";
    EXPECT_EQ(g_log, "base+;top+;");
    TopShutdown();
    EXPECT_EQ(g_log, "base+;top+;top-;base-;");
}

} // namespace
