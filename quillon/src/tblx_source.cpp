// tblx_source.cpp -- tableau sources of item packages: TableauItemPackage
// and the "tableau.itemQuery" objects (IZtTableauSource) that run a
// package's functions for one item.
#include <memory>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/itempackage.h>

#include "tblx_internal.h"

namespace {

constexpr const char* kQueryObject = "tableau.itemQuery";

typedef struct SourceRecord
{
    const TableauSourceFuncs* funcs;
    void* data;
} SourceRecord;

typedef struct ItemQuery
{
    const TableauSourceFuncs* funcs;
    void* data;
    CineItem* item;
} ItemQuery;

// The package records live as long as the process: packages keep their
// query functions for the scene database's run.
std::vector<std::unique_ptr<SourceRecord>>& Records()
{
    static std::vector<std::unique_ptr<SourceRecord>> records;
    return records;
}

ItemQuery* QueryOf(void* self)
{
    return static_cast<ItemQuery*>(XObjectPtr(self));
}

TxCon* ContextOf(void* object)
{
    TxCon* con = TxConFromExport(object);
    if (!con)
        CkptRecover(ZTe_INVALIDARG);
    return con;
}

ZTresult Src_Elements(void* self, void* context) noexcept
{
    return CkptBoundary([&] {
        ItemQuery* q = QueryOf(self);
        if (q->funcs->elements)
            q->funcs->elements(q->data, q->item, ContextOf(context));
    });
}

ZTresult Src_Preview(void* self, void* context) noexcept
{
    return CkptBoundary([&] {
        ItemQuery* q = QueryOf(self);
        if (q->funcs->preview)
            q->funcs->preview(q->data, q->item, ContextOf(context));
    });
}

ZTresult Src_Instance(void* self, void* context, void* instance) noexcept
{
    return CkptBoundary([&] {
        ItemQuery* q = QueryOf(self);
        if (q->funcs->instance)
            q->funcs->instance(q->data, q->item, ContextOf(context), instance);
    });
}

ZTresult Src_Shader(void* self, void* context, void* out) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        ItemQuery* q = QueryOf(self);
        if (!q->funcs->shader)
            return ZTe_NOTIMPL;
        *static_cast<void**>(out) = q->funcs->shader(q->data, q->item, ContextOf(context));
        return ZTe_OK;
    });
}

ZTresult Src_Value(void* self, int32_t argument, int32_t* result) noexcept
{
    return CkptBoundary([&] {
        ItemQuery* q = QueryOf(self);
        if (q->funcs->value)
            q->funcs->value(q->data, q->item, reinterpret_cast<void*>(static_cast<intptr_t>(argument)), result);
        else if (result)
            *result = 0;
    });
}

ZTresult Src_Tagged(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtTableauSourceTable s_sourceTable = {nullptr,      nullptr,      nullptr,    Src_Elements, Src_Preview,
                                       Src_Instance, Src_Shader,   Src_Value,  Src_Tagged};

void* QueryFunc(CineItem* item, void* data, const ZtGUID* guid)
{
    auto* record = static_cast<SourceRecord*>(data);
    ItemQuery query{record->funcs, record->data, item};
    return XObjectAllocate(kQueryObject, &query, guid);
}

} // namespace

void TblxDefineSourceTypes(void)
{
    if (XCOMSetPacket(kQueryObject, sizeof(ItemQuery), nullptr, nullptr))
        return;
    XCOMDefineObject(kQueryObject, nullptr);
    XCOMSetPacket(kQueryObject, sizeof(ItemQuery), nullptr, nullptr);
    XCOMAddInterface(kQueryObject, GUIDLookup(ZT_GUID_TABLEAUSOURCE), &s_sourceTable);
}

extern "C" {

ZTresult TableauItemPackage(const char* packageName, const TableauSourceFuncs* funcs, void* data)
{
    if (!funcs)
        return ZTe_INVALIDARG;
    auto record = std::make_unique<SourceRecord>(SourceRecord{funcs, data});
    const ZTresult code =
        CinePackageAddQueryFunc(packageName, QueryFunc, record.get(), GUIDLookup(ZT_GUID_TABLEAUSOURCE));
    if (ZT_FAILED(code))
        return code;
    Records().push_back(std::move(record));
    return ZTe_OK;
}

} // extern "C"
