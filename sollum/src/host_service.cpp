// host_service.cpp -- the host's interfaces for plug-ins and scripts: factory
// objects standing for servers, the "hostservice" interface of "global", the
// script query object "hostservice.sq", and the value types "+name" made by
// servers of class "value".
//
// Sections: factory objects; script query; hostservice; external value types.
#include <string.h>
#include <strings.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/xcom.h>

#include "host_internal.h"

namespace {

// --- Factory objects --------------------------------------------------------------

ServerRecord* ServerOf(void* self)
{
    auto* s = static_cast<ServerRecord*>(XObjectPtr(self));
    return s && !s->removed ? s : nullptr;
}

void FactoryFree(void* data)
{
    PlugServerRelease(static_cast<ServerRecord*>(data));
}

// A new factory object for the server (it keeps the server's record alive).
void* MakeFactory(ServerRecord* s)
{
    PlugServerAddRef(s);
    void* object =
        CkptGuard<void*>(nullptr, [&] { return XObjectAllocate("factory", s, g_host.factoryGuid); });
    if (!object)
        PlugServerRelease(s);
    return object;
}

ZTresult Factory_Name(void* self, const char** out) noexcept
{
    ServerRecord* s = ServerOf(self);
    *out = s ? s->name : nullptr;
    return *out ? ZTe_OK : ZTe_FAILED;
}

ZTresult Factory_UserName(void* self, const char** out) noexcept
{
    *out = nullptr;
    ServerRecord* s = ServerOf(self);
    return CkptBoundary([&] {
        if (s)
            *out = PlugUserName(s);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Factory_Class(void* self, ZtGUID* out) noexcept
{
    ServerRecord* s = ServerOf(self);
    if (!s || !s->klass->guid)
        return ZTe_FAILED;
    *out = s->klass->klass;
    return ZTe_OK;
}

ZTresult Factory_Module(void* self, const char** out) noexcept
{
    ServerRecord* s = ServerOf(self);
    *out = s && s->module ? s->module->path : nullptr;
    return *out ? ZTe_OK : ZTe_FAILED;
}

ZTresult Factory_InfoTag(void* self, const char* tag, const char** out) noexcept
{
    *out = nullptr;
    ServerRecord* s = ServerOf(self);
    return CkptBoundary([&] {
        if (!s)
            return ZTe_NOTFOUND;
        *out = ServerGetInfoTag(s, tag);
        return *out ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult Factory_TagCount(void* self, int32_t* out) noexcept
{
    *out = 0;
    ServerRecord* s = ServerOf(self);
    return CkptBoundary([&] {
        if (!s)
            return ZTe_NOTFOUND;
        *out = ServerTagCount(s);
        return ZTe_OK;
    });
}

ZTresult Factory_TagByIndex(void* self, int32_t index, const char** name, const char** value) noexcept
{
    *value = nullptr;
    ServerRecord* s = ServerOf(self);
    return CkptBoundary([&] {
        if (s)
            *value = ServerTagByIndex(s, index, name);
        return *value ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult Factory_Spawn(void* self, void** out) noexcept
{
    ServerRecord* s = ServerOf(self);
    if (!s) {
        *out = nullptr;
        return ZTe_NOTFOUND;
    }
    return ServerAllocateErr(s, out);
}

IZtFactoryTable s_factoryTable = {
    nullptr,        nullptr,         nullptr,          Factory_Name,       Factory_UserName, Factory_Class,
    Factory_Module, Factory_InfoTag, Factory_TagCount, Factory_TagByIndex, Factory_Spawn,
};

// --- Script query -------------------------------------------------------------------

struct QueryData
{
    int32_t selection; // -1 nothing, 0 a class, 1 a server
    ServerRecord* server;
    char* className;
    char* infoTag;
};

const char* const kAttributes[] = {
    "classes",      "class.servers", "servers",        "server.name",        "server.userName",
    "server.class", "server.module", "server.infoTag", "server.infoTagList", "defaultPath",
};

QueryData* QueryOf(void* self)
{
    return static_cast<QueryData*>(XObjectPtr(self));
}

void ClearSelection(QueryData* q)
{
    StringFree(q->className);
    q->className = nullptr;
    if (q->server)
        PlugServerRelease(q->server);
    q->server = nullptr;
    q->selection = -1;
}

void QueryReference(void* data, int flag)
{
    if (flag)
        return;
    auto* q = static_cast<QueryData*>(data);
    ClearSelection(q);
    StringFree(q->infoTag);
    FreeHeap(q, sizeof(QueryData));
}

int KnownAttribute(const char* attribute)
{
    for (const char* a : kAttributes)
        if (strcasecmp(a, attribute) == 0)
            return 1;
    return 0;
}

ZTresult Query_Select(void* self, const char* attribute, const char* which) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        QueryData* q = QueryOf(self);
        if (!attribute)
            return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
        if (!which || !*which) {
            ClearSelection(q);
            StringFree(q->infoTag);
            q->infoTag = nullptr;
            return ZTe_OK;
        }
        if (strcasecmp(attribute, "server.infoTag") == 0) {
            StringSwap(&q->infoTag, which);
            return ZTe_OK;
        }
        const char* dot = strchr(attribute, '.');
        const std::string first = dot ? std::string(attribute, dot) : std::string(attribute);
        if (strcasecmp(first.c_str(), "classes") == 0 || strcasecmp(first.c_str(), "servers") == 0) {
            ClearSelection(q);
            return ZTe_OK;
        }
        if (strcasecmp(first.c_str(), "class") == 0) {
            ClearSelection(q);
            q->className = StringCopy(which);
            q->selection = 0;
            return ZTe_OK;
        }
        if (strcasecmp(first.c_str(), "server") == 0) {
            ClearSelection(q);
            const char* slash = strchr(which, '/');
            if (!slash || slash == which)
                return ZTe_QUERY_SELECT_FAILED;
            const std::string className(which, slash);
            if (!HostTestServer(className.c_str(), slash + 1))
                return ZTe_QUERY_SELECT_FAILED;
            ServerRecord* s = PlugServerFind(PlugClassFind(className.c_str()), slash + 1);
            PlugServerAddRef(s);
            q->server = s;
            q->selection = 1;
            return ZTe_OK;
        }
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    });
}

void Append(void* array, const char* text)
{
    auto* va = static_cast<IZtValueArray*>(array);
    CkptMethod(va->table->AddString(array, text));
}

void AppendServers(void* array, const char* onlyClass)
{
    for (uint32_t i = 0; i < g_host.classes.count; ++i) {
        auto* c = OrdAt<ServerClassRecord>(&g_host.classes, i);
        const char* className = PlugClassName(c);
        if (onlyClass && strcasecmp(className, onlyClass) != 0)
            continue;
        for (uint32_t j = 0; j < c->servers.count; ++j) {
            std::string text = std::string(className) + "/" + OrdAt<ServerRecord>(&c->servers, j)->name;
            Append(array, text.c_str());
        }
    }
}

ZTresult Query_Query(void* self, const char* attribute, void* array) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        QueryData* q = QueryOf(self);
        if (!array)
            return ZTe_INVALIDARG;
        if (attribute && *attribute && !KnownAttribute(attribute))
            return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
        const bool defaultPath = attribute && strcasecmp(attribute, "defaultPath") == 0;
        if (!defaultPath) {
            const char* typeName = nullptr;
            auto* va = static_cast<IZtValueArray*>(array);
            if (ZT_FAILED(va->table->TypeName(array, &typeName)) || !typeName
                || strcmp(typeName, "string") != 0)
                return ZTe_QUERY_MISMATCHED_TYPE;
        }
        if (!attribute || !*attribute) {
            for (const char* a : kAttributes)
                Append(array, a);
            return ZTe_OK;
        }
        if (defaultPath) {
            Append(array, HostPathGet());
            return ZTe_OK;
        }
        if (strcasecmp(attribute, "classes") == 0) {
            for (uint32_t i = 0; i < g_host.classes.count; ++i)
                Append(array, PlugClassName(OrdAt<ServerClassRecord>(&g_host.classes, i)));
            return ZTe_OK;
        }
        if (strcasecmp(attribute, "servers") == 0) {
            AppendServers(array, nullptr);
            return ZTe_OK;
        }
        if (strcasecmp(attribute, "class.servers") == 0) {
            if (q->selection != 0)
                return ZTe_QUERY_MISMATCHED_SELECTION;
            if (!q->className || !*q->className)
                return ZTe_QUERY_NEED_SELECTION;
            AppendServers(array, q->className);
            return ZTe_OK;
        }
        // The server attributes.
        if (q->selection != 1 || !q->server || q->server->removed)
            return ZTe_QUERY_MISMATCHED_SELECTION;
        ServerRecord* s = q->server;
        if (strcasecmp(attribute, "server.name") == 0) {
            Append(array, s->name);
        } else if (strcasecmp(attribute, "server.userName") == 0) {
            Append(array, PlugUserName(s));
        } else if (strcasecmp(attribute, "server.class") == 0) {
            Append(array, PlugClassName(s->klass));
        } else if (strcasecmp(attribute, "server.module") == 0) {
            if (s->module)
                Append(array, s->module->path);
        } else if (strcasecmp(attribute, "server.infoTag") == 0) {
            const char* value = q->infoTag ? ServerGetInfoTag(s, q->infoTag) : nullptr;
            if (value)
                Append(array, value);
        } else {
            const int n = ServerTagCount(s);
            for (int i = 0; i < n; ++i) {
                const char* name = nullptr;
                ServerTagByIndex(s, i, &name);
                if (name)
                    Append(array, name);
            }
        }
        return ZTe_OK;
    });
}

ZTresult Query_Type(void*, const char* attribute, int32_t* type) noexcept
{
    if (attribute && *attribute && !KnownAttribute(attribute))
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    *type = 3;
    return ZTe_OK;
}

ZTresult Query_TypeName(void*, const char* attribute, const char** name) noexcept
{
    if (attribute && *attribute && !KnownAttribute(attribute))
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    *name = "string";
    return ZTe_OK;
}

IZtScriptQueryTable s_queryTable = {
    nullptr, nullptr, nullptr, Query_Select, Query_Query, Query_Type, Query_TypeName,
};

// --- hostservice ---------------------------------------------------------------------

ZTresult Service_ScriptQuery(void*, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        auto* q = static_cast<QueryData*>(StdAlloc(sizeof(QueryData)));
        CkptArm2PS(0, StdFreeArm, q, sizeof(QueryData));
        q->selection = -1;
        *out = XObjectAllocate("hostservice.sq", q, GUIDLookup("scriptquery"));
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Service_Lookup(void*, const char* className, const char* name, int32_t ask, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        ServerRecord* s = HostLookupServer(className, name, ask);
        if (s)
            *out = MakeFactory(s);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Service_Test(void*, const char* className, const char* name) noexcept
{
    return CkptBoundary([&] { return HostTestServer(className, name) ? ZTe_OK : ZTe_NOTFOUND; });
}

int32_t Service_Count(void*, const char* className) noexcept
{
    return CkptGuard(0, [&] { return HostNumServers(className); });
}

ZTresult Service_ByIndex(void*, const char* className, int32_t index, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        ServerRecord* s = ServerByIndex(className, index);
        if (s)
            *out = MakeFactory(s);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Service_Index(void*, const char* className, const char* name, int32_t* out) noexcept
{
    return CkptBoundary([&] {
        *out = ServerGetIndex(className, name);
        return *out >= 0 ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult Service_AddServer(void*, void* factory) noexcept
{
    return CkptBoundary([&] { return HostAddFactory(factory) ? ZTe_OK : ZTe_FAILED; });
}

ZTresult Service_DefaultPath(void*, const char** out) noexcept
{
    *out = HostPathGet();
    return ZTe_OK;
}

int32_t Service_SpawningForReal(void*) noexcept
{
    return g_host.tagsOnly ? 0 : 1;
}

IZtHostServiceTable s_serviceTable = {
    nullptr,
    nullptr,
    nullptr,
    Service_ScriptQuery,
    Service_Lookup,
    Service_Test,
    Service_Count,
    Service_ByIndex,
    Service_Index,
    Service_AddServer,
    Service_DefaultPath,
    Service_SpawningForReal,
};

// --- External value types -----------------------------------------------------------

struct ExternalType
{
    ExoType type;
    ServerRecord* server; // one reference
};

// An interface of the value object, or null; the caller releases it.
void* Face(void* value, const char* guidText)
{
    void* out = nullptr;
    const ZtGUID* guid = GUIDLookup(guidText);
    if (!value || !guid)
        return nullptr;
    auto* unk = static_cast<IZtUnknown*>(value);
    if (unk->table->Query(value, guid, &out) != ZTe_OK)
        return nullptr;
    return out;
}

void ReleaseFace(void* face)
{
    if (face)
        static_cast<IZtUnknown*>(face)->table->Release(face);
}

// Holds an interface for a scope.
struct FaceRef
{
    void* face;
    FaceRef(void* value, const char* guidText)
        : face(Face(value, guidText))
    {}
    ~FaceRef() { ReleaseFace(face); }
    FaceRef(const FaceRef&) = delete;
    FaceRef& operator=(const FaceRef&) = delete;
    template <class T>
    T* as() const
    {
        return static_cast<T*>(face);
    }
};

void* ExternalAlloc(ExoType* type)
{
    return ServerAllocate(reinterpret_cast<ExternalType*>(type)->server);
}

void ExternalFree(ExoType*, void* value)
{
    ServerDelete(value);
}

intptr_t EncodeText(void* value, const char* guid, ExoTextBuf* buf)
{
    FaceRef f(value, guid);
    if (!f.face || !buf)
        return 0;
    CkptMethod(f.as<IZtValueText>()->table->Encode(f.face, buf->buffer, buf->length));
    return reinterpret_cast<intptr_t>(buf->buffer);
}

intptr_t ExternalQuery(ExoType*, void* value, int32_t op, void* arg)
{
    return CkptInner<intptr_t>(0, [&]() -> intptr_t {
        switch (op) {
        case EXOOP_TEXT: {
            FaceRef text(value, ZT_GUID_VALUETEXT);
            return EncodeText(value, text.face ? ZT_GUID_VALUETEXT : ZT_GUID_VALUERAWTEXT,
                              static_cast<ExoTextBuf*>(arg));
        }
        case EXOOP_RAWTEXT:
            return EncodeText(value, ZT_GUID_VALUERAWTEXT, static_cast<ExoTextBuf*>(arg));
        case EXOOP_OBJECT:
            static_cast<IZtUnknown*>(value)->table->AddRef(value);
            return reinterpret_cast<intptr_t>(value);
        case EXOOP_RAW: {
            FaceRef v(value, ZT_GUID_VALUE);
            void* raw = v.face ? v.as<IZtValue>()->table->RawValue(v.face) : nullptr;
            return reinterpret_cast<intptr_t>(raw ? raw : value);
        }
        case EXOOP_STREAM: {
            FaceRef s(value, ZT_GUID_VALUESTREAM);
            if (s.face)
                CkptMethod(s.as<IZtValueStream>()->table->Write(s.face, arg));
            return 0;
        }
        case EXOOP_DETENT: {
            FaceRef s(value, ZT_GUID_VALUESTEP);
            return s.face ? s.as<IZtValueStep>()->table->Detent(s.face) : 0;
        }
        default:
            return 0;
        }
    });
}

intptr_t ExternalModify(ExoType* type, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_SHUTDOWN) {
        auto* t = reinterpret_cast<ExternalType*>(type);
        StringFree(const_cast<char*>(t->type.name));
        PlugServerRelease(t->server);
        FreeHeap(t, sizeof(ExternalType));
        return 0;
    }
    return CkptInner<intptr_t>(-2, [&]() -> intptr_t {
        switch (op) {
        case EXOOP_TEXT:
        case EXOOP_RAWTEXT: {
            FaceRef text(value, op == EXOOP_TEXT ? ZT_GUID_VALUETEXT : ZT_GUID_VALUERAWTEXT);
            FaceRef raw(value, ZT_GUID_VALUERAWTEXT);
            void* face = text.face ? text.face : raw.face;
            if (!face)
                return -1;
            CkptMethod(static_cast<IZtValueText*>(face)->table->Decode(face, static_cast<const char*>(arg)));
            return 1;
        }
        case EXOOP_COMPARE: {
            FaceRef v(value, ZT_GUID_VALUE);
            if (!v.face)
                return -1;
            int32_t order = 0;
            CkptMethod(v.as<IZtValue>()->table->Compare(v.face, arg, &order));
            return order;
        }
        case EXOOP_COPY: {
            FaceRef v(value, ZT_GUID_VALUE);
            if (!v.face)
                return -1;
            CkptMethod(v.as<IZtValue>()->table->Copy(v.face, arg));
            return 1;
        }
        case EXOOP_RAW: {
            FaceRef v(value, ZT_GUID_VALUE);
            if (!v.face)
                return -1;
            const IZtValueTable* t = v.as<IZtValue>()->table;
            switch (t->Type(v.face)) {
            case 1:
                CkptMethod(t->SetInt(v.face, *static_cast<int32_t*>(arg)));
                break;
            case 2:
                CkptMethod(t->SetFlt(v.face, *static_cast<double*>(arg)));
                break;
            case 3:
                CkptMethod(t->SetString(v.face, static_cast<const char*>(arg)));
                break;
            default:
                CkptMethod(t->Copy(v.face, arg));
                break;
            }
            return 1;
        }
        case EXOOP_STREAM: {
            FaceRef s(value, ZT_GUID_VALUESTREAM);
            if (!s.face)
                return -1;
            CkptMethod(s.as<IZtValueStream>()->table->Read(s.face, arg));
            return 1;
        }
        case EXOOP_STEP: {
            FaceRef s(value, ZT_GUID_VALUESTEP);
            if (!s.face)
                return -1;
            CkptMethod(s.as<IZtValueStep>()->table->Step(s.face, static_cast<ExoStep*>(arg)->count));
            return 1;
        }
        case EXOOP_DETENT: {
            FaceRef s(value, ZT_GUID_VALUESTEP);
            return s.face ? s.as<IZtValueStep>()->table->Detent(s.face) : -1;
        }
        default:
            return -1;
        }
    });
}

ExoType* ExternalLookup(const char* name)
{
    if (!g_host.running || !name || name[0] != '+')
        return nullptr;
    ServerRecord* s = HostLookupServer("value", name + 1, 0);
    if (!s)
        return nullptr;
    return CkptGuard<ExoType*>(nullptr, [&] {
        auto* t = static_cast<ExternalType*>(StdAlloc(sizeof(ExternalType)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(ExternalType));
        t->type.name = StringCopy(name);
        CkptArm1(0, StringFreeArm, const_cast<char*>(t->type.name));
        t->type.size = reinterpret_cast<uintptr_t>(s);
        t->type.alloc = ExternalAlloc;
        t->type.free = ExternalFree;
        t->type.query = ExternalQuery;
        t->type.modify = ExternalModify;
        t->server = s;
        if (!ExoTypeDefine(&t->type))
            CkptRecover(ZTe_ALREADYEXISTS);
        PlugServerAddRef(s);
        return &t->type;
    });
}

} // namespace

// Defines the object types and adds the service to "global"; done once per
// life of the object model (fresh: the model has not seen the host yet).
void PlugServiceInstall(int fresh)
{
    if (!fresh)
        return;
    XCOMDefineObject("factory", nullptr);
    XCOMSetPacket("factory", 0, nullptr, FactoryFree);
    XCOMAddInterface("factory", g_host.factoryGuid, &s_factoryTable);
    XCOMDefineObject("hostservice.sq", QueryReference);
    const ZtGUID* query = GUIDSetAlias("scriptquery", ZT_GUID_SCRIPTQUERY);
    if (!query || !XCOMAddInterface("hostservice.sq", query, &s_queryTable)
        || !XCOMAddInterface("global", g_host.serviceGuid, &s_serviceTable))
        CkptRecover(ZTe_STARTUP);
}

void PlugValueTypesInstall()
{
    ExoSetExternals(ExternalLookup);
}

void PlugServiceRemove()
{
    ExoSetExternals(nullptr);
}
