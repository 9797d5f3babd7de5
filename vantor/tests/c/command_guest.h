/*
 * command_guest.h -- the command guest module: a plug-in written in C that
 * reaches command objects only through the tables of <ztcommand.h> and
 * <ztcom.h>. Its entry point answers a table of small functions, one per
 * operation, that the command object tests call instead of the engine's
 * accessors.
 */
#ifndef COMMAND_GUEST_H
#define COMMAND_GUEST_H

#include <stdint.h>

#include <ztcom.h>
#include <ztresult.h>

#define COMMAND_GUEST_ENTRY "GuestCommandTable"

typedef struct GuestCommandCalls
{
    /* command: slots 4 to 11 (text out) and 12 to 15 (word out) */
    ZTresult (*Text)(void* command, int slot, const char** out);
    ZTresult (*Word)(void* command, int slot, uint32_t* out);
    ZTresult (*Tag)(void* command, uint16_t* out);
    ZTresult (*Sandbox)(void* command, const ZtGUID** out);
    ZTresult (*Message)(void* command, void** out);
    ZTresult (*Enable)(void* command, void* message);
    ZTresult (*Execute)(void* command, int32_t flags);
    ZTresult (*Toggle)(void* command, int32_t* index, void** value, int32_t* kind, const char** type);
    ZTresult (*ArgFlags)(void* command, int32_t index, uint32_t* out);
    ZTresult (*ArgClear)(void* command, int32_t index);
    ZTresult (*ResetAll)(void* command);
    ZTresult (*UpdateDatatypes)(void* command);
    /* slots 28 to 33 (argument text out) and 34, 35 (option text out) */
    ZTresult (*ArgText)(void* command, int slot, int32_t index, const char** out);
    ZTresult (*OptionText)(void* command, int slot, int32_t index, int32_t option, const char** out);
    ZTresult (*Copy)(void* command, void* other);
    ZTresult (*Query)(void* command, int32_t index, void* values);
    /* IZtAttributes of the command, asked for through slot 0 */
    int32_t (*AttrCount)(void* command);
    ZTresult (*AttrGetInt)(void* command, uint32_t index, int32_t* out);
    ZTresult (*AttrSetInt)(void* command, uint32_t index, int32_t value);
    ZTresult (*AttrGetFlt)(void* command, uint32_t index, double* out);
    ZTresult (*AttrSetFlt)(void* command, uint32_t index, double value);
    ZTresult (*AttrSetString)(void* command, uint32_t index, const char* text);
    ZTresult (*AttrValue)(void* command, uint32_t index, int32_t writable);
    /* a value array */
    ZTresult (*ArrayKind)(void* values, int32_t* kind);
    ZTresult (*ArrayAddInt)(void* values, int32_t value);
    ZTresult (*ArrayAddString)(void* values, const char* text);
    int32_t (*ArrayCount)(void* values);
    /* the UI hints interface of the command */
    ZTresult (*UIHints)(void* command, int32_t index, void* hints);
} GuestCommandCalls;

/* The table; the GUIDs of IZtAttributes and of the UI hints interface are
 * kept for the calls that ask for them. */
typedef const GuestCommandCalls* (*GuestCommandCallsFn)(const ZtGUID* attributes, const ZtGUID* uiHelp);

#endif /* COMMAND_GUEST_H */
