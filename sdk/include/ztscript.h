/*
 * ztscript.h -- the scripting interfaces shared by the engine and plug-in
 * modules: the text script interpreters a plug-in implements (servers of
 * class "textscriptinterpreter"), the script objects they are handed, and
 * the platform service of the "global" object.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Operations the scripting system has not named yet are SlotN placeholders.
 */
#ifndef ZTSCRIPT_H
#define ZTSCRIPT_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_TEXTSCRIPTINTERPRETER "BB5A3EC6-5E5B-5599-99F0-78C0DB679AF5" /* "textscriptinterpreter" */
#define ZT_GUID_SCRIPT "B83F1DFC-1833-5DB8-A25F-E39D61F01FE2"                /* "script" */
#define ZT_GUID_PLATFORMSERVICE "FA0364A0-4BF4-5FEC-86AF-C3C7D5C1AE5B" /* "platformservice", on "global" */

/* OSType of the platform service. */
#define ZT_OSTYPE_WINDOWS 1
#define ZT_OSTYPE_MACOSX 2

/* ---- Implemented by plug-ins ------------------------------------------------- */

typedef struct IZtTextScriptInterpreterTable
{
    ZT_COMMON_SLOTS;
    /* 3: whether the script (a script object) with that first line is one of
     *    this interpreter's */
    ZTresult (*TestHeader)(void* self, void* script, const char* firstLine);
    ZTresult (*Validate)(void* self, void* script, void* message); /* 4 */
    /* 5: runs the script with the execution flags and the argument text */
    ZTresult (*Run)(void* self, void* script, int32_t flags, const char* arguments, void* message);
} IZtTextScriptInterpreterTable;

/* ---- platformservice, on "global" ------------------------------------------------ */

typedef struct IZtPlatformServiceTable
{
    ZT_COMMON_SLOTS;
    ZtUnusedFn Slot3, Slot4, Slot5, Slot6, Slot7, Slot8, Slot9, Slot10, Slot11; /* 3 to 11 */
    /* 12: ZT_OSTYPE_WINDOWS or ZT_OSTYPE_MACOSX; leaves type unchanged on
     *     any other system. ZTe_OK. */
    ZTresult (*OSType)(void* self, int32_t* type);
    ZtUnusedFn Slot13, Slot14;                                                 /* 13, 14 */
    int32_t (*PathCount)(void* self);                                          /* 15 */
    ZTresult (*PathByIndex)(void* self, int32_t index, const char** path);     /* 16: ZTe_OUTOFBOUNDS */
    ZTresult (*PathNameByIndex)(void* self, int32_t index, const char** name); /* 17 */
    ZTresult (*ImportPathCount)(void* self, int32_t* count); /* 18: ZTe_FAILED without a list */
    ZTresult (*ImportPathByIndex)(void* self, int32_t index, const char** path); /* 19 */
    int32_t (*IsWin32Build)(void* self);                                         /* 20 */
} IZtPlatformServiceTable;

ZT_INTERFACE_POINTER(IZtTextScriptInterpreter);
ZT_INTERFACE_POINTER(IZtPlatformService);

ZT_CHECK_COMMON(IZtTextScriptInterpreterTable);
ZT_CHECK_SLOT(IZtTextScriptInterpreterTable, TestHeader, 3);
ZT_CHECK_SLOT(IZtTextScriptInterpreterTable, Validate, 4);
ZT_CHECK_SLOT(IZtTextScriptInterpreterTable, Run, 5);
ZT_STATIC_ASSERT(sizeof(IZtTextScriptInterpreterTable) == ZT_SLOT_OFFSET(6),
                 "text script interpreter has 6 slots");
ZT_CHECK_COMMON(IZtPlatformServiceTable);
ZT_CHECK_SLOT(IZtPlatformServiceTable, Slot3, 3);
ZT_CHECK_SLOT(IZtPlatformServiceTable, Slot11, 11);
ZT_CHECK_SLOT(IZtPlatformServiceTable, OSType, 12);
ZT_CHECK_SLOT(IZtPlatformServiceTable, Slot14, 14);
ZT_CHECK_SLOT(IZtPlatformServiceTable, PathCount, 15);
ZT_CHECK_SLOT(IZtPlatformServiceTable, PathByIndex, 16);
ZT_CHECK_SLOT(IZtPlatformServiceTable, PathNameByIndex, 17);
ZT_CHECK_SLOT(IZtPlatformServiceTable, ImportPathCount, 18);
ZT_CHECK_SLOT(IZtPlatformServiceTable, ImportPathByIndex, 19);
ZT_CHECK_SLOT(IZtPlatformServiceTable, IsWin32Build, 20);
ZT_STATIC_ASSERT(sizeof(IZtPlatformServiceTable) == ZT_SLOT_OFFSET(21), "platform service has 21 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTSCRIPT_H */
