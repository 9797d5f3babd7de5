// object.h -- archived objects: the object base, run-time classes and the
// load table that owns what an archive reads.
//
// Every document class derives from `CObject` and is registered by name
// with TR_DECLARE_SERIAL / TR_IMPLEMENT_SERIAL, so that an archive can make
// it from the class name stored in a stream. Registration happens when the
// library is loaded and is undone when it is unloaded.
//
// Ownership: an object made by `CArchive::ReadObject` belongs to the
// archive's load table. Objects of one table point at each other with plain
// pointers (a stream may reference one object from many places, and even
// from itself). Whatever outlives the stream and keeps an object keeps the
// table: `CArchive::keep` answers a shared pointer that holds the whole
// table. "Deleting" an object read from a stream is only forgetting it; the
// table frees every object exactly once when its last holder lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <tallyreel/export.h>

class CArchive;
class CObject;
class suLoadTable;

// Set in a class's schema: objects of other stored schemas are read too
// (the reader asks the archive for the stored schema).
constexpr uint32_t VERSIONABLE_SCHEMA = 0x80000000u;

struct TALLYREEL_API CRuntimeClass
{
    const char* m_lpszClassName;
    uint32_t m_wSchema; // schema number, with VERSIONABLE_SCHEMA when set
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // The registered class of that name, or null.
    static const CRuntimeClass* FromName(std::string_view name);
};

// Registers a class for the life of the library (one static object per class).
class TALLYREEL_API suClassRegistration
{
public:
    explicit suClassRegistration(const CRuntimeClass* cls);
    ~suClassRegistration();
    suClassRegistration(const suClassRegistration&) = delete;
    suClassRegistration& operator=(const suClassRegistration&) = delete;

private:
    const CRuntimeClass* m_class;
};

class TALLYREEL_API CObject
{
public:
    CObject() = default;
    // A copy belongs to no load table, whoever owns the original.
    CObject(const CObject&) {}
    CObject& operator=(const CObject&) { return *this; }
    virtual ~CObject();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Reads (or writes) the object's fields. The base reads nothing.
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* staticClass() { return &classCObject; }

    // The load table that owns the object; null when none does.
    const suLoadTable* owningTable() const { return m_owningTable; }

private:
    friend class suLoadTable;
    const suLoadTable* m_owningTable = nullptr;
};

// What readers do where the document format deletes an object: an object
// that a load table owns is only forgotten (the stream may still refer to
// it, and the table frees it once); any other object is deleted. Safe in
// the destructors of objects a table is freeing: objects of that table,
// freed already or not, are recognised without being touched.
TALLYREEL_API void suDeleteObject(CObject* object);
// Whether the object is (or was) one of a load table that is freeing its
// objects on this thread; the object is not touched, as it may be gone.
// Destructors check it before they use a neighbour of their own table.
TALLYREEL_API bool suIsDyingObject(const CObject* object);

#define TR_RUNTIME_CLASS(cls) (&cls::class##cls)

// In the class body of a serialisable class.
#define TR_DECLARE_SERIAL(cls)                                                                               \
public:                                                                                                      \
    static const CRuntimeClass class##cls;                                                                   \
    static const CRuntimeClass* staticClass()                                                                \
    {                                                                                                        \
        return &class##cls;                                                                                  \
    }                                                                                                        \
    const CRuntimeClass* GetRuntimeClass() const override;                                                   \
    static CObject* CreateObject();

// In one source file; schema may include VERSIONABLE_SCHEMA. The
// registration object makes the class known by name while the library is
// loaded.
#define TR_IMPLEMENT_SERIAL(cls, base, schema)                                                               \
    CObject* cls::CreateObject()                                                                             \
    {                                                                                                        \
        return new cls;                                                                                      \
    }                                                                                                        \
    const CRuntimeClass cls::class##cls = {#cls, (schema), &cls::CreateObject, &base::class##base};          \
    const CRuntimeClass* cls::GetRuntimeClass() const                                                        \
    {                                                                                                        \
        return &cls::class##cls;                                                                             \
    }                                                                                                        \
    static const suClassRegistration s_registration_##cls(&cls::class##cls);

// The load table of one stream: every class and object the stream named, by
// its index in the stream, and ownership of the objects.
class TALLYREEL_API suLoadTable
{
public:
    struct Entry
    {
        const CRuntimeClass* cls; // null for the null entry and for objects
        uint32_t schema;          // stored schema of a class entry
        CObject* object;          // null for the null entry and for classes
    };

    suLoadTable();
    ~suLoadTable();
    suLoadTable(const suLoadTable&) = delete;
    suLoadTable& operator=(const suLoadTable&) = delete;

    size_t size() const { return m_entries.size(); }
    const Entry& at(size_t index) const { return m_entries[index]; }
    void addClass(const CRuntimeClass* cls, uint32_t schema);
    // Takes ownership and gives the object the next index.
    void addObject(std::unique_ptr<CObject> object);
    // Takes ownership of an object that has no index of its own (one a
    // reader made while reading this table's stream).
    CObject* adopt(std::unique_ptr<CObject> object);
    bool owns(const CObject* object) const;

private:
    friend bool suIsDyingObject(const CObject* object);
    // While the table is being destroyed: whether the object is (or was) one
    // of its own, found without touching the object.
    bool isDyingMember(const CObject* object) const;

    std::vector<Entry> m_entries;
    std::vector<std::unique_ptr<CObject>> m_owned;
    // Set while the table is being destroyed.
    const suLoadTable* m_outerDying = nullptr;
    std::vector<const CObject*> m_dying;
    mutable std::vector<const CObject*> m_dyingSorted;
};
