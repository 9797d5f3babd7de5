// module.h -- the plug-in side of the module protocol: the one module object
// of a plug-in file, the registration of its servers, and the server
// factories (polymorphs) that turn plain C++ classes into reference-counted
// objects of the engine's object model.
//
// A plug-in defines ZtModuleInit, which the first _IZtModule_Create call runs:
//
//   class MyLoader : public CZtImpl_Loader, public CZtImpl_TagDescription { ... };
//   void ZtModuleInit()
//   {
//       auto* p = new CZtPolymorph<MyLoader>;
//       p->addInterface(ZtLoaderInterface<MyLoader>());        // class interface first
//       p->addInterface(ZtTagDescriptionInterface<MyLoader>());
//       ZtAddServer("my.loader", p);                           // the module owns it now
//   }
//
// Guarantees:
// - No exception leaves a function table: a thrown CZtFailure becomes its
//   code, std::bad_alloc ZTe_OUTOFMEMORY, anything else ZTe_FAILED.
// - Reference counts are atomic and a polymorph's instance and reference
//   lists change under its own lock, so any thread may query, add and release
//   references. Interfaces are added while the polymorph is set up, before
//   its first instance.
// - Every plug-in file has its own module object, server list and global
//   cache (plug-ins link with --exclude-libs and -Bsymbolic).
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include <ztsdk.h>
#include <ztwrap/globals.h>
#include <ztwrap/guid.h>

// --- Thrown result codes -------------------------------------------------------

// A result code thrown as an exception; interface entries return it.
struct CZtFailure
{
    ZTresult code;
};

[[noreturn]] inline void ZtThrow(ZTresult code)
{
    throw CZtFailure{code};
}

// Runs the body of an interface entry that answers a result code.
template <class F>
ZTresult ZtCatchCode(F&& body) noexcept
{
    try {
        return body();
    } catch (const CZtFailure& f) {
        return f.code;
    } catch (const std::bad_alloc&) {
        return ZTe_OUTOFMEMORY;
    } catch (...) {
        return ZTe_FAILED;
    }
}

// Runs the body of an interface entry that answers a plain value; a failure
// answers the fallback.
template <class R, class F>
R ZtCatchValue(R fallback, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

// --- Interface records, instances and references -------------------------------

class CZtGenericPolymorph;
struct CZtInstance;

// One interface a polymorph offers: its GUID and its function table. Slots 0
// to 2 are written by addInterface, the others by the code that makes the
// record (see CZtInterface).
class CZtInterfaceRecord
{
public:
    virtual ~CZtInterfaceRecord() = default;
    const ZtGUID& guid() const { return m_guid; }
    const void* table() const { return m_table; }

protected:
    CZtInterfaceRecord(const ZtGUID& guid, void* table)
        : m_table(table)
        , m_guid(guid)
    {}

private:
    friend class CZtGenericPolymorph;
    CZtInterfaceRecord* m_next = nullptr; // added after this one
    CZtInterfaceRecord* m_prev = nullptr; // added before
    void* m_table;                        // the table below, in the derived record
    ZtGUID m_guid;
};

// An interface record with the table of one C interface.
template <class Table>
class CZtInterface : public CZtInterfaceRecord
{
public:
    explicit CZtInterface(const ZtGUID& guid)
        : CZtInterfaceRecord(guid, &slots)
    {}
    Table slots{};
};

// One interface pointer handed out: its address is the pointer. The table
// must stay the first field; the engine never reads past it.
struct CZtInterfaceRef
{
    const void* table;
    CZtInterfaceRef* newer; // the instance's next newer reference
    CZtInterfaceRef* older;
    CZtInterfaceRecord* record;
    CZtInstance* instance;
    void* object; // the implementation object
    std::atomic<int32_t> count;
};

// One live object made by spawn.
struct CZtInstance
{
    CZtGenericPolymorph* polymorph;
    CZtInstance* older;
    CZtInstance* newer;
    CZtInterfaceRef* oldestRef;
    CZtInterfaceRef* newestRef;
    void* object;
    std::atomic<int32_t> count; // the sum of its references' counts
};

// The implementation object behind an interface pointer of this library.
template <class T>
T* ZtImplOf(void* ifc)
{
    return static_cast<T*>(static_cast<CZtInterfaceRef*>(ifc)->object);
}

// --- Polymorphs ------------------------------------------------------------------

// A server factory: the interfaces of a class, and its live instances.
class CZtGenericPolymorph
{
public:
    CZtGenericPolymorph() = default;
    CZtGenericPolymorph(const CZtGenericPolymorph&) = delete;
    CZtGenericPolymorph& operator=(const CZtGenericPolymorph&) = delete;
    // Frees the interface records.
    virtual ~CZtGenericPolymorph();
    // A new implementation object for an instance.
    virtual void* newObject() = 0;
    // Ends an instance's implementation object.
    virtual void deleteObject(void* object) = 0;

    // Takes the record over: writes slots 0 to 2 and appends it.
    void addInterface(CZtInterfaceRecord* record);
    // A null GUID or the base GUID give the first record; null when none.
    CZtInterfaceRecord* findInterface(const ZtGUID* guid) const;
    bool testInterface(const ZtGUID* guid) const { return findInterface(guid) != nullptr; }
    // A new instance and its first reference, for the interface; null when
    // the polymorph has no such interface.
    void* spawn(const ZtGUID* guid);
    // The GUID of the first interface record (null when there is none).
    const ZtGUID* firstInterfaceGuid() const;
    // Whether any instance of this polymorph is alive.
    bool hasInstances() const;

    // The shared slots 0 to 2 of every table this library makes.
    static ZTresult Query(void* self, const ZtGUID* guid, void** out) noexcept;
    static int32_t AddRef(void* self) noexcept;
    static int32_t Release(void* self) noexcept;

private:
    CZtInterfaceRef* newReference(CZtInstance* instance, CZtInterfaceRecord* record);

    mutable std::mutex m_lock;       // the instance and reference lists
    CZtInstance* m_newest = nullptr; // newest live instance
    CZtInstance* m_oldest = nullptr; // oldest live instance
    CZtInterfaceRecord* m_first = nullptr;
    CZtInterfaceRecord* m_last = nullptr;
};

// The factory of a server class T (default constructible, virtual destructor).
template <class T>
class CZtPolymorph : public CZtGenericPolymorph
{
public:
    ~CZtPolymorph() override = default;
    void* newObject() override { return new T(); }
    void deleteObject(void* object) override { delete static_cast<T*>(object); }
};

// --- Slots bound to virtual methods ----------------------------------------------

// The entry of one slot: reaches the Base of the T behind the interface
// pointer and calls Method with the slot's arguments. A slot answering a
// result code returns what the method returns, or the code it throws
// (ZTe_OUTOFMEMORY for std::bad_alloc, ZTe_FAILED for anything else); a
// method without a result answers ZTe_OK there. A slot without a result
// swallows what the method throws; a slot answering a pointer or an unsigned
// value answers null or 0 when the method throws.
template <class T, class Base, auto Method, class R, class... A>
R ZtSlotEntry(void* self, A... args) noexcept
{
    Base* object = static_cast<Base*>(ZtImplOf<T>(self));
    auto call = [&] { return (object->*Method)(args...); };
    using M = decltype(call());
    if constexpr (std::is_void_v<R>) {
        try {
            call();
        } catch (...) {}
    } else if constexpr (std::is_same_v<R, ZTresult> && std::is_void_v<M>) {
        return ZtCatchCode([&] {
            call();
            return ZTe_OK;
        });
    } else if constexpr (std::is_same_v<R, ZTresult>) {
        return ZtCatchCode(call);
    } else {
        return ZtCatchValue<R>(R{}, call);
    }
}

// Fills a slot of an interface record's table with the entry of Method:
//   ZtBindSlot<T, CZtImpl_Command, &CZtImpl_Command::Execute>(r->slots.Execute);
// The method's parameters must take the slot's arguments.
template <class T, class Base, auto Method, class R, class... A>
void ZtBindSlot(R (*&slot)(void*, A...))
{
    slot = &ZtSlotEntry<T, Base, Method, R, A...>;
}

// A slot that answers a count: 0 when the method throws.
template <class T, class Base, auto Method, class R, class... A>
R ZtCountEntry(void* self, A... args) noexcept
{
    Base* object = static_cast<Base*>(ZtImplOf<T>(self));
    return ZtCatchValue<R>(R{}, [&] { return (object->*Method)(args...); });
}

template <class T, class Base, auto Method, class R, class... A>
void ZtBindCountSlot(R (*&slot)(void*, A...))
{
    slot = &ZtCountEntry<T, Base, Method, R, A...>;
}

// --- Implementation bases of the module interfaces ------------------------------

class CZtImpl_Module
{
public:
    virtual ~CZtImpl_Module() = default;
    virtual ZTresult generate(const char* /*name*/, const ZtGUID* /*guid*/, void** /*out*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual int32_t keepLoaded() { return 1; }
};

class CZtImpl_TagDescription
{
public:
    virtual ~CZtImpl_TagDescription() = default;
    virtual int32_t count() = 0;
    virtual ZTresult describe(int32_t /*index*/, ZtTagEntry* /*out*/) { return ZTe_NOTIMPL; }
};

class CZtImpl_NeedContext
{
public:
    virtual ~CZtImpl_NeedContext() = default;
    virtual ZTresult setContext(void* /*host*/) { return ZTe_NOTIMPL; }
};

// A server's static tag table ends with a record whose name is null.
int32_t ZtTagTableCount(const ZtTagEntry* table);
// Copies the record at the index; ZTe_OUTOFBOUNDS at or past the count.
ZTresult ZtTagTableDescribe(const ZtTagEntry* table, int32_t index, ZtTagEntry* out);

// A tag description answered from a static table (a namespace-scope array
// ended by a record whose name is null):
//   const ZtTagEntry kTags[] = {{"loader.dosPattern", "*.x", nullptr}, {}};
//   class MyLoader : public CZtImpl_Loader, public CZtImpl_TagTable<kTags> { ... };
template <const ZtTagEntry* Table>
class CZtImpl_TagTable : public CZtImpl_TagDescription
{
public:
    int32_t count() override { return ZtTagTableCount(Table); }
    ZTresult describe(int32_t index, ZtTagEntry* out) override
    {
        return ZtTagTableDescribe(Table, index, out);
    }
};

// Interface records for a class T deriving from the matching base.
template <class T>
CZtInterfaceRecord* ZtModuleInterface()
{
    auto* r = new CZtInterface<IZtModuleTable>(ZtGuids::Module);
    r->slots.Generate = [](void* self, const char* name, const ZtGUID* guid, void** out) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_Module*>(ZtImplOf<T>(self))->generate(name, guid, out); });
    };
    r->slots.KeepLoaded = [](void* self) noexcept {
        return ZtCatchValue<int32_t>(
            1, [&] { return static_cast<CZtImpl_Module*>(ZtImplOf<T>(self))->keepLoaded(); });
    };
    return r;
}

template <class T>
CZtInterfaceRecord* ZtTagDescriptionInterface()
{
    auto* r = new CZtInterface<IZtTagDescriptionTable>(ZtGuids::TagDescription);
    r->slots.Count = [](void* self) noexcept {
        return ZtCatchValue<int32_t>(
            0, [&] { return static_cast<CZtImpl_TagDescription*>(ZtImplOf<T>(self))->count(); });
    };
    r->slots.Describe = [](void* self, int32_t index, ZtTagEntry* out) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_TagDescription*>(ZtImplOf<T>(self))->describe(index, out); });
    };
    return r;
}

template <class T>
CZtInterfaceRecord* ZtNeedContextInterface()
{
    auto* r = new CZtInterface<IZtNeedContextTable>(ZtGuids::NeedContext);
    r->slots.SetContext = [](void* self, void* host) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_NeedContext*>(ZtImplOf<T>(self))->setContext(host); });
    };
    return r;
}

// --- The module object -------------------------------------------------------------

// The one module object of a plug-in file: its own polymorph offers IZtModule,
// IZtTagDescription (one "server" tag per registered server) and
// IZtNeedContext (the host object goes to the global cache).
class CZtThisModule final : public CZtImpl_Module,
                            public CZtImpl_TagDescription,
                            public CZtImpl_NeedContext,
                            public CZtGenericPolymorph,
                            public CZtGlobalCache
{
public:
    static CZtThisModule& instance();

    // Behind _IZtModule_Create: registers on the first successful call, then
    // answers a new IZtModule reference on a new instance (null on failure).
    void* create();
    // Appends a server; the module owns the polymorph from then on. Throws
    // ZTe_OUTOFMEMORY (forgetting every server) when the list cannot grow,
    // ZTe_INVALIDARG for a polymorph without interfaces.
    const ZtGUID* addServer(const char* name, CZtGenericPolymorph* polymorph);
    uint32_t serverCount() const { return static_cast<uint32_t>(m_servers.size()); }
    uint32_t serverCapacity() const { return m_capacity; }

    ZTresult generate(const char* name, const ZtGUID* guid, void** out) override;
    int32_t count() override;
    ZTresult describe(int32_t index, ZtTagEntry* out) override;
    ZTresult setContext(void* host) override;
    void* newObject() override { return this; }
    // The release of the last module reference frees the global cache.
    void deleteObject(void* object) override;

private:
    struct Server
    {
        CZtGenericPolymorph* polymorph;
        const char* name; // not copied: a literal
        const ZtGUID* guid;
    };
    static constexpr uint32_t kGrowth = 20;

    CZtThisModule();
    ~CZtThisModule() override;
    void forgetServers();

    std::mutex m_createLock;
    bool m_firstCall = true;
    std::vector<Server> m_servers;
    uint32_t m_capacity = 0;
};

// Each plug-in's own registration function.
void ZtModuleInit();

// Registers a server with the module object (see CZtThisModule::addServer).
const ZtGUID* ZtAddServer(const char* name, CZtGenericPolymorph* polymorph);
