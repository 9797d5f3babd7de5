// itemtype.h -- item types: packages whose servers carry a "super" tag.
// A type has a positive code ("internal.typeCode", or 1001, 1002 ... in the
// order types are resolved), a name (its package's) and at most one super
// type. Packages arrive as servers, also from plug-in modules, and are
// resolved lazily: the first question about types after a package arrived
// resolves every pending one.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/ord.h>

#include <quillon/export.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>

typedef struct CineTypeList CineTypeList;
// Non-zero to include the type.
typedef int (*CineTypeTestFn)(void* data, int32_t type);

QUILLON_EXTERN_C_BEGIN

// Makes a built-in package (null: the current one) an item type; its code,
// or ZTe_NOTFOUND for a name that names no definition.
QUILLON_API int32_t CineDefineType(int32_t code, int32_t superCode, const char* name);
// -1 when no package of that name is registered.
QUILLON_API int32_t CineLookupType(const char* name);
// -1 for a package that is no item type; -2 when it could not be resolved
// (with no checkpoint frame open).
QUILLON_API int32_t CinePackageItemType(CinePackage* package);
QUILLON_API const char* CineTypeName(int32_t type);
QUILLON_API int32_t CineLookupSuper(int32_t type);
QUILLON_API int CineTypeTest(int32_t type, int32_t ancestor);
QUILLON_API int32_t CineTypeCommonAncestor(int32_t a, int32_t b);
QUILLON_API int CineSubTypeCount(int32_t type);
QUILLON_API const char* CineSubTypeName(int32_t type, int index);
QUILLON_API int CineTypeCount(void);
QUILLON_API int32_t CineTypeByIndex(int index);
QUILLON_API void CineTypeAddTag(int32_t type, const char* tag, const char* value);
QUILLON_API int CineTypeIsMask(int32_t type);
QUILLON_API const int32_t* CineMaskTypes(void);
QUILLON_API int CineTypesOfTag(const char* tag, OrdArray* out);
QUILLON_API int CineTypeCreateOK(int32_t type);
QUILLON_API int CineTypeSupportIfc(int32_t type, const ZtGUID* guid);
QUILLON_API int CineTypeMaySupportIfc(int32_t type, const ZtGUID* guid);

QUILLON_API int32_t CineItemType(CineItem* item);
QUILLON_API int CineItemTestType(CineItem* item, int32_t type);
QUILLON_API int CineItemTestTypes(CineItem* item, const int32_t* types);
QUILLON_API int CineItemSupportIfc(CineItem* item, const ZtGUID* guid);
QUILLON_API void* CineItemInterface(CineItem* item, const ZtGUID* guid);

// Cached lists of the type codes that pass a test, rebuilt after types or
// packages change.
QUILLON_API CineTypeList* CineTypeListCreate(CineTypeTestFn test, void* data);
QUILLON_API CineTypeList* CineTypeListIfcCreate(const ZtGUID* guid);
QUILLON_API const int32_t* CineTypeListArray(CineTypeList* list);
QUILLON_API int CineTypeListCount(CineTypeList* list);
QUILLON_API void CineTypeListInvalidate(CineTypeList* list);
QUILLON_API void CineTypeListDestroy(CineTypeList* list);

QUILLON_EXTERN_C_END
