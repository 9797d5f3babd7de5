/*
 * ztcom.h -- the binary interface between the engine and plug-in modules.
 *
 * Plug-in modules link against no engine library. Everything they receive
 * from the engine (the "global" object with its service interfaces, servers,
 * values, streams) is an object of the engine's object model, reached only
 * through interface pointers and the function tables behind them. This header
 * fixes that contract; it is plain C and builds as C and as C++.
 *
 * - A GUID is the 16-byte record ZtGUID in the machine's byte order.
 * - An interface pointer is the address of a two-word entry
 *   {function table, object block} (ZtEntry) inside the object's heap block.
 * - Slot N of a table is called with the interface pointer as its first
 *   argument. Slots 0 to 2 of every table are the common operations:
 *   query (self, guid, out) -> result code, add-reference (self) -> new count,
 *   release (self) -> remaining count. A successful query hands out one
 *   reference that the caller owns.
 * - Nothing of C++ crosses the boundary: no C++ types in a table, and no
 *   exception ever leaves a slot. Failures come back as result codes
 *   (ztresult.h).
 *
 * Each interface has a named table struct whose slots follow the common
 * ones, with its slot offsets checked below, and a typed interface pointer
 * struct of the entry's shape. New interfaces are added here the same way.
 */
#ifndef ZTCOM_H
#define ZTCOM_H

#include <stddef.h>
#include <stdint.h>

#include <ztresult.h>

#ifdef __cplusplus
#define ZT_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define ZTCOM_EXTERN_C_BEGIN extern "C" {
#define ZTCOM_EXTERN_C_END }
#else
#define ZT_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define ZTCOM_EXTERN_C_BEGIN
#define ZTCOM_EXTERN_C_END
#endif

ZTCOM_EXTERN_C_BEGIN

/* ---- GUIDs -------------------------------------------------------------- */

/* A binary GUID, 16 bytes in the machine's byte order. Its text form is
 * "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX": Data1, Data2, Data3, the first two
 * bytes of Data4, then its other six bytes. */
typedef struct ZtGUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} ZtGUID;

ZT_STATIC_ASSERT(sizeof(ZtGUID) == 16, "a GUID is 16 bytes");
ZT_STATIC_ASSERT(offsetof(ZtGUID, Data2) == 4, "GUID layout");
ZT_STATIC_ASSERT(offsetof(ZtGUID, Data3) == 6, "GUID layout");
ZT_STATIC_ASSERT(offsetof(ZtGUID, Data4) == 8, "GUID layout");

/* GUID texts of the interfaces declared here. */
#define ZT_GUID_UNKNOWN "00000000-0000-0000-0000-0000000000C4" /* common base, answered by every object */
#define ZT_GUID_GUIDSERVICE "585FC88F-DF38-58F6-A645-5F2292AD075A" /* name "guidservice" */
#define ZT_GUID_FILESERVICE "261662A8-2F79-5C1B-A363-3E8A04EE1C5C" /* name "fileservice" */

/* ---- Interface pointers ------------------------------------------------- */

/* What an interface pointer points at: the interface's function table, then
 * the object block it belongs to. Plug-ins never read `object`. */
typedef struct ZtEntry
{
    const void* table;
    void* object;
} ZtEntry;

ZT_STATIC_ASSERT(sizeof(ZtEntry) == 2 * sizeof(void*), "an entry is two pointer-sized words");
ZT_STATIC_ASSERT(offsetof(ZtEntry, table) == 0, "the table is the entry's first word");
ZT_STATIC_ASSERT(offsetof(ZtEntry, object) == sizeof(void*), "the object block is the entry's second word");

/* The function in slot N of the table behind interface pointer IFC, as an
 * untyped function pointer; cast it to the slot's type before calling. */
typedef void (*ZtSlotFn)(void);
#define ZT_SLOT(ifc, n) (((const ZtSlotFn*)((const ZtEntry*)(ifc))->table)[n])

/* Result of slot 0 when the object has no interface for the GUID. */
#define ZT_NOINTERFACE ZTe_NOINTERFACE

/* ---- The common base (slots 0 to 2 of every table) ---------------------- */

typedef ZTresult (*ZtQueryFn)(void* self, const ZtGUID* guid, void** out);
typedef int32_t (*ZtAddRefFn)(void* self);
typedef int32_t (*ZtReleaseFn)(void* self);

#define ZT_COMMON_SLOTS        \
    ZtQueryFn Query;   /* 0 */ \
    ZtAddRefFn AddRef; /* 1 */ \
    ZtReleaseFn Release /* 2 */

typedef struct IZtUnknownTable
{
    ZT_COMMON_SLOTS;
} IZtUnknownTable;

typedef struct IZtUnknown
{
    const IZtUnknownTable* table;
    void* object;
} IZtUnknown;

#define ZT_SLOT_OFFSET(n) ((size_t)(n) * sizeof(void (*)(void)))

ZT_STATIC_ASSERT(offsetof(IZtUnknownTable, Query) == ZT_SLOT_OFFSET(0), "slot 0");
ZT_STATIC_ASSERT(offsetof(IZtUnknownTable, AddRef) == ZT_SLOT_OFFSET(1), "slot 1");
ZT_STATIC_ASSERT(offsetof(IZtUnknownTable, Release) == ZT_SLOT_OFFSET(2), "slot 2");
ZT_STATIC_ASSERT(sizeof(IZtUnknown) == sizeof(ZtEntry), "interface pointers have the entry's shape");

/* ---- guidservice: the GUID registry, on the "global" object ------------- */

typedef struct IZtGUIDServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: the engine's record for a GUID name or GUID text; null when the text
     *    names no GUID and is no GUID text. Records live as long as the engine. */
    const ZtGUID* (*Lookup)(void* self, const char* nameOrText);
    /* 4: the GUID's shortest registered name. */
    const char* (*Name)(void* self, const ZtGUID* guid);
    /* 5: -1, 0 or 1 in GUID order (a null GUID first). */
    int (*Compare)(void* self, const ZtGUID* a, const ZtGUID* b);
    /* 6: the engine's own record of a GUID value (registered if it was new). */
    const ZtGUID* (*Canonical)(void* self, const ZtGUID* guid);
    /* 7: the record of the GUID's class, or null. */
    const ZtGUID* (*Class)(void* self, const ZtGUID* guid);
    /* 8: the shortest name of the GUID's class, or null without a class. */
    const char* (*ClassName)(void* self, const ZtGUID* guid);
} IZtGUIDServiceTable;

typedef struct IZtGUIDService
{
    const IZtGUIDServiceTable* table;
    void* object;
} IZtGUIDService;

ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, Query) == ZT_SLOT_OFFSET(0), "slot 0");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, AddRef) == ZT_SLOT_OFFSET(1), "slot 1");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, Release) == ZT_SLOT_OFFSET(2), "slot 2");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, Lookup) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, Name) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, Compare) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, Canonical) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, Class) == ZT_SLOT_OFFSET(7), "slot 7");
ZT_STATIC_ASSERT(offsetof(IZtGUIDServiceTable, ClassName) == ZT_SLOT_OFFSET(8), "slot 8");
ZT_STATIC_ASSERT(sizeof(IZtGUIDServiceTable) == ZT_SLOT_OFFSET(9), "guidservice has 9 slots");

/* ---- fileservice: file names, system paths and aliases, on "global" ----- */

/* Paths are the engine's byte strings; output buffers must hold the result.
 * Results are result codes unless said otherwise. */
typedef struct IZtFileServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: the folder of a system path by name; ZTe_NOTFOUND for an unknown
     *    name or a path without folder. */
    ZTresult (*SystemPath)(void* self, const char* name, const char** folder);
    /* 4: the default folder for loading or saving (never null). */
    const char* (*DefaultIO)(void* self, int flag);
    /* 5: 1 when the path is relative, 0 when absolute. */
    int (*IsRelative)(void* self, const char* path);
    /* 6: 0 when the paths are equal, 1 when they differ. */
    int (*PathsDiffer)(void* self, const char* a, const char* b);
    /* 7: splits a path into its last name and its folder (either may be null). */
    ZTresult (*ParseName)(void* self, const char* path, char* name, char* folder);
    /* 8: appends name to folder; 1 when the name was absolute or empty, else 0. */
    int (*Compose)(void* self, char* result, const char* name, const char* folder);
    /* 9: the path relative to base; ZTe_FAILED when it is not under base. */
    ZTresult (*MakeRelative)(void* self, char* result, const char* path, const char* base);
    /* 10: changes the name in place until no file has it (12 bytes to spare). */
    ZTresult (*MakeUnique)(void* self, char* path);
    /* 11: the extension (from its "."); ZTe_NOTFOUND when there is none. */
    ZTresult (*Extension)(void* self, const char* name, const char** extension);
    /* 12: 0 when the extension was changed, 1 when it already was this one. */
    ZTresult (*SetExtension)(void* self, char* name, const char* extension);
    /* 13: creates the folder and its missing parents. */
    ZTresult (*MakeDir)(void* self, const char* path);
    /* 14: 0 when it exists (type 1 file, 2 folder), 1 when missing (type 0). */
    ZTresult (*TestType)(void* self, const char* path, int* type);
    /* 15: the mode (0 missing, 1 read-only, 3 readable and writable); 0. */
    ZTresult (*TestMode)(void* self, const char* path, int* mode);
    /* 16 to 18: rename, copy, delete: 0 or ZTe_FAILED. */
    ZTresult (*Rename)(void* self, const char* oldPath, const char* newPath);
    ZTresult (*Copy)(void* self, const char* source, const char* target, int overwrite);
    ZTresult (*Delete)(void* self, const char* path);
    /* 19 to 21: open with the default program, reveal in the file viewer,
     *    execute a null-terminated word list: 0 or ZTe_FAILED. */
    ZTresult (*OpenWithDefaultApp)(void* self, const char* path);
    ZTresult (*Reveal)(void* self, const char* path);
    ZTresult (*Execute)(void* self, const char* const* words, int show);
    /* 22, 23: the "file://" URL of a path and back, into a buffer of size
     *    bytes: 0, or ZTe_TRUNCATED when cut. */
    ZTresult (*ToURL)(void* self, const char* path, char* buffer, int size);
    ZTresult (*FromURL)(void* self, const char* url, char* buffer, int size);
    /* 24, 25: to the neutral and to the platform form; answer buffer. */
    char* (*ToNeutral)(void* self, char* buffer, const char* local);
    char* (*ToPlatform)(void* self, char* buffer, const char* neutral);
    /* 26: resolves a leading alias ("prefs:a/b"); answers result. */
    char* (*ResolveAlias)(void* self, char* result, const char* path);
} IZtFileServiceTable;

typedef struct IZtFileService
{
    const IZtFileServiceTable* table;
    void* object;
} IZtFileService;

ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Query) == ZT_SLOT_OFFSET(0), "slot 0");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, AddRef) == ZT_SLOT_OFFSET(1), "slot 1");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Release) == ZT_SLOT_OFFSET(2), "slot 2");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, SystemPath) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, DefaultIO) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, IsRelative) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, PathsDiffer) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, ParseName) == ZT_SLOT_OFFSET(7), "slot 7");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Compose) == ZT_SLOT_OFFSET(8), "slot 8");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, MakeRelative) == ZT_SLOT_OFFSET(9), "slot 9");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, MakeUnique) == ZT_SLOT_OFFSET(10), "slot 10");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Extension) == ZT_SLOT_OFFSET(11), "slot 11");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, SetExtension) == ZT_SLOT_OFFSET(12), "slot 12");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, MakeDir) == ZT_SLOT_OFFSET(13), "slot 13");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, TestType) == ZT_SLOT_OFFSET(14), "slot 14");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, TestMode) == ZT_SLOT_OFFSET(15), "slot 15");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Rename) == ZT_SLOT_OFFSET(16), "slot 16");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Copy) == ZT_SLOT_OFFSET(17), "slot 17");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Delete) == ZT_SLOT_OFFSET(18), "slot 18");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, OpenWithDefaultApp) == ZT_SLOT_OFFSET(19), "slot 19");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Reveal) == ZT_SLOT_OFFSET(20), "slot 20");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, Execute) == ZT_SLOT_OFFSET(21), "slot 21");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, ToURL) == ZT_SLOT_OFFSET(22), "slot 22");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, FromURL) == ZT_SLOT_OFFSET(23), "slot 23");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, ToNeutral) == ZT_SLOT_OFFSET(24), "slot 24");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, ToPlatform) == ZT_SLOT_OFFSET(25), "slot 25");
ZT_STATIC_ASSERT(offsetof(IZtFileServiceTable, ResolveAlias) == ZT_SLOT_OFFSET(26), "slot 26");
ZT_STATIC_ASSERT(sizeof(IZtFileServiceTable) == ZT_SLOT_OFFSET(27), "fileservice has 27 slots");
ZT_STATIC_ASSERT(sizeof(IZtFileService) == sizeof(ZtEntry), "interface pointers have the entry's shape");

ZTCOM_EXTERN_C_END

#endif /* ZTCOM_H */
