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
#define ZT_BLOCKFIND_NEXT 1      /* examine only the next block */
#define ZT_BLOCKFIND_TAGEND 2    /* XML: answer ZT_BLOCK_TAGEND when the start tag ends */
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
    ZtBlockReadValuesFn I1; /* 6 */
    ZtBlockReadValuesFn I2; /* 7 */
    ZtBlockReadValuesFn I4; /* 8 */
    ZtBlockReadValuesFn U1; /* 9 */
    ZtBlockReadValuesFn U2; /* 10 */
    ZtBlockReadValuesFn U4; /* 11 */
    ZtBlockReadValuesFn FP; /* 12: 32-bit floats */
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
    ZtBlockWriteValuesFn I1; /* 6 */
    ZtBlockWriteValuesFn I2; /* 7 */
    ZtBlockWriteValuesFn I4; /* 8 */
    ZtBlockWriteValuesFn U1; /* 9 */
    ZtBlockWriteValuesFn U2; /* 10 */
    ZtBlockWriteValuesFn U4; /* 11 */
    ZtBlockWriteValuesFn FP; /* 12 */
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
