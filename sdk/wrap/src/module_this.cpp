// module_this.cpp -- the module object of a plug-in file: registration of the
// plug-in's servers on the first _IZtModule_Create call, the module's
// IZtModule, IZtTagDescription and IZtNeedContext operations, and the free
// functions that reach its global cache.
#include <string.h>

#include <ztwrap/module.h>

CZtThisModule& CZtThisModule::instance()
{
    // Made on first use and destroyed when the file is unloaded.
    static CZtThisModule s_module;
    return s_module;
}

CZtThisModule::CZtThisModule()
{
    addInterface(ZtModuleInterface<CZtThisModule>());
    addInterface(ZtTagDescriptionInterface<CZtThisModule>());
    addInterface(ZtNeedContextInterface<CZtThisModule>());
}

CZtThisModule::~CZtThisModule()
{
    forgetServers();
}

void CZtThisModule::forgetServers()
{
    for (const Server& s : m_servers)
        delete s.polymorph;
    m_servers.clear();
    m_servers.shrink_to_fit();
    m_capacity = 0;
}

void* CZtThisModule::create()
{
    std::lock_guard<std::mutex> lock(m_createLock);
    if (m_firstCall) {
        try {
            ZtModuleInit();
        } catch (...) {
            // A failed registration leaves nothing behind, so the next call
            // registers from the start.
            forgetServers();
            return nullptr;
        }
        m_firstCall = false;
    }
    try {
        return spawn(nullptr);
    } catch (...) {
        return nullptr;
    }
}

const ZtGUID* CZtThisModule::addServer(const char* name, CZtGenericPolymorph* polymorph)
{
    if (!name || !polymorph)
        ZtThrow(ZTe_INVALIDARG);
    const ZtGUID* guid = polymorph->firstInterfaceGuid();
    if (!guid)
        ZtThrow(ZTe_INVALIDARG);
    if (m_servers.size() == m_capacity) {
        try {
            m_servers.reserve(m_capacity + kGrowth);
        } catch (const std::bad_alloc&) {
            forgetServers();
            ZtThrow(ZTe_OUTOFMEMORY);
        }
        m_capacity += kGrowth;
    }
    m_servers.push_back(Server{polymorph, name, guid});
    return guid;
}

ZTresult CZtThisModule::generate(const char* name, const ZtGUID* guid, void** out)
{
    if (!out)
        return ZTe_INVALIDARG;
    if (!name || !guid)
        return ZTe_NOTFOUND;
    for (const Server& s : m_servers) {
        if (strcmp(s.name, name) != 0 || !ZtGuidEqual(s.guid, guid))
            continue;
        *out = s.polymorph->spawn(guid);
        return *out ? ZTe_OK : ZTe_FAILED;
    }
    return ZTe_NOTFOUND;
}

int32_t CZtThisModule::count()
{
    return static_cast<int32_t>(m_servers.size());
}

ZTresult CZtThisModule::describe(int32_t index, ZtTagEntry* out)
{
    if (static_cast<uint32_t>(index) >= m_servers.size())
        return ZTe_OUTOFBOUNDS;
    if (!out)
        return ZTe_INVALIDARG;
    const Server& s = m_servers[static_cast<size_t>(index)];
    out->name = "server";
    out->value = s.name;
    out->klass = s.guid;
    return ZTe_OK;
}

ZTresult CZtThisModule::setContext(void* host)
{
    if (!host)
        return ZTe_INVALIDARG;
    setHost(host);
    return ZTe_OK;
}

void CZtThisModule::deleteObject(void*)
{
    if (!hasInstances())
        free();
}

const ZtGUID* ZtAddServer(const char* name, CZtGenericPolymorph* polymorph)
{
    return CZtThisModule::instance().addServer(name, polymorph);
}

void* ZtGetGlobal(const ZtGUID* guid)
{
    return CZtThisModule::instance().getGlobal(guid);
}

const ZtGUID* ZtLookupGuid(const char* text)
{
    return CZtThisModule::instance().lookupGuid(text);
}

void* ZtGetGlobalByName(const char* text)
{
    return ZtGetGlobal(ZtLookupGuid(text));
}
