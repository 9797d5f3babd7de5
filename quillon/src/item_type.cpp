// item_type.cpp -- item types: the registry of "package" servers (the class
// manager of the class), the lazy resolution of type codes and super types,
// CineDefineType, the queries and tests by code, type tags, interface
// support and the cached type lists.
//
// Sections: registry; resolution; queries; type lists.
#include <stdio.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include "item_internal.h"

namespace {

// --- Registry ------------------------------------------------------------------------------

int CompareCode(const void* key, const void* element)
{
    const int32_t a = *static_cast<const int32_t*>(key);
    const int32_t b = static_cast<const CinePackage*>(element)->typeCode;
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareTypes(const void* key, const void* element)
{
    return CompareCode(&static_cast<const CinePackage*>(key)->typeCode, element);
}

// The package for a resolution: the name table, or the host (which may look
// further); ZTe_NOTFOUND when the host has none.
CinePackage* FindForResolution(const char* name)
{
    if (auto* package = static_cast<CinePackage*>(StrHashLookup(g_cine.packageNames, name)))
        return package;
    if (ServerRecord* server = HostLookupServer("package", name, 1)) {
        CinePackageRegister(server);
        if (auto* package = static_cast<CinePackage*>(StrHashLookup(g_cine.packageNames, name)))
            return package;
    }
    CkptRecover(ZTe_NOTFOUND);
    return nullptr;
}

void ResolveIfNeeded()
{
    if (!g_cine.allResolved)
        CineTypesResolveAll();
}

int32_t TagCode(ServerRecord* server)
{
    int32_t code = 0;
    if (!PullInteger(ServerGetInfoTag(server, "internal.typeCode"), &code))
        return 0;
    return code;
}

// The package whose "internal.typeCode" reads as code, first on the list.
CinePackage* PackageByTagCode(int32_t code)
{
    for (ListNode* n = g_cine.packages.head; n->succ; n = n->succ) {
        auto* package = reinterpret_cast<CinePackage*>(n);
        if (ServerGetInfoTag(package->server, "internal.typeCode") && TagCode(package->server) == code)
            return package;
    }
    return nullptr;
}

void CollectTagged(CinePackage* package, const char* tag, OrdArray* out)
{
    void* code = reinterpret_cast<void*>(static_cast<intptr_t>(package->typeCode));
    if (ServerGetInfoTag(package->server, tag) && OrdLookup(out, code, nullptr) < 0)
        OrdAppend(out, code);
    for (uint32_t i = 0; i < package->subTypes.count; ++i)
        CollectTagged(OrdAt<CinePackage>(&package->subTypes, i), tag, out);
}

bool SupportedBy(CinePackage* package, const ZtGUID* guid, bool setUp)
{
    IZtPackage* ifc = setUp ? CinePackageSetUp(package) : (package->setUp ? package->ifc : nullptr);
    return ifc && ifc->table->SupportsInterface(ifc, guid) == ZTe_OK;
}

// 1 when the type or a super type supports the interface; setUp sets the
// packages up as needed, else only those set up already are asked.
int ChainSupports(int32_t type, const ZtGUID* guid, bool setUp)
{
    ResolveIfNeeded();
    for (CinePackage* p = CineTypePackage(type); p; p = p->superPackage)
        if (SupportedBy(p, guid, setUp))
            return 1;
    return 0;
}

int IfcTest(void* data, int32_t type)
{
    return CineTypeMaySupportIfc(type, static_cast<const ZtGUID*>(data));
}

void BuildList(CineTypeList* list)
{
    OrdArray codes = {};
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &codes);
        ResolveIfNeeded();
        for (uint32_t i = 0; i < g_cine.types.count; ++i) {
            const int32_t code = OrdAt<CinePackage>(&g_cine.types, i)->typeCode;
            if (list->test(list->data, code))
                OrdAppend(&codes, reinterpret_cast<void*>(static_cast<intptr_t>(code)));
        }
        const auto length = static_cast<int32_t>(codes.count + 1);
        auto* array = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * static_cast<size_t>(length)));
        for (uint32_t i = 0; i < codes.count; ++i)
            array[i] = static_cast<int32_t>(reinterpret_cast<intptr_t>(codes.items[i]));
        list->array = array;
        list->length = length;
    });
}

} // namespace

// --- Registry --------------------------------------------------------------------------------

void CinePackageRegister(ServerRecord* server)
{
    const char* name = ServerName(server);
    if (!g_cine.running || !name || StrHashLookup(g_cine.packageNames, name))
        return;
    CkptInnerVoid([&] {
        auto* package = static_cast<CinePackage*>(StdAlloc(sizeof(CinePackage)));
        CkptArm2PS(0, StdFreeArm, package, sizeof(CinePackage));
        package->server = server;
        package->name = name;
        StrHashAdd(g_cine.packageNames, name, package, 1);
        PlugServerAddRef(server);
        AddTail(&g_cine.packages, &package->link);
        g_cine.allResolved = 0;
        if (g_cine.root)
            CinemaGraphsFromTag(ServerGetInfoTag(server, "pkg.graphs"));
        PortNotify(g_cine.port, &g_cine.port, CINEV_PACKAGE_ADD, package);
    });
}

void CinePackagesFree(void)
{
    while (ListNode* n = RemHead(&g_cine.packages)) {
        auto* package = reinterpret_cast<CinePackage*>(n);
        if (package->serverObject) {
            PortDetachAll(package->serverObject);
            if (package->ifc)
                XObjectRelease(package->ifc);
            ServerDelete(package->serverObject);
        }
        CinePackageDropTypeView(package);
        CineChannelDefsFree(&package->channels);
        OrdFree(&package->subTypes);
        PlugServerRelease(package->server);
        FreeHeap(package, sizeof(CinePackage));
    }
    g_cine.allResolved = 1;
}

// --- Resolution ----------------------------------------------------------------------------------

int32_t CinePackageResolve(CinePackage* package)
{
    if (package->typeCode != 0)
        return package->typeCode;
    package->builtIn = ServerGetInfoTag(package->server, "internal.wrapper") ? 1 : 0;
    const char* super = ServerGetInfoTag(package->server, "super");
    if (!super) {
        package->typeCode = -1;
        return -1;
    }
    if (package->resolving) {
        // Super types that name each other in a circle.
        DBLprintf(1, "item type %s derives from itself\n", package->name);
        CkptRecover(ZTe_FAILED);
        return -2;
    }
    return CkptInner<int32_t>(-2, [&] {
        package->resolving = 1;
        CkptArm1(
            1, [](void* p) { static_cast<CinePackage*>(p)->resolving = 0; }, package);
        int32_t superCode = 0;
        if (strcmp(super, ".") != 0)
            superCode = CinePackageResolve(FindForResolution(super));
        int32_t code = TagCode(package->server);
        if (code == 0)
            code = g_cine.nextTypeCode++;
        if (superCode > 0) {
            const int at = OrdSearch(&g_cine.types, &superCode, CompareCode);
            if (at >= 0) {
                package->superPackage = OrdAt<CinePackage>(&g_cine.types, static_cast<uint32_t>(at));
                OrdAppend(&package->superPackage->subTypes, package);
            }
        }
        package->typeCode = code;
        OrdInsert(&g_cine.types, package, CompareTypes);
        CineTypeListsInvalidateAll();
        PortNotify(g_cine.port, &g_cine.port, CINEV_TYPE_ADD, package);
        return code;
    });
}

void CineTypesResolveAll(void)
{
    for (ListNode* n = g_cine.packages.head; n->succ; n = n->succ)
        CinePackageResolve(reinterpret_cast<CinePackage*>(n));
    g_cine.allResolved = 1;
}

CinePackage* CineTypePackage(int32_t type)
{
    if (type <= 0)
        return nullptr;
    const int at = OrdSearch(&g_cine.types, &type, CompareCode);
    return at >= 0 ? OrdAt<CinePackage>(&g_cine.types, static_cast<uint32_t>(at)) : nullptr;
}

void CineTypeListsInvalidateAll(void)
{
    for (ListNode* n = g_cine.typeLists.head; n->succ; n = n->succ)
        CineTypeListInvalidate(reinterpret_cast<CineTypeList*>(n));
}

extern "C" {

int32_t CineDefineType(int32_t code, int32_t superCode, const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    CinePackageDef* def = nullptr;
    for (ListNode* n = g_cine.definitions.head; n->succ && name; n = n->succ)
        if (strcmp(reinterpret_cast<CinePackageDef*>(n)->name, name) == 0) {
            def = reinterpret_cast<CinePackageDef*>(n);
            break;
        }
    if (!name)
        def = g_cine.current;
    if (!def)
        return ZTe_NOTFOUND;
    g_cine.current = def;
    const char* superName = ".";
    if (superCode != 0) {
        CinePackage* super = CineTypePackage(superCode);
        if (!super)
            super = PackageByTagCode(superCode);
        if (super)
            superName = super->name;
    }
    return CkptInner<int32_t>(-1, [&] {
        HostAddTag(def->server, "super", superName);
        if (code != 0) {
            char text[16];
            snprintf(text, sizeof text, "%d", code);
            HostAddTag(def->server, "internal.typeCode", text);
        }
        auto* package = static_cast<CinePackage*>(StrHashLookup(g_cine.packageNames, def->name));
        def->typeCode = package ? CinePackageResolve(package) : -1;
        return def->typeCode;
    });
}

int32_t CineLookupType(const char* name)
{
    if (!name)
        return -1;
    auto* package = static_cast<CinePackage*>(StrHashLookup(g_cine.packageNames, name));
    return package ? CinePackageResolve(package) : -1;
}

int32_t CinePackageItemType(CinePackage* package)
{
    return CinePackageResolve(package);
}

// --- Queries -------------------------------------------------------------------------------------------

const char* CineTypeName(int32_t type)
{
    ResolveIfNeeded();
    CinePackage* package = CineTypePackage(type);
    return package ? package->name : nullptr;
}

int32_t CineLookupSuper(int32_t type)
{
    ResolveIfNeeded();
    CinePackage* package = CineTypePackage(type);
    return package && package->superPackage ? package->superPackage->typeCode : 0;
}

int CineTypeTest(int32_t type, int32_t ancestor)
{
    ResolveIfNeeded();
    for (CinePackage* p = CineTypePackage(type); p; p = p->superPackage)
        if (p->typeCode == ancestor)
            return 1;
    return 0;
}

int32_t CineTypeCommonAncestor(int32_t a, int32_t b)
{
    ResolveIfNeeded();
    for (CinePackage* p = CineTypePackage(b); p; p = p->superPackage)
        if (CineTypeTest(a, p->typeCode))
            return p->typeCode;
    return 0;
}

int CineSubTypeCount(int32_t type)
{
    ResolveIfNeeded();
    CinePackage* package = CineTypePackage(type);
    return package ? static_cast<int>(package->subTypes.count) : 0;
}

const char* CineSubTypeName(int32_t type, int index)
{
    ResolveIfNeeded();
    CinePackage* package = CineTypePackage(type);
    if (!package || index < 0 || static_cast<uint32_t>(index) >= package->subTypes.count)
        return nullptr;
    return OrdAt<CinePackage>(&package->subTypes, static_cast<uint32_t>(index))->name;
}

int CineTypeCount(void)
{
    ResolveIfNeeded();
    return static_cast<int>(g_cine.types.count);
}

int32_t CineTypeByIndex(int index)
{
    ResolveIfNeeded();
    if (index < 0 || static_cast<uint32_t>(index) >= g_cine.types.count)
        return -1;
    return OrdAt<CinePackage>(&g_cine.types, static_cast<uint32_t>(index))->typeCode;
}

void CineTypeAddTag(int32_t type, const char* tag, const char* value)
{
    CinePackage* package = CineTypePackage(type);
    if (!package)
        package = PackageByTagCode(type);
    if (package)
        HostAddTag(package->server, tag, value);
}

int CineTypeIsMask(int32_t type)
{
    ResolveIfNeeded();
    CinePackage* package = CineTypePackage(type);
    return package && ServerGetInfoTag(package->server, "isMaskItem") ? 1 : 0;
}

const int32_t* CineMaskTypes(void)
{
    if (g_cine.maskTypes)
        return g_cine.maskTypes;
    OrdArray codes = {};
    return CkptInner<const int32_t*>(nullptr, [&]() -> const int32_t* {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &codes);
        CineTypesOfTag("isMaskItem", &codes);
        const auto length = static_cast<int32_t>(codes.count + 1);
        auto* array = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * static_cast<size_t>(length)));
        for (uint32_t i = 0; i < codes.count; ++i)
            array[i] = static_cast<int32_t>(reinterpret_cast<intptr_t>(codes.items[i]));
        g_cine.maskTypes = array;
        g_cine.maskTypeLength = length;
        return array;
    });
}

int CineTypesOfTag(const char* tag, OrdArray* out)
{
    out->count = 0;
    ResolveIfNeeded();
    for (uint32_t i = 0; i < g_cine.types.count; ++i)
        CollectTagged(OrdAt<CinePackage>(&g_cine.types, i), tag, out);
    return static_cast<int>(out->count);
}

int CineTypeCreateOK(int32_t type)
{
    ResolveIfNeeded();
    CinePackage* package = CineTypePackage(type);
    const char* command = package ? ServerGetInfoTag(package->server, "pkg.createCmd") : nullptr;
    return command && strcmp(command, "-") == 0 ? 0 : 1;
}

int CineTypeSupportIfc(int32_t type, const ZtGUID* guid)
{
    return ChainSupports(type, guid, true);
}

int CineTypeMaySupportIfc(int32_t type, const ZtGUID* guid)
{
    return ChainSupports(type, guid, false);
}

int32_t CineItemType(CineItem* item)
{
    return item->typeList->package->typeCode;
}

int CineItemTestType(CineItem* item, int32_t type)
{
    return item ? CineTypeTest(CineItemType(item), type) : 0;
}

int CineItemTestTypes(CineItem* item, const int32_t* types)
{
    if (!item)
        return 0;
    for (; types && *types; ++types)
        if (CineTypeTest(CineItemType(item), *types))
            return 1;
    return 0;
}

int CineItemSupportIfc(CineItem* item, const ZtGUID* guid)
{
    return CineTypeSupportIfc(CineItemType(item), guid);
}

void* CineItemInterface(CineItem* item, const ZtGUID* guid)
{
    return XObjectQuery(item->object, guid);
}

// --- Type lists ---------------------------------------------------------------------------------------

CineTypeList* CineTypeListCreate(CineTypeTestFn test, void* data)
{
    return CkptInner<CineTypeList*>(nullptr, [&] {
        auto* list = static_cast<CineTypeList*>(StdAlloc(sizeof(CineTypeList)));
        list->test = test;
        list->data = data;
        AddHead(&g_cine.typeLists, &list->link);
        return list;
    });
}

CineTypeList* CineTypeListIfcCreate(const ZtGUID* guid)
{
    return CineTypeListCreate(IfcTest, const_cast<ZtGUID*>(guid));
}

const int32_t* CineTypeListArray(CineTypeList* list)
{
    if (!list->array)
        BuildList(list);
    return list->array;
}

int CineTypeListCount(CineTypeList* list)
{
    if (!list->array)
        BuildList(list);
    return list->array ? list->length - 1 : 0;
}

void CineTypeListInvalidate(CineTypeList* list)
{
    if (list->array)
        FreeHeap(list->array, sizeof(int32_t) * static_cast<size_t>(list->length));
    list->array = nullptr;
    list->length = 0;
}

void CineTypeListDestroy(CineTypeList* list)
{
    if (!list)
        return;
    CineTypeListInvalidate(list);
    Remove(&list->link);
    FreeHeap(list, sizeof(CineTypeList));
}

} // extern "C"
