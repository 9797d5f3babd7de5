// itempackage.h -- packages: named bundles of channels and behaviour that
// the scene puts on items. Every package is a server of class "package"
// (ztscene.h); built-in packages are written with the functions below and
// served by wrapper objects, plug-in packages implement the two interfaces
// themselves. Every item type is a package (itemtype.h); further packages
// can be added to single items and travel with the item's instance family.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <quillon/cinema.h>
#include <quillon/export.h>

typedef struct CinePackage CinePackage;
typedef struct ChannelDef ChannelDef;

// The item functions of a built-in package. Failures are raised.
typedef struct CinePackageFuncs
{
    void (*init)(CineItem* item, void* local, void* superInstance);
    void (*cleanup)(CineItem* item, void* local);
    int32_t (*duplicateType)(CineItem* item, void* local);
    const int32_t* (*parentTypes)(CineItem* item, void* local); // zero-terminated
    void (*added)(CineItem* item, void* local, CineItem* from);
    void (*addedDeferred)(CineItem* item, void* local);
    void (*deferredComplete)(CineItem* item, void* local);
    void (*removing)(CineItem* item, void* local);
} CinePackageFuncs;

// Events of the local callbacks (used where the functions table has no entry).
enum {
    CINEPKG_INIT = 0,
    CINEPKG_CLEANUP = 1,
    CINEPKG_DUPLICATE_TYPE = 3, // query
    CINEPKG_ADDED = 4,
    CINEPKG_ADDED_DEFERRED = 5,
    CINEPKG_DEFERRED_COMPLETE = 6,
    CINEPKG_REMOVING = 7,
    CINEPKG_PARENT_TYPES = 8, // query: the array through the pointer
};

typedef const char* (*CinePackageSynthFn)(CineItem* item);
typedef void (*CinePackagePostLoadFn)(Cinema* scene);
typedef void* (*CinePackageAttachFn)(CineItem* item);
typedef void* (*CinePackageAttach2Fn)(CineItem* item, void* arg);
// Non-zero when the item's attached object answers the interface.
typedef int (*CinePackageIfcTestFn)(void* local, const ZtGUID* guid);
typedef ZTresult (*CinePackageAddChanFn)(void* data, void* addChannel);
typedef void* (*CinePackageQueryFn)(CineItem* item, void* data, const ZtGUID* guid);
typedef void* (*CinePackageSubObjectFn)(void* data, const char* packageName, int32_t type,
                                        const ZtGUID* guid);
typedef int32_t (*CinePackageLocalQueryFn)(CineItem* item, void* local, int32_t event, void* pointer);
typedef void (*CinePackageLocalEventFn)(CineItem* item, void* local, int32_t event, void* arg);

QUILLON_EXTERN_C_BEGIN

// --- Built-in packages ---------------------------------------------------------
//
// Each setter finds its package by name (null: the package defined or named
// last, the current one) and makes it current; a name that names no
// definition gives ZTe_NOTFOUND and changes nothing.

QUILLON_API int CinePackageDefine(const char* name);
QUILLON_API ZTresult CinePackageAddChanFunc(const char* name, CinePackageAddChanFn fn, void* data);
QUILLON_API ZTresult CinePackageAttachFunc(const char* name, CinePackageAttachFn fn,
                                           CinePackageIfcTestFn test);
QUILLON_API ZTresult CinePackageAttachFunc2(const char* name, CinePackageAttach2Fn fn,
                                            CinePackageIfcTestFn test, void* arg);
QUILLON_API ZTresult CinePackageAddQueryFunc(const char* name, CinePackageQueryFn fn, void* data,
                                             const ZtGUID* guid);
QUILLON_API ZTresult CinePackageSubObjectFunc(const char* name, CinePackageSubObjectFn fn, void* data,
                                              const ZtGUID* guid);
// With a null name, sets the name function used for items whose type gives none.
QUILLON_API ZTresult CinePackageSynthNameFunc(const char* name, CinePackageSynthFn fn);
QUILLON_API ZTresult CinePackagePostLoadFunc(const char* name, CinePackagePostLoadFn fn);
// The table is kept, not copied.
QUILLON_API ZTresult CinePackageSetFuncs(const char* name, const CinePackageFuncs* funcs);
QUILLON_API ZTresult CinePackageSetLocal(const char* name, CinePackageLocalQueryFn query,
                                         CinePackageLocalEventFn event, uint32_t size);

// --- Channel definitions -------------------------------------------------------
//
// A built-in package's channels are defined once and copied to the package
// at its set-up. The definition functions raise their failures into the
// caller's frame (with no frame open they answer 0); channels completed
// before a failure stay defined.

// Tags of the channel tag list.
enum {
    CINECHAN_BEGIN = 1,    // name, value type code, value type name; a null name ends the list
    CINECHAN_STORAGE = 3,  // type code, type name (0 and null: the value type itself)
    CINECHAN_DEFAULT = 4,  // double
    CINECHAN_INTEGER = 5,  // int: the integer and float default
    CINECHAN_VECTOR = 6,   // vector mode code 0-4 (V, XY, XYZ, RGB, RGBA)
    CINECHAN_EVAL = 7,     // evaluation function
    CINECHAN_HINTS = 8,    // hint table, flag (null and 1: the boolean table)
    CINECHAN_INTERNAL = 9, // the channel is internal
};

// One entry of a channel tag list, with typed arguments.
typedef struct CineChannelTag
{
    int32_t tag;
    const char* name;    // CINECHAN_BEGIN: the channel; CINECHAN_STORAGE: the type
    int32_t code;        // type code, integer default, vector mode, hint flag
    double number;       // CINECHAN_DEFAULT
    const void* pointer; // CINECHAN_BEGIN: the type name; function; hint table
} CineChannelTag;

// The old-style channel descriptor; a null name ends an array.
typedef struct ChannelDescriptor
{
    const char* name;
    int32_t typeCode;
    int32_t vectorMode;
    double defaultValue;
    int32_t textureSlot; // -1 for none
    const void* hints;
    int32_t hintFlag;
} ChannelDescriptor;

// Appends channels from a tag list (int tags and codes, pointers for names,
// tables and functions, double for CINECHAN_DEFAULT), ended by
// CINECHAN_BEGIN with a null name. 1 on success.
QUILLON_API int CinePackageAddChannel(const char* name, ...);
// The same from count typed entries (the list ends at a CINECHAN_BEGIN
// with a null name, or after the last entry).
QUILLON_API int CinePackageAddChannelTags(const char* name, const CineChannelTag* tags, int count);
QUILLON_API int CinePackageAddChannelDesc(const char* name, const ChannelDescriptor* desc, int count);
// Overwrites the defaults of a defined channel, or of every component of a
// vector from consecutive values (doubles for float channels, int32_t for
// integer channels).
QUILLON_API void CinePackageSetDefault(const char* name, const char* channel, const void* values);
// The definition's channel records (not set up; for inspection).
QUILLON_API int CinePackageDefChannelCount(const char* name);
QUILLON_API const ChannelDef* CinePackageDefChannel(const char* name, int index);

// --- Package records ----------------------------------------------------------

QUILLON_API CinePackage* CinePackageFind(const char* name);
QUILLON_API const char* CinePackageName(CinePackage* package);
QUILLON_API ChannelDef* Package_ChanLookup(CinePackage* package, const char* channel);
QUILLON_API int CineItemPackageChannelCount(CinePackage* package);
QUILLON_API const void* CineItemPackageChannelHints(CinePackage* package, const char* channel);
// The number of items that carry the package.
QUILLON_API int32_t CinePackageUseCount(CinePackage* package);

// --- Packages on items ---------------------------------------------------------

// 1 when added to (removed from) the item's whole instance family; 0 for an
// item type's package or a family whose root source is a reference item.
QUILLON_API int CineItemAddPackage(CineItem* item, CinePackage* package);
QUILLON_API int CineItemRemPackage(CineItem* item, CinePackage* package);
QUILLON_API int CineItemTestPackage(CineItem* item, CinePackage* package);
QUILLON_API int CineItemPackageStartIndex(CineItem* item, CinePackage* package);
// Extra packages (beyond the type's), the most recently added first.
QUILLON_API int CineItemPackageCount(CineItem* item);
QUILLON_API CinePackage* CineItemPackageByIndex(CineItem* item, int index);
QUILLON_API void* CineItemPackageObject(CineItem* item, CinePackage* package);
// The local block of a built-in package on the item, or null.
QUILLON_API void* CineItemPackageLocal(CineItem* item, CinePackage* package);
QUILLON_API int CineItemCommonChannels(CineItem* a, CineItem* b);

QUILLON_EXTERN_C_END
