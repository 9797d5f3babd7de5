// tblx_txcon.cpp -- texture contexts: motion steps and their evaluations,
// building a step's tableau from the scene's items, instances of
// instancers ("tableau.instance"), the per-step shader cache, and the
// context's "tableau.ctxt" object (IZtTableau).
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>

#include "tblx_internal.h"

namespace {

constexpr const char* kContextObject = "tableau.ctxt";
constexpr const char* kInstanceObject = "tableau.instance";

// Item types the collection passes over (texture layers and render items
// are types of the shading model to come).
constexpr int32_t kTextureLayerType = 12;
constexpr int32_t kRenderType = 9;

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

TxStep* Current(TxCon* con)
{
    if (con->current < 0 || con->current >= con->stepCount)
        return nullptr;
    return &con->steps[con->current];
}

void DropCache(TxStep* step)
{
    for (uint32_t i = 0; i < step->cache.count; ++i) {
        auto* entry = static_cast<TxShaderEntry*>(step->cache.items[i]);
        Release(entry->shader);
        FreeHeap(entry, sizeof(TxShaderEntry));
    }
    OrdFree(&step->cache);
}

CineItem* ItemOfObject(void* object)
{
    if (!object || !XObjectIsType(object, "item"))
        return nullptr;
    return static_cast<CineItem*>(XObjectCast(object, "item"));
}

TxCon* ConOf(void* self)
{
    return static_cast<TxCon*>(XObjectPtr(self));
}

// --- "tableau.ctxt": IZtTableau --------------------------------------------------------

ZTresult Con_Time(void* self, float* first, float* second) noexcept
{
    Tableau* t = TxConGetTableau(ConOf(self));
    if (!t)
        return ZTe_NOTFOUND;
    if (first)
        *first = t->time;
    if (second)
        *second = t->duration;
    return ZTe_OK;
}

ZTresult Con_AddElement(void* self, void* element, void* shader) noexcept
{
    return CkptBoundary([&] { TxConAddElement(ConOf(self), element, shader); });
}

ZTresult Con_AddInstance(void* self, void* element, void* instance, void* shader) noexcept
{
    return CkptBoundary([&] { TxConAddInstance(ConOf(self), element, instance, shader); });
}

ZTresult Con_Eval(void*, int32_t, void** reader) noexcept
{
    if (reader)
        *reader = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult Con_ItemTest(void* self, void* item) noexcept
{
    return TxConFilterItem(ConOf(self), ItemOfObject(item)) ? ZTe_OK : ZTe_FALSE;
}

ZTresult Con_ItemShader(void* self, void* itemObject, void* tags, void** shader) noexcept
{
    *shader = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        TxCon* con = ConOf(self);
        CineItem* item = ItemOfObject(itemObject);
        if (!item)
            return ZTe_INVALIDARG;
        void* found = nullptr;
        if (TxConFilterItem(con, item)) {
            MeshBin* bin = tags ? MeshBinLookupObj(item, tags) : MeshBinLookup(item, nullptr);
            found = TxConLookupShader(con, item, bin, 1, 0, 0.0f);
            if (found)
                XObjectAddRef(found);
        } else {
            found = HideShaderReference();
        }
        if (!found)
            return ZTe_NOTFOUND;
        *shader = found;
        return ZTe_OK;
    });
}

ZTresult Con_InstancedItem(void* self, void** item) noexcept
{
    Tableau* t = TxConGetTableau(ConOf(self));
    *item = (t && t->instanceItem) ? CineItemToExport(t->instanceItem) : nullptr;
    return ZTe_OK;
}

IZtTableauTable s_contextTable = {nullptr,         nullptr,  nullptr,      Con_Time,       Con_AddElement,
                                  Con_AddInstance, Con_Eval, Con_ItemTest, Con_ItemShader, Con_InstancedItem};

// --- "tableau.instance" ------------------------------------------------------------------

typedef struct InstanceRecord
{
    double startPosition[3];
    double endPosition[3];
    double startMatrix[9];
    double endMatrix[9];
    float offset;
} InstanceRecord;

ZTresult Inst_Properties(void*, void*) noexcept
{
    return ZTe_OK;
}

ZTresult Inst_Transform(void* self, int32_t end, double* position, double* matrix) noexcept
{
    const auto* r = static_cast<const InstanceRecord*>(XObjectPtr(self));
    memcpy(position, end ? r->endPosition : r->startPosition, 3 * sizeof(double));
    memcpy(matrix, end ? r->endMatrix : r->startMatrix, 9 * sizeof(double));
    return ZTe_OK;
}

IZtTableauInstanceTable s_instanceTable = {nullptr, nullptr, nullptr, Inst_Properties, Inst_Transform};

// Asks an item's tableau source; ZTe_NOTIMPL is ignored, other failures raise.
void AskSource(TxCon* con, CineItem* item, int preview)
{
    auto* source = static_cast<IZtTableauSource*>(CineItemInterface(item, GUIDLookup(ZT_GUID_TABLEAUSOURCE)));
    if (!source)
        return;
    CkptInnerVoid([&] {
        CkptArm1(1, Release, source);
        Tableau* tableau = TxConGetTableau(con);
        tableau->currentItem = item;
        const ZTresult code = preview ? source->table->Slot4(source, con->object)
                                      : source->table->AddElements(source, con->object);
        tableau->currentItem = nullptr;
        if (code != ZTe_NOTIMPL)
            CkptMethod(code);
    });
}

void Collect(TxCon* con)
{
    Cinema* scene = con->scene;
    const int count = CineItemCount(scene, -1);
    for (int i = 0; i < count; ++i) {
        CineItem* item = CineItemByIndex(scene, -1, i);
        if (!item || item == con->render)
            continue;
        const int32_t type = CineItemType(item);
        if (CineTypeTest(type, ILOC_TYPE_TRANSFORM) || type == kTextureLayerType || type == ILOC_TYPE_CAMERA ||
            type == kRenderType)
            continue;
        if (!TxConFilterItem(con, item))
            continue;
        AskSource(con, item, 0);
    }
    if (con->render)
        AskSource(con, con->render, 0);
}

void DropSteps(TxCon* con)
{
    TxConPurge(con);
    if (con->steps)
        FreeHeap(con->steps, con->stepCount * sizeof(TxStep));
    con->steps = nullptr;
    con->stepCount = 0;
    con->current = -1;
}

// An evaluation of the context's action at the time, stored at once in
// its place so that a purge frees it.
void NewEval(TxCon* con, CineEval** place, double time)
{
    *place = CineEvalCreate(con->scene);
    if (!*place)
        CkptRecover(ZTe_OUTOFMEMORY);
    CineEvalSetAction(*place, con->action);
    CineEvalSetTime(*place, time);
}

} // namespace

void TblxDefineContextTypes(void)
{
    if (!XCOMSetPacket(kContextObject, 0, nullptr, nullptr)) {
        XCOMDefineObject(kContextObject, nullptr);
        XCOMAddInterface(kContextObject, GUIDLookup(ZT_GUID_TABLEAU), &s_contextTable);
    }
    if (!XCOMSetPacket(kInstanceObject, sizeof(InstanceRecord), nullptr, nullptr)) {
        XCOMDefineObject(kInstanceObject, nullptr);
        XCOMSetPacket(kInstanceObject, sizeof(InstanceRecord), nullptr, nullptr);
        XCOMAddInterface(kInstanceObject, TblxInstanceGuid(), &s_instanceTable);
    }
}

extern "C" {

TxCon* TxConCreate(CineItem* renderItem, CineAction* action)
{
    return CkptInner<TxCon*>(nullptr, [&] {
        auto* con = static_cast<TxCon*>(StdAlloc(sizeof(TxCon)));
        CkptArm2PS(0, StdFreeArm, con, sizeof(TxCon));
        con->render = renderItem;
        con->action = action;
        con->scene = renderItem ? CineItemContext(renderItem) : (action ? CineActionContext(action) : nullptr);
        con->current = -1;
        con->refreshKind = -1;
        for (int i = 0; i < 9; i += 4)
            con->previewMatrix[i] = 1.0;
        con->object = XObjectAllocate(kContextObject, con, nullptr);
        return con;
    });
}

void TxConDestroy(TxCon* con)
{
    if (!con)
        return;
    DropSteps(con);
    Release(con->object);
    FreeHeap(con, sizeof(TxCon));
}

void TxConSetMultiples(TxCon* con, int count, const double* times)
{
    DropSteps(con);
    if (count <= 0)
        return;
    CkptInnerVoid([&] {
        auto* steps = static_cast<TxStep*>(StdAlloc(count * sizeof(TxStep)));
        for (int i = 0; i < count; ++i) {
            steps[i].startOffset = times[i];
            steps[i].endOffset = times[i + 1];
        }
        con->steps = steps;
        con->stepCount = count;
    });
}

void TxConPurge(TxCon* con)
{
    if (con->frameEval)
        CineEvalDestroy(con->frameEval);
    con->frameEval = nullptr;
    for (int i = 0; i < con->stepCount; ++i) {
        TxStep* step = &con->steps[i];
        DropCache(step);
        if (step->start)
            CineEvalDestroy(step->start);
        if (step->end)
            CineEvalDestroy(step->end);
        TableauDestroy(step->tableau);
        step->start = step->end = nullptr;
        step->tableau = nullptr;
    }
}

void TxConSetFrame(TxCon* con, double time)
{
    TxConPurge(con);
    con->frameTime = time;
    CkptInnerVoid([&] {
        CkptArm1(0, [](void* p) { TxConPurge(static_cast<TxCon*>(p)); }, con);
        NewEval(con, &con->frameEval, time);
        for (int i = 0; i < con->stepCount; ++i) {
            TxStep* step = &con->steps[i];
            step->startTime = step->startOffset + time;
            step->endTime = step->endOffset + time;
            NewEval(con, &step->start, step->startTime);
            NewEval(con, &step->end, step->endTime);
        }
    });
}

Tableau* TxConUpdate(TxCon* con, int step)
{
    return CkptInner<Tableau*>(nullptr, [&]() -> Tableau* {
        if (step < 0 || step >= con->stepCount || !con->frameEval)
            CkptRecover(ZTe_INVALIDARG);
        con->current = step;
        TxStep* s = &con->steps[step];
        CinemaEvaluate(con->frameEval);
        CinemaEvaluate(s->start);
        CinemaEvaluate(s->end);
        DropCache(s);
        TableauDestroy(s->tableau);
        s->tableau = nullptr;
        Tableau* tableau = TableauCreate(static_cast<float>(s->startTime), static_cast<float>(s->endTime - s->startTime));
        CkptArm1(0,
                 [](void* p) {
                     auto* st = static_cast<TxStep*>(p);
                     DropCache(st);
                     TableauDestroy(st->tableau);
                     st->tableau = nullptr;
                 },
                 s);
        s->tableau = tableau;
        con->refreshKind = -1;
        Collect(con);
        return tableau;
    });
}

void TxConFlushElements(TxCon* con, int step, int kind)
{
    if (step < 0 || step >= con->stepCount || kind < 0 || kind >= TABLEAU_KINDS)
        return;
    con->current = step;
    Tableau* tableau = con->steps[step].tableau;
    if (!tableau)
        return;
    int word = kind;
    PortNotify(tableau->port, &tableau->port, TABLEAU_EVENT_DROPKIND, &word);
    TblxDropKind(tableau, kind);
}

void TxConSetItemFilter(TxCon* con, TxConItemFilterFn filter, void* data)
{
    con->filter = filter;
    con->filterData = data;
}

int TxConFilterItem(TxCon* con, CineItem* item)
{
    return !con->filter || con->filter(con->filterData, item);
}

void TxConSetPreview(TxCon* con, CineItem* previewItem, Mesh* sampleMesh, const double* matrix, int draft)
{
    con->preview = previewItem;
    con->sampleMesh = sampleMesh;
    for (int i = 0; i < 9; ++i)
        con->previewMatrix[i] = matrix ? matrix[i] : (i % 4 == 0 ? 1.0 : 0.0);
    con->draft = draft;
}

Mesh* TxConSampleMesh(TxCon* con, double* matrix)
{
    if (matrix)
        memcpy(matrix, con->previewMatrix, sizeof(con->previewMatrix));
    return con->sampleMesh;
}

CineItem* TxConGetRender(TxCon* con)
{
    return con->render;
}

Cinema* TxConGetAction(TxCon* con, CineAction** action)
{
    if (action)
        *action = con->action;
    return con->scene;
}

CineEval* TxConGetEvalFrame(TxCon* con)
{
    return con->frameEval;
}

CineEval* TxConGetEvalStart(TxCon* con)
{
    TxStep* step = Current(con);
    return step ? step->start : nullptr;
}

CineEval* TxConGetEvalEnd(TxCon* con)
{
    TxStep* step = Current(con);
    return step ? step->end : nullptr;
}

Tableau* TxConGetTableau(TxCon* con)
{
    TxStep* step = Current(con);
    return step ? step->tableau : nullptr;
}

void* TxConToExport(TxCon* con)
{
    return XObjectAddRef(con->object);
}

TxCon* TxConFromExport(void* object)
{
    if (!object || !XObjectIsType(object, kContextObject))
        return nullptr;
    return static_cast<TxCon*>(XObjectCast(object, kContextObject));
}

CineItem* TxConGetInstanceData(TxCon* con, double* offset, float* dissolve)
{
    Tableau* t = TxConGetTableau(con);
    if (offset)
        *offset = t ? t->instanceOffset : 0.0;
    if (dissolve)
        *dissolve = t ? t->instanceDissolve : 0.0f;
    return t ? t->instanceItem : nullptr;
}

void TxConAddElement(TxCon* con, void* element, void* shader)
{
    Tableau* t = TxConGetTableau(con);
    if (!t)
        CkptRecover(ZTe_NOTFOUND);
    else
        TblxAddElement(t, element, shader, con->refreshKind);
}

void TxConAddInstance(TxCon* con, void* element, void* instance, void* shader)
{
    Tableau* t = TxConGetTableau(con);
    if (!t)
        CkptRecover(ZTe_NOTFOUND);
    else if (con->refreshKind < 0)
        TableauAddInstance(t, element, instance, shader);
}

void TxConAddInstanceItem(TxCon* con, CineItem* instancer, CineItem* source, TxConInstanceDesc* desc)
{
    Tableau* t = TxConGetTableau(con);
    if (!t) {
        CkptRecover(ZTe_NOTFOUND);
        return;
    }
    CkptInnerVoid([&] {
        if (!desc->object) {
            InstanceRecord record{};
            memcpy(record.startPosition, desc->startPosition, sizeof(record.startPosition));
            memcpy(record.endPosition, desc->endPosition, sizeof(record.endPosition));
            memcpy(record.startMatrix, desc->startMatrix, sizeof(record.startMatrix));
            memcpy(record.endMatrix, desc->endMatrix, sizeof(record.endMatrix));
            record.offset = static_cast<float>(desc->offset);
            desc->object = XObjectAllocate(kInstanceObject, &record, nullptr);
            CkptArm1(1,
                     [](void* p) {
                         auto* d = static_cast<TxConInstanceDesc*>(p);
                         Release(d->object);
                         d->object = nullptr;
                     },
                     desc);
        }
        t->instanceItem = instancer;
        t->instanceOffset = desc->offset;
        t->instanceDissolve = static_cast<float>(desc->dissolve);
        CkptArm1(1,
                 [](void* p) {
                     auto* tab = static_cast<Tableau*>(p);
                     tab->instanceItem = nullptr;
                     tab->instanceOffset = 0.0;
                     tab->instanceDissolve = 0.0f;
                 },
                 t);
        auto* src = static_cast<IZtTableauSource*>(CineItemInterface(source, GUIDLookup(ZT_GUID_TABLEAUSOURCE)));
        if (!src)
            return;
        CkptArm1(1, Release, src);
        const ZTresult code = src->table->Slot5(src, con->object, desc->object);
        if (code != ZTe_NOTIMPL)
            CkptMethod(code);
    });
}

void* TxConLookupShaderNoInst(TxCon* con, CineItem* item, MeshBin* bin, int surfaceKind, int shaderIndex,
                              float dissolve)
{
    TxStep* step = Current(con);
    if (!step)
        return nullptr;
    for (uint32_t i = 0; i < step->cache.count; ++i) {
        auto* e = static_cast<TxShaderEntry*>(step->cache.items[i]);
        if (e->item == item && e->bin == bin && e->surfaceKind == surfaceKind && e->shaderIndex == shaderIndex &&
            e->dissolve == dissolve)
            return e->shader;
    }
    return CkptInner<void*>(nullptr, [&]() -> void* {
        void* shader = TLStackEvalTblx(nullptr, bin, item, surfaceKind, shaderIndex, nullptr, nullptr, nullptr,
                                       con->scene, nullptr, nullptr);
        if (!shader)
            return nullptr;
        CkptArm1(0, Release, shader);
        LShaderAddStatic(shader, 0, "sample.dissolve", &dissolve, sizeof(dissolve));
        auto* entry = static_cast<TxShaderEntry*>(StdAlloc(sizeof(TxShaderEntry)));
        CkptArm2PS(0, StdFreeArm, entry, sizeof(TxShaderEntry));
        *entry = TxShaderEntry{item, bin, surfaceKind, shaderIndex, dissolve, shader};
        if (!OrdInsertX(&step->cache, entry, 0))
            CkptRecover(ZTe_OUTOFMEMORY);
        return shader;
    });
}

void* TxConLookupShader(TxCon* con, CineItem* item, MeshBin* bin, int surfaceKind, int shaderIndex, float dissolve)
{
    Tableau* t = TxConGetTableau(con);
    if (t && t->instanceItem) {
        item = t->instanceItem;
        dissolve = t->instanceDissolve;
    }
    return TxConLookupShaderNoInst(con, item, bin, surfaceKind, shaderIndex, dissolve);
}

} // extern "C"
