// object.cpp -- counted fake objects: interfaces, the common slots, call
// counters and injected failures; GUID and code helpers.
#include <stdio.h>
#include <string.h>

#include <ztfake/object.h>

namespace ztfake {

bool SameGuid(const ZtGUID* a, const ZtGUID* b)
{
    return a == b || (a && b && memcmp(a, b, sizeof(ZtGUID)) == 0);
}

bool ParseGuid(const char* text, ZtGUID* out)
{
    if (!text || strlen(text) != 36)
        return false;
    unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    int end = 0;
    if (sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%n", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
               &b[4], &b[5], &b[6], &b[7], &end)
            != 11
        || end != 36)
        return false;
    out->Data1 = d1;
    out->Data2 = static_cast<uint16_t>(d2);
    out->Data3 = static_cast<uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        out->Data4[i] = static_cast<uint8_t>(b[i]);
    return true;
}

ZtGUID Guid(const char* text)
{
    ZtGUID g = {};
    ParseGuid(text, &g);
    return g;
}

std::string CodeText(uint32_t code)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

const IZtUnknownTable& UnknownTable()
{
    static const IZtUnknownTable table = {&Object::Query, &Object::AddRef, &Object::Release};
    return table;
}

void ReleaseIfc(void* ifc)
{
    if (ifc)
        static_cast<IZtUnknown*>(ifc)->table->Release(ifc);
}

// ---------------------------------------------------------------------------
// Objects

Object::Object(std::string kind)
    : m_kind(std::move(kind))
{}

Object::~Object() = default;

void* Object::add(const ZtGUID& guid, const void* table)
{
    m_entries.push_back(Entry{table, this, static_cast<int>(m_entries.size()), guid});
    return &m_entries.back();
}

const Entry* Object::find(const ZtGUID* guid) const
{
    static const ZtGUID base = Guid(ZT_GUID_UNKNOWN);
    if (m_entries.empty())
        return nullptr;
    if (!guid || SameGuid(guid, &base))
        return &m_entries.front();
    for (const Entry& e : m_entries)
        if (SameGuid(&e.guid, guid))
            return &e;
    return nullptr;
}

void* Object::entry(const ZtGUID& guid) const
{
    return const_cast<Entry*>(find(&guid));
}

void* Object::first() const
{
    return m_entries.empty() ? nullptr : const_cast<Entry*>(&m_entries.front());
}

void* Object::ref(const ZtGUID& guid)
{
    void* e = entry(guid);
    if (e)
        addRef();
    return e;
}

int32_t Object::addRef()
{
    return m_refs.fetch_add(1) + 1;
}

int32_t Object::release()
{
    const int32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

int Object::calls(const ZtGUID& guid, int slot) const
{
    const Entry* e = find(&guid);
    if (!e)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_calls.find({e->index, slot});
    return it == m_calls.end() ? 0 : it->second;
}

void Object::failSlot(const ZtGUID& guid, int slot, ZTresult code)
{
    const Entry* e = find(&guid);
    if (!e)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (code == ZTe_OK)
        m_failures.erase({e->index, slot});
    else
        m_failures[{e->index, slot}] = code;
}

void Object::clearFailures()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failures.clear();
}

bool Object::enter(void* self, int slot, ZTresult* injected)
{
    auto* e = static_cast<Entry*>(self);
    Object* o = e->owner;
    std::lock_guard<std::mutex> lock(o->m_lock);
    ++o->m_calls[{e->index, slot}];
    auto it = o->m_failures.find({e->index, slot});
    if (it == o->m_failures.end())
        return false;
    *injected = it->second;
    return true;
}

void Object::count(void* self, int slot)
{
    ZTresult ignored;
    enter(self, slot, &ignored);
}

ZTresult Object::query(int, const ZtGUID* guid, void** out)
{
    const Entry* e = find(guid);
    if (!e)
        return ZTe_NOINTERFACE;
    addRef();
    *out = const_cast<Entry*>(e);
    return ZTe_OK;
}

ZTresult Object::Query(void* self, const ZtGUID* guid, void** out) noexcept
{
    ZTFAKE_ENTER(self, 0);
    if (!out)
        return ZTe_INVALIDARG;
    auto* e = static_cast<Entry*>(self);
    return e->owner->query(e->index, guid, out);
}

int32_t Object::AddRef(void* self) noexcept
{
    ZTFAKE_COUNT(self, 1);
    return of(self)->addRef();
}

int32_t Object::Release(void* self) noexcept
{
    ZTFAKE_COUNT(self, 2);
    return of(self)->release();
}

} // namespace ztfake
