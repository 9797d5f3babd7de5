// shell_fixture.h -- an application client for in-process tests of the
// shell, and the engine started and stopped around a test with it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "system_folders.h"

#include <ztsdk.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>

#include <orvane/shell.h>

namespace shelltest {

// The console program's boot flags with the embedded bit: the test owns the
// thread's checkpoint stack and the argument list.
constexpr uint32_t kConsoleFlags = 0x4000000a;
constexpr uint32_t kEmbedded = 0x100000;

// A client offering IZtApplicationClient only; what it answers is set per test.
struct Client
{
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { Current() = nullptr; }

    IZtApplicationClient ifc;
    IZtApplicationClientTable table{};
    uint32_t flags = kConsoleFlags | kEmbedded;
    const char* defaultFormat = "$ZTOB";
    std::vector<std::pair<const char*, const char*>> aliases;
    size_t nextAlias = 0;

    // The one client of a test (the slots get only the interface pointer).
    static Client*& Current()
    {
        static Client* current = nullptr;
        return current;
    }
    static Client* Of(void*) { return Current(); }

    Client()
        : ifc{&table, nullptr}
    {
        Current() = this;
        table.Query = [](void* self, const ZtGUID* guid, void** out) -> ZTresult {
            ZtGUID mine{};
            *out = nullptr;
            if (!GUIDDecode(&mine, ZT_GUID_APPLICATIONCLIENT) || GUIDCompare(guid, &mine) != 0)
                return ZTe_NOINTERFACE;
            *out = self;
            return ZTe_OK;
        };
        table.AddRef = [](void*) -> int32_t { return 1; };
        table.Release = [](void*) -> int32_t { return 1; };
        table.Flags = [](void* self) -> uint32_t { return Of(self)->flags; };
        table.Name = [](void*, const char** name) -> ZTresult {
            *name = "tulo_cl";
            return ZTe_OK;
        };
        table.Version = [](void*) -> int32_t { return 5; };
        table.ConfigName = [](void*, const char**) -> ZTresult { return ZTe_NOTIMPL; };
        table.ConfigVersion = [](void*, const char**) -> ZTresult { return ZTe_NOTIMPL; };
        table.DefaultSceneFormat = [](void* self, const char** out) -> ZTresult {
            *out = Of(self)->defaultFormat;
            return *out ? ZTe_OK : ZTe_NOTIMPL;
        };
        table.PathAlias = [](void* self, const char** name, const char** path) -> ZTresult {
            Client* c = Of(self);
            if (c->nextAlias >= c->aliases.size())
                return ZTe_OUTOFBOUNDS;
            *name = c->aliases[c->nextAlias].first;
            *path = c->aliases[c->nextAlias].second;
            ++c->nextAlias;
            return ZTe_OK;
        };
    }
};

// Starts the engine for the client in temporary system folders; the code
// of a failed start through code (ZTe_OK when it started).
inline void* Start(Client& client, ZTresult* code = nullptr)
{
    ShellBootReset();
    void* global = CkptGuard<void*>(nullptr, [&]() -> void* { return orvane_Startup(&client.ifc, client.flags); });
    if (code)
        *code = global ? ZTe_OK : CkptLatchCode();
    return global;
}

// The engine running for one test (ASSERT_NO_FATAL_FAILURE(Start())).
class Engine : public ::testing::Test
{
protected:
    void StartEngine()
    {
        folder = MakeSystemFolders("shellrun");
        ASSERT_FALSE(folder.empty());
        global = shelltest::Start(client);
        ASSERT_NE(global, nullptr);
    }
    void TearDown() override
    {
        if (global)
            orvane_Shutdown();
        ShellBootReset();
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    Client client;
    std::string folder;
    void* global = nullptr;
};

} // namespace shelltest
