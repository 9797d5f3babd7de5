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

#define ZT_CHECK_SLOT(table, field, n) \
    ZT_STATIC_ASSERT(offsetof(table, field) == ZT_SLOT_OFFSET(n), #table " slot " #n)
#define ZT_CHECK_COMMON(table)       \
    ZT_CHECK_SLOT(table, Query, 0);  \
    ZT_CHECK_SLOT(table, AddRef, 1); \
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

/* valuearray: a list of values of one type. */
typedef struct IZtValueArrayTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Type)(void* self, int32_t* kind);                                  /* 3 */
    ZTresult (*TypeName)(void* self, const char** name);                          /* 4 */
    int32_t (*Count)(void* self);                                                 /* 5 */
    ZtUnusedFn Unused6;                                                           /* 6 */
    ZtUnusedFn Unused7;                                                           /* 7 */
    ZtUnusedFn Unused8;                                                           /* 8 */
    ZTresult (*AddFloat)(void* self, double value);                               /* 9 */
    ZTresult (*AddEmpty)(void* self);                                             /* 10 */
    ZtUnusedFn Unused11;                                                          /* 11 */
    ZtUnusedFn Unused12;                                                          /* 12 */
    ZTresult (*GetFloat)(void* self, uint32_t index, double* out);                /* 13 */
    ZTresult (*GetText)(void* self, uint32_t index, char* buffer, int32_t size); /* 14 */
    ZtUnusedFn Unused15;                                                          /* 15 */
    ZTresult (*Reset)(void* self);                                                /* 16 */
} IZtValueArrayTable;

ZT_CHECK_COMMON(IZtValueArrayTable);
ZT_CHECK_SLOT(IZtValueArrayTable, Type, 3);
ZT_CHECK_SLOT(IZtValueArrayTable, TypeName, 4);
ZT_CHECK_SLOT(IZtValueArrayTable, Count, 5);
ZT_CHECK_SLOT(IZtValueArrayTable, AddFloat, 9);
ZT_CHECK_SLOT(IZtValueArrayTable, AddEmpty, 10);
ZT_CHECK_SLOT(IZtValueArrayTable, GetFloat, 13);
ZT_CHECK_SLOT(IZtValueArrayTable, GetText, 14);
ZT_CHECK_SLOT(IZtValueArrayTable, Reset, 16);
ZT_STATIC_ASSERT(sizeof(IZtValueArrayTable) == ZT_SLOT_OFFSET(17), "value array has 17 slots");

/* A matrix value. "3x3" is nine doubles in rows acting on column vectors;
 * "4x4" sixteen doubles in rows acting on row vectors, the translation in
 * the last row. */
typedef struct IZtMatrixTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Get3)(void* self, double* m3);                                  /* 3 */
    ZTresult (*Get4)(void* self, double* m4);                                  /* 4 */
    ZTresult (*GetOffset)(void* self, double* offset);                         /* 5 */
    ZTresult (*MultiplyVector)(void* self, const double* in, double* out);     /* 6 */
    ZTresult (*Set3)(void* self, const double* m3);                            /* 7 */
    ZTresult (*Set4)(void* self, const double* m4);                            /* 8 */
    ZTresult (*SetOffset)(void* self, const double* offset);                   /* 9 */
    ZTresult (*SetIdentity)(void* self);                                       /* 10 */
    ZTresult (*Multiply3)(void* self, const double* m3);                       /* 11 */
    ZTresult (*Multiply4)(void* self, const double* m4);                       /* 12 */
    ZTresult (*Invert)(void* self);                                            /* 13 */
    ZTresult (*Transpose)(void* self);                                         /* 14 */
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
    int32_t (*Count)(void* self);                                                    /* 3 */
    ZTresult (*Name)(void* self, uint32_t index, const char** name);                 /* 4 */
    ZTresult (*Lookup)(void* self, const char* name, uint32_t* index);               /* 5 */
    ZTresult (*Type)(void* self, uint32_t index, int32_t* kind);                     /* 6 */
    ZTresult (*TypeName)(void* self, uint32_t index, const char** name);             /* 7 */
    const void* (*Hints)(void* self, uint32_t index);                                /* 8 */
    ZTresult (*Value)(void* self, uint32_t index, void** out, int32_t writable);     /* 9 */
    ZTresult (*GetInt)(void* self, uint32_t index, int32_t* out);                    /* 10 */
    ZTresult (*SetInt)(void* self, uint32_t index, int32_t value);                   /* 11 */
    ZTresult (*GetFlt)(void* self, uint32_t index, double* out);                     /* 12 */
    ZTresult (*SetFlt)(void* self, uint32_t index, double value);                    /* 13 */
    ZTresult (*GetString)(void* self, uint32_t index, char* buffer, int32_t size);   /* 14 */
    ZTresult (*SetString)(void* self, uint32_t index, const char* text);             /* 15 */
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
#define ZT_INTERFACE_POINTER(name) \
    typedef struct name            \
    {                              \
        const name##Table* table;  \
        void* object;              \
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

ZTCOM_EXTERN_C_END

#endif /* ZTCOM_H */
