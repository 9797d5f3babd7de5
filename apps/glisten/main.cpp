// main.cpp -- the console program glisten: its application client, the
// local client that offers the client and the program's arguments to the
// engine as interfaces, and the start of the engine's headless run.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <ztsdk.h>
#include <ztwrap/guid.h>
#include <ztwrap/module.h>

#include <orvane/shell.h>

namespace {

// What an application tells the engine about itself.
class CZtApplicationClient
{
public:
    virtual ~CZtApplicationClient() = default;
    virtual const char* AppName() = 0;
    virtual int32_t AppVersion() { return 0; }
    virtual uint32_t BootFlags() { return 0; }
    virtual bool UseGUI() { return false; }
    virtual void PostStartup() {}
    virtual int32_t Reserved6() { return 0; }
    virtual const char* ConfigVersion() { return nullptr; }
    virtual const char* DefaultSceneFormat() { return nullptr; }
    virtual const int32_t* IconResource() { return nullptr; }
    virtual int32_t Reserved10() { return 0; }
    virtual const char* TitleFormat(int32_t) { return nullptr; }
    virtual bool NextPathAlias(const char**, const char**) { return false; }
    virtual ZTresult Message(void*) { return ZTe_NOTIMPL; }
};

// glisten's client: headless, debug output with the "#" prefix, network
// allowed, the "bugme" channel on.
class CTuloClient : public CZtApplicationClient
{
public:
    const char* AppName() override { return "tulo_cl"; }
    uint32_t BootFlags() override { return 0x4000000a; }
    const char* DefaultSceneFormat() override { return "$ZTOB"; }
};

// The client and the arguments behind the two interfaces.
struct LocalClient
{
    CZtApplicationClient* client;
    char** argv;
    int32_t argc;
};

LocalClient* Self(void* ifc)
{
    return ZtImplOf<LocalClient>(ifc);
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

void FillClient(IZtApplicationClientTable& t)
{
    t.Flags = [](void* s) noexcept -> uint32_t {
        CZtApplicationClient* c = Self(s)->client;
        return c->BootFlags() | (c->UseGUI() ? 0x1u : 0u);
    };
    t.Name = [](void* s, const char** out) noexcept { return Text(Self(s)->client->AppName(), out); };
    t.Version = [](void* s) noexcept -> int32_t {
        int32_t v = Self(s)->client->AppVersion();
        return v ? v : 5;
    };
    t.ConfigName = NotImpl<const char**>;
    t.ConfigVersion = [](void* s, const char** out) noexcept { return Text(Self(s)->client->ConfigVersion(), out); };
    t.Reserved8 = NotImpl<>;
    t.Reserved9 = [](void* s, int32_t* out) noexcept {
        *out = Self(s)->client->Reserved10();
        return ZTe_OK;
    };
    t.Message = [](void* s, void* message) noexcept { return Self(s)->client->Message(message); };
    t.DefaultSceneFormat = [](void* s, const char** out) noexcept {
        return Text(Self(s)->client->DefaultSceneFormat(), out);
    };
    t.IconResource = [](void* s, int32_t* out) noexcept {
        const int32_t* icon = Self(s)->client->IconResource();
        if (!icon)
            return ZTe_NOTIMPL;
        *out = *icon;
        return ZTe_OK;
    };
    t.TitleFormat = [](void* s, int32_t index, const char** out) noexcept {
        return Text(Self(s)->client->TitleFormat(index), out);
    };
    t.PathAlias = [](void* s, const char** name, const char** path) noexcept {
        return Self(s)->client->NextPathAlias(name, path) ? ZTe_OK : ZTe_OUTOFBOUNDS;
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
        LocalClient* l = Self(s);
        if (index >= static_cast<uint32_t>(l->argc))
            return ZTe_OUTOFBOUNDS;
        const char* text = l->argv[index];
        if (size < 0 || strlen(text) >= static_cast<size_t>(size))
            return ZTe_INVALIDARG;
        memcpy(buffer, text, strlen(text) + 1);
        return ZTe_OK;
    };
    t.FirstUnique = NotImpl<int32_t*>;
    t.Reset = NotImpl<>;
}

// A polymorph whose only instance is the local client.
class LocalClientPolymorph : public CZtGenericPolymorph
{
public:
    explicit LocalClientPolymorph(LocalClient* object)
        : m_object(object)
    {}
    void* newObject() override { return m_object; }
    void deleteObject(void*) override {}

private:
    LocalClient* m_object;
};

} // namespace

int main(int argc, char** argv)
{
    static CTuloClient client;
    static LocalClient local{&client, argv + 1, argc - 1};
    static LocalClientPolymorph polymorph(&local);
    auto* clientIfc = new CZtInterface<IZtApplicationClientTable>(ZtGuidOf(ZT_GUID_APPLICATIONCLIENT));
    FillClient(clientIfc->slots);
    polymorph.addInterface(clientIfc);
    auto* argsIfc = new CZtInterface<IZtValueArrayTable>(ZtGuidOf(ZT_GUID_VALUEARRAY));
    FillArguments(argsIfc->slots);
    polymorph.addInterface(argsIfc);

    void* instance = polymorph.spawn(nullptr);
    auto* c = static_cast<IZtApplicationClient*>(instance);
    void* global = orvane_Startup(instance, c->table->Flags(c));
    if (!global) {
        fprintf(stderr, "glisten: engine start-up failed (%x)\n", static_cast<unsigned>(ZTe_STARTUP));
        return 1;
    }
    client.PostStartup();
    auto* g = static_cast<IZtUnknown*>(global);
    void* run = nullptr;
    constexpr ZtGUID kRun = ZtGuidOf(ZT_GUID_APPLICATIONRUN);
    if (g->table->Query(g, &kRun, &run) != ZTe_OK || !run)
        return 1;
    auto* r = static_cast<IZtApplicationRun*>(run);
    r->table->Run(r);
    orvane_Shutdown();
    return 0;
}
