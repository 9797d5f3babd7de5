// impl.h -- implementation bases of the interfaces a plug-in server offers
// (loaders, savers, visitors) and the visitor classes that walk the elements
// of a mesh.
//
// A server class derives from the bases of its interfaces and overrides what
// it supports; the rest answers ZTe_NOTIMPL. Its polymorph gets one interface
// record per base (ZtLoaderInterface<T>() and so on, module.h), whose slots
// call the virtual methods; a result code thrown by a method is the slot's
// result. The engine's SaverVerify takes ZTe_NOTIMPL as yes, so a saver
// without verify is offered; a loader without loadInstance cannot load as a
// new object.
//
// Walking elements: derive from CZtImpl_AbstractVisitor and pass it to an
// accessor wrapper's Enum (mesh.h); evaluate runs once per element, and a
// failure result stops the walk and becomes its result.
#pragma once

#include <utility>

#include <ztwrap/module.h>

class CZtImpl_Loader
{
public:
    virtual ~CZtImpl_Loader() = default;
    virtual ZTresult recognize(ZtLoadRequest* /*request*/) { return ZTe_NOTIMPL; }
    virtual ZTresult loadInstance(ZtLoadRequest* /*request*/, void** /*out*/) { return ZTe_NOTIMPL; }
    virtual ZTresult load(ZtLoadRequest* /*request*/, void* /*destination*/) { return ZTe_NOTIMPL; }
    virtual ZTresult cleanup(ZtLoadRequest* /*request*/) { return ZTe_NOTIMPL; }
};

class CZtImpl_Saver
{
public:
    virtual ~CZtImpl_Saver() = default;
    virtual ZTresult verify(void* /*source*/, void* /*message*/) { return ZTe_NOTIMPL; }
    virtual ZTresult save(void* /*source*/, const char* /*path*/, void* /*monitor*/) { return ZTe_NOTIMPL; }
};

// The implementation base of IZtVisitor.
class CZtImpl_Visitor
{
public:
    virtual ~CZtImpl_Visitor() = default;
    virtual ZTresult evaluate() { return ZTe_NOTIMPL; }
};

// What plug-in code derives from to walk elements; a plain object.
class CZtImpl_AbstractVisitor
{
public:
    virtual ~CZtImpl_AbstractVisitor() = default;
    virtual ZTresult evaluate() = 0;
};

// Calls a plug-in visitor (not owned).
class CZtGenericVisitor
{
public:
    explicit CZtGenericVisitor(CZtImpl_AbstractVisitor* visitor = nullptr)
        : m_visitor(visitor)
    {}
    virtual ~CZtGenericVisitor() = default;
    virtual ZTresult evaluate() { return m_visitor->evaluate(); }
    void setVisitor(CZtImpl_AbstractVisitor* visitor) { m_visitor = visitor; }

private:
    CZtImpl_AbstractVisitor* m_visitor;
};

template <class T>
CZtInterfaceRecord* ZtLoaderInterface()
{
    auto* r = new CZtInterface<IZtLoaderTable>(ZtGuids::Loader);
    r->slots.Recognize = [](void* self, ZtLoadRequest* request) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_Loader*>(ZtImplOf<T>(self))->recognize(request); });
    };
    r->slots.LoadObject = [](void* self, ZtLoadRequest* request, void** out) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_Loader*>(ZtImplOf<T>(self))->loadInstance(request, out); });
    };
    r->slots.LoadInto = [](void* self, ZtLoadRequest* request, void* destination) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_Loader*>(ZtImplOf<T>(self))->load(request, destination); });
    };
    r->slots.Cleanup = [](void* self, ZtLoadRequest* request) noexcept {
        return ZtCatchCode([&] { return static_cast<CZtImpl_Loader*>(ZtImplOf<T>(self))->cleanup(request); });
    };
    return r;
}

template <class T>
CZtInterfaceRecord* ZtSaverInterface()
{
    auto* r = new CZtInterface<IZtSaverTable>(ZtGuids::Saver);
    r->slots.Verify = [](void* self, void* source, void* message) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_Saver*>(ZtImplOf<T>(self))->verify(source, message); });
    };
    r->slots.Save = [](void* self, void* source, const char* path, void* monitor) noexcept {
        return ZtCatchCode(
            [&] { return static_cast<CZtImpl_Saver*>(ZtImplOf<T>(self))->save(source, path, monitor); });
    };
    return r;
}

template <class T>
CZtInterfaceRecord* ZtVisitorInterface()
{
    auto* r = new CZtInterface<IZtVisitorTable>(ZtGuids::Visitor);
    r->slots.Evaluate = [](void* self) noexcept {
        return ZtCatchCode([&] { return static_cast<CZtImpl_Visitor*>(ZtImplOf<T>(self))->evaluate(); });
    };
    return r;
}

// A polymorph that is itself the one instance it serves, for the length of
// one call: it offers IZtVisitor, whose Evaluate calls the T member's
// evaluate. Its destructor releases the reference it made; the engine must
// not keep one past the call.
template <class T>
class CZtInst_OneVisitor : public CZtGenericPolymorph, public CZtImpl_Visitor
{
public:
    template <class... A>
    explicit CZtInst_OneVisitor(A&&... args)
        : m_inner(std::forward<A>(args)...)
    {
        addInterface(ZtVisitorInterface<CZtInst_OneVisitor>());
        m_ref = spawn(nullptr);
    }
    ~CZtInst_OneVisitor() override
    {
        if (m_ref)
            CZtGenericPolymorph::Release(m_ref);
        m_ref = nullptr;
    }
    // The held IZtVisitor interface; no reference added.
    void* visitorInterface() const { return m_ref; }
    T& inner() { return m_inner; }

    ZTresult evaluate() override { return m_inner.evaluate(); }
    void* newObject() override { return this; }
    void deleteObject(void*) override {}

private:
    void* m_ref = nullptr;
    T m_inner;
};
