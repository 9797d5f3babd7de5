/*
 * ztmessage.h -- the message object interface shared by the engine and
 * plug-in modules ("message.internal" objects): a result code plus a
 * message-table text with numbered arguments.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 */
#ifndef ZTMESSAGE_H
#define ZTMESSAGE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_MESSAGE "6220D0B3-4C1A-555F-B20F-59EAD3D1562D" /* "message" */

typedef struct IZtMessageTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Code)(void* self);                   /* 3 */
    ZTresult (*SetCode)(void* self, ZTresult code); /* 4 */
    ZTresult (*SetMessage)(void* self, const char* table, const char* key,
                           int32_t number);                                        /* 5: ZTe_FAILED */
    ZTresult (*SetArgumentInt)(void* self, int32_t argument, int32_t value);       /* 6: "%d" */
    ZTresult (*SetArgumentFloat)(void* self, int32_t argument, double value);      /* 7: "%g" */
    ZTresult (*SetArgumentString)(void* self, int32_t argument, const char* text); /* 8 */
    ZTresult (*SetArgumentObject)(void* self, int32_t argument, void* value);      /* 9: its text */
    ZTresult (*Reset)(void* self);                                                 /* 10 */
    ZTresult (*Table)(void* self, const char** table);                             /* 11: ZTe_FAILED */
    ZTresult (*Name)(void* self, const char** name);                               /* 12: ZTe_FAILED */
} IZtMessageTable;

ZT_INTERFACE_POINTER(IZtMessage);

ZT_CHECK_COMMON(IZtMessageTable);
ZT_CHECK_SLOT(IZtMessageTable, Code, 3);
ZT_CHECK_SLOT(IZtMessageTable, SetCode, 4);
ZT_CHECK_SLOT(IZtMessageTable, SetMessage, 5);
ZT_CHECK_SLOT(IZtMessageTable, SetArgumentInt, 6);
ZT_CHECK_SLOT(IZtMessageTable, SetArgumentFloat, 7);
ZT_CHECK_SLOT(IZtMessageTable, SetArgumentString, 8);
ZT_CHECK_SLOT(IZtMessageTable, SetArgumentObject, 9);
ZT_CHECK_SLOT(IZtMessageTable, Reset, 10);
ZT_CHECK_SLOT(IZtMessageTable, Table, 11);
ZT_CHECK_SLOT(IZtMessageTable, Name, 12);
ZT_STATIC_ASSERT(sizeof(IZtMessageTable) == ZT_SLOT_OFFSET(13), "message has 13 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTMESSAGE_H */
