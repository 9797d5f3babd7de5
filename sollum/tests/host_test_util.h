// host_test_util.h -- fakes for the plug-in host's tests: built-in loaders and
// savers made as objects of the object model, a factory object of a plug-in,
// and a fixture that starts and stops the host around each test.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <capture.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/port.h>
#include <sollum/saver.h>
#include <sollum/xcom.h>
#include <zthost.h>

namespace plugtest {

// A loader that recognises files starting with its magic text.
struct FakeLoader
{
    std::string magic;
    std::string klass; // what it says it recognised
    const char* format = nullptr;
    int recognized = 0;
    int cleaned = 0;
    int loaded = 0;
};

// A saver that answers fixed codes.
struct FakeSaver
{
    ZTresult save = ZTe_OK;
    ZTresult verify = ZTe_NOTIMPL;
    std::string path;
    int saves = 0;
};

inline FakeLoader* LoaderOf(void* self)
{
    return static_cast<FakeLoader*>(XObjectPtr(self));
}

inline ZTresult FakeRecognize(void* self, ZtLoadRequest* r) noexcept
{
    FakeLoader* l = LoaderOf(self);
    FILE* f = fopen(r->path, "rb");
    if (!f)
        return ZTe_NOTFOUND;
    char head[16] = {};
    const size_t got = fread(head, 1, l->magic.size(), f);
    fclose(f);
    if (got != l->magic.size() || memcmp(head, l->magic.data(), got) != 0)
        return ZTe_NOTFOUND;
    ++l->recognized;
    r->klass = GUIDLookup(l->klass.c_str());
    r->format = l->format;
    return ZTe_OK;
}

inline ZTresult FakeLoadObject(void* self, ZtLoadRequest*, void** out) noexcept
{
    ++LoaderOf(self)->loaded;
    *out = XObjectAddRef(self);
    return ZTe_OK;
}

inline ZTresult FakeLoadInto(void* self, ZtLoadRequest*, void* destination) noexcept
{
    *static_cast<int*>(destination) = 7;
    ++LoaderOf(self)->loaded;
    return ZTe_OK;
}

inline ZTresult FakeCleanup(void* self, ZtLoadRequest*) noexcept
{
    ++LoaderOf(self)->cleaned;
    return ZTe_OK;
}

inline IZtLoaderTable g_loaderTable = {nullptr,        nullptr,      nullptr,    FakeRecognize,
                                       FakeLoadObject, FakeLoadInto, FakeCleanup};

inline ZTresult FakeVerify(void* self, void*, void*) noexcept
{
    return static_cast<FakeSaver*>(XObjectPtr(self))->verify;
}

inline ZTresult FakeSave(void* self, void*, const char* path, void*) noexcept
{
    auto* s = static_cast<FakeSaver*>(XObjectPtr(self));
    s->path = path;
    ++s->saves;
    return s->save;
}

inline IZtSaverTable g_saverTable = {nullptr, nullptr, nullptr, FakeVerify, FakeSave};

inline void* MakeFakeLoader(void* data)
{
    return XObjectAllocate("test.loader", data, GUIDLookup("loader"));
}

inline void* MakeFakeSaver(void* data)
{
    return XObjectAllocate("test.saver", data, GUIDLookup("saver"));
}

// Adds a built-in loader with its class list.
inline ServerRecord* AddLoader(const char* name, FakeLoader* l, const char* classList,
                               const char* pattern = nullptr)
{
    ServerRecord* s = HostAddBuiltIn("loader", name, MakeFakeLoader, l);
    HostAddTag(s, "loader.classList", classList);
    if (pattern)
        HostAddTag(s, "loader.dosPattern", pattern);
    return s;
}

// Port events heard on the host port.
struct Heard
{
    uint32_t code;
    std::string a, b;
};

inline std::vector<Heard>& Events()
{
    static std::vector<Heard> v;
    return v;
}

inline void Listen(void*, void*, uint32_t code, void* data)
{
    Heard h{code, {}, {}};
    if (data && (code & 0x20000)) {
        const char* p = static_cast<const char*>(data);
        h.a = p;
        h.b = p + strlen(p) + 1;
    } else if (data) {
        h.a = static_cast<const char*>(data);
    }
    Events().push_back(h);
}

inline int g_listener;

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Start();
        if (HasFatalFailure())
            return; // the host did not start: the test does not run
        m_started = true;
        Events().clear();
        GlobalPortAttach("plugin-database", &g_listener, Listen);
        DBselect("plugin", 1);
        m_level = DBlevel();
        DBenable(2);
    }
    // Starts the host and registers what the fakes need.
    static void Start()
    {
        ASSERT_EQ(HostStartup(), 1);
        XCOMDefineObject("test.loader", nullptr);
        XCOMAddInterface("test.loader", GUIDLookup("loader"), &g_loaderTable);
        XCOMDefineObject("test.saver", nullptr);
        XCOMAddInterface("test.saver", GUIDLookup("saver"), &g_saverTable);
        GUIDSetAlias("image", "0C4F1A35-7A57-4A6E-8B1E-2B56A7D9F001");
        GUIDSetClass("image", "image");
        GUIDSetAlias("scene", "0C4F1A35-7A57-4A6E-8B1E-2B56A7D9F002");
        GUIDSetClass("scene", "scene");
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        DBenable(m_level);
        DBselect("plugin", 0);
        GlobalPortDetach("plugin-database", &g_listener);
        HostShutdown();
    }
    int m_level = 0;
    bool m_started = false;
};

inline std::string TempFile(const char* name, const char* content)
{
    std::string path = std::string(::testing::TempDir()) + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fputs(content, f);
        fclose(f);
    }
    return path;
}

} // namespace plugtest
