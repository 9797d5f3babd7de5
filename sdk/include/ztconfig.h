/*
 * ztconfig.h -- the persistence interfaces: plug-ins describe a small tree of
 * persistent entries (atoms, lists and hashes of values) that is kept in the
 * user's configuration, and walk the stored data through the entry objects.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * The persistence service is an interface of the "global" object. Configure
 * calls the visitor's Evaluate once; inside it, Start / AddValue / End
 * declare the entries. End hands out the entry object (the caller owns it),
 * which carries the entry interface and IZtAttributes: the selected element's
 * value is the attribute "0".
 */
#ifndef ZTCONFIG_H
#define ZTCONFIG_H

#include <ztcom.h>

#define ZT_GUID_PERSISTSERVICE "65FADAE4-25A4-5439-A84F-A755654F960B"
#define ZT_GUID_PERSISTVISITOR ZT_GUID_VISITOR
#define ZT_GUID_PERSISTENTRY "AC3B64D9-7DBA-5480-A1D1-A05FA575EACE"

/* Entry kinds of Start. */
#define ZT_PERSIST_ATOM 0
#define ZT_PERSIST_HASH 1
#define ZT_PERSIST_LIST 2

typedef struct IZtPersistServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ScriptQuery)(void* self, void** out);                    /* 3: ZTe_NOTIMPL */
    ZTresult (*Configure)(void* self, const char* name, void* visitor); /* 4 */
    ZTresult (*Start)(void* self, const char* name, int32_t kind);      /* 5 */
    ZTresult (*End)(void* self, void** entry);                          /* 6 */
    ZTresult (*AddValue)(void* self, const char* typeName);             /* 7 */
} IZtPersistServiceTable;

ZT_CHECK_COMMON(IZtPersistServiceTable);
ZT_CHECK_SLOT(IZtPersistServiceTable, ScriptQuery, 3);
ZT_CHECK_SLOT(IZtPersistServiceTable, Configure, 4);
ZT_CHECK_SLOT(IZtPersistServiceTable, Start, 5);
ZT_CHECK_SLOT(IZtPersistServiceTable, End, 6);
ZT_CHECK_SLOT(IZtPersistServiceTable, AddValue, 7);
ZT_STATIC_ASSERT(sizeof(IZtPersistServiceTable) == ZT_SLOT_OFFSET(8), "persist service has 8 slots");

/* The visitor that Configure calls is the engine's visitor (ztcom.h). */
typedef IZtVisitorTable IZtPersistVisitorTable;

typedef struct IZtPersistEntryTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Count)(void* self, uint32_t* count);       /* 3 */
    ZTresult (*Select)(void* self, uint32_t index);       /* 4 */
    ZTresult (*SelectByKey)(void* self, const char* key); /* 5 */
    ZTresult (*Append)(void* self);                       /* 6 */
    ZTresult (*Insert)(void* self, const char* key);      /* 7 */
    ZTresult (*Delete)(void* self);                       /* 8 */
    ZTresult (*Clear)(void* self);                        /* 9 */
} IZtPersistEntryTable;

ZT_CHECK_COMMON(IZtPersistEntryTable);
ZT_CHECK_SLOT(IZtPersistEntryTable, Count, 3);
ZT_CHECK_SLOT(IZtPersistEntryTable, Select, 4);
ZT_CHECK_SLOT(IZtPersistEntryTable, SelectByKey, 5);
ZT_CHECK_SLOT(IZtPersistEntryTable, Append, 6);
ZT_CHECK_SLOT(IZtPersistEntryTable, Insert, 7);
ZT_CHECK_SLOT(IZtPersistEntryTable, Delete, 8);
ZT_CHECK_SLOT(IZtPersistEntryTable, Clear, 9);
ZT_STATIC_ASSERT(sizeof(IZtPersistEntryTable) == ZT_SLOT_OFFSET(10), "persist entry has 10 slots");

ZT_INTERFACE_POINTER(IZtPersistService);
typedef IZtVisitor IZtPersistVisitor;
ZT_INTERFACE_POINTER(IZtPersistEntry);

#endif /* ZTCONFIG_H */
