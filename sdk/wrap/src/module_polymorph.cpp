// module_polymorph.cpp -- server factories: interface records, instances and
// interface references, the shared query, add-reference and release slots,
// and the static tag tables of server classes.
#include <ztwrap/module.h>

#include <memory>

namespace {

// The lists of this file are doubly linked: `older` and `newer` link a node,
// `oldest` and `newest` are the list's ends. Callers hold the list's lock.
template <class T>
void LinkNewest(T*& oldest, T*& newest, T* node, T* T::*older, T* T::*newer)
{
    node->*newer = nullptr;
    node->*older = newest;
    (newest ? newest->*newer : oldest) = node;
    newest = node;
}

template <class T>
void Unlink(T*& oldest, T*& newest, T* node, T* T::*older, T* T::*newer)
{
    (node->*older ? node->*older->*newer : oldest) = node->*newer;
    (node->*newer ? node->*newer->*older : newest) = node->*older;
}

} // namespace

// ---------------------------------------------------------------------------
// Interfaces

CZtGenericPolymorph::~CZtGenericPolymorph()
{
    for (CZtInterfaceRecord* r = m_first; r;) {
        CZtInterfaceRecord* next = r->m_next;
        delete r;
        r = next;
    }
}

void CZtGenericPolymorph::addInterface(CZtInterfaceRecord* record)
{
    if (!record)
        return;
    auto* common = static_cast<IZtUnknownTable*>(record->m_table);
    common->Query = &CZtGenericPolymorph::Query;
    common->AddRef = &CZtGenericPolymorph::AddRef;
    common->Release = &CZtGenericPolymorph::Release;
    LinkNewest(m_first, m_last, record, &CZtInterfaceRecord::m_prev, &CZtInterfaceRecord::m_next);
}

CZtInterfaceRecord* CZtGenericPolymorph::findInterface(const ZtGUID* guid) const
{
    if (!guid || ZtGuidEqual(guid, &ZtGuids::Unknown))
        return m_first;
    for (CZtInterfaceRecord* r = m_first; r; r = r->m_next)
        if (ZtGuidEqual(&r->m_guid, guid))
            return r;
    return nullptr;
}

const ZtGUID* CZtGenericPolymorph::firstInterfaceGuid() const
{
    return m_first ? &m_first->m_guid : nullptr;
}

bool CZtGenericPolymorph::hasInstances() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_newest != nullptr;
}

// ---------------------------------------------------------------------------
// Instances and references

CZtInterfaceRef* CZtGenericPolymorph::newReference(CZtInstance* instance, CZtInterfaceRecord* record)
{
    auto* ref = new CZtInterfaceRef;
    ref->table = record->m_table;
    ref->record = record;
    ref->instance = instance;
    ref->object = instance->object;
    ref->count.store(1, std::memory_order_relaxed);
    instance->count.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_lock);
    LinkNewest(instance->oldestRef, instance->newestRef, ref, &CZtInterfaceRef::older,
               &CZtInterfaceRef::newer);
    return ref;
}

void* CZtGenericPolymorph::spawn(const ZtGUID* guid)
{
    CZtInterfaceRecord* record = findInterface(guid);
    if (!record)
        return nullptr;
    auto instance = std::make_unique<CZtInstance>();
    instance->polymorph = this;
    instance->oldestRef = instance->newestRef = nullptr;
    instance->count.store(0, std::memory_order_relaxed);
    instance->object = newObject();
    CZtInstance* inst = instance.get();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        LinkNewest(m_oldest, m_newest, inst, &CZtInstance::older, &CZtInstance::newer);
    }
    instance.release();
    try {
        return newReference(inst, record);
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            Unlink(m_oldest, m_newest, inst, &CZtInstance::older, &CZtInstance::newer);
        }
        void* object = inst->object;
        delete inst;
        deleteObject(object);
        throw;
    }
}

ZTresult CZtGenericPolymorph::Query(void* self, const ZtGUID* guid, void** out) noexcept
{
    if (!self || !out)
        return ZTe_INVALIDARG;
    auto* ref = static_cast<CZtInterfaceRef*>(self);
    CZtGenericPolymorph* poly = ref->instance->polymorph;
    CZtInterfaceRecord* record = poly->findInterface(guid);
    if (!record)
        return ZTe_NOINTERFACE;
    return ZtCatchCode([&] {
        *out = poly->newReference(ref->instance, record);
        return ZTe_OK;
    });
}

int32_t CZtGenericPolymorph::AddRef(void* self) noexcept
{
    auto* ref = static_cast<CZtInterfaceRef*>(self);
    ref->instance->count.fetch_add(1, std::memory_order_relaxed);
    return ref->count.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CZtGenericPolymorph::Release(void* self) noexcept
{
    auto* ref = static_cast<CZtInterfaceRef*>(self);
    CZtInstance* inst = ref->instance;
    const int32_t left = ref->count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left != 0) {
        inst->count.fetch_sub(1, std::memory_order_acq_rel);
        return left;
    }
    // The reference leaves its instance before the instance's count drops, so
    // the thread that ends the instance never meets a reference still linked.
    CZtGenericPolymorph* poly = inst->polymorph;
    {
        std::lock_guard<std::mutex> lock(poly->m_lock);
        Unlink(inst->oldestRef, inst->newestRef, ref, &CZtInterfaceRef::older, &CZtInterfaceRef::newer);
    }
    delete ref;
    if (inst->count.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 0;
    {
        std::lock_guard<std::mutex> lock(poly->m_lock);
        Unlink(poly->m_oldest, poly->m_newest, inst, &CZtInstance::older, &CZtInstance::newer);
    }
    void* object = inst->object;
    delete inst;
    poly->deleteObject(object);
    return 0;
}

// ---------------------------------------------------------------------------
// Static tag tables

int32_t ZtTagTableCount(const ZtTagEntry* table)
{
    int32_t n = 0;
    while (table && table[n].name)
        ++n;
    return n;
}

ZTresult ZtTagTableDescribe(const ZtTagEntry* table, int32_t index, ZtTagEntry* out)
{
    if (index < 0 || index >= ZtTagTableCount(table))
        return ZTe_OUTOFBOUNDS;
    if (!out)
        return ZTe_INVALIDARG;
    *out = table[index];
    return ZTe_OK;
}
