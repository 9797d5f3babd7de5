// localize.h -- the root of every interface wrapper: a wrapper knows its
// interface's GUID and owns exactly one reference to the interface it holds.
//
//   CZtUser_Item item;                 // unbound
//   if (item.adopt(objectFromEngine))  // takes over the engine's reference
//       item.SetName("Cube");          // forwards to the interface's slot
//
// Guarantees:
// - bind queries the object for the wrapper's interface before releasing the
//   old one, so binding again to the held object works; a failed bind, adopt
//   or bindFrom leaves the wrapper unbound.
// - adopt releases the handed-over reference in every case.
// - Forwarding methods call the slot through the held pointer without testing
//   it: test isBound where binding can fail.
// - A wrapper holds no lock and belongs to the thread that uses it; it cannot
//   be copied.
#pragma once

#include <ztsdk.h>
#include <ztwrap/globals.h>
#include <ztwrap/guid.h>

class CZtLocalizedObject
{
public:
    virtual ~CZtLocalizedObject() = default;
    virtual bool bind(void* object) = 0;
    virtual bool adopt(void* object) = 0;
    virtual bool bindFrom(const CZtLocalizedObject& other) = 0;
    virtual bool isBound() const = 0;
    virtual void unbind() = 0;
    // A new reference to the held interface; ZTe_NOTFOUND when unbound.
    virtual ZTresult getRef(void** out) = 0;
    // The held interface pointer, no reference added; null when unbound.
    virtual void* pointer() const = 0;
};

template <class I>
class CZtLocalize : public CZtLocalizedObject
{
public:
    ~CZtLocalize() override
    {
        if (m_ifc)
            releaseOf(m_ifc);
        m_ifc = nullptr;
    }
    CZtLocalize(const CZtLocalize&) = delete;
    CZtLocalize& operator=(const CZtLocalize&) = delete;

    bool bind(void* object) override
    {
        void* got = nullptr;
        if (!object || ZT_FAILED(static_cast<IZtUnknown*>(object)->table->Query(object, &m_guid, &got))
            || !got) {
            unbind();
            return false;
        }
        unbind();
        m_ifc = static_cast<I*>(got);
        return true;
    }
    bool adopt(void* object) override
    {
        if (!object) {
            unbind();
            return false;
        }
        bind(object);
        releaseOf(object);
        return isBound();
    }
    bool bindFrom(const CZtLocalizedObject& other) override { return bind(other.pointer()); }
    bool isBound() const override { return m_ifc != nullptr; }
    void unbind() override
    {
        if (m_ifc) {
            I* held = m_ifc;
            m_ifc = nullptr;
            releaseOf(held);
        }
    }
    ZTresult getRef(void** out) override
    {
        if (!isBound())
            return ZTe_NOTFOUND;
        if (!out)
            return ZTe_INVALIDARG;
        m_ifc->table->AddRef(m_ifc);
        *out = m_ifc;
        return ZTe_OK;
    }
    void* pointer() const override { return m_ifc; }

    // The held interface, typed.
    I* ifc() const { return m_ifc; }
    const ZtGUID& guid() const { return m_guid; }

protected:
    explicit CZtLocalize(const ZtGUID& guid)
        : m_guid(guid)
    {}

    I* m_ifc = nullptr;
    ZtGUID m_guid;

private:
    static void releaseOf(void* ifc) { static_cast<IZtUnknown*>(ifc)->table->Release(ifc); }
};

// One forwarding method of a wrapper: calls the slot of that name through the
// held interface, the interface first, the arguments and result unchanged.
#define ZT_FORWARD(op)                                                                                       \
    template <class... A>                                                                                    \
    auto op(A... args) const                                                                                 \
    {                                                                                                        \
        return this->m_ifc->table->op(this->m_ifc, args...);                                                 \
    }

// Runs an operation that hands out an object through its last argument: on
// a failure result false and the target untouched (a stray object is
// released), otherwise the target's adopt of the object.
template <class F>
bool ZtAdoptFrom(CZtLocalizedObject& target, F&& call)
{
    void* object = nullptr;
    if (ZT_FAILED(call(&object))) {
        if (object)
            static_cast<IZtUnknown*>(object)->table->Release(object);
        return false;
    }
    return target.adopt(object);
}

// A global service of the host, borrowed from the module's cache: the wrapper
// holds no reference and its destructor does nothing.
template <class S>
class CZtServiceUser
{
public:
    explicit CZtServiceUser(const ZtGUID& guid);
    // Fetches the pointer again from the cache.
    void set();
    bool isBound() const { return m_ifc != nullptr; }
    S* pointer() const { return m_ifc; }

protected:
    S* m_ifc = nullptr;
    ZtGUID m_guid;
};

template <class S>
CZtServiceUser<S>::CZtServiceUser(const ZtGUID& guid)
    : m_guid(guid)
{
    set();
}

template <class S>
void CZtServiceUser<S>::set()
{
    m_ifc = static_cast<S*>(ZtGetGlobal(&m_guid));
}
