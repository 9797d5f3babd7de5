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
#define ZT_GUID_UNKNOWN "00000000-0000-0000-0000-0000000000C4"     /* common base, answered by every object */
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

#define ZT_COMMON_SLOTS                                                                                      \
    ZtQueryFn Query;    /* 0 */                                                                              \
    ZtAddRefFn AddRef;  /* 1 */                                                                              \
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

/* ---- The port service, on the "global" object --------------------------- */

#define ZT_GUID_PORTSERVICE "5F22BC1C-65A8-5840-92AE-8D3E203E0132" /* name "portservice" */
#define ZT_GUID_PORT "48C518FB-9A54-5FA2-947D-852727782F35"        /* name "port": a listener's port */

typedef struct IZtPortServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: not implemented, answers ZTe_NOTIMPL. */
    ZTresult (*Reserved)(void* self);
    /* 4: attaches the object to every global and public port that has a
     *    translator for one of its interfaces; 0 or the failure code. */
    ZTresult (*AttachAll)(void* self, void* object);
    /* 5: detaches the object from every global and public port; 0. */
    ZTresult (*DetachAll)(void* self, void* object);
} IZtPortServiceTable;

typedef struct IZtPortService
{
    const IZtPortServiceTable* table;
    void* object;
} IZtPortService;

ZT_STATIC_ASSERT(offsetof(IZtPortServiceTable, Reserved) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtPortServiceTable, AttachAll) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtPortServiceTable, DetachAll) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(sizeof(IZtPortServiceTable) == ZT_SLOT_OFFSET(6), "portservice has 6 slots");

/* One port, offered by objects that let plug-ins listen to them. */
typedef struct IZtPortTable
{
    ZT_COMMON_SLOTS;
    /* 3: attaches the object to the port; 0 or the failure code. */
    ZTresult (*Attach)(void* self, void* object);
    /* 4: detaches the object; ZTe_NOTFOUND when it was not attached, else 0. */
    ZTresult (*Detach)(void* self, void* object);
} IZtPortTable;

typedef struct IZtPort
{
    const IZtPortTable* table;
    void* object;
} IZtPort;

ZT_STATIC_ASSERT(offsetof(IZtPortTable, Attach) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtPortTable, Detach) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(sizeof(IZtPortTable) == ZT_SLOT_OFFSET(5), "port has 5 slots");

/* ---- The undo service, on the "global" object --------------------------- */

#define ZT_GUID_UNDOSERVICE "3E32ADE4-6585-509D-8109-C7E14BBAC4F7" /* name "undoservice" */
#define ZT_GUID_UNDOACTION "C36D365D-4271-5665-ADB5-419765687839"  /* name "undoaction" */

/* A plug-in's undoable change: the engine calls Forward to make it and
 * Reverse to take it back, alternately. */
typedef struct IZtUndoActionTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Forward)(void* self); /* 3 */
    ZTresult (*Reverse)(void* self); /* 4 */
} IZtUndoActionTable;

typedef struct IZtUndoAction
{
    const IZtUndoActionTable* table;
    void* object;
} IZtUndoAction;

ZT_STATIC_ASSERT(offsetof(IZtUndoActionTable, Forward) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtUndoActionTable, Reverse) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(sizeof(IZtUndoActionTable) == ZT_SLOT_OFFSET(5), "undoaction has 5 slots");

typedef struct IZtUndoServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: not implemented, answers ZTe_NOTIMPL. */
    ZTresult (*Reserved)(void* self);
    /* 4: 0 not recording, 1 recording, 2 recording but suspended. */
    int32_t (*Recording)(void* self);
    /* 5: makes the change (Forward) and records it; the object must answer
     *    undoaction. ZTe_NOACCESS when no block is recording; else 0 or the
     *    failure code. */
    ZTresult (*Apply)(void* self, void* object);
    /* 6: records a change the plug-in has already made. ZTe_NOACCESS when no
     *    block is recording, ZTe_OUTOFBOUNDS when recording is suspended,
     *    ZTe_FAILED inside a pending block; else 0 or the failure code. */
    ZTresult (*Record)(void* self, void* object);
} IZtUndoServiceTable;

typedef struct IZtUndoService
{
    const IZtUndoServiceTable* table;
    void* object;
} IZtUndoService;

ZT_STATIC_ASSERT(offsetof(IZtUndoServiceTable, Reserved) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtUndoServiceTable, Recording) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtUndoServiceTable, Apply) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtUndoServiceTable, Record) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(sizeof(IZtUndoServiceTable) == ZT_SLOT_OFFSET(7), "undoservice has 7 slots");

/* ---- Values --------------------------------------------------------------
 *
 * Typed values cross into plug-ins as value objects. Kinds (IZtValue Type,
 * IZtAttributes Type): 1 integer, 2 floating point, 3 string, 0 other.
 * Text operations take a caller's buffer and its length in bytes, terminator
 * included. Operations listed as "unused" answer ZTe_NOTIMPL.
 */

#define ZT_GUID_VALUESERVICE "27C6514D-4F79-597e-8839-17139C11169D" /* name "valueservice", on "global" */
#define ZT_GUID_VALUE "61EDADC8-1505-5991-BD77-778594568E6E"        /* name "value" */
#define ZT_GUID_VALUESTEP "AA7BC331-11DC-5FC9-BE03-C62B708DB56C"
#define ZT_GUID_VALUESTREAM "D04328BE-FF09-50FD-A4C2-C88A4E880636"
#define ZT_GUID_VALUERAWTEXT "57ACC4A8-D8FE-5C62-8FD6-B453BC136251"
#define ZT_GUID_VALUETEXT "CB6C9CFB-13D1-50C3-961C-1ED200D3D0D1"
#define ZT_GUID_VALUEARRAY "F935E36B-381C-506E-8298-F10943D46E6C" /* name "valuearray" */
#define ZT_GUID_MATRIX "43542456-3F69-54C4-B8B6-5C9979B3306A"
#define ZT_GUID_VALUEPOINTER "44890DEC-E728-54E9-B023-E586181ED58F"
#define ZT_GUID_ATTRIBUTES "F593A2C2-484C-5E12-9C06-83C3EAFE9553"
#define ZT_GUID_SCRIPTQUERY "2259B7A6-8643-5F2b-848B-E1E657B42D15" /* name "scriptquery" */

#define ZT_CHECK_SLOT(table, field, n)                                                                       \
    ZT_STATIC_ASSERT(offsetof(table, field) == ZT_SLOT_OFFSET(n), #table " slot " #n)
#define ZT_CHECK_COMMON(table)                                                                               \
    ZT_CHECK_SLOT(table, Query, 0);                                                                          \
    ZT_CHECK_SLOT(table, AddRef, 1);                                                                         \
    ZT_CHECK_SLOT(table, Release, 2)

typedef ZTresult (*ZtUnusedFn)(void* self);

/* valueservice: values by type name, text hints. */
typedef struct IZtValueServiceTable
{
    ZT_COMMON_SLOTS;
    ZtUnusedFn Unused3; /* 3 */
    /* 4: the text of an integer through a text-hint table (a buffer of 256
     *    bytes); 0, or the hint status codes 0x06200001 / 0x06200002. */
    ZTresult (*HintEncode)(void* self, int32_t value, const void* hints, char* buffer);
    /* 5: the integer of a text through a hint table; the status as above. */
    ZTresult (*HintDecode)(void* self, const char* text, const void* hints, int32_t* out);
    /* 6: a new writable value of the named type that its object owns
     *    (IZtValue); ZTe_NOTFOUND for an unknown name. */
    ZTresult (*CreateValue)(void* self, const char* typeName, void** out);
} IZtValueServiceTable;

ZT_CHECK_COMMON(IZtValueServiceTable);
ZT_CHECK_SLOT(IZtValueServiceTable, Unused3, 3);
ZT_CHECK_SLOT(IZtValueServiceTable, HintEncode, 4);
ZT_CHECK_SLOT(IZtValueServiceTable, HintDecode, 5);
ZT_CHECK_SLOT(IZtValueServiceTable, CreateValue, 6);
ZT_STATIC_ASSERT(sizeof(IZtValueServiceTable) == ZT_SLOT_OFFSET(7), "valueservice has 7 slots");

/* value: one typed value. */
typedef struct IZtValueTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Clone)(void* self, void** out);                     /* 3: an owned copy */
    ZTresult (*Copy)(void* self, void* source);                    /* 4: ZTe_NOACCESS, ZTe_INVALIDARG */
    ZTresult (*Compare)(void* self, void* other, int32_t* order);  /* 5: 0 equal, ZTe_FALSE otherwise */
    int32_t (*Type)(void* self);                                   /* 6: the kind */
    ZTresult (*GetInt)(void* self, int32_t* out);                  /* 7 */
    ZTresult (*SetInt)(void* self, int32_t value);                 /* 8 */
    ZTresult (*GetFlt)(void* self, double* out);                   /* 9 */
    ZTresult (*SetFlt)(void* self, double value);                  /* 10 */
    ZTresult (*GetString)(void* self, char* buffer, int32_t size); /* 11: the raw text */
    ZTresult (*SetString)(void* self, const char* text);           /* 12: parses display text */
    void* (*RawValue)(void* self);                                 /* 13: the raw storage */
} IZtValueTable;

ZT_CHECK_COMMON(IZtValueTable);
ZT_CHECK_SLOT(IZtValueTable, Clone, 3);
ZT_CHECK_SLOT(IZtValueTable, Copy, 4);
ZT_CHECK_SLOT(IZtValueTable, Compare, 5);
ZT_CHECK_SLOT(IZtValueTable, Type, 6);
ZT_CHECK_SLOT(IZtValueTable, GetInt, 7);
ZT_CHECK_SLOT(IZtValueTable, SetInt, 8);
ZT_CHECK_SLOT(IZtValueTable, GetFlt, 9);
ZT_CHECK_SLOT(IZtValueTable, SetFlt, 10);
ZT_CHECK_SLOT(IZtValueTable, GetString, 11);
ZT_CHECK_SLOT(IZtValueTable, SetString, 12);
ZT_CHECK_SLOT(IZtValueTable, RawValue, 13);
ZT_STATIC_ASSERT(sizeof(IZtValueTable) == ZT_SLOT_OFFSET(14), "value has 14 slots");

typedef struct IZtValueStepTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Step)(void* self, int32_t count); /* 3 */
    int32_t (*Detent)(void* self);               /* 4: 2 major, 1 minor, 0 none */
    ZtUnusedFn Unused5;                          /* 5 */
    ZtUnusedFn Unused6;                          /* 6 */
    ZtUnusedFn Unused7;                          /* 7 */
} IZtValueStepTable;

ZT_CHECK_COMMON(IZtValueStepTable);
ZT_CHECK_SLOT(IZtValueStepTable, Step, 3);
ZT_CHECK_SLOT(IZtValueStepTable, Detent, 4);
ZT_CHECK_SLOT(IZtValueStepTable, Unused7, 7);
ZT_STATIC_ASSERT(sizeof(IZtValueStepTable) == ZT_SLOT_OFFSET(8), "value step has 8 slots");

typedef struct IZtValueStreamTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Write)(void* self, void* stream); /* 3 */
    ZTresult (*Read)(void* self, void* stream);  /* 4 */
} IZtValueStreamTable;

ZT_CHECK_COMMON(IZtValueStreamTable);
ZT_CHECK_SLOT(IZtValueStreamTable, Write, 3);
ZT_CHECK_SLOT(IZtValueStreamTable, Read, 4);
ZT_STATIC_ASSERT(sizeof(IZtValueStreamTable) == ZT_SLOT_OFFSET(5), "value stream has 5 slots");

/* The raw-text and display-text interfaces share one table shape. */
typedef struct IZtValueTextTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Encode)(void* self, char* buffer, int32_t size); /* 3 */
    ZTresult (*Decode)(void* self, const char* text);           /* 4 */
} IZtValueTextTable;

typedef IZtValueTextTable IZtValueRawTextTable;

ZT_CHECK_COMMON(IZtValueTextTable);
ZT_CHECK_SLOT(IZtValueTextTable, Encode, 3);
ZT_CHECK_SLOT(IZtValueTextTable, Decode, 4);
ZT_STATIC_ASSERT(sizeof(IZtValueTextTable) == ZT_SLOT_OFFSET(5), "value text has 5 slots");

/* valuearray: a list of values of one type. Kinds as IZtValue Type. Index
 * operations answer ZTe_OUTOFBOUNDS past the end. The adding slots answer
 * ZTe_FAILED for a value the array's type cannot take (texts go only into
 * "string" and "filepath" arrays); arrays that cannot grow answer
 * ZTe_NOTIMPL. Query answers ("queryvalues"), script query answers and
 * vector values share this one table. */
typedef struct IZtValueArrayTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Type)(void* self, int32_t* kind);                    /* 3 */
    ZTresult (*TypeName)(void* self, const char** name);            /* 4 */
    int32_t (*Count)(void* self);                                   /* 5 */
    ZTresult (*AddEmpty)(void* self, void** value);                 /* 6: value object out, or null */
    ZTresult (*AddValue)(void* self, void* value);                  /* 7: a copy of a value object */
    ZTresult (*AddInt)(void* self, int32_t value);                  /* 8 */
    ZTresult (*AddFloat)(void* self, double value);                 /* 9 */
    ZTresult (*AddString)(void* self, const char* text);            /* 10 */
    ZTresult (*GetValue)(void* self, uint32_t index, void** value); /* 11: value object out */
    ZTresult (*GetInt)(void* self, uint32_t index, int32_t* out);   /* 12 */
    ZTresult (*GetFloat)(void* self, uint32_t index, double* out);  /* 13 */
    ZTresult (*GetText)(void* self, uint32_t index, char* buffer, int32_t size); /* 14 */
    ZTresult (*FirstUnique)(void* self, int32_t* index);                         /* 15 */
    ZTresult (*Reset)(void* self);                                               /* 16 */
} IZtValueArrayTable;

ZT_CHECK_COMMON(IZtValueArrayTable);
ZT_CHECK_SLOT(IZtValueArrayTable, Type, 3);
ZT_CHECK_SLOT(IZtValueArrayTable, TypeName, 4);
ZT_CHECK_SLOT(IZtValueArrayTable, Count, 5);
ZT_CHECK_SLOT(IZtValueArrayTable, AddEmpty, 6);
ZT_CHECK_SLOT(IZtValueArrayTable, AddValue, 7);
ZT_CHECK_SLOT(IZtValueArrayTable, AddInt, 8);
ZT_CHECK_SLOT(IZtValueArrayTable, AddFloat, 9);
ZT_CHECK_SLOT(IZtValueArrayTable, AddString, 10);
ZT_CHECK_SLOT(IZtValueArrayTable, GetValue, 11);
ZT_CHECK_SLOT(IZtValueArrayTable, GetInt, 12);
ZT_CHECK_SLOT(IZtValueArrayTable, GetFloat, 13);
ZT_CHECK_SLOT(IZtValueArrayTable, GetText, 14);
ZT_CHECK_SLOT(IZtValueArrayTable, FirstUnique, 15);
ZT_CHECK_SLOT(IZtValueArrayTable, Reset, 16);
ZT_STATIC_ASSERT(sizeof(IZtValueArrayTable) == ZT_SLOT_OFFSET(17), "value array has 17 slots");

/* A matrix value. "3x3" is nine doubles in rows acting on column vectors;
 * "4x4" sixteen doubles in rows acting on row vectors, the translation in
 * the last row. */
typedef struct IZtMatrixTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Get3)(void* self, double* m3);                              /* 3 */
    ZTresult (*Get4)(void* self, double* m4);                              /* 4 */
    ZTresult (*GetOffset)(void* self, double* offset);                     /* 5 */
    ZTresult (*MultiplyVector)(void* self, const double* in, double* out); /* 6 */
    ZTresult (*Set3)(void* self, const double* m3);                        /* 7 */
    ZTresult (*Set4)(void* self, const double* m4);                        /* 8 */
    ZTresult (*SetOffset)(void* self, const double* offset);               /* 9 */
    ZTresult (*SetIdentity)(void* self);                                   /* 10 */
    ZTresult (*Multiply3)(void* self, const double* m3);                   /* 11 */
    ZTresult (*Multiply4)(void* self, const double* m4);                   /* 12 */
    ZTresult (*Invert)(void* self);                                        /* 13 */
    ZTresult (*Transpose)(void* self);                                     /* 14 */
} IZtMatrixTable;

ZT_CHECK_COMMON(IZtMatrixTable);
ZT_CHECK_SLOT(IZtMatrixTable, Get3, 3);
ZT_CHECK_SLOT(IZtMatrixTable, Get4, 4);
ZT_CHECK_SLOT(IZtMatrixTable, GetOffset, 5);
ZT_CHECK_SLOT(IZtMatrixTable, MultiplyVector, 6);
ZT_CHECK_SLOT(IZtMatrixTable, Set3, 7);
ZT_CHECK_SLOT(IZtMatrixTable, Set4, 8);
ZT_CHECK_SLOT(IZtMatrixTable, SetOffset, 9);
ZT_CHECK_SLOT(IZtMatrixTable, SetIdentity, 10);
ZT_CHECK_SLOT(IZtMatrixTable, Multiply3, 11);
ZT_CHECK_SLOT(IZtMatrixTable, Multiply4, 12);
ZT_CHECK_SLOT(IZtMatrixTable, Invert, 13);
ZT_CHECK_SLOT(IZtMatrixTable, Transpose, 14);
ZT_STATIC_ASSERT(sizeof(IZtMatrixTable) == ZT_SLOT_OFFSET(15), "matrix has 15 slots");

/* A pointer value: the object it points at. */
typedef struct IZtValuePointerTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Test)(void* self);                    /* 3: 0 set, ZTe_FALSE null */
    ZTresult (*GetObject)(void* self, void** out);   /* 4 */
    ZTresult (*SetObject)(void* self, void* object); /* 5 */
} IZtValuePointerTable;

ZT_CHECK_COMMON(IZtValuePointerTable);
ZT_CHECK_SLOT(IZtValuePointerTable, Test, 3);
ZT_CHECK_SLOT(IZtValuePointerTable, GetObject, 4);
ZT_CHECK_SLOT(IZtValuePointerTable, SetObject, 5);
ZT_STATIC_ASSERT(sizeof(IZtValuePointerTable) == ZT_SLOT_OFFSET(6), "value pointer has 6 slots");

/* An indexed list of named, typed values. Indexes are unsigned; one at or
 * past the count answers ZTe_OUTOFBOUNDS. */
typedef struct IZtAttributesTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Count)(void* self);                                                  /* 3 */
    ZTresult (*Name)(void* self, uint32_t index, const char** name);               /* 4 */
    ZTresult (*Lookup)(void* self, const char* name, uint32_t* index);             /* 5 */
    ZTresult (*Type)(void* self, uint32_t index, int32_t* kind);                   /* 6 */
    ZTresult (*TypeName)(void* self, uint32_t index, const char** name);           /* 7 */
    const void* (*Hints)(void* self, uint32_t index);                              /* 8 */
    ZTresult (*Value)(void* self, uint32_t index, void** out, int32_t writable);   /* 9 */
    ZTresult (*GetInt)(void* self, uint32_t index, int32_t* out);                  /* 10 */
    ZTresult (*SetInt)(void* self, uint32_t index, int32_t value);                 /* 11 */
    ZTresult (*GetFlt)(void* self, uint32_t index, double* out);                   /* 12 */
    ZTresult (*SetFlt)(void* self, uint32_t index, double value);                  /* 13 */
    ZTresult (*GetString)(void* self, uint32_t index, char* buffer, int32_t size); /* 14 */
    ZTresult (*SetString)(void* self, uint32_t index, const char* text);           /* 15 */
} IZtAttributesTable;

ZT_CHECK_COMMON(IZtAttributesTable);
ZT_CHECK_SLOT(IZtAttributesTable, Count, 3);
ZT_CHECK_SLOT(IZtAttributesTable, Name, 4);
ZT_CHECK_SLOT(IZtAttributesTable, Lookup, 5);
ZT_CHECK_SLOT(IZtAttributesTable, Type, 6);
ZT_CHECK_SLOT(IZtAttributesTable, TypeName, 7);
ZT_CHECK_SLOT(IZtAttributesTable, Hints, 8);
ZT_CHECK_SLOT(IZtAttributesTable, Value, 9);
ZT_CHECK_SLOT(IZtAttributesTable, GetInt, 10);
ZT_CHECK_SLOT(IZtAttributesTable, SetInt, 11);
ZT_CHECK_SLOT(IZtAttributesTable, GetFlt, 12);
ZT_CHECK_SLOT(IZtAttributesTable, SetFlt, 13);
ZT_CHECK_SLOT(IZtAttributesTable, GetString, 14);
ZT_CHECK_SLOT(IZtAttributesTable, SetString, 15);
ZT_STATIC_ASSERT(sizeof(IZtAttributesTable) == ZT_SLOT_OFFSET(16), "attributes has 16 slots");

/* Typed interface pointers of the value interfaces. */
#define ZT_INTERFACE_POINTER(name)                                                                           \
    typedef struct name                                                                                      \
    {                                                                                                        \
        const name##Table* table;                                                                            \
        void* object;                                                                                        \
    } name

ZT_INTERFACE_POINTER(IZtValueService);
ZT_INTERFACE_POINTER(IZtValue);
ZT_INTERFACE_POINTER(IZtValueStep);
ZT_INTERFACE_POINTER(IZtValueStream);
ZT_INTERFACE_POINTER(IZtValueText);
ZT_INTERFACE_POINTER(IZtValueRawText);
ZT_INTERFACE_POINTER(IZtValueArray);
ZT_INTERFACE_POINTER(IZtMatrix);
ZT_INTERFACE_POINTER(IZtValuePointer);
ZT_INTERFACE_POINTER(IZtAttributes);

/* ---- IZtMonitor: progress of a long operation ----------------------------- */

#define ZT_GUID_MONITOR "A642185A-B6CE-5453-8C8F-CCA52BCE003B"

typedef struct IZtMonitorTable
{
    ZT_COMMON_SLOTS;
    /* 3: the total number of steps the operation will report. */
    ZTresult (*Initialize)(void* self, uint32_t total);
    /* 4: advances by a number of steps; a failure code asks the caller to stop. */
    ZTresult (*Increment)(void* self, uint32_t steps);
} IZtMonitorTable;

typedef struct IZtMonitor
{
    const IZtMonitorTable* table;
    void* object;
} IZtMonitor;

ZT_STATIC_ASSERT(offsetof(IZtMonitorTable, Initialize) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtMonitorTable, Increment) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(sizeof(IZtMonitorTable) == ZT_SLOT_OFFSET(5), "the monitor has 5 slots");

/* ---- IZtVisitor: one call per element of a walk ------------------------------
 * Implemented by plug-ins and called by the engine's enumerations (mesh
 * elements, persistent entries): Evaluate runs once per element; a failure
 * code stops the walk and becomes its result. */

#define ZT_GUID_VISITOR "C8966C84-D7CD-5170-95C2-8D4E398EF783"

typedef struct IZtVisitorTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Evaluate)(void* self); /* 3 */
} IZtVisitorTable;

ZT_INTERFACE_POINTER(IZtVisitor);

ZT_CHECK_COMMON(IZtVisitorTable);
ZT_CHECK_SLOT(IZtVisitorTable, Evaluate, 3);
ZT_STATIC_ASSERT(sizeof(IZtVisitorTable) == ZT_SLOT_OFFSET(4), "the visitor has 4 slots");

/* ---- Block streams: a tree of nested blocks holding typed values ---------- */

/* A block descriptor: a four-character identifier (most significant byte
 * first) used by the binary form, and a name used by the text and XML forms
 * (lower case for XML). A descriptor list ends with an identifier of 0. */
typedef struct ZtBlockDesc
{
    uint32_t id;
    const char* name;
} ZtBlockDesc;

#define ZT_GUID_BLOCKREAD "7687372F-15BF-5835-AA92-2D23F38EBD3B"
#define ZT_GUID_BLOCKWRITE "985A1740-9FD6-5D4B-AFDA-99799043C2C3"

/* Flags of begin block. */
#define ZT_BLOCK_INLINE 1    /* text: one line; XML: no child elements */
#define ZT_BLOCK_ATTRIBUTE 2 /* XML: an attribute of the open element */
/* Flags of find block. */
#define ZT_BLOCKFIND_NEXT 1         /* examine only the next block */
#define ZT_BLOCKFIND_TAGEND 2       /* XML: answer ZT_BLOCK_TAGEND when the start tag ends */
#define ZT_BLOCK_TAGEND 0x3C26263Eu /* '<&&>' */
/* Flags of the string read. */
#define ZT_BLOCKSTR_STRICT 1   /* binary: a string cut short by the data is a failure */
#define ZT_BLOCKSTR_UNQUOTED 2 /* text: accept an unquoted string */

/* Value reads: (self, values, count, &read); a negative count reads at most
 * its magnitude. Results 0 (all read), 1 or a form's short-read code, or a
 * failure. */
typedef ZTresult (*ZtBlockReadValuesFn)(void* self, void* values, int32_t count, int32_t* read);
typedef ZTresult (*ZtBlockWriteValuesFn)(void* self, const void* values, int32_t count);

typedef struct IZtBlockReadTable
{
    ZT_COMMON_SLOTS;
    /* 3: 0 when a block of the list was found and entered, 1 when none. */
    ZTresult (*FindBlock)(void* self, const ZtBlockDesc* list, int32_t flags, uint32_t* id);
    /* 4: leaves the innermost block, skipping what was not read. */
    ZTresult (*EndBlock)(void* self);
    /* 5: index of the innermost entered block, -1 outside any. */
    int32_t (*Depth)(void* self);
    ZtBlockReadValuesFn I1;  /* 6 */
    ZtBlockReadValuesFn I2;  /* 7 */
    ZtBlockReadValuesFn I4;  /* 8 */
    ZtBlockReadValuesFn U1;  /* 9 */
    ZtBlockReadValuesFn U2;  /* 10 */
    ZtBlockReadValuesFn U4;  /* 11 */
    ZtBlockReadValuesFn FP;  /* 12: 32-bit floats */
    ZtBlockReadValuesFn FP8; /* 13: 64-bit floats */
    /* 14: a string into buffer (size bytes, always terminated); length as the
     *     form gives it. */
    ZTresult (*String)(void* self, char* buffer, int32_t size, int32_t flags, int32_t* length);
    /* 15: an identifier value: the matching descriptor's identifier, or 0. */
    ZTresult (*Identifier)(void* self, const ZtBlockDesc* list, uint32_t* id);
} IZtBlockReadTable;

typedef struct IZtBlockRead
{
    const IZtBlockReadTable* table;
    void* object;
} IZtBlockRead;

ZT_STATIC_ASSERT(offsetof(IZtBlockReadTable, FindBlock) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtBlockReadTable, EndBlock) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtBlockReadTable, Depth) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtBlockReadTable, I1) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtBlockReadTable, FP8) == ZT_SLOT_OFFSET(13), "slot 13");
ZT_STATIC_ASSERT(offsetof(IZtBlockReadTable, String) == ZT_SLOT_OFFSET(14), "slot 14");
ZT_STATIC_ASSERT(offsetof(IZtBlockReadTable, Identifier) == ZT_SLOT_OFFSET(15), "slot 15");
ZT_STATIC_ASSERT(sizeof(IZtBlockReadTable) == ZT_SLOT_OFFSET(16), "the block reader has 16 slots");

typedef struct IZtBlockWriteTable
{
    ZT_COMMON_SLOTS;
    /* 3: 0, or 1 when the form refuses the block here. */
    ZTresult (*BeginBlock)(void* self, const ZtBlockDesc* desc, int32_t flags);
    /* 4: closes the innermost block. */
    ZTresult (*EndBlock)(void* self);
    /* 5: index of the innermost open block, -1 outside any. */
    int32_t (*Depth)(void* self);
    ZtBlockWriteValuesFn I1;  /* 6 */
    ZtBlockWriteValuesFn I2;  /* 7 */
    ZtBlockWriteValuesFn I4;  /* 8 */
    ZtBlockWriteValuesFn U1;  /* 9 */
    ZtBlockWriteValuesFn U2;  /* 10 */
    ZtBlockWriteValuesFn U4;  /* 11 */
    ZtBlockWriteValuesFn FP;  /* 12 */
    ZtBlockWriteValuesFn FP8; /* 13 */
    /* 14: a zero-terminated text. */
    ZTresult (*String)(void* self, const char* text);
    /* 15: the descriptor as an identifier value. */
    ZTresult (*Identifier)(void* self, const ZtBlockDesc* desc);
} IZtBlockWriteTable;

typedef struct IZtBlockWrite
{
    const IZtBlockWriteTable* table;
    void* object;
} IZtBlockWrite;

ZT_STATIC_ASSERT(offsetof(IZtBlockWriteTable, BeginBlock) == ZT_SLOT_OFFSET(3), "slot 3");
ZT_STATIC_ASSERT(offsetof(IZtBlockWriteTable, EndBlock) == ZT_SLOT_OFFSET(4), "slot 4");
ZT_STATIC_ASSERT(offsetof(IZtBlockWriteTable, Depth) == ZT_SLOT_OFFSET(5), "slot 5");
ZT_STATIC_ASSERT(offsetof(IZtBlockWriteTable, I1) == ZT_SLOT_OFFSET(6), "slot 6");
ZT_STATIC_ASSERT(offsetof(IZtBlockWriteTable, FP8) == ZT_SLOT_OFFSET(13), "slot 13");
ZT_STATIC_ASSERT(offsetof(IZtBlockWriteTable, String) == ZT_SLOT_OFFSET(14), "slot 14");
ZT_STATIC_ASSERT(offsetof(IZtBlockWriteTable, Identifier) == ZT_SLOT_OFFSET(15), "slot 15");
ZT_STATIC_ASSERT(sizeof(IZtBlockWriteTable) == ZT_SLOT_OFFSET(16), "the block writer has 16 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTCOM_H */
