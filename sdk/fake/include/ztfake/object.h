// object.h -- the base of every object of the fake engine that plug-in tests
// run against: a counted object with real C interface tables, call counters
// per interface slot, and failures injected per slot.
//
//   auto* item = new MyFake;                     // count 1, the test's
//   item->failSlot(ZtGuids::Item, 9, ZTe_FAILED); // SetName fails from now on
//   ...
//   EXPECT_EQ(item->calls(ZtGuids::Item, 9), 1);
//   item->release();
//
// A slot function starts with ZTFAKE_ENTER(self, slot) (slots answering a
// result code) or ZTFAKE_COUNT(self, slot) (the others). Objects are deleted
// by the release that ends their count. The fake links no engine library.
#pragma once

#include <stdint.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include <ztsdk.h>

namespace ztfake {

class Object;

// An interface pointer of a fake object: the engine's entry shape {table,
// object}, then the interface's index in its object.
struct Entry
{
    const void* table;
    Object* owner;
    int index;
    ZtGUID guid;
};

bool SameGuid(const ZtGUID* a, const ZtGUID* b);
// Reads a GUID text ("EE49B92D-AE82-...") into out; false when malformed.
bool ParseGuid(const char* text, ZtGUID* out);
ZtGUID Guid(const char* text);
// Four-character codes, most significant byte first ('MATR').
constexpr uint32_t Code(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
        | uint8_t(c[3]);
}
std::string CodeText(uint32_t code);

class Object
{
public:
    explicit Object(std::string kind);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Adds an interface; the table's slots 0 to 2 must be the common ones
    // (Object::Query, AddRef, Release). The first added answers a null or
    // base GUID. Returns the interface pointer.
    void* add(const ZtGUID& guid, const void* table);
    // The interface pointer for the GUID, no reference added; null when absent.
    void* entry(const ZtGUID& guid) const;
    void* first() const;
    // A new reference through the interface, null when absent.
    void* ref(const ZtGUID& guid);
    int32_t addRef();
    int32_t release();
    int32_t refs() const { return m_refs.load(); }
    const std::string& kind() const { return m_kind; }

    int calls(const ZtGUID& guid, int slot) const;
    // Every later call of the slot answers the code (ZTe_OK clears it).
    void failSlot(const ZtGUID& guid, int slot, ZTresult code);
    void clearFailures();

    // The object behind an interface pointer of the fake.
    static Object* of(void* ifc) { return ifc ? static_cast<Entry*>(ifc)->owner : nullptr; }
    template <class T>
    static T* as(void* ifc)
    {
        return dynamic_cast<T*>(of(ifc));
    }
    // Counts the call; true with the code when a failure is injected.
    static bool enter(void* self, int slot, ZTresult* injected);
    static void count(void* self, int slot);

    // The common slots.
    static ZTresult Query(void* self, const ZtGUID* guid, void** out) noexcept;
    static int32_t AddRef(void* self) noexcept;
    static int32_t Release(void* self) noexcept;

protected:
    // What a query answers; Global overrides it to hand out its services.
    virtual ZTresult query(int via, const ZtGUID* guid, void** out);

private:
    const Entry* find(const ZtGUID* guid) const;

    std::string m_kind;
    std::atomic<int32_t> m_refs{1};
    std::deque<Entry> m_entries;
    mutable std::mutex m_lock; // the counters and failures
    std::map<std::pair<int, int>, int> m_calls;
    std::map<std::pair<int, int>, ZTresult> m_failures;
};

// A table of the common slots alone, for objects that offer nothing else
// (the global object, test services).
const IZtUnknownTable& UnknownTable();

// Releases an interface pointer (any object model's), when not null.
void ReleaseIfc(void* ifc);

// A reference held by a test, released at the end of its scope.
class Hold
{
public:
    explicit Hold(void* ifc = nullptr)
        : m_ifc(ifc)
    {}
    ~Hold() { ReleaseIfc(m_ifc); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void* get() const { return m_ifc; }
    void** out()
    {
        ReleaseIfc(m_ifc);
        m_ifc = nullptr;
        return &m_ifc;
    }

private:
    void* m_ifc;
};

// Fills a slot with a function of its type that answers ZTe_NOTIMPL (null for
// pointers, nothing for void).
template <class F>
struct NotImpl;
template <class R, class... A>
struct NotImpl<R (*)(A...)>
{
    static R fn(A...) noexcept
    {
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else
            return static_cast<R>(ZTe_NOTIMPL);
    }
};
#define ZTFAKE_STUB(table, field) (table).field = &::ztfake::NotImpl<decltype((table).field)>::fn
#define ZTFAKE_COMMON(table)                                                                                 \
    do {                                                                                                     \
        (table).Query = &::ztfake::Object::Query;                                                            \
        (table).AddRef = &::ztfake::Object::AddRef;                                                          \
        (table).Release = &::ztfake::Object::Release;                                                        \
    } while (0)

} // namespace ztfake

#define ZTFAKE_ENTER(self, slot)                                                                             \
    do {                                                                                                     \
        ZTresult ztfake_injected_ = ZTe_OK;                                                                  \
        if (::ztfake::Object::enter(self, slot, &ztfake_injected_))                                          \
            return ztfake_injected_;                                                                         \
    } while (0)

#define ZTFAKE_COUNT(self, slot) ::ztfake::Object::count(self, slot)
