// eval_access.cpp -- the evaluation access objects: "cineeval" reads the
// evaluated channels of a context, "eval.cache" writes values straight into
// one evaluation cache (overriding what the channel's modifiers compute
// there), and "eval.prep" lets a client declare the channels it will read and
// then read them as attributes. Every method is a checkpoint boundary.
#include <string.h>

#include <new>
#include <vector>

#include <zteval.h>
#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "eval_internal.h"

namespace {

#define CINEEVAL_OBJECT "cineeval"
#define EVALCACHE_OBJECT "eval.cache"
#define EVALPREP_OBJECT "eval.prep"

struct ContextPacket
{
    CineEval* context;
    int32_t owned;
};

struct PrepEntry
{
    void* item; // one reference, or null for the time
    int32_t channel;
    ExoType* type;
};

struct PrepPacket
{
    IZtChannelRead* reader; // one reference
    std::vector<PrepEntry>* entries;
    double time;
};

CineItem* ItemOf(void* object)
{
    return object ? static_cast<CineItem*>(XObjectCast(object, "item")) : nullptr;
}

// --- "cineeval" -------------------------------------------------------------------------------

CineEval* ContextOf(void* self)
{
    return static_cast<ContextPacket*>(XObjectPtr(self))->context;
}

void FreeContextPacket(void* data)
{
    auto* p = static_cast<ContextPacket*>(data);
    if (p->owned)
        CineEvalDestroy(p->context);
}

ZTresult CheckRead(CineItem* item, int32_t channel, int32_t type)
{
    const int32_t has = item && ActChannelDef(item, channel) ? CineChannelType(item, channel) : 0;
    if (has == 0)
        return ZTe_NOTFOUND;
    return has == type ? ZTe_OK : ZTe_NOACCESS;
}

ZTresult ReadValueObj(void* self, void* itemObject, int32_t channel, void** value)
{
    return CkptBoundary([&]() -> ZTresult {
        *value = nullptr;
        CineItem* item = ItemOf(itemObject);
        if (!item || !ActChannelDef(item, channel))
            return ZTe_NOTFOUND;
        EvalChannel* top = nullptr;
        EvalValue* v = EvalReadTop(ContextOf(self), item, channel, &top);
        if (!v || !top || !top->type)
            return ZTe_NOTFOUND;
        *value = ExoValueToExport(top->type, v->value, 0);
        return *value ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult ReadInteger(void* self, void* itemObject, int32_t channel, int32_t* value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = CheckRead(item, channel, 1))
            return r;
        *value = CineEvalChannelInt(ContextOf(self), item, channel);
        return ZTe_OK;
    });
}

ZTresult ReadDouble(void* self, void* itemObject, int32_t channel, double* value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = CheckRead(item, channel, 2))
            return r;
        *value = CineEvalChannel(ContextOf(self), item, channel);
        return ZTe_OK;
    });
}

ZTresult ReadString(void* self, void* itemObject, int32_t channel, const char** value)
{
    return CkptBoundary([&]() -> ZTresult {
        *value = nullptr;
        CineItem* item = ItemOf(itemObject);
        auto* type = item && ActChannelDef(item, channel)
            ? static_cast<ExoType*>(CineChannelEvalType(item, channel))
            : nullptr;
        if (!type)
            return ZTe_NOTFOUND;
        if (type->query(type, nullptr, EXOOP_KIND, nullptr) != EXOKIND_STRING)
            return ZTe_NOACCESS;
        *value = static_cast<const char*>(CineEvalChannelVal(ContextOf(self), item, channel));
        return ZTe_OK;
    });
}

ZTresult ReadEnvelope(void*, void*, int32_t, void** envelope)
{
    *envelope = nullptr;
    return ZTe_NOTIMPL;
}

double ReadTime(void* self)
{
    CineEval* context = ContextOf(self);
    return context ? context->time : 0.0;
}

IZtChannelReadTable s_read = {nullptr,    nullptr,    nullptr,      ReadValueObj, ReadInteger,
                              ReadDouble, ReadString, ReadEnvelope, ReadTime};

// --- "eval.cache" -------------------------------------------------------------------------------

EvalCache* CacheOf(void* self)
{
    return static_cast<EvalCache*>(XObjectPtr(self));
}

// Writes into the channel's top record in the cache: store(value) fills it.
template <class Store>
ZTresult Override(void* self, void* itemObject, int32_t channel, int32_t kind, Store&& store)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        EvalCache* cache = CacheOf(self);
        if (!item || !ActChannelDef(item, channel))
            return ZTe_INVALIDARG;
        if (kind && CineChannelType(item, channel) != kind)
            return ZTe_INVALIDARG;
        EvalItemNode* node = EvalGetNode(cache->data, item);
        EvalChannel* top = node ? EvalGetTop(cache->data, node, channel) : nullptr;
        EvalValue* v = top ? EvalMakeValue(cache, top) : nullptr;
        if (!v)
            return ZTe_OUTOFMEMORY;
        EvalInvalidate(cache, top, false);
        if (ZTresult r = store(top, v))
            return r;
        EvalSetState(cache, top, v, EVSTATE_CONSTANT);
        EvalSetValid(v, true);
        return ZTe_OK;
    });
}

ZTresult WriteValueObj(void* self, void* itemObject, int32_t channel, void** value)
{
    *value = nullptr;
    return Override(self, itemObject, channel, 0, [&](EvalChannel* top, EvalValue* v) -> ZTresult {
        if (!top->type)
            return ZTe_INVALIDARG;
        *value = ExoValueToExport(top->type, v->value, 1);
        return *value ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult WriteInteger(void* self, void* itemObject, int32_t channel, int32_t value)
{
    return Override(self, itemObject, channel, 1, [&](EvalChannel*, EvalValue* v) -> ZTresult {
        v->inline_.integer = value;
        return ZTe_OK;
    });
}

ZTresult WriteDouble(void* self, void* itemObject, int32_t channel, double value)
{
    return Override(self, itemObject, channel, 2, [&](EvalChannel*, EvalValue* v) -> ZTresult {
        v->inline_.number = value;
        return ZTe_OK;
    });
}

ZTresult WriteString(void* self, void* itemObject, int32_t channel, const char* text)
{
    return Override(self, itemObject, channel, 4, [&](EvalChannel* top, EvalValue* v) -> ZTresult {
        if (!top->type || !v->value)
            return ZTe_INVALIDARG;
        top->type->modify(top->type, v->value, EXOOP_RAW, const_cast<char*>(text ? text : ""));
        return ZTe_OK;
    });
}

ZTresult WriteEnvelope(void*, void*, int32_t, void** envelope)
{
    *envelope = nullptr;
    return ZTe_NOTIMPL;
}

IZtChannelWriteTable s_write = {nullptr,      nullptr,     nullptr,     WriteValueObj,
                                WriteInteger, WriteDouble, WriteString, WriteEnvelope};

// --- "eval.prep" --------------------------------------------------------------------------------

PrepPacket* PrepOf(void* self)
{
    return static_cast<PrepPacket*>(XObjectPtr(self));
}

void ClearEntries(PrepPacket* p)
{
    for (PrepEntry& e : *p->entries)
        if (e.item)
            XObjectRelease(e.item);
    p->entries->clear();
}

void FreePrepPacket(void* data)
{
    auto* p = static_cast<PrepPacket*>(data);
    if (p->entries) {
        ClearEntries(p);
        delete p->entries;
    }
    if (p->reader)
        XObjectRelease(p->reader);
}

ZTresult PrepAdd(PrepPacket* p, CineItem* item, int32_t channel, int32_t flags, int32_t* index)
{
    if (flags & CINEMOD_WRITE)
        return ZTe_NOACCESS;
    if (!item || !ActChannelDef(item, channel))
        return ZTe_NOTFOUND;
    p->entries->reserve(p->entries->size() + 1);
    *index = static_cast<int32_t>(p->entries->size());
    p->entries->push_back(
        {CineItemToExport(item), channel, static_cast<ExoType*>(CineChannelEvalType(item, channel))});
    return ZTe_OK;
}

ZTresult PrepAddChannel(void* self, void* item, int32_t channel, int32_t flags, int32_t* index)
{
    return CkptBoundary([&] { return PrepAdd(PrepOf(self), ItemOf(item), channel, flags, index); });
}

ZTresult PrepAddChannelName(void* self, void* item, const char* name, int32_t flags, int32_t* index)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* it = ItemOf(item);
        const int32_t channel = it && name ? CineItemLookupChannel(it, name) : -1;
        if (channel < 0)
            return ZTe_NOTFOUND;
        return PrepAdd(PrepOf(self), it, channel, flags, index);
    });
}

ZTresult PrepAddTime(void* self, int32_t* index)
{
    return CkptBoundary([&]() -> ZTresult {
        PrepPacket* p = PrepOf(self);
        p->entries->reserve(p->entries->size() + 1);
        *index = static_cast<int32_t>(p->entries->size());
        p->entries->push_back({nullptr, 0, ExoTypeLookup(EXOCODE_TIME, nullptr)});
        return ZTe_OK;
    });
}

ZTresult PrepSetAlternateTime(void*, double)
{
    return ZTe_NOTIMPL;
}

ZTresult PrepSetAlternate(void*, void** out)
{
    *out = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult PrepNotImpl(void*)
{
    return ZTe_NOTIMPL;
}

ZTresult PrepSetCacheData(void*, void*)
{
    return ZTe_NOTIMPL;
}

uint32_t PrepCacheFlags(void*)
{
    return 0;
}

IZtEvaluationTable s_prepEval = {nullptr,
                                 nullptr,
                                 nullptr,
                                 PrepAddChannel,
                                 PrepAddChannelName,
                                 PrepAddTime,
                                 PrepSetAlternateTime,
                                 PrepSetAlternate,
                                 PrepNotImpl,
                                 PrepSetCacheData,
                                 PrepCacheFlags};

// The entry at i, or the failure code.
ZTresult EntryAt(void* self, uint32_t i, PrepEntry** entry)
{
    PrepPacket* p = PrepOf(self);
    if (i >= p->entries->size())
        return ZTe_OUTOFBOUNDS;
    *entry = &(*p->entries)[i];
    return ZTe_OK;
}

int32_t PrepCount(void* self)
{
    return static_cast<int32_t>(PrepOf(self)->entries->size());
}

ZTresult PrepName(void*, uint32_t, const char** name)
{
    *name = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult PrepLookup(void*, const char*, uint32_t*)
{
    return ZTe_NOTIMPL;
}

ZTresult PrepType(void* self, uint32_t i, int32_t* kind)
{
    return CkptBoundary([&]() -> ZTresult {
        PrepEntry* e = nullptr;
        if (ZTresult r = EntryAt(self, i, &e))
            return r;
        *kind = e->type ? static_cast<int32_t>(e->type->query(e->type, nullptr, EXOOP_KIND, nullptr)) : 0;
        return ZTe_OK;
    });
}

ZTresult PrepTypeName(void* self, uint32_t i, const char** name)
{
    PrepEntry* e = nullptr;
    if (ZTresult r = EntryAt(self, i, &e))
        return r;
    *name = e->type ? e->type->name : nullptr;
    return ZTe_OK;
}

const void* PrepHints(void*, uint32_t)
{
    return nullptr;
}

ZTresult PrepValue(void* self, uint32_t i, void** out, int32_t writable)
{
    return CkptBoundary([&]() -> ZTresult {
        *out = nullptr;
        PrepEntry* e = nullptr;
        if (ZTresult r = EntryAt(self, i, &e))
            return r;
        if (writable)
            return ZTe_NOACCESS;
        if (!e->item)
            return ZTe_NOTIMPL;
        IZtChannelRead* reader = PrepOf(self)->reader;
        return reader->table->ValueObj(reader, e->item, e->channel, out);
    });
}

ZTresult PrepGetInt(void* self, uint32_t i, int32_t* out)
{
    return CkptBoundary([&]() -> ZTresult {
        PrepEntry* e = nullptr;
        if (ZTresult r = EntryAt(self, i, &e))
            return r;
        if (!e->item)
            return ZTe_NOTIMPL;
        IZtChannelRead* reader = PrepOf(self)->reader;
        return reader->table->Integer(reader, e->item, e->channel, out);
    });
}

ZTresult PrepSetInt(void*, uint32_t, int32_t)
{
    return ZTe_NOTIMPL;
}

ZTresult PrepGetFlt(void* self, uint32_t i, double* out)
{
    return CkptBoundary([&]() -> ZTresult {
        PrepEntry* e = nullptr;
        if (ZTresult r = EntryAt(self, i, &e))
            return r;
        if (!e->item) {
            *out = PrepOf(self)->time;
            return ZTe_OK;
        }
        IZtChannelRead* reader = PrepOf(self)->reader;
        return reader->table->Double(reader, e->item, e->channel, out);
    });
}

ZTresult PrepSetFlt(void*, uint32_t, double)
{
    return ZTe_NOTIMPL;
}

ZTresult PrepGetString(void* self, uint32_t i, char* buffer, int32_t size)
{
    return CkptBoundary([&]() -> ZTresult {
        PrepEntry* e = nullptr;
        if (ZTresult r = EntryAt(self, i, &e))
            return r;
        if (!e->item)
            return ZTe_NOTIMPL;
        IZtChannelRead* reader = PrepOf(self)->reader;
        const char* text = nullptr;
        if (ZTresult r = reader->table->String(reader, e->item, e->channel, &text))
            return r;
        if (!text)
            text = "";
        const size_t length = strlen(text);
        if (!buffer || size <= 0 || length >= static_cast<size_t>(size))
            return ZTe_TRUNCATED;
        memcpy(buffer, text, length + 1);
        return ZTe_OK;
    });
}

ZTresult PrepSetString(void*, uint32_t, const char*)
{
    return ZTe_NOTIMPL;
}

IZtAttributesTable s_prepAttributes = {
    nullptr,   nullptr,   nullptr,    PrepCount,  PrepName,   PrepLookup, PrepType,      PrepTypeName,
    PrepHints, PrepValue, PrepGetInt, PrepSetInt, PrepGetFlt, PrepSetFlt, PrepGetString, PrepSetString};

// A new "eval.prep" object over a reader (whose reference it takes).
void* MakePrep(void* reader, double time)
{
    if (!reader)
        return nullptr;
    PrepPacket packet{nullptr, nullptr, time};
    packet.entries = new (std::nothrow) std::vector<PrepEntry>();
    packet.reader = static_cast<IZtChannelRead*>(XObjectQuery(reader, GUIDLookup(ZT_GUID_CHANNELREAD)));
    XObjectRelease(reader);
    if (!packet.entries || !packet.reader) {
        FreePrepPacket(&packet);
        CkptRecover(ZTe_OUTOFMEMORY);
    }
    void* object = XObjectAllocate(EVALPREP_OBJECT, &packet, GUIDLookup(ZT_GUID_EVALUATION));
    if (!object)
        FreePrepPacket(&packet);
    return object;
}

} // namespace

void CineEvalAccessDefine(void)
{
    if (XCOMSetPacket(CINEEVAL_OBJECT, sizeof(ContextPacket), nullptr, FreeContextPacket))
        return;
    XCOMDefineObject(CINEEVAL_OBJECT, nullptr);
    XCOMSetPacket(CINEEVAL_OBJECT, sizeof(ContextPacket), nullptr, FreeContextPacket);
    XCOMAddInterface(CINEEVAL_OBJECT, GUIDLookup(ZT_GUID_CHANNELREAD), &s_read);
    XCOMDefineObject(EVALCACHE_OBJECT, nullptr);
    XCOMAddInterface(EVALCACHE_OBJECT, GUIDLookup(ZT_GUID_CHANNELWRITE), &s_write);
    XCOMDefineObject(EVALPREP_OBJECT, nullptr);
    XCOMSetPacket(EVALPREP_OBJECT, sizeof(PrepPacket), nullptr, FreePrepPacket);
    XCOMAddInterface(EVALPREP_OBJECT, GUIDLookup(ZT_GUID_EVALUATION), &s_prepEval);
    XCOMAddInterface(EVALPREP_OBJECT, GUIDLookup(ZT_GUID_ATTRIBUTES), &s_prepAttributes);
}

void* EvalCacheObject(EvalCache* cache)
{
    return cache ? XObjectAllocate(EVALCACHE_OBJECT, cache, GUIDLookup(ZT_GUID_CHANNELWRITE)) : nullptr;
}

extern "C" {

void* CineEvalToExport(CineEval* context, int owned)
{
    if (!context)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        ContextPacket packet{context, owned ? 1 : 0};
        return XObjectAllocate(CINEEVAL_OBJECT, &packet, GUIDLookup(ZT_GUID_CHANNELREAD));
    });
}

CineEval* CineEvalFromExport(void* object)
{
    // Only an evaluation object: other objects' data is no context.
    auto* p =
        XObjectIsType(object, CINEEVAL_OBJECT) ? static_cast<ContextPacket*>(XObjectPtr(object)) : nullptr;
    return p ? p->context : nullptr;
}

void* CineEvalGetDriver(CineEval* context)
{
    if (!context || !context->data)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        if (!context->cache)
            EvalAttachCache(context);
        return EvalCacheObject(context->cache);
    });
}

void* CineEvalGeneratePrepObject(CineEval* context)
{
    if (!context)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] { return MakePrep(CineEvalToExport(context, 0), context->time); });
}

void* CineEvalGeneratePrepObjectAction(CineAction* action, double time)
{
    return CkptInner<void*>(nullptr, [&] { return MakePrep(CineActionToExport(action, time), time); });
}

void CineEvalResetPrepObject(void* object)
{
    auto* p = object ? static_cast<PrepPacket*>(XObjectCast(object, EVALPREP_OBJECT)) : nullptr;
    if (p)
        ClearEntries(p);
}

} // extern "C"
