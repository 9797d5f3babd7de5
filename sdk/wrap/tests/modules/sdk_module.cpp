// sdk_module.cpp -- a plug-in module built on the SDK wrapper library: a
// loader that only recognises "SDKT" documents (it cannot load them), a saver
// without verify, and a probe that answers from inside the module. Copies of
// it are built with SDKMOD_ID appended to their server names.
#include <stdio.h>
#include <string.h>

#include <ztwrap/impl.h>

#include "sdk_probe.h"

#ifndef SDKMOD_ID
#define SDKMOD_ID ""
#endif

namespace {

constexpr ZtGUID kDoc = ZtGuidOf(SDKT_GUID_DOC);
constexpr ZtGUID kProbe = ZtGuidOf(SDKT_GUID_PROBE);

constexpr ZtTagEntry kLoaderTags[] = {{"loader.classList", SDKT_CLASS, nullptr},
                                      {"loader.dosPattern", "*.sdkt", nullptr},
                                      {"server.username", "SDK Test Document", nullptr},
                                      {nullptr, nullptr, nullptr}};
constexpr ZtTagEntry kSaverTags[] = {{"saver.outClass", SDKT_CLASS, nullptr},
                                     {"saver.dosType", "*.sdkt", nullptr},
                                     {nullptr, nullptr, nullptr}};

class Loader : public CZtImpl_Loader, public CZtImpl_TagTable<kLoaderTags>
{
public:
    ZTresult recognize(ZtLoadRequest* request) override
    {
        char head[4] = {};
        FILE* f = fopen(request->path, "rb");
        if (!f)
            return ZTe_NOTFOUND;
        const size_t got = fread(head, 1, sizeof head, f);
        fclose(f);
        if (got != sizeof head || memcmp(head, SDKT_MAGIC, sizeof head) != 0)
            return ZTe_NOTFOUND;
        request->klass = &kDoc;
        request->loaderWord = 0;
        return ZTe_OK;
    }
};

class Saver : public CZtImpl_Saver, public CZtImpl_TagTable<kSaverTags>
{
public:
    ZTresult save(void* source, const char* path, void*) override
    {
        if (!source)
            return ZTe_INVALIDARG;
        FILE* f = fopen(path, "wb");
        if (!f)
            return ZTe_IO_ERROR;
        fputs(SDKT_MAGIC " saved\n", f);
        fclose(f);
        return ZTe_OK;
    }
};

// A plug-in's own interface: the record is made by hand, as for any
// interface the SDK has no maker for.
class Probe
{
public:
    virtual ~Probe() = default;
    static CZtInterfaceRecord* Interface()
    {
        auto* r = new CZtInterface<SdkProbeTable>(kProbe);
        r->slots.Global = [](void*, const char* name) noexcept { return ZtGetGlobalByName(name); };
        r->slots.Host = [](void*) noexcept { return CZtThisModule::instance().host(); };
        r->slots.Servers = [](void*) noexcept {
            return static_cast<int32_t>(CZtThisModule::instance().serverCount());
        };
        r->slots.Lookup = [](void*, const char* name) noexcept { return ZtLookupGuid(name); };
        return r;
    }
};

} // namespace

void ZtModuleInit()
{
    auto* loader = new CZtPolymorph<Loader>;
    loader->addInterface(ZtLoaderInterface<Loader>());
    loader->addInterface(ZtTagDescriptionInterface<Loader>());
    ZtAddServer("sdkt.loader" SDKMOD_ID, loader);

    auto* saver = new CZtPolymorph<Saver>;
    saver->addInterface(ZtSaverInterface<Saver>());
    saver->addInterface(ZtTagDescriptionInterface<Saver>());
    ZtAddServer("sdkt.saver" SDKMOD_ID, saver);

    auto* probe = new CZtPolymorph<Probe>;
    probe->addInterface(Probe::Interface());
    ZtAddServer("sdkt.probe" SDKMOD_ID, probe);
}
