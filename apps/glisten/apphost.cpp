// apphost.cpp -- the application host: the local client that answers
// IZtApplicationClient and IZtValueArray for the application's client and
// arguments, the engine's start on first use, the cache of its globals and
// the factories of application servers.
//
// Sections: Local client, Server factories, Host.
#include "apphost.h"

#include <string.h>

#include <string>

#include <ztwrap/globals.h>
#include <ztwrap/guid.h>

#include <orvane/shell.h>

namespace {

// --- Local client ---

// The client and the arguments behind the two interfaces; the polymorph's
// only instance is the object itself.
class CLocalAPIClient : public CZtGenericPolymorph
{
public:
    CLocalAPIClient(CZtApplicationClient* client, char** argv, int32_t argc);
    void* newObject() override { return this; }
    void deleteObject(void*) override {}

    CZtApplicationClient* client;
    char** argv;
    int32_t argc;
    void* instance = nullptr; // the spawned IZtApplicationClient
};

CLocalAPIClient* Self(void* ifc)
{
    return ZtImplOf<CLocalAPIClient>(ifc);
}

template <class... A>
ZTresult NotImpl(void*, A...) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Text(const char* text, const char** out)
{
    if (!text)
        return ZTe_NOTIMPL;
    *out = text;
    return ZTe_OK;
}

// Each slot answers from the application client; a thrown result code is
// answered as the slot's result.
template <class Body>
ZTresult Guarded(Body&& body) noexcept
{
    return ZtCatchCode(body);
}

void FillClient(IZtApplicationClientTable& t)
{
    t.Flags = [](void* s) noexcept -> uint32_t {
        CZtApplicationClient* c = Self(s)->client;
        return c->BootFlags() | (c->UseGUI() ? 0x1u : 0u);
    };
    t.Name = [](void* s, const char** out) noexcept {
        return Guarded([&] {
            *out = Self(s)->client->AppName();
            return ZTe_OK;
        });
    };
    t.Version = [](void* s) noexcept -> int32_t {
        int32_t v = Self(s)->client->AppVersion();
        return v ? v : 5;
    };
    t.ConfigName = NotImpl<const char**>;
    t.ConfigVersion = [](void* s, const char** out) noexcept {
        return Guarded([&] { return Text(Self(s)->client->ConfigVersion(), out); });
    };
    t.Reserved8 = NotImpl<>;
    t.Reserved9 = [](void* s, int32_t* out) noexcept {
        return Guarded([&] {
            *out = Self(s)->client->Reserved10();
            return ZTe_OK;
        });
    };
    t.Message = [](void* s, void* message) noexcept {
        return Guarded([&] { return Self(s)->client->Message(message); });
    };
    t.DefaultSceneFormat = [](void* s, const char** out) noexcept {
        return Guarded([&] { return Text(Self(s)->client->DefaultSceneFormat(), out); });
    };
    t.IconResource = [](void* s, int32_t* out) noexcept {
        return Guarded([&] {
            const int32_t* icon = Self(s)->client->IconResource();
            if (!icon)
                return ZTe_NOTIMPL;
            *out = *icon;
            return ZTe_OK;
        });
    };
    t.TitleFormat = [](void* s, int32_t index, const char** out) noexcept {
        return Guarded([&] { return Text(Self(s)->client->TitleFormat(index), out); });
    };
    t.PathAlias = [](void* s, const char** name, const char** path) noexcept {
        return Guarded([&] { return Self(s)->client->NextPathAlias(name, path) ? ZTe_OK : ZTe_OUTOFBOUNDS; });
    };
    t.Reserved15 = NotImpl<>;
}

void FillArguments(IZtValueArrayTable& t)
{
    t.Type = [](void*, int32_t* kind) noexcept {
        *kind = 3;
        return ZTe_OK;
    };
    t.TypeName = [](void*, const char** name) noexcept {
        *name = "string";
        return ZTe_OK;
    };
    t.Count = [](void* s) noexcept { return Self(s)->argc; };
    t.AddEmpty = NotImpl<void**>;
    t.AddValue = NotImpl<void*>;
    t.AddInt = NotImpl<int32_t>;
    t.AddFloat = NotImpl<double>;
    t.AddString = NotImpl<const char*>;
    t.GetValue = NotImpl<uint32_t, void**>;
    t.GetInt = NotImpl<uint32_t, int32_t*>;
    t.GetFloat = NotImpl<uint32_t, double*>;
    t.GetText = [](void* s, uint32_t index, char* buffer, int32_t size) noexcept {
        CLocalAPIClient* l = Self(s);
        if (index >= static_cast<uint32_t>(l->argc))
            return ZTe_OUTOFBOUNDS;
        const char* text = l->argv[index];
        const size_t length = strlen(text);
        if (!buffer || size < 0 || length >= static_cast<size_t>(size))
            return ZTe_INVALIDARG;
        memcpy(buffer, text, length + 1);
        return ZTe_OK;
    };
    t.FirstUnique = NotImpl<int32_t*>;
    t.Reset = NotImpl<>;
}

CLocalAPIClient::CLocalAPIClient(CZtApplicationClient* c, char** v, int32_t n)
    : client(c)
    , argv(v)
    , argc(n)
{
    auto* clientIfc = new CZtInterface<IZtApplicationClientTable>(ZtGuidOf(ZT_GUID_APPLICATIONCLIENT));
    FillClient(clientIfc->slots);
    addInterface(clientIfc);
    auto* argsIfc = new CZtInterface<IZtValueArrayTable>(ZtGuidOf(ZT_GUID_VALUEARRAY));
    FillArguments(argsIfc->slots);
    addInterface(argsIfc);
}

// --- Server factories ---

// The factory the engine keeps for one server of the application.
struct CZtAppServerFactory
{
    virtual ~CZtAppServerFactory() = default;
    std::string name;
    CZtGenericPolymorph* server = nullptr;
};

CZtAppServerFactory* Factory(void* ifc)
{
    return ZtImplOf<CZtAppServerFactory>(ifc);
}

void FillFactory(IZtFactoryTable& t)
{
    t.Name = [](void* s, const char** out) noexcept {
        *out = Factory(s)->name.c_str();
        return ZTe_OK;
    };
    t.UserName = NotImpl<const char**>;
    t.Class = [](void* s, ZtGUID* out) noexcept {
        const ZtGUID* first = Factory(s)->server->firstInterfaceGuid();
        if (!first)
            return ZTe_NOINTERFACE;
        *out = *first;
        return ZTe_OK;
    };
    t.Module = NotImpl<const char**>;
    t.InfoTag = NotImpl<const char*, const char**>;
    t.TagCount = NotImpl<int32_t*>;
    t.TagByIndex = NotImpl<int32_t, const char**, const char**>;
    t.Spawn = [](void* s, void** out) noexcept {
        return Guarded([&] {
            *out = Factory(s)->server->spawn(nullptr);
            return *out ? ZTe_OK : ZTe_FAILED;
        });
    };
}

// --- Host ---

struct AppHost
{
    CZtGlobalCache cache;
    CZtPolymorph<CZtAppServerFactory> factories;
    CZtApplicationClient* client = nullptr;
    CLocalAPIClient* local = nullptr;
    char** argv = nullptr;
    int32_t argc = 0;
    bool started = false;
    bool inPostStartup = false;
};

AppHost* g_host = nullptr;

} // namespace

void AppHostCreate(CZtApplicationClient* client, int argc, char** argv)
{
    AppHostDestroy();
    auto* host = new AppHost;
    host->cache.create();
    auto* factory = new CZtInterface<IZtFactoryTable>(ZtGuidOf(ZT_GUID_FACTORY));
    FillFactory(factory->slots);
    host->factories.addInterface(factory);
    host->client = client;
    g_host = host;
    host->argc = argc > 0 ? argc - 1 : 0;
    host->argv = argc > 0 ? argv + 1 : argv;
}

void AppHostCreateBare(CZtApplicationClient* client)
{
    AppHostCreate(client, 0, nullptr);
}

void* AppHostLocalClient()
{
    AppHost* host = g_host;
    if (!host || !host->client)
        return nullptr;
    if (!host->local)
        host->local = new CLocalAPIClient(host->client, host->argv, host->argc);
    if (!host->local->instance)
        host->local->instance = host->local->spawn(nullptr);
    return host->local->instance;
}

void* AppHostGetGlobal(const ZtGUID* guid)
{
    AppHost* host = g_host;
    if (host && host->local && host->started)
        return host->cache.getGlobal(guid);
    void* instance = AppHostLocalClient();
    if (!instance)
        ZtThrow(ZTe_STARTUP);
    auto* c = static_cast<IZtApplicationClient*>(instance);
    void* global = orvane_Startup(instance, c->table->Flags(c));
    if (!global)
        ZtThrow(ZTe_STARTUP);
    host->cache.setHost(global);
    host->inPostStartup = true;
    host->client->PostStartup();
    host->inPostStartup = false;
    host->started = true;
    return host->cache.getGlobal(guid);
}

const ZtGUID* AppHostLookupGUID(const char* text)
{
    return g_host ? g_host->cache.lookupGuid(text) : nullptr;
}

ZTresult AppHostAddServer(const char* name, CZtGenericPolymorph* polymorph)
{
    AppHost* host = g_host;
    if (!host || !host->inPostStartup)
        return ZTe_DISABLED;
    if (!name || !polymorph)
        return ZTe_INVALIDARG;
    constexpr ZtGUID kHostService = ZtGuidOf(ZT_GUID_HOSTSERVICE);
    auto* service = static_cast<IZtHostService*>(host->cache.getGlobal(&kHostService));
    if (!service)
        return ZTe_NOTAVAILABLE;
    void* factory = host->factories.spawn(nullptr);
    if (!factory)
        return ZTe_OUTOFMEMORY;
    Factory(factory)->name = name;
    Factory(factory)->server = polymorph;
    const ZTresult code = service->table->AddServer(service, factory);
    // The engine keeps its own reference when it took the server.
    static_cast<IZtUnknown*>(factory)->table->Release(factory);
    return code;
}

void AppHostDestroy()
{
    AppHost* host = g_host;
    if (!host)
        return;
    g_host = nullptr;
    host->cache.free();
    if (host->local) {
        if (host->started)
            orvane_Shutdown();
        if (host->local->instance)
            static_cast<IZtUnknown*>(host->local->instance)->table->Release(host->local->instance);
        delete host->local;
    }
    delete host;
}
