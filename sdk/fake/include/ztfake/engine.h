// engine.h -- the fake engine: a counted "global" object offering a chosen set
// of services (GUIDs, threads, scenes, selection), standalone objects a
// plug-in meets (messages, monitors), and a driver that plays the host's part
// of the module protocol for an entry point.
//
//   ztfake::Engine engine;                           // guidservice, threadservice
//   engine.offerSceneService();                      // and others on demand
//   ztfake::ModuleDriver module(&_IZtModule_Create, engine);
//   ASSERT_EQ(module.context(), ZTe_OK);             // SetContext answered
//   ... plug-in code reaches the services through ZtGetGlobal ...
//
// Extending: derive a service from Object, give it a table whose slots start
// with ZTFAKE_ENTER, and offer it with Engine::global().offer(guid, object).
#pragma once

#include <thread>
#include <vector>

#include <ztfake/object.h>

namespace ztfake {

class Scene;
class TypeTable;

// "guidservice": GUID names and canonical records.
class GuidService : public Object
{
public:
    GuidService();
    // Registers a name for a GUID text.
    void name(const char* name, const char* text);
    const ZtGUID* lookup(const char* nameOrText);
    const ZtGUID* canonical(const ZtGUID& guid);

private:
    std::mutex m_lock;
    std::deque<ZtGUID> m_records;
    std::map<std::string, const ZtGUID*> m_names;
};

// "threadservice": mutexes of std::mutex; the main thread is the one that
// made the service.
class ThreadService : public Object
{
public:
    ThreadService();
    int mutexesMade() const { return m_made.load(); }
    std::thread::id mainThread() const { return m_main; }

private:
    friend struct ThreadSlots;
    std::atomic<int> m_made{0};
    std::thread::id m_main;
};

// The host's "global" object: each query counts, and answers a reference to
// the offered service (or ZTe_NOINTERFACE).
class Global : public Object
{
public:
    Global();
    ~Global() override;
    // Offers the service for the GUID; the global keeps a reference.
    void offer(const ZtGUID& guid, Object* service);
    void withdraw(const ZtGUID& guid);
    int queries(const ZtGUID& guid) const;
    int queriesTotal() const;

protected:
    ZTresult query(int via, const ZtGUID* guid, void** out) override;

private:
    struct Offer
    {
        ZtGUID guid;
        Object* service;
    };
    mutable std::mutex m_offersLock;
    std::vector<Offer> m_offers;
    std::vector<std::pair<ZtGUID, int>> m_queries;
};

// "standard.monitor": counts steps; answers ZTe_ABORT from the given step on.
class Monitor : public Object
{
public:
    Monitor();
    void abortAt(int step) { m_abortAt = step; }
    uint32_t total() const { return m_total; }
    int steps() const { return m_steps; }

private:
    friend struct MonitorSlots;
    uint32_t m_total = 0;
    int m_steps = 0;
    int m_abortAt = -1;
};

// "message.internal": a code and a message-table reference with arguments.
// Tables other than those named known() fail SetMessage with ZTe_FAILED:
// "common", "test" and the tables given texts by a MessageService.
class Message : public Object
{
public:
    Message();
    ZTresult code() const { return m_code; }
    const std::string& table() const { return m_table; }
    const std::string& key() const { return m_key; }
    uint32_t number() const { return m_number; }
    const std::map<int, std::string>& arguments() const { return m_args; }
    static bool known(const char* table);
    static void addKnown(const char* table);

private:
    friend struct MessageSlots;
    ZTresult m_code = ZTe_OK;
    std::string m_table, m_key;
    uint32_t m_number = 0;
    std::map<int, std::string> m_args;
};

class Engine
{
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Global& global() { return *m_global; }
    // The global object's interface pointer, as the host hands it over.
    void* host() const { return m_global->first(); }
    GuidService& guids() { return *m_guids; }
    ThreadService& threads() { return *m_threads; }
    TypeTable& types() { return *m_types; }

    // Optional services, offered on first call.
    Object& offerSceneService();
    Object& offerSelectionService();
    // The "item" selection type's selected packets (items of a fake scene).
    void select(void* itemIfc);
    // Selects a vertex map: a "vmap" packet of the map's type and name, after
    // those selected before (the packet translation reads both).
    void selectVertexMap(uint32_t type, const char* name);

    // A new scene; the caller owns its reference (Scene::release).
    Scene* newScene();

    // The service of class S (a default-constructible Object, services.h),
    // made and offered on the global object under its first interface's
    // GUID on the first call; the engine keeps it until it ends.
    template <class S>
    S& service()
    {
        for (Object* o : m_services)
            if (auto* s = dynamic_cast<S*>(o))
                return *s;
        auto* s = new S;
        adopt(s);
        return *s;
    }
    // Offers a service under its first interface's GUID and keeps the
    // reference given.
    void adopt(Object* service);

private:
    Global* m_global;
    GuidService* m_guids;
    ThreadService* m_threads;
    TypeTable* m_types;
    Object* m_sceneService = nullptr;
    Object* m_selectionService = nullptr;
    std::vector<Object*> m_services;
};

// Plays the host: makes the module object through the entry point, hands it
// the engine's global object (SetContext), and releases the module reference
// at the end. Generate makes server instances as the host would.
class ModuleDriver
{
public:
    ModuleDriver(ZtModuleCreateFn entry, Engine& engine);
    ~ModuleDriver();
    ModuleDriver(const ModuleDriver&) = delete;
    ModuleDriver& operator=(const ModuleDriver&) = delete;

    void* module() const { return m_module; }
    // The result of SetContext (ZTe_FAILED when there was no module).
    ZTresult context() const { return m_context; }
    int32_t count() const;
    ZTresult describe(int32_t index, ZtTagEntry* out) const;
    // A new server instance (one reference for the caller), null on failure.
    void* generate(const char* name, const ZtGUID& klass, ZTresult* code = nullptr) const;
    // Releases the module reference now (the end of the module's life).
    void release();

private:
    void* m_module = nullptr;
    ZTresult m_context = ZTe_FAILED;
};

} // namespace ztfake
