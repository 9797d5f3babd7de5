// shell_boot_test.cpp -- the bootstrap table: which entries the console
// program's boot flags enable, and the unwinding when a start fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "system_folders.h"

#include <ztsdk.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>

#include <orvane/shell.h>

namespace {

std::vector<int> Enabled()
{
    std::vector<int> on;
    const BootstrapEntry* table = ShellBootTable();
    for (int i = 0; table[i].start || table[i].stop; ++i)
        if (table[i].enabled)
            on.push_back(i);
    return on;
}

TEST(ShellBoot, ConsoleFlagsEnableTheHeadlessEntriesOnly)
{
    ShellBootReset();
    ShellBootFilter(0x4000000a);
    const std::vector<int> expected = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17,
                                       18, 19, 24, 26, 30, 34, 35, 38, 46, 47, 50, 52, 53, 54, 55, 56, 57,
                                       58, 60, 61, 62, 64, 66, 69, 70, 72};
    EXPECT_EQ(Enabled(), expected);
    // The filter runs once: other flags later change nothing.
    ShellBootFilter(0xffffffffu);
    EXPECT_EQ(Enabled(), expected);
    // A mask of 0x21 needs both bits.
    ShellBootReset();
    ShellBootFilter(0x20);
    EXPECT_EQ(ShellBootTable()[22].enabled, 0u);
    ShellBootReset();
    ShellBootFilter(0x21);
    EXPECT_EQ(ShellBootTable()[22].enabled, 1u);
    ShellBootReset();
}

TEST(ShellBoot, AFailingStartStopsTheStartedEntriesInReverse)
{
    // The real entries started before the failure use these folders.
    const std::string folder = MakeSystemFolders("shellboot");
    ASSERT_FALSE(folder.empty());
    shelltest::Client client;

    const struct
    {
        int entry;
        int64_t tableCode; // -1: the table's own
        ZTresult code;
    } cases[] = {{0, -1, ZT_RESULT(0x8530002a)}, {30, -1, ZT_RESULT(0x8530008b)}, {30, 0, ZTe_STARTUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ShellBootSetCode(c.entry, c.tableCode);
        ShellBootFailAt(c.entry);
        ZTresult code = ZTe_OK;
        void* global = shelltest::Start(client, &code);
        EXPECT_EQ(global, nullptr);
        EXPECT_EQ(code, c.code);
        int trace[200];
        int n = ShellBootTrace(trace, 200);
        std::vector<int> got(trace, trace + n);
        // Starts of every enabled entry up to the failing one, then the
        // stops of those with a stop function, newest first.
        std::vector<int> expected;
        std::vector<int> on;
        const BootstrapEntry* t = ShellBootTable();
        for (int i = 0; i <= c.entry; ++i)
            if (t[i].enabled) {
                expected.push_back(i);
                if (i < c.entry && t[i].stop)
                    on.push_back(i);
            }
        for (auto it = on.rbegin(); it != on.rend(); ++it)
            expected.push_back(-*it - 1);
        EXPECT_EQ(got, expected);
        ShellBootSetCode(c.entry, -1);
    }
    ShellBootFailAt(-1);
    ShellBootReset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Without a start, the shut-down still filters the table (by the flags of
// no client: only the entries every mode starts) and stops those entries
// in reverse order.
TEST(ShellBoot, ShutdownWithoutAStartStopsTheEnabledEntriesInReverse)
{
    ShellBootReset();
    ShellBootFailAt(-1);
    const BootstrapEntry* t = ShellBootTable();
    std::vector<uint32_t> masks;
    for (int i = 0; i < SHELL_BOOT_ENTRIES; ++i)
        masks.push_back(t[i].enabled);
    orvane_Shutdown();
    std::vector<int> stops;
    for (int i = SHELL_BOOT_ENTRIES - 1; i >= 0; --i) {
        EXPECT_EQ(t[i].enabled, masks[i] == 0 ? 1u : 0u) << i;
        if (t[i].enabled && t[i].stop)
            stops.push_back(-i - 1);
    }
    int trace[200];
    const int n = ShellBootTrace(trace, 200);
    EXPECT_EQ(std::vector<int>(trace, trace + n), stops);
    ShellBootReset();
}

} // namespace
