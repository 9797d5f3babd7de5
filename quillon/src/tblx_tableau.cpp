// tblx_tableau.cpp -- the render snapshot: tableaux with their event port,
// 'TBLX' and 'TBLE' groups and "tableau" object; elements by kind with
// their shaders, instances and transforms; environments; the bake UV map.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include "tblx_internal.h"

namespace {

constexpr const char* kTableauObject = "tableau";

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

void InstFree(TableauInst* inst)
{
    Release(inst->instance);
    Release(inst->shader);
    FreeHeap(inst, sizeof(TableauInst));
}

// Frees an element record with every reference it holds, after taking it
// out of the 'TBLE' group (which frees its extra data).
void EltFree(TableauElt* elt)
{
    if (elt->tableau && elt->tableau->eltGroup)
        XConRemoveItem(elt->tableau->eltGroup, elt);
    for (uint32_t i = 0; i < elt->instances.count; ++i)
        InstFree(static_cast<TableauInst*>(elt->instances.items[i]));
    OrdFree(&elt->instances);
    if (elt->uvGradient)
        FreeHeap(elt->uvGradient, elt->uvGradientCount * sizeof(int32_t));
    Release(elt->kindIfc);
    Release(elt->element);
    Release(elt->shader);
    Release(elt->instance);
    Release(elt->vertex);
    FreeHeap(elt, sizeof(TableauElt));
}

Tableau* TableauOf(void* self)
{
    return static_cast<Tableau*>(XObjectPtr(self));
}

// --- "tableau": IZtTableau ------------------------------------------------------------

ZTresult Tab_Time(void* self, float* first, float* second) noexcept
{
    Tableau* t = TableauOf(self);
    if (first)
        *first = t->time;
    if (second)
        *second = t->duration;
    return ZTe_OK;
}

ZTresult Tab_AddElement(void* self, void* element, void* shader) noexcept
{
    return CkptBoundary([&] { TableauAddElement(TableauOf(self), element, shader); });
}

ZTresult Tab_AddInstance(void* self, void* element, void* instance, void* shader) noexcept
{
    return CkptBoundary([&] { TableauAddInstance(TableauOf(self), element, instance, shader); });
}

ZTresult Tab_Eval(void*, int32_t, void** reader) noexcept
{
    if (reader)
        *reader = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult Tab_ItemTest(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Tab_ItemShader(void*, void*, void*, void** shader) noexcept
{
    if (shader)
        *shader = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult Tab_InstancedItem(void*, void** item) noexcept
{
    if (item)
        *item = nullptr;
    return ZTe_OK;
}

IZtTableauTable s_tableauTable = {nullptr,       nullptr,  nullptr,      Tab_Time,         Tab_AddElement,
                                  Tab_AddInstance, Tab_Eval, Tab_ItemTest, Tab_ItemShader, Tab_InstancedItem};

// The 'TBLX' kind's enumeration: a group holds its tableau only.
void EnumerateTableau(void* key, XConVisitFn visit)
{
    auto* tableau = static_cast<Tableau*>(key);
    visit(tableau->group, tableau);
}

// The 'TBLE' kind's enumeration: every element record, kind by kind.
void EnumerateElements(void* key, XConVisitFn visit)
{
    auto* tableau = static_cast<Tableau*>(key);
    for (int k = 0; k < TABLEAU_KINDS; ++k)
        for (uint32_t i = 0; i < tableau->elements[k].count; ++i)
            visit(tableau->eltGroup, tableau->elements[k].items[i]);
}

XConKind* TableauKind()
{
    XConKind* kind = XConLookup(TABLEAU_CONTAINER);
    return kind ? kind : XConCreateR(TABLEAU_CONTAINER, EnumerateTableau, nullptr);
}

XConKind* ElementKind()
{
    XConKind* kind = XConLookup(TABLEAU_ELEMENT_CONTAINER);
    return kind ? kind : XConCreateR(TABLEAU_ELEMENT_CONTAINER, EnumerateElements, nullptr);
}

TableauElt* FindElt(Tableau* tableau, void* element)
{
    if (tableau->remembered && tableau->remembered->element == element)
        return tableau->remembered;
    tableau->remembered = nullptr;
    for (int k = 0; k < TABLEAU_KINDS; ++k) {
        for (uint32_t i = 0; i < tableau->elements[k].count; ++i) {
            auto* elt = static_cast<TableauElt*>(tableau->elements[k].items[i]);
            if (elt->element == element) {
                tableau->remembered = elt;
                return elt;
            }
        }
    }
    return nullptr;
}

// Undoes the elements a failing TblxAddElement had added.
struct AddUndo
{
    Tableau* tableau;
    TableauElt* remembered;
    OrdArray added;
};

void UndoAdd(void* p)
{
    auto* undo = static_cast<AddUndo*>(p);
    for (uint32_t i = 0; i < undo->added.count; ++i) {
        auto* elt = static_cast<TableauElt*>(undo->added.items[i]);
        OrdRemoveElt(&undo->tableau->elements[elt->kind], elt);
        EltFree(elt);
    }
    undo->tableau->remembered = undo->remembered;
}

void FreeAdded(void* p)
{
    OrdFree(&static_cast<AddUndo*>(p)->added);
}

TableauInst* InstAt(TableauElt* elt, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= elt->instances.count)
        return nullptr;
    return static_cast<TableauInst*>(elt->instances.items[index]);
}

void Xfrm(void* instance, int endpoint, double* position, double* matrix)
{
    for (int i = 0; i < 3; ++i)
        position[i] = 0.0;
    for (int i = 0; i < 9; ++i)
        matrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
    if (!instance)
        return;
    auto* ifc = static_cast<IZtTableauInstance*>(instance);
    CkptMethod(ifc->table->InstanceTransform(ifc, endpoint, position, matrix));
}

// A kind's list, or null (with the assertion line) when it has no elements.
OrdArray* ListOf(Tableau* tableau, int kind, int line, const char* what)
{
    if (kind < 0 || kind >= TABLEAU_KINDS || tableau->elements[kind].count == 0) {
        DBfail("quillon/tblx", line, what, "");
        return nullptr;
    }
    return &tableau->elements[kind];
}

} // namespace

void TblxAppend(OrdArray* array, void* element)
{
    if (!OrdAppend(array, element))
        CkptRecover(ZTe_OUTOFMEMORY);
}

void TblxDefineContainerKinds(void)
{
    // Slots on the kinds may be allocated before the first tableau.
    TableauKind();
    ElementKind();
}

void TblxDefineTableauTypes(void)
{
    if (XCOMSetPacket(kTableauObject, 0, nullptr, nullptr))
        return;
    XCOMDefineObject(kTableauObject, nullptr);
    XCOMAddInterface(kTableauObject, GUIDLookup(ZT_GUID_TABLEAU), &s_tableauTable);
}

void TblxAddElement(Tableau* tableau, void* element, void* shader, int restrict)
{
    if (!element) {
        if (restrict < 0 && shader) {
            CkptInnerVoid([&] {
                void* ifc = XObjectMorph(shader, TblxShaderGuid());
                CkptArm1(0, Release, ifc);
                TblxAppend(&tableau->environments, ifc);
            });
        }
        return;
    }
    AddUndo undo{tableau, tableau->remembered, {}};
    CkptInnerVoid([&] {
        CkptArm1(1, FreeAdded, &undo);
        CkptArm1(0, UndoAdd, &undo);
        int found = 0;
        for (int k = 0; k < TABLEAU_KINDS; ++k) {
            if (restrict >= 0 && k != restrict)
                continue;
            void* kindIfc = XObjectQuery(element, TblxKindGuid(k));
            if (!kindIfc)
                continue;
            ++found;
            auto* elt = static_cast<TableauElt*>(StdAlloc(sizeof(TableauElt)));
            elt->kindIfc = kindIfc;
            elt->kind = k;
            elt->item = tableau->currentItem;
            elt->element = XObjectAddRef(element);
            if (!OrdAppend(&undo.added, elt)) {
                EltFree(elt);
                CkptRecover(ZTe_OUTOFMEMORY);
            }
            elt->instance = XObjectQuery(element, TblxInstanceGuid());
            if (shader)
                elt->shader = XObjectMorph(shader, TblxShaderGuid());
            TblxAppend(&tableau->elements[k], elt);
            XConAddItem(tableau->eltGroup, elt);
            elt->tableau = tableau; // registered: freeing takes it out again
            tableau->remembered = elt;
        }
        if (!found && restrict < 0) {
            DBfail("quillon/tblx", __LINE__, "", "");
            CkptRecover(ZTe_NOTFOUND);
        }
    });
}

void TblxDropKind(Tableau* tableau, int kind)
{
    OrdArray* list = &tableau->elements[kind];
    // Taken off the list one by one from the end, so that the 'TBLE'
    // enumeration never meets a freed record.
    while (list->count > 0) {
        auto* elt = static_cast<TableauElt*>(OrdPop(list));
        if (tableau->remembered == elt)
            tableau->remembered = nullptr;
        EltFree(elt);
    }
    OrdFree(list);
}

ZTresult TblxEltBound(TableauElt* elt, float* box)
{
    auto* ifc = static_cast<IZtTableauElement*>(elt->kindIfc);
    return ifc->table->Bounds(ifc, box);
}

extern "C" {

Tableau* TableauCreate(float time, float duration)
{
    return CkptInner<Tableau*>(nullptr, [&] {
        auto* tableau = static_cast<Tableau*>(StdAlloc(sizeof(Tableau)));
        CkptArm1(0, [](void* p) { TableauDestroy(static_cast<Tableau*>(p)); }, tableau);
        tableau->time = time;
        tableau->duration = duration;
        tableau->port = PortCreate(tableau, &tableau->port, nullptr);
        tableau->group = XConAddGroup(TableauKind(), tableau);
        XConAddItem(tableau->group, tableau);
        tableau->eltGroup = XConAddGroup(ElementKind(), tableau);
        tableau->object = XObjectAllocate(kTableauObject, tableau, nullptr);
        return tableau;
    });
}

void TableauDestroy(Tableau* tableau)
{
    if (!tableau)
        return;
    Release(tableau->object);
    tableau->object = nullptr;
    for (int k = 0; k < TABLEAU_KINDS; ++k)
        TblxDropKind(tableau, k);
    for (uint32_t i = 0; i < tableau->environments.count; ++i)
        Release(tableau->environments.items[i]);
    OrdFree(&tableau->environments);
    StringFree(tableau->bakeUV);
    // Slot values go with the groups, while the port is still there for
    // listeners that detach in their free functions.
    if (tableau->eltGroup)
        XConRemoveGroup(tableau->eltGroup, 0);
    if (tableau->group) {
        XConRemoveItem(tableau->group, tableau);
        XConRemoveGroup(tableau->group, 1);
    }
    if (tableau->port)
        PortDestroy(tableau->port);
    FreeHeap(tableau, sizeof(Tableau));
}

Port* TableauEventPort(Tableau* tableau)
{
    return tableau->port;
}

void* TableauToExport(Tableau* tableau)
{
    return XObjectAddRef(tableau->object);
}

float TableauGetTime(Tableau* tableau, float* duration)
{
    if (duration)
        *duration = tableau->duration;
    return tableau->time;
}

void TableauSetInstanceItem(Tableau* tableau, CineItem* item)
{
    tableau->instanceItem = item;
}

void TableauSetBakeUV(Tableau* tableau, const char* name)
{
    CkptInnerVoid([&] {
        char* copy = StringCopy(name);
        StringFree(tableau->bakeUV);
        tableau->bakeUV = copy;
    });
}

void TableauAddElement(Tableau* tableau, void* element, void* shader)
{
    TblxAddElement(tableau, element, shader, -1);
}

void TableauAddInstance(Tableau* tableau, void* element, void* instance, void* shader)
{
    TableauElt* elt = FindElt(tableau, element);
    if (!elt)
        return;
    CkptInnerVoid([&] {
        auto* inst = static_cast<TableauInst*>(StdAlloc(sizeof(TableauInst)));
        CkptArm1(0, [](void* p) { InstFree(static_cast<TableauInst*>(p)); }, inst);
        inst->owner = elt;
        inst->item = tableau->instanceItem;
        inst->instance = XObjectMorph(instance, TblxInstanceGuid());
        if (shader)
            inst->shader = XObjectMorph(shader, TblxShaderGuid());
        TblxAppend(&elt->instances, inst);
    });
}

int TableauEltCount(Tableau* tableau, int kind)
{
    OrdArray* list = ListOf(tableau, kind, __LINE__, "TableauEltCount(): NULL list for given element type");
    return list ? static_cast<int>(list->count) : 0;
}

TableauElt* TableauEltByIndex(Tableau* tableau, int kind, int index)
{
    OrdArray* list = ListOf(tableau, kind, __LINE__, "TableauEltByIndex(): NULL list for given element type");
    if (!list || index < 0 || static_cast<uint32_t>(index) >= list->count)
        return nullptr;
    auto* elt = static_cast<TableauElt*>(list->items[index]);
    tableau->remembered = elt;
    return elt;
}

int TableauEltType(TableauElt* elt)
{
    return elt->kind;
}

void* TableauEltInterface(TableauElt* elt)
{
    return elt->kindIfc;
}

void* TableauEltShader(TableauElt* elt)
{
    return elt->shader;
}

CineItem* TableauEltItem(TableauElt* elt)
{
    return elt->item;
}

int TableauEltBakeOK(TableauElt* elt)
{
    return elt->bakeOK;
}

int TableauInstCount(TableauElt* elt)
{
    return static_cast<int>(elt->instances.count);
}

CineItem* TableauInstItem(TableauElt* elt, int index)
{
    TableauInst* inst = InstAt(elt, index);
    return inst ? inst->item : nullptr;
}

void* TableauInstShader(TableauElt* elt, int index)
{
    TableauInst* inst = InstAt(elt, index);
    if (!inst)
        return nullptr;
    return inst->shader ? inst->shader : elt->shader;
}

void TableauEltXfrm(TableauElt* elt, int endpoint, double* position, double* matrix)
{
    Xfrm(elt->instance, endpoint, position, matrix);
}

void TableauInstXfrm(TableauElt* elt, int index, int endpoint, double* position, double* matrix)
{
    TableauInst* inst = InstAt(elt, index);
    Xfrm(inst ? inst->instance : nullptr, endpoint, position, matrix);
}

void TableauEltInitSample(TableauElt* elt, void* vector)
{
    if (!elt->instance)
        return;
    auto* ifc = static_cast<IZtTableauInstance*>(elt->instance);
    CkptMethod(ifc->table->Properties(ifc, vector));
}

void TableauInstInitSample(TableauElt* elt, int index, void* vector)
{
    TableauInst* inst = InstAt(elt, index);
    if (!inst)
        return;
    auto* ifc = static_cast<IZtTableauInstance*>(inst->instance);
    CkptMethod(ifc->table->Properties(ifc, vector));
}

int TableauEnvironmentCount(Tableau* tableau)
{
    return static_cast<int>(tableau->environments.count);
}

void* TableauEnvironment(Tableau* tableau, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= tableau->environments.count)
        return nullptr;
    return tableau->environments.items[index];
}

} // extern "C"
