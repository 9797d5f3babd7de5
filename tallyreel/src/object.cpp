// object.cpp -- the class registry, the object base and the load table.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include <tallyreel/object.h>

namespace {

struct Registry
{
    std::mutex mutex;
    std::map<std::string, const CRuntimeClass*, std::less<>> classes;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // outlives every static registration
    return *registry;
}

} // namespace

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

suClassRegistration::suClassRegistration(const CRuntimeClass* cls)
    : m_class(cls)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes[cls->m_lpszClassName] = cls;
}

suClassRegistration::~suClassRegistration()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(m_class->m_lpszClassName);
    if (it != r.classes.end() && it->second == m_class)
        r.classes.erase(it);
}

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFF, nullptr, nullptr};

CObject::~CObject() = default;
const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}
void CObject::Serialize(CArchive&) {}

namespace {

// The load tables being destroyed on this thread, innermost first (through
// their m_outerDying).
thread_local const suLoadTable* t_dyingTables = nullptr;

} // namespace

bool suIsDyingObject(const CObject* object)
{
    for (const suLoadTable* t = t_dyingTables; t; t = t->m_outerDying)
        if (t->isDyingMember(object))
            return true;
    return false;
}

void suDeleteObject(CObject* object)
{
    if (!object || suIsDyingObject(object))
        return;
    if (!object->owningTable())
        delete object;
}

suLoadTable::suLoadTable()
{
    m_entries.push_back({nullptr, 0, nullptr});
}

suLoadTable::~suLoadTable()
{
    m_dying.reserve(m_owned.size());
    for (const auto& o : m_owned)
        m_dying.push_back(o.get());
    m_outerDying = t_dyingTables;
    t_dyingTables = this;
    // Newest first, so an object goes before the objects it was read after.
    for (size_t i = m_owned.size(); i-- > 0;)
        m_owned[i].reset();
    t_dyingTables = m_outerDying;
}

bool suLoadTable::isDyingMember(const CObject* object) const
{
    if (m_dyingSorted.size() != m_dying.size()) {
        m_dyingSorted = m_dying;
        std::sort(m_dyingSorted.begin(), m_dyingSorted.end());
    }
    return std::binary_search(m_dyingSorted.begin(), m_dyingSorted.end(), object);
}

void suLoadTable::addClass(const CRuntimeClass* cls, uint32_t schema)
{
    m_entries.push_back({cls, schema, nullptr});
}

void suLoadTable::addObject(std::unique_ptr<CObject> object)
{
    CObject* p = object.get();
    p->m_owningTable = this;
    m_owned.push_back(std::move(object)); // owned first: a failure below leaves no object unowned
    m_entries.push_back({nullptr, 0, p});
}

CObject* suLoadTable::adopt(std::unique_ptr<CObject> object)
{
    CObject* p = object.get();
    if (p) {
        p->m_owningTable = this;
        m_owned.push_back(std::move(object));
    }
    return p;
}

bool suLoadTable::owns(const CObject* object) const
{
    return object && object->owningTable() == this;
}
