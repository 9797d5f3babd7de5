// servers.h -- implementation bases of the server interfaces that the
// format, script and sample plug-ins implement (commands, attribute lists,
// messages, preset-browser servers, packages and their instances, render
// snapshot sources, surfaces and instances, 3D view items, selection
// listeners, string tags, value textures, channel user-interface rules and
// text script interpreters), the record makers that reach them, and a
// preset-browser server that forwards to another.
//
// A server class derives from the bases of the interfaces it implements and
// overrides the operations it supports; every other operation answers the
// base's default (ZTe_NOTIMPL unless a base says otherwise; operations
// without a result do nothing). Operation n of a base is slot n + 2 of the
// interface's table. Its polymorph gets one record per interface, the
// server's class interface first:
//
//   class MyCommand : public CZtImpl_Command, public CZtImpl_TagTable<kTags> { ... };
//   auto* p = new CZtPolymorph<MyCommand>;
//   p->addInterface(ZtCommandInterface<MyCommand>());
//   p->addInterface(ZtTagDescriptionInterface<MyCommand>());
//
// The entries follow ZtBindSlot (module.h): a result code thrown by an
// operation is the entry's result, std::bad_alloc ZTe_OUTOFMEMORY, and
// nothing else crosses the table. Each interface's handle reaches the one
// object through its own base.
//
// The bases list the operations of the engine's tables in the tables' order
// (the C headers of sdk/include). Where the engine's table has more slots
// than a plug-in needs, the base has them too, with the default answer.
#pragma once

#include <ztwrap/clients.h>
#include <ztwrap/module.h>

// --- Commands, attribute lists and messages -----------------------------------------

class CZtImpl_Command
{
public:
    virtual ~CZtImpl_Command() = default;
    virtual ZTresult Tag(uint16_t* /*tag*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Name(const char** /*name*/) { return ZTe_NOTIMPL; }
    virtual ZTresult UserName(const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ButtonName(const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Desc(const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Tooltip(const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Help(const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Example(const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Icon(const char** /*name*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Flags(uint32_t* /*flags*/) { return ZTe_NOTIMPL; }
    virtual ZTresult PostExecFlags(uint32_t* /*flags*/) { return ZTe_NOTIMPL; }
    virtual ZTresult PostExecBehaviorFlags(uint32_t* /*flags*/) { return ZTe_NOTIMPL; }
    virtual ZTresult PostExecHints(uint32_t* /*hints*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SandboxGUID(const ZtGUID** /*guid*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Message(void** /*message*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Enable(void* /*message*/) { return ZTe_NOTIMPL; }
    // A command container asks each of its commands in turn with the codes
    // it holds and uses the first that does not answer a failure.
    virtual ZTresult ContainerAccept(void* /*codes*/) { return ZTe_NOTIMPL; }
    virtual void Interact() {}
    // Called for every execution right before Execute; a failure code left
    // in the command's message stops the execution.
    virtual void PreExecute() {}
    virtual void Execute(int32_t /*flags*/) {}
    virtual ZTresult ToggleArg(int32_t* /*index*/, void** /*value*/, int32_t* /*kind*/,
                               const char** /*typeName*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult ArgFlags(int32_t /*index*/, uint32_t* /*flags*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgClear(int32_t /*index*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgResetAll() { return ZTe_NOTIMPL; }
    virtual ZTresult ArgSetDatatypes() { return ZTe_NOTIMPL; }
    virtual ZTresult ArgUserName(int32_t /*index*/, const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgDesc(int32_t /*index*/, const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgExample(int32_t /*index*/, const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgType(int32_t /*index*/, const char** /*typeName*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgTypeUserName(int32_t /*index*/, const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgTypeDesc(int32_t /*index*/, const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgOptionUserName(int32_t /*index*/, int32_t /*option*/, const char** /*text*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult ArgOptionDesc(int32_t /*index*/, int32_t /*option*/, const char** /*text*/)
    {
        return ZTe_NOTIMPL;
    }
    // The argument callbacks: set-up, an argument's value was set, an
    // argument's enable state.
    virtual ZTresult ArgSetup() { return ZTe_NOTIMPL; }
    virtual ZTresult ArgChanged(int32_t /*index*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ArgEnable(int32_t /*index*/) { return ZTe_NOTIMPL; }
    // ZTe_NOTIMPL lets the engine parse the text.
    virtual ZTresult ArgParseString(int32_t /*index*/, const char* /*text*/) { return ZTe_NOTIMPL; }
    // ZTe_NOTIMPL: the engine resets the arguments and copies them one by one.
    virtual ZTresult Copy(void* /*source*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Query(int32_t /*index*/, void* /*values*/) { return ZTe_NOTIMPL; }
    virtual ZTresult NotifyAddClient(int32_t /*index*/, void* /*client*/) { return ZTe_NOTIMPL; }
    virtual ZTresult NotifyRemoveClient(void* /*client*/) { return ZTe_NOTIMPL; }
};

class CZtImpl_Attributes
{
public:
    virtual ~CZtImpl_Attributes() = default;
    virtual int32_t Count() { return 0; }
    virtual ZTresult Name(uint32_t /*index*/, const char** /*name*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Lookup(const char* /*name*/, uint32_t* /*index*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Type(uint32_t /*index*/, int32_t* /*kind*/) { return ZTe_NOTIMPL; }
    virtual ZTresult TypeName(uint32_t /*index*/, const char** /*name*/) { return ZTe_NOTIMPL; }
    virtual const void* Hints(uint32_t /*index*/) { return nullptr; }
    virtual ZTresult Value(uint32_t /*index*/, void** /*value*/, int32_t /*writable*/) { return ZTe_NOTIMPL; }
    virtual ZTresult GetInt(uint32_t /*index*/, int32_t* /*value*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SetInt(uint32_t /*index*/, int32_t /*value*/) { return ZTe_NOTIMPL; }
    virtual ZTresult GetFlt(uint32_t /*index*/, double* /*value*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SetFlt(uint32_t /*index*/, double /*value*/) { return ZTe_NOTIMPL; }
    virtual ZTresult GetString(uint32_t /*index*/, char* /*buffer*/, int32_t /*size*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SetString(uint32_t /*index*/, const char* /*text*/) { return ZTe_NOTIMPL; }
};

class CZtImpl_Message
{
public:
    virtual ~CZtImpl_Message() = default;
    virtual ZTresult Code() { return ZTe_NOTIMPL; }
    virtual ZTresult SetCode(ZTresult /*code*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SetMessage(const char* /*table*/, const char* /*key*/, uint32_t /*number*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult SetArgumentInt(int32_t /*argument*/, int32_t /*value*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SetArgumentFloat(int32_t /*argument*/, double /*value*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SetArgumentString(int32_t /*argument*/, const char* /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SetArgumentObject(int32_t /*argument*/, void* /*object*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Reset() { return ZTe_NOTIMPL; }
    virtual ZTresult Table(const char** /*table*/) { return ZTe_NOTIMPL; }
    // The message's key.
    virtual ZTresult Name(const char** /*key*/) { return ZTe_NOTIMPL; }
};

// --- Preset-browser servers --------------------------------------------------------

class CZtImpl_PresetBrowserServer
{
public:
    virtual ~CZtImpl_PresetBrowserServer() = default;
    virtual ZTresult Recognize(const char* /*path*/, const ZtGUID** /*destination*/) { return ZTe_NOTIMPL; }
    virtual ZTresult DestinationTypes(const ZtGUID* const** /*list*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Apply(const char* /*path*/, void* /*destination*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Do(const char* /*path*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot7(void* /*a*/, void* /*b*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot8(void** /*out*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot9(void** /*out*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot10(void* /*a*/, void* /*b*/, void* /*c*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Metrics(void* /*a*/, void* /*b*/, void* /*c*/, void* /*d*/, void* /*e*/, void* /*f*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult Slot12(void* /*a*/, void* /*b*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot13(void* /*a*/) { return ZTe_NOTIMPL; }
};

// A preset-browser server that passes every operation to another server
// with the same arguments and returns its answer (ZTe_NOTIMPL included). The
// derived class binds `wrapped` when it is made, before any operation is
// called, and overrides what it handles itself; the destructor releases the
// wrapped server.
class CZtProxy_PresetBrowserServer : public CZtImpl_PresetBrowserServer
{
public:
    ~CZtProxy_PresetBrowserServer() override = default;
    ZTresult Recognize(const char* path, const ZtGUID** destination) override
    {
        return wrapped.Recognize(path, destination);
    }
    ZTresult DestinationTypes(const ZtGUID* const** list) override { return wrapped.DestinationTypes(list); }
    ZTresult Apply(const char* path, void* destination) override { return wrapped.Apply(path, destination); }
    ZTresult Do(const char* path) override { return wrapped.Do(path); }
    ZTresult Slot7(void* a, void* b) override { return wrapped.Slot7(a, b); }
    ZTresult Slot8(void** out) override { return wrapped.Slot8(out); }
    ZTresult Slot9(void** out) override { return wrapped.Slot9(out); }
    ZTresult Slot10(void* a, void* b, void* c) override { return wrapped.Slot10(a, b, c); }
    ZTresult Metrics(void* a, void* b, void* c, void* d, void* e, void* f) override
    {
        return wrapped.Metrics(a, b, c, d, e, f);
    }
    ZTresult Slot12(void* a, void* b) override { return wrapped.Slot12(a, b); }
    ZTresult Slot13(void* a) override { return wrapped.Slot13(a); }

protected:
    CZtLoc_PresetBrowserServer wrapped;
};

// --- Packages and their instances --------------------------------------------------

class CZtImpl_Package
{
public:
    virtual ~CZtImpl_Package() = default;
    virtual ZTresult DefineChannels(void* /*addChannel*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SpawnInstance(void** /*instance*/) { return ZTe_NOTIMPL; }
    // ZTe_TRUE (0) when the package's instances offer the interface, ZTe_FALSE when not.
    virtual ZTresult HasInterface(const ZtGUID* /*guid*/) { return ZTe_NOTIMPL; }
    virtual ZTresult AfterSceneLoad(void* /*scene*/) { return ZTe_NOTIMPL; }
};

class CZtImpl_PackageInstance
{
public:
    virtual ~CZtImpl_PackageInstance() = default;
    virtual ZTresult Initialize(void* /*item*/, void* /*super*/) { return ZTe_NOTIMPL; }
    virtual void Teardown() {}
    virtual ZTresult ItemDefaultName(char* /*buffer*/, int32_t /*size*/) { return ZTe_NOTIMPL; }
    // The item type of a duplicate; 0 keeps the item's own.
    virtual int32_t DuplicateType() { return ZTe_OK; }
    virtual ZTresult AcceptsParent(void* /*parent*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ItemAdded(void* /*from*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ItemAddedDeferred() { return ZTe_NOTIMPL; }
    virtual ZTresult DeferredComplete() { return ZTe_NOTIMPL; }
    virtual void ItemRemoving() {}
};

// --- Render snapshot sources, surfaces and instances ----------------------------------

class CZtImpl_TableauSurface
{
public:
    virtual ~CZtImpl_TableauSurface() = default;
    virtual ZTresult SurfaceBounds(float* /*box*/) { return ZTe_NOTIMPL; }
    virtual uint32_t CountFeatures(uint32_t /*type*/) { return 0; }
    virtual ZTresult FeatureName(uint32_t /*type*/, uint32_t /*index*/, const char** /*name*/)
    {
        return ZTe_OUTOFBOUNDS;
    }
    virtual ZTresult SetVertexLayout(void* /*vertex*/) { return ZTe_NOTIMPL; }
    virtual ZTresult SampleElement(const float* /*box*/, float /*scale*/, void* /*soup*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult Slot8(void** /*out*/) { return ZTe_NOTIMPL; }
};

class CZtImpl_TableauSource
{
public:
    virtual ~CZtImpl_TableauSource() = default;
    virtual ZTresult AddElements(void* /*tableau*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot4(void* /*tableau*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot5(void* /*a*/, void* /*b*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot6(void* /*a*/, void* /*b*/) { return ZTe_NOTIMPL; }
    virtual ZTresult PreviewNeedsUpdate(int32_t /*channel*/, int32_t* /*flags*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot8(void* /*a*/) { return ZTe_NOTIMPL; }
};

class CZtImpl_TableauInstance
{
public:
    virtual ~CZtImpl_TableauInstance() = default;
    virtual ZTresult Properties(void* /*vector*/) { return ZTe_OK; }
    virtual ZTresult InstanceTransform(int32_t /*end*/, double* /*position*/, double* /*matrix*/)
    {
        return ZTe_NOTIMPL;
    }
};

// --- 3D views, selections and tags ----------------------------------------------------

class CZtImpl_ViewItem3D
{
public:
    virtual ~CZtImpl_ViewItem3D() = default;
    virtual ZTresult DrawItem(void* /*channels*/, void* /*stroke*/, int32_t /*flags*/,
                              const double* /*colour*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult Slot4(void* /*channels*/, void* /*stroke*/, int32_t /*flags*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot5(void* /*channels*/, void* /*stroke*/, int32_t /*flags*/) { return ZTe_NOTIMPL; }
    virtual ZTresult CountHandles(int32_t* /*count*/) { return ZTe_NOTIMPL; }
    virtual ZTresult DescribeHandle(int32_t /*index*/, int32_t* /*kind*/, double* /*minimum*/,
                                    double* /*maximum*/, double* /*record*/, double* /*vector*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult HandleChannel(int32_t /*index*/, int32_t* /*channel*/) { return ZTe_NOTIMPL; }
    virtual ZTresult HandleValueToPosition(int32_t /*index*/, double /*value*/, double* /*position*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult HandlePositionToValue(int32_t /*index*/, const double* /*position*/, double* /*value*/)
    {
        return ZTe_NOTIMPL;
    }
};

class CZtImpl_SelectionListener
{
public:
    virtual ~CZtImpl_SelectionListener() = default;
    virtual void CurrentType(uint32_t /*type*/) {}
    virtual void Added(uint32_t /*type*/, void* /*packet*/) {}
    virtual void Removed(uint32_t /*type*/, void* /*packet*/) {}
    virtual void Time(double /*time*/) {}
    virtual void TimeRange(uint32_t /*type*/) {}
};

class CZtImpl_StringTag
{
public:
    virtual ~CZtImpl_StringTag() = default;
    virtual ZTresult Get(uint32_t /*type*/, const char** /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Set(uint32_t /*type*/, const char* /*text*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Count(int32_t* /*count*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ByIndex(int32_t /*index*/, uint32_t* /*type*/, const char** /*text*/)
    {
        return ZTe_NOTIMPL;
    }
};

// --- Textures, channel rules and scripts -------------------------------------------------

class CZtImpl_ValueTexture
{
public:
    virtual ~CZtImpl_ValueTexture() = default;
    virtual ZTresult SetupChannels(void* /*addChannel*/) { return ZTe_NOTIMPL; }
    virtual ZTresult LinkChannels(void* /*evaluation*/, void* /*item*/) { return ZTe_NOTIMPL; }
    virtual ZTresult ReadChannels(void* /*attributes*/, void** /*data*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Customize(void* /*filter*/, void* /*data*/) { return ZTe_NOTIMPL; }
    virtual void Evaluate(void* /*vectorStack*/, void* /*output*/, void* /*data*/) {}
    virtual void Cleanup(void* /*data*/) {}
};

class CZtImpl_ChannelUI
{
public:
    virtual ~CZtImpl_ChannelUI() = default;
    virtual ZTresult Enabled(const char* /*channel*/, void* /*message*/, void* /*item*/, void* /*channels*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult DependencyCount(const char* /*channel*/, uint32_t* /*count*/) { return ZTe_NOTIMPL; }
    virtual ZTresult DependencyByIndex(const char* /*channel*/, uint32_t /*index*/, const char** /*itemType*/,
                                       const char** /*dependsOn*/)
    {
        return ZTe_NOTIMPL;
    }
    virtual ZTresult Slot6(void* /*a*/, void* /*b*/, void* /*c*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot7(void* /*a*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot8(void* /*a*/) { return ZTe_NOTIMPL; }
    virtual ZTresult Slot9(void* /*a*/) { return ZTe_NOTIMPL; }
};

// The one base without a virtual destructor: its first virtual operation is
// testHeader. A server class deriving from it alone is declared final, so
// that its polymorph deletes it as what it is.
class CZtImpl_TextScriptInterpreter
{
public:
    virtual ZTresult testHeader(void* /*script*/, const char* /*firstLine*/) { return ZTe_SCRIPT_UNKNOWN; }
    virtual ZTresult validate(void* /*script*/, void* /*message*/) { return ZTe_SCRIPT_ERROR; }
    virtual ZTresult run(void* script, int32_t flags, const char* arguments, void* message) = 0;

protected:
    ~CZtImpl_TextScriptInterpreter() = default;
};

// --- Record makers ----------------------------------------------------------------------

#define ZT_SERVER_SLOT(Base, slot, method) ZtBindSlot<T, Base, &Base::method>(r->slots.slot)

template <class T>
CZtInterfaceRecord* ZtCommandInterface()
{
    using B = CZtImpl_Command;
    auto* r = new CZtInterface<IZtCommandTable>(ZtGuids::Command);
    ZT_SERVER_SLOT(B, Tag, Tag);
    ZT_SERVER_SLOT(B, Name, Name);
    ZT_SERVER_SLOT(B, UserName, UserName);
    ZT_SERVER_SLOT(B, ButtonName, ButtonName);
    ZT_SERVER_SLOT(B, Desc, Desc);
    ZT_SERVER_SLOT(B, Tooltip, Tooltip);
    ZT_SERVER_SLOT(B, Help, Help);
    ZT_SERVER_SLOT(B, Example, Example);
    ZT_SERVER_SLOT(B, Icon, Icon);
    ZT_SERVER_SLOT(B, Flags, Flags);
    ZT_SERVER_SLOT(B, PostExecFlags, PostExecFlags);
    ZT_SERVER_SLOT(B, PostExecBehaviorFlags, PostExecBehaviorFlags);
    ZT_SERVER_SLOT(B, PostExecHints, PostExecHints);
    ZT_SERVER_SLOT(B, SandboxGUID, SandboxGUID);
    ZT_SERVER_SLOT(B, Message, Message);
    ZT_SERVER_SLOT(B, Enable, Enable);
    ZT_SERVER_SLOT(B, Container, ContainerAccept);
    ZT_SERVER_SLOT(B, Interact, Interact);
    ZT_SERVER_SLOT(B, PostInteract, PreExecute);
    ZT_SERVER_SLOT(B, Execute, Execute);
    ZT_SERVER_SLOT(B, ToggleArg, ToggleArg);
    ZT_SERVER_SLOT(B, ArgFlags, ArgFlags);
    ZT_SERVER_SLOT(B, ArgClear, ArgClear);
    ZT_SERVER_SLOT(B, ArgResetAll, ArgResetAll);
    ZT_SERVER_SLOT(B, UpdateDatatypes, ArgSetDatatypes);
    ZT_SERVER_SLOT(B, ArgUserName, ArgUserName);
    ZT_SERVER_SLOT(B, ArgDesc, ArgDesc);
    ZT_SERVER_SLOT(B, ArgExample, ArgExample);
    ZT_SERVER_SLOT(B, ArgType, ArgType);
    ZT_SERVER_SLOT(B, ArgTypeUserName, ArgTypeUserName);
    ZT_SERVER_SLOT(B, ArgTypeDesc, ArgTypeDesc);
    ZT_SERVER_SLOT(B, ArgOptionUserName, ArgOptionUserName);
    ZT_SERVER_SLOT(B, ArgOptionDesc, ArgOptionDesc);
    ZT_SERVER_SLOT(B, ArgSetup, ArgSetup);
    ZT_SERVER_SLOT(B, ArgChanged, ArgChanged);
    ZT_SERVER_SLOT(B, ArgEnable, ArgEnable);
    ZT_SERVER_SLOT(B, ArgParse, ArgParseString);
    ZT_SERVER_SLOT(B, Copy, Copy);
    ZT_SERVER_SLOT(B, QueryArg, Query);
    ZT_SERVER_SLOT(B, NotifyAddClient, NotifyAddClient);
    ZT_SERVER_SLOT(B, NotifyRemoveClient, NotifyRemoveClient);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtAttributesInterface()
{
    using B = CZtImpl_Attributes;
    auto* r = new CZtInterface<IZtAttributesTable>(ZtGuids::Attributes);
    ZtBindCountSlot<T, B, &B::Count>(r->slots.Count);
    ZT_SERVER_SLOT(B, Name, Name);
    ZT_SERVER_SLOT(B, Lookup, Lookup);
    ZT_SERVER_SLOT(B, Type, Type);
    ZT_SERVER_SLOT(B, TypeName, TypeName);
    ZT_SERVER_SLOT(B, Hints, Hints);
    ZT_SERVER_SLOT(B, Value, Value);
    ZT_SERVER_SLOT(B, GetInt, GetInt);
    ZT_SERVER_SLOT(B, SetInt, SetInt);
    ZT_SERVER_SLOT(B, GetFlt, GetFlt);
    ZT_SERVER_SLOT(B, SetFlt, SetFlt);
    ZT_SERVER_SLOT(B, GetString, GetString);
    ZT_SERVER_SLOT(B, SetString, SetString);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtMessageInterface()
{
    using B = CZtImpl_Message;
    auto* r = new CZtInterface<IZtMessageTable>(ZtGuids::Message);
    ZT_SERVER_SLOT(B, Code, Code);
    ZT_SERVER_SLOT(B, SetCode, SetCode);
    ZT_SERVER_SLOT(B, SetMessage, SetMessage);
    ZT_SERVER_SLOT(B, SetArgumentInt, SetArgumentInt);
    ZT_SERVER_SLOT(B, SetArgumentFloat, SetArgumentFloat);
    ZT_SERVER_SLOT(B, SetArgumentString, SetArgumentString);
    ZT_SERVER_SLOT(B, SetArgumentObject, SetArgumentObject);
    ZT_SERVER_SLOT(B, Reset, Reset);
    ZT_SERVER_SLOT(B, Table, Table);
    ZT_SERVER_SLOT(B, Key, Name);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtPresetBrowserServerInterface()
{
    using B = CZtImpl_PresetBrowserServer;
    auto* r = new CZtInterface<IZtPresetBrowserServerTable>(ZtGuids::PresetBrowserServer);
    ZT_SERVER_SLOT(B, Recognize, Recognize);
    ZT_SERVER_SLOT(B, DestinationTypes, DestinationTypes);
    ZT_SERVER_SLOT(B, Apply, Apply);
    ZT_SERVER_SLOT(B, Do, Do);
    ZT_SERVER_SLOT(B, Slot7, Slot7);
    ZT_SERVER_SLOT(B, Slot8, Slot8);
    ZT_SERVER_SLOT(B, Slot9, Slot9);
    ZT_SERVER_SLOT(B, Slot10, Slot10);
    ZT_SERVER_SLOT(B, Metrics, Metrics);
    ZT_SERVER_SLOT(B, Slot12, Slot12);
    ZT_SERVER_SLOT(B, Slot13, Slot13);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtPackageInterface()
{
    using B = CZtImpl_Package;
    auto* r = new CZtInterface<IZtPackageTable>(ZtGuids::Package);
    ZT_SERVER_SLOT(B, DefineChannels, DefineChannels);
    ZT_SERVER_SLOT(B, AttachItem, SpawnInstance);
    ZT_SERVER_SLOT(B, SupportsInterface, HasInterface);
    ZT_SERVER_SLOT(B, AfterSceneLoad, AfterSceneLoad);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtPackageInstanceInterface()
{
    using B = CZtImpl_PackageInstance;
    auto* r = new CZtInterface<IZtPackageInstanceTable>(ZtGuids::PackageInstance);
    ZT_SERVER_SLOT(B, InstanceInit, Initialize);
    ZT_SERVER_SLOT(B, InstanceCleanup, Teardown);
    ZT_SERVER_SLOT(B, InstanceName, ItemDefaultName);
    ZT_SERVER_SLOT(B, DuplicateType, DuplicateType);
    ZT_SERVER_SLOT(B, AcceptsParent, AcceptsParent);
    ZT_SERVER_SLOT(B, ItemAdded, ItemAdded);
    ZT_SERVER_SLOT(B, ItemAddedDeferred, ItemAddedDeferred);
    ZT_SERVER_SLOT(B, DeferredComplete, DeferredComplete);
    ZT_SERVER_SLOT(B, ItemRemoving, ItemRemoving);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtTableauSurfaceInterface()
{
    using B = CZtImpl_TableauSurface;
    auto* r = new CZtInterface<IZtTableauSurfaceTable>(ZtGuids::TableauSurface);
    ZT_SERVER_SLOT(B, SurfaceBounds, SurfaceBounds);
    ZtBindCountSlot<T, B, &B::CountFeatures>(r->slots.CountFeatures);
    ZT_SERVER_SLOT(B, FeatureName, FeatureName);
    ZT_SERVER_SLOT(B, SetVertexLayout, SetVertexLayout);
    ZT_SERVER_SLOT(B, SampleElement, SampleElement);
    ZT_SERVER_SLOT(B, Slot8, Slot8);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtTableauSourceInterface()
{
    using B = CZtImpl_TableauSource;
    auto* r = new CZtInterface<IZtTableauSourceTable>(ZtGuids::TableauSource);
    ZT_SERVER_SLOT(B, AddElements, AddElements);
    ZT_SERVER_SLOT(B, Slot4, Slot4);
    ZT_SERVER_SLOT(B, Slot5, Slot5);
    ZT_SERVER_SLOT(B, Slot6, Slot6);
    ZT_SERVER_SLOT(B, PreviewNeedsUpdate, PreviewNeedsUpdate);
    ZT_SERVER_SLOT(B, Slot8, Slot8);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtTableauInstanceInterface()
{
    using B = CZtImpl_TableauInstance;
    auto* r = new CZtInterface<IZtTableauInstanceTable>(ZtGuids::TableauInstance);
    ZT_SERVER_SLOT(B, Properties, Properties);
    ZT_SERVER_SLOT(B, InstanceTransform, InstanceTransform);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtViewItem3DInterface()
{
    using B = CZtImpl_ViewItem3D;
    auto* r = new CZtInterface<IZtViewItem3DTable>(ZtGuids::ViewItem3D);
    ZT_SERVER_SLOT(B, DrawItem, DrawItem);
    ZT_SERVER_SLOT(B, Slot4, Slot4);
    ZT_SERVER_SLOT(B, Slot5, Slot5);
    ZT_SERVER_SLOT(B, CountHandles, CountHandles);
    ZT_SERVER_SLOT(B, DescribeHandle, DescribeHandle);
    ZT_SERVER_SLOT(B, HandleChannel, HandleChannel);
    ZT_SERVER_SLOT(B, HandleValueToPosition, HandleValueToPosition);
    ZT_SERVER_SLOT(B, HandlePositionToValue, HandlePositionToValue);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtSelectionListenerInterface()
{
    using B = CZtImpl_SelectionListener;
    auto* r = new CZtInterface<IZtSelectionListenerTable>(ZtGuids::SelectionListener);
    ZT_SERVER_SLOT(B, CurrentType, CurrentType);
    ZT_SERVER_SLOT(B, Added, Added);
    ZT_SERVER_SLOT(B, Removed, Removed);
    ZT_SERVER_SLOT(B, Time, Time);
    ZT_SERVER_SLOT(B, TimeRange, TimeRange);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtStringTagInterface()
{
    using B = CZtImpl_StringTag;
    auto* r = new CZtInterface<IZtStringTagTable>(ZtGuids::StringTag);
    ZT_SERVER_SLOT(B, Get, Get);
    ZT_SERVER_SLOT(B, Set, Set);
    ZT_SERVER_SLOT(B, Count, Count);
    ZT_SERVER_SLOT(B, ByIndex, ByIndex);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtValueTextureInterface()
{
    using B = CZtImpl_ValueTexture;
    auto* r = new CZtInterface<IZtValueTextureTable>(ZtGuids::ValueTexture);
    ZT_SERVER_SLOT(B, SetupChannels, SetupChannels);
    ZT_SERVER_SLOT(B, LinkChannels, LinkChannels);
    ZT_SERVER_SLOT(B, ReadChannels, ReadChannels);
    ZT_SERVER_SLOT(B, Customize, Customize);
    ZT_SERVER_SLOT(B, Evaluate, Evaluate);
    ZT_SERVER_SLOT(B, Cleanup, Cleanup);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtChannelUIInterface()
{
    using B = CZtImpl_ChannelUI;
    auto* r = new CZtInterface<IZtChannelUITable>(ZtGuids::ChannelUI);
    ZT_SERVER_SLOT(B, Enabled, Enabled);
    ZT_SERVER_SLOT(B, DependencyCount, DependencyCount);
    ZT_SERVER_SLOT(B, DependencyByIndex, DependencyByIndex);
    ZT_SERVER_SLOT(B, Slot6, Slot6);
    ZT_SERVER_SLOT(B, Slot7, Slot7);
    ZT_SERVER_SLOT(B, Slot8, Slot8);
    ZT_SERVER_SLOT(B, Slot9, Slot9);
    return r;
}

template <class T>
CZtInterfaceRecord* ZtTextScriptInterpreterInterface()
{
    using B = CZtImpl_TextScriptInterpreter;
    auto* r = new CZtInterface<IZtTextScriptInterpreterTable>(ZtGuids::TextScriptInterpreter);
    ZT_SERVER_SLOT(B, TestHeader, testHeader);
    ZT_SERVER_SLOT(B, Validate, validate);
    ZT_SERVER_SLOT(B, Run, run);
    return r;
}

#undef ZT_SERVER_SLOT
