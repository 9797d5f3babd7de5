/*
 * ztmessage.h -- message objects and the message service, shared by the
 * engine and plug-in modules.
 *
 * A message object carries one user-facing message: a result code, the
 * message table and key its text came from, and the text with its numbered
 * arguments ("%1" to "%9") filled in. Commands report their outcome through
 * message objects; plug-ins reach them through the "message" interface.
 * The "messageservice" interface of the "global" object allocates, copies
 * and reads message objects and decodes message references
 * ("@table@key@"); its script query object answers the attributes
 * "msgfind", "msgsub" and "msgcompose".
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Texts handed out stay the object's (or the engine's): never free them.
 */
#ifndef ZTMESSAGE_H
#define ZTMESSAGE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_MESSAGE "6220D0B3-4C1A-555F-B20F-59EAD3D1562D"        /* "message" */
#define ZT_GUID_MESSAGESERVICE "ED7D9F3D-DC76-5352-8583-AD9BD0241896" /* "messageservice", on "global" */

/* ---- message: one message object ------------------------------------------ */

typedef struct IZtMessageTable
{
    ZT_COMMON_SLOTS;
    /* 3: the message's result code (0 when new) */
    ZTresult (*Code)(void* self);
    /* 4: sets the code; 0 */
    ZTresult (*SetCode)(void* self, ZTresult code);
    /* 5: the text of key (or of number, printed "%u", when key is null) in
     *    the table (null: "common"); a missing key gives the text
     *    "!table:key". ZTe_FAILED when no table can be had. */
    ZTresult (*SetMessage)(void* self, const char* table, const char* key, uint32_t number);
    /* 6 to 9: fill the first "%N" of the text with a value ("%d", "%g", the
     *    text as it stands, or an object's value-text Encode); ZTe_FAILED
     *    when the text has no such argument (or the object has no
     *    value-text interface). */
    ZTresult (*SetArgumentInt)(void* self, int32_t argument, int32_t value);
    ZTresult (*SetArgumentFloat)(void* self, int32_t argument, double value);
    ZTresult (*SetArgumentString)(void* self, int32_t argument, const char* text);
    ZTresult (*SetArgumentObject)(void* self, int32_t argument, void* object);
    /* 10: code 0 and no text; table and key stay. 0 */
    ZTresult (*Reset)(void* self);
    /* 11, 12: the table name and key; ZTe_FAILED when there is none */
    ZTresult (*Table)(void* self, const char** out);
    ZTresult (*Key)(void* self, const char** out);
} IZtMessageTable;

/* ---- messageservice, on "global" ------------------------------------------- */

typedef struct IZtMessageServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: a new script query object ("scriptquery" interface) */
    ZTresult (*ScriptQuery)(void* self, void** out);
    /* 4: a new message object ("message" interface) */
    ZTresult (*Allocate)(void* self, void** out);
    /* 5: a new message object with the code and text of message (no table, no key) */
    ZTresult (*Duplicate)(void* self, void* message, void** out);
    /* 6: copies the text into buffer (length bytes): 0; ZTe_TRUNCATED when
     *    cut; ZTe_FAILED with an empty buffer when the message has no text */
    ZTresult (*MessageText)(void* self, void* message, char* buffer, int32_t length);
    /* 7: with a table name, the text of key in it ("!table:key" when
     *    missing); without, the text of the reference in key */
    ZTresult (*LookupText)(void* self, const char* table, const char* key, const char** out);
} IZtMessageServiceTable;

ZT_INTERFACE_POINTER(IZtMessage);
ZT_INTERFACE_POINTER(IZtMessageService);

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
ZT_CHECK_SLOT(IZtMessageTable, Key, 12);
ZT_STATIC_ASSERT(sizeof(IZtMessageTable) == ZT_SLOT_OFFSET(13), "message has 13 slots");
ZT_CHECK_COMMON(IZtMessageServiceTable);
ZT_CHECK_SLOT(IZtMessageServiceTable, ScriptQuery, 3);
ZT_CHECK_SLOT(IZtMessageServiceTable, Allocate, 4);
ZT_CHECK_SLOT(IZtMessageServiceTable, Duplicate, 5);
ZT_CHECK_SLOT(IZtMessageServiceTable, MessageText, 6);
ZT_CHECK_SLOT(IZtMessageServiceTable, LookupText, 7);
ZT_STATIC_ASSERT(sizeof(IZtMessageServiceTable) == ZT_SLOT_OFFSET(8), "messageservice has 8 slots");
ZT_STATIC_ASSERT(sizeof(IZtMessage) == sizeof(ZtEntry), "interface pointers have the entry's shape");

ZTCOM_EXTERN_C_END

#endif /* ZTMESSAGE_H */
