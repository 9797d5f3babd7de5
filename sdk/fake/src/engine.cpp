// engine.cpp -- the fake engine's global object and services.
//
// Sections: GUID service; thread service and mutexes; the global object;
// monitors and messages; scene and selection services; the engine; the
// module driver.
#include <stdio.h>
#include <string.h>

#include <set>

#include <ztfake/engine.h>
#include <ztfake/scene.h>

namespace ztfake {

namespace {

const ZtGUID kGuidService = Guid(ZT_GUID_GUIDSERVICE);
const ZtGUID kThreadService = Guid(ZT_GUID_THREADSERVICE);
const ZtGUID kThreadMutex = Guid(ZT_GUID_THREADMUTEX);
const ZtGUID kUnknown = Guid(ZT_GUID_UNKNOWN);
const ZtGUID kMonitor = Guid(ZT_GUID_MONITOR);
const ZtGUID kMessage = Guid(ZT_GUID_MESSAGE);
const ZtGUID kSceneService = Guid(ZT_GUID_SCENESERVICE);
const ZtGUID kSelectionService = Guid(ZT_GUID_SELECTIONSERVICE);
const ZtGUID kItemPackets = Guid(ZT_GUID_ITEMPACKETTRANSLATION);
const ZtGUID kVMapPackets = Guid(ZT_GUID_VMAPPACKETTRANSLATION);
const ZtGUID kItem = Guid(ZT_GUID_ITEM);
const ZtGUID kScene = Guid(ZT_GUID_SCENE);
const ZtGUID kNeedContext = Guid(ZT_GUID_NEEDCONTEXT);
const ZtGUID kTagDescription = Guid(ZT_GUID_TAGDESCRIPTION);
const ZtGUID kModule = Guid(ZT_GUID_MODULE);

// Names the fake knows for the GUIDs plug-ins look up.
const char* const kNames[][2] = {
    {"guidservice", ZT_GUID_GUIDSERVICE},
    {"threadservice", ZT_GUID_THREADSERVICE},
    {"threadmutex", ZT_GUID_THREADMUTEX},
    {"logservice", ZT_GUID_LOGSERVICE},
    {"sceneservice3", ZT_GUID_SCENESERVICE},
    {"valueservice", ZT_GUID_VALUESERVICE},
    {"SelectionServiceIfc", ZT_GUID_SELECTIONSERVICE},
    {"module", ZT_GUID_MODULE},
    {"loader", ZT_GUID_LOADER},
    {"saver", ZT_GUID_SAVER},
    {"item", ZT_GUID_ITEM},
    {"scene2", ZT_GUID_SCENE},
    {"scene", ZT_GUID_SCENE1},
    {"scenegraph", ZT_GUID_SCENEGRAPH},
    {"itemgraph", ZT_GUID_ITEMGRAPH},
    {"mesh", ZT_GUID_MESH},
    {"point", ZT_GUID_POINT},
    {"polygon", ZT_GUID_POLYGON},
    {"edge", ZT_GUID_EDGE},
    {"meshmap", ZT_GUID_MESHMAP},
    {"message", ZT_GUID_MESSAGE},
    {"messageservice", ZT_GUID_MESSAGESERVICE},
    {"fileservice", ZT_GUID_FILESERVICE},
    {"stddialogservice", ZT_GUID_STDDIALOGSERVICE},
    {"platformservice", ZT_GUID_PLATFORMSERVICE},
    {"monitor", ZT_GUID_MONITOR},
    {"image", ZT_GUID_IMAGE},
    {"sideeffect", "75A235A4-7CE4-5F7F-BDE5-E6B4CCE01F4F"},
    {"attributes", ZT_GUID_ATTRIBUTES},
};

} // namespace

// ---------------------------------------------------------------------------
// GUID service

GuidService::GuidService()
    : Object("guidservice")
{
    static const IZtGUIDServiceTable table = [] {
        IZtGUIDServiceTable t{};
        ZTFAKE_COMMON(t);
        t.Lookup = [](void* self, const char* text) noexcept -> const ZtGUID* {
            ZTFAKE_COUNT(self, 3);
            return as<GuidService>(self)->lookup(text);
        };
        t.Canonical = [](void* self, const ZtGUID* guid) noexcept -> const ZtGUID* {
            ZTFAKE_COUNT(self, 6);
            return guid ? as<GuidService>(self)->canonical(*guid) : nullptr;
        };
        ZTFAKE_STUB(t, Name);
        ZTFAKE_STUB(t, Compare);
        ZTFAKE_STUB(t, Class);
        ZTFAKE_STUB(t, ClassName);
        return t;
    }();
    add(kGuidService, &table);
    for (const auto& n : kNames)
        name(n[0], n[1]);
}

void GuidService::name(const char* name, const char* text)
{
    const ZtGUID* record = canonical(Guid(text));
    std::lock_guard<std::mutex> lock(m_lock);
    m_names[name] = record;
}

const ZtGUID* GuidService::canonical(const ZtGUID& guid)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const ZtGUID& r : m_records)
        if (SameGuid(&r, &guid))
            return &r;
    m_records.push_back(guid);
    return &m_records.back();
}

const ZtGUID* GuidService::lookup(const char* text)
{
    if (!text)
        return nullptr;
    ZtGUID g;
    if (ParseGuid(text, &g))
        return canonical(g);
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_names.find(text);
    return it == m_names.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Thread service and mutexes

namespace {

class Mutex : public Object
{
public:
    Mutex()
        : Object("threadmutex")
    {
        static const IZtThreadMutexTable table = [] {
            IZtThreadMutexTable t{};
            ZTFAKE_COMMON(t);
            t.Enter = [](void* self) noexcept {
                ZTFAKE_ENTER(self, 3);
                as<Mutex>(self)->m_mutex.lock();
                return ZTe_OK;
            };
            t.Leave = [](void* self) noexcept {
                ZTFAKE_ENTER(self, 4);
                as<Mutex>(self)->m_mutex.unlock();
                return ZTe_OK;
            };
            return t;
        }();
        add(kThreadMutex, &table);
    }
    std::mutex m_mutex;
};

} // namespace

struct ThreadSlots
{
    static ZTresult CreateMutex(void* self, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 3);
        if (!out)
            return ZTe_INVALIDARG;
        auto* m = new Mutex;
        *out = m->first();
        Object::as<ThreadService>(self)->m_made.fetch_add(1);
        return ZTe_OK;
    }
    static int IsMainThread(void* self) noexcept
    {
        ZTFAKE_COUNT(self, 7);
        return std::this_thread::get_id() == Object::as<ThreadService>(self)->m_main;
    }
};

ThreadService::ThreadService()
    : Object("threadservice")
    , m_main(std::this_thread::get_id())
{
    static const IZtThreadServiceTable table = [] {
        IZtThreadServiceTable t{};
        ZTFAKE_COMMON(t);
        t.CreateMutex = &ThreadSlots::CreateMutex;
        t.IsMainThread = &ThreadSlots::IsMainThread;
        ZTFAKE_STUB(t, CreateCriticalSection);
        ZTFAKE_STUB(t, CreateGroup);
        ZTFAKE_STUB(t, NumProcessors);
        ZTFAKE_STUB(t, CreateSlot);
        ZTFAKE_STUB(t, ProcessJob);
        return t;
    }();
    add(kThreadService, &table);
}

// ---------------------------------------------------------------------------
// The global object

Global::Global()
    : Object("global")
{
    add(kUnknown, &UnknownTable());
}

Global::~Global()
{
    for (Offer& o : m_offers)
        o.service->release();
}

void Global::offer(const ZtGUID& guid, Object* service)
{
    service->addRef();
    std::lock_guard<std::mutex> lock(m_offersLock);
    m_offers.push_back(Offer{guid, service});
}

void Global::withdraw(const ZtGUID& guid)
{
    std::lock_guard<std::mutex> lock(m_offersLock);
    for (auto it = m_offers.begin(); it != m_offers.end(); ++it)
        if (SameGuid(&it->guid, &guid)) {
            it->service->release();
            m_offers.erase(it);
            return;
        }
}

int Global::queries(const ZtGUID& guid) const
{
    std::lock_guard<std::mutex> lock(m_offersLock);
    for (const auto& q : m_queries)
        if (SameGuid(&q.first, &guid))
            return q.second;
    return 0;
}

int Global::queriesTotal() const
{
    std::lock_guard<std::mutex> lock(m_offersLock);
    int n = 0;
    for (const auto& q : m_queries)
        n += q.second;
    return n;
}

ZTresult Global::query(int via, const ZtGUID* guid, void** out)
{
    if (!guid || SameGuid(guid, &kUnknown))
        return Object::query(via, guid, out);
    Object* service = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_offersLock);
        bool counted = false;
        for (auto& q : m_queries)
            if (SameGuid(&q.first, guid)) {
                ++q.second;
                counted = true;
            }
        if (!counted)
            m_queries.emplace_back(*guid, 1);
        for (const Offer& o : m_offers)
            if (SameGuid(&o.guid, guid))
                service = o.service;
    }
    void* ifc = service ? service->ref(*guid) : nullptr;
    if (!ifc)
        return ZTe_NOINTERFACE;
    *out = ifc;
    return ZTe_OK;
}

// ---------------------------------------------------------------------------
// Monitors and messages

struct MonitorSlots
{
    static ZTresult Initialize(void* self, uint32_t total) noexcept
    {
        ZTFAKE_ENTER(self, 3);
        auto* m = Object::as<Monitor>(self);
        m->m_total = total;
        m->m_steps = 0;
        return ZTe_OK;
    }
    static ZTresult Increment(void* self, uint32_t steps) noexcept
    {
        ZTFAKE_ENTER(self, 4);
        auto* m = Object::as<Monitor>(self);
        m->m_steps += static_cast<int>(steps);
        return m->m_abortAt >= 0 && m->m_steps >= m->m_abortAt ? ZTe_ABORT : ZTe_OK;
    }
};

Monitor::Monitor()
    : Object("standard.monitor")
{
    static const IZtMonitorTable table = {&Object::Query, &Object::AddRef, &Object::Release,
                                          &MonitorSlots::Initialize, &MonitorSlots::Increment};
    add(kMonitor, &table);
}

namespace {

std::mutex s_tablesLock;
std::set<std::string> s_tables{"common", "test"};

} // namespace

bool Message::known(const char* table)
{
    std::lock_guard<std::mutex> lock(s_tablesLock);
    return table && s_tables.count(table) > 0;
}

void Message::addKnown(const char* table)
{
    std::lock_guard<std::mutex> lock(s_tablesLock);
    s_tables.insert(table);
}

struct MessageSlots
{
    static Message* M(void* self) { return Object::as<Message>(self); }
    static std::string Format(const char* format, double value)
    {
        char buffer[64];
        snprintf(buffer, sizeof buffer, format, value);
        return buffer;
    }
};

Message::Message()
    : Object("message.internal")
{
    static const IZtMessageTable table = [] {
        IZtMessageTable t{};
        ZTFAKE_COMMON(t);
        t.Code = [](void* self) noexcept -> ZTresult {
            ZTFAKE_COUNT(self, 3);
            return MessageSlots::M(self)->m_code;
        };
        t.SetCode = [](void* self, ZTresult code) noexcept {
            ZTFAKE_ENTER(self, 4);
            MessageSlots::M(self)->m_code = code;
            return ZTe_OK;
        };
        t.SetMessage = [](void* self, const char* table, const char* key, uint32_t number) noexcept {
            ZTFAKE_ENTER(self, 5);
            if (!Message::known(table))
                return ZTe_FAILED;
            Message* m = MessageSlots::M(self);
            m->m_table = table;
            m->m_key = key ? key : "";
            m->m_number = number;
            return ZTe_OK;
        };
        t.SetArgumentInt = [](void* self, int32_t arg, int32_t value) noexcept {
            ZTFAKE_ENTER(self, 6);
            MessageSlots::M(self)->m_args[arg] = std::to_string(value);
            return ZTe_OK;
        };
        t.SetArgumentFloat = [](void* self, int32_t arg, double value) noexcept {
            ZTFAKE_ENTER(self, 7);
            MessageSlots::M(self)->m_args[arg] = MessageSlots::Format("%g", value);
            return ZTe_OK;
        };
        t.SetArgumentString = [](void* self, int32_t arg, const char* text) noexcept {
            ZTFAKE_ENTER(self, 8);
            MessageSlots::M(self)->m_args[arg] = text ? text : "";
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, SetArgumentObject);
        t.Reset = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 10);
            Message* m = MessageSlots::M(self);
            m->m_code = ZTe_OK;
            m->m_args.clear();
            return ZTe_OK;
        };
        t.Table = [](void* self, const char** out) noexcept {
            ZTFAKE_ENTER(self, 11);
            Message* m = MessageSlots::M(self);
            if (m->m_table.empty())
                return ZTe_FAILED;
            *out = m->m_table.c_str();
            return ZTe_OK;
        };
        t.Key = [](void* self, const char** out) noexcept {
            ZTFAKE_ENTER(self, 12);
            Message* m = MessageSlots::M(self);
            if (m->m_key.empty())
                return ZTe_FAILED;
            *out = m->m_key.c_str();
            return ZTe_OK;
        };
        return t;
    }();
    add(kMessage, &table);
}

// ---------------------------------------------------------------------------
// Scene and selection services

namespace {

class SceneService : public Object
{
public:
    explicit SceneService(TypeTable& types)
        : Object("sceneservice3")
        , m_types(types)
    {
        static const IZtSceneServiceTable table = [] {
            IZtSceneServiceTable t{};
            ZTFAKE_COMMON(t);
            ZTFAKE_STUB(t, Reserved3);
            ZTFAKE_STUB(t, Root);
            t.ItemTypeCount = [](void* self) noexcept -> int32_t {
                ZTFAKE_COUNT(self, 5);
                return static_cast<int32_t>(T(self).size());
            };
            t.ItemTypeByIndex = [](void* self, int32_t index, int32_t* type) noexcept {
                ZTFAKE_ENTER(self, 6);
                if (index < 0 || static_cast<size_t>(index) >= T(self).size())
                    return ZTe_NOTFOUND;
                *type = T(self).at(static_cast<size_t>(index)).code;
                return ZTe_OK;
            };
            t.ItemTypeLookup = [](void* self, const char* name, int32_t* type) noexcept {
                ZTFAKE_ENTER(self, 7);
                const TypeDef* d = name ? T(self).byName(name) : nullptr;
                if (!d)
                    return ZTe_NOTFOUND;
                *type = d->code;
                return ZTe_OK;
            };
            t.ItemTypeName = [](void* self, int32_t type, const char** name) noexcept {
                ZTFAKE_ENTER(self, 8);
                const TypeDef* d = T(self).byCode(type);
                if (!d)
                    return ZTe_NOTFOUND;
                *name = d->name.c_str();
                return ZTe_OK;
            };
            t.ItemTypeTest = [](void* self, int32_t type, int32_t super) noexcept {
                ZTFAKE_ENTER(self, 9);
                return T(self).isA(type, super) ? ZTe_OK : ZTe_FALSE;
            };
            t.ItemTypeSuper = [](void* self, int32_t type, int32_t* super) noexcept {
                ZTFAKE_ENTER(self, 10);
                const TypeDef* d = T(self).byCode(type);
                if (!d || !d->super)
                    return ZTe_FALSE;
                *super = d->super;
                return ZTe_OK;
            };
            ZTFAKE_STUB(t, ItemCommonChannels);
            ZTFAKE_STUB(t, ItemSubTypeCount);
            ZTFAKE_STUB(t, ItemSubTypeByIndex);
            ZTFAKE_STUB(t, ChannelVectorSize);
            ZTFAKE_STUB(t, ChannelVectorTextHints);
            t.CreateScene = [](void* self, void** out) noexcept {
                ZTFAKE_ENTER(self, 16);
                auto* scene = new Scene(T(self));
                *out = scene->first();
                return ZTe_OK;
            };
            ZTFAKE_STUB(t, DestroyScene);
            ZTFAKE_STUB(t, SubSceneAdd);
            ZTFAKE_STUB(t, LoadScene);
            t.MeshInstanceSource = [](void* self, void* item, void** out) noexcept {
                ZTFAKE_ENTER(self, 20);
                Item* i = Object::as<Item>(item);
                if (!i || i->type().name != "meshInst" || !i->source())
                    return ZTe_NOTFOUND;
                *out = i->source()->ref(kItem);
                return ZTe_OK;
            };
            ZTFAKE_STUB(t, MeshInstanceCount);
            ZTFAKE_STUB(t, MeshInstanceByIndex);
            ZTFAKE_STUB(t, Reserved23);
            return t;
        }();
        add(kSceneService, &table);
    }

private:
    static TypeTable& T(void* self) { return as<SceneService>(self)->m_types; }
    TypeTable& m_types;
};

constexpr uint32_t kItemType = Code("ITEM");
constexpr uint32_t kVMapType = Code("VMAP");

class ItemPackets : public Object
{
public:
    ItemPackets()
        : Object("selPacket")
    {
        static const IZtItemPacketTranslationTable table = [] {
            IZtItemPacketTranslationTable t{};
            ZTFAKE_COMMON(t);
            t.Item = [](void* self, void* packet, void** out) noexcept {
                ZTFAKE_ENTER(self, 3);
                auto* item = static_cast<Object*>(packet);
                *out = item ? item->ref(kItem) : nullptr;
                return *out ? ZTe_OK : ZTe_FAILED;
            };
            t.Packet = [](void* self, void* item) noexcept -> void* {
                ZTFAKE_COUNT(self, 4);
                return Object::of(item);
            };
            return t;
        }();
        add(kItemPackets, &table);
    }
};

class VMapPackets : public Object
{
public:
    VMapPackets()
        : Object("selPacket")
    {
        static const IZtVMapPacketTranslationTable table = [] {
            IZtVMapPacketTranslationTable t{};
            ZTFAKE_COMMON(t);
            t.Name = [](void* self, void* packet, const char** name) noexcept {
                ZTFAKE_ENTER(self, 3);
                *name = static_cast<std::pair<uint32_t, std::string>*>(packet)->second.c_str();
                return ZTe_OK;
            };
            t.Type = [](void* self, void* packet, uint32_t* type) noexcept {
                ZTFAKE_ENTER(self, 4);
                *type = static_cast<std::pair<uint32_t, std::string>*>(packet)->first;
                return ZTe_OK;
            };
            t.Packet = [](void* self, uint32_t type, const char* name) noexcept -> void* {
                ZTFAKE_COUNT(self, 5);
                auto& packets = as<VMapPackets>(self)->m_packets;
                for (auto& p : packets)
                    if (p.first == type && p.second == (name ? name : ""))
                        return &p;
                packets.emplace_back(type, name ? name : "");
                return &packets.back();
            };
            return t;
        }();
        add(kVMapPackets, &table);
    }

private:
    std::deque<std::pair<uint32_t, std::string>> m_packets;
};

class SelectionService : public Object
{
public:
    SelectionService()
        : Object("SelectionServiceIfc")
    {
        static const IZtSelectionServiceTable table = [] {
            IZtSelectionServiceTable t{};
            ZTFAKE_COMMON(t);
            ZTFAKE_STUB(t, Reserved3);
            t.Count = [](void* self, uint32_t type) noexcept -> int32_t {
                ZTFAKE_COUNT(self, 4);
                return static_cast<int32_t>(as<SelectionService>(self)->m_selected[type].size());
            };
            t.ByIndex = [](void* self, uint32_t type, int32_t index) noexcept -> void* {
                ZTFAKE_COUNT(self, 5);
                auto& list = as<SelectionService>(self)->m_selected[type];
                return index >= 0 && static_cast<size_t>(index) < list.size()
                    ? list[static_cast<size_t>(index)]
                    : nullptr;
            };
            t.Recent = [](void* self, uint32_t type) noexcept -> void* {
                ZTFAKE_COUNT(self, 6);
                auto& list = as<SelectionService>(self)->m_selected[type];
                return list.empty() ? nullptr : list.back();
            };
            ZTFAKE_STUB(t, Slot7);
            ZTFAKE_STUB(t, Slot8);
            ZTFAKE_STUB(t, Slot9);
            ZTFAKE_STUB(t, Slot10);
            ZTFAKE_STUB(t, Slot11);
            ZTFAKE_STUB(t, Slot12);
            ZTFAKE_STUB(t, Slot13);
            ZTFAKE_STUB(t, Slot14);
            ZTFAKE_STUB(t, Reserved15);
            ZTFAKE_STUB(t, Reserved16);
            ZTFAKE_STUB(t, Reserved17);
            t.LookupName = [](void* self, uint32_t type) noexcept -> const char* {
                ZTFAKE_COUNT(self, 18);
                return type == kItemType ? "item" : type == kVMapType ? "vmap" : nullptr;
            };
            t.LookupType = [](void* self, const char* name) noexcept -> uint32_t {
                ZTFAKE_COUNT(self, 19);
                if (!name)
                    return 0;
                return strcmp(name, "item") == 0 ? kItemType : strcmp(name, "vmap") == 0 ? kVMapType : 0;
            };
            t.Allocate = [](void* self, const char* name, void** out) noexcept {
                ZTFAKE_ENTER(self, 20);
                Object* made = nullptr;
                if (name && strcmp(name, "item") == 0)
                    made = new ItemPackets;
                else if (name && strcmp(name, "vmap") == 0)
                    made = new VMapPackets;
                if (!made)
                    return ZTe_NOTFOUND;
                *out = made->first();
                return ZTe_OK;
            };
            return t;
        }();
        add(kSelectionService, &table);
    }
    std::map<uint32_t, std::vector<void*>> m_selected;
    std::deque<std::pair<uint32_t, std::string>> m_mapPackets; // the "vmap" packets selected
};

} // namespace

// ---------------------------------------------------------------------------
// The engine

Engine::Engine()
    : m_global(new Global)
    , m_guids(new GuidService)
    , m_threads(new ThreadService)
    , m_types(new TypeTable)
{
    m_global->offer(kGuidService, m_guids);
    m_global->offer(kThreadService, m_threads);
}

Engine::~Engine()
{
    for (Object* o : m_services)
        o->release();
    if (m_sceneService)
        m_sceneService->release();
    if (m_selectionService)
        m_selectionService->release();
    m_threads->release();
    m_guids->release();
    m_global->release();
    delete m_types;
}

Object& Engine::offerSceneService()
{
    if (!m_sceneService) {
        m_sceneService = new SceneService(*m_types);
        m_global->offer(kSceneService, m_sceneService);
    }
    return *m_sceneService;
}

Object& Engine::offerSelectionService()
{
    if (!m_selectionService) {
        m_selectionService = new SelectionService;
        m_global->offer(kSelectionService, m_selectionService);
    }
    return *m_selectionService;
}

void Engine::select(void* itemIfc)
{
    auto& s = static_cast<SelectionService&>(offerSelectionService());
    s.m_selected[kItemType].push_back(Object::of(itemIfc));
}

void Engine::selectVertexMap(uint32_t type, const char* name)
{
    auto& s = static_cast<SelectionService&>(offerSelectionService());
    s.m_mapPackets.emplace_back(type, name ? name : "");
    s.m_selected[kVMapType].push_back(&s.m_mapPackets.back());
}

void Engine::adopt(Object* service)
{
    const auto* e = static_cast<const Entry*>(service->first());
    m_global->offer(e->guid, service);
    m_services.push_back(service);
}

Scene* Engine::newScene()
{
    return new Scene(*m_types);
}

// ---------------------------------------------------------------------------
// The module driver

ModuleDriver::ModuleDriver(ZtModuleCreateFn entry, Engine& engine)
{
    m_module = entry ? entry() : nullptr;
    if (!m_module)
        return;
    void* need = nullptr;
    auto* unk = static_cast<IZtUnknown*>(m_module);
    if (ZT_FAILED(unk->table->Query(m_module, &kNeedContext, &need)) || !need) {
        m_context = ZTe_NOINTERFACE;
        return;
    }
    m_context = static_cast<IZtNeedContext*>(need)->table->SetContext(need, engine.host());
    ReleaseIfc(need);
}

ModuleDriver::~ModuleDriver()
{
    release();
}

void ModuleDriver::release()
{
    ReleaseIfc(m_module);
    m_module = nullptr;
}

int32_t ModuleDriver::count() const
{
    void* tags = nullptr;
    if (!m_module
        || ZT_FAILED(static_cast<IZtUnknown*>(m_module)->table->Query(m_module, &kTagDescription, &tags)))
        return -1;
    const int32_t n = static_cast<IZtTagDescription*>(tags)->table->Count(tags);
    ReleaseIfc(tags);
    return n;
}

ZTresult ModuleDriver::describe(int32_t index, ZtTagEntry* out) const
{
    void* tags = nullptr;
    if (!m_module
        || ZT_FAILED(static_cast<IZtUnknown*>(m_module)->table->Query(m_module, &kTagDescription, &tags)))
        return ZTe_NOINTERFACE;
    const ZTresult code = static_cast<IZtTagDescription*>(tags)->table->Describe(tags, index, out);
    ReleaseIfc(tags);
    return code;
}

void* ModuleDriver::generate(const char* name, const ZtGUID& klass, ZTresult* code) const
{
    void* out = nullptr;
    ZTresult result = ZTe_FAILED;
    if (m_module) {
        void* module = nullptr;
        auto* unk = static_cast<IZtUnknown*>(m_module);
        if (ZT_SUCCEEDED(unk->table->Query(m_module, &kModule, &module))) {
            result = static_cast<IZtModule*>(module)->table->Generate(module, name, &klass, &out);
            ReleaseIfc(module);
        }
    }
    if (code)
        *code = result;
    return ZT_SUCCEEDED(result) ? out : nullptr;
}

} // namespace ztfake
