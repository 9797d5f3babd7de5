// shell_boot_test.cpp -- the bootstrap table: which entries the console
// program's boot flags enable, and the unwinding when a start fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// A client that offers only IZtApplicationClient (no arguments).
struct FakeClient
{
    static ZTresult Query(void* self, const ZtGUID* guid, void** out)
    {
        ZtGUID mine{};
        *out = nullptr;
        if (!GUIDDecode(&mine, ZT_GUID_APPLICATIONCLIENT) || GUIDCompare(guid, &mine) != 0)
            return ZTe_NOINTERFACE;
        *out = self;
        return ZTe_OK;
    }
    static int32_t Count(void*) { return 1; }
    static uint32_t Flags(void*) { return 0x4010000a; } // embedded: the test owns the thread's frames
    static ZTresult Name(void*, const char** name)
    {
        *name = "tulo_cl";
        return ZTe_OK;
    }
    static int32_t Version(void*) { return 5; }
    static ZTresult NotImplText(void*, const char**) { return ZTe_NOTIMPL; }
};

TEST(ShellBoot, AFailingStartStopsTheStartedEntriesInReverse)
{
    // The real entries started before the failure use these folders.
    const std::string folder = MakeSystemFolders("shellboot");
    ASSERT_FALSE(folder.empty());
    IZtApplicationClientTable table{};
    table.Query = FakeClient::Query;
    table.AddRef = FakeClient::Count;
    table.Release = FakeClient::Count;
    table.Flags = FakeClient::Flags;
    table.Name = FakeClient::Name;
    table.Version = FakeClient::Version;
    table.ConfigName = FakeClient::NotImplText;
    table.ConfigVersion = FakeClient::NotImplText;
    table.DefaultSceneFormat = FakeClient::NotImplText;
    IZtApplicationClient client{&table, nullptr};

    const struct
    {
        int entry;
        ZTresult code;
    } cases[] = {{0, ZT_RESULT(0x8530002a)}, {30, ZT_RESULT(0x8530008b)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ShellBootReset();
        ShellBootFailAt(c.entry);
        ZTresult code = ZTe_OK;
        void* global = CkptGuard<void*>(nullptr, [&]() -> void* {
            void* g = orvane_Startup(&client, FakeClient::Flags(&client));
            if (!g)
                code = CkptLatchCode();
            return g;
        });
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
    }
    ShellBootFailAt(-1);
    ShellBootReset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace
